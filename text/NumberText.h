// Number texts of the window, as C's printf writes them: "%.1f" and "%.3f"
// round the exact binary value to nearest, ties to even (0.0625 gives
// "0.062"), and integers are plain decimal text. Every text has Latin digits,
// an ASCII "-" for a negative value and no group separator, whatever the
// locale; only the decimal separator is the user's. Plain C++: the tests
// format with it too.
#pragma once

#include <cstdint>
#include <string>

class NumberText {
public:
    // The separator, in UTF-8, is the locale's, read once by the caller at
    // start-up; "." where the locale gives none.
    explicit NumberText(std::string decimalPoint);

    const std::string& decimalPoint() const { return decimalPoint_; }

    // Fixed notation with `decimals` digits after the separator. A negative
    // value keeps its "-" even where it rounds to zero (-6.25e-5 gives
    // "-0.000"); zero itself, -0.0 included, has no sign.
    std::string fixed(double value, int decimals) const;

    static std::string integer(std::int64_t value);

private:
    std::string decimalPoint_;
};
