// Golden line lists of the ABO/Rh quadrant and its refusals.
#include "library/formatting/abo.h"

#include <gtest/gtest.h>

#include "library/formatting/tests/formatter_test_util.h"
#include "library/printing/zebra.h"
#include "library/storage/result_codes.h"

namespace cv {
namespace {

using test::DonationType;
using test::written;
using Lines = std::vector<std::string>;

// Every expected list begins with this origin line, because run calls FmtABO at x 0, y 0 and
// rotation 0.
const std::string kOrigin = "~AO0.00,0.00~RT0";

// The expected bar-code line of the quadrant: the content is encoded after "=%" and also printed
// as text below it. Each case's expected gABOBC is "=%" plus the same content.
std::string barCode(const std::string &content) {
    return "~RX3.5~RY1.5~BSCODE128~BW.25($B=%" + content + ")~RY12.0~CW2.0~CH2.0~CP.2{" + content + "}";
}

// Each case starts with Rh texts indexed by the Rh value in the fixture's gstrRhFactor, where
// index 0 is empty, and compliance authority 0. Tests replace these where they need to.
struct AboFixture : ::testing::Test {
    GlobalStruct g;
    AboFixture() {
        g.gstrRhFactor = {"", "Rh NEGATIVE", "Rh POSITIVE"};
        g.gLabelComplianceAuthority = 0;
    }
    // Builds a record with only the blood type and donation code set. Every other field is
    // zero-initialised, so Kell, AntiCc, AntiEe and Miltenberger start at 0.
    ABOStruct record(int bloodType, const std::string &code) {
        ABOStruct abo{};
        abo.BloodType = static_cast<uint16_t>(bloodType);
        test::setField(abo.DonationCode, code);
        return abo;
    }
    // Formats into a fresh list starting at index 1 and returns only the lines FmtABO wrote. A
    // refused record therefore gives an empty vector.
    int run(ABOStruct &abo, int qty, Lines *out, double xOff = 0, double yOff = 0) {
        PilfLineList lines;
        int index = 1;
        int r = FmtABO(0, 0, 0, qty, lines, index, abo, g, xOff, yOff);
        *out = written(lines, index);
        return r;
    }
};

// One row of the group table: the donation-type entry handed to setDonationTypes, the compliance
// authority, the four phenotype fields, and the expected gABOBC and line list.
struct GroupCase {
    const char *name;
    int bloodType;
    DonationType type;
    int compliance;
    uint16_t kell, cc, ee, milt;
    std::string abobc;
    Lines lines;
};

// In the rows, the same group prints large or small depending on the donation-type entry and
// compliance. For example, "column -4" prints small with compliance 0 and large with 1. Phenotype
// values also change the bar code: Kell 1, AntiCc 1, AntiEe 1 gives "95A0", while out-of-range
// values fall back to "9500".
TEST_F(AboFixture, GroupsAndLayouts) {
    const std::vector<GroupCase> cases = {
        {"O pos, column 0, US", 2, {'V', 0}, 0, 0, 0, 0, 0, "=%5100",
         {kOrigin, barCode("5100"), "~RX.1~RY12.5~CP.4~CB50~CH18~CW15{O}~CE~CF0",
          "~RX.1~RY35~CH4~CW4~CB50{Rh POSITIVE}~CE", "~PN1~FE"}},
        {"O pos, column -4, US small", 2, {'V', -4}, 0, 0, 0, 0, 0, "=%4700",
         {kOrigin, barCode("4700"), "~RX31.5~RY2.5~CP.3~CB16~CH3.0~CW2.1{O}", "~RX31.5~RY6.5{Rh POSITIVE}~CE",
          "~PN1~FE"}},
        {"column -4 outside US is large", 2, {'V', -4}, 1, 0, 0, 0, 0, "=%4700",
         {kOrigin, barCode("4700"), "~RX.1~RY12.5~CP.4~CB50~CH18~CW15{O}~CE~CF0",
          "~RX.1~RY35~CH4~CW4~CB50{Rh POSITIVE}~CE", "~PN1~FE"}},
        {"O neg, phenotype", 1, {'V', 0}, 1, 1, 1, 1, 0, "=%95A0",
         {kOrigin, barCode("95A0"), "~CF1~RX.1~RY12.5~CP.4~CB50~CH18~CW15{O}~CE~CF0",
          "~RX.1~RY35~CH4~CW4~CB50{Rh NEGATIVE}~CE~RX1~RY34~RB48.2,6", "~PN1~FE"}},
        {"Miltenberger 2", 1, {'V', 0}, 1, 1, 1, 1, 2, "=%95V0",
         {kOrigin, barCode("95V0"), "~CF1~RX.1~RY12.5~CP.4~CB50~CH18~CW15{O}~CE~CF0",
          "~RX.1~RY35~CH4~CW4~CB50{Rh NEGATIVE}~CE~RX1~RY34~RB48.2,6", "~PN1~FE"}},
        {"phenotype without code", 1, {'V', 0}, 1, 0, 1, 4, 0, "=%9500",
         {kOrigin, barCode("9500"), "~CF1~RX.1~RY12.5~CP.4~CB50~CH18~CW15{O}~CE~CF0",
          "~RX.1~RY35~CH4~CW4~CB50{Rh NEGATIVE}~CE~RX1~RY34~RB48.2,6", "~PN1~FE"}},
        {"phenotype out of range", 1, {'V', 0}, 1, 3, 9, 9, 0, "=%9500",
         {kOrigin, barCode("9500"), "~CF1~RX.1~RY12.5~CP.4~CB50~CH18~CW15{O}~CE~CF0",
          "~RX.1~RY35~CH4~CW4~CB50{Rh NEGATIVE}~CE~RX1~RY34~RB48.2,6", "~PN1~FE"}},
        {"column 8 reads as 0", 4, {'V', 8}, 0, 0, 0, 0, 0, "=%6200",
         {kOrigin, barCode("6200"), "~RX.1~RY12.5~CP.4~CB50~CH18~CW15{A}~CE~CF0",
          "~RX.1~RY35~CH4~CW4~CB50{Rh POSITIVE}~CE", "~PN1~FE"}},
        {"B without Rh", 11, {'V', 0}, 0, 0, 0, 0, 0, "=%7700",
         {kOrigin, barCode("7700"), "~RX.1~RY12.5~CP.4~CB50~CH18~CW15{B}~CE~CF0", "~PN1~FE"}},
        {"para-Bombay large", 13, {'V', 0}, 0, 0, 0, 0, 0, "=%D600",
         {kOrigin, barCode("D600"),
          "~CP.3~CH3~CW3~CB50~RX.1~RY22{PARA-BOMBAY (Ah}~RX.1~RY26{or Bh) PHENOTYPE}~CE~CF0",
          "~CP.4~CH4~CW4~CB50~RY35{Rh NEGATIVE}~CE~RX1~RY34~RB48.2,6", "~PN1~FE"}},
        {"para-Bombay small", 13, {'V', 1}, 0, 0, 0, 0, 0, "=%D700",
         {kOrigin, barCode("D700"),
          "~CP.3~CH1.5~CW1.3~CB16~RX31.5~RY2.5{PARA-BOMBAY}~RX31.5~RY4.75{(Ah or Bh)}~RX31.5~RY7{PHENOTYPE}",
          "~RX31.5~RY9.25{Rh NEGATIVE}~CE", "~PN1~FE"}},
        {"AB para-Bombay positive", 24, {'V', 3}, 1, 0, 0, 0, 0, "=%Q900",
         {kOrigin, barCode("Q900"), "~CP.3~CH3~CW3~CB50~RX.1~RY22{AB PARA-BOMBAY}~CE~CF0",
          "~CP.4~CH4~CW4~CB50~RY35{Rh POSITIVE}~CE", "~PN1~FE"}},
        {"no group", 0, {'V', 0}, 0, 0, 0, 0, 0, "unchanged",
         {kOrigin, "~CP.3~CH3~CW3~CB50~CE~CF0", "~CP.4~CH4~CW4~CB50~RY35{}~CE", "~PN1~FE"}},
        {"biohazard, no use text", 3, {'V', 0, true}, 0, 0, 0, 0, 0, "=%0600",
         {kOrigin, barCode("0600"), "~RX31.5~RY2.5~CP.3~CB16~CH3.0~CW2.1{A}", "~RX31.5~RY6.5{Rh NEGATIVE}~CE",
          "~RX17.5~RY21.0~GS0", "~CW2.0~CH2.2~CP.2", "~CB50~RX.1~RY45{BIOHAZARD}~CE", "~PN1~FE"}},
        {"biohazard with two use parts", 3, {'V', 0, true, "FOR USE | ONLY"}, 0, 0, 0, 0, 0, "=%0600",
         {kOrigin, barCode("0600"), "~RX31.5~RY2.5~CP.3~CB16~CH3.0~CW2.1{A}", "~RX31.5~RY6.5{Rh NEGATIVE}~CE",
          "~RX17.5~RY21.0~GS0", "~CW2.0~CH2.2~CP.2", "~CB50~RX.1~RY37{BIOHAZARD}", "~RX.1~RY41{FOR USE}",
          "~RX.1~RY45{ONLY}~CE", "~PN1~FE"}},
        {"biohazard, no group, outside US", 0, {'V', 0, true}, 1, 0, 0, 0, 0, "unchanged",
         {kOrigin, "~RX31.5~RY2.5~CP.3~CB16~CH3.0~CW2.1{}", "~RX17.5~RY21.0~GS0", "~CW2.0~CH2.2~CP.2",
          "~CB50~RX.1~RY45{BIOHAZARD}~CE", "~PN1~FE"}},
        {"intended use", 6, {'V', 2, false, "FOR AUTOLOGOUS|USE ONLY"}, 1, 0, 0, 0, 0, "=%7500",
         {kOrigin, barCode("7500"), "~RX.1~RY12.5~CP.4~CB50~CH18~CW15{B}~CE~CF0",
          "~RX.1~RY35~CH4~CW4~CB50{Rh POSITIVE}~CE", "~CW2.0~CH2.2~CP.2", "~CB50~RX.1~RY41{FOR AUTOLOGOUS}",
          "~RX.1~RY45{USE ONLY}~CE", "~PN1~FE"}},
        {"emergency use", 8, {'V', -3, false, "IGNORED"}, 0, 0, 0, 0, 0, "=%8100",
         {kOrigin, barCode("8100"), "~RX31.5~RY2.5~CP.3~CB16~CH3.0~CW2.1{AB}", "~RX31.5~RY6.5{Rh POSITIVE}~CE",
          "~CW2.0~CH2.2~CP.2~RX0.1~RY18~CB50{FOR EMERGENCY USE}", "~RY20.6{ONLY BY}", "~RY23.2{Patient:}",
          "~RX1~RY35~HL48.2,0.2~RX.1", "~RY37{Hospital:}~CE", "~RX1~RY48~HL48.2,0.2", "~PN1~FE"}},
    };
    // Each row replaces the donation-type table and compliance before formatting, so rows do not
    // depend on one another.
    for (const GroupCase &c : cases) {
        SCOPED_TRACE(c.name);
        test::setDonationTypes(g, {c.type});
        g.gLabelComplianceAuthority = c.compliance;
        // A sentinel: the "no group" rows expect it to survive, showing that FmtABO leaves gABOBC
        // alone when there is no group to encode.
        g.gABOBC = "unchanged";
        ABOStruct abo = record(c.bloodType, "V");
        abo.Kell = c.kell;
        abo.AntiCc = c.cc;
        abo.AntiEe = c.ee;
        abo.Miltenberger = c.milt;
        Lines out;
        ASSERT_EQ(run(abo, 1, &out), kOk);
        EXPECT_EQ(out, c.lines);
        EXPECT_EQ(g.gABOBC, c.abobc);
    }
}

// Blood types 93 to 99 print a special message and 83 to 90 a pooled group. Each expects exactly
// one composed line between the origin and "~PN3~FE". No separate aim-spot line appears even with
// the aim spot on and label type "PAB".
TEST_F(AboFixture, SpecialMessagesAndPooledGroups) {
    struct Case {
        int bloodType;
        std::string abobc, line;
    };
    const std::vector<Case> cases = {
        {93, "=%Ma00", "~RX3.5~RY1.5~BSCODE128~BW.25($B=%Ma00)~RY12.0~CW2.0~CH2.0~CP.2{Ma00}~CW2.2~CH3.0~CP.2~RX1~RY25~CB50{AUTOLOGOUS}~RY30.5{COLLECTION}~CE"},
        {94, "=%Mb00", "~RX3.5~RY1.5~BSCODE128~BW.25($B=%Mb00)~RY12.0~CW2.0~CH2.0~CP.2{Mb00}~RX17.5~RY22~GS0~CW2.2~CH3.0~CP.2~RX1~RY44~CB50{BIOHAZARD}~CE"},
        {95, "=%Md00", "~RX3.5~RY1.5~BSCODE128~BW.25($B=%Md00)~RY12.0~CW2.0~CH2.0~CP.2{Md00}~CW2.2~CH3.0~CP.2~RX1~RY25~CB50{DISCARD}~RY30.5{UNIT}~CE"},
        {96, "=%Mq00", "~RX3.5~RY1.5~BSCODE128~BW.25($B=%Mq00)~RY12.0~CW2.0~CH2.0~CP.2{Mq00}~CW2.2~CH3.0~CP.2~RX1~RY25~CB50{QUARANTINE}~CE"},
        {97, "=%Mx00", "~RX3.5~RY1.5~BSCODE128~BW.25($B=%Mx00)~RY12.0~CW2.0~CH2.0~CP.2{Mx00}~CW2.2~CH3.0~CP.2~RX1~RY25~CB50{DO NOT TRANSFUSE}~RY30.5{BASED ON}~RY36{TEST RESULTS}~CE"},
        {98, "=%Mf00", "~RX3.5~RY1.5~BSCODE128~BW.25($B=%Mf00)~RY12.0~CW2.0~CH2.0~CP.2{Mf00}~CW2.2~CH3.0~CP.2~RX1~RY25~CB50{FRACTIONATION}~RY30.5{USE ONLY}~CE"},
        {99, "=%Mr00", "~RX3.5~RY1.5~BSCODE128~BW.25($B=%Mr00)~RY12.0~CW2.0~CH2.0~CP.2{Mr00}~CW2.2~CH3.0~CP.2~RX1~RY25~CB50{FOR LABORATORY}~RX1~RY30{RESEARCH USE ONLY}~CE"},
        {83, "=%A000", "~RX3.5~RY1.5~BSCODE128~BW.25($B=%A000)~RY12.0~CW2.0~CH2.0~CP.2{A000}~CW20~CH20~RX1~RY18~CB50{A}~CW4~CH4~CP.4~RY42{POOLED Rh}~CE"},
        {84, "=%B000", "~RX3.5~RY1.5~BSCODE128~BW.25($B=%B000)~RY12.0~CW2.0~CH2.0~CP.2{B000}~CW20~CH20~RX1~RY18~CB50{B}~CP.4~CW4~CH4~RY42{POOLED Rh}~CE"},
        {85, "=%C000", "~RX3.5~RY1.5~BSCODE128~BW.25($B=%C000)~RY12.0~CW2.0~CH2.0~CP.2{C000}~CP.4~CW20~CH20~RX1~RY18~CB50{AB}~CW4~CH4~RY42{POOLED Rh}~CE"},
        {86, "=%D000", "~RX3.5~RY1.5~BSCODE128~BW.25($B=%D000)~RY12.0~CW2.0~CH2.0~CP.2{D000}~CW20~CH20~RX1~RY18~CB50{O}~CP.4~CW4~CH4~RY42{POOLED Rh}~CE"},
        {87, "=%E000", "~RX3.5~RY1.5~BSCODE128~BW.25($B=%E000)~RY12.0~CW2.0~CH2.0~CP.2{E000}~CP.4~CW5~CH7~RX1~RY22~CB50{POOLED ABO}~CW4~CH4~RY42{RhD POS}~CE"},
        {88, "=%F000", "~RX3.5~RY1.5~BSCODE128~BW.25($B=%F000)~RY12.0~CW2.0~CH2.0~CP.2{F000}~CP.4~CF1~CW5~CH7~RX1~RY22~CB50{POOLED ABO}~CF0~CW4~CH4~RY42{RhD NEG}~CE~RX1~RY41~RB48.2,6"},
        {89, "=%G000", "~RX3.5~RY1.5~BSCODE128~BW.25($B=%G000)~RY12.0~CW2.0~CH2.0~CP.2{G000}~CP.4~CW5~CH7~RX1~RY22~CB50{POOLED ABO}~CW4~CH4~RY42{POOLED Rh}~CE"},
        {90, "=%H000", "~RX3.5~RY1.5~BSCODE128~BW.25($B=%H000)~RY12.0~CW2.0~CH2.0~CP.2{H000}~CP.4~CW5~CH7~RX1~RY22~CB50{POOLED ABO}~CE"},
    };
    // Whatever the donation code: no look-up is made for these types.
    test::setDonationTypes(g, {{'V', 0, true, "USE"}});
    // Replaces the fixture's Rh texts, so the pooled rows show "RhD POS"/"RhD NEG" from this
    // table.
    g.gstrRhFactor = {"", "RhD NEG", "RhD POS"};
    g.gCheckAimSpot = true;
    g.gLabelType = "PAB";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bloodType);
        ABOStruct abo = record(c.bloodType, "Q");
        Lines out;
        // A quantity of 3 must end the list with "~PN3~FE".
        ASSERT_EQ(run(abo, 3, &out), kOk);
        EXPECT_EQ(out, (Lines{kOrigin, c.line, "~PN3~FE"}));
        EXPECT_EQ(g.gABOBC, c.abobc);
    }
}

// The aim spot is a raw Zebra command whose position depends on the label type and the port
// offsets passed to FmtABO. An empty label type writes only the "~RX17.5~RY21.0" position line.
TEST_F(AboFixture, AimSpotByLabelTypeAndPortOffsets) {
    test::setDonationTypes(g, {{'V', 0}});
    struct Case {
        const char *labelType;
        double xOff, yOff;
        Lines aim;
    };
    // The shared prefix of the aim-spot command. Cases differ only in the coordinates after ^FT,
    // which move with label type and offsets.
    const std::string raw = "~ZP^CWT,E:TT0003M_.FNT^CFT,70,70^CI28^FT";
    const std::vector<Case> cases = {
        {"PAB", 1.25, 0, {"~RX17.5~RY21.0", raw + "17,385^FH^FD_E2_97_8A^FS^CI0}"}},
        {"PAT", 0, 1, {"~RX17.5~RY21.0", raw + "835,14^FH^FD_E2_97_8A^FS^CI0}"}},
        {"PFF", 0.5, 0.5, {"~RX17.5~RY21.0", raw + "621,391^FH^FD_E2_97_8A^FS^CI0}"}},
        {"", 1, 1, {"~RX17.5~RY21.0"}},
    };
    g.gCheckAimSpot = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.labelType);
        g.gLabelType = c.labelType;
        ABOStruct abo = record(2, "V");
        Lines out;
        // Quantity 0 writes no "~PN" line, so the expected list stops after the Rh line.
        ASSERT_EQ(run(abo, 0, &out, c.xOff, c.yOff), kOk);
        Lines expected = {kOrigin, barCode("5100")};
        expected.insert(expected.end(), c.aim.begin(), c.aim.end());
        expected.push_back("~RX.1~RY12.5~CP.4~CB50~CH18~CW15{O}~CE~CF0");
        expected.push_back("~RX.1~RY35~CH4~CW4~CB50{Rh POSITIVE}~CE");
        EXPECT_EQ(out, expected);
    }
    // With the setting off, the list is just origin, bar code, group and Rh: 4 lines, and label
    // type "PAB" alone adds nothing.
    g.gCheckAimSpot = false;
    g.gLabelType = "PAB";
    ABOStruct abo = record(2, "V");
    Lines out;
    ASSERT_EQ(run(abo, 0, &out), kOk);
    EXPECT_EQ(out.size(), 4u) << "no aim spot without the setting";
}

// Refused records must write no line and leave gABOBC as it was. Blood types 25, 82, 91, 100 and
// 65535 are out of range. Unknown codes, and types whose entry does not fit the group, give
// kDonationTypeInvalid.
TEST_F(AboFixture, RefusalsWriteNothing) {
    test::setDonationTypes(g, {{'V', 0}, {'X', 5}, {'Y', -5}});
    struct Case {
        int bloodType;
        std::string code;
        int result;
        std::string codeAfter;
    };
    const std::vector<Case> cases = {
        {25, "V", kBloodGroupRange, "V"},   {82, "", kBloodGroupRange, ""},
        {91, "V", kBloodGroupRange, "V"},   {100, "V", kBloodGroupRange, "V"},
        {65535, "V", kBloodGroupRange, "V"}, {1, "Z", kDonationTypeInvalid, "Z"},
        {1, "X", kDonationTypeInvalid, "X"}, {24, "Y", kDonationTypeInvalid, "Y"},
        // A code field filled to its size is read as two characters: no type.
        {2, "VV", kDonationTypeInvalid, "VV"}, {1, "", kDonationTypeInvalid, "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bloodType);
        // Reset before each case so that a refusal after an earlier success still proves gABOBC
        // untouched.
        g.gABOBC = "before";
        ABOStruct abo = record(c.bloodType, c.code);
        Lines out;
        EXPECT_EQ(run(abo, 1, &out), c.result);
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(g.gABOBC, "before");
        // At most two characters are read, because a two-character code fills the field with no
        // terminator. An empty code is replaced by "0" only when the range check passed. Blood
        // type 82 with "" keeps "", while type 1 with "" ends as "0".
        EXPECT_EQ(std::string(abo.DonationCode, strnlen(abo.DonationCode, 2)), c.codeAfter);
    }
}

// An empty code becomes "0" and is accepted when "0" is loaded. A "!" ends as "V" even though "!"
// itself is loaded.
TEST_F(AboFixture, DonationCodeDefaults) {
    test::setDonationTypes(g, {{'0', 0}, {'!', 0}});
    ABOStruct abo = record(2, "");
    Lines out;
    EXPECT_EQ(run(abo, 1, &out), kOk);
    EXPECT_STREQ(abo.DonationCode, "0");
    abo = record(2, "!");
    EXPECT_EQ(run(abo, 1, &out), kOk);
    EXPECT_STREQ(abo.DonationCode, "V");
}

// Rh and intended-use texts carrying "~", "}" and "\" are escaped with a backslash in the line, so
// they cannot start a command or close a text early.
TEST_F(AboFixture, ConfiguredTextsCannotAddCommands) {
    test::setDonationTypes(g, {{'V', 0, false, "X~PN999~FE|A}B\\C"}});
    g.gstrRhFactor = {"", "Rh NEG", "Rh~PN999~FE"};
    ABOStruct abo = record(2, "V");
    PilfLineList lines;
    int index = 1;
    ASSERT_EQ(FmtABO(0, 0, 0, 1, lines, index, abo, g, 0, 0), kOk);
    // Index 4 is the Rh line, and 6 and 7 are the two "|" parts of the use text, given the lines
    // written before them for this donation type.
    EXPECT_EQ(lines[4], "~RX.1~RY35~CH4~CW4~CB50{Rh\\~PN999\\~FE}~CE");
    EXPECT_EQ(lines[6], "~CB50~RX.1~RY41{X\\~PN999\\~FE}");
    EXPECT_EQ(lines[7], "~RX.1~RY45{A\\}B\\\\C}~CE");
    // Parsing the lines back must give a quantity of 1 and the original unescaped texts. This
    // shows the escapes are read as text, not as a second "~PN".
    int copies = 0;
    std::vector<std::string> texts;
    for (const IntLStruct &cmd : test::commandsOf(lines)) {
        if (cmd.Cmd == kPilfPN) copies = cmd.IntA;
        if (cmd.Cmd == kPilfText) texts.push_back(cmd.ValS);
    }
    EXPECT_EQ(copies, 1);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Rh~PN999~FE"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "X~PN999~FE"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "A}B\\C"), texts.end());
}

// A six-slot list starting at index 1 cannot hold the emergency-use layout. The result reports the
// overflow and the index stops at the list's size.
TEST_F(AboFixture, FullLineListIsReported) {
    test::setDonationTypes(g, {{'V', -3}});
    ABOStruct abo = record(2, "V");
    PilfLineList lines(6);
    int index = 1;
    EXPECT_EQ(FmtABO(0, 0, 0, 1, lines, index, abo, g, 0, 0), kCommandsExceedBuffer);
    EXPECT_EQ(index, 6);
}

// The aim-spot line with an x offset of 1.25 equals the "PAB" case above. gLabelType is empty
// after a call that succeeds and after one refused for the blood type.
TEST_F(AboFixture, LabelCompositionSetsAndClearsLabelType) {
    test::setDonationTypes(g, {{'V', 0}});
    g.gCheckAimSpot = true;
    ABOStruct abo = record(2, "V");
    PilfLineList lines;
    int index = 1;
    PortStruct port{};
    port.XOffset = 1.25;
    ASSERT_EQ(composeABOLabel(lines, index, abo, 0, port, g), kOk);
    EXPECT_EQ(lines[4], "~ZP^CWT,E:TT0003M_.FNT^CFT,70,70^CI28^FT17,385^FH^FD_E2_97_8A^FS^CI0}");
    EXPECT_EQ(g.gLabelType, "");
    abo.BloodType = 30;
    EXPECT_EQ(composeABOLabel(lines, index, abo, 0, port, g), kBloodGroupRange);
    EXPECT_EQ(g.gLabelType, "");
}

// The aim spot's glyph needs the printer in UTF-8; every text after it is a
// Windows-1252 byte string.  Within the job sent to a Zebra printer the last
// character-set command before each later text field is ^CI0.
TEST_F(AboFixture, AimSpotLeavesTheZebraPrinterInTheTextCharacterSet) {
    // Each of the three label types that draw an aim spot is checked in turn.
    test::setDonationTypes(g, {{'V', 0}});
    g.gCheckAimSpot = true;
    for (const char *labelType : {"PAB", "PAT", "PFF"}) {
        SCOPED_TRACE(labelType);
        g.gLabelType = labelType;
        ABOStruct abo = record(2, "V");
        PilfLineList lines;
        int index = 1;
        ASSERT_EQ(FmtABO(0, 0, 0, 1, lines, index, abo, g, 0, 0), kOk);
        // The Zebra output buffer is sized by kZebraOutputLines; last receives the index of the
        // final line used.
        std::vector<std::string> output(kZebraOutputLines);
        int32_t last = 0;
        // "~FB" opens the label before the formatter's lines, as in a complete job.
        Lines label = {"~FB"};
        for (const std::string &line : written(lines, index)) label.push_back(line);
        // On failure the first output line is shown, as it holds the converter's message.
        ASSERT_EQ(PILF_Zebra(3, PrinterOffsets{}, 50.3, 50.3, label, output, last), 0) << output[0];
        std::string job;
        for (int i = 0; i <= last; ++i) job += output[static_cast<size_t>(i)];
        const size_t utf8 = job.find("^CI28");
        ASSERT_NE(utf8, std::string::npos);
        const size_t back = job.find("^CI0", utf8);
        ASSERT_NE(back, std::string::npos) << job;
        // After the switch back to ^CI0, no further ^CI may follow, so every later field is read
        // in the text character set.
        EXPECT_EQ(job.find("^CI", back + 1), std::string::npos) << "no later switch";
        // The group text and the Rh text come after the spot, in the text set.
        const size_t group = job.find("^FDRh POSITIVE");
        ASSERT_NE(group, std::string::npos) << job;
        // The Rh field must come after the switch back, not between ^CI28 and ^CI0.
        EXPECT_LT(back, group);
    }
}

}  // namespace
}  // namespace cv
