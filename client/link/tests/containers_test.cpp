/*
 * Tests the table and text helpers of containers.h against fixed inputs and the exact results they
 * must give. They cover entry masks, look-ups, filters, row edits, sorting, padding, replacement,
 * decimal range checks, escaping of reserved characters, day-of-year dates and lookup-list
 * parsing. The last group uses a fixture that builds a temporary "Data" tree on disk for file
 * loading and listing. Failing cases print the inputs through toWire so the message shows which
 * case broke.
 */
#include "client/link/containers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "testsupport/test_dirs.h"

namespace cv::client {
namespace {

// The cases show that a backslash makes the next mask character literal, that text and mask must
// be the same length ("N123" fails "\N9999"), and that only ASCII letters count as letters.
TEST(LinkCheckFormat, MasksUsedByTheEntryFields) {
    struct Case {
        std::u16string text, mask;
        bool pass;
    } cases[] = {
        {u"N1234", u"\\N9999", true},  {u"X1234", u"\\N9999", false}, {u"N123", u"\\N9999", false},
        {u"a", u"B", false},           {u"A", u"B", true},            {u"a", u"b", true},
        {u"7", u"Z", true},            {u"z", u"Z", false},           {u"z", u"z", true},
        {u"", u"", true},              {u"COM", u"\\C\\O\\M", true},  {u"CoM", u"\\C\\O\\M", false},
        {u"0", u"\\0", true},          {u"x", u"\\0", false},         {u"9A", u"A9", false},
        {u"b9", u"A9", true},          {u"q", u"0", true},            {u"-", u"0", false},
        {u"#", u"*", true},            {u"123456", u"999999", true},  {u"12345a", u"999999", false},
        {u"\u00C9", u"A", false},  // letters are ASCII only
    };
    for (const auto &c : cases)
        EXPECT_EQ(checkFormat(c.text, c.mask), c.pass)
            << toWire(c.text) << " against " << toWire(c.mask);
}

// lookUpValue ignores case and keeps the last matching row ("a" matches both rows, giving "2").
// The flag of the "First" and "Case" forms makes case count. A key that is not found, or a column
// the rows lack, gives "".
TEST(LinkLookUp, LastOrFirstRowWinsAndCaseRule) {
    TStringArray2D t = {{u"a", u"1"}, {u"A", u"2"}};
    EXPECT_EQ(lookUpValue(t, u"a", 0, 1), u"2");
    EXPECT_EQ(lookUpFirstValue(t, u"a", 0, 1, false), u"1");
    EXPECT_EQ(lookUpFirstValue(t, u"A", 0, 1, true), u"2");
    EXPECT_EQ(lookUpValueCase(t, u"A", 0, 1, true), u"2");
    EXPECT_EQ(lookUpValueCase(t, u"a", 0, 1, true), u"1");
    EXPECT_EQ(lookUpValue(t, u"b", 0, 1), u"");
    EXPECT_EQ(lookUpValue(t, u"a", 0, 5), u"");  // a column the rows do not have
}

// A plain value matches regardless of case. A leading "-" keeps the rows that do not match, empty
// cells included. A backslash makes a leading "-" literal, so "-\-x" drops only the cells "-x" and
// "-X". A bare "-" keeps every non-empty cell.
TEST(LinkFilterRows, NegationAndBackslashRule) {
    TStringArray2D t = {{u"x"}, {u"X"}, {u"y"}, {u"-x"}, {u"-X"}, {u""}};
    auto cells = [](const TStringArray2D &rows) {
        TStringArray out;
        for (const auto &r : rows) out.push_back(r[0]);
        return out;
    };
    EXPECT_EQ(cells(filterRows(t, 0, u"x")), (TStringArray{u"x", u"X"}));
    EXPECT_EQ(cells(filterRows(t, 0, u"-x")), (TStringArray{u"y", u"-x", u"-X", u""}));
    EXPECT_EQ(cells(filterRows(t, 0, u"\\-x")), (TStringArray{u"-x", u"-X"}));
    EXPECT_EQ(cells(filterRows(t, 0, u"-\\-x")), (TStringArray{u"x", u"X", u"y", u""}));
    EXPECT_EQ(cells(filterRows(t, 0, u"-")), (TStringArray{u"x", u"X", u"y", u"-x", u"-X"}));
    EXPECT_TRUE(filterRows(t, 0, u"q").empty());
    EXPECT_TRUE(filterRows({}, 0, u"x").empty());
}

// Every column and value pair must hold for a row to stay, with case ignored and "-2" negated.
// Lists of different sizes give an empty result plus the warning text.
TEST(LinkFilterArray, AllPairsAndMisuseWarning) {
    TStringArray2D t = {{u"a", u"1"}, {u"a", u"2"}, {u"b", u"1"}};
    EXPECT_EQ(filterArray(t, {0, 1}, {u"A", u"-2"}), (TStringArray2D{{u"a", u"1"}}));
    std::u16string warning;
    EXPECT_TRUE(filterArray(t, {0}, {u"a", u"1"}, &warning).empty());
    EXPECT_EQ(warning,
              u"Error in function filterArray: the size of the filterColumn set <> the size of "
              u"the filterValue set.");
}

// Removal compares with case. When every row goes, one row of empty cells as wide as the old rows
// remains, rather than an empty table.
TEST(LinkDeleteRows, RemovingEveryRowLeavesOneEmptyRow) {
    TStringArray2D t = {{u"a", u"1"}, {u"A", u"2"}};
    EXPECT_EQ(deleteRows(t, 0, u"a"), (TStringArray2D{{u"A", u"2"}}));  // case counts
    EXPECT_EQ(deleteRows({{u"a", u"1"}}, 0, u"a"), (TStringArray2D{{u"", u""}}));
}

// Rows are copied in the order the tables are given. A width mismatch gives an empty table, and
// the warning counts tables from 1 (tables 2 and 3 for the second and third).
TEST(LinkAppendArray, CopiesRowsAndWarnsOnWidthMismatch) {
    TStringArray2D a = {{u"1", u"2"}}, b = {{u"3", u"4"}, {u"5", u"6"}}, c = {{u"7"}};
    EXPECT_EQ(appendArray({a, b}), (TStringArray2D{{u"1", u"2"}, {u"3", u"4"}, {u"5", u"6"}}));
    std::u16string warning;
    EXPECT_TRUE(appendArray({a, b, c}, &warning).empty());
    EXPECT_EQ(warning,
              u"Error in function appendArray: the field count per record of array 2 is <> the "
              u"field count per record of array 3.");
}

// A numeric sort compares values, so "10" comes after "9". The sort returns the table it was
// given. One cell that is not a number sets ok to false and leaves the rows in their old order.
TEST(LinkArraySort, NumericTextAndStability) {
    TStringArray2D n = {{u"10"}, {u"9"}, {u"-1"}};
    arraySort(n, 0, true);
    EXPECT_EQ(n, (TStringArray2D{{u"-1"}, {u"9"}, {u"10"}}));
    TStringArray2D t = {{u"b", u"1"}, {u"A", u"2"}, {u"a", u"3"}};
    EXPECT_EQ(&arraySort(t, 0, false), &t);
    EXPECT_EQ(t, (TStringArray2D{{u"A", u"2"}, {u"a", u"3"}, {u"b", u"1"}}));
    TStringArray2D bad = {{u"2"}, {u"x"}, {u"1"}};
    bool ok = true;
    arraySort(bad, 0, true, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(bad, (TStringArray2D{{u"2"}, {u"x"}, {u"1"}}));
}

// Padding fills up to the width, in front or behind; a text longer than the width comes back
// whole, not cut.
TEST(LinkPadString, FrontBehindAndTooLong) {
    EXPECT_EQ(padString(u"7", 3, u'0', true), u"007");
    EXPECT_EQ(padString(u"ADMIN", 10, u' ', false), u"ADMIN     ");
    EXPECT_EQ(padString(u"ABCDEFGHIJK", 10, u' ', false), u"ABCDEFGHIJK");
}

// The search restarts after each change, so "a...b" becomes "a.0..b" and then "a.0.0.b". When the
// new text holds the old one, each original occurrence is replaced once. An empty old text leaves
// the text unchanged.
TEST(LinkReplaceStr, RepeatsUntilGoneAndAlwaysEnds) {
    struct Case {
        std::u16string text, oldText, newText, want;
    } cases[] = {
        {u"10..1", u"..", u".0.", u"10.0.1"},
        {u"a...b", u"..", u".0.", u"a.0.0.b"},
        {u"a|b|c", u"|", u"\r\n", u"a\r\nb\r\nc"},
        {u"x?y", u"?", u"____", u"x____y"},
        {u"aab", u"ab", u"b", u"b"},  // replacements create new occurrences
        {u"ab\x03", u"\x03", u"", u"ab"},
        // new holds old: replaced once each instead of forever
        {u"a.b.", u".", u"..", u"a..b.."},
        {u"aa", u"a", u"aa", u"aaaa"},
        {u"abc", u"", u"x", u"abc"},
    };
    for (const auto &c : cases) EXPECT_EQ(ReplaceStr(c.text, c.oldText, c.newText), c.want);
}

// Valid input is empty, or an optional sign, at most three integer digits and at most two
// decimals, with at least one digit somewhere. That is why "-", "." and "+." fail.
TEST(LinkDecimalRange, OffsetEdits) {
    for (auto ok : {u"", u"999.99", u"-999.99", u"+5", u"0", u".5", u"12.3", u"-.5", u"+999.99"})
        EXPECT_TRUE(checkDecimalRange(ok)) << toWire(ok);
    for (auto bad : {u"1000", u"-1000", u"1.234", u"1.2.3", u"12a", u"-", u".", u"+", u"a1", u"5-", u"+.", u"-."})
        EXPECT_FALSE(checkDecimalRange(bad)) << toWire(bad);
    EXPECT_EQ(kDecimalRangeMessage,
              u"The valid range is between -999.99 to 999.99 and can have up to two decimal places");
}

// Only the double quote counts for holdsReservedQuote; "|" and backslash do not.
TEST(LinkReservedChar, MessageAndQuoteTest) {
    EXPECT_EQ(reservedCharMessage(u'"', u"double quote"),
              u"The double quote (\") is a reserved character and is not permitted.");
    EXPECT_TRUE(holdsReservedQuote(u"a\"b"));
    EXPECT_FALSE(holdsReservedQuote(u"a|b\\"));
}

// The escape character goes before each reserved character, the backslash itself included.
TEST(LinkEscapeReserved, BackslashBeforeEachReserved) {
    EXPECT_EQ(escapeReserved(u"a|b\\c\"d", u'\\', {u"\\", u"|", u"\""}), u"a\\|b\\\\c\\\"d");
    EXPECT_EQ(countChar(u"a|b|c", u'|'), 2);
}

// Day 60 is 29 February only in leap years. The cases cover 1900 (not leap) and 2000 (leap). Day
// 0, and day 366 of a year that is not leap, return false.
TEST(LinkJulianDay, LeapYearsAndEnds) {
    struct Case {
        int dayOfYear, year, month, day;
    } cases[] = {{60, 2024, 2, 29}, {60, 2023, 3, 1}, {366, 2024, 12, 31}, {1, 2023, 1, 1},
                 {59, 2024, 2, 28}, {61, 2024, 3, 1}, {365, 2023, 12, 31}, {60, 1900, 3, 1},
                 {60, 2000, 2, 29}};
    for (const auto &c : cases) {
        int m = 0, d = 0;
        ASSERT_TRUE(JulianDayToCalendar(c.dayOfYear, c.year, &m, &d));
        EXPECT_EQ(m, c.month) << c.dayOfYear << "/" << c.year;
        EXPECT_EQ(d, c.day) << c.dayOfYear << "/" << c.year;
    }
    int m, d;
    EXPECT_FALSE(JulianDayToCalendar(366, 2023, &m, &d));
    EXPECT_FALSE(JulianDayToCalendar(0, 2023, &m, &d));
}

// Lines starting with "~" or "//", blank lines and trailing "//" comments are dropped. An unquoted
// field such as D becomes "". Inside quotes, a backslash escapes the next character and commas are
// kept. Both CRLF and LF end a line, and so does the end of the text. Every row is padded to the
// widest row's four fields.
TEST(LinkLookupList, FieldRules) {
    std::string text =
        "~ comment\r\n"
        "// comment too\r\n"
        "\"A\",\"B\\\"C\",D,\"E\"\r\n"
        "\"A\",\"B\" // trailing comment\r\n"
        "\r\n"
        "\"x\\\\y\",\"a,b\"\n"
        "\"one\"";
    auto t = parseLookupList(text);
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0], (TStringArray{u"A", u"B\"C", u"", u"E"}));
    EXPECT_EQ(t[1], (TStringArray{u"A", u"B", u"", u""}));
    EXPECT_EQ(t[2], (TStringArray{u"x\\y", u"a,b", u"", u""}));
    EXPECT_EQ(t[3], (TStringArray{u"one", u"", u"", u""}));
    // Windows-1252 bytes become their characters.
    EXPECT_EQ(parseLookupList("\"\x80\xE9\"")[0][0], u"\u20AC\u00E9");
}

// Builds Data/ABORh under a fresh temporary directory, with one lookup list and two format files
// whose extensions differ only in case.
class LinkDataFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_ / "Data" / "ABORh");
        std::ofstream(dir_ / "Data" / "ABORh" / "DonationType.txt") << "\"V\",\"Volunteer\"\r\n";
        std::ofstream(dir_ / "Data" / "ABORh" / "a.FMT") << "";
        std::ofstream(dir_ / "Data" / "ABORh" / "b.fmt") << "";
    }
    std::u16string dir() const { return fromWire(dir_.string()); }
    const cv::testing::TempDir temp_;  // its own: made by mkdtemp
    const std::filesystem::path dir_ = temp_.path();
};

// The name uses backslashes and is looked up under the base's "Data" folder, matching folder and
// file names regardless of case.
TEST_F(LinkDataFiles, LoadsWithBackslashesAndAnyCase) {
    std::u16string error;
    auto t = loadDataFile(u"abORH\\donationtype.TXT", dir(), &error);
    ASSERT_TRUE(t.has_value()) << toWire(error);
    EXPECT_EQ(*t, (TStringArray2D{{u"V", u"Volunteer"}}));
}

// A missing file gives an error that names it. A name that climbs out with ".." is refused even
// though the file it points at exists.
TEST_F(LinkDataFiles, MissingOrClimbingNamesAreErrors) {
    std::u16string error;
    EXPECT_FALSE(loadDataFile(u"ABORh\\Nothing.txt", dir(), &error).has_value());
    EXPECT_NE(error.find(u"Nothing.txt"), std::u16string::npos);
    EXPECT_FALSE(loadDataFile(u"..\\Data\\ABORh\\DonationType.txt", dir(), &error).has_value());
}

// The mask matches regardless of case. The result is sorted first because the listing order is not
// fixed. A folder that does not exist lists nothing.
TEST_F(LinkDataFiles, ListFilesMatchesMaskIgnoringCase) {
    auto t = listFiles(dir() + u"/Data/ABORh/", u"*.FMT");
    arraySort(t, 0, false);
    EXPECT_EQ(t, (TStringArray2D{{u"a.FMT"}, {u"b.fmt"}}));
    EXPECT_TRUE(listFiles(dir() + u"/Nowhere", u"*").empty());
}

}  // namespace
}  // namespace cv::client
