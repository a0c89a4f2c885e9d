// The 2-D sections, the 2-D transition ABO/Rh quadrant and the compound
// message.
#include "library/formatting/two_d.h"

#include <gtest/gtest.h>

#include "library/formatting/abo.h"
#include "library/formatting/tests/formatter_test_util.h"
#include "library/storage/result_codes.h"
#include "platform/clock.h"

namespace cv {
namespace {

using test::DonationType;
using test::setField;
using test::written;
using Lines = std::vector<std::string>;

// Drives the 2-D label formatters for the blood group and expiration quadrant, the collection
// quadrant and the special-testing quadrant, and the transition ABO/Rh formatter FmtABO2DT. It
// also tests the helpers getDonorType, splitVolumeText, compoundMessage and compoundDataSafe,
// comparing each printed line and barcode string. TwoDFixture fills a GlobalStruct with Rh texts,
// four donation types and a fixed clock, and its quad2 helper runs Fmt2dQuad2 on a fresh line
// list. The formatters also store their barcode data in that GlobalStruct (gABOBC, gExpDateTimeBC,
// gCollDateTimeBC, gTestMessageBC), so a value one call sets is still there for later calls in the
// same test. compoundMessage joins those stored values. The destructor restores the real clock.
struct TwoDFixture : ::testing::Test {
    GlobalStruct g;
    TwoDFixture() {
        // Blood type 1 prints the NEGATIVE text and 2 the POSITIVE one, as
        // BloodGroupAndExpirationSection shows.
        g.gstrRhFactor = {"", "Rh NEGATIVE", "Rh POSITIVE"};
        // The 'A' type's intended use holds a "|", which prints as two lines in
        // SpecialMessagesEmergencyAndIntendedUse; 'E' gives the emergency-use layout.
        test::setDonationTypes(g, {{'V', 0}, {'A', -4, false, "FOR AUTOLOGOUS|USE ONLY", "AUTOLOGOUS"},
                                   {'E', -3, false, "", "VOLUNTEER"}, {'P', 0, false, "", "PAID"}});
        g.gDnrTypProd[0] = "VOLUNTEER";
        setClockForTesting([] { return LocalTime{2024, 3, 1, 10, 0, 0, 0, 5}; });
    }
    ~TwoDFixture() override { setClockForTesting({}); }
    // date(0, 0, 0) stands for no expiration date. TimeFlag is set only when timed is true, while
    // the hour and minute are always stored.
    static DateTimeStruct date(int m, int d, int y, int h = 0, int mi = 0, bool timed = false) {
        DateTimeStruct t{};
        t.Month = static_cast<uint16_t>(m);
        t.Day = static_cast<uint16_t>(d);
        t.Year = static_cast<uint16_t>(y);
        t.Hour = static_cast<uint16_t>(h);
        t.Minute = static_cast<uint16_t>(mi);
        t.TimeFlag = timed ? 1 : 0;
        return t;
    }
    // Each call starts a new list at index 1, so out holds only this call's lines, while the
    // barcode strings stay in g.
    int quad2(int bloodType, const char *code, const DateTimeStruct &exp, const std::string &volume, Lines *out) {
        ABOStruct abo{};
        abo.BloodType = static_cast<uint16_t>(bloodType);
        setField(abo.DonationCode, code);
        PilfLineList lines;
        int index = 1;
        int r = Fmt2dQuad2(51, 0, 0, 0, lines, index, abo, exp, volume, g, 0, 0);
        *out = written(lines, index);
        return r;
    }
};

TEST_F(TwoDFixture, BloodGroupAndExpirationSection) {
    Lines lines;
    ASSERT_EQ(quad2(2, "V", date(1, 5, 2025, 23, 59), "450 mL", &lines), 0);
    EXPECT_EQ(lines, (Lines{"~AO51.00,0.00~RT0", "~RX.1~RY1.5~CP.3~CB50~CH15~CW14{O}~CE~CF0",
                            "~RX.1~RY20~CH3~CW3~CB50{Rh POSITIVE}~CE",
                            "~RX6.3~RY29~CW1.6~CH1.8~CP.2{Expiration}~RX6.3~RY31.8{Date}",
                            "~CW2.0~CH2.2~CP.2~RY30.3~RX17.8{05 JAN 2025}", "~RY36.5~RX6.3{450 mL}"}));
    EXPECT_EQ(g.gABOBC, "=%5100");
    EXPECT_EQ(g.gExpDateTimeBC, "&>0250052359") << "the US format carries the record's time without TimeFlag";

    // gEDTFmt 1 switches the label to Date/Time, prints the time when TimeFlag is set, and gives
    // an "=>" barcode with no time.
    g.gEDTFmt = 1;
    ASSERT_EQ(quad2(1, "V", date(1, 5, 2025, 10, 0, true), "", &lines), 0);
    EXPECT_EQ(lines[1], "~CF1~RX.1~RY1.5~CP.3~CB50~CH15~CW14{O}~CE~CF0");
    // Rh NEGATIVE adds a box after its text, and the group letter is printed between ~CF1 and
    // ~CF0.
    EXPECT_EQ(lines[2], "~RX.1~RY20~CH3~CW3~CB50{Rh NEGATIVE}~CE~RX6.3~RY19~RB38,5");
    EXPECT_EQ(lines[3], "~RX6.3~RY29~CW1.6~CH1.8~CP.2{Expiration}~RX6.3~RY31.8{Date/Time}");
    EXPECT_EQ(lines[4], "~CW2.0~CH2.2~CP.2~RY30.3~RX17.8{05 JAN 2025 10:00}");
    EXPECT_EQ(g.gExpDateTimeBC, "=>025005");
}

TEST_F(TwoDFixture, SpecialMessagesEmergencyAndIntendedUse) {
    Lines lines;
    // Blood type 94 prints BIOHAZARD beside the group. Giving it a date moves the expiration label
    // to 29.5, compared with 29 for blood type 2.
    ASSERT_EQ(quad2(94, "", date(0, 0, 0), "", &lines), 0);
    EXPECT_EQ(g.gABOBC, "=%Mb00");
    EXPECT_EQ(lines[1], "~RX18.5~RY1.5~GS0~CW2.2~CH3.0~CP.2~RX1~RY18.5~CB50{BIOHAZARD}~CE");
    ASSERT_EQ(quad2(94, "", date(1, 5, 2025), "", &lines), 0);
    EXPECT_EQ(lines[2], "~RX6.3~RY29.5~CW1.6~CH1.8~CP.2{Expiration}~RX6.3~RY32.3{Date}");

    // The emergency layout adds Patient and Hospital lines with rules to write on, which pushes
    // the expiration label down to 39.5.
    ASSERT_EQ(quad2(2, "E", date(1, 5, 2025), "", &lines), 0);  // emergency use
    EXPECT_NE(std::find(lines.begin(), lines.end(), "~RY16.7{Patient:}"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "~RX7.3~RY24.5~HL37,0.2"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "~RX0.1~RY26.5{Hospital:}~CE"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "~RX7.3~RY34.3~HL37,0.2"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "~RX6.3~RY39.5~CW1.6~CH1.8~CP.2{Expiration}~RX6.3~RY42.3{Date}"),
              lines.end());

    // The small layout prints the group at height 3.0 instead of 15, with the Rh text right under
    // it.
    ASSERT_EQ(quad2(2, "A", date(1, 5, 2025), "", &lines), 0);  // small layout, two-part intended use
    EXPECT_EQ(lines[1], "~RX.1~RY1.5~CP.3~CB50~CH3.0~CW2.1{O}");
    EXPECT_EQ(lines[2], "~RX.1~RY5.5{Rh POSITIVE}~CE");
    EXPECT_EQ(lines[4], "~CB50~RX.1~RY31.5{FOR AUTOLOGOUS}");
    EXPECT_EQ(lines[5], "~RX.1~RY35.5{USE ONLY}~CE");
    EXPECT_EQ(lines[6], "~RX6.3~RY39.5~CW1.6~CH1.8~CP.2{Expiration}~RX6.3~RY42.3{Date}");
}

TEST_F(TwoDFixture, SectionRefusals) {
    Lines lines;
    // A blood type out of range or an unknown donation type is refused before any line is written;
    // 31 April and hour 24 are refused too.
    EXPECT_EQ(quad2(26, "V", date(0, 0, 0), "", &lines), kBloodGroupRange);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(quad2(2, "X", date(0, 0, 0), "", &lines), kDonationTypeInvalid);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(quad2(2, "V", date(4, 31, 2025), "", &lines), kInvalidDate);
    EXPECT_EQ(quad2(2, "V", date(1, 5, 2025, 24, 0, true), "", &lines), kInvalidTime);
    // gCheckExp compares the expiration with the fixed clock: the day before the clock's day is
    // refused, and the clock's own day is accepted.
    g.gCheckExp = true;
    EXPECT_EQ(quad2(2, "V", date(2, 29, 2024), "", &lines), kExpirationPassed);
    EXPECT_EQ(quad2(2, "V", date(3, 1, 2024), "", &lines), 0);
}

TEST_F(TwoDFixture, TransitionQuadrantIsTheLinearOneWithoutAimSpot) {
    // The groups whose texts stand at the symbol's height (a wrapped group,
    // a pooled group; blood type 0 by the wrapped group's lines) are centred
    // beside it; the others are the linear quadrant's.
    g.gCheckAimSpot = true;
    g.gLabelType = "PTF";
    const struct {
        int bloodType;
        bool besideSymbol;
    } cases[] = {{0, true}, {1, false}, {2, false}, {13, true}, {85, true}, {88, true}, {94, false}};
    for (const auto &c : cases) {
        ABOStruct a{}, b{};
        a.BloodType = b.BloodType = static_cast<uint16_t>(c.bloodType);
        a.DonationCode[0] = b.DonationCode[0] = 'V';
        PilfLineList l1, l2, l3;
        int i1 = 1, i2 = 1, i3 = 1;
        // gCheckAimSpot is on for FmtABO2DT and off for both reference calls, then set back on, so
        // every pass sees the same settings.
        ASSERT_EQ(FmtABO2DT(51, 0, 0, 0, l1, i1, a, g, 1, 1), 0);
        g.gCheckAimSpot = false;
        ASSERT_EQ(FmtABO(51, 0, 0, 0, l2, i2, b, g, 1, 1), 0);
        ASSERT_EQ(FmtABOBesideSymbol(51, 0, 0, 0, l3, i3, b, g, 1, 1), 0);
        g.gCheckAimSpot = true;
        // The transition output always equals the beside-symbol output, and it differs from the
        // linear one only for the besideSymbol groups.
        EXPECT_EQ(written(l1, i1), written(l3, i3)) << c.bloodType;
        if (c.besideSymbol)
            EXPECT_NE(written(l1, i1), written(l2, i2)) << c.bloodType;
        else
            EXPECT_EQ(written(l1, i1), written(l2, i2)) << c.bloodType;
    }
    EXPECT_TRUE(g.gCheckAimSpot) << "the setting is as it was";
}

TEST_F(TwoDFixture, CollectionSection) {
    NewProdStruct prod{};
    setField(prod.DonationCode, "V");
    // The "|" splits the attributes into two lines, at 6.60 and 8.80, 2.2 apart.
    setField(prod.AddAttributes, "From 450 mL CPD Whole Blood|Store at 1 to 6 C");
    // The first PIIR text prints with " Rx only" added.
    g.gPIIRText = {"See circular of information", "", "", "", "", ""};
    FacilityStruct fac{};
    setField(fac.Name, "Corvanta Blood Center");
    setField(fac.CityStateZip, "Springfield");
    setField(fac.RegNo, "1234567");
    New2DFullFaceStruct twoD{};
    setField(twoD.OthrRegTxt, "Properly identify intended recipient");
    ABOStruct abo{};
    abo.DonationCode[0] = 'V';
    DateTimeStruct coll = date(1, 5, 2024, 14, 30, true);
    PilfLineList lines;
    int index = 1;
    ASSERT_EQ(Fmt2dQuad3(0, 51, 0, 0, lines, index, fac, coll, twoD, abo, prod, nullptr, g, 3), 0);
    EXPECT_EQ(written(lines, index),
              (Lines{"~RT0~AO0.00,51.00", "~Rx1~RY1~CH1.5~CW1.5~CP.2{Collection}",
                     "~RX1~RY3.2~CH1.5~CW1.5~CP.2{Date/Time}", "~RY2~RX12~CW1.9~CH1.9~CP.2{05 JAN 2024 14:30}",
                     "~CP.2~CW1.6~CH1.5", "~RX1~RY6.60{From 450 mL CPD Whole Blood}",
                     "~RX1~RY8.80{Store at 1 to 6 C}", "~RY13.2~RX1~CW1.6~CH1.5~CP0.2{See circular of information Rx only}",
                     "~CW1.6~CH1.5~CP.2~RX1~ry15.40{VOLUNTEER DONOR}~CE",
                     "~RY19.8~RX1~CW1.6~CH1.5~CP0.2{Properly identify intended recipient}",
                     "~RX1.00~CW1.60~CH1.50~CP0.2~RY24.20{Corvanta Blood Center}",
                     "~RX1.00~CW1.60~CH1.50~CP0.2~RY26.40{Springfield}",
                     "~RX1.00~CW1.50~CH1.50~CP0.2~RY29.10{FDA Registration Number 1234567}"}));
    EXPECT_EQ(g.gCollDateTimeBC, "&*0240051430");
    // The formatter writes -1 into CollDateFlag of the record it is passed.
    EXPECT_EQ(static_cast<int32_t>(coll.CollDateFlag), -1);  // by value: the record is packed

    // The date-only format changes the label to Date and drops the time from the "=*" barcode,
    // while the printed date keeps 14:30.
    g.gEDTFmt = 1;
    index = 1;
    ASSERT_EQ(Fmt2dQuad3(0, 51, 0, 0, lines, index, fac, coll, twoD, abo, prod, nullptr, g, 3), 0);
    EXPECT_EQ(lines[3], "~RX1~RY3.2~CH1.5~CW1.5~CP.2{Date}");
    EXPECT_EQ(lines[4], "~RY2~RX12~CW1.9~CH1.9~CP.2{05 JAN 2024 14:30}");
    EXPECT_EQ(g.gCollDateTimeBC, "=*024005");

    const struct {
        DateTimeStruct d;
        int result;
    } refusals[] = {{date(3, 2, 2024), kCollectionInFuture}, {date(4, 31, 2024), kInvalidDate},
                    {date(1, 5, 2024, 10, 60, true), kInvalidTime}, {date(3, 1, 2024), 0}};
    for (auto c : refusals) {
        index = 1;
        EXPECT_EQ(Fmt2dQuad3(0, 51, 0, 0, lines, index, fac, c.d, twoD, abo, prod, nullptr, g, 3), c.result);
    }
    // Required date code 2: no date block, no check.
    setField(prod.RequiredDateCode, "2");
    g.gCollDateTimeBC.clear();
    DateTimeStruct future = date(3, 2, 2024);
    index = 1;
    ASSERT_EQ(Fmt2dQuad3(0, 51, 0, 0, lines, index, fac, future, twoD, abo, prod, nullptr, g, 3), 0);
    // Without the date block the attributes move up to the third line, at 1.00.
    EXPECT_EQ(lines[3], "~RX1~RY1.00{From 450 mL CPD Whole Blood}");
    EXPECT_EQ(g.gCollDateTimeBC, "");
}

TEST_F(TwoDFixture, DonorType) {
    const struct {
        char abo, prod;
        bool autologous;
        const char *word;
    } cases[] = {{'A', 'V', true, "AUTOLOGOUS"}, {'A', 'V', false, "VOLUNTEER"}, {'X', 'Y', true, "VOLUNTEER"},
                 {'V', 'P', true, "PAID"},       {'X', 'V', true, "VOLUNTEER"}};
    for (auto c : cases) {
        // AUTOLOGOUS needs an 'A' code and the setting switched on; 'P' gives PAID, and the other
        // cases here fall back to VOLUNTEER.
        g.gAutologousDonorEnabled = c.autologous;
        EXPECT_EQ(getDonorType(c.abo, c.prod, g), c.word) << c.abo << c.prod;
    }
}

TEST_F(TwoDFixture, SpecialTestingSection) {
    FacilityStruct fac{};
    DateTimeStruct exp{};
    setField(exp.TestCode, "N0003");
    setField(exp.TestMsg, std::string(20, 'M'));
    PilfLineList lines;
    int index = 1;
    ASSERT_EQ(Fmt2dQuad4(3, 51, 51, 0, 0, lines, index, exp, fac, "", g), 0);
    EXPECT_EQ(written(lines, index), (Lines{"~RT0~AO51.00,51.00", "~RY1.5~RX.1~CW1.4~CH1.8~CP0.16666666{" +
                                                                      std::string(20, 'M') + "}"}));
    // The test code goes into the barcode string behind the "&(" prefix.
    EXPECT_EQ(g.gTestMessageBC, "&(N0003");

    setField(exp.TestMsg, std::string(40, 'a') + " " + std::string(39, 'b'));
    index = 1;
    ASSERT_EQ(Fmt2dQuad4(3, 51, 51, 0, 0, lines, index, exp, fac, "", g), 0);
    ASSERT_EQ(index, 4);
    EXPECT_EQ(lines[2].substr(0, 34), "~RY1.5~RX.1~CW1.4~CH1.7~CP0.166666");
    EXPECT_EQ(lines[3].substr(0, 34), "~RY3.7~RX.1~CW1.4~CH1.7~CP0.166666");

    // A code the symbol cannot carry is refused before any line, with the
    // refused-data code of the printer family.
    const struct {
        const char *code;
        uint16_t model;
        int result;
    } refused[] = {{"N0)03", 3, kPilfZebraError}, {"N(003", 3, kPilfZebraError}, {"N0)03", 2, kPilfSatoError}};
    for (const auto &c : refused) {
        SCOPED_TRACE(c.code);
        g.gTestMessageBC.clear();
        setField(exp.TestCode, c.code);
        index = 1;
        EXPECT_EQ(Fmt2dQuad4(c.model, 51, 51, 0, 0, lines, index, exp, fac, "", g), c.result);
        // A refused code writes no line and leaves gTestMessageBC empty.
        EXPECT_EQ(index, 1);
        EXPECT_EQ(g.gTestMessageBC, "");
    }
}

TEST(VolumeSplit, TakesTheVolumeOffTheFront) {
    const struct {
        const char *text, *volume, *rest;
    } cases[] = {
        {"450 mL|from a donation of 500 mL", "450 mL", "From a donation of 500 mL"},
        {"Approx 250 mL|stored at 1-6 C", "Approx 250 mL", "Stored at 1-6 C"},
        {"Store at 1 to 6 C|500 mL", "", "Store at 1 to 6 C|500 mL"},
        {"Approx", "", "Approx"},
        {"50 mL|a|b", "50 mL", "A b"},
        {"", "", ""},
    };
    for (auto c : cases) {
        // A leading volume runs up to the first "|". The rest is capitalised and any further "|"
        // becomes a space; text that does not start with a volume is returned unchanged as rest.
        VolumeSplit s = splitVolumeText(c.text);
        EXPECT_EQ(s.volume, c.volume) << c.text;
        EXPECT_EQ(s.rest, c.rest) << c.text;
    }
}

TEST(CompoundMessage, FixedOrderCountAndCutTestStructure) {
    GlobalStruct g;
    g.gDINBC = "=W12342412345600";
    g.gABOBC = "=%5100";
    g.gProductBC = "=<E0001V00";
    g.gExpDateTimeBC = "&>0250052359";
    g.gCollDateTimeBC = "&*0240051430";
    // The "=+" header counts the items that follow: five here, six once the test message is set,
    // and none for an empty GlobalStruct.
    EXPECT_EQ(compoundMessage(g), "=+05000=W12342412345600=%5100=<E0001V00&>0250052359&*0240051430");
    g.gTestMessageBC = "=\\123456789012345678X";  // with its check character
    // The check character X is dropped from the compound, while gTestMessageBC keeps all 20
    // characters.
    EXPECT_EQ(compoundMessage(g),
              "=+06000=W12342412345600=%5100=<E0001V00&>0250052359&*0240051430=\\123456789012345678");
    EXPECT_EQ(g.gTestMessageBC.size(), 20u);
    GlobalStruct empty;
    EXPECT_EQ(compoundMessage(empty), "=+00000");
    // Data with ")" or "~" is not accepted for the compound symbol.
    EXPECT_TRUE(compoundDataSafe("=+01000&(N0003"));
    EXPECT_FALSE(compoundDataSafe("=+01000&(N0)03"));
    EXPECT_FALSE(compoundDataSafe("=+01000~PN9"));
}

}  // namespace
}  // namespace cv
