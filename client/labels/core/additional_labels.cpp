/*
 * Checks and builds requests for the additional label dialogs, with no widgets involved. A unit ID
 * entry is checked field by field and turned into a PrintUnitIDStruct; its ISO 7064 MOD 37-2
 * character is computed only for a complete number. The text of a format file is scanned for its
 * parameter block. Those descriptions head a grid whose values are checked, counted against a
 * length limit and joined with "|". Match-unit numbers are checked by format and length, and the
 * typed wallet-card blood type is looked up in the rows of the list.
 */
#include "client/labels/core/additional_labels.h"

#include <algorithm>

#include "client/link/containers.h"
#include "common/check_char.h"

namespace cv::client::additional {

namespace {

bool allDigits(std::u16string_view s) {
    return std::all_of(s.begin(), s.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// A whole FIN has exactly 5 characters. The first must pass checkFormat's "Z" code and must not be
// letter "O" or digit "0"; the other four must be digits.
bool finWhole(std::u16string_view fin) {
    return fin.size() == 5 && checkFormat(fin.substr(0, 1), u"Z") && fin[0] != u'O' && fin[0] != u'0' &&
           allDigits(fin.substr(1));
}

// Removes blanks from both ends, plus a trailing carriage return, so a file with CR LF line ends
// parses the same as one with LF.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // Each char is cast to unsigned char before toupper, because a negative char would
               // be undefined input. Only single-byte case folding is done.
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::u16string widen(std::string_view s) {
    // Format files are plain text; bytes above 127 are taken as Latin-1.
    std::u16string out;
    for (char c : s) out.push_back(static_cast<unsigned char>(c));
    return out;
}

}  // namespace

std::u16string unitCheckChar(std::u16string_view fin, std::u16string_view year, std::u16string_view serial) {
    if (!finWhole(fin) || year.size() != 2 || !allDigits(year) || serial.size() != 6 || !allDigits(serial))
        return {};
    // The parts are 5 + 2 + 6 = 13 UTF-16 units, all digits or checked letters. They are narrowed
    // to bytes by a plain cast, and 13 is passed as the length.
    std::string text;
    for (std::u16string_view part : {fin, year, serial})
        for (char16_t c : part) text.push_back(static_cast<char>(c));
    return std::u16string(1, static_cast<char16_t>(isoMod37_2(text, 13, 1)));
}

Check checkUnit(const UnitEntry &e) {
    // Emptiness is checked for every field before wholeness, so an empty field gets its "must be
    // entered" text and never the "invalid" one. The first failure names its widget.
    if (e.format.empty()) return Problem{"cbFormatFile", u"The Format must be selected"};
    if (e.fin.empty()) return Problem{"edtFIN", u"The Facility ID Number must be entered"};
    if (e.year.empty()) return Problem{"edtCollectionYear", u"The Collection Year must be entered"};
    if (e.serial.empty()) return Problem{"edtSerialNumber", u"A Serial Number must be entered"};
    // The edits refuse a short text only when the operator leaves them.
    if (!finWhole(e.fin)) return Problem{"edtFIN", std::u16string(kFinShort)};
    if (e.year.size() != 2 || !allDigits(e.year)) return Problem{"edtCollectionYear", std::u16string(kYearShort)};
    if (e.serial.size() != 6 || !allDigits(e.serial))
        return Problem{"edtSerialNumber", std::u16string(kSerialShort)};
    if (!e.printer) return Problem{"cbPrinters", u"A Printer must be selected"};
    return std::nullopt;
}

PrintUnitIDStruct unitRequest(const std::u16string &port, const UnitEntry &e, bool withCheckChar) {
    PrintUnitIDStruct r;
    r.PortNmbr = port;
    r.FormatFile = e.format;
    r.FacilityCode = e.fin;
    r.CollectionYear = e.year;
    r.SequenceNmbr = e.serial;
    // Without withCheckChar the CheckDigit is sent empty. With it, an incomplete number still
    // gives "" from unitCheckChar.
    r.CheckDigit = withCheckChar ? unitCheckChar(e.fin, e.year, e.serial) : std::u16string();
    return r;
}

std::vector<Parameter> parseParameterBlock(std::string_view text) {
    std::vector<Parameter> out;
    bool inBlock = false;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line with no newline is still handled; after it, text becomes empty and the loop
        // ends.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line[0] != '#') continue;
        std::string_view rest = trim(line.substr(1));
        if (!inBlock) {
            // Only '#' lines are looked at. Until a "#PARAMETER BEGIN" line (any letter case,
            // blanks trimmed) opens the block, every line is skipped.
            inBlock = equalsNoCase(rest, "PARAMETER BEGIN");
            continue;
        }
        if (equalsNoCase(rest, "PARAMETER END")) break;
        // Lines inside the block that do not start "%digit" are ignored. Example: "# %3 = Patient
        // Name" gives number 3 and the description "Patient Name".
        if (rest.size() < 2 || rest[0] != '%' || !isDigit(rest[1])) continue;
        int number = rest[1] - '0';
        size_t at = 2;
        // At most two digits are read. "%123 x" gives number 12 with the description "3 x".
        if (at < rest.size() && isDigit(rest[at])) number = number * 10 + (rest[at++] - '0');
        std::string_view description = trim(rest.substr(at));
        if (!description.empty() && description[0] == '=') description = trim(description.substr(1));
        out.push_back({number, widen(description)});
    }
    // A stable sort keeps parameters with the same number in file order.
    std::stable_sort(out.begin(), out.end(), [](const Parameter &a, const Parameter &b) { return a.number < b.number; });
    return out;
}

std::vector<std::u16string> gridDescriptions(const std::vector<Parameter> &params, int rows) {
    // Descriptions are placed by their position after sorting, not by their number. A file with
    // only %1 and %3 fills rows 1 and 2, and anything beyond rows is dropped.
    std::vector<std::u16string> out(rows);
    for (size_t i = 0; i < params.size() && i < out.size(); ++i)
        out[i] = params[i].description.substr(0, kDescriptionLength);
    return out;
}

// Always puts rows-1 bars between entries, so values {"A"} with rows 3 give "A||". Values past
// rows are dropped.
std::u16string wbData(const std::vector<std::u16string> &values, int rows) {
    std::u16string out;
    for (int i = 0; i < rows; ++i) {
        if (i > 0) out += u'|';
        if (static_cast<size_t>(i) < values.size()) out += values[i];
    }
    return out;
}

std::optional<std::u16string> checkValues(const std::vector<std::u16string> &values, size_t maxData,
                                          const std::vector<std::u16string> &rowNames) {
    size_t total = 0;
    // Rows are checked in order and the first refusal wins. The total adds one separator for each
    // row after the first, so {"AB","C"} counts 4, the length of "AB|C".
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i].find_first_of(u"|\"") != std::u16string::npos)
            return u"The value in row " + widen(std::to_string(i + 1)) +
                   u" contains a \"|\" or a double quote, which can not be printed. Please remove it.";
        const std::u16string row = i < rowNames.size() && !rowNames[i].empty()
                                       ? rowNames[i]
                                       : u"Row " + widen(std::to_string(i + 1));
        if (std::optional<std::u16string> refused = printFieldRefusal(values[i], row)) return refused;
        total += values[i].size() + (i > 0 ? 1 : 0);
    }
    // A maxData of 0 turns the length limit off.
    if (maxData > 0 && total > maxData)
        return u"The label data can not be longer than " + widen(std::to_string(maxData)) + u" characters.";
    return std::nullopt;
}

std::optional<std::u16string> checkMatchDin(std::u16string_view din) {
    // An empty number passes, so leaving a cleared field shows no message.
    if (din.empty()) return std::nullopt;
    // The number must be 13 to 16 long, with its first character passing "Z" and the next twelve
    // passing "9". A 14-character number that fits this format still gets kDinShort.
    if (din.size() < 13 || din.size() > 16 || !checkFormat(din.substr(0, 1), u"Z") ||
        !checkFormat(din.substr(1, 12), u"999999999999"))
        return std::u16string(din) + std::u16string(kDinNotValid);
    // The library prints the unit's bar code only for 15 or 16 characters.
    if (din.size() < 15) return std::u16string(kDinShort);
    return std::nullopt;
}

std::optional<std::u16string> checkMatchProduct(std::u16string_view code) {
    if (code.empty()) return std::nullopt;
    // A product code must be exactly 8 characters and match "BZZZZ0Zz"; empty passes as with the
    // DIN.
    if (code.size() != 8 || !checkFormat(code, u"BZZZZ0Zz")) return std::u16string(code) + std::u16string(kProductNotValid);
    return std::nullopt;
}

namespace {

std::u16string_view withoutBlanksAround(std::u16string_view text) {
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

std::u16string bloodTypeRefusal(std::u16string_view typed) {
    const std::u16string_view text = withoutBlanksAround(typed);
    // Only spaces and tabs are trimmed before the emptiness test, and the trimmed text is what the
    // message quotes.
    if (text.empty()) return std::u16string(kBloodTypeMissing);
    return u"\"" + std::u16string(text) +
           u"\" is not a Donor Blood Type of the list. Choose one of the list, or N/A to print the card without one.";
}

std::optional<std::u16string> walletBloodTypeCode(const TStringArray2D &rows, std::u16string_view typed) {
    const std::u16string text = upperCase(withoutBlanksAround(typed));
    if (text.empty()) return std::nullopt;
    // Rows with fewer than two columns are skipped, and both sides are upper-cased before they are
    // compared.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        if (row->size() > 1 && upperCase((*row)[1]) == text) return (*row)[0];
    return std::nullopt;
}

}  // namespace cv::client::additional
