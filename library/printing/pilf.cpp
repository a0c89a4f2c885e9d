#include "library/printing/pilf.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "common/number_format.h"

namespace cv {
namespace {

// The command words in ascending order; a word's code is its index + 1.
constexpr std::array<std::string_view, 25> kWords = {
    "AO", "BH", "BR", "BS", "BW", "BX", "CB", "CE", "CF", "CH", "CP", "CW", "FB",
    "FE", "GS", "HL", "PN", "RB", "RT", "RX", "RY", "TB", "TE", "VL", "ZP"};

constexpr std::array<std::string_view, 12> kSymbologies = {
    "CODABAR", "CODE128", "CODE39", "CODE93", "EAN8", "INT2OF5",
    "IND2OF5", "PDF417",  "POSTNET", "UPCA",  "UPCE", "DATAMATRIX"};

// ASCII only: the label texts are Windows-1252 and only the command words and
// symbology names are compared without case.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool alphaNumeric(char c) {
    char u = upper(c);
    return isDigit(u) || (u >= 'A' && u <= 'Z');
}
bool beginsCommand(char c) { return c == '~' || c == '{' || c == '*' || c == '('; }

// The argument readers share one form: they read `line` from `pos`, advance
// `pos` past what they passed over or took and append all of it to `text`.
struct Cursor {
    std::string_view line;
    std::size_t pos = 0;
    std::string &text;

    bool atEnd() const { return pos >= line.size(); }
    char peek() const { return line[pos]; }
    char take() {
        char c = line[pos++];
        text.push_back(c);
        return c;
    }
};

bool getInt(Cursor &cur, int32_t &out) {
    out = 0;
    while (!cur.atEnd() && !isDigit(cur.peek())) cur.take();
    if (cur.atEnd()) return false;
    // Saturates: a run of digits too long for the field reads as its largest value.
    int64_t value = 0;
    while (!cur.atEnd() && isDigit(cur.peek())) {
        value = value * 10 + (cur.take() - '0');
        if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
    }
    out = static_cast<int32_t>(value);
    return true;
}

bool getVal(Cursor &cur, double &out) {
    out = 0;
    if (!cur.atEnd() && cur.peek() == '~') return true;  // the "~" begins the next command
    while (!cur.atEnd() && !isDigit(cur.peek()) && cur.peek() != '.') cur.take();
    if (cur.atEnd()) return false;
    // Digits with at most one ".", taken straight from the line; a leading
    // "." reads as "0." (strtod's pattern, which from_chars follows).
    const std::size_t begin = cur.pos;
    bool dot = false;
    while (!cur.atEnd()) {
        char c = cur.peek();
        if (isDigit(c)) {
            cur.take();
        } else if (c == '.' && !dot) {
            dot = true;
            cur.take();
        } else {
            break;
        }
    }
    const char *first = cur.line.data() + begin;
    const char *last = cur.line.data() + cur.pos;
    double value = 0;
    if (last - first == 1 && *first == '.') {
        value = 0;  // "." alone is "0."
    } else {
        auto res = std::from_chars(first, last, value, std::chars_format::fixed);
        // More digits than a double holds: too large for any label.
        if (res.ec == std::errc::result_out_of_range) value = std::numeric_limits<double>::infinity();
    }
    out = value;
    return true;
}

bool getSymb(Cursor &cur, int32_t &out) {
    out = 0;
    while (!cur.atEnd() && !alphaNumeric(cur.peek())) cur.take();
    std::string name;
    while (!cur.atEnd() && alphaNumeric(cur.peek())) name.push_back(upper(cur.take()));
    if (name.size() < 4 || name.size() > 10) return false;
    for (std::size_t i = 0; i < kSymbologies.size(); ++i) {
        if (name == kSymbologies[i]) {
            out = static_cast<int32_t>(i + 1);
            return true;
        }
    }
    return false;
}

// Takes characters up to `close`; "\" escapes the next character only in
// texts (close "}"); an unescaped "~" ends the text without being taken.
void getText(Cursor &cur, char close, std::string &out) {
    out.clear();
    while (!cur.atEnd()) {
        char c = cur.peek();
        if (c == '~') return;
        cur.take();
        if (c == close) return;
        if (c == '\\' && close == '}') {
            if (cur.atEnd()) return;  // nothing left to escape
            out.push_back(cur.take());
            continue;
        }
        out.push_back(c);
    }
}

// Appends what lies before the next command character to `text` and moves
// the position there.
void skipToCommand(Cursor &cur) {
    while (!cur.atEnd() && !beginsCommand(cur.peek())) cur.take();
}

bool isBlank(char c) { return c == ' ' || c == '\r' || c == '\n'; }

// The arguments of command word `cmd.Cmd`, as the table in pilf.h gives them.
int32_t readArguments(Cursor &cur, IntLStruct &cmd) {
    switch (cmd.Cmd) {
    case kPilfAO:
    case kPilfHL:
    case kPilfRB:
    case kPilfVL:
    case kPilfBX:
        if (!getVal(cur, cmd.ValA)) return kPilfMissingFirst;
        if (!getVal(cur, cmd.ValB)) return kPilfMissingSecond;
        if (cmd.Cmd == kPilfBX && !getVal(cur, cmd.ValC)) return kPilfMissingThird;
        return kPilfOk;
    case kPilfBH:
    case kPilfBR:
    case kPilfBW:
    case kPilfCB:
    case kPilfCH:
    case kPilfCP:
    case kPilfCW:
    case kPilfRX:
    case kPilfRY:
    case kPilfTB:
        return getVal(cur, cmd.ValA) ? kPilfOk : kPilfMissingFirst;
    case kPilfBS:
        return getSymb(cur, cmd.IntA) ? kPilfOk : kPilfBadSymbology;
    case kPilfCF:
    case kPilfPN:
    case kPilfRT:
        return getInt(cur, cmd.IntA) ? kPilfOk : kPilfMissingFirst;
    case kPilfGS: {
        // Height and width are optional: a symbol number alone, or none
        // at all, is read as a symbol with default size.
        getInt(cur, cmd.IntA);
        double h = 0, w = 0;
        if (getVal(cur, h)) cmd.ValA = std::trunc(h);
        if (getVal(cur, w)) cmd.ValB = std::trunc(w);
        return kPilfOk;
    }
    case kPilfZP:
        getText(cur, '}', cmd.ValS);
        return kPilfOk;
    default:  // ~CE ~FB ~FE ~TE take no argument
        return kPilfOk;
    }
}

// A command word after its "~": the two letters (upper-cased into the
// command text), then the word's arguments.
int32_t readCommandWord(Cursor &cur, IntLStruct &cmd) {
    char word[2];
    std::size_t len = 0;
    while (len < 2 && !cur.atEnd()) {
        word[len] = upper(cur.line[cur.pos++]);
        cur.text.push_back(word[len]);
        ++len;
    }
    if (len < 2) return kPilfBadWord;
    const auto found = std::find(kWords.begin(), kWords.end(), std::string_view(word, 2));
    if (found == kWords.end()) return kPilfBadWord;
    cmd.Cmd = static_cast<int32_t>(found - kWords.begin()) + 1;
    return readArguments(cur, cmd);
}

}  // namespace

std::string_view pilfSymbologyName(int32_t code) {
    if (code < 1 || code > static_cast<int32_t>(kSymbologies.size())) return {};
    return kSymbologies[static_cast<std::size_t>(code - 1)];
}

int32_t GetPILFCmd(std::string_view &line, std::string &cmdText, IntLStruct &cmd) {
    cmd.Cmd = kPilfNone;
    cmd.ValA = cmd.ValB = cmd.ValC = 0;
    cmd.IntA = 0;
    cmd.ValS.clear();
    cmdText.clear();

    Cursor cur{line, 0, cmdText};
    while (!cur.atEnd() && isBlank(cur.peek())) ++cur.pos;
    if (cur.atEnd()) {  // only blanks, CR or LF: nothing more on this line
        line = {};
        return kPilfOk;
    }

    int32_t result = kPilfOk;
    bool skipAfter = false;  // an error or a comment skips to the next command
    char first = cur.take();
    switch (first) {
    case '(':
        cmd.Cmd = kPilfBarCode;
        getText(cur, ')', cmd.ValS);
        break;
    case '{':
        cmd.Cmd = kPilfText;
        getText(cur, '}', cmd.ValS);
        break;
    case '*':
        cmd.Cmd = kPilfComment;
        skipAfter = true;
        break;
    case '~':
        result = readCommandWord(cur, cmd);
        break;
    default:
        --cur.pos;
        cmdText.clear();
        result = kPilfBadCharacter;
        break;
    }

    if (result != kPilfOk) {
        skipAfter = true;
    }
    if (skipAfter) {
        skipToCommand(cur);
        line = line.substr(cur.pos);
        return result;
    }
    line = line.substr(cur.pos);
    while (!line.empty() && (line.front() == '\r' || line.front() == '\n' || line.front() == '\x01'))
        line.remove_prefix(1);
    return result;
}

bool PilfReader::next(IntLStruct &cmd, std::string &cmdText, int32_t &result) {
    result = kPilfOk;
    for (;;) {
        if (rest_.empty()) {
            if (started_) ++lineNo_;
            started_ = true;
            if (lineNo_ >= lines_.size() || lines_[lineNo_].empty()) {
                cmd = IntLStruct{};
                cmdText.clear();
                lineNo_ = lines_.size();
                return false;
            }
            rest_ = lines_[lineNo_];
        }
        result = GetPILFCmd(rest_, cmdText, cmd);
        if (result != kPilfOk || cmd.Cmd != kPilfNone) return true;
    }
}

PilfLineList::PilfLineList(int count) : lines_(static_cast<std::size_t>(count < 1 ? 1 : count)) {
    lines_[0] = "~FB";
}

bool PilfLineList::put(int &index, std::string text) {
    if (index < 1 || index > highestIndex()) return false;
    lines_[static_cast<std::size_t>(index)] = std::move(text);
    ++index;
    return true;
}

bool PilfLineList::appendToPrevious(int index, std::string_view text) {
    if (index < 1 || index > size()) return false;
    lines_[static_cast<std::size_t>(index - 1)].append(text);
    return true;
}

bool LabelSettings::apply(const IntLStruct &c, double heightFactor) {
    switch (c.Cmd) {
    case kPilfAO: ox = c.ValA; oy = c.ValB; return true;
    case kPilfBH: barHeight = c.ValA; return true;
    case kPilfBR: ratio = c.ValA; return true;
    case kPilfBS: symbology = c.IntA; return true;
    case kPilfBW: narrow = c.ValA; return true;
    case kPilfCF: font = c.IntA; return true;
    case kPilfCH: charHeight = c.ValA * heightFactor; return true;
    case kPilfCP: pitch = c.ValA; return true;
    case kPilfCW: charWidth = c.ValA; return true;
    case kPilfRX: x = c.ValA; return true;
    case kPilfRY: y = c.ValA; return true;
    case kPilfCB: centred = true; fitted = false; blockWidth = c.ValA; return true;
    case kPilfCE: centred = false; return true;
    case kPilfTB: fitted = true; centred = false; blockWidth = c.ValA; return true;
    case kPilfTE: fitted = false; return true;
    default: return false;
    }
}

namespace {

// Brings Codabar data into the form every printer takes: start and stop
// characters upper-case.  False when either is missing or not A-D, or when a
// character between them is one Codabar cannot encode: a printer would draw
// such data as a symbol no scanner reads (or not at all).
bool readableCodabar(std::string &data) {
    constexpr std::string_view kDataChars = "0123456789-$:/.+";
    auto startStop = [](char &c) {
        if (c >= 'a' && c <= 'd') c = static_cast<char>(c - 'a' + 'A');
        return c >= 'A' && c <= 'D';
    };
    if (data.size() < 2 || !startStop(data.front()) || !startStop(data.back())) return false;
    return std::all_of(data.begin() + 1, data.end() - 1,
                       [&](char c) { return kDataChars.find(c) != std::string_view::npos; });
}

// Bar-code data must reach the printer as they are, and the job sends a
// byte above 127 in the printers' code page (job.h).
bool asciiOnly(std::string_view data) {
    return std::none_of(data.begin(), data.end(), [](char c) { return static_cast<unsigned char>(c) > 127; });
}

}  // namespace

int32_t readLabelCommands(std::span<const std::string> lines, const FirstPassLimits &limits, BarCodeCheck barCodeOk,
                          void *context, std::vector<IntLStruct> &commands, int32_t &copies, std::string &message) {
    copies = 1;
    commands.clear();
    PilfReader reader(lines);
    IntLStruct cmd;
    std::string cmdText;
    int32_t result = 0;
    int32_t symbology = kSymCode128;
    bool first = true;
    auto fail = [&](int32_t code, std::string text) {
        message = std::move(text);
        return code;
    };
    while (reader.next(cmd, cmdText, result)) {
        if (result != kPilfOk) return fail(result, cmdText);
        if (first) {
            first = false;
            if (cmd.Cmd != kPilfFB) return fail(kTranslateMissingFB, "Missing ~FB Command");
        }
        switch (cmd.Cmd) {
        case kPilfAO:
            if (cmd.ValA > limits.originX) return fail(kTranslateOriginX, cmdText);
            if (cmd.ValB > limits.originY) return fail(kTranslateOriginY, cmdText);
            break;
        case kPilfBR: {
            std::string text = formatGeneral(cmd.ValA);
            std::string_view head = std::string_view(text).substr(0, 3);
            if (head != "0.5" && head != "0.4" && head != "0.3") return fail(kTranslateBadRatio, cmdText);
            break;
        }
        case kPilfPN:
            copies = cmd.IntA;
            break;
        case kPilfRT:
            if (cmd.IntA != 0 && cmd.IntA != 90 && cmd.IntA != 180 && cmd.IntA != 270)
                return fail(kTranslateBadRotation, cmdText);
            break;
        case kPilfBS:
            symbology = cmd.IntA;
            break;
        case kPilfBarCode:
            if (symbology == kSymCodabar && !readableCodabar(cmd.ValS)) return fail(kTranslateBadBarCodeData, cmdText);
            if (!asciiOnly(cmd.ValS)) return fail(kTranslateBadBarCodeData, cmdText);
            if (!barCodeOk(context, symbology, cmd.ValS)) return fail(kTranslateBadBarCodeData, cmdText);
            break;
        case kPilfComment:
            continue;  // changes nothing
        default:
            break;
        }
        if (commands.size() >= limits.maxCommands)
            return fail(kTranslateTooManyCommands, "Command array upper limit exceeded.");
        commands.push_back(cmd);
        if (cmd.Cmd == kPilfFE) break;
    }
    return kTranslateOk;
}

bool pilfMarksLabel(std::span<const std::string> lines) {
    PilfReader reader(lines);
    IntLStruct cmd;
    std::string cmdText;
    int32_t result = 0;
    const auto visible = [](const std::string &data) {
        return std::any_of(data.begin(), data.end(), [](char c) { return static_cast<unsigned char>(c) > ' '; });
    };
    while (reader.next(cmd, cmdText, result)) {
        if (result != kPilfOk) return true;
        switch (cmd.Cmd) {
        case kPilfText:
        case kPilfBarCode:
            if (visible(cmd.ValS)) return true;
            break;
        case kPilfBX:
        case kPilfHL:
        case kPilfVL:
        case kPilfRB:
        case kPilfGS:
        case kPilfZP:
            return true;
        case kPilfFE:
            return false;
        default:
            break;
        }
    }
    return false;
}

}  // namespace cv
