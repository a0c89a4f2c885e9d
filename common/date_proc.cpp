/*
 * Converts calendar dates to and from day numbers with truncating floating-point arithmetic, and
 * derives validity, day of the year and date text from those numbers. valIntDate checks a date by
 * a round trip through julDay and calDay, so a date the calendar lacks comes back as a different
 * one. All truncation goes through trunc64, which clamps NaN or huge intermediates instead of
 * overflowing.
 */
#include "common/date_proc.h"

#include <cmath>
#include <cstdio>
#include <strings.h>

#include "common/number_format.h"

namespace cv {
namespace {
const char *const kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                 "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
const int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

}  // namespace

int julDay(int month, int day, int year) {
    int y = year, m = month;
    // January and February count as months 13 and 14 of the year before, so a leap day falls at
    // the end of the counted year.
    if (month <= 2) {
        y = year - 1;
        m = month + 12;
    }
    long long b = 0;
    // The date is packed as yyyymmdd and compared with 15 October 1582; from then on the Gregorian
    // correction b applies. Example for 1 January 2000: y=1999, m=13, a=19, b=-13, then 730134 +
    // 428 + 1 - 13 + 1720994 = 2451544.
    if (static_cast<long long>(y) * 10000 + m * 100 + day >= 15821015) {
        long long a = trunc64(y / 100.0);
        b = 2 - a + trunc64(a / 4.0);
    }
    return static_cast<int>(trunc64(365.25 * y) + trunc64(30.6001 * (m + 1)) + day + b + 1720994);
}

void calDay(int j, int *month, int *day, int *year) {
    long long z = static_cast<long long>(j) + 1;
    // z is the day number plus one; julDay gives 2299160 for 15 October 1582, so the Gregorian
    // correction is undone only from that day on.
    if (z >= 2299161) {
        long long alpha = trunc64((z - 1867216.25) / 36524.25);
        z = z + 1 + alpha - trunc64(alpha / 4.0);
    }
    long long bv = z + 1524;
    long long c = trunc64((bv - 122.1) / 365.25);
    long long d = trunc64(365.25 * c);
    long long e = trunc64((bv - d) / 30.6001);
    *day = static_cast<int>(bv - d - trunc64(30.6001 * e));
    *month = static_cast<int>(e >= 14 ? e - 13 : e - 1);
    *year = static_cast<int>(*month < 3 ? c - 4715 : c - 4716);
}

bool isLeapYear(int year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }

bool valIntDate(int month, int day, int year) {
    if (month < 1 || month > 12 || day < 1 || day > 31) return false;
    int m, d, y;
    // The round trip turns a date such as 31 April into 1 May, so the comparison fails for it.
    calDay(julDay(month, day, year), &m, &d, &y);
    return m == month && d == day && y == year;
}

bool intToDateStr(int month, int day, int year, std::string *text) {
    bool ok = valIntDate(month, day, year);
    char buf[32];
    // An invalid date leaves whatever *text held before, and " MMM yyyy" is appended to it. A
    // month outside 1..12 gives an empty month text between the two blanks.
    if (ok) {
        std::snprintf(buf, sizeof buf, "%02d", day);
        *text = buf;
    }
    std::snprintf(buf, sizeof buf, "%04d", year);
    *text += " " + monthText(month) + " " + buf;
    return ok;
}

int calendarToJulianDay(int month, int day, int year) {
    if (month < 1 || month > 12) return 0;
    // kDaysBefore counts the days of a non-leap year, and the day is not checked against its
    // month. Example for 1 March 2012: 59 + 1 + 1 = 61.
    return kDaysBefore[month - 1] + day + (isLeapYear(year) && month > 2 ? 1 : 0);
}

int monthIndex(const std::string &text) {
    for (int i = 0; i < 12; ++i)
        if (strcasecmp(text.c_str(), kMonths[i]) == 0) return i + 1;
    return 0;
}

std::string monthText(int month) { return month >= 1 && month <= 12 ? kMonths[month - 1] : ""; }

}  // namespace cv
