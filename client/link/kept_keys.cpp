/*
 * Keeps the keys typed while input is held as a list of scans in typing order, each tagged with
 * the window it was typed at; only the last may still be unended. type and endScan build that
 * list, beginHold and endHold count nested holds, and handOver empties it into one group per
 * window once no hold is open. endSession drops everything unseen.
 */
#include "client/link/kept_keys.h"

#include <algorithm>
#include <utility>

namespace cv::client {

void KeptKeys::type(Window window, std::u16string_view text) {
    if (text.empty()) return;
    // A scan is typed at one window: keys at another begin a scan of their own.
    if (typing() && kept_.back().window == window) {
        kept_.back().text += text;
        return;
    }
    endScan();
    kept_.push_back({window, std::u16string(text)});
}

void KeptKeys::endScan() {
    if (typing()) kept_.back().ended = true;
}

void KeptKeys::endBoxHold(Window window, bool namedThere) {
    endHold();
    // Only that window's keys go; keys kept at other windows stay for handOver.
    if (namedThere) std::erase_if(kept_, [window](const Kept &k) { return k.window == window; });
}

std::vector<std::u16string> KeptKeys::shown(Window window) const {
    std::vector<std::u16string> at;
    for (const Kept &k : kept_)
        if (k.window == window) at.push_back(k.text);
    return at;
}

std::vector<KeptKeys::HandOver> KeptKeys::handOver(const std::function<bool(Window)> &takesScans) {
    std::vector<HandOver> out;
    // Nothing leaves while a hold is open, and the record stays whole.
    if (holds_ > 0) return out;
    for (Kept &k : std::exchange(kept_, {})) {
        auto h = std::find_if(out.begin(), out.end(), [&k](const HandOver &o) { return o.window == k.window; });
        if (h == out.end()) {
            const bool back = takesScans && takesScans(k.window);
            // A window's outcome is fixed at its first kept scan; with no takesScans every
            // window's keys are refused.
            h = out.insert(out.end(), {back ? Outcome::kToWindow : Outcome::kRefused, k.window, {}, {}});
        }
        // Only the last entry overall can be unended, so at most one hand-over gets unfinished: A
        // "12" ended, B "x" ended, A "3" unended gives A {"12"} and "3", B {"x"}.
        if (k.ended) h->scans.push_back(std::move(k.text));
        else h->unfinished = std::move(k.text);
    }
    return out;
}

void KeptKeys::endSession() {
    kept_.clear();
    ++session_;
}

bool KeptKeys::boxHoldsEnter(bool asks, WindowScans window, bool someWindowScans, bool keptAlready) {
    // Otherwise Enter is held only while some window scans and this one is not kNoScans.
    if (asks || keptAlready) return true;
    return someWindowScans && window != WindowScans::kNoScans;
}

KeptKeys &keptKeys() {
    static KeptKeys k;
    return k;
}

}  // namespace cv::client
