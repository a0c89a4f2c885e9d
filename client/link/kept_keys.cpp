#include "client/link/kept_keys.h"

#include <utility>

namespace cv::client {

void KeptKeys::type(Window window, std::u16string_view text) {
    if (text.empty()) return;
    if (!any()) {
        owner_ = window;
        mixed_ = false;
    } else if (window != owner_) {
        mixed_ = true;
    }
    unfinished_ += text;
}

void KeptKeys::endScan() {
    if (unfinished_.empty()) return;
    scans_.push_back(std::exchange(unfinished_, std::u16string()));
}

std::vector<std::u16string> KeptKeys::shown() const {
    std::vector<std::u16string> all = scans_;
    if (!unfinished_.empty()) all.push_back(unfinished_);
    return all;
}

KeptKeys::HandOver KeptKeys::handOver(const std::function<bool(Window)> &takesScans) {
    HandOver h;
    if (holds_ > 0 || !any()) return h;
    h.window = owner_;
    h.scans = std::exchange(scans_, {});
    h.unfinished = std::exchange(unfinished_, std::u16string());
    h.outcome = !mixed_ && takesScans && takesScans(owner_) ? Outcome::kToWindow : Outcome::kRefused;
    owner_ = nullptr;
    mixed_ = false;
    return h;
}

void KeptKeys::endSession() {
    scans_.clear();
    unfinished_.clear();
    owner_ = nullptr;
    mixed_ = false;
    ++session_;
}

bool KeptKeys::boxHoldsEnter(bool asks, WindowScans window, bool someWindowScans, bool keptAlready) {
    if (asks || keptAlready) return true;
    return someWindowScans && window != WindowScans::kNoScans;
}

KeptKeys &keptKeys() {
    static KeptKeys k;
    return k;
}

}  // namespace cv::client
