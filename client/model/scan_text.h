#pragma once
// Small text tests the scan decoding shares (not for use elsewhere).
#include <string_view>

namespace cv::client::scan {

inline bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// True for a non-empty text of digits 0-9 only.
inline bool allDigits(std::u16string_view text) {
    if (text.empty()) return false;
    for (char16_t c : text)
        if (!isDigit(c)) return false;
    return true;
}

// The value of a text of digits (the caller has checked them).
inline int number(std::u16string_view digits) {
    int v = 0;
    for (char16_t c : digits) v = v * 10 + (c - u'0');
    return v;
}

}  // namespace cv::client::scan
