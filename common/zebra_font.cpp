#include "common/zebra_font.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/number_format.h"
#include "common/printer_code_page.h"

namespace cv {
namespace {

// Widths of the printer font in thousandths of the character size, by code.
constexpr std::array<int16_t, 128> kCharWidths = {
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,    // 0-15
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,    // 16-31
    297, 300, 492, 492, 492, 936, 624, 300, 300, 300, 492, 924, 300, 924, 300, 300,  // 32-47
    492, 492, 492, 492, 492, 492, 492, 492, 492, 492, 300, 300, 1000, 924, 1000, 456,  // 48-63
    924, 564, 564, 552, 606, 516, 511, 606, 624, 288, 456, 564, 492, 780, 624, 582,  // 64-79
    564, 582, 606, 504, 514, 624, 550, 827, 564, 564, 510, 300, 492, 300, 0,   510,  // 80-95
    300, 470, 510, 456, 510, 492, 282, 510, 510, 264, 264, 454, 264, 779, 510, 492,  // 96-111
    510, 510, 342, 433, 283, 510, 454, 682, 455, 455, 396, 510, 510, 510, 1000, 510,  // 112-127
};
constexpr int16_t kWidest = *std::max_element(kCharWidths.begin(), kCharWidths.end());

constexpr double kFitStep = 0.02;
constexpr int64_t kMinCharDots = 12;
constexpr int64_t kMaxCharDots = 1000;
// More steps than the whole range of character sizes (0 to 52.4 mm) needs.
constexpr int kMaxFitSteps = 4000;

int64_t charSizeDots(double charWidth) { return trunc64(charWidth * kZebraCharDotsPerMm + 0.5); }

// The sum of a text's character widths at charDots, each made whole by
// `whole` (cut or rounded up) or kept as it is.
template <typename Whole>
auto textDots(int64_t charDots, std::string_view text, Whole whole) {
    const double scale = static_cast<double>(charDots) / 1000;
    decltype(whole(0.0)) dots = 0;
    for (unsigned char c : text) {
        if (c < 128) {
            dots += whole(scale * kCharWidths[c]);
        } else if (const std::string_view lookAlike = printedLookAlike(c); !lookAlike.empty()) {
            // The font's widths stop at 127: the character's look-alike.
            for (char a : lookAlike) dots += whole(scale * kCharWidths[static_cast<unsigned char>(a)]);
        } else {
            dots += whole(scale * kWidest);
        }
    }
    return dots;
}

int64_t cutToDot(double dots) { return static_cast<int64_t>(dots); }
int64_t roundedUpToDot(double dots) { return static_cast<int64_t>(std::ceil(dots)); }

// A width in mm of a text at character width charWidth by a measure in dots.
double textWidth(double charWidth, std::string_view text, int64_t (*dots)(int64_t, std::string_view)) {
    if (text.empty()) return 0;
    const int64_t size = std::clamp(charSizeDots(charWidth), kMinCharDots, kMaxCharDots);
    return static_cast<double>(dots(size, text)) / kZebraLabelDotsPerMm;
}

}  // namespace

int64_t zebraTextDots(int64_t charDots, std::string_view text) { return textDots(charDots, text, cutToDot); }

int64_t zebraTextReachDots(int64_t charDots, std::string_view text) {
    return textDots(charDots, text, roundedUpToDot);
}

double zebraTextWidth(double charWidth, std::string_view text) { return textWidth(charWidth, text, zebraTextDots); }

double zebraTextReach(double charWidth, std::string_view text) {
    return textWidth(charWidth, text, zebraTextReachDots);
}

double zebraTextPrintWidth(double charWidth, std::string_view text) {
    const int64_t size = std::clamp(trunc64(charWidth * kZebraCharDotsPerMm), kMinCharDots, kMaxCharDots);
    return textDots(size, text, [](double dots) { return dots; }) / kZebraLabelDotsPerMm;
}

double zebraFitCharWidth(double width, double charWidth, std::string_view text) {
    if (text.empty() || !std::isfinite(width) || !std::isfinite(charWidth)) return charWidth;
    double w = charWidth;
    if (width - zebraTextWidth(w, text) >= 0) {
        for (int i = 0; i < kMaxFitSteps; ++i) {
            w += kFitStep;
            if (zebraTextWidth(w, text) >= width) return w;
            if (charSizeDots(w) >= kMaxCharDots) return w;  // the font grows no more
        }
    } else {
        for (int i = 0; i < kMaxFitSteps; ++i) {
            w -= kFitStep;
            if (zebraTextWidth(w, text) <= width) return w;
            if (charSizeDots(w) <= kMinCharDots) return w;  // the font shrinks no more
        }
    }
    return w;
}

}  // namespace cv
