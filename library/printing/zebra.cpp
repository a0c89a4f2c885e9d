#include "library/printing/zebra.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "library/printing/barcode_width.h"
#include "common/number_format.h"

namespace cv {
namespace {

constexpr double kDotsPerMm = 12.0;
constexpr double kCharDotsPerMm = 19.1;
constexpr double kHeightFactor = 1.3;
constexpr double kFitStep = 0.02;
constexpr double kFitMaxWidthRatio = 1.2;
constexpr int64_t kMinCharDots = 12;
constexpr int64_t kMaxCharDots = 1000;
// More steps than the whole range of character sizes (0 to 52.4 mm) needs.
constexpr int kMaxFitSteps = 4000;

// Limits of the printer models (mm), checked against "~AO".
constexpr std::array<std::array<double, 2>, 4> kModelLimits = {{{0, 0}, {128, 178}, {104, 833}, {104, 991}}};

// Graphic symbols: index 0 (biohazard) in font 1, 1 to 8 in font M.
constexpr std::array<char, 10> kSymbols = {'(', '6', '2', '7', '3', '8', '4', '9', '5', '0'};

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

// Windows-1252 characters above 127 measure as their nearest ASCII
// look-alike (ligatures and fractions as their parts); codes that the code
// page leaves undefined measure 0.
constexpr std::array<const char *, 128> kLookAlike = {
    "C",  "",   ",",  "f",   ",,", "...", "+",   "+",  "'",  "%o", "S",  "<",  "OE", "",  "Z",  "",   // 80-8F
    "",   "'",  "'",  "\"",  "\"", "o",   "-",   "-",  "~",  "TM", "s",  ">",  "oe", "",  "z",  "Y",  // 90-9F
    " ",  "!",  "c",  "L",   "o",  "Y",   "|",   "S",  "\"", "O",  "a",  "<",  "-",  "-", "O",  "-",  // A0-AF
    "o",  "+",  "2",  "3",   "'",  "u",   "P",   ".",  ",",  "1",  "o",  ">",  "1/4", "1/2", "3/4", "?",  // B0-BF
    "A",  "A",  "A",  "A",   "A",  "A",   "AE",  "C",  "E",  "E",  "E",  "E",  "I",  "I", "I",  "I",  // C0-CF
    "D",  "N",  "O",  "O",   "O",  "O",   "O",   "x",  "O",  "U",  "U",  "U",  "U",  "Y", "P",  "B",  // D0-DF
    "a",  "a",  "a",  "a",   "a",  "a",   "ae",  "c",  "e",  "e",  "e",  "e",  "i",  "i", "i",  "i",  // E0-EF
    "d",  "n",  "o",  "o",   "o",  "o",   "o",   "+",  "o",  "u",  "u",  "u",  "u",  "y", "p",  "y",  // F0-FF
};

// Dots of a length in mm, rounded: Trunc(mm * 12 + 0.5).
int64_t roundDots(double mm) { return trunc64(mm * kDotsPerMm + 0.5); }
// Dots of a length in mm, cut: Trunc(mm * 12).
int64_t cutDots(double mm) { return trunc64(mm * kDotsPerMm); }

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

int64_t charSizeDots(double charWidth) { return trunc64(charWidth * kCharDotsPerMm + 0.5); }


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

// The settings of the second pass.
struct ZebraState {
    double ox = 0, oy = 0;
    double x = 0, y = 0;
    int32_t rotation = 0;
    int32_t lastRotation = -1;  // none written yet
    double barHeight = 10;
    double ratio = 0.33;
    int32_t symbology = kSymCode128;
    double narrow = 0.17;
    int32_t font = 0;
    double charHeight = 2.0;
    double pitch = 0.1;
    double charWidth = 2.0;
    bool centred = false;
    double centredWidth = 0;
    bool fitted = false;
    double fittedWidth = 0;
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
    if (text.empty()) return 0;
    int64_t size = std::clamp(charSizeDots(charWidth), kMinCharDots, kMaxCharDots);
    const double scale = static_cast<double>(size) / 1000;
    int64_t dots = 0;
    for (unsigned char c : text) {
        if (c < 128) {
            dots += static_cast<int64_t>(scale * kCharWidths[c]);
        } else {
            for (const char *p = kLookAlike[c - 128]; *p; ++p)
                dots += static_cast<int64_t>(scale * kCharWidths[static_cast<unsigned char>(*p)]);
        }
    }
    return static_cast<double>(dots) / kDotsPerMm;
}

double ZFitChrW(double width, double charWidth, double pitch, std::string_view text) {
    if (text.empty() || !std::isfinite(width) || !std::isfinite(charWidth)) return charWidth;
    double w = charWidth;
    if (width - ZebraTextWidth(w, pitch, text) >= 0) {
        for (int i = 0; i < kMaxFitSteps; ++i) {
            w += kFitStep;
            if (ZebraTextWidth(w, pitch, text) >= width) return w;
            if (charSizeDots(w) >= kMaxCharDots) return w;  // the font grows no more
        }
    } else {
        for (int i = 0; i < kMaxFitSteps; ++i) {
            w -= kFitStep;
            if (ZebraTextWidth(w, pitch, text) <= width) return w;
            if (charSizeDots(w) <= kMinCharDots) return w;  // the font shrinks no more
        }
    }
    return w;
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
    if (r != kZebraOk) output[0] = std::move(message);
    return r;
}

int32_t ZebraTranslator::secondPass(const PrinterOffsets &offsets, double W, double H,
                                    std::span<std::string> output, int32_t &lastIndex) {
    const auto top = static_cast<int64_t>(output.size()) - 1;
    ZebraState st;
    output[0] = "^XA^JZN^LH1,1^FS";
    int64_t last = 1;
    auto position = [&](int64_t &x, int64_t &y) {
        ZTrueXY(W, H, offsets.XOffset, offsets.YOffset, st.ox, st.oy, st.x, st.y, st.rotation, x, y);
    };
    for (const IntLStruct &cmd : commands_) {
        if (cmd.Cmd == kPilfFE) break;
        std::string &line = output[static_cast<std::size_t>(last)];
        bool printed = false;
        int64_t x = 0, y = 0;
        switch (cmd.Cmd) {
        case kPilfAO:
            st.ox = cmd.ValA;
            st.oy = cmd.ValB;
            break;
        case kPilfBH: st.barHeight = cmd.ValA; break;
        case kPilfBR: st.ratio = cmd.ValA; break;
        case kPilfBS: st.symbology = cmd.IntA; break;
        case kPilfBW: st.narrow = cmd.ValA; break;
        case kPilfCF: st.font = cmd.IntA; break;
        case kPilfCH: st.charHeight = cmd.ValA * kHeightFactor; break;
        case kPilfCP: st.pitch = cmd.ValA; break;
        case kPilfCW: st.charWidth = cmd.ValA; break;
        case kPilfRX: st.x = cmd.ValA; break;
        case kPilfRY: st.y = cmd.ValA; break;
        case kPilfCB:
            st.centred = true;
            st.centredWidth = cmd.ValA;
            st.fitted = false;
            break;
        case kPilfCE: st.centred = false; break;
        case kPilfTB:
            st.fitted = true;
            st.fittedWidth = cmd.ValA;
            st.centred = false;
            break;
        case kPilfTE: st.fitted = false; break;
        case kPilfZP:
            line = cmd.ValS;
            printed = true;
            break;
        case kPilfRT:
            st.rotation = cmd.IntA;
            if (st.rotation != st.lastRotation) {
                const char *fw = st.rotation == 0    ? "^FWN"
                                 : st.rotation == 90  ? "^FWR"
                                 : st.rotation == 180 ? "^FWI"
                                                      : "^FWB";
                line = fw;
                st.lastRotation = st.rotation;
                printed = true;
            }
            break;
        case kPilfBX:
        case kPilfRB: {
            position(x, y);
            int64_t w = cutDots(cmd.ValA), h = cutDots(cmd.ValB);
            if (st.rotation == 90 || st.rotation == 270) std::swap(w, h);
            if (st.rotation == 90 || st.rotation == 180) x -= w;
            if (st.rotation == 180 || st.rotation == 270) y -= h;
            int64_t t = cmd.Cmd == kPilfBX ? cutDots(cmd.ValC) : std::min(w, h) / 2 + 1;
            line.clear();
            appendFO(line, x, y);
            line += cmd.Cmd == kPilfBX ? "^GB" : "^FR^GB";
            appendInt(line, w);
            line += ',';
            appendInt(line, h);
            line += ',';
            appendInt(line, t);
            line += "^FS";
            printed = true;
            break;
        }
        case kPilfHL:
        case kPilfVL: {
            position(x, y);
            int64_t l = cutDots(cmd.ValA), t = cutDots(cmd.ValB);
            const bool hl = cmd.Cmd == kPilfHL;
            bool horizontal = hl ? (st.rotation == 0 || st.rotation == 180) : (st.rotation == 90 || st.rotation == 270);
            if (hl ? st.rotation == 180 : st.rotation == 90) x -= l;
            if (hl ? st.rotation == 270 : st.rotation == 180) y -= l;
            line.clear();
            appendFO(line, x, y);
            line += "^GB";
            if (horizontal) {
                appendInt(line, l);
                line += ",0,";
            } else {
                line += "0,";
                appendInt(line, l);
                line += ',';
            }
            appendInt(line, t);
            line += "^FS";
            printed = true;
            break;
        }
        case kPilfGS: {
            const int32_t n = cmd.IntA;
            if (n < 0 || n > 8) break;
            position(x, y);
            if (n == 0 && st.rotation == 90) x -= 180;
            if (n >= 1) x -= 25;
            line.clear();
            appendFO(line, x, y);
            if (n == 0) {
                int64_t h = trunc64(cmd.ValA), w = trunc64(cmd.ValB);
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
            printed = true;
            break;
        }
        case kPilfText: {
            position(x, y);
            const std::string &text = cmd.ValS;
            double tw = ZebraTextWidth(st.charWidth, st.pitch, text);
            if (st.centred) {
                const double b = st.centredWidth;
                if (b - tw < 0) {
                    st.charWidth = ZFitChrW(b, st.charWidth, st.pitch, text);
                    tw = ZebraTextWidth(st.charWidth, st.pitch, text);
                }
                int64_t off = std::max<int64_t>(0, trunc64((b - tw) / 2 * kDotsPerMm));
                switch (st.rotation) {
                case 0: x += off; break;
                case 90:
                    x -= cutDots(st.charHeight);
                    y += off;
                    break;
                case 180:
                    x -= cutDots(tw) + off;
                    y -= cutDots(st.charHeight);
                    break;
                case 270: y -= cutDots(tw) + off; break;
                }
            } else if (st.fitted) {
                st.charWidth = std::min(ZFitChrW(st.fittedWidth, st.charWidth, st.pitch, text),
                                        kFitMaxWidthRatio * st.charHeight);
            } else {
                switch (st.rotation) {
                case 90: x -= cutDots(st.charHeight); break;
                case 180:
                    x -= cutDots(tw);
                    y -= cutDots(st.charHeight / kHeightFactor);
                    break;
                case 270: y -= cutDots(tw); break;
                }
            }
            line.clear();
            appendFO(line, x, y);
            line += "^A";
            appendInt(line, st.font);
            line += ',';
            appendInt(line, cutDots(st.charHeight));
            line += ',';
            appendInt(line, trunc64(st.charWidth * kCharDotsPerMm));
            appendTextField(line, text);
            printed = true;
            break;
        }
        case kPilfBarCode: {
            position(x, y);
            line = "^BY";
            appendInt(line, roundDots(st.narrow));
            line += ',';
            const double r = st.ratio;
            const char *ratioText = (r > 0.32 && r < 0.34)   ? "3,"
                                    : (r > 0.39 && r < 0.41) ? "2.5,"
                                    : (r > 0.49 && r < 0.51) ? "2,"
                                                             : nullptr;
            if (ratioText) {
                line += ratioText;
                appendInt(line, roundDots(st.barHeight));
            }
            const double bw = BarCodeWidth(st.symbology, st.ratio, st.narrow, cmd.ValS);
            const int64_t bwDots = cutDots(bw);
            const int64_t bhDots = cutDots(st.barHeight);
            if (st.centred) {
                int64_t off = std::max<int64_t>(0, trunc64((st.centredWidth - bw) / 2 * kDotsPerMm));
                switch (st.rotation) {
                case 0: x += off; break;
                case 90:
                    x -= bhDots;
                    y += off;
                    break;
                case 180:
                    x -= off + bwDots;
                    y -= bhDots;
                    break;
                case 270: y -= off + bwDots; break;
                }
            } else {
                switch (st.rotation) {
                case 90: x -= bhDots; break;
                case 180:
                    x -= bwDots;
                    y -= bhDots;
                    break;
                case 270: y -= bwDots; break;
                }
            }
            appendFO(line, x, y);
            const std::string &data = cmd.ValS;
            switch (st.symbology) {
            case kSymCodabar:
                // Data of fewer than 3 characters were refused in the first pass.
                line += "^BK,N,,N,N,";
                line += data.front();
                line += ',';
                line += data.back();
                line += "^FD";
                line.append(data, 1, data.size() - 2);
                line += "^FS";
                break;
            case kSymCode128:
                scratch_ = ZebraCode128Data(data);
                if (!scratch_.empty()) {
                    line += "^BC,,N^FD";
                    line += scratch_;
                    line += "^FS";
                }
                break;
            case kSymCode39: line += "^B3,,,N^FD" + data + "^FS"; break;
            case kSymCode93: line += "^BA,,N,,Y^FD" + data + "^FS"; break;
            case kSymEan8: line += "^B8,,N^FD" + data + "^FS"; break;
            case kSymInt2of5: line += "^B2,,N,,Y^FD" + data + "^FS"; break;
            case kSymInd2of5: line += "^BI,,N^FD" + data + "^FS"; break;
            case kSymPostnet: line += "^BZ^FD" + data + "^FS"; break;
            case kSymUpcA: line += "^BE^FD" + data + "^FS"; break;
            case kSymUpcE: line += "^BU^FD" + data + "^FS"; break;
            case kSymDataMatrix:
                line += "^BXN,";
                appendInt(line, roundDots(st.barHeight));
                line += ",200,,,5^FD";
                line += data;
                line += "^FS";
                break;
            default:  // PDF417 or none: nothing is printed
                break;
            }
            printed = true;
            break;
        }
        default:  // ~FB, ~PN: nothing
            break;
        }
        if (printed) ++last;
        if (last >= top) {
            output[0] = "Output array upper limit exceeded.";
            lastIndex = static_cast<int32_t>(last);
            return kZebraOutputFull;
        }
    }
    std::string &closing = output[static_cast<std::size_t>(last)];
    closing = "^PQ";
    appendInt(closing, copies_);
    closing += "^FS^XZ";
    lastIndex = static_cast<int32_t>(last);
    return kZebraOk;
}

int32_t ZebraTranslator::translate(int32_t model, const PrinterOffsets &offsets, double W, double H,
                                   std::span<const std::string> lines, std::span<std::string> output,
                                   int32_t &lastIndex) {
    lastIndex = 0;
    if (output.empty()) return kZebraOutputFull;
    if (output.size() < 2) {
        output[0] = "Output array upper limit exceeded.";
        return kZebraOutputFull;
    }
    int32_t result = firstPass(model, lines, output);
    if (result != kZebraOk) return result;
    return secondPass(offsets, W, H, output, lastIndex);
}

int32_t PILF_Zebra(int32_t model, const PrinterOffsets &offsets, double W, double H,
                   std::span<const std::string> lines, std::span<std::string> output, int32_t &lastIndex) {
    ZebraTranslator translator;
    return translator.translate(model, offsets, W, H, lines, output, lastIndex);
}

}  // namespace cv
