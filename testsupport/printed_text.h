#pragma once
// A job's bytes read back as the characters the printer draws: each byte
// above 127 of a job as it is sent (library/printing/job.h: code page 850)
// taken back to the Windows-1252 character the library wrote, so that a
// test holds what prints against the texts it gave.  "?" stays "?", as does
// a byte no Windows-1252 character is sent as.
#include <array>
#include <string>
#include <string_view>

#include "common/printer_code_page.h"

namespace cv::test {

inline std::string printedText(std::string_view sent) {
    static const std::array<char, 256> kBack = [] {
        std::array<char, 256> back{};
        for (int b = 0; b < 256; ++b) back[static_cast<size_t>(b)] = static_cast<char>(b < 128 ? b : '?');
        for (int c = 128; c < 256; ++c) {
            const unsigned char b = printerByte(static_cast<unsigned char>(c));
            if (b != '?') back[b] = static_cast<char>(c);
        }
        return back;
    }();
    std::string text;
    text.reserve(sent.size());
    for (char c : sent) text += kBack[static_cast<unsigned char>(c)];
    return text;
}

}  // namespace cv::test
