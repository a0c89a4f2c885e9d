#pragma once
// The time of the keys in the window tests: held by the test, so that a
// scanner's burst and a person's typing (client/link/key_pace.h) are told
// by the pace the test types at, never by how fast the machine delivers the
// keys.  Every key reads the same time until the test moves it on
// (passKeyTime; typeAsKeyboard does it between keys).
#include <chrono>

#include "client/link/dialogs/ui_services.h"

namespace cv::client::test {

inline std::chrono::milliseconds &heldKeyTime() {
    static std::chrono::milliseconds at{1'000'000};
    return at;
}

// From now on every key is pressed at heldKeyTime().
inline void holdKeyTime() {
    uiServices().keyTime = [](const QKeyEvent &) { return heldKeyTime(); };
}

// The time between the last key and the next.
inline void passKeyTime(int ms) { heldKeyTime() += std::chrono::milliseconds(ms); }

// A person's pace at the keyboard, between two keys; a scanner sends its
// keys at once.
inline constexpr int kPersonsPaceMs = 150;

}  // namespace cv::client::test
