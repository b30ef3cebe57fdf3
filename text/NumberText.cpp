#include "text/NumberText.h"

#include <charconv>
#include <utility>

NumberText::NumberText(std::string decimalPoint)
    : decimalPoint_(decimalPoint.empty() ? std::string(".") : std::move(decimalPoint)) {}

std::string NumberText::fixed(double value, int decimals) const {
    // -0.0 is the in-band increment of an unchanged error under drying: it is
    // a zero, not a small negative value.
    if (value == 0.0)
        value = 0.0;
    // to_chars is printf in the C locale, exact and rounded ties to even,
    // without the C library's current locale. 330 characters hold every
    // finite double in fixed notation with up to 16 decimals.
    char text[330];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    std::string result(text, error == std::errc() ? end : text);
    if (const auto point = result.find('.'); point != std::string::npos)
        result.replace(point, 1, decimalPoint_);
    return result;
}

std::string NumberText::integer(std::int64_t value) {
    char text[24]; // 20 digits and a sign
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return {text, error == std::errc() ? end : text};
}
