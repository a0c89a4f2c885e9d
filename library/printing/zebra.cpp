#include "library/printing/zebra.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "library/printing/barcode_width.h"
#include "library/printing/dots.h"
#include "common/number_format.h"
#include "common/zebra_font.h"

namespace cv {
namespace {

constexpr double kCharDotsPerMm = kZebraCharDotsPerMm;
constexpr double kHeightFactor = 1.3;
constexpr double kFitMaxWidthRatio = 1.2;

// Limits of the printer models (mm), checked against "~AO".
constexpr std::array<std::array<double, 2>, 4> kModelLimits = {{{0, 0}, {128, 178}, {104, 833}, {104, 991}}};

// Graphic symbols: index 0 (biohazard) in font 1, 1 to 8 in font M.
constexpr std::array<char, 10> kSymbols = {'(', '6', '2', '7', '3', '8', '4', '9', '5', '0'};

void appendInt(std::string &out, int64_t v) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

void appendFO(std::string &out, int64_t x, int64_t y) {
    out += "^FO";
    appendInt(out, std::max<int64_t>(x, 0));
    out += ',';
    appendInt(out, std::max<int64_t>(y, 0));
}

bool isUnsafeFieldByte(unsigned char c) { return c == '^' || c == '~' || c < 0x20; }

// The field data of a text: 127 prints "|"; "^", "~", "#" and control bytes
// travel as ^FH hex escapes so that no text can start a printer command.
void appendTextField(std::string &out, std::string_view text) {
    bool hex = false;
    for (unsigned char c : text) {
        if (c == '^' || c == '~' || c == '#' || c < 0x20) {
            hex = true;
            break;
        }
    }
    out += hex ? "^FH#^FD" : "^FD";
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : text) {
        if (c == kPilfBarChar) {
            out += '|';
        } else if (hex && (c == '^' || c == '~' || c == '#' || c < 0x20)) {
            out += '#';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    out += "^FS";
}

// The bar-code field data as they will be sent, or false when the printer
// must not get them.
bool barCodeFieldData(int32_t symbology, std::string_view data, std::string &field) {
    field.clear();
    switch (symbology) {
    case kSymCode128:
        field = ZebraCode128Data(data);
        break;
    case kSymCodabar:
        if (data.size() < 3) return false;  // no start, data and stop to print
        field.assign(data);
        break;
    case kSymPdf417:
    case kSymNone:
        return true;  // nothing is printed
    default:
        field.assign(data);
        break;
    }
    return std::none_of(field.begin(), field.end(),
                        [](char c) { return isUnsafeFieldByte(static_cast<unsigned char>(c)); });
}

// The ratio part of "^BY": the wide-to-narrow ratio of the three ratios a
// PILF list may give; another ratio writes none (and no height).
const char *ratioText(double r) {
    if (r > 0.32 && r < 0.34) return "3,";
    if (r > 0.39 && r < 0.41) return "2.5,";
    if (r > 0.49 && r < 0.51) return "2,";
    return nullptr;
}

// Field commands of the symbologies whose data go out unchanged, by code;
// none for Codabar, Code 128 and DataMatrix (written apart), PDF417 and none.
constexpr std::array<const char *, 13> kPlainFieldCommands = {
    nullptr, nullptr, nullptr, "^B3,,,N", "^BA,,N,,Y", "^B8,,N", "^B2,,N,,Y",
    "^BI,,N", nullptr, "^BZ", "^BE", "^BU", nullptr,
};

// The settings of the second pass.
struct ZebraSettings : LabelSettings {
    int32_t lastRotation = -1;  // none written yet
};

// The second pass: walks the kept commands with the current settings and
// writes one output line per printed element, each element by a member of
// its own.  Every member writes into a cleared line.
class ZebraSecondPass {
public:
    ZebraSecondPass(const PrinterOffsets &offsets, double W, double H, std::string &scratch)
        : offsets_(offsets), W_(W), H_(H), scratch_(scratch) {}

    int32_t run(std::span<const IntLStruct> commands, int32_t copies, std::span<std::string> output,
                int32_t &lastIndex) {
        const auto top = static_cast<int64_t>(output.size()) - 1;
        output[0] = "^XA^JZN^LH1,1^FS";
        int64_t last = 1;
        auto line = [&]() -> std::string & {
            std::string &l = output[static_cast<std::size_t>(last++)];
            l.clear();
            return l;
        };
        for (const IntLStruct &c : commands) {
            if (c.Cmd == kPilfFE) break;
            if (st_.apply(c, kHeightFactor)) continue;
            switch (c.Cmd) {
            case kPilfZP: line() = c.ValS; break;
            case kPilfRT:
                st_.rotation = c.IntA;
                if (st_.rotation != st_.lastRotation) fieldOrientation(line());
                break;
            case kPilfBX: case kPilfRB: box(c, line()); break;
            case kPilfHL: case kPilfVL: rule(c, line()); break;
            case kPilfGS:
                if (c.IntA >= 0 && c.IntA <= 8) symbol(c, line());
                break;
            case kPilfText: text(c.ValS, line()); break;
            case kPilfBarCode: barCode(c.ValS, line()); break;
            default:  // ~FB, ~PN: nothing
                break;
            }
            if (last >= top) {
                output[0] = "Output array upper limit exceeded.";
                lastIndex = static_cast<int32_t>(last);
                return kTranslateOutputFull;
            }
        }
        std::string &closing = output[static_cast<std::size_t>(last)];
        closing = "^PQ";
        appendInt(closing, copies);
        closing += "^FS^XZ";
        lastIndex = static_cast<int32_t>(last);
        return kTranslateOk;
    }

private:
    void position(int64_t &x, int64_t &y) const {
        ZTrueXY(W_, H_, offsets_.XOffset, offsets_.YOffset, st_.ox, st_.oy, st_.x, st_.y, st_.rotation, x, y);
    }

    // "~RT" that turns the fields: ^FWN, ^FWR, ^FWI or ^FWB.
    void fieldOrientation(std::string &line) {
        line = st_.rotation == 0 ? "^FWN" : st_.rotation == 90 ? "^FWR" : st_.rotation == 180 ? "^FWI" : "^FWB";
        st_.lastRotation = st_.rotation;
    }

    // "~BX" and "~RB": sides exchanged under 90 and 270; a reverse box is a
    // box whose line is thick enough to fill it.
    void box(const IntLStruct &c, std::string &line) const {
        int64_t x = 0, y = 0;
        position(x, y);
        int64_t w = cutDots(c.ValA), h = cutDots(c.ValB);
        if (st_.rotation == 90 || st_.rotation == 270) std::swap(w, h);
        if (st_.rotation == 90 || st_.rotation == 180) x -= w;
        if (st_.rotation == 180 || st_.rotation == 270) y -= h;
        const bool reverse = c.Cmd == kPilfRB;
        appendFO(line, x, y);
        line += reverse ? "^FR^GB" : "^GB";
        appendInt(line, w);
        line += ',';
        appendInt(line, h);
        line += ',';
        appendInt(line, reverse ? std::min(w, h) / 2 + 1 : cutDots(c.ValC));
        line += "^FS";
    }

    // "~HL" and "~VL": drawn across or along the paper by the rotation.
    void rule(const IntLStruct &c, std::string &line) const {
        int64_t x = 0, y = 0;
        position(x, y);
        const int64_t l = cutDots(c.ValA), t = cutDots(c.ValB);
        const int32_t r = st_.rotation;
        const bool hl = c.Cmd == kPilfHL;
        const bool across = hl ? (r == 0 || r == 180) : (r == 90 || r == 270);
        if (hl ? r == 180 : r == 90) x -= l;
        if (hl ? r == 270 : r == 180) y -= l;
        appendFO(line, x, y);
        line += "^GB";
        if (across) {
            appendInt(line, l);
            line += ",0,";
        } else {
            line += "0,";
            appendInt(line, l);
            line += ',';
        }
        appendInt(line, t);
        line += "^FS";
    }

    // "~GS" 0..8: the biohazard symbol in font 1 at its own size (200 dots
    // when none is given), the others in font M.
    void symbol(const IntLStruct &c, std::string &line) const {
        const int32_t n = c.IntA;
        int64_t x = 0, y = 0;
        position(x, y);
        if (n == 0 && st_.rotation == 90) x -= 180;
        if (n >= 1) x -= 25;
        appendFO(line, x, y);
        if (n == 0) {
            const int64_t h = trunc64(c.ValA), w = trunc64(c.ValB);
            line += "^A1,";
            appendInt(line, h == 0 ? 200 : h);
            line += ',';
            appendInt(line, w == 0 ? 200 : w);
            line += "^FD(^FS";
        } else {
            line += "^AM^FD";
            line += kSymbols[static_cast<std::size_t>(n)];
            line += "^FS";
        }
    }

    void text(const std::string &text, std::string &line) {
        int64_t x = 0, y = 0;
        position(x, y);
        placeText(text, x, y);
        appendFO(line, x, y);
        line += "^A";
        appendInt(line, st_.font);
        line += ',';
        appendInt(line, cutDots(st_.charHeight));
        line += ',';
        appendInt(line, trunc64(st_.charWidth * kCharDotsPerMm));
        appendTextField(line, text);
    }

    // Moves a text's field origin for the rotation.  In a centred or fitted
    // block the character width is fitted first, and it stays so for the
    // texts that follow until "~CW" sets it again.
    void placeText(const std::string &text, int64_t &x, int64_t &y) {
        double tw = ZebraTextWidth(st_.charWidth, st_.pitch, text);
        if (st_.centred) {
            const double b = st_.blockWidth;
            if (b - tw < 0) {
                st_.charWidth = ZFitChrW(b, st_.charWidth, st_.pitch, text);
                tw = ZebraTextWidth(st_.charWidth, st_.pitch, text);
            }
            const int64_t off = std::max<int64_t>(0, trunc64((b - tw) / 2 * kDotsPerMm));
            switch (st_.rotation) {
            case 0: x += off; break;
            case 90: x -= cutDots(st_.charHeight); y += off; break;
            case 180: x -= cutDots(tw) + off; y -= cutDots(st_.charHeight); break;
            case 270: y -= cutDots(tw) + off; break;
            }
        } else if (st_.fitted) {
            st_.charWidth = std::min(ZFitChrW(st_.blockWidth, st_.charWidth, st_.pitch, text),
                                     kFitMaxWidthRatio * st_.charHeight);
        } else {
            switch (st_.rotation) {
            case 90: x -= cutDots(st_.charHeight); break;
            case 180: x -= cutDots(tw); y -= cutDots(st_.charHeight / kHeightFactor); break;
            case 270: y -= cutDots(tw); break;
            }
        }
    }

    void barCode(const std::string &data, std::string &line) {
        int64_t x = 0, y = 0;
        position(x, y);
        placeBarCode(BarCodeWidth(st_.symbology, st_.ratio, st_.narrow, data), x, y);
        line += "^BY";
        appendInt(line, roundDots(st_.narrow));
        line += ',';
        if (const char *ratio = ratioText(st_.ratio)) {
            line += ratio;
            appendInt(line, roundDots(st_.barHeight));
        }
        appendFO(line, x, y);
        barCodeField(data, line);
    }

    // Moves a bar code's field origin for the rotation and, in a centred
    // block, by half the room the bar code leaves.
    void placeBarCode(double width, int64_t &x, int64_t &y) const {
        const int64_t w = cutDots(width), h = cutDots(st_.barHeight);
        const int64_t off = st_.centred ? std::max<int64_t>(0, trunc64((st_.blockWidth - width) / 2 * kDotsPerMm)) : 0;
        switch (st_.rotation) {
        case 0: x += off; break;
        case 90: x -= h; y += off; break;
        case 180: x -= off + w; y -= h; break;
        case 270: y -= off + w; break;
        }
    }

    // The field command of the symbology with its data; PDF417 and no
    // symbology print nothing.
    void barCodeField(const std::string &data, std::string &line) {
        switch (st_.symbology) {
        case kSymCodabar:
            // The first pass let through only start, data and stop.
            line += "^BK,N,,N,N,";
            line += data.front();
            line += ',';
            line += data.back();
            line += "^FD";
            line.append(data, 1, data.size() - 2);
            line += "^FS";
            return;
        case kSymCode128:
            scratch_ = ZebraCode128Data(data);
            if (scratch_.empty()) return;
            line += "^BC,,N^FD";
            line += scratch_;
            line += "^FS";
            return;
        case kSymDataMatrix:
            line += "^BXN,";
            appendInt(line, roundDots(st_.barHeight));
            line += ",200,,,5^FD";
            line += data;
            line += "^FS";
            return;
        default:
            break;
        }
        if (st_.symbology < 0 || st_.symbology >= static_cast<int32_t>(kPlainFieldCommands.size())) return;
        if (const char *command = kPlainFieldCommands[static_cast<std::size_t>(st_.symbology)]) {
            line += command;
            line += "^FD";
            line += data;
            line += "^FS";
        }
    }

    const PrinterOffsets &offsets_;
    double W_, H_;
    std::string &scratch_;  // the translator's, reused between labels
    ZebraSettings st_;
};

}  // namespace

void ZTrueXY(double W, double H, double XOffset, double YOffset, double ox, double oy, double x, double y,
             int32_t rotation, int64_t &xDots, int64_t &yDots) {
    const double dx = XOffset, dy = YOffset;
    double px = 0, py = 0;
    switch (rotation) {
    case 0:
        px = dx + ox + x;
        py = dy + oy + y;
        break;
    case 90:
        px = W + dx - oy - y;
        py = dy + ox + x;
        break;
    case 180:
        px = W + dx - ox - x;
        py = H + dy - oy - y;
        break;
    case 270:
        px = dx + oy + y;
        py = H - ox - x + dy;
        break;
    default:
        break;
    }
    if (!(px >= 0)) px = 0;
    if (!(py >= 0)) py = 0;
    xDots = roundDots(px);
    yDots = roundDots(py);
}

double ZebraTextWidth(double charWidth, double /*pitch*/, std::string_view text) {
    return zebraTextWidth(charWidth, text);
}

double ZFitChrW(double width, double charWidth, double /*pitch*/, std::string_view text) {
    return zebraFitCharWidth(width, charWidth, text);
}

std::string ZebraCode128Data(std::string_view data) {
    std::string s;
    if (data.empty()) return s;
    s.reserve(data.size() + 8);
    for (char c : data) {
        s += c;
        if (c == '>') s += '0';  // ">0" is ">" itself
    }
    std::string out;
    out.reserve(s.size() + 4);
    std::size_t i = 0;
    if (s.size() >= 2 && s[0] == '$' && (s[1] == 'A' || s[1] == 'B' || s[1] == 'C' || s[1] == '$')) {
        out = s[1] == 'A' ? ">9" : s[1] == 'C' ? ">;" : ">:";
        if (s[1] == '$') out += '$';  // "$$": a "$" as the first character
        i = 2;
    } else {
        out = ">:";  // no subset selector: subset B, every character kept
    }
    while (i < s.size()) {
        if (s[i] != '^') {
            out += s[i++];
            continue;
        }
        if (i + 1 >= s.size()) break;  // a trailing mark selects nothing
        char c = s[i + 1];
        if (c == 'A') {
            out += ">7";
        } else if (c == 'B') {
            out += ">6";
        } else if (c == 'C') {
            out += ">5";
        } else {
            out += c;
        }
        i += 2;
    }
    return out;
}

int32_t ZebraTranslator::firstPass(int32_t model, std::span<const std::string> lines,
                                   std::span<std::string> output) {
    const auto &limits = (model >= 0 && model < static_cast<int32_t>(kModelLimits.size()))
                             ? kModelLimits[static_cast<std::size_t>(model)]
                             : kModelLimits[0];
    auto barCodeOk = [](void *self, int32_t symbology, std::string_view data) {
        return barCodeFieldData(symbology, data, static_cast<ZebraTranslator *>(self)->scratch_);
    };
    std::string message;
    int32_t r = readLabelCommands(lines, {limits[0], limits[1], static_cast<std::size_t>(kZebraMaxCommands)},
                                  barCodeOk, this, commands_, copies_, message);
    if (r != kTranslateOk) output[0] = std::move(message);
    return r;
}

int32_t ZebraTranslator::secondPass(const PrinterOffsets &offsets, double W, double H,
                                    std::span<std::string> output, int32_t &lastIndex) {
    ZebraSecondPass pass(offsets, W, H, scratch_);
    return pass.run(commands_, copies_, output, lastIndex);
}

int32_t ZebraTranslator::translate(int32_t model, const PrinterOffsets &offsets, double W, double H,
                                   std::span<const std::string> lines, std::span<std::string> output,
                                   int32_t &lastIndex) {
    lastIndex = 0;
    if (output.empty()) return kTranslateOutputFull;
    if (output.size() < 2) {
        output[0] = "Output array upper limit exceeded.";
        return kTranslateOutputFull;
    }
    int32_t result = firstPass(model, lines, output);
    if (result != kTranslateOk) return result;
    return secondPass(offsets, W, H, output, lastIndex);
}

int32_t PILF_Zebra(int32_t model, const PrinterOffsets &offsets, double W, double H,
                   std::span<const std::string> lines, std::span<std::string> output, int32_t &lastIndex) {
    ZebraTranslator translator;
    return translator.translate(model, offsets, W, H, lines, output, lastIndex);
}

}  // namespace cv
