/*
 * Checks the PILF tokenizer and the helpers built on it. GetPILFCmd reads one command from the
 * front of a string_view, moving the view past it. It stores the command's code, numbers and
 * string in an IntLStruct and the characters it used in a text string, and returns 0 or an error
 * number. PilfReader feeds the list's lines through it in order, pilfMarksLabel judges from the
 * commands whether a label gets any mark, and PilfLineList is a fixed-size line list that begins
 * with "~FB".
 */
#include "library/printing/pilf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cv {
namespace {

// One table row: the input, the expected return and each IntLStruct field checked, then what
// should be left of the input and the text the call reports as used.
struct TokenCase {
    const char *line;
    int32_t result;
    int32_t cmd;
    double a, b, c;
    int32_t intA;
    const char *valS;
    const char *rest;
    const char *cmdText;
};

// Lets gtest show a row as its quoted input, with bytes below 0x20 written as hex escapes so line
// ends and control bytes stay visible in failure output.
void PrintTo(const TokenCase &tc, std::ostream *os) {
    *os << '"';
    for (const char *p = tc.line; *p; ++p) {
        if (static_cast<unsigned char>(*p) < 0x20) *os << "\\x" << std::hex << int(*p) << std::dec;
        else *os << *p;
    }
    *os << '"';
}

class GetPILFCmdTable : public ::testing::TestWithParam<TokenCase> {};

// Output fields are seeded with "stale" and 77 first, so rows that expect an empty string or 0
// show that each call resets ValS and IntA and replaces the text rather than adding to it.
TEST_P(GetPILFCmdTable, ReadsOneCommand) {
    const TokenCase &tc = GetParam();
    std::string_view line = tc.line;
    std::string text = "stale";
    IntLStruct cmd;
    cmd.ValS = "stale";
    cmd.IntA = 77;
    // Errors keep what was read before the failure: "~AO5" returns 4 with ValA 5, and "~BX5,6"
    // returns 5 with 5 and 6 stored.
    EXPECT_EQ(GetPILFCmd(line, text, cmd), tc.result);
    EXPECT_EQ(cmd.Cmd, tc.cmd);
    EXPECT_DOUBLE_EQ(cmd.ValA, tc.a);
    EXPECT_DOUBLE_EQ(cmd.ValB, tc.b);
    EXPECT_DOUBLE_EQ(cmd.ValC, tc.c);
    EXPECT_EQ(cmd.IntA, tc.intA);
    EXPECT_EQ(cmd.ValS, tc.valS);
    EXPECT_EQ(line, tc.rest);
    EXPECT_EQ(text, tc.cmdText);
}

// Rows are named Case<index> because the inputs hold characters gtest does not allow in names.
// From the rows: a word matches in any case and comes back in capitals ("~fb" gives "~FB"), the
// sign of ~RT is dropped, ~GS values are truncated (30.9 gives 30), and ~PN beyond int32 stops at
// 2147483647. An unclosed "{" or "(" takes the rest of the line. Control bytes after a command are
// used up with it, but the blank after them stays in the rest.
INSTANTIATE_TEST_SUITE_P(
    Commands, GetPILFCmdTable,
    ::testing::Values(
        // Words, case and the sorted table.
        TokenCase{"~fb", 0, kPilfFB, 0, 0, 0, 0, "", "", "~FB"},
        TokenCase{"~FB~RT90~AO1.5,2", 0, kPilfFB, 0, 0, 0, 0, "", "~RT90~AO1.5,2", "~FB"},
        TokenCase{"~RT90~AO1.5,2", 0, kPilfRT, 0, 0, 0, 90, "", "~AO1.5,2", "~RT90"},
        TokenCase{"~AO1.5,2", 0, kPilfAO, 1.5, 2, 0, 0, "", "", "~AO1.5,2"},
        TokenCase{"~ZP^XB}~FE", 0, kPilfZP, 0, 0, 0, 0, "^XB", "~FE", "~ZP^XB}"},
        TokenCase{"~CE~TE", 0, kPilfCE, 0, 0, 0, 0, "", "~TE", "~CE"},
        TokenCase{"~VL5,.3", 0, kPilfVL, 5, 0.3, 0, 0, "", "", "~VL5,.3"},
        TokenCase{"~BX10,20,0.5", 0, kPilfBX, 10, 20, 0.5, 0, "", "", "~BX10,20,0.5"},
        // Numbers.
        TokenCase{"~BW.25", 0, kPilfBW, 0.25, 0, 0, 0, "", "", "~BW.25"},
        TokenCase{"~HL50,0.2", 0, kPilfHL, 50, 0.2, 0, 0, "", "", "~HL50,0.2"},
        TokenCase{"~RX1.2.3", 0, kPilfRX, 1.2, 0, 0, 0, "", ".3", "~RX1.2"},
        TokenCase{".3", 9, kPilfNone, 0, 0, 0, 0, "", "", ".3"},
        TokenCase{"~RX.", 0, kPilfRX, 0, 0, 0, 0, "", "", "~RX."},
        TokenCase{"~RX5.~RY1", 0, kPilfRX, 5, 0, 0, 0, "", "~RY1", "~RX5."},
        TokenCase{"~RX007.50", 0, kPilfRX, 7.5, 0, 0, 0, "", "", "~RX007.50"},
        TokenCase{"~RT-90", 0, kPilfRT, 0, 0, 0, 90, "", "", "~RT-90"},
        TokenCase{"~AO~RX5", 0, kPilfAO, 0, 0, 0, 0, "", "~RX5", "~AO"},
        TokenCase{"~BH ~RX5", 0, kPilfBH, 5, 0, 0, 0, "", "", "~BH ~RX5"},
        TokenCase{"~PN99999999999", 0, kPilfPN, 0, 0, 0, 2147483647, "", "", "~PN99999999999"},
        // Symbologies.
        TokenCase{"~BScode128(x)", 0, kPilfBS, 0, 0, 0, kSymCode128, "", "(x)", "~BScode128"},
        TokenCase{"~BS DataMatrix", 0, kPilfBS, 0, 0, 0, kSymDataMatrix, "", "", "~BS DataMatrix"},
        TokenCase{"~BSQR", 6, kPilfBS, 0, 0, 0, 0, "", "", "~BSQR"},
        TokenCase{"~BSCODE~FB", 6, kPilfBS, 0, 0, 0, 0, "", "~FB", "~BSCODE"},
        TokenCase{"~BSCODE128X", 6, kPilfBS, 0, 0, 0, 0, "", "", "~BSCODE128X"},
        // Graphic symbols: height and width are optional.
        TokenCase{"~GS0", 0, kPilfGS, 0, 0, 0, 0, "", "", "~GS0"},
        TokenCase{"~GS1,30,40", 0, kPilfGS, 30, 40, 0, 1, "", "", "~GS1,30,40"},
        TokenCase{"~GS2,30.9,40.7", 0, kPilfGS, 30, 40, 0, 2, "", "", "~GS2,30.9,40.7"},
        TokenCase{"~GS", 0, kPilfGS, 0, 0, 0, 0, "", "", "~GS"},
        // Texts and data.
        TokenCase{"{a\\}b}", 0, kPilfText, 0, 0, 0, 0, "a}b", "", "{a\\}b}"},
        TokenCase{"{a\\\\b\\~c}", 0, kPilfText, 0, 0, 0, 0, "a\\b~c", "", "{a\\\\b\\~c}"},
        TokenCase{"{ab~RX1", 0, kPilfText, 0, 0, 0, 0, "ab", "~RX1", "{ab"},
        TokenCase{"(12\\3)", 0, kPilfBarCode, 0, 0, 0, 0, "12\\3", "", "(12\\3)"},
        TokenCase{"($B=%Ma00)~RY12.0", 0, kPilfBarCode, 0, 0, 0, 0, "$B=%Ma00", "~RY12.0", "($B=%Ma00)"},
        TokenCase{"{abc", 0, kPilfText, 0, 0, 0, 0, "abc", "", "{abc"},
        TokenCase{"{x}\r\n\x01 ~FE", 0, kPilfText, 0, 0, 0, 0, "x", " ~FE", "{x}"},
        TokenCase{"  \r\n{x}", 0, kPilfText, 0, 0, 0, 0, "x", "", "{x}"},
        // Errors and comments.
        TokenCase{"~AB", 2, kPilfNone, 0, 0, 0, 0, "", "", "~AB"},
        TokenCase{"~", 2, kPilfNone, 0, 0, 0, 0, "", "", "~"},
        TokenCase{"~F", 2, kPilfNone, 0, 0, 0, 0, "", "", "~F"},
        TokenCase{"~ABxyz{t}", 2, kPilfNone, 0, 0, 0, 0, "", "{t}", "~ABxyz"},
        TokenCase{"x~FB", 9, kPilfNone, 0, 0, 0, 0, "", "~FB", "x"},
        TokenCase{"~RX", 3, kPilfRX, 0, 0, 0, 0, "", "", "~RX"},
        TokenCase{"~RTabc", 3, kPilfRT, 0, 0, 0, 0, "", "", "~RTabc"},
        TokenCase{"~AO5", 4, kPilfAO, 5, 0, 0, 0, "", "", "~AO5"},
        TokenCase{"~BX5,6", 5, kPilfBX, 5, 6, 0, 0, "", "", "~BX5,6"},
        TokenCase{"*note~FB", 0, kPilfComment, 0, 0, 0, 0, "", "~FB", "*note"},
        TokenCase{"*", 0, kPilfComment, 0, 0, 0, 0, "", "", "*"},
        // Only blanks left: nothing to read, an empty rest.
        TokenCase{"  \r\n", 0, kPilfNone, 0, 0, 0, 0, "", "", ""}),
    [](const ::testing::TestParamInfo<TokenCase> &info) { return "Case" + std::to_string(info.index); });

// The loop runs until the view is empty, so each character of this formatter line must belong to
// some command; an error stops it with the offending text in the message, and the closing text
// leaves its contents in ValS.
TEST(GetPILFCmd, FormatterLineReadsAsItsCommands) {
    std::string_view line = "~RX3.5~RY1.5~BSCODE128~BW.25($B=%Ma00)~RY12.0~CW2.0~CH2.0~CP.2{Ma00}";
    std::vector<int32_t> codes;
    std::string text;
    IntLStruct cmd;
    while (!line.empty()) {
        ASSERT_EQ(GetPILFCmd(line, text, cmd), 0) << text;
        codes.push_back(cmd.Cmd);
    }
    EXPECT_EQ(codes, (std::vector<int32_t>{kPilfRX, kPilfRY, kPilfBS, kPilfBW, kPilfBarCode, kPilfRY,
                                           kPilfCW, kPilfCH, kPilfCP, kPilfText}));
    EXPECT_EQ(cmd.ValS, "Ma00");
}

// 400 digits are beyond double's range near 1.8e308, yet the call must still return 0; ValA only
// has to exceed 1e300, so an infinite value also passes.
TEST(GetPILFCmd, HugeValuesStayFinitelyHandled) {
    std::string big = "~RX" + std::string(400, '9');
    std::string_view line = big;
    std::string text;
    IntLStruct cmd;
    EXPECT_EQ(GetPILFCmd(line, text, cmd), 0);
    EXPECT_GT(cmd.ValA, 1e300);
}

// The fourth entry is empty, so "~RX9" after it is never read. Within a line the reader keeps
// calling the tokenizer, so "~RX1 {a}\r\n" yields two commands and its line end none.
TEST(PilfReader, WalksLinesUntilTheFirstEmptyOne) {
    std::vector<std::string> lines = {"~FB ", "~RX1 {a}\r\n", "*c", "", "~RX9"};
    PilfReader reader(lines);
    IntLStruct cmd;
    std::string text;
    int32_t result;
    std::vector<int32_t> codes;
    while (reader.next(cmd, text, result)) {
        ASSERT_EQ(result, 0);
        codes.push_back(cmd.Cmd);
    }
    EXPECT_EQ(codes, (std::vector<int32_t>{kPilfFB, kPilfRX, kPilfText, kPilfComment}));
    EXPECT_FALSE(reader.next(cmd, text, result));
}

// An unknown word still counts as a step: next returns true and reports the error in result, with
// the whole word and its digits in text.
TEST(PilfReader, StopsReportingAtAnError) {
    std::vector<std::string> lines = {"~FB", "~XY1~FE"};
    PilfReader reader(lines);
    IntLStruct cmd;
    std::string text;
    int32_t result;
    ASSERT_TRUE(reader.next(cmd, text, result));
    ASSERT_TRUE(reader.next(cmd, text, result));
    EXPECT_EQ(result, kPilfBadWord);
    EXPECT_EQ(text, "~XY1");
}

// What puts a mark on the label and what leaves it blank: settings, origins
// and the quantity alone print nothing.
TEST(PilfMarksLabel, OnlyPrintingElementsMark) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char *what;
        Lines lines;
        bool marks;
    };
    // Lines after "~FE" or after the first empty line are not looked at. Empty or blank texts and
    // empty bar-code data leave no mark, while a command the tokenizer refuses counts as one.
    const Case cases[] = {
        {"frame only", {"~FB", "~PN1~FE"}, false},
        {"origins and settings", {"~FB", "~RT0~AO0.00,0.00", "~RX1~RY2~CH3~CW2~BSCODE128~BH8", "~PN1~FE"}, false},
        {"empty and blank texts", {"~FB", "~RX1{}", "~RY2{  }", "~CB50{}~CE", "*a comment", "~PN1~FE"}, false},
        {"empty bar-code data", {"~FB", "~BSCODE128()", "~PN1~FE"}, false},
        {"a text", {"~FB", "~RX1{A}", "~PN1~FE"}, true},
        {"bar-code data", {"~FB", "~BSCODE128(=W1234)", "~PN1~FE"}, true},
        {"a box", {"~FB", "~BX10,10,.3", "~PN1~FE"}, true},
        {"a horizontal line", {"~FB", "~HL10,.3", "~PN1~FE"}, true},
        {"a vertical line", {"~FB", "~VL10,.3", "~PN1~FE"}, true},
        {"a reverse box", {"~FB", "~RB10,10", "~PN1~FE"}, true},
        {"a graphic symbol", {"~FB", "~GS2", "~PN1~FE"}, true},
        {"printer text", {"~FB", "~ZP^FO10,10^GB50,50,3^FS}", "~PN1~FE"}, true},
        {"a text after the end", {"~FB", "~PN1~FE", "~RX1{A}"}, false},
        {"a text after the first empty line", {"~FB", "", "~RX1{A}"}, false},
        {"a command the tokenizer refuses", {"~FB", "~XY1", "~PN1~FE"}, true},
    };
    for (const Case &c : cases) EXPECT_EQ(pilfMarksLabel(c.lines), c.marks) << c.what;
}

TEST(PilfLineList, PutNeverOverrunsTheList) {
    PilfLineList list(3);
    EXPECT_EQ(list[0], "~FB");
    int index = 1;
    EXPECT_TRUE(list.put(index, "~RT0~AO0.00,0.00"));
    EXPECT_TRUE(list.put(index, "{a}"));
    EXPECT_EQ(index, 3);
    EXPECT_FALSE(list.put(index, "{b}"));
    EXPECT_EQ(index, 3);
    EXPECT_TRUE(list.appendToPrevious(index, "~CE"));
    EXPECT_EQ(list[2], "{a}~CE");
    int zero = 0;
    EXPECT_FALSE(list.put(zero, "x"));
    EXPECT_EQ(list[0], "~FB");
    EXPECT_EQ(list.lines().size(), 3u);
}

}  // namespace
}  // namespace cv
