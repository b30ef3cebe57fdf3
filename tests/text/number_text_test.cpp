// The window's number texts: printf's fixed notation of the exact binary
// value, with the user's decimal separator and nothing else of the locale.
#include "text/NumberText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

namespace {

struct Fixed {
    const char* separator;
    double value;
    int decimals;
    const char* shown;
};

// 0.0625 and 0.5625 are exact binary ties: printf rounds them to even, where
// rounding half away from zero would give "0.063" and "0.563".
const Fixed FixedCases[] = {
    {".", 0.0625, 3, "0.062"},
    {".", 0.5625, 3, "0.562"},
    {".", -0.0625, 3, "-0.062"},
    {".", 0.25, 1, "0.2"},
    {".", 0.35, 1, "0.3"}, // the double below 0.35 is no tie: it rounds down
    {".", 100.2777777777777, 3, "100.278"},
    {".", -100.2777777777777, 3, "-100.278"},
    {".", 2001.3888888888889, 3, "2001.389"},
    {".", -71000.0, 3, "-71000.000"},
    {".", -140.0, 1, "-140.0"},
    // A small negative value keeps its sign; zero, negative zero too, has none.
    {".", -6.25e-5, 3, "-0.000"},
    {".", -0.04, 1, "-0.0"},
    {".", 0.0, 3, "0.000"},
    {".", -0.0, 3, "0.000"},
    {".", -0.0, 1, "0.0"},
    // No group separator, whatever the size.
    {",", 1001.3888888888889, 3, "1001,389"},
    {",", -601.3888888888889, 3, "-601,389"},
    {"\u066b", 30.0, 1, "30\u066b0"}, // Arabic decimal separator, Latin digits
    {"", 1.5, 1, "1.5"},              // a locale without a separator
};

// Test names show the case, not its bytes.
void PrintTo(const Fixed& c, std::ostream* os) {
    *os << c.value << " to " << c.decimals << " as " << c.shown;
}

class FixedNotation : public testing::TestWithParam<Fixed> {};

TEST_P(FixedNotation, IsPrintfWithTheLocalesSeparator) {
    const Fixed& c = GetParam();
    EXPECT_EQ(NumberText(c.separator).fixed(c.value, c.decimals), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, FixedNotation, testing::ValuesIn(FixedCases));

TEST(NumberText, SeparatorFallsBackToPoint) {
    EXPECT_EQ(NumberText("").decimalPoint(), ".");
    EXPECT_EQ(NumberText(",").decimalPoint(), ",");
}

TEST(NumberText, FixedHoldsTheLargestDouble) {
    const std::string text = NumberText(".").fixed(-std::numeric_limits<double>::max(), 16);
    EXPECT_EQ(text.size(), 1 + 309 + 1 + 16);
    EXPECT_EQ(text.substr(0, 6), "-17976");
}

struct Integer {
    std::int64_t value;
    const char* shown;
};

const Integer IntegerCases[] = {
    {0, "0"},
    {-12, "-12"},
    {500, "500"},
    {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
    {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
};

void PrintTo(const Integer& c, std::ostream* os) {
    *os << c.shown;
}

class IntegerText : public testing::TestWithParam<Integer> {};

TEST_P(IntegerText, IsPlainDecimal) {
    EXPECT_EQ(NumberText::integer(GetParam().value), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, IntegerText, testing::ValuesIn(IntegerCases));

} // namespace
