#pragma once
// Reading a SATO job back in the print tests: its elements, and its texts
// as the printer places them, measured by the SATO font's widths (no
// renderer draws a SATO job).
#include <algorithm>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "library/printing/sato.h"
#include "testsupport/printed_text.h"

namespace cv::test {

inline constexpr char kSatoEsc = 0x1B;

// The value after ESC + command in an element (its last), or -1.
inline long satoField(const std::string &element, const std::string &command) {
    const size_t at = element.rfind(std::string(1, kSatoEsc) + command);
    return at == std::string::npos ? -1 : std::atol(element.c_str() + at + 1 + command.size());
}

// A job as the printer received it, in elements as the translator wrote
// them, its texts read back as the characters the printer draws
// (printedText): each text ends its element (ESC "$=" and the text, up to
// the next ESC), whatever was placed before it since the last text leading
// it.
inline std::vector<std::string> satoElements(const std::string &sent) {
    const std::string job = printedText(sent);
    const std::string text = std::string(1, kSatoEsc) + "$=";
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t at = job.find(text); at != std::string::npos; at = job.find(text, from)) {
        const size_t end = std::min(job.find(kSatoEsc, at + text.size()), job.size());
        out.push_back(job.substr(from, end - from));
        from = end;
    }
    if (from < job.size()) out.push_back(job.substr(from));
    return out;
}

// A text of a SATO job and its box in printer dots, (h0, h1] x (v0, v1]: a
// text extends from its reference point (h1, v1) towards the printer's
// origin, that is towards the label's right and bottom.  The translator
// writes a position, a size or a pitch only when it changes: each text
// stands where the last position before it put it, in the last size.
struct SatoText {
    std::string text;
    long h0, v0, h1, v1;
};
inline std::vector<SatoText> satoTexts(std::span<const std::string> job) {
    std::vector<SatoText> out;
    long width = 0, height = 0, h = -1, v = -1, pitchDots = 0;
    for (const std::string &e : job) {
        if (const size_t at = e.rfind(std::string(1, kSatoEsc) + "$A,"); at != std::string::npos) {
            width = std::atol(e.c_str() + at + 4);
            height = std::atol(e.c_str() + e.find(',', at + 4) + 1);
        }
        if (const long x = satoField(e, "H"); x >= 0) h = x;
        if (const long y = satoField(e, "V"); y >= 0) v = y;
        if (const long p = satoField(e, "P"); p >= 0) pitchDots = p;
        const size_t at = e.find(std::string(1, kSatoEsc) + "$=");
        if (at == std::string::npos) continue;
        std::string text = e.substr(at + 3);
        while (!text.empty() && static_cast<unsigned char>(text.back()) < 0x20) text.pop_back();
        if (text.empty()) continue;
        // The character width whose SATO size is `width` (as the translator
        // turns a width in mm into one), and the pitch in dots.
        const double charWidth = (0.63 * static_cast<double>(width) + 0.315 - 0.5) / 12;
        const double pitch = static_cast<double>(pitchDots) / 12;
        const long length = static_cast<long>(SatoTextWidth(charWidth, pitch, text) * 12 + 0.5);
        out.push_back({text, h - length, v - static_cast<long>(0.63 * static_cast<double>(height) + 0.5), h, v});
    }
    return out;
}

// The print width of the SATO models 1 and 2 (mm), from whose far side the
// printer measures across the label.
inline double satoPrintWidth(int model) { return model == 1 ? 128 : 103.9; }

// A text's box on an upright label of heightMm, in dots from the label's
// top left corner, inclusive of its first dots ([x0, x1) x [y0, y1)): the
// label's left edge stands at the model's print width from the printer's
// origin, its top at the label's height.
struct SatoLabelBox {
    long x0, y0, x1, y1;
};
inline SatoLabelBox satoLabelBox(const SatoText &t, int model, double heightMm) {
    const long across = static_cast<long>(satoPrintWidth(model) * 12 + 0.5);
    const long down = static_cast<long>(heightMm * 12 + 1e-6);
    return {across - t.h1, down - t.v1, across - t.h0, down - t.v0};
}

}  // namespace cv::test
