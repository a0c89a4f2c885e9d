// Golden line lists of the facility, collection-date, donor-type and
// statement blocks.
#include "library/formatting/facility.h"

#include <gtest/gtest.h>

#include <optional>

#include "library/formatting/tests/formatter_test_util.h"
#include "library/printing/dispatch.h"
#include "library/printing/sato.h"
#include "common/zebra_font.h"
#include "library/storage/result_codes.h"
#include "platform/clock.h"

namespace cv {
namespace {

using test::setField;
using test::written;
using Lines = std::vector<std::string>;

// Builds a zeroed FacilityStruct; setField copies each text into its fixed-size array.
FacilityStruct facility(const std::string &licensee, const std::string &licLoc, const std::string &name,
                        const std::string &loc, const std::string &reg, const std::string &lic) {
    FacilityStruct f{};
    setField(f.LicenseeName, licensee);
    setField(f.LicenseeCityStateZip, licLoc);
    setField(f.Name, name);
    setField(f.CityStateZip, loc);
    setField(f.RegNo, reg);
    setField(f.LicNo, lic);
    return f;
}

// Each case sets the compliance wording, the two suppression flags and the copy count. A quantity
// of 0 leaves off the closing ~PN line, while 1 or 2 gives ~PN1~FE or ~PN2~FE.
TEST(FmtFac, Layouts) {
    struct Case {
        const char *name;
        FacilityStruct f;
        int compliance;
        bool noReg, noLic;
        int qty;
        Lines lines;
    };
    // 59 characters: at class 1 the first five words, 49 characters with their blanks, fill one
    // line and the sixth wraps to the next.
    const std::string lic59 = "Abcdefghi Abcdefghi Abcdefghi Abcdefghi Abcdefghi Abcdefghi";
    // Each line centred on the block's centre, 25.1 mm from its origin, by
    // its width as the Zebra printers print it; a line too wide narrowed
    // until the most they may draw of it stands 1 to 49.6 mm from the
    // origin, the rest of its name and its place in the same letters.
    const std::vector<Case> cases = {
        {"facility only, US wording",
         facility("", "", "Community Blood Center", "Springfield, IL 62701", "1234567", "1234"), 0, false, false, 1,
         {"~RT0~AO0.00,0.00", "~RX12.34~CW1.60~CH1.60~CP0.2~RY0.10{Community Blood Center}",
          "~RX14.37~CW1.60~CH1.60~CP0.2~RY2.10{Springfield, IL 62701}",
          "~RX8.51~CW1.50~CH1.60~CP0.2~RY4.80{FDA Registration Number 1234567}",
          "~RX12.99~CW1.50~CH1.60~CP0.2~RY6.80{US License Number 1234}", "~PN1~FE"}},
        {"neutral wording", facility("", "", "Center", "", "1234567", "12-34"), 1, false, false, 0,
         {"~RT0~AO0.00,0.00", "~RX21.76~CW1.60~CH1.60~CP0.2~RY0.10{Center}",
          "~RX14.39~CW1.50~CH1.60~CP0.2~RY2.10{Registration #1234567}",
          "~RX17.72~CW1.50~CH1.60~CP0.2~RY4.10{License 12-34}"}},
        {"numbers that are not numbers stand alone", facility("", "", "", "", "A123", "AB12"), 0, false, false, 0,
         {"~RT0~AO0.00,0.00", "~RX22.72~CW1.50~CH1.60~CP0.2~RY0.10{A123}",
          "~RX22.64~CW1.50~CH1.60~CP0.2~RY2.10{AB12}"}},
        {"numbers suppressed", facility("", "", "Center", "", "1234567", "1234"), 0, true, true, 2,
         {"~RT0~AO0.00,0.00", "~RX21.76~CW1.60~CH1.60~CP0.2~RY0.10{Center}", "~PN2~FE"}},
        {"wrapping licensee makes size class 1",
         facility(lic59, "Capital City", "Memorial Hospital BB", "", "A123", ""), 0, false, false, 0,
         {"~RT0~AO0.00,0.00",
          "~RX3.42~CW1.28~CH1.40~CP0.2~RY0.10{Abcdefghi Abcdefghi Abcdefghi Abcdefghi Abcdefghi}",
          "~RX21.00~CW1.28~CH1.40~CP0.2~RY2.00{Abcdefghi}", "~RX20.44~CW1.28~CH1.40~CP0.2~RY3.90{Capital City}",
          "~RX13.92~CW1.60~CH1.40~CP0.2~RY6.20{Memorial Hospital BB}",
          "~RX22.72~CW1.50~CH1.40~CP0.2~RY8.10{A123}"}},
        {"both names wrap: size class 2", facility("Licensee|Holder", "", "Facility|Name", "Town", "", ""), 0,
         false, false, 0,
         {"~RT0~AO0.00,0.00", "~RX20.56~CW1.60~CH1.20~CP0.2~RY0.10{Licensee}",
          "~RX21.70~CW1.60~CH1.20~CP0.2~RY1.70{Holder}", "~RX21.39~CW1.60~CH1.20~CP0.2~RY3.30{Facility}",
          "~RX22.14~CW1.60~CH1.20~CP0.2~RY4.90{Name}", "~RX22.35~CW1.60~CH1.20~CP0.2~RY6.50{Town}"}},
        {"a wrapping name without licensee stays class 0", facility("", "", "Facility|Name", "", "", ""), 0, false,
         false, 0,
         {"~RT0~AO0.00,0.00", "~RX21.39~CW1.60~CH1.60~CP0.2~RY0.10{Facility}",
          "~RX22.14~CW1.60~CH1.60~CP0.2~RY2.10{Name}"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh GlobalStruct per case keeps one case's flags out of the next.
        GlobalStruct g;
        g.gLabelComplianceAuthority = c.compliance;
        g.gNotRegNmbrPrint = c.noReg;
        g.gNotLicNmbrPrint = c.noLic;
        PilfLineList lines;
        // index starts at 1 and FmtFac moves it past each line it adds; written reads the list
        // back with it.
        int index = 1;
        // Compliance 0 gives "FDA Registration Number" and "US License Number", and compliance 1
        // gives "Registration #" and "License". A number holding a letter, like A123, prints
        // alone. A "|" in a name breaks the line, and the letters shrink from 1.60 mm high to 1.40
        // when the licensee wraps and to 1.20 when both names wrap.
        ASSERT_EQ(FmtFac(0, 0, 0, c.qty, lines, index, c.f, g, kModelZebra), kOk);
        EXPECT_EQ(written(lines, index), c.lines);
    }
}

TEST(FmtFac, FieldsAreReadWithinTheirSizeAndEscaped) {
    GlobalStruct g;
    FacilityStruct f = facility("", "", "", "Town", "", "");
    std::memset(f.Name, 'A', sizeof f.Name);  // no terminator: all 101 bytes are the name
    setField(f.LicNo, "X~PN999~FE");          // "X~PN999~F" fills all 9 bytes
    PilfLineList lines;
    int index = 1;
    ASSERT_EQ(FmtFac(0, 0, 0, 1, lines, index, f, g, kModelZebra), kOk);
    const Lines out = written(lines, index);
    ASSERT_EQ(out.size(), 6u);
    // With no terminator the whole 101-byte array is taken as the name. It fills the first two
    // text lines, since Town follows at out[3], and its first line holds 50 letters narrowed to
    // 1.02 mm.
    EXPECT_EQ(out[1], "~RX2.77~CW1.02~CH1.60~CP0.2~RY0.10{" + std::string(50, 'A') + "}");
    EXPECT_EQ(out[3], "~RX23.36~CW1.02~CH1.60~CP0.2~RY4.10{Town}");
    // Each "~" of the field gets a backslash so it prints as text, and the "E" past the array's 9
    // bytes is never read.
    EXPECT_EQ(out[4], "~RX18.40~CW1.50~CH1.60~CP0.2~RY6.80{X\\~PN999\\~F}");
    int copies = 0;
    // The copy count taken from the parsed commands is still 1, so the field's "~PN999" did not
    // become a command.
    for (const IntLStruct &cmd : test::commandsOf(lines))
        if (cmd.Cmd == kPilfPN) copies = cmd.IntA;
    EXPECT_EQ(copies, 1);
}

// A text narrowed to a room by the printer's font: kept when it fits; else
// the widest letters (0.02 mm steps) that fit, by the Zebra font's reach or
// the SATO font's widths and pitch; a SATO printer whose smallest letters
// do not fit at the pitch closes it up; nothing fitting, the smallest.  A
// text centred on a point of the room fits when its left half by its width
// and its right half by its reach stay inside.
TEST(FitText, WidestLettersThatFitTheRoom) {
    const std::string westmoor = "Westmoor Regional Blood and Tissue Centre of the";
    const std::string capitals(50, 'W');
    const std::string accented(40, '\xC9');  // "E" acute, as wide as "E"
    struct Case {
        const char *what;
        uint16_t model;
        double room;
        std::string text;
        double charWidth, pitch;  // expected; 0: the widest that fits (checked below)
        // When empty the text is measured from the room's left side; when set it is centred on
        // that point.
        std::optional<double> centre;
    } cases[] = {
        {"fits on a Zebra", kModelZebra, 48.6, "Community Blood Center", 1.6, 0.2, {}},
        {"fits on a SATO", kModelM8450, 48.6, "Community Blood Center", 1.6, 0.2, {}},
        {"narrowed on a Zebra", kModelZebra, 48.6, westmoor, 0, 0.2, {}},
        {"narrowed on a SATO", kModelCL412, 48.6, westmoor, 0, 0.2, {}},
        {"a SATO closes up its pitch", kModelM8450, 40, westmoor, 0, 0, {}},
        {"nothing fits a Zebra", kModelZebra, 20, capitals, 0.64, 0.2, {}},
        {"nothing fits a SATO", kModelCL412, 20, capitals, 1.22, 0, {}},
        {"letters above 126 narrowed on a SATO", kModelM8450, 48.6, accented, 0, 0.2, {}},
        {"centred, fits on a Zebra", kModelZebra, 48.6, "Community Blood Center", 1.6, 0.2, 24.1},
        {"centred, narrowed on a Zebra", kModelZebra, 48.6, westmoor, 0, 0.2, 24.1},
        {"centred near the right side, narrowed on a Zebra", kModelZebra, 48.6, westmoor, 0, 0.2, 30},
        {"centred, narrowed on a SATO", kModelCL412, 48.6, westmoor, 0, 0.2, 24.1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every model other than kModelZebra is measured as a SATO.
        const bool sato = c.model != kModelZebra;
        // On a Zebra the printed width and the reach differ, so both are tried; on a SATO both
        // come from SatoTextWidth.
        auto width = [&](double w, double p) {
            return sato ? SatoTextWidth(w, p, c.text) : zebraTextPrintWidth(w, c.text);
        };
        auto reach = [&](double w, double p) { return sato ? SatoTextWidth(w, p, c.text) : zebraTextReach(w, c.text); };
        auto fits = [&](double w, double p) {
            if (!c.centre) return reach(w, p) <= c.room;
            // With centre 24.1 in a 48.6 mm room, the left half may take up to 24.1 mm and the
            // part to the right, reach less half the width, up to 24.5 mm.
            return width(w, p) / 2 <= *c.centre && reach(w, p) - width(w, p) / 2 <= c.room - *c.centre;
        };
        // fitText starts from letters 1.6 mm wide at a 0.2 mm pitch, and may narrow only from
        // there.
        const TextFit fit = fitText(c.model, c.room, 1.6, 0.2, c.text, c.centre);
        EXPECT_DOUBLE_EQ(fit.pitch, c.pitch);
        // The width and reach it reports must be what the font functions give for the size it
        // chose.
        EXPECT_DOUBLE_EQ(fit.width, width(fit.charWidth, fit.pitch));
        EXPECT_DOUBLE_EQ(fit.reach, reach(fit.charWidth, fit.pitch));
        // A case with an expected width checks it directly; the rest are checked below as the
        // widest size that fits.
        if (c.charWidth > 0) {
            EXPECT_NEAR(fit.charWidth, c.charWidth, 1e-9);
            continue;
        }
        EXPECT_TRUE(fits(fit.charWidth, fit.pitch));
        EXPECT_LT(fit.charWidth, 1.6);
        // One 0.02 mm step wider must no longer fit, so the chosen size is the widest, not merely
        // one that fits.
        EXPECT_FALSE(fits(fit.charWidth + 0.02, fit.pitch));
    }
}

// The clock is fixed at 12:00 on 10 Mar 2024, the day every "today" and "future" case is measured
// against.
class FmtCollTest : public ::testing::Test {
protected:
    void SetUp() override {
        setClockForTesting([] { return LocalTime{2024, 3, 10, 12, 0, 0, 0, 0}; });
    }
    void TearDown() override { setClockForTesting({}); }

    // TimeFlag marks the time as given; hh and mm count only when it is set.
    DateTimeStruct date(int m, int d, int y, bool timed = false, int hh = 0, int mm = 0) {
        DateTimeStruct t{};
        t.Month = static_cast<uint16_t>(m);
        t.Day = static_cast<uint16_t>(d);
        t.Year = static_cast<uint16_t>(y);
        t.TimeFlag = timed ? 1 : 0;
        t.Hour = static_cast<uint16_t>(hh);
        t.Minute = static_cast<uint16_t>(mm);
        return t;
    }
    // g is shared by all cases of a test, so each case sets whatever it relies on.
    GlobalStruct g;
};

// The bar code value is the year's last three digits and the day of the year: 1 Feb 2024 gives
// 024032 and 29 Feb 1996 gives 996060, after "=*". With a time, the hour and minute follow after
// "&*", as in 0240321405. 10 Mar is day 31 + 29 + 10 = 70.
TEST_F(FmtCollTest, DateAndDateTimeStructures) {
    struct Case {
        const char *name;
        DateTimeStruct d;
        int edtFmt;
        std::string bc;
        Lines lines;
    };
    const std::string head0 = "~RT0~AO0.00,0.00", head1 = "~RX1.5~RY3.5~CH2.0~CW1.7~CP.2{Collection}";
    const std::vector<Case> cases = {
        {"date", date(2, 1, 2024), 0, "=*024032",
         {head0, head1, "~RX3.6~RY6.3~CH2.0~CW1.7~CP.2{Date}",
          "~RX20~RY.1~BSCODE128~BW.25($B=*^C024032)~RY10.5~CW2~CH2~CP.2{024032}",
          "~RY13.5~RX.1~CB50~CW2.6~CH2.6~CP.2{01 FEB 2024}~CE", "~PN2~FE"}},
        {"date and time, US format", date(2, 1, 2024, true, 14, 5), 0, "&*0240321405",
         {head0, head1, "~RX1.6~RY6.3~CH2.0~CW1.7~CP.2{Date/Time}",
          "~RX16~RY.1~BSCODE128~BW.25($B&*^C0240321405)~RY10.5~CW2~CH2~CP.2{0240321405}",
          "~RY13.5~RX.1~CB50~CW2.6~CH2.6~CP.2{01 FEB 2024 14:05}~CE", "~PN2~FE"}},
        {"time with the other format: date only in the bar code", date(2, 1, 2024, true, 14, 5), 1, "=*024032",
         {head0, head1, "~RX3.6~RY6.3~CH2.0~CW1.7~CP.2{Date}",
          "~RX20~RY.1~BSCODE128~BW.25($B=*^C024032)~RY10.5~CW2~CH2~CP.2{024032}",
          "~RY13.5~RX.1~CB50~CW2.6~CH2.6~CP.2{01 FEB 2024 14:05}~CE", "~PN2~FE"}},
        {"today at 23:59", date(3, 10, 2024, true, 23, 59), 0, "&*0240702359",
         {head0, head1, "~RX1.6~RY6.3~CH2.0~CW1.7~CP.2{Date/Time}",
          "~RX16~RY.1~BSCODE128~BW.25($B&*^C0240702359)~RY10.5~CW2~CH2~CP.2{0240702359}",
          "~RY13.5~RX.1~CB50~CW2.6~CH2.6~CP.2{10 MAR 2024 23:59}~CE", "~PN2~FE"}},
        {"leap day, early year", date(2, 29, 1996), 0, "=*996060",
         {head0, head1, "~RX3.6~RY6.3~CH2.0~CW1.7~CP.2{Date}",
          "~RX20~RY.1~BSCODE128~BW.25($B=*^C996060)~RY10.5~CW2~CH2~CP.2{996060}",
          "~RY13.5~RX.1~CB50~CW2.6~CH2.6~CP.2{29 FEB 1996}~CE", "~PN2~FE"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // gEDTFmt 1 keeps the time in the printed text but drops it from the bar code, and the
        // heading says "Date".
        g.gEDTFmt = c.edtFmt;
        DateTimeStruct d = c.d;
        PilfLineList lines;
        int index = 1;
        // Quantity 2 shows up as ~PN2~FE.
        ASSERT_EQ(FmtColl(0, 0, 0, 2, lines, index, d, g), kOk);
        EXPECT_EQ(written(lines, index), c.lines);
        // The bar code data is also left in gCollDateTimeBC.
        EXPECT_EQ(g.gCollDateTimeBC, c.bc);
        // Read by value: a packed record's field may not be bound to a reference.
        EXPECT_EQ(static_cast<int32_t>(d.CollDateFlag), -1);
    }
}

// Each refusal adds no line and leaves gCollDateTimeBC as it was; a year must have exactly four
// digits.
TEST_F(FmtCollTest, RefusedDatesLeaveEverythingAsItWas) {
    struct Case {
        const char *name;
        DateTimeStruct d;
        int result;
        int flagAfter;
    };
    const std::vector<Case> cases = {
        {"29 Feb in a common year", date(2, 29, 2023), kInvalidDate, 0},
        {"30 Feb", date(2, 30, 2024), kInvalidDate, 0},
        {"month 13", date(13, 1, 2023), kInvalidDate, 0},
        {"day 32", date(1, 32, 2023), kInvalidDate, 0},
        {"three-digit year", date(1, 1, 999), kInvalidDate, 0},
        {"five-digit year", date(1, 1, 10000), kInvalidDate, 0},
        {"hour 24", date(1, 1, 2024, true, 24, 0), kInvalidTime, -1},
        {"minute 60", date(1, 1, 2024, true, 10, 60), kInvalidTime, -1},
        {"tomorrow", date(3, 11, 2024), kCollectionInFuture, -1},
        {"next year", date(1, 1, 2025), kCollectionInFuture, -1},
        {"no month", date(0, 1, 2024), kOk, 0},
        {"no year", date(1, 1, 0), kOk, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A known value shows whether the bar code field was touched.
        g.gCollDateTimeBC = "before";
        DateTimeStruct d = c.d;
        PilfLineList lines;
        int index = 1;
        EXPECT_EQ(FmtColl(0, 0, 0, 1, lines, index, d, g), c.result);
        EXPECT_EQ(index, 1);
        EXPECT_EQ(g.gCollDateTimeBC, "before");
        // A refused date leaves the flag at 0, while a refused time or a future date leaves it at
        // -1. A zero month or year counts as no date at all and is answered kOk with nothing
        // printed.
        EXPECT_EQ(static_cast<int32_t>(d.CollDateFlag), c.flagAfter);
    }
}

TEST(FmtDnrType, DonorWord) {
    struct Case {
        char abo, prod;
        bool autologous;
        std::string word;
    };
    const std::vector<Case> cases = {
        {'Z', 'Y', false, "VOLUNTEER"}, {'A', 'V', true, "AUTOLOGOUS"}, {'A', 'V', false, "VOLUNTEER"},
        {'V', 'A', true, "AUTOLOGOUS"}, {'V', 'P', true, "PAID"},       {'P', 'Z', true, "PAID"},
        {'V', 'Z', true, "VOLUNTEER"},  {'Z', 'V', true, "VOLUNTEER"},  {'Z', 'P', true, "PAID"},
    };
    GlobalStruct g;
    // Only the P and A entries carry words, PAID and AUTOLOGOUS.
    test::setDonationTypes(g, {{'V', 0}, {'P', 0, false, "", "PAID"}, {'A', 0, false, "", "AUTOLOGOUS"}});
    // Either code may name the type. A with V and V with A both give AUTOLOGOUS, P on either side
    // gives PAID, and codes that are not in the table or have no word give VOLUNTEER. A counts
    // only while gAutologousDonorEnabled is set.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(1, c.abo) + c.prod);
        g.gAutologousDonorEnabled = c.autologous;
        EXPECT_EQ(donorWord(c.abo, c.prod, g), c.word);
    }
    PilfLineList lines;
    int index = 1;
    // The rotation of 90 and the origin's 25.5 show in the header line, and two unknown codes
    // print VOLUNTEER DONOR.
    ASSERT_EQ(FmtDnrType(0, 25.5, 90, 1, lines, index, 'Z', 'Z', g), kOk);
    EXPECT_EQ(written(lines, index), (Lines{"~RT90~AO0.00,25.50", "~CW2.0~CH2.2~CP.2",
                                            "~CW2.0~CH2.2~CP.2~CB51~RX0.1~ry0.00{VOLUNTEER DONOR}~CE"}));
}

TEST(FmtFace, StatementsAndRxOnly) {
    GlobalStruct g;
    const Lines statements = {"One", "Two", "Three", "Four", "Five", "Six"};
    const std::string head0 = "~RT0~AO0.00,0.00", head1 = "~RX.1~CW1.2~CH1.5~CP.2";
    struct Case {
        const char *name;
        std::string caution;
        int compliance;
        bool noRx;
        int statements;
        Lines lines;
    };
    const std::vector<Case> cases = {
        {"five statements", "", 0, false, 6,
         {head0, head1, "~CB49~RY0.20{One}", "~RY2.05{Two}", "~RY3.90{Three}", "~RY5.75{Four}", "~RY7.60{Five}~CE",
          "~CB50~RY9.75~CW1.2~CH1.5~CP.2{Rx only}~CE", "~PN1~FE"}},
        {"stops at the first empty statement", " ", 0, false, 2,
         {head0, head1, "~CB49~RY0.20{One}", "~RY2.05{Two}~CE", "~CB50~RY4.20~CW1.2~CH1.5~CP.2{Rx only}~CE",
          "~PN1~FE"}},
        {"no statements", "", 1, false, 0, {head0, head1, "~CB49~CE", "~PN1~FE"}},
        {"Rx only suppressed", "", 0, true, 1, {head0, head1, "~CB49~RY0.20{One}~CE", "~PN1~FE"}},
        {"caution code", "A2", 0, false, 6, {head0, head1, "~PN1~FE"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g.gLabelComplianceAuthority = c.compliance;
        g.gNotRxPrint = c.noRx;
        // All six slots are rewritten in each case because g carries over; slots past the case's
        // count are emptied.
        for (int i = 0; i < 6; ++i)
            g.gPIIRText[static_cast<size_t>(i)] = i < c.statements ? statements[static_cast<size_t>(i)] : "";
        PilfLineList lines;
        int index = 1;
        char code[3] = {};
        setField(code, c.caution);
        // At most five statements print, each 1.85 mm below the last, from 0.20 to 7.60. "Rx only"
        // goes 2.15 mm below the last statement: 9.75 after five, 4.20 after two. A blank caution
        // code counts as none, while "A2" leaves out both the statements and "Rx only".
        ASSERT_EQ(FmtNewFace(0, 0, 0, 1, lines, index, code, g), kOk);
        EXPECT_EQ(written(lines, index), c.lines);
    }
}

// Only the first character is looked up, so "PX" passes as P; an empty code fails.
TEST(ValidDnrCode, FirstCharacter) {
    GlobalStruct g;
    test::setDonationTypes(g, {{'V', 0}, {'P', 0}});
    EXPECT_TRUE(ValidDnrCode("V", g));
    EXPECT_TRUE(ValidDnrCode("PX", g));
    EXPECT_FALSE(ValidDnrCode("X", g));
    EXPECT_FALSE(ValidDnrCode("", g));
}

}  // namespace
}  // namespace cv
