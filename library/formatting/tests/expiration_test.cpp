// Golden line lists of the expiration quadrant in both layouts, the date
// checks, the special-testing forms and the processing facility.
#include "library/formatting/expiration.h"

#include <gtest/gtest.h>

#include "library/formatting/pilf_text.h"
#include "library/formatting/tests/formatter_test_util.h"
#include "library/printing/dispatch.h"
#include "library/storage/result_codes.h"
#include "platform/clock.h"

namespace cv {
namespace {

using test::setField;
using test::written;
using Lines = std::vector<std::string>;
// Printer model passed as the first argument. The refusal test shows this value belongs to the
// Zebra family.
constexpr uint16_t kZebra = 3;
// Fifty characters, which the new layout breaks after "CMV;" into two lines.
const std::string kMessage50 = "Tested negative for HbS and CMV; irradiated unit.";

// Every test starts from 5 Jan 2024 23:59 with time shown, one special-testing code and a full
// facility. The clock is fixed at noon on the same day, so this date counts as today.
struct ExpirationFixture : ::testing::Test {
    GlobalStruct g;
    DateTimeStruct date{};
    FacilityStruct fac{};
    ExpirationFixture() {
        date.Month = 1;
        date.Day = 5;
        date.Year = 2024;
        date.Hour = 23;
        date.Minute = 59;
        date.TimeFlag = 1;
        setField(date.TestCode, "N0001");
        setField(date.TestMsg, kMessage50);
        setField(fac.ProcessMsg, "Processed by");
        setField(fac.Name, "Corvanta Blood Centre");
        setField(fac.CityStateZip, "Springfield, IL 62701");
        setField(fac.RegNo, "1234567");
        setField(fac.LicNo, "1234");
        setClockForTesting([] { return LocalTime{2024, 1, 5, 12, 0, 0, 0, 5}; });
    }
    // Restores the default clock so the fixed time does not leak into later tests.
    ~ExpirationFixture() override { setClockForTesting({}); }
    // Origin 51,51 gives "~AO51.00,51.00". With the default quantity 0 the new label ends without
    // a "~PN" line. The product text defaults to empty.
    int runNew(Lines *out, int qty = 0, const std::string &product = "") {
        PilfLineList lines;
        int index = 1;
        int r = FmtNewExp(kZebra, 51, 51, 0, qty, lines, index, date, fac, product, g);
        *out = written(lines, index);
        return r;
    }
    // Same origin as runNew. A quantity above zero adds the closing "~PN…~FE" line seen in the
    // old-label test.
    int runOld(Lines *out, int qty = 0) {
        PilfLineList lines;
        int index = 1;
        int r = FmtExp(kZebra, 51, 51, 0, qty, lines, index, date, fac, g);
        *out = written(lines, index);
        return r;
    }
};

// 5 Jan 2024 23:59 becomes the digits "0240052359": 24 for the year, 005 as the fifth day of the
// year, 2359 for the time. They go into both the bar code and its text.
TEST_F(ExpirationFixture, NewExpirationLabel) {
    Lines lines;
    ASSERT_EQ(runNew(&lines), kOk);
    EXPECT_EQ(lines,
              (Lines{"~RT0~AO51.00,51.00",
                     "~RX3.5~RY1~BSCODE128~BW.25($B&>^C0240052359)~RY11.5~CW2~CH2~CP0.16666666{0240052359}",
                     "~RX37.0~RY2~CW1.6~CH1.8~CP0.16666666{Expiration}~RX37.5~RY4.8{Date/Time}",
                     "~CW2.0~CH2.2~CP.2~RY14.5~RX.1~CB50{05 JAN 2024 23:59}~CE",
                     "~RY18.0~RX3.5~BSCODE128~BW.25($B&(N0001)~RY28.5~CH1.9~CW1.9~CP0.16666666{N0001}",
                     "~RY31~RX.1~CW1.4~CH1.7~CP0.16666666{Tested negative for HbS and CMV;}",
                     "~RY33.5~RX.1~CW1.4~CH1.7~CP0.16666666{irradiated unit.}",
                     "~RX1.00~CW1.60~CH1.60~CP0.2~RY36.80{Processed by}",
                     "~RX1.00~CW1.60~CH1.60~CP0.2~RY38.90{Corvanta Blood Centre}",
                     "~RX1.00~CW1.60~CH1.60~CP0.2~RY41.00{Springfield, IL 62701}",
                     "~RX1.00~CW1.60~CH1.60~CP0.2~RY43.10{FDA Registration Number 1234567}",
                     "~RX1.00~CW1.60~CH1.60~CP0.2~RY45.20{US License Number 1234}"}));
    // The new form stores both bar code data strings in the globals, each with its two-character
    // prefix.
    EXPECT_EQ(g.gExpDateTimeBC, "&>0240052359");
    EXPECT_EQ(g.gTestMessageBC, "&(N0001");
}

TEST_F(ExpirationFixture, OldExpirationLabel) {
    // One hundred characters. The old layout keeps two 36-character lines of them when a code is
    // present.
    setField(date.TestMsg, std::string(100, 'm'));
    setField(fac.Name, "Corvanta Regional Blood and Tissue Centre East");  // 46: two lines at 36
    // The old form must leave these globals unchanged.
    g.gExpDateTimeBC = "kept";
    g.gTestMessageBC = "kept";
    Lines lines;
    ASSERT_EQ(runOld(&lines, 2), kOk);
    // The old layout centres each facility line, so x differs from line to line. The 46-character
    // name breaks into two lines after "Tissue", pushing the licence line to 47.30.
    EXPECT_EQ(
        lines,
        (Lines{"~RT0~AO51.00,51.00", "~RX3.5~RY1~BSCODE128~BW.25($B&>^C0240052359)~RY11.5~CW2~CH2~CP.2{0240052359}",
               "~RX37.0~RY2~CW1.6~CH1.8~CP.2{Expiration}~RX37.5~RY4.8{Date/Time}",
               "~CW2.0~CH2.2~CP.2~RY14.5~RX.1~CB50{05 JAN 2024 23:59}~CE",
               "~RY18.0~RX3.5~BSCODE128~BW.25($B&(N0001)~RY28.5~CH1.9~CW1.9~CP.2{N0001}",
               "~RY31~RX.1~CW1.40~CH1.7~CP.35~CB50{" + std::string(36, 'm') + "}~CE",
               "~RY33.5~RX.1~CW1.40~CH1.7~CP.35~CB50{" + std::string(36, 'm') + "}~CE",
               "~RX18.26~CW1.60~CH1.60~CP0.2~RY36.80{Processed by}",
               "~RX6.57~CW1.60~CH1.60~CP0.2~RY38.90{Corvanta Regional Blood and Tissue}",
               "~RX19.26~CW1.60~CH1.60~CP0.2~RY41.00{Centre East}",
               "~RX14.37~CW1.60~CH1.60~CP0.2~RY43.10{Springfield, IL 62701}",
               "~RX7.32~CW1.60~CH1.60~CP0.2~RY45.20{FDA Registration Number 1234567}",
               "~RX12.12~CW1.60~CH1.60~CP0.2~RY47.30{US License Number 1234}", "~PN2~FE"}));
    EXPECT_EQ(g.gExpDateTimeBC, "kept");
    EXPECT_EQ(g.gTestMessageBC, "kept");
}

// Each case runs through both forms, which must agree. A failed check must write no line.
TEST_F(ExpirationFixture, DateChecks) {
    struct Case {
        const char *name;
        int month, day, year, hour, timeFlag;
        bool checkExp;
        int result;
    } cases[] = {
        {"31 April", 4, 31, 2024, 0, 0, false, kInvalidDate},
        {"month 13", 13, 1, 2024, 0, 0, false, kInvalidDate},
        {"year 999", 1, 5, 999, 0, 0, false, kInvalidDate},
        {"month 0 passes", 0, 5, 2024, 0, 0, false, kOk},
        {"hour 24 with time", 1, 5, 2024, 24, 1, false, kInvalidTime},
        {"hour 24 without time", 1, 5, 2024, 24, 0, false, kOk},
        {"yesterday", 1, 4, 2024, 0, 0, true, kExpirationPassed},
        {"today", 1, 5, 2024, 0, 0, true, kOk},
        {"no date", 0, 0, 0, 0, 0, true, kExpirationPassed},
    };
    for (const Case &c : cases) {
        date.Month = static_cast<uint16_t>(c.month);
        date.Day = static_cast<uint16_t>(c.day);
        date.Year = static_cast<uint16_t>(c.year);
        date.Hour = static_cast<uint16_t>(c.hour);
        date.TimeFlag = c.timeFlag;
        g.gCheckExp = c.checkExp;
        Lines lines;
        EXPECT_EQ(runNew(&lines), c.result) << c.name;
        EXPECT_EQ(runOld(&lines), c.result) << c.name;
        if (c.result != kOk) {
            EXPECT_TRUE(lines.empty()) << c.name;
        }
    }
}

TEST_F(ExpirationFixture, DateFormsAndNoDate) {
    Lines lines;
    // Format 1 without time gives the date-only bar code "=>024005", the caption "Date" at x 40.0
    // and no time in the text.
    g.gEDTFmt = 1;
    date.TimeFlag = 0;
    ASSERT_EQ(runNew(&lines), kOk);
    EXPECT_EQ(lines[1], "~RX3.5~RY1~BSCODE128~BW.25($B=>^C024005)~RY11.5~CW1.8~CH2~CP0.16666666{024005}");
    EXPECT_EQ(lines[2], "~RX37.0~RY2~CW1.6~CH1.8~CP0.16666666{Expiration}~RX40.0~RY4.8{Date}");
    EXPECT_EQ(lines[3], "~CW2.0~CH2.2~CP.2~RY14.5~RX.1~CB50{05 JAN 2024}~CE");
    EXPECT_EQ(g.gExpDateTimeBC, "=>024005");

    g.gExpDateTimeBC = "before";
    date.CollDateFlag = -1;  // a collection date: no expiration rows
    ASSERT_EQ(runNew(&lines), kOk);
    EXPECT_EQ(lines[1].rfind("~RY18.0", 0), 0u);
    EXPECT_EQ(g.gExpDateTimeBC, "before");
    date.CollDateFlag = 0;
    // A zero month also drops the expiration rows.
    date.Month = 0;
    ASSERT_EQ(runNew(&lines), kOk);
    EXPECT_EQ(lines[1].rfind("~RY18.0", 0), 0u);
}

TEST_F(ExpirationFixture, SpecialTestingForms) {
    Lines lines;
    // With an empty facility name no facility line is written, so the short message is the last
    // line, on its own at y 32.5.
    setField(date.TestMsg, "Short message");
    setField(fac.Name, "");
    ASSERT_EQ(runNew(&lines), kOk);
    EXPECT_EQ(lines.back(), "~RY32.5~RX.1~CW1.4~CH1.8~CP0.16666666{Short message}");

    // Platelet antigens: the digits with the check character; an empty
    // message is an empty line.
    setField(date.TestCode, "&{123456789012345678X");
    setField(date.TestMsg, "");
    ASSERT_EQ(runNew(&lines), kOk);
    EXPECT_EQ(lines[4],
              "~RY18~RX3.5~BSCODE128~BW.25($B&{^C123456789012345678)~RY28.5~CH1.9~CW1.9~CP0.16666666{"
              "123456789012345678 [X]}");
    EXPECT_EQ(lines[5], "~RY32.5~RX0.1~CW1.40~CH1.8~CP0.16666666{}");
    EXPECT_EQ(g.gTestMessageBC, "&{123456789012345678X");

    // A code of 20 characters prints no special testing.
    g.gTestMessageBC = "before";
    // Without its check character the code is not used: only the four expiration lines remain and
    // the global is untouched.
    setField(date.TestCode, "&{123456789012345678");
    ASSERT_EQ(runNew(&lines), kOk);
    EXPECT_EQ(lines.size(), 4u);
    EXPECT_EQ(g.gTestMessageBC, "before");

    // No code: the message alone from y 20, every line 2.2 lower.
    setField(date.TestCode, "");
    setField(date.TestMsg, kMessage50);
    ASSERT_EQ(runNew(&lines), kOk);
    EXPECT_EQ(lines[4], "~RY20~RX.1~CW1.4~CH1.8~CP0.16666666{Tested negative for HbS and CMV;}");
    EXPECT_EQ(lines[5], "~RY22.2~RX.1~CW1.4~CH1.8~CP0.16666666{irradiated unit.}");
}

TEST_F(ExpirationFixture, OldSpecialTestingForms) {
    Lines lines;
    setField(fac.Name, "");
    setField(date.TestMsg, "one line");
    setField(date.TestCode, "");
    ASSERT_EQ(runOld(&lines), kOk);
    // In the old layout a one-line message with no code sits at y 25, boxed and centred.
    EXPECT_EQ(lines.back(), "~RY25~RX.1~CW1.40~CH1.8~CP.35~CB50{one line}~CE");

    setField(date.TestMsg, std::string(100, 'm'));
    ASSERT_EQ(runOld(&lines), kOk);
    // Without a code all 100 characters print: 36, 36 and a last line of 28 at y 24.4.
    EXPECT_EQ(lines.size(), 4u + 3u);  // the whole message without a code
    EXPECT_EQ(lines[6], "~RY24.4~RX.1~CW1.40~CH1.7~CP.35~CB50{" + std::string(28, 'm') + "}~CE");

    // A red-cell code with an empty message: an empty line at y 31, no
    // default text.
    setField(date.TestCode, "=\\123456789012345678X");
    setField(date.TestMsg, "");
    setField(date.OtherStmt, "");
    ASSERT_EQ(runOld(&lines), kOk);
    EXPECT_EQ(lines.back(), "~RY31~RX.1~CW1.40~CH1.8~CP.35~CB50{}~CE");

    // The other statement turns the code off and follows the message.
    setField(date.TestMsg, "msg");
    setField(date.OtherStmt, "Not for transfusion");
    ASSERT_EQ(runOld(&lines), kOk);
    // The message returns to y 25 as if there were no code, and the statement follows it in the
    // list at y 23.4.
    EXPECT_EQ(lines[4], "~RY25~RX.1~CW1.40~CH1.8~CP.35~CB50{msg}~CE");
    EXPECT_EQ(lines[5], "~RY23.4~RX2~CW1.6~CH1.6~CP.2{Not for transfusion}");
}

TEST_F(ExpirationFixture, FacilitySizesAndNumbers) {
    setField(date.TestCode, "");
    setField(date.TestMsg, "");
    // The 55-character licensee is printed as 50 characters then 5, and the 60-character name as
    // 50 in narrower letters.
    setField(fac.LicenseeName, std::string(55, 'L'));
    setField(fac.Name, std::string(60, 'N'));
    // Seven 36-character pieces split at each "|", giving seven message lines from y 20.
    setField(date.TestMsg, std::string(36, 'a') + "|" + std::string(36, 'b') + "|" + std::string(36, 'c') + "|" +
                               std::string(36, 'd') + "|" + std::string(36, 'e') + "|" + std::string(36, 'f') + "|" +
                               std::string(36, 'g'));
    Lines lines;
    ASSERT_EQ(runNew(&lines), kOk);
    // y ends at 20 + 7 * 2.2 + 1.2 = 36.6: two long names give 1.2 mm
    // characters and a 1.7 mm step; a line too wide for the quadrant's
    // room (1 to 49.6 mm from its origin) in narrower letters, the rest of
    // its name in the same.
    EXPECT_EQ(lines[11], "~RX1.00~CW1.20~CH1.20~CP0.2~RY36.60{Processed by}");
    EXPECT_EQ(lines[12], "~RX1.00~CW1.16~CH1.20~CP0.2~RY38.30{" + std::string(50, 'L') + "}");
    EXPECT_EQ(lines[13], "~RX1.00~CW1.16~CH1.20~CP0.2~RY40.00{LLLLL}");
    EXPECT_EQ(lines[14], "~RX1.00~CW0.90~CH1.20~CP0.2~RY41.70{" + std::string(50, 'N') + "}");

    // With these settings the licence number is the last line, six steps of 1.7 below the first
    // facility line. A non-numeric number prints as given. A numeric one gets the "License"
    // prefix.
    g.gNotRegNmbrPrint = true;
    g.gLabelComplianceAuthority = 1;
    setField(fac.LicNo, "12ab");
    ASSERT_EQ(runNew(&lines), kOk);
    EXPECT_EQ(lines.back(), "~RX1.00~CW1.20~CH1.20~CP0.2~RY" + fmtF(36.6 + 6 * 1.7) + "{12ab}");
    setField(fac.LicNo, "1234");
    ASSERT_EQ(runNew(&lines), kOk);
    EXPECT_EQ(lines.back(), "~RX1.00~CW1.20~CH1.20~CP0.2~RY" + fmtF(36.6 + 6 * 1.7) + "{License 1234}");
}

// A special-testing code that its bar code cannot carry is refused before
// any line, with the refused-data code of the port's printer family; the
// operator's message is never dropped unseen.
TEST_F(ExpirationFixture, SpecialTestingCodeTheBarCodeCannotCarryIsRefused) {
    struct Case {
        const char *code;
        uint16_t model;
        int result;
    };
    // ")", "(", "~" and blanks cannot go into the bar code data. The refusal code follows the
    // printer family: the two other models listed here give kPilfSatoError.
    const Case cases[] = {
        {"N(001", kZebra, kPilfZebraError},
        {"N)001", kZebra, kPilfZebraError},
        {"N(001", kModelCL412, kPilfSatoError},
        {"&{12345678901234567)X", kZebra, kPilfZebraError},
        {"=\\12345678(01234567X", kModelM8450, kPilfSatoError},
        {"N~PN9", kZebra, kPilfZebraError},
        {"N 001", kZebra, kPilfZebraError},
        {"N0001", kZebra, kOk},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        setField(date.TestCode, c.code);
        g.gTestMessageBC = "before";
        g.gExpDateTimeBC = "before";
        PilfLineList lines;
        int index = 1;
        // Called directly, not through runNew, so each case can set its own printer model.
        EXPECT_EQ(FmtNewExp(c.model, 51, 51, 0, 1, lines, index, date, fac, "", g), c.result);
        // Only refused cases must show an unchanged index and untouched globals.
        if (c.result == kOk) continue;
        EXPECT_EQ(index, 1) << "nothing written";
        EXPECT_EQ(g.gTestMessageBC, "before");
        EXPECT_EQ(g.gExpDateTimeBC, "before");
    }
}

}  // namespace
}  // namespace cv
