// The expiration dialog's rules: the characters the edits keep, the product
// lines, the expiry checks on a fixed clock, the legend order, the
// special-testing buttons and memo, and what "OK" and "Cancel" write.
#include "client/labels/core/exp_date_entry.h"

#include <gtest/gtest.h>

namespace cv::client::expdt {
namespace {

using namespace std::chrono;

// Converts to a narrow string so results compare with plain literals and print in failure
// messages.
std::string narrow(std::u16string_view s) { return toWire(s); }

// The same fixed clock, 2025-03-05 10:00, as the dialog test, so the expected codes match.
const LocalNow kNow{sys_days(year{2025} / 3 / 5), hours{10} + minutes{0}};

// Date-only choices carry no time, and date-time choices carry minutes since midnight.
din::DateChoice dateOnly(sys_days d) { return {din::DateKind::kDateOnly, d, {}}; }
din::DateChoice dateTime(sys_days d, minutes t) { return {din::DateKind::kDateTime, d, t}; }

// Each character is judged at the position it was typed at, even when an earlier one is removed.
// In "-E1", the "E" is judged as second and kept. A facility "A" is kept at index 0 in "A9999" but
// refused at index 3 in "W12A4". A second "W" at index 1 is refused in "WW123".
TEST(ExpDateEntry, EditsKeepCharactersByTheirTypedPosition) {
    const struct {
        bool product;
        const char16_t *typed;
        const char *kept;
    } cases[] = {
        {true, u"12345", "2345"},   // positions judged before removal
        {true, u"E0001", "E0001"},  {true, u"EA0B1", "EA0B1"}, {true, u"E00-1", "E001"},
        {true, u"-E1", "E1"},       {false, u"O1234", "1234"}, {false, u"01234", "1234"},
        {false, u"W12A4", "W124"},  {false, u"WW123", "W123"}, {false, u"A9999", "A9999"},
    };
    for (const auto &c : cases) {
        // Picks the product rule or the facility rule for the row.
        auto accept = c.product ? &productCharAccepted : &din::facilityCharAccepted;
        EXPECT_EQ(narrow(keepByPosition(c.typed, accept)), c.kept) << narrow(c.typed);
    }
}

// The lines are field 0, field 2, then fields 35 and 36 joined. "042" with "D" gives "42D",
// leading zeros dropped, and "000" leaves just "D".
TEST(ExpDateEntry, ProductLinesAndFetchedRecord) {
    TStringArray record(kProductRecFields);
    record[0] = u"E0002";
    record[2] = u"Red Blood Cells CPD AS-1";
    record[35] = u"042";
    record[36] = u"D";
    EXPECT_EQ(narrow(productLines(record)), "E0002\nRed Blood Cells CPD AS-1\n42D");
    record[35] = u"000";
    EXPECT_EQ(narrow(productLines(record)), "E0002\nRed Blood Cells CPD AS-1\nD");

    // An ERROR row returns nothing and puts its second cell into error. An empty reply, or a row
    // whose first cell is empty, also returns nothing, and a null error pointer is accepted.
    std::u16string error;
    EXPECT_FALSE(fetchedRecord({{u"ERROR", u"Product not found"}}, &error));
    EXPECT_EQ(narrow(error), "Product not found");
    EXPECT_FALSE(fetchedRecord({}, nullptr));
    EXPECT_FALSE(fetchedRecord({{u""}}, nullptr));
    const auto fetched = fetchedRecord({{u"E0001", u"KEY"}}, nullptr);
    ASSERT_TRUE(fetched);
    // A two-cell reply row comes back sized to kProductRecFields.
    EXPECT_EQ(fetched->size(), size_t(kProductRecFields));
}

// Date-only choices expire on the same day or earlier. Date-time choices compare to the minute, so
// 10:00 passes and 09:59 is expired. kNone is never checked, even 400 days back.
TEST(ExpDateEntry, ExpiryChecksAgainstTheClock) {
    const sys_days today = kNow.date;
    const struct {
        const char *name;
        din::DateChoice d;
        std::u16string_view message;
    } cases[] = {
        {"date only today", dateOnly(today), kExpiredDate},
        {"date only yesterday", dateOnly(today - days{1}), kExpiredDate},
        {"date only tomorrow", dateOnly(today + days{1}), u""},
        {"a minute past", dateTime(today, kNow.time - minutes{1}), kExpiredDateTime},
        {"this minute", dateTime(today, kNow.time), u""},
        {"a minute ahead", dateTime(today, kNow.time + minutes{1}), u""},
        {"yesterday later in the day", dateTime(today - days{1}, hours{23}), kExpiredDateTime},
        {"tomorrow early", dateTime(today + days{1}, minutes{0}), u""},
        {"no date", {din::DateKind::kNone, today - days{400}, {}}, u""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(expiryProblem(c.d, kNow).value_or(u""), c.message) << c.name;
}

// Sorted by number as a number, so "2" comes before "10". The two rows numbered "2" keep their
// file order.
TEST(ExpDateEntry, LegendsSortedByNumberKeepingFileOrder) {
    const TStringArray2D rows = {{u"10", u"Tenth"}, {u"2", u"Further Processing By"},
                                 {u"1", u"Collected and Processed By"}, {u"2", u"Second two"}};
    const std::vector<std::u16string> want = {u"Collected and Processed By", u"Further Processing By", u"Second two",
                                              u"Tenth"};
    EXPECT_EQ(sortedLegends(rows), want);
}

// Only the exact lower-case types are matched; "GEN" counts as no type and enables every button.
TEST(ExpDateEntry, SpecialTestingButtonsByTestType) {
    const struct {
        const char16_t *type;
        TestButtons want;
    } cases[] = {
        {u"10", {true, false, false, false}}, {u"12", {false, true, false, false}},
        {u"14", {false, false, true, false}}, {u"gen", {false, false, false, true}},
        {u"", {true, true, true, true}},      {u"GEN", {true, true, true, true}},
    };
    for (const auto &c : cases) EXPECT_EQ(testButtons(c.type), c.want) << narrow(c.type);
}

// Activation shows the product message when there is no code, and adds the own message after it. A
// code replaces the product message with "Bar Code: " plus the code minus its first two
// characters. Structure drops the product message, and General shows it only when there is no own
// message. A "|" splits the message into lines.
TEST(ExpDateEntry, TestMessageMemoForms) {
    const struct {
        MemoForm form;
        const char16_t *prodMsg, *code, *msg;
        const char *memo;
    } cases[] = {
        {MemoForm::kActivation, u"Hb S neg", u"", u"", "Hb S neg"},
        {MemoForm::kActivation, u"Hb S neg", u"=\\950000008000008003", u"K neg|Fy(a) neg",
         "Bar Code: 950000008000008003\nK neg\nFy(a) neg"},
        {MemoForm::kActivation, u"Hb S neg", u"", u"CMV neg", "Hb S neg\nCMV neg"},
        {MemoForm::kActivation, u"", u"", u"CMV neg", "CMV neg"},
        {MemoForm::kStructure, u"Hb S neg", u"", u"CMV neg", "CMV neg"},
        {MemoForm::kStructure, u"Hb S neg", u"&(N0001", u"", "Bar Code: N0001"},
        {MemoForm::kGeneral, u"Hb S neg", u"", u"", "Hb S neg"},
        {MemoForm::kGeneral, u"Hb S neg", u"", u"IgA|deficient", "IgA\ndeficient"},
    };
    for (const auto &c : cases) {
        LabelState s;
        s.gProdTestMessage = c.prodMsg;
        s.gTestCode = c.code;
        s.gTestMessage = c.msg;
        EXPECT_EQ(narrow(testMemo(c.form, s)), c.memo) << c.memo;
    }
}

// The values a special-testing dialog changed go back on "Cancel"; "Clear
// Message" empties them.
TEST(ExpDateEntry, CancelRestoresTheFiveTestValues) {
    LabelState s;
    s.gTestCode = u"=\\950000008000008003";
    s.gTestMessage = u"K neg";
    s.gTestType = u"12";
    s.gDS14Parts = {u"", u"", u"", u""};
    s.gDefaultTestMsgActive = true;
    // The five values are captured before clearing, as the dialog does before a special-testing
    // dialog runs.
    const TestValues kept = keepTestValues(s);
    // Clearing empties the code, message and type, resets the DS14 parts to kDS14Parts empty
    // cells, and turns the flag off, which enables all four buttons again.
    clearTestMessage(s);
    EXPECT_TRUE(s.gTestCode.empty() && s.gTestMessage.empty() && s.gTestType.empty());
    EXPECT_FALSE(s.gDefaultTestMsgActive);
    EXPECT_EQ(s.gDS14Parts, TStringArray(kDS14Parts));
    EXPECT_EQ(testButtons(s.gTestType), (TestButtons{true, true, true, true}));
    // As the HLA dialog leaves them.
    s.gTestCode = u"&{010203040000000000";
    s.gTestType = u"14";
    s.gDS14Parts = {u"01", u"02", u"03", u"04"};
    // Restoring overwrites every captured value, including the HLA parts set after clearing.
    restoreTestValues(kept, s);
    EXPECT_EQ(narrow(s.gTestCode), "=\\950000008000008003");
    EXPECT_EQ(narrow(s.gTestMessage), "K neg");
    EXPECT_EQ(narrow(s.gTestType), "12");
    EXPECT_EQ(s.gDS14Parts, TStringArray(kDS14Parts));
    EXPECT_TRUE(s.gDefaultTestMsgActive);
}

TEST(ExpDateEntry, FacilityClearEmptiesEveryCell) {
    LabelState s;
    s.gProcFacCode = u"W0001";
    s.gProcFacRow = {u"W0001", u"Northfield", u"NF"};
    // The row keeps its three cells but each one is emptied, not removed.
    clearFacilityCells(s);
    EXPECT_TRUE(s.gProcFacCode.empty());
    EXPECT_EQ(s.gProcFacRow, TStringArray(3));
}

// Records each question asked and returns the preset answer, so tests can count and read the
// questions.
class Questions : public StatementQuestions {
public:
    bool answer = true;
    std::vector<std::u16string> asked;
    bool ask(const std::u16string &q) override {
        asked.push_back(q);
        return answer;
    }
};

// "OK" over a label, with two facilities and the statement rule "01".
class AcceptExp : public ::testing::Test {
protected:
    // Two facility rows of seven cells each. The statement tables hold question Q1, statements S1
    // and S3, and rule "01": default S1, with Q1 choosing S3.
    TStringArray2D facilities = {
        {u"W0001", u"Northfield Blood Centre", u"Northfield, NF 10001", u"Northfield", u"NF", u"1234567", u"1234"},
        {u"W1234", u"Westmoor", u"Westmoor, WM", u"Westmoor Trust", u"WM", u"7654321", u"4321"},
    };
    StatementTables tables{{{u"Q1", u"Is the unit irradiated?"}},
                           {{u"S1", u"Default stmt"}, {u"S3", u"Irradiated stmt"}},
                           {{u"01", u"S1", u"", u"Q1/S3", u""}}};
    Questions questions;
    LabelState s;
    // Off by default, so the date-only-today entry below is not refused for expiry unless a row
    // turns the check on.
    bool checkExpDate = false;

    // The default entry has no facility, no fetched record, an empty product code, the first
    // legend, FDA off, and a date-only choice of today.
    ExpEntry entry() const { return {u"", std::nullopt, u"", u"Collected and Processed By", false, dateOnly(kNow.date)}; }
    std::optional<ExpProblem> ok(const ExpEntry &e) {
        // Returns the first problem found, or nothing when OK succeeds and writes into s.
        return acceptExp(e, {facilities, kNow, checkExpDate, tables, questions}, s);
    }
    // A product record with the code in cell 0, the caution in cell 7 and the test message in cell
    // 9.
    static TStringArray record(const char16_t *code, const char16_t *caution, const char16_t *testMessage) {
        TStringArray r(kProductRecFields);
        r[0] = code;
        r[7] = caution;
        r[9] = testMessage;
        return r;
    }
};

TEST_F(AcceptExp, WritesExpirationCodesAndTexts) {
    const struct {
        din::DateChoice d;
        const char *code, *text;
        bool timeSet, dateOnlyFlag, none;
    } cases[] = {
        {dateOnly(sys_days(year{2025} / 1 / 1)), "025001", "01 JAN 2025", false, true, false},
        {dateOnly(sys_days(year{2024} / 12 / 31)), "024366", "31 DEC 2024", false, true, false},
        {dateTime(sys_days(year{2026} / 12 / 12), hours{9} + minutes{5}), "0263460905", "12 DEC 2026 09:05", true,
         false, false},
        {{din::DateKind::kNone, {}, {}}, "old", "old text", false, false, true},
    };
    for (const auto &c : cases) {
        s = LabelState{};
        // Seeded with old values to show what each date kind replaces and what kNone keeps.
        s.gExpDateCode = u"old";
        s.gExpDateText = u"old text";
        s.gExpDateOnly = true;
        ExpEntry e = entry();
        e.date = c.d;
        ASSERT_FALSE(ok(e)) << c.code;
        EXPECT_EQ(narrow(s.gExpDateCode), c.code);
        EXPECT_EQ(narrow(s.gExpDateText), c.text);
        EXPECT_EQ(s.gExpTimeSet, c.timeSet) << c.code;
        EXPECT_EQ(s.gExpDateOnly, c.dateOnlyFlag) << c.code;
        EXPECT_EQ(s.gExpNone, c.none) << c.code;
    }
}

// Enter on "OK" straight from the edits: the leaving checks run, nothing
// is written.
TEST_F(AcceptExp, RefusalsWriteNothing) {
    const struct {
        const char *name;
        const char16_t *facility, *legend;
        din::DateChoice d;
        bool check, listFailed;
        ExpField field;
        std::u16string_view message;
    } cases[] = {
        {"expired today", u"", u"", dateOnly(kNow.date), true, false, ExpField::kDate, kExpiredDate},
        {"a minute past", u"", u"", dateTime(kNow.date, kNow.time - minutes{1}), true, false, ExpField::kDate,
         kExpiredDateTime},
        {"W12", u"W12", u"", dateOnly(kNow.date), false, false, ExpField::kFacility, din::kFacilityFiveDigits},
        {"W", u"W", u"", dateOnly(kNow.date), false, false, ExpField::kFacility, din::kFacilityFiveDigits},
        {"unknown", u"W7777", u"", dateOnly(kNow.date), false, false, ExpField::kFacility, din::kFacilityMissing},
        {"read failed", u"W0001", u"", dateOnly(kNow.date), false, true, ExpField::kFacility,
         din::kFacilityMissing},
        {"quote in legend", u"W0001", u"Processed \"here\"", dateOnly(kNow.date), false, false, ExpField::kLegend,
         u"The double quote (\") is a reserved character and is not permitted."},
    };
    // A copy of the two facilities, used to put the list back after the failed-read row replaces
    // it.
    const TStringArray2D both = facilities;
    for (const auto &c : cases) {
        s = LabelState{};
        s.gProcFacCode = u"W1234";
        s.gProcFacRow = both[1];
        facilities = both;
        s.gProductCode = u"E0002";
        checkExpDate = c.check;
        // The list read fails with an ERROR row, so even the known W0001 is reported missing.
        if (c.listFailed) facilities = {{u"ERROR", u"no table"}};
        ExpEntry e = entry();
        e.facility = c.facility;
        e.legend = c.legend;
        e.date = c.d;
        e.productCode = u"E0001";
        const auto p = ok(e);
        ASSERT_TRUE(p) << c.name;
        EXPECT_EQ(p->field, c.field) << c.name;
        EXPECT_EQ(p->message, c.message) << c.name;
        // A refusal leaves the facility, the product and the expiry exactly as they were before
        // OK.
        EXPECT_EQ(narrow(s.gProcFacCode), "W1234") << c.name;
        EXPECT_EQ(s.gProcFacRow, both[1]) << c.name;
        EXPECT_EQ(narrow(s.gProductCode), "E0002") << c.name;
        EXPECT_TRUE(s.gExpDateCode.empty() && !s.gExpDateOnly) << c.name;
    }
}

TEST_F(AcceptExp, ProductRules) {
    const struct {
        const char *name;
        const char16_t *current, *edit;
        bool fetched;
        const char *code, *entered;
        bool emptyRow;
        size_t questionsAsked;
    } cases[] = {
        {"other code with caution", u"E0002", u"E0001", true, "E0001", "", false, 1},
        {"shortened to four", u"E0002", u"E000", false, "E000", "", true, 0},
        {"fetched record of another code", u"E0002", u"E0005", false, "E0005", "", true, 0},
        {"unchanged", u"E0002", u"E0002", true, "E0002", "", false, 0},
        {"emptied edit", u"E0002", u"", false, "E0002", "", false, 0},
        {"no current product", u"", u"E0005", true, "", "E0005", true, 0},
    };
    for (const auto &c : cases) {
        s = LabelState{};
        s.gProductCode = c.current;
        s.gProductRec.assign(1, record(c.current, u"", u""));
        questions.asked.clear();
        ExpEntry e = entry();
        e.productCode = c.edit;
        // A fetched record with caution "01" matches the rule, so a changed code asks Q1 once.
        if (c.fetched) e.fetched = record(c.edit, u"01", u"");
        else if (std::u16string_view(c.edit) == u"E0005") e.fetched = record(u"E0004", u"", u"");
        ASSERT_FALSE(ok(e)) << c.name;
        EXPECT_EQ(narrow(s.gProductCode), c.code) << c.name;
        EXPECT_EQ(narrow(s.gEnteredProductCode), c.entered) << c.name;
        ASSERT_EQ(s.gProductRec.size(), 1u) << c.name;
        // emptyRow holds when the stored row equals a row of kProductRecFields empty cells.
        EXPECT_EQ(s.gProductRec[0] == TStringArray(kProductRecFields), c.emptyRow) << c.name;
        EXPECT_EQ(questions.asked.size(), c.questionsAsked) << c.name;
    }
}

TEST_F(AcceptExp, StatementAnswerReachesTheLabel) {
    s.gProductCode = u"E0002";
    s.gStmtText = u"old statement";
    ExpEntry e = entry();
    e.productCode = u"E0001";
    e.fetched = record(u"E0001", u"01", u"");
    ASSERT_FALSE(ok(e));
    // Asked for the product the edit names, which the window shows nowhere
    // else yet.
    EXPECT_EQ(questions.asked, std::vector<std::u16string>{u"For product E0001:\nIs the unit irradiated?"});
    EXPECT_EQ(narrow(s.gStmtText), "Irradiated stmt");
    EXPECT_EQ(narrow(s.gAffQuestCode), "Q1");
}

TEST_F(AcceptExp, WritesFacilityLegendAndTestMessage) {
    const struct {
        const char16_t *facility, *testMessage;
        const char *code, *kept;
        size_t cells;
    } cases[] = {
        {u"W1234", u"Hb S neg", "W1234", "", 7},       // equal to the product's message: dropped
        {u"W0001", u"CMV neg", "W0001", "CMV neg", 7},  // a message of its own stays
        {u"", u"", "", "", 0},
    };
    for (const auto &c : cases) {
        s = LabelState{};
        s.gProdTestMessage = u"Hb S neg";
        s.gTestMessage = c.testMessage;
        ExpEntry e = entry();
        e.facility = c.facility;
        e.includeFda = true;
        e.legend = u"Further Processing By";
        ASSERT_FALSE(ok(e)) << c.code;
        EXPECT_EQ(narrow(s.gProcFacCode), c.code);
        ASSERT_EQ(s.gProcFacRow.size(), c.cells) << c.code;
        if (c.cells) {
            EXPECT_EQ(narrow(s.gProcFacRow[0]), c.code);
        }
        EXPECT_EQ(narrow(s.gProcMessage), "Further Processing By");
        EXPECT_TRUE(s.gInclProcFDALicNmbr);
        EXPECT_EQ(narrow(s.gTestMessage), c.kept);
    }
}

}  // namespace
}  // namespace cv::client::expdt
