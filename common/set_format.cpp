/*
 * Reads the text of a label set format file into a SetFormat. formatFileLines splits the text into
 * lines without their leading blanks and control characters. readSetFormat skips the comment lines
 * and walks the rest through three stages: the size line, the count line, then one label line per
 * label, each starting from the fields of the one before. laysOutSet reads a text this way and
 * checks its label kinds.
 */
#include "common/set_format.h"

#include "platform/paths.h"

#include <algorithm>

#include "common/number_format.h"
#include "common/str_funcs.h"

namespace cv {
namespace {

constexpr std::size_t kFieldChars = 6;

bool isDigitChar(char c) { return c >= '0' && c <= '9'; }

bool numberField(const std::string &text, double &value) {
    value = 0;
    return parseNumber(text, &value);
}

// Accepts an optional sign and one to nine digits, so std::stol cannot overflow a 32-bit long;
// "+7" gives 7, while "-" or "12a" fail and leave value unchanged.
bool integerField(const std::string &text, long &value) {
    std::string_view s = text;
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty() || s.size() > 9 || !std::all_of(s.begin(), s.end(), isDigitChar)) return false;
    value = std::stol(std::string(s));
    if (negative) value = -value;
    return true;
}

// Takes the field before the next blank of `rest`; false (rest unchanged)
// when no blank follows.
bool takeField(std::string &rest, std::string &field) {
    // Only a single blank ends a field: "0  5" gives the field "0" and leaves " 5", whose next
    // field is then empty.
    const std::size_t blank = rest.find(' ');
    if (blank == std::string::npos) return false;
    field = rest.substr(0, blank);
    rest.erase(0, blank + 1);
    return true;
}

std::string cut6(const std::string &s) { return s.substr(0, std::min(s.size(), kFieldChars)); }

}  // namespace

std::vector<std::string> formatFileNames(const std::string &name) {
    if (!isPlainName(name)) return {};
    if (name.find('.') == std::string::npos) return {name + ".FMT"};
    return {name, name + ".FMT"};
}

std::vector<std::string> formatFileLines(std::string_view content) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < content.size()) {
        std::size_t end = content.find_first_of("\r\n", i);
        if (end == std::string_view::npos) end = content.size();
        std::size_t start = i;
        while (start < end && static_cast<unsigned char>(content[start]) <= ' ') ++start;
        out.emplace_back(content.substr(start, end - start));
        i = end;
        if (i < content.size() && content[i] == '\r') ++i;
        // A CR is consumed first; an LF then joins it as one CR LF end, or ends the line alone
        // when no CR came before. So "a\r\nb" gives "a" and "b", and a final line end adds no
        // empty line.
        if (i < content.size() && content[i] == '\n' && (i == end || content[end] == '\r')) ++i;
    }
    return out;
}

bool isFormatComment(const std::string &line) { return line.empty() || line[0] == '#'; }

bool readSetFormat(std::string_view content, SetKind kind, SetFormat &set, double *height) {
    set = SetFormat{};
    enum { kSize, kCount, kLabels } stage = kSize;
    long count = 0;
    SetLabelLine current;
    for (const std::string &raw : formatFileLines(content)) {
        if (isFormatComment(raw)) continue;
        const std::string line = trimBoth(raw);
        if (stage == kSize) {
            // Zeroed as soon as the size line is reached and set only after both fields parse, so
            // a failing size line leaves it 0.
            if (height) *height = 0;
            const std::size_t blank = line.find(' ');
            std::string h = line;
            // "50.8 76.2" gives widthText "50.8" and heightText "76.2"; without a blank the whole
            // line is the height and the width stays 0.
            if (blank != std::string::npos) {
                set.widthText = cut6(line.substr(0, blank));
                h = line.substr(blank + 1);
                h.erase(0, std::min(h.size(), h.find_first_not_of(' ')));
            }
            set.heightText = cut6(h);
            if (!set.widthText.empty() && !numberField(set.widthText, set.width)) return false;
            if (!set.heightText.empty() && !numberField(set.heightText, set.height)) return false;
            if (height) *height = set.height;
            stage = kCount;
        } else if (stage == kCount) {
            if (!integerField(line, count) || count == 0) return false;
            if (count < 0) count = 1;  // a negative count prints the first label
            stage = kLabels;
        } else {
            std::string rest = line, field;
            if (takeField(rest, field)) current.x = cut6(field);
            // "0 0 1 5" gives X "0", Y "0", kind 2 and flags "05"; F is whatever follows the third
            // blank.
            if (kind == SetKind::kUnitID) {
                if (takeField(rest, field)) current.y = cut6(field);
                if (takeField(rest, field)) {
                    long t = 0;
                    if (!integerField(field, t)) return false;
                    current.labelType = static_cast<int>(t + 1);
                }
                long f = 0;
                if (!rest.empty() && !integerField(rest, f)) return false;
                // F from 1 to 9 gets a leading 0, 10 and up is cut to two digits (123 gives "12"),
                // and a missing, zero or negative F gives "00"; flags are set anew on every
                // unit-ID line.
                std::string flags = f > 0 ? (f < 10 ? "0" : "") + std::to_string(f) : "00";
                current.flagDgts = flags.substr(0, 2);
            } else {
                if (takeField(rest, field)) {
                    current.y = cut6(field);
                    // Only a third field of exactly one digit sets the kind ("0 38.1 0" gives kind
                    // 1); a longer one leaves the kind as it was.
                    if (rest.size() == 1) {
                        if (!isDigitChar(rest[0])) return false;
                        current.labelType = rest[0] - '0' + 1;
                    }
                } else {
                    // X is taken only when a blank follows it, so a one-field line "5" leaves X as
                    // it was and makes Y "5".
                    current.y = cut6(rest);
                }
            }
            set.labels.push_back(current);
            if (static_cast<long>(set.labels.size()) == count) return true;
        }
    }
    return false;
}

bool laysOutSet(std::string_view content, SetKind kind) {
    SetFormat set;
    if (!readSetFormat(content, kind, set)) return false;
    // True when any label's kind lies from 1 to this highest; a text that fails to read gives
    // false.
    const int highest = kind == SetKind::kUnitID ? kUnitIDLayouts : kCodabarLabelTypes;
    return std::any_of(set.labels.begin(), set.labels.end(),
                       [highest](const SetLabelLine &l) { return l.labelType >= 1 && l.labelType <= highest; });
}

}  // namespace cv
