// The red-cell-antigen default test text builder, shared by the library and
// the client: fixtures of "DS12TestText" rows and the texts they must give.
#include "common/rca_test_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cv {
namespace {

// One row: position, the four digit lists, antigen flag, the four texts,
// print order; separator and switch only matter in the first row.
DS12Row row(const std::string &pos, const std::string &positive, const std::string &negative,
            const std::string &antigen, const std::string &textPos, const std::string &textNeg,
            const std::string &order, const std::string &sep = ";^", const std::string &use = "T") {
    DS12Row r(kDS12ColumnCount);
    r[kDS12PosInDS12] = pos;
    r[kDS12Positive] = positive;
    r[kDS12Negative] = negative;
    r[kDS12NT] = "2";
    r[kDS12NI] = "9";
    r[kDS12Antigen] = antigen;
    r[kDS12TextPos] = textPos;
    r[kDS12TextNeg] = textNeg;
    r[kDS12TextNT] = "";
    r[kDS12TextNI] = "";
    r[kDS12PrintOrder] = order;
    r[kDS12Separator] = sep;
    r[kDS12UseBuilder] = use;
    return r;
}

// Positions 1 and 2 are first-line antigens, 3 and 4 second-line ones, 17
// the pair; print orders interleave them.
std::vector<DS12Row> fixture(const std::string &sep = ";^") {
    return {row("1", "1", "0", "T", "C+", "C-", "2", sep), row("2", "1", "0", "T", "E+", "E-", "1", sep),
            row("3", "1", "0", "F", "K+", "K neg", "4", sep), row("4", "1", "0", "F", "Fya+", "Fya neg", "3", sep),
            row("17", "", "00,01", "F", "CMV pos", "CMV neg", "5", sep)};
}

// C+, E-, K+, Fya neg, pair 00.
const std::string kDigits = "101000000000000000";
const std::string kCode = "=\\" + kDigits + "X";

TEST(DS12TestText, SeparatorVariants) {
    struct Case {
        std::string sep, expected;
    } cases[] = {
        {";^", "E-; C+|Fya neg; K+; CMV neg"},
        {"^;^", "E- ; C+|Fya neg; K+; CMV neg"},
        {",", "E-,C+|Fya neg, K+, CMV neg"},
        // A blank separator trims to nothing: the trailing blank stays.
        {"^", "E- C+|Fya neg K+ CMV neg "},
        {"", "E-C+|Fya neg K+ CMV neg "},
    };
    for (const Case &c : cases) EXPECT_EQ(buildDS12DefaultTestMessage(kCode, fixture(c.sep)), c.expected) << c.sep;
}

TEST(DS12TestText, CodeForms) {
    const auto rows = fixture();
    const std::string text = "E-; C+|Fya neg; K+; CMV neg";
    EXPECT_EQ(buildDS12DefaultTestMessage(kDigits, rows), text);
    EXPECT_EQ(buildDS12DefaultTestMessage("=\\" + kDigits, rows), text);
    EXPECT_EQ(buildDS12DefaultTestMessage(kDigits + "1234567", rows), text);  // 25 digits: the first 18
    EXPECT_EQ(buildDS12DefaultTestMessage(kDigits.substr(0, 17), rows), kDS12ShortError);
    EXPECT_EQ(buildDS12DefaultTestMessage("10100000000000000A", rows), kDS12NumericError);
    // "=\" and 17 digits is not shortened: its first 18 hold the identifier.
    EXPECT_EQ(buildDS12DefaultTestMessage("=\\" + kDigits.substr(0, 17), rows), kDS12NumericError);
    EXPECT_EQ(buildDS12DefaultTestMessage("", rows), kDS12ShortError);
}

TEST(DS12TestText, PairPositions) {
    const auto rows = fixture();
    EXPECT_EQ(buildDS12DefaultTestMessage("1010000000000000"
                                          "01",
                                          rows),
              "E-; C+|Fya neg; K+; CMV neg");
    EXPECT_EQ(buildDS12DefaultTestMessage("1010000000000000"
                                          "11",
                                          rows),
              "E-; C+|Fya neg; K+; CMV pos");
}

TEST(DS12TestText, LinesAndEmptyTexts) {
    auto onlyFirst = fixture();
    for (auto &r : onlyFirst) r[kDS12Antigen] = "T";
    // Positions 3, 4 and 17 join the first line; no "|" after it.
    EXPECT_EQ(buildDS12DefaultTestMessage(kCode, onlyFirst), "E-; C+; Fya neg; K+; CMV neg");

    auto noFirst = fixture();
    for (auto &r : noFirst) r[kDS12Antigen] = "F";
    EXPECT_EQ(buildDS12DefaultTestMessage(kCode, noFirst), "E-; C+; Fya neg; K+; CMV neg");

    auto emptyText = fixture();
    emptyText[0][kDS12TextPos] = "";  // C+ is skipped, without a separator
    emptyText[3][kDS12TextNeg] = "";
    EXPECT_EQ(buildDS12DefaultTestMessage(kCode, emptyText), "E-|K+; CMV neg");

    auto trailing = fixture();
    trailing[0][kDS12TextPos] = "C+ ;";  // the first line's own ";" is cut
    EXPECT_EQ(buildDS12DefaultTestMessage(kCode, trailing), "E-; C+ |Fya neg; K+; CMV neg");
}

TEST(DS12TestText, OrderTiesAndBrokenOrders) {
    auto ties = fixture();
    for (auto &r : ties) r[kDS12PrintOrder] = "7";
    // Equal orders keep the order the fragments were made: position order.
    EXPECT_EQ(buildDS12DefaultTestMessage(kCode, ties), "C+; E-|K+; Fya neg; CMV neg");

    // A print order that is no whole number sorts after the whole numbers of
    // its line instead of failing the text.
    auto broken = fixture();
    broken[1][kDS12PrintOrder] = "x";
    broken[2][kDS12PrintOrder] = "";
    EXPECT_EQ(buildDS12DefaultTestMessage(kCode, broken), "C+; E-|Fya neg; CMV neg; K+");
}

TEST(DS12TestText, SwitchAndMissingRows) {
    EXPECT_EQ(buildDS12DefaultTestMessage(kCode, {}), "");
    auto off = fixture();
    off[0][kDS12UseBuilder] = "F";
    EXPECT_EQ(buildDS12DefaultTestMessage(kCode, off), "");
    EXPECT_EQ(buildDS12DefaultTestMessage("bad", off), "");  // switched off before the code is looked at
    // Only the first row's switch and separator count.
    auto later = fixture();
    later[1][kDS12UseBuilder] = "F";
    later[1][kDS12Separator] = "/";
    EXPECT_EQ(buildDS12DefaultTestMessage(kCode, later), "E-; C+|Fya neg; K+; CMV neg");
    // Short rows read missing cells as empty.
    std::vector<DS12Row> shortRows = {{"", "", "", "1", "1"}};
    EXPECT_EQ(buildDS12DefaultTestMessage(kCode, shortRows), "");
}

TEST(DS12TestText, SeveralListsAndTheFragmentLimit) {
    // A digit named by two lists adds two fragments.
    std::vector<DS12Row> rows = {row("1", "1", "1", "F", "a", "b", "1")};
    EXPECT_EQ(buildDS12DefaultTestMessage(kCode, rows), "a; b");

    std::vector<DS12Row> many(200, row("1", "1", "0", "F", "x", "y", "1", "^"));
    const std::string text = buildDS12DefaultTestMessage(kCode, many);
    std::string expected;
    for (int i = 0; i < kDS12MaxFragments; ++i) expected += "x ";
    EXPECT_EQ(text, expected);
}

TEST(DS12Helpers, ArraySortIsStable) {
    std::vector<DS12Row> rows = {{"b", "10"}, {"a", "9"}, {"C", "x"}, {"d", "9"}, {"e", "-1"}};
    arraySort(rows, 1, true);
    std::vector<std::string> order;
    for (auto &r : rows) order.push_back(r[0]);
    EXPECT_EQ(order, (std::vector<std::string>{"e", "a", "d", "b", "C"}));
    arraySort(rows, 0, false);
    order.clear();
    for (auto &r : rows) order.push_back(r[0]);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "C", "d", "e"}));
}

TEST(DS12Helpers, CheckFormatMasks) {
    struct Case {
        const char *text, *mask;
        bool ok;
    } cases[] = {
        {"123", "999", true},  {"12a", "999", false}, {"12", "999", false}, {"aB", "Ab", false},
        {"aB", "AB", true},    {"aB", "bB", true},    {"x9", "09", true},   {"Z9", "ZZ", true},
        {"z9", "ZZ", false},   {"z9", "zz", true},    {"#1", "*9", true},   {"-1", "\\-9", true},
        {"+1", "\\-9", false}, {"12", "9-9", false},  {"1", "", false},     {"", "", true},
    };
    for (const Case &c : cases) EXPECT_EQ(checkFormat(c.text, c.mask), c.ok) << c.text << " " << c.mask;
}

TEST(DS12Helpers, ReplaceAndWholeNumbers) {
    EXPECT_EQ(ReplaceStr("^;^", "^", " "), " ; ");
    EXPECT_EQ(ReplaceStr("aaa", "aa", "b"), "ba");
    EXPECT_EQ(ReplaceStr("abc", "", "x"), "abc");
    long long v = 0;
    EXPECT_TRUE(parseWholeNumber(" 12 ", &v));
    EXPECT_EQ(v, 12);
    EXPECT_TRUE(parseWholeNumber("-3", &v));
    EXPECT_EQ(v, -3);
    for (const char *bad : {"", "-", "1.5", "x", "1234567890123456789"}) EXPECT_FALSE(parseWholeNumber(bad, &v)) << bad;
}

}  // namespace
}  // namespace cv
