/*
 * Checks the calendar routines. These convert between day numbers and month, day and year, and
 * also cover leap years, date validity, the "DD MON YYYY" text, the day of the year and
 * three-letter month names. A table fixes sample day numbers. Then a walk over 800 years of
 * consecutive days checks that calDay and julDay invert each other and that every date produced is
 * valid.
 */
#include "common/date_proc.h"

#include <gtest/gtest.h>

namespace cv {
namespace {

TEST(DateProc, DayNumbersAndBack) {
    struct Case {
        int m, d, y, j;
    } cases[] = {
        {1, 1, 2000, 2451544},  {10, 15, 1582, 2299160}, {10, 4, 1582, 2299159}, {2, 29, 2024, 2460369},
        {3, 1, 2024, 2460370},  {12, 31, 1999, 2451543}, {1, 1, 1970, 2440587},  {2, 28, 1900, 2415078},
        {3, 1, 1900, 2415079},  {1, 1, 1, 1721423},      {12, 31, 9999, 5373483},
    };
    // Neighbouring days differ by one: 12/31/1999 is 2451543 and 1/1/2000 is 2451544. 10/4/1582
    // and 10/15/1582 are also consecutive, so the days between them do not exist.
    for (const auto &c : cases) {
        EXPECT_EQ(julDay(c.m, c.d, c.y), c.j) << c.m << "/" << c.d << "/" << c.y;
        int m = 0, d = 0, y = 0;
        calDay(c.j, &m, &d, &y);
        EXPECT_EQ(m, c.m) << c.j;
        EXPECT_EQ(d, c.d) << c.j;
        EXPECT_EQ(y, c.y) << c.j;
    }
}

TEST(DateProc, ConsecutiveDaysRoundTripOverCenturies) {
    int m, d, y;
    calDay(julDay(1, 1, 1600), &m, &d, &y);
    // The walk covers the leap century 2000 and the non-leap centuries 1700, 1800, 1900, 2100 and
    // 2200.
    for (int j = julDay(1, 1, 1600); j < julDay(1, 1, 2400); ++j) {
        int m2, d2, y2;
        calDay(j, &m2, &d2, &y2);
        ASSERT_EQ(julDay(m2, d2, y2), j);
        ASSERT_TRUE(valIntDate(m2, d2, y2));
    }
}

TEST(DateProc, LeapYearsAndValidDates) {
    EXPECT_TRUE(isLeapYear(2000));
    EXPECT_TRUE(isLeapYear(2024));
    EXPECT_FALSE(isLeapYear(1900));
    EXPECT_FALSE(isLeapYear(2023));
    struct Case {
        int m, d, y;
        bool ok;
    } cases[] = {
        {2, 29, 1900, false}, {2, 29, 2000, true}, {2, 29, 2024, true}, {2, 29, 2023, false}, {4, 31, 2024, false},
        {4, 30, 2024, true},  {12, 31, 2024, true}, {13, 1, 2024, false}, {0, 1, 2024, false}, {1, 0, 2024, false},
        {1, 32, 2024, false}, {-1, 5, 2024, false}, {10, 10, 1582, false}, {10, 15, 1582, true},
    };
    for (const auto &c : cases) EXPECT_EQ(valIntDate(c.m, c.d, c.y), c.ok) << c.m << "/" << c.d << "/" << c.y;
}

TEST(DateProc, DateTexts) {
    struct Case {
        int m, d, y;
        std::string before, after;
        bool ok;
    } cases[] = {
        {3, 5, 2012, "old", "05 MAR 2012", true},
        {12, 31, 999, "", "31 DEC 0999", true},
        {2, 30, 2024, "old", "old FEB 2024", false},
        {13, 1, 2024, "x", "x  2024", false},  // month outside the table: no abbreviation
    };
    // On success the text becomes a zero-padded day, the month abbreviation and a four-digit year.
    // On failure the old text takes the day's place, followed by the abbreviation (empty for a
    // month outside 1 to 12) and the year.
    for (const auto &c : cases) {
        std::string t = c.before;
        EXPECT_EQ(intToDateStr(c.m, c.d, c.y, &t), c.ok);
        EXPECT_EQ(t, c.after);
    }
}

TEST(DateProc, DayOfYear) {
    struct Case {
        int m, d, y, want;
    } cases[] = {
        {3, 1, 2024, 61}, {3, 1, 2023, 60}, {12, 31, 2024, 366}, {12, 31, 2023, 365},
        {1, 1, 2023, 1},  {2, 29, 2024, 60}, {13, 1, 2024, 0},   {0, 1, 2024, 0},
    };
    // February 29 counts only in leap years, so 3/1 is day 61 in 2024 and day 60 in 2023. An
    // invalid month gives 0.
    for (const auto &c : cases) EXPECT_EQ(calendarToJulianDay(c.m, c.d, c.y), c.want);
}

TEST(DateProc, MonthNames) {
    struct Case {
        const char *text;
        int want;
    } cases[] = {{"JAN", 1}, {"mar", 3}, {"Dec", 12}, {"March", 0}, {"", 0}, {"MA", 0}, {" MAR", 0}};
    // Only exactly three letters match, in any letter case. monthText gives "" outside 1 to 12.
    for (const auto &c : cases) EXPECT_EQ(monthIndex(c.text), c.want) << c.text;
    EXPECT_EQ(monthText(1), "JAN");
    EXPECT_EQ(monthText(12), "DEC");
    EXPECT_EQ(monthText(0), "");
    EXPECT_EQ(monthText(13), "");
}

}  // namespace
}  // namespace cv
