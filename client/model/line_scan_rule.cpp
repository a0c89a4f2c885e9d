/*
 * Keeps the run of keys in a bounded deque and, at Enter or Tab, looks for the earliest key
 * starting with '=' or '&' whose tail is whole structures typed at scanner pace. The earliest such
 * start gives the longest tail. Every end clears the run.
 */
#include "client/model/line_scan_rule.h"

#include "client/model/scan_decoder.h"

namespace cv::client {

void LineScanRule::key(std::u16string_view text, Time at) {
    keys_.push_back({std::u16string(text), at});
    // Beyond 128 keys the oldest is dropped.
    if (keys_.size() > kMostKeys) keys_.pop_front();
}

bool LineScanRule::scannersPace(std::size_t first, Time at) const {
    KeyPace pace(KeyPace::kInLines);
    pace.key(keys_[first].at);
    for (std::size_t i = first + 1; i < keys_.size(); ++i)
        if (!pace.key(keys_[i].at)) return false;
    return pace.endsBurst(at);
}

std::size_t LineScanRule::end(Time at) {
    std::size_t scan = 0;
    for (std::size_t first = 0; first < keys_.size() && scan == 0; ++first) {
        if (keys_[first].text.empty() || (keys_[first].text[0] != u'=' && keys_[first].text[0] != u'&')) continue;
        std::u16string tail;
        for (std::size_t i = first; i < keys_.size(); ++i) tail += keys_[i].text;
        // Setting scan stops the outer loop at the first match.
        if (wholeStructures(tail) && scannersPace(first, at)) scan = keys_.size() - first;
    }
    reset();
    return scan;
}

}  // namespace cv::client
