#pragma once
// Local time with milliseconds, behind a replaceable source so that tests
// can set the date (log months, session expiry, file-read slot expiry).
#include <cstdint>
#include <functional>

namespace cv {

struct LocalTime {
    int year, month, day;          // 1-based month and day
    int hour, minute, second, ms;
    int dayOfWeek;                 // 0 = Sunday
};

LocalTime localNow();
// Replaces the time source for the whole process; an empty function goes
// back to the system clock.
void setClockForTesting(std::function<LocalTime()> source);

// Minutes since Sunday 00:00 of the time's week (0..10079).
int minuteOfWeek(const LocalTime &t);
// Day of the week of a calendar date (0 = Sunday).
int dayOfWeekOf(int year, int month, int day);

}  // namespace cv
