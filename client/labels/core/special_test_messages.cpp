/*
 * Reads and stores the special-testing N-code texts, and sets up a label's test message when the
 * dialog opens. The NCodes and SpcTst tables are read whole, and readFailure detects an "ERROR"
 * first row. The row builders join each N code with its SpcTst long text for the edit and picker
 * grids. updateNCodeText stores a typed text by changing the code's SpcTst row when there is one,
 * else by adding one, with runs of "|" tidied in the stored message.
 */
#include "client/labels/core/special_test_messages.h"

#include "client/link/list_requests.h"
#include "client/link/requests.h"

namespace cv::client {

std::u16string cleanTestMessage(std::u16string_view text) {
    std::u16string out;
    for (char16_t c : text)
        if (c != u'|' || out.empty() || out.back() != u'|') out += c;
    if (!out.empty() && out.front() == u'|') out.erase(0, 1);
    if (!out.empty() && out.back() == u'|') out.pop_back();
    return out;
}

TStringArray2D readNCodes() { return GetTableRows(u"NCodes", {u"NCode"}, {u""}, {0}); }
TStringArray2D readSpcTst() { return GetTableRows(u"SpcTst", {u"NCode"}, {u""}, {0}); }

std::optional<std::u16string> readFailure(const TStringArray2D &rows) {
    if (rows.empty() || rows[0].empty() || rows[0][0] != kError) return std::nullopt;
    // An "ERROR" row without text still counts as a failure, with an empty message.
    return rows[0].size() > 1 ? rows[0][1] : std::u16string();
}

std::u16string nCodeLabelText(const TStringArray2D &spcTst, std::u16string_view code) {
    // A failed SpcTst read gives every code an empty label text.
    if (readFailure(spcTst)) return {};
    return lookUpValue(spcTst, code, kSpcTstCode, kSpcTstLong);
}

namespace {

std::u16string cell(const TStringArray &row, int i) {
    return i < static_cast<int>(row.size()) ? row[i] : std::u16string();
}

TStringArray2D codeRows(const TStringArray2D &nCodes, const TStringArray2D &spcTst, bool withRetired) {
    TStringArray2D out;
    if (readFailure(nCodes)) return out;
    for (const auto &row : nCodes) {
        // Rows without a code are skipped, and missing cells read as empty.
        if (cell(row, kNCodeCode).empty()) continue;
        TStringArray r{row[kNCodeCode], cell(row, kNCodeDescription)};
        // Only the picker carries the retired column, so the label text is column 2 in edit rows
        // and column 3 in picker rows.
        if (withRetired) r.push_back(cell(row, kNCodeRetired));
        r.push_back(nCodeLabelText(spcTst, row[kNCodeCode]));
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace

TStringArray2D nCodeEditRows(const TStringArray2D &nCodes, const TStringArray2D &spcTst) {
    return codeRows(nCodes, spcTst, false);
}

TStringArray2D nCodePickerRows(const TStringArray2D &nCodes, const TStringArray2D &spcTst) {
    return codeRows(nCodes, spcTst, true);
}

int lastRowOf(const TStringArray2D &rows, std::u16string_view code) {
    // The search runs from the end, so when a code appears more than once the last row holding it
    // is returned.
    for (int i = static_cast<int>(rows.size()) - 1; i >= 0; --i)
        if (!rows[i].empty() && rows[i][0] == code) return i;
    return -1;
}

std::u16string updateNCodeText(std::u16string_view code, std::u16string_view description,
                               std::u16string_view typedText) {
    // Every request field travels inside double quotes.
    if (holdsReservedQuote(typedText)) return reservedCharMessage(u'"', u"double quote");
    const TStringArray values{std::u16string(code), std::u16string(description), std::u16string(typedText),
                              cleanTestMessage(typedText)};
    TStringArray2D rows = readSpcTst();
    if (auto failure = readFailure(rows)) return *failure;
    bool present = false;
    for (const auto &row : rows)
        if (!row.empty() && upperCase(row[0]) == upperCase(code)) present = true;
    TStringArray reply = present ? ChangeTableRow(u"SpcTst", kSpcTstColumns, values)
                                 : AddTableRow(u"SpcTst", kSpcTstColumns, values);
    if (!reply.empty() && reply[0] == kError) return cell(reply, 1);
    return {};
}

void openTestMessage(LabelState &label, const std::function<std::u16string(std::u16string_view)> &defaultText) {
    const std::u16string id = label.gTestCode.substr(0, 2);
    // A default text is filled in only when a "=\" code has an empty message, so a typed message
    // survives reopening.
    if (label.gTestMessage.empty() && label.gPrintDefaultTestMsg && label.gDefaultTestMsgActive && id == u"=\\")
        label.gTestMessage = defaultText(label.gTestCode);
    // The first two characters set the dialog type: "&(" gives 10, "=\" gives 12 and "&{" gives
    // 14. Any other prefix leaves gTestType as it was.
    if (id == u"&(") label.gTestType = u"10";
    if (id == u"=\\") label.gTestType = u"12";
    if (id == u"&{") label.gTestType = u"14";
}

}  // namespace cv::client
