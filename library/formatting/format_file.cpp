/*
 * Turns format files and records into PILF lines for label sets, wristbands and formats the caller
 * passes in. printSet checks a record, reads the named file from the home "Format" folder, reads
 * the set layout with readSetFormat, and composeSet formats each label with FmtUnit or
 * FmtCodabarDIN before one closing quantity line; composePrint and sendLabel frame and send the
 * result. For wristbands, readTemplate takes the first line that is no comment as the size and the
 * rest as template lines, and splitBandData splits the record's data at "|" into numbered values.
 * FmtPWB expands each template line with expandLine, which refuses a value that would change the
 * meaning of the PILF around it, as judged by contextAtEnd.
 */
#include "library/formatting/format_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstring>
#include <string_view>

#include "library/formatting/ancillary.h"
#include "library/formatting/donation_number.h"
#include "library/formatting/pilf_text.h"
#include "library/storage/global_state.h"
#include "common/number_format.h"
#include "common/str_funcs.h"
#include "library/storage/result_codes.h"
#include "platform/paths.h"

namespace cv {
namespace {

// Caps on what a format is read into: 1024 template lines, the first 2000 characters of band data,
// 100 values (exactly the range "%0" to "%99" can name) and 1024 line breaks in a caller's format.
constexpr std::size_t kMaxTemplateLines = 1024;
constexpr std::size_t kMaxBandData = 2000;
constexpr std::size_t kMaxValues = 100;
constexpr int kMaxExtLineBreaks = 1024;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool allDigits(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), isDigit); }

// The result tells whether parseNumber took the text; FmtCodabarDIN ignores it and uses whatever
// value holds.
bool numberText(const std::string &text, double &value) {
    value = 0;
    return parseNumber(text, &value);
}

template <std::size_t N>
void setField(char (&field)[N], const std::string &text) {
    // Copies at most N-1 bytes into the zero-filled field, so the field always ends with a NUL and
    // longer text is cut off.
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(N - 1, text.size()));
}

// Where in a PILF line its end stands: what a text appended there becomes.
enum class Context { kCommand, kText, kTextEscaped, kBarCode, kComment, kRaw, kRawEscaped };

// Reads the line from its start: "~" and the next two characters make a command word, and "~ZP"
// switches to raw text. "{" opens text, "(" opens bar-code data and "*" opens a comment that lasts
// until the next "~", "{", "(" or "*". Examples: "~RX1{ab" ends in text, "~RX1{ab}" in a command,
// and "~ZP" in raw text.
Context contextAtEnd(std::string_view s) {
    Context c = Context::kCommand;
    std::size_t i = 0;
    while (i < s.size()) {
        const char ch = s[i];
        switch (c) {
        case Context::kCommand:
            if (ch == '~') {
                // A command word: "~" and two characters, any case.
                const auto up = [&](std::size_t k) {
                    return k < s.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(s[k]))) : '\0';
                };
                if (up(i + 1) == 'Z' && up(i + 2) == 'P') c = Context::kRaw;
                // Keeps i inside the line when "~" is one of its last two characters.
                i += std::min<std::size_t>(3, s.size() - i);
                continue;
            }
            if (ch == '{') c = Context::kText;
            else if (ch == '(') c = Context::kBarCode;
            else if (ch == '*') c = Context::kComment;
            break;
        case Context::kText:
        case Context::kRaw:
            if (ch == '~') {
                c = Context::kCommand;
                // i is left as it is, so the "~" is read again as the start of a command.
                continue;  // the "~" begins the next command
            }
            if (ch == '\\') {
                // A "\" that is the line's last character escapes whatever is appended next, which
                // the escaped contexts report.
                if (i + 1 == s.size()) return c == Context::kText ? Context::kTextEscaped : Context::kRawEscaped;
                i += 2;
                continue;
            }
            if (ch == '}') c = Context::kCommand;
            break;
        case Context::kBarCode:
            if (ch == '~') {
                c = Context::kCommand;
                continue;
            }
            if (ch == ')') c = Context::kCommand;
            break;
        case Context::kComment:
            if (ch == '~' || ch == '{' || ch == '(' || ch == '*') {
                c = Context::kCommand;
                continue;
            }
            break;
        default: break;
        }
        ++i;
    }
    return c;
}

bool allOf(std::string_view v, bool (*ok)(unsigned char)) {
    return std::all_of(v.begin(), v.end(), [ok](char ch) { return ok(static_cast<unsigned char>(ch)); });
}

// The value as it may stand at the end of `out`; false when it may not.
bool placeValue(std::string &out, const std::string &value) {
    switch (contextAtEnd(out)) {
    case Context::kText:
        out += pilfText(value);
        return true;
    case Context::kTextEscaped:
        // The template's own "\" escapes the value's first character.
        out += value[0];
        out += pilfText(std::string_view(value).substr(1));
        return true;
    case Context::kBarCode:
        // Bar-code data know no escape: nothing that ends them, starts a
        // command or switches the Code 128 subset.
        if (!allOf(value, [](unsigned char c) {
                return c >= 0x20 && c <= 0x7E && c != '~' && c != '(' && c != ')' && c != '^';
            }))
            return false;
        out += value;
        return true;
    case Context::kCommand:
        // A command's argument: a number or a list of numbers.
        if (!allOf(value, [](unsigned char c) {
                return (c >= '0' && c <= '9') || c == '.' || c == ',' || c == '+' || c == '-' || c == ' ';
            }))
            return false;
        out += value;
        return true;
    case Context::kComment:
        if (!allOf(value, [](unsigned char c) {
                return c >= 0x20 && c != 0x7F && c != '~' && c != '{' && c != '(' && c != '*';
            }))
            return false;
        out += value;
        return true;
    case Context::kRaw:
    case Context::kRawEscaped:
        // "~ZP" passes its text to the printer as it stands: a value there
        // must not hold anything a printer reads as a command or that ends
        // the text.
        if (!allOf(value, [](unsigned char c) {
                // Control bytes, DEL, "^", "~", "}", "\" and ESC are all refused here.
                return c >= 0x20 && c != 0x7F && c != '^' && c != '~' && c != '}' && c != '\\' && c != 0x1B;
            }))
            return false;
        out += value;
        return true;
    }
    return false;
}

// One template line expanded; false when a value was refused.
bool expandLine(const std::string &tl, const std::vector<std::string> &values, std::string &out) {
    out.clear();
    std::size_t i = 0;
    while (i < tl.size()) {
        const char c = tl[i];
        if (c == '\\') {
            // A "\" at the very end has nothing to quote and is dropped.
            if (i + 1 < tl.size()) out += tl[i + 1];
            i += 2;
            continue;
        }
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 >= tl.size()) {  // a "%" at the very end stays
            out += '%';
            ++i;
            continue;
        }
        const char n = tl[i + 1];
        if (n == '%') {
            out += '%';
            i += 2;
            continue;
        }
        if (!isDigit(n)) {
            out += '%';
            out += n;
            i += 2;
            continue;
        }
        std::size_t number = static_cast<std::size_t>(n - '0');
        i += 2;
        if (i < tl.size() && isDigit(tl[i])) {
            number = number * 10 + static_cast<std::size_t>(tl[i] - '0');
            ++i;
        }
        // Example: "~RX1{Name: %1}~RY2" with %1 empty: the output "~RX1{Name: " is cut back to
        // "~RX1", reading resumes after the template's "}", and the line becomes "~RX1~RY2".
        const std::string empty;
        const std::string &value = number < values.size() ? values[number] : empty;
        if (!value.empty()) {
            if (!placeValue(out, value)) return false;
            continue;
        }
        // An empty value removes the elements it stands in: every "{" or "("
        // of the output from its end back to its second character is cut off,
        // and reading skips to the matching closing character.
        bool cut = false;
        // Every opener is cut, not only the innermost one, and each cut moves reading on to the
        // next matching close after the current position; an opener in the first character is
        // never cut.
        for (std::size_t k = out.size(); k-- > 1;) {
            if (out[k] != '{' && out[k] != '(') continue;
            const char close = out[k] == '{' ? '}' : ')';
            out.resize(k);
            const std::size_t p = tl.find(close, i);
            i = p == std::string::npos ? tl.size() : p;
            cut = true;
        }
        if (cut && i < tl.size()) ++i;
    }
    return true;
}

}  // namespace

// Candidates are tried in order, and the first one that exists decides alone. lstat sees a link as
// itself, so only a regular file that notTheFoldersOwn accepts is returned; a name that cannot be
// confined to the folder is skipped.
std::string findFormatFile(const std::string &formatFolder, const std::string &name) {
    for (const std::string &candidate : formatFileNames(name)) {
        const std::string path = confinedPath(formatFolder, candidate);
        struct stat st;
        if (path.empty() || lstat(path.c_str(), &st) != 0) continue;
        return S_ISREG(st.st_mode) && notTheFoldersOwn(path, st).empty() ? path : std::string();
    }
    return {};
}

// A missing file moves on to the next candidate. The file is too large gives kFrTooLarge, any
// other read error ends the search as not found, and a file holding a NUL byte gives
// kFrUncarriedByte. content is emptied on every failure.
int readFormatFile(const std::string &formatFolder, const std::string &name, std::string *content) {
    for (const std::string &candidate : formatFileNames(name)) {
        const std::string path = confinedPath(formatFolder, candidate);
        if (path.empty()) continue;
        int error = 0;
        if (readRegularFile(path, content, nullptr, &error, kMaxFormatFileBytes, Opens::kToServe)) {
            if (content->find('\0') == std::string::npos) return kOk;
            content->clear();
            return kFrUncarriedByte;
        }
        content->clear();
        if (error == EFBIG) return kFrTooLarge;
        if (error != ENOENT) break;
    }
    content->clear();
    return kFormatFileNotFound;
}

int FmtCodabarDIN(int rotation, int quantity, PilfLineList &lines, int &index, const CodabarDINLabelStruct &label) {
    const std::string number = recordText(label.BarCodeNmbr);
    const std::string interp = recordText(label.InterpLine);
    // A number that is not exactly 7 characters, or an eye-readable line shorter than 6, writes
    // nothing and still returns success.
    if (number.size() != 7 || interp.size() < 6) return kOk;
    if (!barCodeDataSafe(number)) return kInvalidSequenceNumber;
    double x = 0, y = 0;
    numberText(recordText(label.XCoord), x);
    numberText(recordText(label.YCoord), y);
    LineWriter out(lines, index);
    out.origin(rotation, x, y);
    const std::string eye = "~RY" + fmtF(1.0) + "~RX" + fmtF(0.1) + "~CB29.0~CW" + fmtF(2.4) + "~CH" + fmtF(3.4) +
                            "~CP" + fmtF(0.3) + "{" + pilfText(interp) + "}~CE";
    // Type 1 prints the eye-readable line only and type 2 adds the Codabar bar code between "D"
    // start and stop characters; any other type writes only the quantity line.
    if (label.LabelType == 1 || label.LabelType == 2) out.put(eye);
    if (label.LabelType == 2) {
        out.put("~RY" + fmtF(5.0) + "~RX" + fmtF(3.6) + "~BH10.0~BW.25~BR.5~BSCODABAR(D" + number + "D)");
    }
    out.quantity(quantity);
    return out.result();
}

// Facility code: five ASCII letters or digits; year: two digits; sequence: six digits. The first
// check that fails gives the result, e.g. "W123" gives kInvalidFacilityCode.
int checkUnitIDSet(const UnitIDSetStruct &rec) {
    const std::string facility = recordText(rec.FacilityCode);
    const std::string year = recordText(rec.CollYear);
    const std::string seq = recordText(rec.SeqNmbr);
    const bool facilityOk = facility.size() == 5 && std::all_of(facility.begin(), facility.end(), [](char c) {
                                return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
                            });
    if (!facilityOk) return kInvalidFacilityCode;
    if (year.size() != 2 || !allDigits(year)) return kInvalidCollectionYear;
    if (seq.size() != 6 || !allDigits(seq)) return kInvalidSequenceNumber;
    return kOk;
}

// Stricter than FmtCodabarDIN: the number must be all digits as well, so a set is refused as a
// whole instead of leaving blank labels.
int checkCodabarDINSet(const CodabarDINStruct &rec) {
    const std::string number = recordText(rec.BarCodeNmbr);
    if (number.size() != 7 || !allDigits(number) || recordText(rec.InterpLine).size() < 6)
        return kInvalidSequenceNumber;
    return kOk;
}

// A set's record of one label: its kind, the set's size and the label's
// place from the set's line.
template <typename Label>
Label placedLabel(const SetFormat &set, const SetLabelLine &l) {
    // The label type is narrowed to uint16_t, and text fields longer than a field are cut by
    // setField.
    Label label{};
    label.LabelType = static_cast<uint16_t>(l.labelType);
    setField(label.LblSetWidth, set.widthText);
    setField(label.LblSetHeight, set.heightText);
    setField(label.XCoord, l.x);
    setField(label.YCoord, l.y);
    return label;
}

// Every label of the set in its order, then the set's one quantity line.
template <typename FormatLabel>
int composeSet(PilfLineList &lines, const SetFormat &set, FormatLabel formatLabel) {
    int index = 1;
    for (const SetLabelLine &l : set.labels)
        if (int r = formatLabel(l, index); r != kOk) return r;
    LineWriter out(lines, index);
    out.put("~PN1~FE");
    return out.result();
}

int composeUnitIDSet(PilfLineList &lines, const SetFormat &set, const UnitIDSetStruct &rec, GlobalStruct &g) {
    if (int r = checkUnitIDSet(rec); r != kOk) return r;
    return composeSet(lines, set, [&](const SetLabelLine &l, int &index) {
        UnitNumberStruct unit = placedLabel<UnitNumberStruct>(set, l);
        setField(unit.FacilityCode, recordText(rec.FacilityCode));
        setField(unit.CollYear, recordText(rec.CollYear));
        setField(unit.SeqNmbr, recordText(rec.SeqNmbr));
        setField(unit.FlagDgts, l.flagDgts);
        setField(unit.ISOChkDgt, recordText(rec.ISOChkDgt));
        // The origin is 0,0 because each label's place travels in its own coordinate fields.
        return FmtUnit(0, 0, lines, index, unit, g);
    });
}

int composeCodabarDINSet(PilfLineList &lines, const SetFormat &set, const CodabarDINStruct &rec) {
    if (int r = checkCodabarDINSet(rec); r != kOk) return r;
    return composeSet(lines, set, [&](const SetLabelLine &l, int &index) {
        CodabarDINLabelStruct label = placedLabel<CodabarDINLabelStruct>(set, l);
        setField(label.BarCodeNmbr, recordText(rec.BarCodeNmbr));
        setField(label.InterpLine, recordText(rec.InterpLine));
        return FmtCodabarDIN(0, 0, lines, index, label);
    });
}

int readTemplate(const std::string &content, TemplateFormat &tmpl, double *height) {
    tmpl = TemplateFormat{};
    for (const std::string &line : formatFileLines(content)) {
        if (isFormatComment(line)) continue;
        // The size line is read only while neither width nor height has been set. "25.4 203" gives
        // width 25.4 and height 203, extra blanks between them are skipped, and a line without a
        // blank is read as the height alone.
        if (tmpl.width < 0 && tmpl.height < 0) {
            const std::string size = trimBoth(line);
            std::string rest = size;
            const std::size_t blank = size.find(' ');
            if (blank != std::string::npos) {
                if (!numberText(size.substr(0, blank), tmpl.width)) return kFormatFileEnd;
                rest = size.substr(blank + 1);
                rest.erase(0, std::min(rest.size(), rest.find_first_not_of(' ')));
            }
            if (!rest.empty() && !numberText(rest, tmpl.height)) return kFormatFileEnd;
            if (height) *height = tmpl.height;
            continue;
        }
        tmpl.lines.push_back(line);
        // Lines past the 1024th are ignored; a file with no template line gives kFormatFileEnd.
        if (tmpl.lines.size() == kMaxTemplateLines) break;
    }
    return tmpl.lines.empty() ? kFormatFileEnd : kOk;
}

std::vector<std::string> splitBandData(const std::string &bandData) {
    const std::string data = bandData.substr(0, std::min(bandData.size(), kMaxBandData));
    std::vector<std::string> values;
    std::size_t start = 0;
    // Example: "A|B||C" gives "A", "B", "", "C", and empty data gives one empty value. Once 100
    // values are taken, anything after the 100th "|" is dropped.
    while (values.size() < kMaxValues) {
        const std::size_t bar = data.find('|', start);
        values.push_back(data.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return values;
}

int FmtPWB(const std::vector<std::string> &values, const std::vector<std::string> &templateLines,
           PilfLineList &out, int32_t model) {
    out[0].clear();
    int index = 0;
    std::string text;
    for (const std::string &tl : templateLines) {
        // The first empty template line ends the template, and expanded lines that come out empty
        // are skipped.
        if (tl.empty()) break;
        // A refused value stops the whole band with a result that depends on the printer model.
        if (!expandLine(tl, values, text)) return refusedDataResult(model);
        if (text.empty()) continue;
        if (index == 0) {
            out[0] = text;
            index = 1;
        } else if (!out.put(index, text)) {
            return kCommandsExceedBuffer;
        }
    }
    return kOk;
}

// Each line keeps its break character, so "A\r\nB" gives "A\r", "\n" and "B". A null text gives
// one empty line, and more than 1024 breaks give false.
bool splitExtFormat(const char *text, std::vector<std::string> &lines) {
    lines.assign(1, std::string());
    if (text == nullptr) return true;
    int breaks = 0;
    for (const char *p = text; *p != 0; ++p) {
        lines.back().push_back(*p);
        if (*p == '\r' || *p == '\n') {
            if (++breaks > kMaxExtLineBreaks) return false;
            lines.emplace_back();
        }
    }
    return true;
}

namespace {

// The text of the named format file; 66 when it is not there.
int loadFormatFile(const std::string &name, std::string &content) {
    return readFormatFile(homePath("Format"), name, &content);
}

template <typename Rec, typename Check, typename Compose>
int printSet(const Rec &rec, SetKind kind, uint16_t port, double *height, const SendLabel &send, Check check,
             Compose composeSet) {
    const LabelFrame frame{kFormUnitIDSet, PilfLineList::kFormatFileLines, 0, 0};
    SetFormat set;
    // Runs inside composePrint. set is captured by reference, so the layout's width and height are
    // still there for sendLabel afterwards.
    auto compose = [&](PilfLineList &lines, int &, const PortStruct &) -> int {
        const std::string name = recordText(rec.FormatFile);
        // An empty file name gives kFormatFileEnd here, while printWristband returns
        // kFormatFileNotFound in the same case.
        if (name.empty()) return kFormatFileEnd;
        // Refused before the file is read: no set of blank labels.
        if (int r = check(rec); r != kOk) return r;
        std::string content;
        if (int r = loadFormatFile(name, content); r != kOk) return r;
        if (!readSetFormat(content, kind, set, height)) return kFormatFileEnd;
        return composeSet(lines, set);
    };
    PilfLineList lines(frame.lineCount);
    PortStruct portRec{};
    if (int r = composePrint(port, frame, compose, lines, portRec); r != kOk) return r;
    return sendLabel(send, portRec, set.width, set.height, lines.lines(), 1);
}

}  // namespace

int printUnitIDSet(const UnitIDSetStruct &rec, uint16_t port, double *height, const SendLabel &send) {
    return printSet(rec, SetKind::kUnitID, port, height, send, checkUnitIDSet,
                    [&](PilfLineList &lines, const SetFormat &set) {
                        return composeUnitIDSet(lines, set, rec, globals());
                    });
}

int printCodabarDINSet(const CodabarDINStruct &rec, uint16_t port, double *height, const SendLabel &send) {
    return printSet(rec, SetKind::kCodabar, port, height, send, checkCodabarDINSet,
                    [&](PilfLineList &lines, const SetFormat &set) { return composeCodabarDINSet(lines, set, rec); });
}

int printWristband(const WristbandStruct &rec, uint16_t port, double *height, const SendLabel &send) {
    const LabelFrame frame{kFormWristband, PilfLineList::kFormatFileLines, 0, 0};
    TemplateFormat tmpl;
    auto compose = [&](PilfLineList &lines, int &, const PortStruct &portRec) -> int {
        const std::string name = recordText(rec.FormatFile);
        if (name.empty()) return kFormatFileNotFound;
        std::string content;
        if (int r = loadFormatFile(name, content); r != kOk) return r;
        // The height is set to -1 before the template is read, so a size line without a height
        // leaves it at -1.
        if (height) *height = -1;
        if (int r = readTemplate(content, tmpl, height); r != kOk) return r;
        // The printer model from the port record decides which result a refused value gives.
        return FmtPWB(splitBandData(recordText(rec.BandData)), tmpl.lines, lines, portRec.Prtr);
    };
    PilfLineList lines(frame.lineCount);
    PortStruct portRec{};
    if (int r = composePrint(port, frame, compose, lines, portRec); r != kOk) return r;
    return sendLabel(send, portRec, tmpl.width, tmpl.height, lines.lines(), 1);
}

int printExtFormat(const char *pilf, double width, double height, uint16_t quantity, uint16_t port,
                   const SendLabel &send) {
    // The caller's lines go to the printer unchanged, with the caller's size and quantity, once
    // the library is open.
    if (!libraryOpen()) return kNotInitialized;
    std::vector<std::string> lines;
    if (!splitExtFormat(pilf, lines)) return kCommandsExceedBuffer;
    return sendLabel(send, printerPort(port), width, height, lines, quantity);
}

}  // namespace cv
