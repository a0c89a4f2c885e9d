// The print order and fragment-text models of the red-cell-antigen default
// test text, on a synthetic 134-row table; the row writes are recorded.
#include <gtest/gtest.h>

#include "client/labels/core/rca_test_text_tables.h"
#include "common/rca_test_text.h"

using namespace cv;
using namespace cv::client;

namespace {

std::string utf8(std::u16string_view s) { return toWire(s); }
std::u16string u16(const std::string &s) { return fromWire(s); }

// 134 rows: DS12Order i+1, PrintOrder 134-i (reverse), names "Antigen <i>",
// row 10 named "Fya", row 11 AKA "FY(b)", the last row a "17" row.
TStringArray2D table() {
    TStringArray2D rows;
    for (int i = 0; i < 134; ++i) {
        TStringArray r(kDS12ColumnCount);
        r[kDS12Name] = u16("Antigen " + std::to_string(i));
        r[kDS12PosInDS12] = u16(std::to_string(i % 16 + 1));
        r[kDS12PrintOrder] = u16(std::to_string(134 - i));
        r[kDS12Order] = u16(std::to_string(i + 1));
        r[kDS12Separator] = u"^;";
        r[kDS12UseBuilder] = u"T";
        rows.push_back(r);
    }
    rows[10][kDS12Name] = u"Fya";
    rows[11][kDS12AKA] = u"FY(b)";
    rows[133][kDS12PosInDS12] = u"17";
    rows[133][kDS12Negative] = u"01,02";
    return rows;
}

struct Recorder {
    std::vector<TStringArray> sent;
    int refuseAt = -1;
    std::u16string operator()(const TStringArray &row) {
        sent.push_back(row);
        return static_cast<int>(sent.size()) - 1 == refuseAt ? u"Row locked" : u"";
    }
};

}  // namespace

TEST(PrintOrder, SeparatorChoiceAndDrag) {
    PrintOrderModel m;
    m.load(table());
    EXPECT_EQ(utf8(m.separatorShown()), " ;");
    EXPECT_TRUE(m.printsDefault());
    EXPECT_EQ(utf8(m.rows()[0][kDS12PrintOrder]), "1");  // sorted by print order
    EXPECT_FALSE(m.changed());

    // "^" stands for a blank in the stored separator: any typed one is refused.
    for (const char16_t *refused : {u"^", u";^", u"^;", u"^^"}) {
        EXPECT_EQ(utf8(m.setSeparator(refused).value_or(u"")), utf8(kCaretSeparator)) << utf8(refused);
        EXPECT_EQ(utf8(m.rows()[0][kDS12Separator]), "^;") << utf8(refused);
    }
    EXPECT_FALSE(m.changed());
    EXPECT_FALSE(m.setSeparator(u" :"));
    for (const auto &r : m.rows()) EXPECT_EQ(utf8(r[kDS12Separator]), "^:");
    EXPECT_EQ(utf8(m.separatorShown()), " :");

    // the last row dragged to the top: 1, every other row one more
    PrintOrderModel d;
    d.load(table());
    const std::u16string lastKey = d.rows()[133][kDS12Order];
    d.moveRow(133, 0);
    EXPECT_EQ(d.rows()[0][kDS12Order], lastKey);
    EXPECT_EQ(utf8(d.rows()[0][kDS12PrintOrder]), "1");
    for (int i = 1; i < 134; ++i) EXPECT_EQ(utf8(d.rows()[i][kDS12PrintOrder]), std::to_string(i + 1));
    EXPECT_TRUE(d.changed());
    d.reset();
    EXPECT_FALSE(d.changed());
    EXPECT_NE(d.rows()[0][kDS12Order], lastKey);
}

TEST(PrintOrder, SaveStopsAtRefusedRow) {
    struct Case {
        int refuseAt;
        size_t sent;
        bool printAfter;
        std::string error;
    };
    const Case cases[] = {{-1, 134, false, ""}, {1, 2, true, "Row locked"}};
    for (const Case &c : cases) {
        PrintOrderModel m;
        m.load(table());
        m.setPrintsDefault(false);
        LabelState label;
        label.gPrintDefaultTestMsg = true;
        Recorder rec{{}, c.refuseAt};
        EXPECT_EQ(utf8(m.save(false, label, std::ref(rec))), c.error);
        ASSERT_EQ(rec.sent.size(), c.sent);
        for (const auto &r : rec.sent) EXPECT_EQ(utf8(r[kDS12UseBuilder]), "F");
        EXPECT_EQ(rec.sent[0].size(), static_cast<size_t>(kDS12ColumnCount));
        EXPECT_EQ(label.gPrintDefaultTestMsg, c.printAfter);
        EXPECT_EQ(m.changed(), c.refuseAt >= 0);
    }
}

TEST(TestTexts, GridRowsAndEditing) {
    TestTextModel m;
    m.load(table());
    const TStringArray &last = m.rows()[133];  // DS12Order sort: the "17" row last
    EXPECT_EQ(utf8(TestTextModel::gridRow(last)[kTcDS12Order]), "17,18 (01,02)");
    EXPECT_EQ(utf8(TestTextModel::gridRow(m.rows()[0])[kTcDS12Order]), "1");
    const bool only1718[kTcCount] = {false, true, false, true, false, false, false, false};
    const bool all[kTcCount] = {false, true, true, true, true, true, false, false};
    for (int c = 0; c < kTcCount; ++c) {
        EXPECT_EQ(TestTextModel::editable(last, c), only1718[c]) << c;
        EXPECT_EQ(TestTextModel::editable(m.rows()[0], c), all[c]) << c;
    }
    EXPECT_FALSE(m.setText(133, kTcPos, u"x"));
    EXPECT_FALSE(m.changed());
    std::u16string error;
    EXPECT_FALSE(m.setText(0, kTcPos, u"a\"b", &error));
    EXPECT_EQ(utf8(error), "The double quote (\") is a reserved character and is not permitted.");
    EXPECT_TRUE(m.setText(0, kTcAKA, u"Other"));
    EXPECT_TRUE(m.changed());

    Recorder rec;
    EXPECT_EQ(utf8(m.save(std::ref(rec))), "");
    ASSERT_EQ(rec.sent.size(), 1u);
    EXPECT_EQ(rec.sent[0].size(), static_cast<size_t>(kDS12ColumnCount));
    EXPECT_EQ(utf8(rec.sent[0][kDS12AKA]), "Other");
    // the row saved is the row as read now: a second Save sends nothing
    EXPECT_EQ(utf8(m.save(std::ref(rec))), "");
    EXPECT_EQ(rec.sent.size(), 1u);
}

// What was saved stays saved: a search or Clear shows it, and the next Save
// of another text of that row sends the saved text with it, not the one it
// replaced.  A row the server refused stays unsaved.
TEST(TestTexts, SavedRowsOutliveSearchAndClear) {
    const struct {
        const char *name;
        std::function<void(TestTextModel &)> between;
    } cases[] = {
        {"search", [](TestTextModel &m) { EXPECT_TRUE(m.search(u"antigen 0")); }},
        {"clear", [](TestTextModel &m) { m.clear(); }},
    };
    for (const auto &c : cases) {
        TestTextModel m;
        m.load(table());
        ASSERT_TRUE(m.setText(0, kTcPos, u"C POS A"));
        Recorder rec;
        ASSERT_EQ(utf8(m.save(std::ref(rec))), "");
        c.between(m);
        EXPECT_FALSE(m.changed()) << c.name;
        EXPECT_EQ(utf8(m.rows()[0][kDS12TextPos]), "C POS A") << c.name;
        ASSERT_TRUE(m.setText(0, kTcNeg, u"C NEG A"));
        ASSERT_EQ(utf8(m.save(std::ref(rec))), "");
        ASSERT_EQ(rec.sent.size(), 2u) << c.name;
        EXPECT_EQ(utf8(rec.sent[1][kDS12TextPos]), "C POS A") << c.name;
        EXPECT_EQ(utf8(rec.sent[1][kDS12TextNeg]), "C NEG A") << c.name;
    }
    // Two rows changed, the second refused: only the first counts as saved.
    TestTextModel m;
    m.load(table());
    ASSERT_TRUE(m.setText(0, kTcAKA, u"one"));
    ASSERT_TRUE(m.setText(1, kTcAKA, u"two"));
    Recorder refusing{{}, 1};
    EXPECT_EQ(utf8(m.save(std::ref(refusing))), "Row locked");
    EXPECT_TRUE(m.changed());
    Recorder rec;
    EXPECT_EQ(utf8(m.save(std::ref(rec))), "");
    ASSERT_EQ(rec.sent.size(), 1u);
    EXPECT_EQ(utf8(rec.sent[0][kDS12AKA]), "two");
}

// The grid's cells take as many characters as the table's columns hold.
TEST(TestTexts, CellLimitsAreTheTableWidths) {
    const std::string definition = kDS12TestTextDefinition;
    auto width = [&](const std::string &column) {
        const size_t at = definition.find("\n" + column + ",C,");
        if (at == std::string::npos) return -1;
        return std::stoi(definition.substr(at + column.size() + 4));
    };
    const struct {
        int gridColumn;
        const char *tableColumn;
    } cases[] = {{kTcAKA, "AKA"}, {kTcPos, "TextPos"}, {kTcNeg, "TextNeg"}, {kTcNT, "TextNT"}, {kTcNI, "TextNI"}};
    for (const auto &c : cases) EXPECT_EQ(testTextLimit(c.gridColumn), width(c.tableColumn)) << c.tableColumn;
    EXPECT_EQ(testTextLimit(kTcAKA), 30);
    EXPECT_EQ(testTextLimit(kTcPos), 20);
    EXPECT_EQ(testTextLimit(kTcName), 0);
}

TEST(TestTexts, SearchAndSort) {
    TestTextModel m;
    m.load(table());
    EXPECT_TRUE(m.search(u"fy"));
    ASSERT_EQ(m.rows().size(), 2u);  // "Fya" by name, "FY(b)" by its other name
    EXPECT_FALSE(m.search(u"zzz"));
    EXPECT_EQ(m.rows().size(), 2u);  // the previous list stays
    EXPECT_TRUE(m.search(u" "));
    EXPECT_EQ(m.rows().size(), 134u);
    m.sort(TextSort::kPrintOrder);
    EXPECT_EQ(utf8(m.rows()[0][kDS12PrintOrder]), "1");
    m.sort(TextSort::kAlphabetical);
    EXPECT_EQ(utf8(m.rows()[0][kDS12Name]), "Antigen 0");
    EXPECT_EQ(utf8(m.rows()[1][kDS12Name]), "Antigen 1");
    EXPECT_EQ(utf8(m.rows()[133][kDS12Name]), "Fya");
}

// After the texts were maintained only a message that is still the default
// text of a red-cell-antigen code is built again; an operator's own text and
// other structures keep theirs.
TEST(TestTexts, RenewedDefaultText) {
    struct Case {
        bool print, active;
        std::u16string code;
        std::string message;
    };
    const Case cases[] = {
        {true, true, u"=\\400000000000000000", "new =\\400000000000000000"},
        {true, false, u"=\\400000000000000000", "old"},  // typed by the operator
        {false, true, u"=\\400000000000000000", "old"},  // default texts switched off
        {true, true, u"&{010207085800000400", "old"},
        {true, true, u"", "old"},
    };
    for (const Case &c : cases) {
        LabelState label;
        label.gPrintDefaultTestMsg = c.print;
        label.gDefaultTestMsgActive = c.active;
        label.gTestCode = c.code;
        label.gTestMessage = u"old";
        renewDefaultTestText(label, [](std::u16string_view code) { return u"new " + std::u16string(code); });
        EXPECT_EQ(utf8(label.gTestMessage), c.message) << utf8(c.code);
    }
}
