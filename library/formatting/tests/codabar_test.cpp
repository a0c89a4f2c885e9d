// The Codabar labels: the exact lines of each label kind, the name split, the
// date and registration bar codes, the product label's fitted sizes, and the
// data that are refused rather than printed.
#include "library/formatting/codabar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/formatting/tests/formatter_test_util.h"
#include "library/storage/result_codes.h"

namespace cv {
namespace {

using test::setField;
using Lines = std::vector<std::string>;

// Puts the list's first line ahead of the lines that test::written returns for the index, so each
// list compared below starts with "~FB" and ends with the quantity line.
Lines all(const PilfLineList &lines, int index) {
    Lines out{lines[0]};
    for (const std::string &l : test::written(lines, index)) out.push_back(l);
    return out;
}

// Baseline record for the standard label. The "|" in LicName splits it into "REGIONAL" and "BLOOD
// CENTER", FacName prints in capitals, and Day "5" with MAR 2024 gives the date bar code
// "A030524C".
CodabarABOStruct aboLabel() {
    CodabarABOStruct r{};
    setField(r.ABO_Rh, "2");
    setField(r.Month, "MAR");
    setField(r.Day, "5");
    setField(r.Year, "2024");
    setField(r.Hour, "14");
    setField(r.Minute, "30");
    setField(r.LicName, "REGIONAL|BLOOD CENTER");
    setField(r.LicLoc, "SPRINGFIELD, IL 62701");
    setField(r.LicNmbr, "1234");
    setField(r.ProcMsg, "Processed by");
    setField(r.FacName, "community blood bank");
    setField(r.FacLoc, "DECATUR, IL 62521");
    setField(r.RegNmbr, "R7654321");
    return r;
}

// Pairs the composer's result code with its lines, so a test can check both from one call.
struct Composed {
    int result;
    Lines lines;
};

// Each call starts a fresh list with index 1. The defaults are one copy, the standard form and
// month before day.
Composed abo(const CodabarABOStruct &r, int qty = 1, CodabarABOForm form = CodabarABOForm::kStandard,
             bool dayFirst = false) {
    PilfLineList lines;
    int index = 1;
    // all() reads index after this call, so the lines kept are the ones counted up to the index
    // left by the composer.
    int rc = composeCodabarABO(lines, index, r, qty, form, dayFirst);
    return {rc, all(lines, index)};
}

// Whole-line match, for checking a line's exact position and size values.
bool has(const Lines &lines, const std::string &line) {
    for (const auto &l : lines)
        if (l == line) return true;
    return false;
}
// Substring match, for checking that a piece of bar-code data or text appears anywhere, whatever
// its position commands.
bool contains(const Lines &lines, const std::string &part) {
    for (const auto &l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

// Two copies show up only in the final "~PN2~FE". The single-digit day is padded to "05" in the
// bar code but printed as "5" in the text.
TEST(CodabarABO, GoldenLabel) {
    const Composed c = abo(aboLabel(), 2);
    ASSERT_EQ(c.result, kOk);
    // Eye-readable lines of the licensee block step down by 2.30 from 47.50 (49.80, 52.10 …
    // 61.30). The registration number loses its "R" in the text but keeps it in the bar code data.
    const Lines expected = {
        "~FB",
        "~AO0.10,0.10~RT0",
        "~RX1.0~RY1.0~CH2.5~CW1.5~CP.2{EXPIRES}~RY10.0~RX1.0~HL41.0,0.3",
        "~RX1.0~RY4.3~CH2.0~CW1.5~CP.2{5 MAR 2024}",
        "~RX17.0~RY1.0~BSCODABAR~BR.5~BW.25~BH7.5(A030524C)",
        "~RX1.0~RY7.0~CH2.0~CW1.5~CP.2{14:30}",
        "~RX3.0~RY11.0~GS2",
        "~RX1.0~RY46.5~HL41.0,0.3",
        "~RX1.0~RY47.50~CH1.8~CW1.2~CP.2~CB40.7",
        "{REGIONAL}",
        "~RY49.80{BLOOD CENTER}",
        "~RY52.10{SPRINGFIELD, IL 62701}",
        "~RY54.40{U.S. License # 1234}",
        "~RY56.70{Processed by}",
        "~RY59.00{COMMUNITY BLOOD BANK}",
        "~RY61.30{DECATUR, IL 62521}",
        "~RX.1~RY64.5~CB43.1~BSCODABAR~BR.5~BW.25~BH7.0(AR76543211B)",
        "~RX1.1~RY72~CW1.6~CP.2{Registration # 7654321}~CE",
        "~PN2~FE",
    };
    EXPECT_EQ(c.lines, expected);
    // Every line reads as PILF.
    PilfLineList lines;
    int index = 1;
    // Composed again because Composed keeps only strings, while test::commandsOf needs the
    // PilfLineList itself.
    composeCodabarABO(lines, index, aboLabel(), 2, CodabarABOForm::kStandard, false);
    EXPECT_FALSE(test::commandsOf(lines).empty());
}

TEST(CodabarABO, BloodTypeBlocksAndRules) {
    struct Case {
        const char *code;
        const char *block;  // nullptr: no block
        bool rule;
    };
    // Codes 1 to 8 give a "~GS" block named by the code, and only 4 and 8 of those listed here add
    // the rule. Codes 15 and 18 give a bar code with a letter group. Codes 0, 19 and an empty text
    // give no block and no rule, yet still return kOk.
    const Case cases[] = {
        {"3", "~RX3.0~RY11.0~GS3", false},
        {"4", "~RX3.0~RY11.0~GS4", true},
        {"1", "~RX3.0~RY11.0~GS1", false},
        {"8", "~RX3.0~RY11.0~GS8", true},
        {"15", "~RX2~RY11.0~BSCODABAR~BR.5~BW.25~BH10(D550B)~RX18~RY12~CH25~CW20{O}", true},
        {"18", "~RX2~RY11.0~BSCODABAR~BR.5~BW.25~BH10(D880B)~RX18~RY12~CH25~CW10{AB}", true},
        {"0", nullptr, false},
        {"19", nullptr, false},
        {"", nullptr, false},
    };
    for (const Case &c : cases) {
        CodabarABOStruct r = aboLabel();
        setField(r.ABO_Rh, c.code);
        const Composed out = abo(r);
        ASSERT_EQ(out.result, kOk) << c.code;
        EXPECT_EQ(out.lines[6] == "~RX1.0~RY46.5~HL41.0,0.3" || out.lines[7] == "~RX1.0~RY46.5~HL41.0,0.3", c.rule)
            << c.code;
        if (c.block) {
            EXPECT_EQ(out.lines[6], c.block) << c.code;
        } else {
            EXPECT_EQ(out.lines[6], "~RX1.0~RY47.50~CH1.8~CW1.2~CP.2~CB40.7") << c.code;
        }
    }
    // Every special block is one line ending where the table ends it.
    for (int code = 9; code <= 14; ++code) {
        CodabarABOStruct r = aboLabel();
        setField(r.ABO_Rh, std::to_string(code));
        const Composed out = abo(r);
        EXPECT_EQ(out.lines[6].rfind("~RX", 0), 0u);
        EXPECT_EQ(out.lines[7], "~RX1.0~RY46.5~HL41.0,0.3");
    }
}

// The long-date form moves the date bar code from x 17.0 to 14.0 and writes the full four-digit
// year. With dayFirst, "A05032024C" has day then month. Without it, "A03052024C" has month then
// day.
TEST(CodabarABO, DateBarCodes) {
    CodabarABOStruct r = aboLabel();
    // Long-date form: four-digit year, month or day first.
    Composed c = abo(r, 1, CodabarABOForm::kLongDate, true);
    EXPECT_TRUE(has(c.lines, "~RX14.0~RY1.0~BSCODABAR~BR.5~BW.25~BH7.5(A05032024C)"));
    EXPECT_TRUE(has(c.lines, "~RX1.0~RY1.0~CH2.5~CW1.5~CP.2{EXPIRES}~RY10.0~RX1.0~HL41.0,0.3"));
    EXPECT_TRUE(has(c.lines, "~RX1.0~RY4.3~CH2.0~CW1.5~CP.2{5 MAR 2024}"));
    EXPECT_TRUE(has(c.lines, "~RX1.0~RY7.0~CH2.0~CW1.5~CP.2{14:30}"));
    // In the long-date form the registration text sits at x .1 instead of 1.1.
    EXPECT_TRUE(has(c.lines, "~RX.1~RY72~CW1.6~CP.2{Registration # 7654321}~CE"));
    c = abo(r, 1, CodabarABOForm::kLongDate, false);
    EXPECT_TRUE(contains(c.lines, "(A03052024C)"));

    // "N" drops the bar code only; "Y" keeps it.
    setField(r.DateBarCodeFlag, "N");
    c = abo(r);
    EXPECT_FALSE(contains(c.lines, "BH7.5("));
    EXPECT_TRUE(contains(c.lines, "{5 MAR 2024}"));
    EXPECT_TRUE(contains(c.lines, "{14:30}"));
    setField(r.DateBarCodeFlag, "Y");
    EXPECT_TRUE(contains(abo(r).lines, "(A030524C)"));

    // An unknown month bar-codes "00"; a day of two digits stays.
    r = aboLabel();
    setField(r.Month, "XYZ");
    setField(r.Day, "25");
    // An unrecognised month contributes "00" and a two-digit day goes in unpadded, so XYZ 25 2024
    // becomes "A002524C".
    EXPECT_TRUE(contains(abo(r).lines, "(A002524C)"));

    // Without a year neither the date, its bar code nor the time print.
    r = aboLabel();
    // An empty year suppresses the whole date block: the date text at y 4.3, the 7.5-high bar code
    // and the time at y 7.0.
    setField(r.Year, "");
    c = abo(r);
    EXPECT_FALSE(contains(c.lines, "RY4.3"));
    EXPECT_FALSE(contains(c.lines, "BH7.5"));
    EXPECT_FALSE(contains(c.lines, "RY7.0"));
}

TEST(CodabarABO, NameWrap) {
    struct Case {
        std::string name, first, second;
    };
    // Forty letters with no blank, for the halving case: 20 characters go to each line.
    const std::string forty = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN";
    const Case cases[] = {
        {"REGIONAL|BLOOD CENTER", "REGIONAL", "BLOOD CENTER"},
        {"|BLOOD CENTER", "", ""},
        {"SHORT NAME", "SHORT NAME", ""},
        // 40 characters, blanks at 10 and 37: broken at position 37.
        {"AAAAAAAAA BBBBBBBBBBBBBBBBBBBBBBBBBB CCC", "AAAAAAAAA BBBBBBBBBBBBBBBBBBBBBBBBBB", "CCC"},
        // A blank only after position 37 does not count: halved.
        {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA B", "AAAAAAAAAAAAAAAAAAAA", "AAAAAAAAAAAAAAAAAAA B"},
        {forty, forty.substr(0, 20), forty.substr(20)},
        {std::string(40, 'X') + "|Y", std::string(36, 'X'), "Y"},
    };
    for (const Case &c : cases) {
        std::string a, b;
        // Both outputs are written by NameWrap from the one name. Each case checks them separately
        // so a failure names the input.
        NameWrap(c.name, a, b);
        EXPECT_EQ(a, c.first) << c.name;
        EXPECT_EQ(b, c.second) << c.name;
    }
}

// With both names on two lines, the registration bar code moves from y 64.5 to 66 and shrinks from
// 7.0 to 6.5 high. Its text moves from 72 to 72.7.
TEST(CodabarABO, LicenseeAndRegistrationPositions) {
    // Both names on two lines: the registration moves down.
    CodabarABOStruct r = aboLabel();
    setField(r.FacName, "COMMUNITY|BLOOD BANK");
    Composed c = abo(r);
    EXPECT_TRUE(has(c.lines, "~RX.1~RY66~CB43.1~BSCODABAR~BR.5~BW.25~BH6.5(AR76543211B)"));
    EXPECT_TRUE(has(c.lines, "~RX1.1~RY72.7~CW1.6~CP.2{Registration # 7654321}~CE"));

    // Without a licensee: the smaller block at 50, the message without a
    // position, the licence number after the facility.
    r = aboLabel();
    setField(r.LicName, "");
    setField(r.ProcMsg, "");
    c = abo(r);
    EXPECT_TRUE(has(c.lines, "~RX1.0~RY50.00~CH1.8~CW1.4~CP.2~CB40.7"));
    EXPECT_TRUE(has(c.lines, "{}"));  // an empty message still takes its line
    // Lines step by 2.30 from 50.00 (52.30, 54.60, 56.90), with the licence number last, under the
    // facility.
    EXPECT_TRUE(has(c.lines, "~RY52.30{COMMUNITY BLOOD BANK}"));
    EXPECT_TRUE(has(c.lines, "~RY54.60{DECATUR, IL 62521}"));
    EXPECT_TRUE(has(c.lines, "~RY56.90{U.S. License # 1234}"));
}

// Caller text is escaped, not refused: each "}" and "~" gets a backslash, so "X}~PN999~FE" prints
// literally and the copy count stays the label's own.
TEST(CodabarABO, CallerTextsCannotStartCommands) {
    CodabarABOStruct r = aboLabel();
    setField(r.FacLoc, "X}~PN999~FE");
    setField(r.Hour, "1~");
    const Composed c = abo(r);
    ASSERT_EQ(c.result, kOk);
    EXPECT_TRUE(has(c.lines, "~RY61.30{X\\}\\~PN999\\~FE}"));
    EXPECT_TRUE(contains(c.lines, "{1\\~:30}"));
}

TEST(CodabarABO, RefusedData) {
    struct Case {
        const char *what;
        // Captureless lambdas convert to this plain function pointer, so each case edits a fresh
        // baseline record.
        void (*change)(CodabarABOStruct &);
        int result;
    };
    // Registration faults return the bare code 76, with no named constant. A ")" or a blank in the
    // registration is refused because it goes into the bar code data.
    const Case cases[] = {
        {"registration ends the data", [](CodabarABOStruct &r) { setField(r.RegNmbr, "R1)~PN9"); }, 76},
        {"registration with a blank", [](CodabarABOStruct &r) { setField(r.RegNmbr, "R1 2"); }, 76},
        {"day starts a command", [](CodabarABOStruct &r) { setField(r.Day, "~X"); }, kInvalidDate},
        {"year ends the data", [](CodabarABOStruct &r) { setField(r.Year, "20)4"); }, kInvalidDate},
        {"blood type not a number", [](CodabarABOStruct &r) { setField(r.ABO_Rh, "A"); }, kBloodGroupRange},
    };
    for (const Case &c : cases) {
        CodabarABOStruct r = aboLabel();
        c.change(r);
        EXPECT_EQ(abo(r).result, c.result) << c.what;
    }
    // A day or year that is not bar-coded is only printed, escaped.
    CodabarABOStruct r = aboLabel();
    setField(r.DateBarCodeFlag, "N");
    setField(r.Day, "~X");
    EXPECT_EQ(abo(r).result, kOk);
}

// Baseline for the autologous label. Its form entries (patient, group, collection date, hospital,
// ID) all print on one line with a position for each.
CodabarAutABOStruct autLabel() {
    CodabarAutABOStruct r{};
    setField(r.Month, "MAR");
    setField(r.Day, "05");
    setField(r.Year, "2024");
    setField(r.Hour, "23");
    setField(r.Minute, "58");
    setField(r.PatName, "DOE, JANE");
    setField(r.ABORh, "O POS");
    setField(r.CollDate, "01 MAR 2024");
    setField(r.Hospital, "GENERAL");
    setField(r.PatID, "P-42");
    setField(r.FacName, "BLOOD BANK");
    setField(r.FacLoc, "TOWN");
    setField(r.RegNmbr, "R7654321");
    return r;
}

// Always one copy and a fresh list starting at index 1.
Composed aut(const CodabarAutABOStruct &r) {
    PilfLineList lines;
    int index = 1;
    int rc = composeCodabarAutABO(lines, index, r, 1);
    return {rc, all(lines, index)};
}

TEST(CodabarAutABO, FormEntriesTimeAndRegistration) {
    Composed c = aut(autLabel());
    ASSERT_EQ(c.result, kOk);
    EXPECT_TRUE(has(c.lines, "~RX1.0~RY7.0~CH2.0~CW1.5~CP.2{23:58}"));
    // The collection-date caption is followed on the same line by its 20-mm underline at y 35.5.
    EXPECT_TRUE(contains(c.lines, "{COLLECTED ON}~RX21~RY35.5~HL20,.3"));
    EXPECT_TRUE(has(c.lines, "~CH2~RX11.5~RY24~CW2.00{DOE, JANE}~RX13.5~RY28.5~CW2.00{O POS}~RX22.5~RY33~CW2.00{01 MAR 2024}"
                             "~RX15.5~RY37.5~CW2.00{GENERAL}~RX16.5~RY42~CW2.00{P-42}"));
    EXPECT_TRUE(has(c.lines, "~RX1.0~RY46.5~HL41.0,0.3"));
    EXPECT_TRUE(has(c.lines, "~RX.1~RY72~CW1.6~CP.2{Registration # 7654321}~CE"));
    EXPECT_TRUE(has(c.lines, "~RX17.0~RY1.0~BSCODABAR~BR.5~BW.25~BH7.5(A030524C)"));

    CodabarAutABOStruct r = autLabel();
    setField(r.Minute, "59");
    // Only the minute changes, and the whole time line disappears, so 23:59 is treated as no time.
    EXPECT_FALSE(contains(aut(r).lines, "RY7.0"));  // 23:59 is the end of the day
    setField(r.Minute, "");
    setField(r.Hour, "7");
    // An empty minute still prints the hour with its colon, "7:".
    EXPECT_TRUE(has(aut(r).lines, "~RX1.0~RY7.0~CH2.0~CW1.5~CP.2{7:}"));
    setField(r.Hour, "");
    EXPECT_FALSE(contains(aut(r).lines, "RY7.0"));
    // A non-numeric hour is refused with kInvalidTime, not printed.
    setField(r.Hour, "2x");
    EXPECT_EQ(aut(r).result, kInvalidTime);
}

// This list is built with PilfLineList::kFormatFileLines rather than the default used by the other
// helpers. The eye-readable and bar-code texts are set together for each call.
Composed expDate(const char *eye, const char *bar, int qty = 1) {
    CodabarExpDateStruct r{};
    setField(r.EyeReadDateTime, eye);
    setField(r.BarCodeDateTime, bar);
    PilfLineList lines(PilfLineList::kFormatFileLines);
    int index = 1;
    int rc = composeCodabarExpDate(lines, index, r, qty);
    return {rc, all(lines, index)};
}

TEST(CodabarExpDate, Layouts) {
    // With a bar-code date, the text uses a fixed 2-mm size in a 40.9 box, and the quantity 3
    // shows in "~PN3~FE".
    EXPECT_EQ(expDate("05 MAR 2024 23:59", "24065", 3).lines,
              (Lines{"~FB", "~AO0.00,0.00~RT0", "~CH2.8~CW2~CP0.3~RX1~RY1{EXPIRES}",
                     "~RX16~RY1.0~BH4.8~BW0.25~BR0.5~BSCODABAR(A24065C)",
                     "~RX1.1~RY6.5~CB40.9~CH2~CW2{05 MAR 2024 23:59}~CE", "~PN3~FE"}));
    // With no bar code the eye-readable size depends on the text: 11 characters get 3.45, the
    // 7-character "MAR2024" gets 4.20.
    EXPECT_EQ(expDate("05 MAR 2024", "").lines[3], "~CH3.45~CW3.45~RX1.0~RY4.8~CB36.2{05 MAR 2024}~CE");
    EXPECT_EQ(expDate("MAR2024", "").lines[3], "~CH4.20~CW4.20~RX1.0~RY4.8~CB36.2{MAR2024}~CE");
    // Quantity zero is written as "~PN0", not dropped.
    EXPECT_EQ(expDate("05 MAR 2024", "", 0).lines.back(), "~PN0~FE");
    // A bar-code date that is not a number, and a label with nothing on it.
    EXPECT_EQ(expDate("05 MAR 2024", "24)~PN9").result, 131);
    EXPECT_EQ(expDate("05 MAR 2024", "12a").result, 131);
    EXPECT_EQ(expDate("", "").result, 131);
    // "-1.5" counts as a number, so an empty eye-readable text with it still passes.
    EXPECT_EQ(expDate("", "-1.5").result, kOk);
}

Composed product(const CodabarProdStruct &r, int qty = 1) {
    PilfLineList lines;
    int index = 1;
    int rc = composeCodabarProduct(lines, index, r, qty);
    return {rc, all(lines, index)};
}

TEST(CodabarProduct, FittedSizesAndInformationBlock) {
    CodabarProdStruct r{};
    setField(r.Title, "RED BLOOD CELLS");
    setField(r.Attr1, "CPDA-1");
    setField(r.PCode, "04060");
    setField(r.Info1, "Store at 1-6 C");
    // Quantity 0 here is for the golden list. Product code "04060" is bar-coded as "A0040603B"
    // next to its text at y 14.4.
    EXPECT_EQ(product(r, 0).lines,
              (Lines{"~FB", "~AO0.00,0.00~RT0", "~RX1.0~RY1.0~CB56.0~CH4.5~CW3.60~CP0.3{RED BLOOD CELLS}~CE",
                     "~RX2.0~RY 6.50~CB55.0~CH 3.00~CW 3.00~CP0.3{CPDA-1}~CE",
                     "~RX32.5~RY14.4~CB21.0~CH2.0~CW1.8~CP0.2{04060}~CE",
                     "~RX30.5~RY16.6~BSCODABAR~BW.25~BH7.5~BR0.5(A0040603B)",
                     "~RX1.0~RY15.95~CH 2.00~CW 2.00~TB26.0~CP0.2{Store at 1-6 C}~TE", "~PN0~FE"}));

    // Two more attributes share the height; only Info4 besides Info1: four
    // places, lines 2 and 3 stay blank.
    setField(r.Attr2, "LEUKOCYTES REDUCED");
    setField(r.Attr3, "IRRADIATED");
    setField(r.Info4, "Rx only");
    const Composed c = product(r);
    ASSERT_EQ(c.result, kOk);
    // h = 2, Y: 6.5, 9.0, 11.4 -> 13.8; p = 10.2/4 = 2.55, h = 1.785 (just
    // below, so "1.78"), g = 0.765; w = 28/14 = 2 is above h: 1.5 h = 2.68.
    EXPECT_TRUE(has(c.lines, "~RX2.0~RY 6.50~CB55.0~CH 2.00~CW 3.00~CP0.3{CPDA-1}~CE"));
    EXPECT_TRUE(has(c.lines, "~RX2.0~RY 9.00~CW 3.00~CB55.0{LEUKOCYTES REDUCED}~CE"));
    EXPECT_TRUE(has(c.lines, "~RX2.0~RY11.40~CW 3.00~CB55.0{IRRADIATED}~CE"));
    // Y = 13.8 + (12.2 - 2.085*4)/2 = 15.73; Info1 at 15.23, Info4 three
    // places of 2.55 further at 22.88.
    EXPECT_TRUE(has(c.lines, "~RX1.0~RY15.23~CH 1.78~CW 2.68~TB26.0~CP0.2{Store at 1-6 C}~TE"));
    EXPECT_TRUE(has(c.lines, "~RX1.0~RY22.88~CH 1.78~CW 2.68~TB26.0~CP0.2{Rx only}~TE"));
    EXPECT_EQ(c.lines.size(), 11u);  // no lines for the empty Info2 and Info3

    // Characters that would end or start a command in the bar code make the product code refused,
    // not escaped.
    setField(r.PCode, "0(4~");
    EXPECT_EQ(product(r).result, kProductCodeUndefined);
}

}  // namespace
}  // namespace cv
