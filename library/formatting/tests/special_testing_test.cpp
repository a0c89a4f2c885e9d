// The red-cell-antigen default text read through the table engine, and the
// reverse-print boxes of the stand-alone antigen letters.
#include "library/formatting/special_testing.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "library/formatting/expiration.h"
#include "library/formatting/tests/formatter_test_util.h"
#include "library/printing/sato.h"
#include "library/printing/zebra.h"
#include "library/storage/result_codes.h"
#include "library/storage/table.h"
#include "platform/event_log.h"

namespace cv {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Builds a DS12TestText table in a temporary home directory through the PliSAM calls, then checks
// what getDS12TesText and getDS12DefaultTestMessage make of it, how FmtNewExp prints that default
// text with reverse-print boxes, and how reversePrintMarks and RevPrintCKS pick and box the
// stand-alone antigen letters. Row holds one table row's per-antigen columns. The fixture's create
// writes each Row with fixed NT and NI values and a shared Separator and UseBuilder. SetUp must
// run first, because create writes under home_ plus "Data/". The fixture's event sink collects the
// library's warnings so tests can count them.
struct Row {
    int order;
    std::string pos, positive, negative, antigen, textPos, textNeg, printOrder;
};

class DS12Table : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, so the template must be a writable array
        // and not a string literal; a null return stops the test before any path is built.
        char tmpl[] = "/tmp/cv_ds12_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        // The trailing slash matters because create appends "Data/" straight onto home_.
        home_ = std::string(tmpl) + "/";
        fs::create_directories(home_ + "Data");
        // Every warning the code under test logs is pushed into warnings_, so SwitchedOffOrMissing
        // can count one warning per missing or empty table.
        setEventSinkForTesting([this](const std::string &w) { warnings_.push_back(w); });
    }
    void TearDown() override {
        // The sink is cleared before the directory is removed, because the lambda captures this
        // fixture and must not outlive it.
        setEventSinkForTesting({});
        fs::remove_all(home_);
    }
    // use fills UseBuilder; "F" switches the default text off, as SwitchedOff shows.
    void create(const std::vector<Row> &rows, const std::string &sep = ";^", const std::string &use = "T") {
        const std::string data = home_ + "Data/";
        ASSERT_EQ(PliSAM_TableCreate(data, kDS12TestTextDefinition), PL_NOERROR) << PliSAM_GetLastError();
        int h = PliSAM_TableOpen(data, "DS12TestText");
        ASSERT_GT(h, 0);
        for (const Row &r : rows) {
            ASSERT_EQ(PliSAM_NewRow(h), PL_NOERROR);
            // Pairing each column name with its value lets a single loop set them all; NT and NI
            // are the same in every row.
            const std::pair<const char *, std::string> cols[] = {{"DS12Order", std::to_string(r.order)},
                                                                 {"PosInDS12", r.pos},
                                                                 {"Positive", r.positive},
                                                                 {"Negative", r.negative},
                                                                 {"NT", "2"},
                                                                 {"NI", "9"},
                                                                 {"Antigen", r.antigen},
                                                                 {"TextPos", r.textPos},
                                                                 {"TextNeg", r.textNeg},
                                                                 {"PrintOrder", r.printOrder},
                                                                 {"Separator", sep},
                                                                 {"UseBuilder", use}};
            for (const auto &[name, value] : cols) ASSERT_EQ(PliSAM_SetColumn(h, name, value), PL_NOERROR) << name;
            // The row is first staged with NewRow, then filled column by column, and only
            // committed by RowAdd.
            ASSERT_EQ(PliSAM_RowAdd(h), PL_NOERROR) << PliSAM_GetLastError();
        }
        PliSAM_TableClose(h);
    }
    std::string home_;
    std::vector<std::string> warnings_;
};

// Added out of key order: the engine hands them back by DS12Order, 10
// after 2 (an integer key), so the first row's separator is that of key 1.
const std::vector<Row> kRows = {{10, "17", "", "00,01", "F", "CMV pos", "CMV neg", "5"},
                                {2, "2", "1", "0", "T", "E+", "E-", "1"},
                                {1, "1", "1", "0", "T", "c+", "c-", "2"},
                                {4, "4", "1", "0", "F", "Fya+", "Fya neg", "3"},
                                {3, "3", "1", "0", "F", "k+", "k-", "4"}};
const std::string kCode = "=\\101000000000000000X";

TEST_F(DS12Table, DefaultTextFromTheTable) {
    create(kRows);
    // Rows come back sorted by DS12Order as integers: "1" first and "10" last, although 10 was
    // added first and would sort before "2" as text.
    auto rows = getDS12TesText(home_);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 5u);
    EXPECT_EQ((*rows)[0][kDS12Order], "1");
    EXPECT_EQ((*rows)[4][kDS12Order], "10");
    EXPECT_EQ((*rows)[0][kDS12Separator], ";^");
    // The texts follow PrintOrder (E, c, Fya, k, CMV) rather than DS12Order.
    EXPECT_EQ(getDS12DefaultTestMessage(kCode, home_), "E-; c+|Fya neg; k+; CMV neg");
    // A code that is too short, and one holding a non-digit, each get the library's own error text
    // instead of an empty string.
    EXPECT_EQ(getDS12DefaultTestMessage("=\\1010", home_), kDS12ShortError);
    EXPECT_EQ(getDS12DefaultTestMessage("10100000000000000a", home_), kDS12NumericError);
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(DS12Table, SwitchedOffOrMissing) {
    // With no table yet the message is empty and exactly one warning is logged.
    EXPECT_EQ(getDS12DefaultTestMessage(kCode, home_), "");
    EXPECT_EQ(warnings_.size(), 1u);
    // An empty table likewise gives an empty message and adds a second warning.
    create({});
    EXPECT_EQ(getDS12DefaultTestMessage(kCode, home_), "");
    EXPECT_EQ(warnings_.size(), 2u);
}

TEST_F(DS12Table, SwitchedOff) {
    create(kRows, ";^", "F");
    EXPECT_EQ(getDS12DefaultTestMessage(kCode, home_), "");
}

// The expiration quadrant prints the default text of a red-cell code with
// no message, and boxes the stand-alone antigen letters when asked.
TEST_F(DS12Table, ExpirationPrintsTheDefaultText) {
    std::vector<Row> rows = kRows;
    // A sixth text, with PrintOrder 6, is long enough to spill onto a third printed line.
    rows.push_back({5, "5", "1", "0", "F", "Jka+ antigen present", "Jka neg", "6"});
    create(rows);
    GlobalStruct g;
    g.gHomeDir = home_;
    // gReversePrint makes FmtNewExp add a box line after each text line for that line's
    // stand-alone antigen letters.
    g.gReversePrint = true;
    DateTimeStruct date{};
    test::setField(date.TestCode, "=\\101010000000000000X");
    FacilityStruct fac{};
    PilfLineList lines;
    int index = 1;
    ASSERT_EQ(FmtNewExp(3, 0, 0, 0, 0, lines, index, date, fac, "", g), kOk);
    const Lines out = test::written(lines, index);
    // "E-; c+|Fya neg; k+; CMV neg; Jka+ antigen present"
    const std::string p = "0.16666666";
    // The nine lines are: the symbol, two boxes after the first text line (c and +), two after the
    // second (k and +), and none after the last; "Jka+" is not a stand-alone letter.
    ASSERT_EQ(out.size(), 9u);
    EXPECT_EQ(out[1], "~RY18~RX3.5~BSCODE128~BW.25($B=\\^C101010000000000000)~RY28.5~CH1.9~CW1.9~CP" + p +
                          "{101010000000000000 [X]}");
    // The first line breaks where the message has its "|".
    EXPECT_EQ(out[2], "~RY31~RX.1~CW1.4~CH1.7~CP" + p + "{E-; c+}");
    // "c" and its "+" after "E-; ".
    EXPECT_EQ(out[3], "~RX" + fmtG(0.1 + ZebraTextWidth(1.4, 0.16666666, "E-; ")) + "~RY30.83~RB" +
                          fmtG(ZebraTextWidth(1.4, 0.16666666, "c")) + ",2.125");
    EXPECT_EQ(out[4].rfind("~RX", 0), 0u);
    EXPECT_EQ(out[5], "~RY33.5~RX.1~CW1.4~CH1.7~CP" + p + "{Fya neg; k+; CMV neg; Jka+ antigen}");
    EXPECT_EQ(out[6].rfind("~RX", 0), 0u);  // "k"
    EXPECT_EQ(out[7].rfind("~RX", 0), 0u);  // "+"
    EXPECT_EQ(out[8], "~RY36~RX.1~CW1.4~CH1.7~CP" + p + "{present}");
    EXPECT_EQ(g.gTestMessageBC, "=\\101010000000000000X");
}

TEST(ReversePrint, MarkedCharacters) {
    // "c+" is marked at 0 and 1, "k-" at 6 and 7, and "s" at 9; the capital "K+" at 3 and 4 is not
    // marked.
    EXPECT_EQ(reversePrintMarks("c+ K+ k- s"), (std::vector<size_t>{0, 1, 6, 7, 9}));
    EXPECT_TRUE(reversePrintMarks("Mia cs").empty());
    // Letters joined to other characters ("ac+", "ks", "s1") are not stand-alone, so nothing is
    // marked.
    EXPECT_TRUE(reversePrintMarks("ac+ ks s1").empty());
    // Parentheses count as word boundaries, so the s at index 1 is marked.
    EXPECT_EQ(reversePrintMarks("(s)"), (std::vector<size_t>{1}));
}

TEST(ReversePrint, BoxesForBothPrinterFamilies) {
    PilfLineList lines;
    int index = 1;
    LineWriter out(lines, index);
    RevPrintCKS(3, "", 1.8, 1.4, 0.2, 32.5, 0.1, 50, out);
    // Empty text writes nothing, so index stays at 1.
    EXPECT_EQ(index, 1);
    RevPrintCKS(3, "Mia s", 1.8, 1.4, 0.2, 32.5, 0.1, 50, out);
    RevPrintCKS(1, "Mia s", 1.8, 1.4, 0.2, 32.5, 0.1, 50, out);
    const Lines got = test::written(lines, index);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], "~RX" + fmtG(0.1 + ZebraTextWidth(1.4, 0.2, "Mia ")) + "~RY32.33~RB" +
                          fmtG(ZebraTextWidth(1.4, 0.2, "s")) + ",2.225");
    // The box for model 1 starts 0.17 further left and is 0.34 wider than the one for model 3.
    // With a height of 1.8 the box is 2.225 tall, and its y is 32.33, which is 0.17 above 32.5.
    EXPECT_EQ(got[1], "~RX" + fmtG(0.1 + SatoTextWidth(1.4, 0.2, "Mia ") - 0.17) + "~RY32.33~RB" +
                          fmtG(SatoTextWidth(1.4, 0.2, "s") + 0.34) + ",2.225");
}

TEST(ReversePrint, WideLinesAreMeasuredAtTheFittedWidth) {
    const std::string text = std::string(60, 'W') + " s";
    PilfLineList lines;
    int index = 1;
    LineWriter out(lines, index);
    // A line of 60 Ws does not fit width 50, so the box is measured at the fitted character width.
    // The origin is 0, so its x is just the width of the first 61 characters.
    RevPrintCKS(3, text, 1.8, 1.4, 0.2, 20, 0, 50, out);
    const double cw = ZFitChrW(50, 1.4, 0.2, text);
    ASSERT_LT(cw, 1.4);
    EXPECT_EQ(test::written(lines, index), (Lines{"~RX" + fmtG(ZebraTextWidth(cw, 0.2, text.substr(0, 61))) +
                                                  "~RY19.83~RB" + fmtG(ZebraTextWidth(cw, 0.2, "s")) + ",2.225"}));
}

}  // namespace
}  // namespace cv
