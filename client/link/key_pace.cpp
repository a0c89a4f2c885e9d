#include "client/link/key_pace.h"

namespace cv::client {

bool KeyPace::key(Time at) {
    const bool on = goesOn(at);
    if (!on) keys_ = 0;
    ++keys_;
    last_ = at;
    return on;
}

bool KeyPace::endsBurst(Time at) {
    const bool burst = keys_ > 0 && goesOn(at);
    reset();
    return burst;
}

}  // namespace cv::client
