/*
 * Gives the local time to the millisecond, taken from a source set for testing when one is set and
 * otherwise from gettimeofday and localtime_r. It also derives week minutes from a time and the
 * weekday from a date. A mutex guards the replaceable source.
 */
#include "platform/clock.h"

#include <sys/time.h>

#include <ctime>
#include <mutex>

namespace cv {
namespace {
std::mutex g_m;
std::function<LocalTime()> g_source;
}  // namespace

LocalTime localNow() {
    {
        std::lock_guard<std::mutex> lock(g_m);
        // The source is called with g_m still held, so a source that calls setClockForTesting
        // itself would block on the same mutex.
        if (g_source) return g_source();
    }
    timeval tv;
    gettimeofday(&tv, nullptr);
    std::tm tm;
    localtime_r(&tv.tv_sec, &tm);
    // tm_year counts from 1900 and tm_mon from 0, hence the additions; the milliseconds come from
    // gettimeofday's microseconds, which localtime_r does not carry.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
            tm.tm_sec, static_cast<int>(tv.tv_usec / 1000), tm.tm_wday};
}

void setClockForTesting(std::function<LocalTime()> source) {
    std::lock_guard<std::mutex> lock(g_m);
    g_source = std::move(source);
}

// Example: a Monday (1) at 09:30 gives 1*1440 + 9*60 + 30 = 2010.
int minuteOfWeek(const LocalTime &t) { return t.dayOfWeek * 1440 + t.hour * 60 + t.minute; }

int dayOfWeekOf(int y, int m, int d) {
    // Sakamoto's method.
    static const int k[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (m < 3) y -= 1;
    return (y + y / 4 - y / 100 + y / 400 + k[m - 1] + d) % 7;
}

}  // namespace cv
