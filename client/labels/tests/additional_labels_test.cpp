// The additional labels' rules: the unit ID set's check character and
// checks, the format file's parameter block and the values sent, the match
// unit's number checks.
#include <gtest/gtest.h>

#include "client/labels/core/additional_labels.h"

using namespace cv::client::additional;

// The parser reads only the lines between a begin line and an end line, matched regardless of case
// and spacing, so "#%1 = Before" and "#%3 After" fall outside the block and are dropped.
TEST(ParameterBlock, ReadsNumbersAndDescriptionsInOrder) {
    const auto params = parseParameterBlock(
        "#%1 = Before\n"
        "^XA layout\n"
        "# PARAMETER BEGIN\n"
        "#%2 = Hospital\n"
        "# %1=  Patient Name\r\n"
        "#%10 Barcode\n"
        "#comment\n"
        "#%1 Second One\n"
        "#parameter end\n"
        "#%3 After\n");
    // Four parameters are kept because "#comment" has no percent sign; they are sorted by number
    // (1, 1, 2, 10), which is numeric order rather than text order, and the trailing "\r" and the
    // "= " are stripped.
    ASSERT_EQ(params.size(), 4u);
    EXPECT_EQ(params[0].description, u"Patient Name");
    EXPECT_EQ(params[1].description, u"Second One");  // equal numbers keep the file's order
    EXPECT_EQ(params[2].description, u"Hospital");
    EXPECT_EQ(params[3].description, u"Barcode");
    EXPECT_EQ(params[3].number, 10);
}

// Each case shows one edge: "%123" reads only 12 and leaves "3 X" as the description, "%7=" gives
// an empty description, and "%05" reads as 5.
TEST(ParameterBlock, EdgeLines) {
    struct Case {
        const char *text;
        int number;
        std::u16string description;
    } cases[] = {
        {"#PARAMETER BEGIN\n#%123 X\n", 12, u"3 X"},
        {"#  parameter begin  \n#  %7=\n", 7, u""},
        {"#Parameter Begin\n#%05=  Zero led\n#PARAMETER END\n", 5, u"Zero led"},
    };
    for (const Case &c : cases) {
        auto params = parseParameterBlock(c.text);
        ASSERT_EQ(params.size(), 1u) << c.text;
        EXPECT_EQ(params[0].number, c.number) << c.text;
        EXPECT_EQ(params[0].description, c.description) << c.text;
    }
    // Without a begin line nothing is read, even a well-formed parameter line.
    EXPECT_TRUE(parseParameterBlock("#%1 no block\n").empty());
    // A blank between the percent sign and the digit, or no digit at all, drops the line.
    EXPECT_TRUE(parseParameterBlock("#PARAMETER BEGIN\n#% 1 blank before the digit\n#%x\n").empty());
}

// The grid cuts each description to 20 characters and keeps only the first n rows; with no
// parameters it still returns n empty strings.
TEST(ParameterBlock, GridCutsDescriptionsAndDropsExtraRows) {
    const auto params = parseParameterBlock("#PARAMETER BEGIN\n#%1 1234567890123456789012345\n#%2 B\n#%3 C\n");
    EXPECT_EQ(gridDescriptions(params, 2), (std::vector<std::u16string>{u"12345678901234567890", u"B"}));
    EXPECT_EQ(gridDescriptions({}, 3), (std::vector<std::u16string>(3)));
}

// The values are joined with '|' and padded to the row count, so the wristband always has 7
// separators and the custom label 99; {A, "", C} becomes A, empty, C and five empty fields.
TEST(WristbandData, JoinsEveryRow) {
    EXPECT_EQ(wbData({u"A", u"", u"C"}, kWristbandRows), u"A||C|||||");
    EXPECT_EQ(wbData({u"X"}, kCustomRows), u"X" + std::u16string(99, u'|'));
    EXPECT_EQ(wbData({}, kWristbandRows), std::u16string(7, u'|'));
}

// A limit of 0 lets short values pass; a '|' or '"' is refused with a message naming the 1-based
// row.
TEST(WristbandData, RefusesSeparatorsAndLongData) {
    EXPECT_EQ(checkValues({u"A", u"B", u"C"}, 0), std::nullopt);
    auto bar = checkValues({u"A", u"", u"x|y"}, 0);
    ASSERT_TRUE(bar);
    EXPECT_NE(bar->find(u"row 3 "), std::u16string::npos);
    auto quote = checkValues({u"say \"hi\""}, 0);
    ASSERT_TRUE(quote);
    EXPECT_NE(quote->find(u"row 1 "), std::u16string::npos);
    // 1,900 characters plus 99 separators is 1,999 and passes, while the two extra characters
    // below make 2,001, which is over the 2,000 limit.
    std::vector<std::u16string> full(100, std::u16string(19, u'x'));  // 1,900 + 99 separators
    EXPECT_EQ(checkValues(full, kCustomDataLength), std::nullopt);
    full[0] += u"xx";
    EXPECT_EQ(checkValues(full, kCustomDataLength),
              std::optional<std::u16string>(u"The label data can not be longer than 2000 characters."));
}

// A tilde is refused with a message naming the row's description, or "Row n" when that description
// is empty or lies past the names given.
TEST(WristbandData, ATildeIsRefusedNamingItsRow) {
    const std::vector<std::u16string> names{u"Patient Name", u"", u"Hospital"};
    struct Case {
        std::vector<std::u16string> values;
        std::u16string named;  // empty: passes
    } const cases[] = {
        {{u"A~B"}, u"Patient Name"},
        {{u"A", u"~"}, u"Row 2"},  // a row without a description
        {{u"A", u"B", u"C~"}, u"Hospital"},
        {{u"A", u"B", u"C", u"~D"}, u"Row 4"},  // past the names given
        {{u"A", u"B", u"C"}, u""},
    };
    for (const Case &c : cases) {
        const auto refused = checkValues(c.values, 0, names);
        if (c.named.empty()) {
            EXPECT_EQ(refused, std::nullopt);
            continue;
        }
        EXPECT_EQ(refused, std::optional<std::u16string>(
                               u"The tilde (~) is a reserved character and is not permitted in the " + c.named + u"."));
    }
}

// A check character comes only from a FIN of five characters, a two-digit year and a six-digit
// serial; a leading "O" or digit in the FIN also gives none.
TEST(UnitIdSet, CheckCharacterOnlyForAWholeNumber) {
    struct Case {
        std::u16string fin, year, serial, expected;
    } cases[] = {
        {u"W1234", u"26", u"123456", u"7"},
        {u"W1234", u"26", u"12345", u""},
        {u"W123", u"26", u"123456", u""},
        {u"W1234", u"2", u"123456", u""},
        {u"O1234", u"26", u"123456", u""},
        {u"01234", u"26", u"123456", u""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(unitCheckChar(c.fin, c.year, c.serial), c.expected) << std::string(c.fin.begin(), c.fin.end());
}

// The checks run in a fixed order, and each entry fails only at its first check, so the message
// shows which check comes first; the last field of the entry is whether a printer is selected.
TEST(UnitIdSet, PrintChecksInOrder) {
    struct Case {
        UnitEntry entry;
        std::string_view field;
        std::u16string_view message;
    } cases[] = {
        {{u"", u"", u"", u"", false}, "cbFormatFile", u"The Format must be selected"},
        {{u"SET1", u"", u"26", u"", true}, "edtFIN", u"The Facility ID Number must be entered"},
        {{u"SET1", u"W1234", u"", u"", true}, "edtCollectionYear", u"The Collection Year must be entered"},
        {{u"SET1", u"W1234", u"26", u"", true}, "edtSerialNumber", u"A Serial Number must be entered"},
        {{u"SET1", u"W123", u"26", u"123456", true}, "edtFIN", kFinShort},
        {{u"SET1", u"W1234", u"2", u"123456", true}, "edtCollectionYear", kYearShort},
        {{u"SET1", u"W1234", u"26", u"12345", true}, "edtSerialNumber", kSerialShort},
        {{u"SET1", u"W1234", u"26", u"123456", false}, "cbPrinters", u"A Printer must be selected"},
    };
    for (const Case &c : cases) {
        auto p = checkUnit(c.entry);
        ASSERT_TRUE(p) << c.field;
        EXPECT_EQ(p->field, c.field);
        EXPECT_EQ(p->message, c.message);
    }
    // A complete entry with a printer selected passes every check.
    EXPECT_EQ(checkUnit({u"SET1", u"W1234", u"26", u"123456", true}), std::nullopt);
}

// Donation numbers of 12 or 17 characters, or with a letter in the second place, are invalid; 13
// or 14 characters are too short, and 15 or 16 characters pass. An empty field passes either
// check.
TEST(MatchUnit, NumberAndProductChecks) {
    struct Case {
        std::u16string_view text;
        bool din;
        std::optional<std::u16string> message;
    } cases[] = {
        {u"", true, std::nullopt},
        {u"W12342612345", true, u"W12342612345 is not a valid Donation Identification Number."},
        {u"WA23426123456", true, u"WA23426123456 is not a valid Donation Identification Number."},
        {u"W123426123456", true, std::u16string(kDinShort)},
        {u"W1234261234560", true, std::u16string(kDinShort)},
        {u"W12342612345600X", true, std::nullopt},
        {u"W123426123456AB", true, std::nullopt},
        {u"W12342612345600XY", true, u"W12342612345600XY is not a valid Donation Identification Number."},
        {u"", false, std::nullopt},
        {u"E0001A0a", false, std::nullopt},
        {u"e0001A00", false, u"e0001A00 is not a valid Product Code."},
        {u"E0001A0", false, u"E0001A0 is not a valid Product Code."},
        {u"E0001A0A", false, u"E0001A0A is not a valid Product Code."},
    };
    // Each case picks its checker by the din flag and prints its input when an expectation fails.
    for (const Case &c : cases)
        EXPECT_EQ(c.din ? checkMatchDin(c.text) : checkMatchProduct(c.text), c.message)
            << std::string(c.text.begin(), c.text.end());
}
