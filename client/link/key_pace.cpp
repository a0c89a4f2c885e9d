/*
 * Times a run of printable keys: key extends or restarts the run, allowing one pause longer than
 * gap, and endsBurst judges an Enter or Tab, then clears the run.
 */
#include "client/link/key_pace.h"

namespace cv::client {

bool KeyPace::goesOn(Time at) const {
    if (!last_) return false;
    const Time gap = at - *last_;
    // At kAtControls, gaps 5, 300, 5, 300: the first 300 uses the pause; the second begins a new
    // run.
    return gap <= bounds_.gap || (!paused_ && gap <= bounds_.pause);
}

bool KeyPace::key(Time at) {
    const bool on = goesOn(at);
    if (on) {
        if (at - *last_ > bounds_.gap) paused_ = true;
    } else {
        keys_ = 0;
        paused_ = false;
    }
    ++keys_;
    last_ = at;
    return on;
}

bool KeyPace::endsBurst(Time at) {
    const bool burst = wouldEnd(at);
    reset();
    return burst;
}

}  // namespace cv::client
