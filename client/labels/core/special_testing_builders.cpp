/*
 * Builds the two special-testing structures as plain strings and reads them back: a "=\" code of
 * sixteen list item digits and a two-digit cell, and a "&{" code of four type codes looked up in
 * the HLA lists, eight result digits and "00". The readers reverse the builders, with the Rh rule
 * applied to a restored "=\" code. The helpers at the top check digits and compare
 * case-insensitively for the row lookups. storeSpecialTest then writes the cleaned memo, and with
 * the bar code the structure, into LabelState.
 */
#include "client/labels/core/special_testing_builders.h"

#include "client/labels/core/special_test_messages.h"

namespace cv::client {

namespace {

// True when every character from index from to the end is an ASCII digit; also true when from is
// at or past the end.
bool digitsFrom(std::u16string_view code, size_t from) {
    for (size_t i = from; i < code.size(); ++i)
        if (code[i] < u'0' || code[i] > u'9') return false;
    return true;
}
int digit(std::u16string_view code, size_t i) { return code[i] - u'0'; }
// Meant for 0 to 99: 7 gives "07", 42 gives "42".
std::u16string twoDigits(int v) { return {char16_t(u'0' + v / 10), char16_t(u'0' + v % 10)}; }

bool sameIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Only ASCII A to Z are lowered; any other character must match exactly.
        auto low = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; };
        if (low(a[i]) != low(b[i])) return false;
    }
    return true;
}

// Index of the last row whose column holds text (exactly or ignoring case).
int lastRow(const TStringArray2D &rows, size_t column, std::u16string_view text, bool ignoreCase) {
    // Scanning from the end makes the last matching row win; rows too short to have the column are
    // skipped.
    for (int i = static_cast<int>(rows.size()) - 1; i >= 0; --i) {
        if (rows[i].size() <= column) continue;
        if (ignoreCase ? sameIgnoringCase(rows[i][column], text) : rows[i][column] == text) return i;
    }
    return -1;
}

}  // namespace

const std::array<std::u16string_view, 10> &antigenPairItems() {
    static const std::array<std::u16string_view, 10> items = {
        u" nt\tnt",   u" nt\tneg",  u" nt\tpos",  u" neg\tnt", u" neg\tneg",
        u" neg\tpos", u" pos\tnt",  u" pos\tneg", u" pos\tpos", u" ni\tni"};
    return items;
}

const std::array<std::u16string_view, 10> &rhItems() {
    static const std::array<std::u16string_view, 10> items = {u"C+c-E+e-", u"C+c+E+e-", u"C-c+E+e-", u"C+c-E+e+",
                                                              u"C+c+E+e+", u"C-c+E+e+", u"C+c-E-e+", u"C+c+E-e+",
                                                              u"C-c+E-e+", u"ni"};
    return items;
}

std::u16string ds12Code(const DS12Choice &choice) {
    // Two prefix characters, sixteen item digits and two cell digits give the 20 characters
    // ds12FromCode checks for.
    std::u16string code = u"=\\";
    for (int item : choice.items) code += char16_t(u'0' + item);
    return code + twoDigits(choice.cell);
}

void applyRhRule(DS12Choice &choice) {
    const int c = choice.items[kListJsaC], cE = choice.items[kListcE], e = choice.items[kListeCMV];
    // By antigenPairItems' order, indexes 1, 2, 4, 5, 7 and 8 are the pairs whose second member is
    // not "nt"; for example " neg\tneg" (4) in "Js C" disables Rh.
    const bool cTested = c == 1 || c == 2 || c == 4 || c == 5 || c == 7 || c == 8;
    const bool ceTested = cE >= 1 && cE <= 8;
    // Indexes 3 to 8 are the pairs whose first member is neg or pos.
    const bool eTested = e >= 3 && e <= 8;
    choice.rhEnabled = !(cTested || ceTested || eTested);
    if (!choice.rhEnabled) choice.items[kListRh] = kDS12NotIdentified;
}

std::optional<DS12Choice> ds12FromCode(std::u16string_view code) {
    // Sixteen items sit at indexes 2 to 17 and the cell at 18 and 19.
    if (code.size() != 20 || code.substr(0, 2) != u"=\\" || !digitsFrom(code, 2)) return std::nullopt;
    DS12Choice choice;
    for (int i = 0; i < kDS12Lists; ++i) choice.items[i] = digit(code, 2 + i);
    choice.cell = digit(code, 18) * 10 + digit(code, 19);
    applyRhRule(choice);
    return choice;
}

int ds12CellFor(const TStringArray2D &pos1718, int value) {
    // A value outside the list, or a line with no cells, is selected as it is.
    if (value < 0 || value >= static_cast<int>(pos1718.size()) || pos1718[value].empty()) return value;
    const std::u16string &text = pos1718[value][0];
    // The comparison is exact, so a differently cased "Removed" keeps its cell.
    return text == u"removed" || text == u"reserved for future use" ? 99 : value;
}

std::u16string ds14Code(const TStringArray2D &hlaA, const TStringArray2D &hlaB, const DS14Choice &choice) {
    std::u16string code = u"&{";
    for (int i = 0; i < kDS14Parts; ++i) {
        const TStringArray2D &rows = i < 2 ? hlaA : hlaB;
        const int shown = choice.types[i];
        // An unusable index adds nothing, so the code comes out shorter than 20 characters.
        if (shown < 0 || shown >= static_cast<int>(rows.size()) || rows[shown].empty()) continue;
        // Looked up again by the shown type's text, so with duplicate types the last such row's
        // code is used, not necessarily the shown row's.
        const int row = lastRow(rows, 0, rows[shown][0], true);
        if (row >= 0 && rows[row].size() > 1) code += rows[row][1];
    }
    for (int r : choice.results) code += char16_t(u'0' + r);
    return code + u"00";
}

DS14Choice ds14FromCode(const TStringArray2D &hlaA, const TStringArray2D &hlaB, std::u16string_view code,
                        const TStringArray &kept) {
    DS14Choice choice;
    for (int i = 0; i < kDS14Parts; ++i) {
        const TStringArray2D &rows = i < 2 ? hlaA : hlaB;
        // The kept type text wins; only when it is missing is the code's pair at 2 + 2i tried,
        // e.g. list 3 reads indexes 8 and 9.
        int row = i < static_cast<int>(kept.size()) ? lastRow(rows, 0, kept[i], false) : -1;
        if (row < 0 && code.size() >= 4 + 2 * static_cast<size_t>(i))
            row = lastRow(rows, 1, code.substr(2 + 2 * i, 2), false);
        // Nothing found falls back to the list's first row.
        choice.types[i] = std::max(row, 0);
    }
    // Results are read only from a full 20-character code whose indexes 10 to 17 are all digits;
    // otherwise they stay zero.
    if (code.size() == 20 && digitsFrom(code.substr(10, 8), 0))
        for (int i = 0; i < kDS14Results; ++i) choice.results[i] = digit(code, 10 + i);
    return choice;
}

int testMemoLimit(bool barCode) { return barCode ? 200 : 300; }

std::u16string testMemoCount(int length, bool barCode) {
    // ASCII only, widened character by character: length 12 with the bar code gives "Message
    // Length: 12/200".
    const std::string t = "Message Length: " + std::to_string(length) + "/" + std::to_string(testMemoLimit(barCode));
    return {t.begin(), t.end()};
}

void storeSpecialTest(LabelState &label, bool barCode, std::u16string_view code, std::u16string_view memo,
                      std::u16string_view type) {
    const std::u16string message = cleanTestMessage(memo);
    if (barCode) {
        label.gTestCode = code;
        label.gTestType = type;
    } else {
        label.gTestCode.clear();
        // Without the bar code an empty message also clears the type; a non-empty one sets it
        // below.
        if (message.empty()) label.gTestType.clear();
    }
    label.gTestMessage = message;
    if (!message.empty()) label.gTestType = type;
}

}  // namespace cv::client
