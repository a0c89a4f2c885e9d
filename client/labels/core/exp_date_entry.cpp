/*
 * Widget-free logic of the expiration-date dialog: character filters for the product code, the
 * product summary, reading a fetched product reply, the expiry check and the test-message memo.
 * acceptExp runs checkEntry first and only then writes the product, the processing facility, the
 * expiration date and the legend into the LabelState. keepTestValues and restoreTestValues take
 * and put back the same five test-message values.
 */
#include "client/labels/core/exp_date_entry.h"

#include "client/model/product_record.h"

namespace cv::client::expdt {

// accept gets the character's index in the original text, so a refused character still uses up its
// position: with productCharAccepted, "1A2" keeps "A2".
std::u16string keepByPosition(const std::u16string &text, bool (*accept)(int pos, char16_t c)) {
    std::u16string kept;
    for (size_t i = 0; i < text.size(); ++i)
        if (accept(int(i), text[i])) kept += text[i];
    return kept;
}

bool productCharAccepted(int pos, char16_t c) {
    const bool upper = c >= u'A' && c <= u'Z';
    // Unlike the facility filter, lower-case letters are refused rather than folded.
    return upper || (pos > 0 && c >= u'0' && c <= u'9');
}

std::u16string productLines(const TStringArray &record) {
    std::u16string life = productField(record, kProdLife);
    // Leading zeros of the life field are dropped, so "005" becomes "5"; a value of only zeros
    // becomes empty.
    life.erase(0, life.find_first_not_of(u'0') == std::u16string::npos ? life.size() : life.find_first_not_of(u'0'));
    return productField(record, kProdCode) + u"\n" + productField(record, kProdDescription) + u"\n" + life +
           productField(record, kProdLifeUnit);
}

std::optional<TStringArray> fetchedRecord(const TStringArray2D &reply, std::u16string *error) {
    // An ERROR row with a message copies that message into error when error is given.
    if (!reply.empty() && reply[0].size() > 1 && reply[0][0] == u"ERROR") {
        if (error) *error = reply[0][1];
        return std::nullopt;
    }
    if (reply.empty() || reply[0].empty() || reply[0][0].empty()) return std::nullopt;
    TStringArray record = reply[0];
    // The record is padded to at least kProductRecFields cells, so later productField reads stay
    // in range.
    record.resize(std::max<size_t>(record.size(), kProductRecFields));
    return record;
}

std::optional<std::u16string> expiryProblem(const din::DateChoice &d, const LocalNow &now) {
    // A date-only expiration of today already counts as expired. A date-time one passes when it
    // equals now and fails only once it lies before now.
    if (d.kind == din::DateKind::kDateOnly && d.date <= now.date) return std::u16string(kExpiredDate);
    if (d.kind == din::DateKind::kDateTime && (d.date < now.date || (d.date == now.date && d.time < now.time)))
        return std::u16string(kExpiredDateTime);
    return std::nullopt;
}

std::vector<std::u16string> sortedLegends(const TStringArray2D &rows) {
    TStringArray2D sorted = rows;
    // Sorts a copy on column 0 and keeps each row's second cell; rows shorter than two cells are
    // dropped.
    arraySort(sorted, 0, true);
    std::vector<std::u16string> legends;
    for (const TStringArray &row : sorted)
        if (row.size() > 1) legends.push_back(row[1]);
    return legends;
}

TestButtons testButtons(const std::u16string &testType) {
    if (testType == u"10") return {true, false, false, false};
    if (testType == u"12") return {false, true, false, false};
    if (testType == u"14") return {false, false, true, false};
    if (testType == u"gen") return {false, false, false, true};
    // Each known type enables exactly one of the four buttons; any other value, the empty one
    // included, enables all four.
    return {true, true, true, true};
}

namespace {

std::u16string lineBreaks(std::u16string text) {
    for (char16_t &c : text)
        if (c == u'|') c = u'\n';
    return text;
}

}  // namespace

std::u16string testMemo(MemoForm form, const LabelState &s) {
    // The general form shows the entered test message, or the product's message when none is
    // entered.
    if (form == MemoForm::kGeneral) return lineBreaks(s.gTestMessage.empty() ? s.gProdTestMessage : s.gTestMessage);
    std::u16string memo;
    if (form == MemoForm::kActivation) memo = s.gProdTestMessage;
    // A test code replaces the activation form's product message with its own text after the first
    // two characters.
    if (!s.gTestCode.empty()) memo = u"Bar Code: " + s.gTestCode.substr(std::min<size_t>(2, s.gTestCode.size()));
    if (!s.gTestMessage.empty()) memo += (memo.empty() ? u"" : u"\n") + s.gTestMessage;
    return lineBreaks(memo);
}

void clearTestMessage(LabelState &s) {
    s.gTestCode.clear();
    s.gTestMessage.clear();
    s.gTestType.clear();
    // The DS14 parts are reset to kDS14Parts empty entries rather than emptied, so their count is
    // kept.
    s.gDS14Parts.assign(kDS14Parts, {});
    s.gDefaultTestMsgActive = false;
}

void clearFacilityCells(LabelState &s) {
    s.gProcFacCode.clear();
    // The cells are emptied, but the row keeps its size.
    for (std::u16string &cell : s.gProcFacRow) cell.clear();
}

TestValues keepTestValues(const LabelState &s) {
    return {s.gTestCode, s.gTestMessage, s.gTestType, s.gDS14Parts, s.gDefaultTestMsgActive};
}

void restoreTestValues(const TestValues &v, LabelState &s) {
    s.gTestCode = v.code;
    s.gTestMessage = v.message;
    s.gTestType = v.type;
    s.gDS14Parts = v.ds14Parts;
    s.gDefaultTestMsgActive = v.defaultMsgActive;
}

namespace {

std::optional<ExpProblem> checkEntry(const ExpEntry &e, const ExpContext &c) {
    // The checks run in this order: expiry (only when the context asks for it), facility length,
    // facility existence, then the legend. An empty facility passes both facility checks.
    if (c.checkExpDate)
        if (auto m = expiryProblem(e.date, c.now)) return ExpProblem{ExpField::kDate, *m};
    if (!e.facility.empty() && e.facility.size() < 5)
        return ExpProblem{ExpField::kFacility, std::u16string(din::kFacilityFiveDigits)};
    if (!e.facility.empty() && !din::findFacility(c.facilities, e.facility))
        return ExpProblem{ExpField::kFacility, std::u16string(din::kFacilityMissing)};
    if (std::optional<std::u16string> refused = printFieldRefusal(e.legend))
        return ExpProblem{ExpField::kLegend, *refused};
    return std::nullopt;
}

void acceptProduct(const ExpEntry &e, const ExpContext &c, LabelState &s) {
    // With no product on the label, only the typed code is remembered and nothing else changes.
    if (s.gProductCode.empty()) {
        s.gEnteredProductCode = e.productCode;
        return;
    }
    if (e.productCode.empty() || e.productCode == s.gProductCode) return;
    s.gProductCode = e.productCode;
    // The fetched record counts only if its code matches the typed one, ignoring case. The label
    // then takes the record's own spelling of the code and prompts the special statements.
    if (!e.fetched || upperCase(productField(*e.fetched, kProdCode)) != upperCase(e.productCode)) {
        // No record for the code: the label keeps one empty product row.
        s.gProductRec.assign(1, TStringArray(kProductRecFields));
        return;
    }
    s.gProductRec.assign(1, *e.fetched);
    s.gProductCode = productField(*e.fetched, kProdCode);
    PromptSpecialStatements(StatementVariant::kPickList, s, c.statements, c.questions);
}

void acceptFacility(const ExpEntry &e, const ExpContext &c, LabelState &s) {
    s.gProcFacCode = e.facility;
    if (!e.facility.empty() && !din::listEmpty(c.facilities)) {
        // The row takes the width of the facility list's first row, and the cells of each matching
        // row are copied over it.
        s.gProcFacRow.resize(c.facilities[0].size());
        for (const TStringArray &row : c.facilities)
            if (!row.empty() && row[0] == e.facility)
                for (size_t i = 0; i < row.size() && i < s.gProcFacRow.size(); ++i) s.gProcFacRow[i] = row[i];
    }
    s.gProcMessage = e.legend;
    s.gInclProcFDALicNmbr = e.includeFda;
}

}  // namespace

std::optional<ExpProblem> acceptExp(const ExpEntry &e, const ExpContext &c, LabelState &s) {
    if (auto p = checkEntry(e, c)) return p;
    acceptProduct(e, c, s);
    acceptFacility(e, c, s);
    din::writeDate(e.date, din::expirationFields(s));
    // A kNone choice sets gExpNone; the other kinds leave it as it was.
    if (e.date.kind == din::DateKind::kNone) s.gExpNone = true;
    // A test message equal to the product's message is cleared, so testMemo's general form falls
    // back to the product's message.
    if (s.gTestMessage == s.gProdTestMessage) s.gTestMessage.clear();
    return std::nullopt;
}

}  // namespace cv::client::expdt
