// The rules of the volume and intended-use prompts and of the test-message
// dialogs, without windows.
#include <gtest/gtest.h>

#include "client/model/label_prompts.h"
#include "client/labels/core/special_test_messages.h"

using namespace cv::client;

namespace {

// Narrows UTF-16 text with toWire so that the failure messages below can stream it.
std::string utf8(std::u16string_view s) { return toWire(s); }

}  // namespace

// The prompt names the range the check takes, the high bound excluded.
TEST(UnknownVolume, PromptNamesTheRange) {
    const struct {
        std::u16string low, high, text;
    } cases[] = {
        {u"100", u"500", u"Please enter the Unit volume in mL\nA number from 100 to under 500."},
        {u"250.5", u"", u"Please enter the Unit volume in mL\nA number of 250.5 or more."},
        {u"", u"500", u"Please enter the Unit volume in mL\nA number under 500."},
        {u"", u"", u"Please enter the Unit volume in mL"},
        {u"n/a", u"x", u"Please enter the Unit volume in mL"},  // no number: no bound, as the check reads it
    };
    for (const auto &c : cases) {
        // A record of 38 fields holds each volume group as four fields from the given index: the
        // type code, the caption, the low bound and the high bound, so index 15 reads fields 15 to
        // 18.
        TStringArray rec(38);
        rec[15] = u"V";
        rec[16] = u"Unit volume in mL";
        rec[17] = c.low;
        rec[18] = c.high;
        EXPECT_EQ(utf8(unknownVolumePromptText(rec, 15)), utf8(c.text)) << utf8(c.low) << "|" << utf8(c.high);
    }
}

TEST(UnknownVolume, ValueAgainstBounds) {
    const std::u16string range = u"The valid range is greater than or equal to 250 and less than 400.";
    const std::u16string lowOnly = u"The value entered is invalid. Please enter a number greater than or equal to 250.";
    const std::u16string highOnly = u"The value entered is invalid. Please enter a number less than 500.";
    const std::u16string quote = u"The double quote (\") is a reserved character and is not permitted.";
    struct Case {
        std::u16string value, low, high, message;  // message empty: passes
    };
    // The high bound is excluded, so "400" fails against 250–400. An empty value passes. "+300"
    // and ".5" pass, while "1.2.3", "300a" and "-" fail as no number. With no bounds, any text but
    // a double quote passes, and a single bound gives its own message.
    const Case cases[] = {
        {u"250", u"250", u"400", u""},
        {u"399.99", u"250", u"400", u""},
        {u"400", u"250", u"400", range},
        {u"249", u"250", u"400", range},
        {u"", u"250", u"400", u""},
        {u"1.2.3", u"250", u"400", range},
        {u"300a", u"250", u"400", range},
        {u"-", u"250", u"400", range},
        {u"+300", u"250", u"400", u""},
        {u".5", u"0", u"1", u""},
        {u"250", u"250", u"", u""},
        {u"249", u"250", u"", lowOnly},
        {u"500", u"", u"500", highOnly},
        {u"499", u"", u"500", u""},
        {u"abc", u"", u"", u""},
        {u"4\"00", u"", u"", quote},
        // A bound that is no number is no bound.
        {u"abc", u"n/a", u"", u""},
        {u"600", u"lots", u"500", highOnly},
        {u"100", u"250", u"?", lowOnly},
    };
    for (const Case &c : cases) {
        VolumeCheck r = checkUnknownVolume(c.value, c.low, c.high);
        EXPECT_EQ(r.ok, c.message.empty()) << utf8(c.value) << " " << utf8(c.low) << "-" << utf8(c.high);
        EXPECT_EQ(r.message, c.message) << utf8(c.value);
    }
}

// The same layout read from index 23: caption at 24, bounds at 25 and 26.
TEST(UnknownVolume, GroupOfTheRecord) {
    TStringArray rec(38);
    rec[23] = u"V";
    rec[24] = u"Volume (mL)";
    rec[25] = u"250";
    rec[26] = u"400";
    EXPECT_EQ(unknownVolumePromptText(rec, 23), u"Please enter the Volume (mL)\nA number from 250 to under 400.");
    EXPECT_FALSE(checkUnknownVolume(u"400", rec, 23).ok);
    // Fields 11 to 14 are empty here, so "400" meets no bound and passes.
    EXPECT_TRUE(checkUnknownVolume(u"400", rec, 11).ok);  // the first group has no bounds
}

TEST(IntendedUse, ChoicesForAnOffsetAndTheStoredType) {
    // Each row is name, code and offset; the offset column is what intendedUseChoices matches.
    const TStringArray2D types = {{u"Volunteer", u"V", u"0"},  {u"Directed", u"D", u"-1"},
                                  {u"Designated", u"X", u"1"}, {u"Directed Only", u"2", u"-1"},
                                  {u"Autologous", u"A", u"-4"}};
    struct Case {
        std::u16string offset;
        TStringArray choices;
    };
    const Case cases[] = {
        {u"-1", {u"Directed", u"Directed Only"}},
        {u"0", {u"Volunteer"}},
        {u"-4", {u"Autologous"}},
        {u"", {}},
        {u"7", {}},
    };
    // Choices are the names whose offset equals the given one exactly, in table order; an empty or
    // unmatched offset gives none.
    for (const Case &c : cases) EXPECT_EQ(intendedUseChoices(types, c.offset), c.choices) << utf8(c.offset);
    // The typed name is matched without regard to letter case, and the table's own spelling is
    // returned; no match gives "".
    EXPECT_EQ(intendedUseChosen(types, u"directed only"), u"Directed Only");
    EXPECT_EQ(intendedUseChosen(types, u"typed by hand"), u"");
}

TEST(TestMessages, Cleaning) {
    // Runs of '|' collapse to one, and leading or trailing bars are dropped, so "||" becomes
    // empty.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"|A||B|", u"A|B"}, {u"a|||b", u"a|b"}, {u"abc|", u"abc"}, {u"||", u""}, {u"", u""}, {u"a b", u"a b"},
    };
    for (const auto &[in, out] : cases) EXPECT_EQ(cleanTestMessage(in), out) << utf8(in);
}

TEST(TestMessages, GridRowsFromTheTwoTables) {
    // nCodes rows are code, name and date. spcTst rows are code, name, short text and long text.
    const TStringArray2D nCodes = {{u"N0001", u"CMV", u""}, {u"N0012", u"HbS", u"2020-01-01"}};
    const TStringArray2D spcTst = {{u"n0001", u"CMV", u"short", u"first"}, {u"N0001", u"CMV", u"s", u"CMV negative"}};
    // The text is taken from spcTst rows whose code matches in letter case, so "n0001" is passed
    // over and N0001 gets "CMV negative"; N0012 has no row and gets "".
    EXPECT_EQ(nCodeEditRows(nCodes, spcTst),
              (TStringArray2D{{u"N0001", u"CMV", u"CMV negative"}, {u"N0012", u"HbS", u""}}));
    // Picker rows keep the date between the name and the text.
    EXPECT_EQ(nCodePickerRows(nCodes, spcTst)[1], (TStringArray{u"N0012", u"HbS", u"2020-01-01", u""}));
    // An empty first row or an "ERROR" read yields no rows at all rather than one blank or error
    // row.
    EXPECT_TRUE(nCodeEditRows({{u"", u""}}, spcTst).empty());
    EXPECT_TRUE(nCodeEditRows({{u"ERROR", u"ERR(123) x"}}, spcTst).empty());
    // A failed "SpcTst" read gives no texts, not its error as a text.
    EXPECT_EQ(nCodeLabelText({{u"ERROR", u"N0001"}}, u"N0001"), u"");
    // lastRowOf compares codes with letter case, so "n0012" is not found and gives -1.
    EXPECT_EQ(lastRowOf(nCodeEditRows(nCodes, spcTst), u"N0012"), 1);
    EXPECT_EQ(lastRowOf(nCodeEditRows(nCodes, spcTst), u"n0012"), -1);
}

TEST(TestMessages, OpeningTheEditor) {
    struct Case {
        std::u16string code, message;
        bool printDefault, active;
        std::u16string shown, type;
    };
    // "=\\" codes give type 12 and take the default text only when both flags are set and no
    // message is kept. "&(" gives 10 and "&{" gives 14, each with no default. An empty code leaves
    // the type at "gen".
    const Case cases[] = {
        {u"=\\999999999999999900", u"", true, true, u"default", u"12"},
        {u"=\\999999999999999900", u"", true, false, u"", u"12"},
        {u"=\\999999999999999900", u"", false, true, u"", u"12"},
        {u"=\\999999999999999900", u"kept", true, true, u"kept", u"12"},
        {u"&(N0001", u"", true, true, u"", u"10"},
        {u"&{010207080000000000", u"", true, true, u"", u"14"},
        {u"", u"free", true, true, u"free", u"gen"},
    };
    for (const Case &c : cases) {
        LabelState label;
        label.gTestCode = c.code;
        label.gTestMessage = c.message;
        label.gTestType = u"gen";
        label.gPrintDefaultTestMsg = c.printDefault;
        label.gDefaultTestMsgActive = c.active;
        // The lookup passed in supplies the default text; here it always answers "default".
        openTestMessage(label, [](std::u16string_view) { return std::u16string(u"default"); });
        EXPECT_EQ(label.gTestMessage, c.shown) << utf8(c.code);
        EXPECT_EQ(label.gTestType, c.type) << utf8(c.code);
    }
}

// The refusal is the same text that checkUnknownVolume gives for a double quote.
TEST(TestMessages, QuoteRefusedBeforeAnyRequest) {
    // No server is reachable here: a request would answer a connection error.
    EXPECT_EQ(updateNCodeText(u"N0001", u"CMV", u"say \"hi\""),
              u"The double quote (\") is a reserved character and is not permitted.");
}
