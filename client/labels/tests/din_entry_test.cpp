// The donation-number dialog's rules: the characters each position takes,
// the check character, the date codes and texts, the facility name split
// and what "OK" writes or refuses.
#include "client/labels/core/din_entry.h"

#include <gtest/gtest.h>

namespace cv::client::din {
namespace {

using namespace std::chrono;

// Gives u16 values as narrow strings for comparisons and failure messages.
std::string narrow(std::u16string_view s) { return toWire(s); }

// Position 0 takes letters other than O (either case) and the digits 1 to 9. The other positions
// take only digits.
TEST(DinEntry, FacilityCharactersByPosition) {
    const struct {
        int pos;
        char16_t c;
        bool accepted;
    } cases[] = {
        {0, u'A', true}, {0, u'a', true}, {0, u'1', true}, {0, u'9', true}, {0, u'0', false},
        {0, u'O', false}, {0, u'o', false}, {0, u'-', false}, {1, u'0', true}, {1, u'A', false},
        {4, u'9', true}, {4, u'z', false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(facilityCharAccepted(c.pos, c.c), c.accepted) << c.pos << " " << char(c.c);
}

// Empty parts give an empty check character. padYear pads only a one-digit year and leaves an
// empty one empty.
TEST(DinEntry, CheckCharacterAndYear) {
    EXPECT_EQ(narrow(checkCharacter(u"W1234", u"26", u"123456")), "7");
    EXPECT_EQ(narrow(checkCharacter(u"A9999", u"25", u"000001")), "P");
    EXPECT_EQ(narrow(checkCharacter(u"", u"", u"")), "");
    EXPECT_EQ(narrow(padYear(u"7")), "07");
    EXPECT_EQ(narrow(padYear(u"26")), "26");
    EXPECT_EQ(narrow(padYear(u"")), "");
}

// A date and time code is "0", the two-digit year, the three-digit day of the year and HHMM. A
// date-only code stops after the day, and kNone gives empty code and text. For example, 12
// December 2026 is day 334 + 12 = 346, and 31 December 2024 is day 366 of a leap year.
TEST(DinEntry, DateCodesAndTexts) {
    const struct {
        int y, m, d;
        DateKind kind;
        int hh, mm;
        const char *code, *text;
    } cases[] = {
        {2026, 3, 5, DateKind::kDateTime, 14, 7, "0260641407", "05 MAR 2026 14:07"},
        {2024, 2, 29, DateKind::kDateOnly, 0, 0, "024060", "29 FEB 2024"},
        {2025, 1, 1, DateKind::kDateOnly, 0, 0, "025001", "01 JAN 2025"},
        {2024, 12, 31, DateKind::kDateOnly, 0, 0, "024366", "31 DEC 2024"},
        {2026, 12, 12, DateKind::kDateTime, 9, 5, "0263460905", "12 DEC 2026 09:05"},
        {2026, 12, 12, DateKind::kNone, 9, 5, "", ""},
    };
    for (const auto &c : cases) {
        // A DateChoice holds the kind, the day and the time of day.
        const DateChoice d{c.kind, sys_days(year{c.y} / month{unsigned(c.m)} / day{unsigned(c.d)}),
                           hours{c.hh} + minutes{c.mm}};
        EXPECT_EQ(narrow(dateCode(d)), c.code) << c.code;
        EXPECT_EQ(narrow(dateText(d)), c.text) << c.text;
    }
}

// kNone clears both flags but leaves the old code in place.
TEST(DinEntry, NoDateKeepsTheValuesAndClearsTheFlags) {
    LabelState s;
    s.gCollDateCode = u"025001";
    s.gCollDateOnly = true;
    writeDate({DateKind::kNone, {}, {}}, collectionFields(s));
    EXPECT_FALSE(s.gCollDateOnly);
    EXPECT_FALSE(s.gCollTimeSet);
    EXPECT_EQ(narrow(s.gCollDateCode), "025001");
}

TEST(DinEntry, NamesBreakIntoPaneLines) {
    // 52 + 1 + 7 = 60 characters, a word longer than the 30-character line.
    const std::u16string sixty = std::u16string(52, u'N') + u" " + std::u16string(7, u'M');
    const struct {
        std::u16string name;
        std::vector<std::string> lines;
    } cases[] = {
        {u"Westmoor Regional Blood and Tissue Centre of the Upper Valley Counties",
         {"Westmoor Regional Blood and", "Tissue Centre of the Upper", "Valley Counties"}},
        {u"North Blood|Centre", {"North Blood", "Centre"}},
        {u"Westmoor Health Trust|Transfusion Division", {"Westmoor Health Trust", "Transfusion Division"}},
        // A word longer than a line goes on over the next: nothing is lost.
        {sixty, {std::string(30, 'N'), std::string(22, 'N') + " MMMMMMM"}},
        {std::u16string(30, u'x'), {std::string(30, 'x')}},
        {u"Short", {"Short"}},
        {u"", {""}},
    };
    // Names break between words into lines of at most 30 characters, and "|" forces a break. In
    // the first case, adding " Tissue" to the 27-character "Westmoor Regional Blood and" would
    // give 34. A name of exactly 30 stays on one line, and an empty name gives one empty line.
    for (const auto &c : cases) {
        std::vector<std::string> got;
        for (const std::u16string &line : nameLines(c.name)) got.push_back(narrow(line));
        EXPECT_EQ(got, c.lines) << narrow(c.name);
    }
}

// Values and labels both come out as 11 lines. The second line of a two-line name stands against a
// blank label line, and blank lines part the groups on both sides.
TEST(DinEntry, PanesLineUpWithTwoLineNames) {
    const FacilityPanes p = facilityPanes({u"W1234", u"Central|Blood", u"Town", u"Holder", u"Town 2", u"R1", u"L1"});
    EXPECT_EQ(narrow(p.values), "W1234\n\nCentral\nBlood\nTown\n\nHolder\nTown 2\n\nR1\nL1");
    EXPECT_EQ(narrow(p.labels),
              "Facility Identification Number:\n\nFacility Name:\n\nCity State & Zip:\n\nLicense Holder Name:\n"
              "City State & Zip:\n\nRegistration Number:\nLicense Number:");
}

// Only the first field of each facility row is filled. entry builds an entry with the check
// character included and no date.
class AcceptDin : public ::testing::Test {
protected:
    TStringArray2D facilities{{u"W0001", u"", u"", u"", u"", u"", u""},
                              {u"W1234", u"", u"", u"", u"", u"", u""}};
    LabelState s;
    DinEntry entry(std::u16string fin, std::u16string year, std::u16string serial, std::u16string flags) {
        return {fin, year, serial, flags, true, false, {}};
    }
};

// Each refusal names its field and message, and the state keeps its old facility code and no
// number. A one-character flag entry is refused with an empty message.
TEST_F(AcceptDin, RefusalsWriteNothing) {
    const struct {
        const char16_t *fin, *year, *serial, *flags;
        DinField field;
        std::u16string_view message;
    } cases[] = {
        {u"", u"26", u"123456", u"00", DinField::kFacility, kIdentificationEmpty},
        {u"W12", u"26", u"123456", u"00", DinField::kFacility, kFacilityFiveDigits},
        {u"W9999", u"26", u"123456", u"00", DinField::kFacility, kFacilityMissing},
        {u"W1234", u"26", u"12345", u"00", DinField::kSerial, kSerialSixDigits},
        {u"W1234", u"", u"123456", u"00", DinField::kYear, kYearEmpty},
        {u"W1234", u"26", u"123456", u"0", DinField::kFlags, u""},
    };
    for (const auto &c : cases) {
        // The state is reset for each case, so one refusal cannot hide another.
        s = LabelState{};
        s.gFacilityCode = u"W0001";
        const auto p = acceptDin(entry(c.fin, c.year, c.serial, c.flags), facilities, s);
        ASSERT_TRUE(p.has_value()) << narrow(c.fin);
        EXPECT_EQ(p->field, c.field);
        EXPECT_EQ(narrow(p->message), narrow(c.message));
        EXPECT_EQ(narrow(s.gFacilityCode), "W0001");
        EXPECT_TRUE(s.gDIN.empty());
    }
}

TEST_F(AcceptDin, FullNumberWithAndWithoutCheckCharacter) {
    DinEntry e = entry(u"W1234", u"26", u"123456", u"00");
    e.date = {DateKind::kDateOnly, sys_days(year{2024} / 2 / 29), {}};
    ASSERT_FALSE(acceptDin(e, facilities, s));
    // The number is W1234, 26, 123456, 00 and the check character 7, written with the date-only
    // code.
    EXPECT_EQ(narrow(s.gDIN), "W123426123456007");
    EXPECT_EQ(narrow(s.gCheckDigit), "7");
    EXPECT_EQ(narrow(s.gCollDateCode), "024060");
    EXPECT_TRUE(s.gCollDateOnly);

    // With empty flags and no check character, the number is W1234, 07 and 123456. The year is
    // padded, and the old check character is cleared.
    e = entry(u"W1234", u"7", u"123456", u"");
    e.includeCheck = false;
    ASSERT_FALSE(acceptDin(e, facilities, s));
    EXPECT_EQ(narrow(s.gDIN), "W123407123456");
    EXPECT_EQ(narrow(s.gCollectionYear), "07");
    EXPECT_TRUE(s.gCheckDigit.empty());
}

// An empty serial stores only the facility. The number, serial, check character and year are all
// emptied, even though 26 was typed.
TEST_F(AcceptDin, FacilityOnlyClearsTheNumberWhateverTheYear) {
    s.gDIN = u"W000125000001007";
    s.gSequenceNmbr = u"000001";
    s.gCheckDigit = u"7";
    ASSERT_FALSE(acceptDin(entry(u"W1234", u"26", u"", u"00"), facilities, s));
    EXPECT_EQ(narrow(s.gFacilityCode), "W1234");
    EXPECT_TRUE(s.gDIN.empty() && s.gSequenceNmbr.empty() && s.gCheckDigit.empty() && s.gCollectionYear.empty());
}

}  // namespace
}  // namespace cv::client::din
