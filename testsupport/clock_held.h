#pragma once
// The process's clock (platform/clock.h) held at a time the test sets, for
// what counts by the minute or the month; given back at the test's end.
// Fields of `at` changed later move the held clock with them.
#include "platform/clock.h"

namespace cv::test {

class ClockHeld {
public:
    // This hour, at `minute`, second 0.
    explicit ClockHeld(int minute) : at(cv::localNow()) {
        at.minute = minute;
        at.second = 0;
        cv::setClockForTesting([this] { return at; });
    }
    // At `held`.
    explicit ClockHeld(const cv::LocalTime &held) : at(held) {
        cv::setClockForTesting([this] { return at; });
    }
    ~ClockHeld() { cv::setClockForTesting(nullptr); }
    ClockHeld(const ClockHeld &) = delete;
    ClockHeld &operator=(const ClockHeld &) = delete;
    cv::LocalTime at;
};

}  // namespace cv::test
