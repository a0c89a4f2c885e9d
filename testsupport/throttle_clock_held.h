#pragma once
// The log-in slow-down's clock (LogInThrottle::clockNow) held for a test:
// its delays pass only when the test moves it on; the steady clock again
// at the test's end.  Waits the slow-down bounds in real time stay real.
#include <atomic>

#include "server/login_throttle.h"

namespace cv::test {

class ThrottleClockHeld {
public:
    using Clock = cv::server::LogInThrottle::Clock;
    ThrottleClockHeld() : at_(Clock::now().time_since_epoch().count()) {
        cv::server::LogInThrottle::setClockForTesting([this] { return now(); });
    }
    ~ThrottleClockHeld() { cv::server::LogInThrottle::setClockForTesting(nullptr); }
    ThrottleClockHeld(const ThrottleClockHeld &) = delete;
    ThrottleClockHeld &operator=(const ThrottleClockHeld &) = delete;
    Clock::time_point now() const { return Clock::time_point(Clock::duration(at_.load())); }
    void moveOn(Clock::duration by) { at_ += by.count(); }

private:
    std::atomic<Clock::rep> at_;
};

}  // namespace cv::test
