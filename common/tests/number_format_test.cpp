/*
 * Pins number formatting and parsing that do not depend on the locale. formatFixed rounds to a
 * given count of decimals. formatGeneral prints at most fifteen significant digits, with no
 * exponent and no trailing zeros. parseNumber accepts only a whole text in plain decimal form. The
 * cases cover ties, decimal values that binary stores inexactly, tiny and huge magnitudes,
 * non-finite values and a process locale whose decimal point is a comma.
 */
#include "common/number_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "testsupport/comma_locale.h"

namespace cv {
namespace {

TEST(NumberFormat, FixedRoundsTiesAwayFromZero) {
    struct Case {
        double v;
        int d;
        const char *want;
    } cases[] = {
        {0.125, 2, "0.13"},   {-0.125, 2, "-0.13"}, {2.5, 0, "3"},        {-2.5, 0, "-3"},
        {0.5, 0, "1"},        {1.5, 0, "2"},        {-0.005, 2, "-0.01"}, {0.005, 2, "0.01"},
        {1.0, 2, "1.00"},     {0.0, 2, "0.00"},     {12.345, 1, "12.3"},  {9.995, 2, "9.99"},
        {9.9951, 2, "10.00"}, {99.5, 0, "100"},     {-99.5, 0, "-100"},   {1234567.891, 2, "1234567.89"},
        {0.0625, 3, "0.063"}, {-0.001, 2, "0.00"},  {7, 0, "7"},          {1e15, 2, "1000000000000000.00"},
    };
    // Ties round away from zero only when the double is an exact tie. 0.125, 2.5 and 0.0625 are
    // exact. 9.995 is stored just below, so it rounds to 9.99, while 0.005 is stored just above,
    // so it rounds to 0.01. -0.001 rounds to zero and prints without a sign.
    for (const auto &c : cases) EXPECT_EQ(formatFixed(c.v, c.d), c.want) << c.v << " with " << c.d;
}

TEST(NumberFormat, FixedDefaultsToTwoDecimals) {
    EXPECT_EQ(formatFixed(3.14159), "3.14");
    EXPECT_EQ(formatFixed(-1), "-1.00");
    // A negative count of decimals acts as zero.
    EXPECT_EQ(formatFixed(3.14159, -2), "3");
}

TEST(NumberFormat, GeneralFifteenSignificantDigitsNoTrailingZeros) {
    struct Case {
        double v;
        const char *want;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1, "1"},
        {1.5, "1.5"},
        {-1.25, "-1.25"},
        {0.1, "0.1"},
        {0.3, "0.3"},
        {0.1 + 0.2, "0.3"},
        {2.0 / 3.0, "0.666666666666667"},
        {100, "100"},
        {12.50, "12.5"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1234567890123460"},
        {9.99999999999999999, "10"},
        {25.4, "25.4"},
        {0.001, "0.001"},
    };
    // 0.1 + 0.2 is stored as 0.30000000000000004 and prints "0.3" at fifteen digits.
    // 1234567890123456 loses its sixteenth digit to rounding and prints "1234567890123460".
    for (const auto &c : cases) EXPECT_EQ(formatGeneral(c.v), c.want) << c.v;
}

// Values far below 1 need more fraction digits than a fixed buffer holds;
// the fuzzer reached them through "~BR.000...0001569".
TEST(NumberFormat, TinyValuesKeepFifteenSignificantDigits) {
    // The first significant digit falls in the 50th decimal place, so fifteen digits take the text
    // out to 64 decimals, all written out. The last digit rounds up from ...9319 to ...932.
    EXPECT_EQ(formatGeneral(1.5692542701593194847e-50),
              "0.0000000000000000000000000000000000000000000000000156925427015932");
    EXPECT_EQ(formatGeneral(1.2e-20), "0.000000000000000000012");
    // 5e-324 is the smallest positive double, and only its leading "0." is checked.
    EXPECT_EQ(formatGeneral(5e-324).substr(0, 2), "0.");
    EXPECT_EQ(formatFixed(1e-300, 2), "0.00");
    // The size is "0." plus 1100 decimals, so a larger count of decimals is cut to 1100.
    EXPECT_EQ(formatFixed(0.5, 100000).size(), 1102u);  // decimals are capped
}

TEST(NumberFormat, NonFiniteValues) {
    // Non-finite values print in lower case, with a sign only for negative infinity.
    EXPECT_EQ(formatFixed(std::numeric_limits<double>::quiet_NaN()), "nan");
    EXPECT_EQ(formatFixed(-std::numeric_limits<double>::infinity()), "-inf");
    EXPECT_EQ(formatGeneral(std::numeric_limits<double>::infinity()), "inf");
}

TEST(NumberFormat, IgnoresTheProcessLocale) {
    // A locale with "," as decimal separator must change nothing.
    test::CommaLocale comma;
    ASSERT_EQ(comma.use(), "");
    ASSERT_EQ(std::localeconv()->decimal_point, std::string(","));
    EXPECT_EQ(formatFixed(1.5), "1.50");
    EXPECT_EQ(formatGeneral(1.25), "1.25");
    double v = 0;
    EXPECT_TRUE(parseNumber("2.75", &v));
    EXPECT_EQ(v, 2.75);
    EXPECT_TRUE(parseNumber("250.5", &v));
    EXPECT_EQ(v, 250.5);
    // A comma is refused even while the locale's decimal point is a comma.
    EXPECT_FALSE(parseNumber("250,5", &v));
}

TEST(NumberFormat, ParseNumber) {
    struct Case {
        const char *text;
        bool ok;
        double want;
    } cases[] = {
        {"1", true, 1},     {"-2.5", true, -2.5}, {"+3", true, 3},   {".5", true, 0.5},  {"1e2", true, 100},
        {"", false, 0},     {"-", false, 0},      {"1,5", false, 0}, {"1.2.3", false, 0}, {" 1", false, 0},
        {"12x", false, 0},  {"e", false, 0},     {"5.", true, 5},   {"-.5", true, -0.5}, {".", false, 0},
    };
    for (const auto &c : cases) {
        // v starts at -99 so that a refused text can be seen to leave it untouched. "5." and "+3"
        // are accepted, while a lone ".", a leading blank or trailing letters are refused.
        double v = -99;
        EXPECT_EQ(parseNumber(c.text, &v), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(v, c.want) << c.text;
        else EXPECT_EQ(v, -99) << c.text;
    }
}

}  // namespace
}  // namespace cv
