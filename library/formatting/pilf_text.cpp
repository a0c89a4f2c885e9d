/*
 * Supplies the helpers that the formatters share: escaping outside text for PILF "{...}" fields,
 * checking bar-code data, reading fixed character fields, formatting numbers, and narrowing a
 * text's letters to fit a room. LineWriter appends to a PilfLineList at the caller's running
 * index. Once a line does not fit, the writer stays full, so the formatter reports 98 instead of
 * printing a partial label.
 */
#include "library/formatting/pilf_text.h"

#include <cmath>
#include <cstring>

#include "common/number_format.h"
#include "common/zebra_font.h"
#include "library/printing/dispatch.h"
#include "library/printing/sato.h"
#include "library/storage/result_codes.h"

namespace cv {

std::string pilfText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 4);
    for (char c : text) {
        // Each backslash, "}" and "~" gets one backslash before it, so "A}~B" becomes "A\}\~B".
        // The reserve only sizes the string for a few escapes.
        if (c == '\\' || c == '}' || c == '~') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

bool barCodeDataSafe(std::string_view data) {
    for (char ch : data) {
        auto c = static_cast<unsigned char>(ch);
        // Rejects space, control characters and anything outside 7-bit ASCII, as well as the four
        // command characters; empty data pass.
        if (c < 0x21 || c > 0x7E) return false;
        if (c == '~' || c == '(' || c == ')' || c == '^') return false;
    }
    return true;
}

std::string recordText(const char *field, std::size_t size) {
    // A null field reads as empty; with no NUL within size bytes, all size bytes are the text.
    if (field == nullptr) return {};
    const void *nul = std::memchr(field, 0, size);
    std::size_t n = nul ? static_cast<std::size_t>(static_cast<const char *>(nul) - field) : size;
    return std::string(field, n);
}

std::string fmtF(double value) { return formatFixed(value, 2); }
std::string fmtG(double value) { return formatGeneral(value); }

double charWidthToFit(double room, double charWidth, std::string_view text) {
    // For a room of 20 mm the text may use 20 - 1.0 - 0.6 = 18.4 mm; the width is narrowed only
    // when the Zebra width exceeds that.
    const double width = room - kLabelEdgeMargin - kFitReserve;
    return zebraTextWidth(charWidth, text) > width ? zebraFitCharWidth(width, charWidth, text) : charWidth;
}

TextFit fitText(uint16_t model, double room, double charWidth, double pitch, std::string_view text,
                std::optional<double> centre) {
    const bool sato = isSatoModel(model);
    auto measure = [&](double w, double p) -> TextFit {
        if (sato) {
            const double width = SatoTextWidth(w, p, text);
            return {w, p, width, width};
        }
        return {w, p, zebraTextPrintWidth(w, text), zebraTextReach(w, text)};
    };
    auto fits = [&](const TextFit &f) {
        if (!centre) return f.reach <= room;
        return f.width / 2 <= *centre && f.reach - f.width / 2 <= room - *centre;
    };
    if (const TextFit whole = measure(charWidth, pitch); fits(whole)) return whole;
    // In hundredths of a millimetre, so that the width measured is the one
    // the line writes ("%.2f"), down to the printer's smallest letters:
    // SATO size 24, Zebra 12 dots.
    const long start = std::lround(charWidth * 100), smallest = sato ? 122 : 63;
    // Trace with charWidth 2.0 on a Zebra printer: start is 200, and w steps 198, 196 and so on
    // while the next step stays at or above 63, so 64 is the narrowest width reached. The loop
    // stops at the first width that fits.
    constexpr long kStep = 2;
    auto fit = [&](double p) -> TextFit {
        long w = start;
        while (w - kStep >= smallest && !fits(measure(static_cast<double>(w) / 100, p))) w -= kStep;
        return measure(static_cast<double>(w) / 100, p);
    };
    const TextFit narrowed = fit(pitch);
    // Zebra printers, and a pitch already at 0, keep the narrowed result even when it does not
    // fit. A SATO text that still overflows is fitted again from the starting width with pitch 0.
    if (fits(narrowed) || !sato || pitch == 0) return narrowed;
    return fit(0);
}

void LineWriter::put(std::string line) {
    // Once the writer is full, every later put is dropped too, so no line follows a missing one.
    if (full_ || !lines_.put(index_, std::move(line))) full_ = true;
}

void LineWriter::appendToPrevious(std::string_view text) {
    if (full_ || !lines_.appendToPrevious(index_, text)) full_ = true;
}

void LineWriter::origin(int rotation, double x, double y) {
    put("~RT" + std::to_string(rotation) + "~AO" + fmtF(x) + "," + fmtF(y));
}

void LineWriter::quantity(int quantity) {
    if (quantity > 0) put("~PN" + std::to_string(quantity) + "~FE");
}

int LineWriter::result() const { return full_ ? kCommandsExceedBuffer : kOk; }

}  // namespace cv
