/*
 * Translates a PILF line list into SATO printer commands, one output element per command, and
 * measures SATO text widths for fitting and centring. PILF_Sato builds a SatoTranslator for one
 * job. Its first pass reads and checks the commands through readLabelCommands, against the model's
 * size limits and the bar-code checks here. Its second pass replays them into SatoState and writes
 * ESC sequences from element 0 on, ending with an element for copies, end of job and ETX. Every
 * mark is placed through TrueXY, which turns label millimetres, origin, port offsets and rotation
 * into printer dots.
 */
#include "library/printing/sato.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "library/printing/barcode_width.h"
#include "library/printing/crc16.h"
#include "library/printing/dots.h"
#include "common/number_format.h"
#include "common/printer_code_page.h"

namespace cv {
namespace {

// Millimetres per printer dot; SATOCharWidth and SatoTextWidth multiply dot counts by it to give
// widths in mm.
constexpr double kDotMm = 0.08333333;
constexpr double kTextRaise = 0.27777;   // part of the character height a text is moved
constexpr double kFontDivisor = 0.63;    // dots to SATO font size
// In a fitted block the character width is held to at most this times the character height; with a
// 2 mm height the cap is 2.8 mm.
constexpr double kFitMaxWidthRatio = 1.4;
constexpr double kBarHeightTurned = 0.93;  // model 1, rotation 90 and 270
// Amount in mm by which SFitChrW narrows the character width on each try.
constexpr double kFitStep = 0.02;

// Limits of the printer models (mm): width, height.
constexpr std::array<std::array<double, 2>, 4> kModelLimits = {{{0, 0}, {128, 178}, {103.9, 833}, {104, 178}}};

// Suffixes of the symbol command by ~GS number; symbol() reads only entries 1..8, and symbol 0
// writes a command of its own.
constexpr std::array<const char *, 10> kSymbols = {"00", "07", "03", "05", "01", "06", "02", "08", "04", "09"};
// Bar-code type characters by symbology code 1..12.
constexpr std::string_view kBarTypes = "091C425FP33X";

// The printer font: a character of size s dots is Trunc(B * s + A) dots wide,
// B = n / 999 held to ten decimals.  Indexed by code - 32.
constexpr std::array<double, 95> kA = {
    0.6,  0.49, 0.603, 0.48, 0.48, 0.48, 0.48, 0.487, 0.435, 0.435, 0.49, 0.49, 0.49, 0.49, 0.49, 0.49,   // 32-47
    0.535, 0.535, 0.53, 0.5, 0.5, 0.5, 1.054, 0.53, 0.52, 0.5, 0.5, 0.5, 0.49, 0.55, 0.49, 0.52,        // 48-63
    0.5,  0.59, 0.55, 0.55, 0.5, 0.5, 0.5, 0.53, 0.53, 0.53, 0.53, 0.53, 0.54, 0.54, 0.54, 0.57,        // 64-79
    0.57, 0.57, 0.53, 0.57, 0.56, 0.53, 0.53, 0.53, 0.53, 0.53, 0.55, 0.55, 0.55, 0.55, 0.55, 0.5,      // 80-95
    0.58, 0.58, 0.53, 0.53, 0.53, 0.53, 0.53, 0.53, 0.51, 0.53, 0.52, 0.52, 0.52, 0.52, 0.52, 0.55,     // 96-111
    0.53, 0.53, 0.53, 0.53, 0.54, 0.51, 0.49, 0.49, 0.52, 0.52, 0.5, 0.5, 0.52, 0.52, 0.5,              // 112-126
};
constexpr std::array<int16_t, 95> kN = {
    450, 106, 233, 450, 396, 613, 507, 204, 199, 199, 350, 456, 106, 458, 106, 495,  // 32-47
    463, 201, 394, 410, 453, 432, 414, 409, 441, 413, 106, 106, 442, 454, 442, 416,  // 48-63
    709, 509, 463, 562, 480, 404, 400, 561, 444, 104, 362, 496, 389, 574, 470, 571,  // 64-79
    431, 573, 464, 439, 432, 464, 515, 751, 518, 495, 495, 167, 495, 167, 324, 464,  // 80-95
    107, 417, 409, 363, 409, 366, 254, 405, 351, 89,  152, 398, 91,  581, 370, 377,  // 96-111
    409, 409, 241, 363, 371, 371, 414, 574, 416, 381, 328, 255, 73,  254, 453,       // 112-126
};

double tableB(int i) { return std::round(kN[static_cast<std::size_t>(i)] / 999.0 * 1e10) / 1e10; }

// Formats one integer with a printf pattern; "%2.2lld" pads to two digits but does not cut, so 5
// gives "05" and 123 gives "123".
std::string fmt(const char *format, long long a) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, a);
    return buf;
}

// Puts the escape byte kESC in front of a SATO command word and its arguments.
std::string esc(std::string_view command) {
    std::string s(1, static_cast<char>(kESC));
    s += command;
    return s;
}

// ESC "H" x ESC "V" y; a coordinate moved below 0 is written as 0.
std::string hv(int64_t x, int64_t y) {
    // Example: hv(-3, 12) gives ESC "H0" ESC "V12".
    return esc("H" + std::to_string(std::max<int64_t>(x, 0))) + esc("V" + std::to_string(std::max<int64_t>(y, 0)));
}


// Bar-code data holding such a byte is refused in the first pass, so the character kPilfBarChar
// (0x7F) cannot reach a bar code either.
bool hasControlByte(std::string_view data) {
    return std::any_of(data.begin(), data.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

// A text as the printer gets it: control bytes dropped (no text can begin a
// command or end the job), the character 127 printed as "|".
std::string printableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        // Dropped rather than replaced, so the text that text() measures with SatoTextWidth is the
        // text that prints.
        if (u < 0x20) continue;
        out.push_back(u == kPilfBarChar ? '|' : c);
    }
    return out;
}

// Code 128 data split into subset segments.
struct Code128Segments {
    // Pairs of subset letter and that segment's characters, in the order they appear in the data.
    std::vector<std::pair<char, std::string>> segments;
    // The segments' characters joined without any subset marks: the data part of the B9 command.
    std::string data() const {
        std::string d;
        for (const auto &s : segments) d += s.second;
        return d;
    }
};

// A leading "$" and subset letter open the first segment in that subset, otherwise it is subset B;
// "^" plus a subset letter opens a new segment, "^" plus any other character adds that character,
// and a final lone "^" stays as data. Example: "$CAB^B12^^" gives (C, "AB") and (B, "12^"); empty
// data gives no segments.
Code128Segments code128Segments(std::string_view data) {
    Code128Segments out;
    std::size_t i = 0;
    auto isSubset = [](char c) { return c == 'A' || c == 'B' || c == 'C'; };
    if (!data.empty()) {
        if (data[0] == '$' && data.size() > 1 && isSubset(data[1])) {
            out.segments.push_back({data[1], {}});
            i = 2;
        } else {
            out.segments.push_back({'B', {}});  // the first characters open a subset B segment
        }
    }
    while (i < data.size()) {
        if (data[i] == '^' && i + 1 < data.size()) {
            if (isSubset(data[i + 1])) {
                out.segments.push_back({data[i + 1], {}});
            } else {
                out.segments.back().second.push_back(data[i + 1]);
            }
            i += 2;
            continue;
        }
        // Reached only with a segment present, since non-empty data always opens one before the
        // loop.
        out.segments.back().second.push_back(data[i]);
        ++i;
    }
    return out;
}

// The command writes the number of segments with one digit and each
// segment's length with two.
bool code128Expressible(std::string_view data) {
    // A first segment and nine "^A" switches make ten segments and are refused; so is a segment of
    // 100 characters, which would need three length digits.
    Code128Segments s = code128Segments(data);
    if (s.segments.size() > 9) return false;
    return std::all_of(s.segments.begin(), s.segments.end(), [](const auto &seg) { return seg.second.size() <= 99; });
}

// Second-pass state: the shared label settings plus what was last sent, so rotation and font
// commands go out only on change and a symbol can leave out an H or V equal to the last mark.
struct SatoState : LabelSettings {
    int32_t lastRotation = 0;
    bool haveMark = false;  // position last written by a box, line, reverse box or symbol
    int64_t markX = 0, markY = 0;
    // Font, height and width of the last font command sent; they start at 0, so a first text with
    // the starting settings writes one.
    int32_t lastFont = 0;
    double lastCh = 0, lastCw = 0;
};

class SatoTranslator {
public:
    // A model outside 0..3 takes the row {0, 0}, which the first pass then uses as the printer's
    // width and height.
    SatoTranslator(int32_t model, const PrinterOffsets &offsets, double W, double H)
        : model_(model), offsets_(offsets), W_(W), H_(H) {
        const auto &lim = (model >= 0 && model < 4) ? kModelLimits[static_cast<std::size_t>(model)] : kModelLimits[0];
        Wm_ = lim[0];
        Hm_ = lim[1];
    }

    // lastIndex ends as the closing element's index on success, the count written on overflow, and
    // 0 on other failures; an empty output gets no message, as it has no element 0.
    int32_t translate(std::span<const std::string> lines, std::span<std::string> output, int32_t &lastIndex) {
        lastIndex = 0;
        if (output.empty()) return kTranslateOutputFull;
        int32_t r = firstPass(lines, output);
        if (r != kTranslateOk) return r;
        return secondPass(output, lastIndex);
    }

private:
    int32_t firstPass(std::span<const std::string> lines, std::span<std::string> output) {
        // The context is unused (nullptr); data is refused when it holds a control byte, or is
        // Code 128 that the B9 command cannot express.
        auto barCodeOk = [](void *, int32_t symbology, std::string_view data) {
            return !hasControlByte(data) && (symbology != kSymCode128 || code128Expressible(data));
        };
        std::string message;
        int32_t r = readLabelCommands(lines, {Wm_, Hm_, static_cast<std::size_t>(kSatoMaxCommands)}, barCodeOk,
                                      nullptr, commands_, copies_, message);
        // On failure element 0 carries the first pass's message for the caller.
        if (r != kTranslateOk) output[0] = std::move(message);
        return r;
    }

    void position(double x, double y, int64_t &xd, int64_t &yd) const {
        // Used with the current RX/RY position (text raised first); callers then adjust the dots
        // for centring or model-specific shifts.
        TrueXY(W_, H_, Wm_, offsets_.XOffset, offsets_.YOffset, st_.ox, st_.oy, x, y, st_.rotation, xd, yd);
    }

    // Moves a position by the centring offset under the rotation.
    void centre(int64_t off, int64_t &x, int64_t &y) const {
        // At rotation 0 TrueXY's x dots fall as label x grows, so subtracting off moves the text
        // right; each rotation shifts its own axis with the sign TrueXY gives it.
        switch (st_.rotation) {
        case 0: x -= off; break;
        case 90: y -= off; break;
        case 180: x += off; break;
        case 270: y += off; break;
        default: break;
        }
    }

    void remember(int64_t x, int64_t y) {
        st_.haveMark = true;
        st_.markX = x;
        st_.markY = y;
    }

    std::string box(const IntLStruct &c) {
        int64_t x, y;
        position(st_.x, st_.y, x, y);
        // Remembering the mark lets a following ~GS at the same spot leave out its H or V.
        remember(x, y);
        // The thickness t goes out twice as two-digit fields, then the width after H and the
        // height after V, all in dots.
        int64_t t = cutDots(c.ValC);
        return hv(x, y) + esc(fmt("FW%2.2lld", t) + fmt("%2.2lld", t) + "H" + std::to_string(cutDots(c.ValA)) + "V" +
                              std::to_string(cutDots(c.ValB)));
    }

    std::string line(const IntLStruct &c, bool horizontal) {
        int64_t x, y;
        position(st_.x, st_.y, x, y);
        remember(x, y);
        // FW, a two-digit thickness, then H and the length for ~HL, or V and the length for ~VL.
        return hv(x, y) + esc(fmt("FW%2.2lld", cutDots(c.ValB)) + (horizontal ? "H" : "V") +
                              std::to_string(cutDots(c.ValA)));
    }

    std::string reverseBox(const IntLStruct &c) {
        int64_t x, y;
        position(st_.x, st_.y, x, y);
        int64_t w = cutDots(c.ValA), h = cutDots(c.ValB);
        // Only on model 1 is the position moved back by the box's width and height (rotation 0) or
        // its width (rotation 90); afterwards it is held at 0 or above.
        if (model_ == 1) {
            if (st_.rotation == 0) {
                x -= w;
                y -= h;
            } else if (st_.rotation == 90) {
                y -= w;
            }
        }
        x = std::max<int64_t>(x, 0);
        y = std::max<int64_t>(y, 0);
        remember(x, y);
        std::string out = hv(x, y);
        bool turned = st_.rotation == 90 || st_.rotation == 270;
        // Model 1 also swaps width and height at 90 and 270 degrees.
        if (model_ == 1 && turned) std::swap(w, h);
        return out + esc("(" + std::to_string(w) + "," + std::to_string(h));
    }

    std::string symbol(const IntLStruct &c) {
        int32_t n = c.IntA;
        // Only numbers 0..8 have a command; any other writes nothing, and secondPass skips those
        // as well.
        if (n < 0 || n > 8) return {};
        int64_t x, y;
        position(st_.x, st_.y, x, y);
        const int r = st_.rotation;
        // Fixed dot shifts by model, rotation and whether n is 0; a position moved to 0 or below
        // becomes 1, not 0.
        if (model_ == 1) {
            if (r == 0) {
                x -= n == 0 ? 175 : 490;
                y -= n == 0 ? 180 : 435;
            } else if (r == 90) {
                y -= n == 0 ? 175 : 490;
            }
        } else if (model_ == 2) {
            if (r == 0) x -= n == 0 ? 180 : 490;
            if (r == 90 && n == 0) x -= 24;
            y -= n == 0 ? 176 : 435;
        }
        if (x <= 0) x = 1;
        if (y <= 0) y = 1;
        std::string out;
        // H and V are left out when they equal the last remembered mark.
        if (!st_.haveMark || x != st_.markX) out += esc("H" + std::to_string(x));
        if (!st_.haveMark || y != st_.markY) out += esc("V" + std::to_string(y));
        remember(x, y);
        if (n > 0) return out + esc(std::string("GS") + kSymbols[static_cast<std::size_t>(n)]);
        // Symbol 0 at rotation 90 has its own command word; n above 0 indexes kSymbols.
        if (r == 90) return out + esc(model_ == 1 ? "GS09" : "GS10");
        return out + esc(model_ == 1 ? "GS00" : "GS0");
    }

    std::string text(const IntLStruct &c) {
        const std::string txt = printableText(c.ValS);
        int64_t x, y;
        // Texts are placed kTextRaise of the character height above the current y: with a 3 mm
        // height, 0.83331 mm higher.
        position(st_.x, st_.y - kTextRaise * st_.charHeight, x, y);
        const double cwBefore = st_.charWidth;
        if (st_.centred) {
            double b = st_.blockWidth;
            // In a centred block the width shrinks only when the text does not fit, and the shrunk
            // width stays in st_ for later texts. Example: a 40 mm block and a 30 mm text leave 10
            // mm, so the text moves 5 mm of dots; a text still too wide is not moved.
            if (b - SatoTextWidth(st_.charWidth, st_.pitch, txt) < 0) {
                st_.charWidth = SFitChrW(b, st_.charWidth, st_.pitch, txt);
            }
            const double room = b - SatoTextWidth(st_.charWidth, st_.pitch, txt);
            int64_t off = std::max<int64_t>(trunc64(room / 2 * kDotsPerMm), 0);
            centre(off, x, y);
        } else if (st_.fitted) {
            // SFitChrW returns the width unchanged when the text fits, so a fitted text is only
            // narrowed; the result is then capped at kFitMaxWidthRatio times the height.
            st_.charWidth = std::min(SFitChrW(st_.blockWidth, st_.charWidth, st_.pitch, txt),
                                     kFitMaxWidthRatio * st_.charHeight);
        }
        std::string out = hv(x, y);
        // The font command goes out only when font, height or width differ from those recorded at
        // the last one.
        if (st_.font != st_.lastFont || st_.charHeight != st_.lastCh || st_.charWidth != st_.lastCw) {
            // Size in font units is trunc((dots + 0.5) / kFontDivisor), at least 24: a height of
            // 24 dots gives 24.5 / 0.63 = 38.9, written as 38.
            int64_t h = std::max<int64_t>(trunc64((st_.charHeight * kDotsPerMm + 0.5) / kFontDivisor), 24);
            int64_t w = std::max<int64_t>(trunc64((st_.charWidth * kDotsPerMm + 0.5) / kFontDivisor), 24);
            std::string f = "$A," + std::to_string(w) + "," + std::to_string(h) + ",";
            // Font 1 on model 2 takes "1," and w / 47 + 3 in two digits, a width of 38 giving
            // "03"; on other models font 1 is written as 0.
            if (st_.font != 1) {
                f += std::to_string(st_.font);
            } else if (model_ == 2) {
                f += "1," + fmt("%2.2lld", w / 47 + 3);
            } else {
                f += "0";
            }
            out += esc(f);
            st_.lastFont = st_.font;
            st_.lastCh = st_.charHeight;
            st_.lastCw = cwBefore;
        }
        // The pitch, rounded to dots, goes out with every text, then the text follows "$=".
        out += esc(fmt("P%2.2lld", roundDots(st_.pitch)));
        out += esc("$=" + txt);
        return out;
    }

    std::string barCode(const IntLStruct &c) {
        const std::string &data = c.ValS;
        int64_t x, y;
        position(st_.x, st_.y, x, y);
        if (st_.centred) {
            // Centring uses the symbology's computed width; a code wider than the block is not
            // moved, as the offset is held at 0.
            double bw = BarCodeWidth(st_.symbology, st_.ratio, st_.narrow, data);
            centre(std::max<int64_t>(trunc64((st_.blockWidth - bw) / 2 * kDotsPerMm), 0), x, y);
        }
        std::string out = hv(x, y);
        // Model 1 shortens bars by kBarHeightTurned at 90 and 270 degrees.
        const double f = (model_ == 1 && (st_.rotation == 90 || st_.rotation == 270)) ? kBarHeightTurned : 1.0;
        const int64_t bh = trunc64(st_.barHeight * kDotsPerMm * f);
        switch (st_.symbology) {
        case kSymCodabar: case kSymCode39: case kSymCode93: case kSymEan8: case kSymInt2of5:
        case kSymInd2of5: case kSymPostnet: case kSymUpcA: case kSymUpcE: {
            // Type character from kBarTypes at symbology code minus 1, then the narrow width in
            // two digits and the bar height in three.
            std::string type(1, kBarTypes[static_cast<std::size_t>(st_.symbology - 1)]);
            std::string sizes = fmt("%2.2lld", cutDots(st_.narrow)) + fmt("%3.3lld", bh);
            std::string command;
            // The ratio picks the command through windows around 0.33, 0.40 and 0.50; a ratio
            // outside them, 0.35 say, leaves only the position.
            if (st_.ratio > 0.32 && st_.ratio < 0.34) command = "B" + type + sizes;
            else if (st_.ratio > 0.39 && st_.ratio < 0.41) command = "BD" + type + sizes;
            else if (st_.ratio > 0.49 && st_.ratio < 0.51) command = "D" + type + sizes;
            // Without a command the data would run into the V position.
            if (command.empty()) break;
            // Code 39 data goes out between "*" characters; other symbologies go out as written.
            out += esc(command) + (st_.symbology == kSymCode39 ? "*" + data + "*" : data);
            break;
        }
        case kSymCode128: {
            if (data.empty()) break;
            Code128Segments segs = code128Segments(data);
            // Narrow width (two digits), bar height (three) and segment count (one), then each
            // subset letter with a two-digit length. Example: (C, "AB") and (B, "12") give count
            // 2, then "C02B02", then data "AB12".
            std::string command = "B9" + fmt("%2.2lld", roundDots(st_.narrow)) + fmt("%3.3lld", bh) +
                                  fmt("%1.1lld", static_cast<long long>(segs.segments.size()));
            for (const auto &s : segs.segments) command += std::string(1, s.first) + fmt("%2.2lld", static_cast<long long>(s.second.size()));
            out += esc(command) + segs.data();
            break;
        }
        case kSymDataMatrix: {
            if (data.empty()) break;
            // Data Matrix takes its element size from the bar height in dots, held to 1..99 and
            // written twice.
            int64_t e = std::clamp<int64_t>(roundDots(st_.barHeight), 1, 99);
            std::string ee = fmt("%2.2lld", e);
            out += esc("BX0520" + ee + ee + "000000001") + esc("DC" + data);
            break;
        }
        default:  // PDF417, or no symbology: the position only
            break;
        }
        return out;
    }

    int32_t secondPass(std::span<std::string> output, int32_t &lastIndex) {
        // top is the highest output index; the loop fails once the next free index reaches it, so
        // the closing element always has a slot.
        const int64_t top = static_cast<int64_t>(output.size()) - 1;
        st_ = SatoState{};
        int64_t last = 0;
        // Writes at the next free index from 0 up, so a later overflow message overwrites the
        // first piece.
        auto write = [&](std::string piece) {
            output[static_cast<std::size_t>(last)] = std::move(piece);
            ++last;
        };
        for (const IntLStruct &c : commands_) {
            // Commands after ~FE are never translated.
            if (c.Cmd == kPilfFE) break;
            // Settings commands only update st_ and write nothing.
            if (st_.apply(c)) continue;
            switch (c.Cmd) {
            case kPilfFB:
                // Job start and the rotation-0 direction; the second element is written only while
                // there is room for it.
                write(esc("A") + esc("A3H1V1"));
                if (last < top) write(esc("%2"));
                break;
            case kPilfRT:
                // The first pass allows only 0, 90, 180 and 270, so rotation / 90 indexes the four
                // directions, 180 giving "%0"; nothing is written when it matches the last, which
                // starts at rotation 0.
                st_.rotation = c.IntA;
                if (st_.rotation != st_.lastRotation) {
                    static const char *kDirections[] = {"%2", "%1", "%0", "%3"};
                    write(esc(kDirections[st_.rotation / 90]));
                    st_.lastRotation = st_.rotation;
                }
                break;
            case kPilfBX: write(box(c)); break;
            case kPilfHL: write(line(c, true)); break;
            case kPilfVL: write(line(c, false)); break;
            case kPilfRB: write(reverseBox(c)); break;
            case kPilfGS:
                // Symbol numbers outside 0..8 write no element.
                if (c.IntA >= 0 && c.IntA <= 8) write(symbol(c));
                break;
            case kPilfText: write(text(c)); break;
            case kPilfBarCode: write(barCode(c)); break;
            default:  // ~PN, ~ZP: nothing for this printer
                break;
            }
            if (last >= top) {
                output[0] = "Output array upper limit exceeded.";
                lastIndex = static_cast<int32_t>(last);
                return kTranslateOutputFull;
            }
        }
        // The closing element: ESC Q with the copy count ("Q2" for 2 copies), ESC Z and ETX.
        output[static_cast<std::size_t>(last)] =
            esc("Q" + std::to_string(copies_)) + esc("Z") + std::string(1, static_cast<char>(kETX));
        lastIndex = static_cast<int32_t>(last);
        return kTranslateOk;
    }

    int32_t model_;
    PrinterOffsets offsets_;
    double W_, H_, Wm_ = 0, Hm_ = 0;
    std::vector<IntLStruct> commands_;
    int32_t copies_ = 1;
    SatoState st_;
};

}  // namespace

void TrueXY(double W, double H, double Wm, double XOffset, double YOffset, double ox, double oy, double x,
            double y, int32_t rotation, int64_t &xDots, int64_t &yDots) {
    const double dx = -XOffset, dy = -YOffset;
    double px = 0, py = 0;
    // At rotation 0, x counts back from the model width Wm and y from the label height H: with no
    // offsets or origin, Wm 104, H 50, x 10 and y 5 give 94 and 45 mm. Any other rotation gives 0
    // and 0.
    switch (rotation) {
    case 0: px = Wm + dx - ox - x; py = H + dy - oy - y; break;
    case 90: px = Wm - W + dx + oy + y; py = H + dy - ox - x; break;
    case 180: px = Wm - W + dx + ox + x; py = oy + y + dy; break;
    case 270: px = Wm + dx - oy - y; py = ox + x + dy; break;
    default: break;
    }
    auto dots = [](double v) {
        // Negative positions go to 0, and a result of 0 dots becomes 1, so a coordinate is never
        // 0.
        if (v < 0) v = 0;
        int64_t d = roundDots(v);
        return d == 0 ? int64_t{1} : d;
    };
    xDots = dots(px);
    yDots = dots(py);
}

double SATOCharWidth(double charWidth, unsigned char c) {
    // Control bytes measure 0 because printableText drops them.
    if (c < 32) return 0;  // dropped from the text the printer gets
    // Size s as the font command computes it, held to 24..999; a character is trunc(B × s + A)
    // dots, so B 0.5 and A 0.5 at s 38 give 19 dots.
    const int64_t s = std::clamp<int64_t>(trunc64((charWidth * kDotsPerMm + 0.5) / kFontDivisor), 24, 999);
    auto dots = [s](size_t i) { return trunc64(tableB(static_cast<int>(i)) * static_cast<double>(s) + kA[i]); };
    // Character 127 prints as "|", so it measures as "|".
    if (c == kPilfBarChar) c = '|';  // as it prints
    if (c <= 126) return static_cast<double>(dots(c - 32u)) * kDotMm;
    // The table holds no width above 127: a character there measures as its
    // look-alike (an accented letter as its letter, one sent as "?" as "?"),
    // or as the font's widest where it has none, so that it measures no
    // narrower than it prints.
    const std::string_view lookAlike = printedLookAlike(c);
    int64_t sum = 0;
    // The widths of all look-alike characters are summed, so a replacement of several characters
    // measures as all of them.
    for (char a : lookAlike) sum += dots(static_cast<unsigned char>(a) - 32u);
    if (!lookAlike.empty()) return static_cast<double>(sum) * kDotMm;
    int64_t widest = 0;
    for (size_t i = 0; i < kA.size(); ++i) widest = std::max(widest, dots(i));
    return static_cast<double>(widest) * kDotMm;
}

double SatoTextWidth(double charWidth, double pitch, std::string_view text) {
    if (text.empty()) return 0;
    // Pitch counts in whole dots, rounded down, and adds nothing below one dot: 0.1 mm is 1 dot
    // (0.0833 mm), so a 5-character text adds 4 gaps, 0.333 mm.
    double p = pitch >= kDotMm ? static_cast<double>(trunc64(pitch / kDotMm)) * kDotMm : 0;
    double width = 0;
    for (char c : text) width += SATOCharWidth(charWidth, static_cast<unsigned char>(c));
    if (text.size() > 1 && p > 0) width += p * static_cast<double>(text.size() - 1);
    return width;
}

double SFitChrW(double width, double charWidth, double pitch, std::string_view text) {
    // A text that fits keeps its width; otherwise the width drops by kFitStep until the text fits,
    // or a try has gone below 0.8 mm or cut half the starting width. That last width is returned
    // even if it still does not fit; 2.0 mm tries 1.98, 1.96 and so on, down to about 1.0 mm.
    if (SatoTextWidth(charWidth, pitch, text) <= width) return charWidth;
    double w = charWidth - kFitStep;
    for (int k = 2; SatoTextWidth(w, pitch, text) > width && w >= 0.8 && charWidth - w < charWidth / 2; ++k) {
        w = charWidth - k * kFitStep;
    }
    return w;
}

int32_t PILF_Sato(int32_t model, const PrinterOffsets &offsets, double W, double H,
                  std::span<const std::string> lines, std::span<std::string> output, int32_t &lastIndex) {
    // A fresh translator per call, so no state carries over from one job to the next.
    SatoTranslator translator(model, offsets, W, H);
    return translator.translate(lines, output, lastIndex);
}

}  // namespace cv
