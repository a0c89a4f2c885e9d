/*
 * Tests the string helpers of common/str_funcs.h by their results alone: range predicates over
 * 1-based positions, whole-text checks, substring counting and finding, printable prefixes, byte
 * matching, trimming and two line-breaking routines. Table-driven tests run each case through the
 * helper and put the call in the failure message. wrapLine and wordWrap take the text by pointer,
 * so their tests check both the returned part and what is left in the text.
 */
#include "common/str_funcs.h"

#include <gtest/gtest.h>

namespace cv {
namespace {

TEST(StrFuncs, RangePredicates) {
    // A case names its predicate by fn, with a 1-based start and a count; the cases show a count
    // past the end is cut to the end, and a start before position 1 gives false.
    struct Case {
        const char *fn;
        std::string text;
        int start, count;
        bool want;
    } cases[] = {
        {"upper", "AB", 5, 2, true},     // nothing left to test
        {"upper", "", 1, 1, false},
        {"upper", "ABC", 1, 3, true},
        {"upper", "AbC", 1, 3, false},
        {"upper", "AbC", 3, 1, true},
        {"upper", "AB", 1, 0, false},   // ends before position 1 after the cut
        {"upper", "AB", 0, 1, false},    // ends before position 1
        {"upper", "ab", 0, 2, false},    // starts before the text
        {"upper", "AB", -5, 10, false},
        {"upper", "ABC", 2, 99, true},   // count cut at the end
        {"int", "12-3", 1, 4, false},
        {"int", "-123", 1, 4, true},
        {"int", "+1", 1, 2, true},
        {"int", "-", 1, 1, true},
        {"int", "1-", 2, 1, true},       // the sign may stand at the start of the range
        {"int", "1.0", 1, 3, false},
        {"int", "", 1, 1, false},
        {"int", "x12", 2, 2, true},
        {"num", "-12.5", 1, 5, true},
        {"num", "1.2.3", 1, 5, false},
        {"num", ".", 1, 1, true},
        {"num", "+", 1, 1, true},
        {"num", "+.", 1, 2, true},
        {"num", "1+", 1, 2, false},
        {"num", "12a", 1, 3, false},
        {"num", "12a", 1, 2, true},
        {"num", "9", 0, 3, false},
    };
    for (const auto &c : cases) {
        std::string fn = c.fn;
        // Any fn other than "upper" or "int" goes to isNumeric, so a mistyped name is quietly
        // tested as numeric.
        bool got = fn == "upper" ? isAlphaUpperCase(c.text, c.start, c.count)
                   : fn == "int" ? isInteger(c.text, c.start, c.count)
                                 : isNumeric(c.text, c.start, c.count);
        EXPECT_EQ(got, c.want) << fn << "('" << c.text << "', " << c.start << ", " << c.count << ")";
    }
    // The overloads without a range must agree with the range cases "-12.5", "1.2.3" and "12-3"
    // taken whole.
    EXPECT_TRUE(isNumeric("-12.5"));
    EXPECT_FALSE(isNumeric("1.2.3"));
    EXPECT_FALSE(isInteger("12-3"));
}

TEST(StrFuncs, WholeTextPredicates) {
    EXPECT_FALSE(isDigit(""));
    EXPECT_TRUE(isDigit("0123456789"));
    EXPECT_FALSE(isDigit("12 "));
    // A sign is not a digit, unlike for isInteger; the license cases that follow need at least
    // three characters, allowing only digits, "-", "_" and "/".
    EXPECT_FALSE(isDigit("-1"));
    EXPECT_FALSE(isLicenseNumber("12"));
    EXPECT_TRUE(isLicenseNumber("123"));
    EXPECT_TRUE(isLicenseNumber("1-2_3/4"));
    EXPECT_FALSE(isLicenseNumber("12a"));
    EXPECT_FALSE(isLicenseNumber("12 3"));
}

// The needle comes first; strPos gives the 1-based start of the first match or 0, e.g. "c" in
// "abcc" is 3, and an empty needle counts 0 and is found at 0.
TEST(StrFuncs, CountingAndFinding) {
    EXPECT_EQ(howMany("ab", "aabb"), 2);
    EXPECT_EQ(howMany("a", "banana"), 3);
    EXPECT_EQ(howMany("", "abc"), 0);
    EXPECT_EQ(howMany("a", ""), 0);
    EXPECT_EQ(howMany("xyz", "abc"), 0);
    EXPECT_EQ(strPos("b", "abc"), 2);
    EXPECT_EQ(strPos("abc", "abc"), 1);
    EXPECT_EQ(strPos("abcd", "abc"), 0);
    EXPECT_EQ(strPos("", "abc"), 0);
    EXPECT_EQ(strPos("B", "abc"), 0);
    EXPECT_EQ(strPos("c", "abcc"), 3);
}

// chrStr copies at most n characters and stops at the first outside ' ' to '~': NUL, 0x7f and 0xe9
// each end it.
TEST(StrFuncs, ChrStrStopsAtTheFirstUnprintable) {
    const char a[] = {'A', 'B', 'C', '\0', 'D'};
    EXPECT_EQ(chrStr(a, 5), "ABC");
    EXPECT_EQ(chrStr(a, 2), "AB");
    const char b[] = {'x', '\x7f', 'y'};
    EXPECT_EQ(chrStr(b, 3), "x");
    const char c[] = {'~', ' ', '\xe9'};
    EXPECT_EQ(chrStr(c, 3), "~ ");
    EXPECT_EQ(chrStr(c, 0), "");
}

TEST(StrFuncs, MyStrMatch) {
    EXPECT_TRUE(myStrMatch("abc", 3, "abc", 3));
    // The arrays differ only after a NUL yet match, so comparison ends at the first NUL; the last
    // case shows a NUL against a letter still differs.
    EXPECT_TRUE(myStrMatch("ab\0x", 4, "ab\0y", 4));
    EXPECT_FALSE(myStrMatch("abc", 3, "abd", 3));
    EXPECT_TRUE(myStrMatch("abc", 3, "ab", 2));  // equal over the shorter array
    EXPECT_FALSE(myStrMatch("ab\0", 3, "abc", 3));
}

// trimBoth drops control characters such as \x01 as well as blanks; testWrap is true for a text
// holding "|" or longer than the limit, false for one exactly at it.
TEST(StrFuncs, TrimAndTestWrap) {
    EXPECT_EQ(trimBoth("  \t a b \r\n"), "a b");
    EXPECT_EQ(trimBoth(" \x01 "), "");
    EXPECT_EQ(trimBoth(""), "");
    EXPECT_TRUE(testWrap("a|b", 10));
    EXPECT_TRUE(testWrap("abcdef", 5));
    EXPECT_FALSE(testWrap("abcde", 5));
}

TEST(StrFuncs, WrapLine) {
    // Each case gives the text and limit, the line wrapLine must cut off, the text it must leave
    // and whether more remains.
    struct Case {
        std::string text;
        int limit;
        std::string line, rest;
        bool more;
    } cases[] = {
        {"ABCDEF GHIJKLMN", 10, "ABCDEF", "GHIJKLMN", true},
        {"AB|CD", 10, "AB", "CD", true},
        {"|AB", 10, "AB", "", false},
        {"||AB", 10, "AB", "", false},
        {"AB|", 10, "AB", "", false},
        {"ABC", 3, "ABC", "", false},
        {"", 5, "", "", false},
        {"ABCDEFGHIJKL", 5, "ABCDE", "FGHIJKL", true},          // no break character
        {"AB,CDEFGH", 5, "AB,", "CDEFGH", true},                // punctuation stays on the line
        {"AB-CD-EF", 6, "AB-CD-", "EF", true},
        {" ABCDEFG", 5, " ", "ABCDEFG", true},                  // blank at position 1: kept as it is
        {"ABCDEFGHIJ|KL", 5, "ABCDE", "FGHIJ|KL", true},        // "|" beyond the limit
        {"ABC DEFGHIJ|K", 5, "ABC D", "EFGHIJ|K", true},        // "|" too far: cut at the limit
        {"ABCDEFG H|IJ", 6, "ABCDEF", "G H IJ", true},         // "|" below the limit becomes a blank
        {"ABCDEFG H|IJ", 5, "ABCDE", "FG H|IJ", true},         // "|" at the limit stays
        {"  AB  |CD", 10, "AB", "CD", true},
        {" |CD", 10, " ", "CD", true},                          // a single blank is kept
    };
    for (const auto &c : cases) {
        // line starts as "junk", so a case passes only if wrapLine overwrites it, even with "" for
        // an empty text.
        std::string text = c.text, line = "junk";
        bool more = wrapLine(&text, &line, c.limit);
        EXPECT_EQ(line, c.line) << "'" << c.text << "'";
        EXPECT_EQ(text, c.rest) << "'" << c.text << "'";
        EXPECT_EQ(more, c.more) << "'" << c.text << "'";
    }
}

TEST(StrFuncs, WrapLineAlwaysEnds) {
    for (int limit : {-1, 0, 1, 2, 7}) {
        std::string text = "A long|text, with; some+breaks-and   blanks||x", line;
        int rounds = 0;
        // The loop ends when wrapLine answers false or at 200 rounds; reaching 200 means the
        // wrapping never finished, which limits -1 and 0 would show.
        while (wrapLine(&text, &line, limit) && ++rounds < 200) {
        }
        EXPECT_LT(rounds, 200) << limit;
    }
}

TEST(StrFuncs, WordWrap) {
    struct Case {
        std::string text;
        double charWidth, avail;
        std::string first, rest;
        bool noBreak;
    } cases[] = {
        {"AAA BBB", 2, 10, "AAA", "BBB", false},
        {"AAA BBB", 1, 10, "AAA BBB", "", false},     // 7 * 0.9 < 10: all fits
        {"  AAA  ", 2, 10, "AAA", "", false},
        {"", 2, 10, "", "", false},
        {"AAAAAAAA", 2, 10, "", "AAAAAAAA", true},    // no blank to break at
        {"A B", 2, 0.5, "", "A B", true},             // narrower than one character
        {"AB CD", 0, 10, "AB CD", "", false},
        {"AB CD", 2, -1, "", "AB CD", true},
    };
    for (const auto &c : cases) {
        std::string text = c.text;
        // flag starts as the opposite of the expected value, so a wordWrap that never writes it
        // fails every case.
        bool flag = !c.noBreak;
        EXPECT_EQ(wordWrap(&text, c.charWidth, c.avail, &flag), c.first) << "'" << c.text << "'";
        EXPECT_EQ(text, c.rest) << "'" << c.text << "'";
        EXPECT_EQ(flag, c.noBreak) << "'" << c.text << "'";
    }
}

}  // namespace
}  // namespace cv
