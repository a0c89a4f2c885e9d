#pragma once
// Tests wait for a condition, never for a fixed time.  The bound only ends a
// wait that will never come true; it is generous so that a slow or busy
// machine makes a test slower, never makes it fail.
#include <chrono>
#include <thread>

namespace cv::test {

inline constexpr std::chrono::seconds kGenerousWait{60};
inline constexpr int kGenerousWaitMs = int(std::chrono::milliseconds(kGenerousWait).count());

// Polls `done` until it holds or `bound` has passed; whether it holds.
template <class Condition>
bool waitUntil(Condition done, std::chrono::steady_clock::duration bound = kGenerousWait) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace cv::test
