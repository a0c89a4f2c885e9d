// Golden line lists of the full faces, their export lines, the compound
// messages of the 2-D labels, and the state each face starts from.
#include "library/formatting/full_face.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "library/formatting/export_file.h"
#include "library/formatting/partial.h"
#include "library/formatting/tests/formatter_test_util.h"
#include "library/storage/result_codes.h"
#include "platform/clock.h"

namespace cv {
namespace {

using test::setField;
using test::written;
using Lines = std::vector<std::string>;

// Unit records every golden list in this file is built from. Each test builds its own Unit, so a
// field changed in one case never carries into the next. The processing facility and the 2-D
// record stay zeroed.
struct Unit {
    UnitNumberStruct unit{};
    FacilityStruct collFac{}, procFac{};
    DateTimeStruct coll{}, exp{};
    ABOStruct abo{};
    NewProdStruct prod{};
    New2DFullFaceStruct twoD{};
    Unit() {
        // The goldens show these fields as the text "W1234 24 123456" and in the barcode data
        // "=W12342412345600". The check digit "8" is printed alone in its box.
        setField(unit.FacilityCode, "W1234");
        setField(unit.CollYear, "24");
        setField(unit.SeqNmbr, "123456");
        setField(unit.ISOChkDgt, "8");
        setField(collFac.Name, "Corvanta Blood Center");
        setField(collFac.CityStateZip, "Springfield");
        // TimeFlag 1 makes the face print the time with the date, as in "05 JAN 2024 14:30". The
        // 2-D message carries the same moment as &*0240051430: a leading 0, year 24, day 005 of
        // the year, then 1430.
        coll.Month = 1, coll.Day = 5, coll.Year = 2024, coll.Hour = 14, coll.Minute = 30, coll.TimeFlag = 1;
        // Blood type 2 is what the goldens show as "O" with "Rh POSITIVE" and the barcode data
        // "%5100".
        abo.BloodType = 2;
        abo.DonationCode[0] = 'V';
        setField(prod.ICCBBACode, "E0001");
        setField(prod.DonationCode, "V");
        setField(prod.ComponentClass, "RED BLOOD CELLS");
        // The '|' splits the additional attributes into two printed lines, "450 mL" and "from a
        // donation of 500 mL". The export line still carries the whole text, bar included.
        setField(prod.AddAttributes, "450 mL|from a donation of 500 mL");
        // No TimeFlag here, so the face prints only "05 JAN 2025". The barcode 0250052359 still
        // ends in 2359, after 0, year 25 and day 005.
        exp.Month = 1, exp.Day = 5, exp.Year = 2025, exp.Hour = 23, exp.Minute = 59;
    }
    // Pointers into this Unit, in the order FullFaceRecords takes them. They stay valid only while
    // the Unit lives, and the formatter reads the fixture's own fields through them.
    FullFaceRecords records() { return {&unit, &collFac, &coll, &abo, &prod, &exp, &procFac, &twoD}; }
};

// Each test gets a fresh GlobalStruct with one donation type, the Rh texts and a port. The clock
// is fixed at 1 Mar 2024 10:00, and the collection-date checks compare against that moment.
struct FullFace : ::testing::Test {
    GlobalStruct g;
    PortStruct port{};
    FullFace() {
        // The faces take their Rh text from this table, and the goldens expect "Rh POSITIVE" for
        // the fixture's unit.
        g.gstrRhFactor = {"", "Rh NEGATIVE", "Rh POSITIVE"};
        // One type, code 'V', ABO column 0, not biohazard, text "VOLUNTEER". The faces print it as
        // "VOLUNTEER DONOR" and after the product code.
        test::setDonationTypes(g, {{'V', 0}});
        // setDonationTypes does not fill the product text, so it is set here for type 0.
        g.gDnrTypProd[0] = "VOLUNTEER";
        port.Prtr = 3;
        // The interface and description of the port become the first two quoted fields of the
        // export line.
        std::snprintf(port.PortIntr, sizeof port.PortIntr, "10.1.2.3");
        std::snprintf(port.PortDescr, sizeof port.PortDescr, "Lab");
        // A fixed clock makes the future-collection check repeatable: 2 Mar 2024 is refused and 1
        // Mar 2024 is accepted.
        setClockForTesting([] { return LocalTime{2024, 3, 1, 10, 0, 0, 0, 5}; });
    }
    // The real clock is restored so that later tests in the same binary do not see the fixed time.
    ~FullFace() override { setClockForTesting({}); }
    // Composition starts at index 1, and composeNewFullFace leaves index one past its last line,
    // so written() returns exactly the face. When a result pointer is passed, the code goes back
    // to the caller instead of being expected to be 0, so refusal cases can check it.
    Lines compose(LinearFace kind, Unit &u, int *result = nullptr) {
        PilfLineList lines(PilfLineList::kFullFaceLines);
        int index = 1;
        int r = composeNewFullFace(kind, lines, index, u.records(), port, g);
        if (result) *result = r;
        else EXPECT_EQ(r, 0);
        return written(lines, index);
    }
};

// The linear full face of the Unit fixture; the transition face is the same
// with the DataMatrix section added.
const Lines kLinearFace = {
    "~RT0~AO0.00,0.00",
    "~RT0~AO0.00,19.50",
    "~RX13.65~CW1.60~CH1.60~CP0.2~RY0.10{Corvanta Blood Center}",
    "~RX19.54~CW1.60~CH1.60~CP0.2~RY2.10{Springfield}",
    "~RT0~AO0.00,34.00",
    "~RX.1~CW1.2~CH1.5~CP.2",
    "~CB49~CE",
    "~CB50~RY0.50~CW1.2~CH1.5~CP.2{Rx only}~CE",
    "~Rx1.5~RY10.5~CH1.5~CW1.5~CP.2{Collection}",
    "~RX1.6~RY12.2~CH1.5~CW1.5~CP.2{Date/Time}",
    "~RY11~RX14~CW1.9~CH1.9~CP.2{05 JAN 2024 14:30}",
    "~RT0~AO0.10,48.00",
    "~CW2.0~CH2.2~CP.2",
    "~CW2.0~CH2.2~CP.2~CB51~RX0.1~ry0.00{VOLUNTEER DONOR}~CE",
    "~AO0.00,51.00~RT0",
    "~RX8.5~RY1.0~BSCODE128~BW.25($B=<E0001V00)~RY11.5~CW2.0~CH2.0~CP.2{E0001V00}~RX24.5{VOLUNTEER}",
    "~CW2.0~CH2.2~CP.2",
    "~RX1~RY15.20{RED BLOOD CELLS}",
    "~CP.2~CW1.6~CH1.5",
    "~RX1~RY19.20{450 mL}",
    "~RX1~RY21.80{from a donation of 500 mL}",
    "~AO51.00,0.00~RT0",
    "~RX3.5~RY1.5~BSCODE128~BW.25($B=%5100)~RY12.0~CW2.0~CH2.0~CP.2{5100}",
    "~RX.1~RY12.5~CP.4~CB50~CH18~CW15{O}~CE~CF0",
    "~RX.1~RY35~CH4~CW4~CB50{Rh POSITIVE}~CE",
    "~RT0~AO51.00,51.00",
    "~RX3.5~RY1~BSCODE128~BW.25($B&>^C0250052359)~RY11.5~CW2~CH2~CP0.16666666{0250052359}",
    "~RX37.0~RY2~CW1.6~CH1.8~CP0.16666666{Expiration}~RX40.0~RY4.8{Date}",
    "~CW2.0~CH2.2~CP.2~RY14.5~RX.1~CB50{05 JAN 2025}~CE",
    "~RT0~AO7.50,0.50",
    "~RY1.00~RX1.50~BH10.0~BW.25~BSCODE128($B=W^C12342412345600)",
    "~RY13.00~RX1.50~CW2.10~CH3.00~CP0.30{W1234 24 123456}",
    "~RT0~AO7.50,0.50~RX30.00~RY12.50~BX4,4.4,.35",
    "~RX30.15~RY13.30~CW2.20~CH2.80~CB4.00{8}~CE",
};

// The export line is built from the globals the composition left. It checks the quoted DIN,
// product, ABO and expiration data and the whole volume text, and that the line ends with CR LF.
TEST_F(FullFace, LinearGoldenAndExportLine) {
    Unit u;
    EXPECT_EQ(compose(LinearFace::kCurrent, u), kLinearFace);
    // The linear face leaves gCollDateTimeBC empty. Only the 2-D face's DataMatrix carries the
    // collection data structure.
    EXPECT_EQ(g.gCollDateTimeBC, "") << "the compact collection date has no structure";
    EXPECT_EQ(exportLine(exportFields(ExportKind::kFullFace, &port, g)),
              "\"10.1.2.3\",\"Lab\",\"=W12342412345600\",\"=<E0001V00\",\"=%5100\",\"&>0250052359\",\"450 mL|from a donation of 500 mL\"\r\n");
}

// The transition face is the linear face with two more lines at the end. They are a DataMatrix at
// origin 51,0 whose message starts =+04000 and joins the DIN, ABO, product and expiration data
// structures.
TEST_F(FullFace, TransitionGolden) {
    Unit u;
    Lines expected = kLinearFace;
    expected.insert(expected.end(), {
        "~RT0~AO51,0~BSDataMatrix~BH0.25~BW0.25",
        "~RX0~RY20.0(=+04000=W12342412345600=%5100=<E0001V00&>0250052359)",
    });
    EXPECT_EQ(compose(LinearFace::kTransition, u), expected);
}

// The 2-D face has its own layout: product text on top, a smaller ABO block at 51,0, and a
// collection section at 0,51 with "From" capitalised. Its DataMatrix at 45.8,0 starts =+05000 and
// adds the collection date &*0240051430.
TEST_F(FullFace, TwoDGolden) {
    Unit u;
    PilfLineList lines(PilfLineList::kFullFaceLines);
    int index = 1;
    ASSERT_EQ(compose2DFullFace(lines, index, u.records(), port, g), 0);
    EXPECT_EQ(written(lines, index), (Lines{
        "~RT0~AO0.00,0.00",
        "~AO0.00,19.50~RT0",
        "~RX1~RY0~CW2.0~CH2.0~CP.2{Product: E0001V00 VOLUNTEER}",
        "~CW2.0~CH2.2~CP.2",
        "~RX1~RY2.60{RED BLOOD CELLS}",
        "~AO51.00,0.00~RT0",
        "~RX.1~RY1.5~CP.3~CB50~CH15~CW14{O}~CE~CF0",
        "~RX.1~RY20~CH3~CW3~CB50{Rh POSITIVE}~CE",
        "~RX6.3~RY29~CW1.6~CH1.8~CP.2{Expiration}~RX6.3~RY31.8{Date}",
        "~CW2.0~CH2.2~CP.2~RY30.3~RX17.8{05 JAN 2025}",
        "~RY36.5~RX6.3{450 mL}",
        "~RT0~AO0.00,51.00",
        "~Rx1~RY1~CH1.5~CW1.5~CP.2{Collection}",
        "~RX1~RY3.2~CH1.5~CW1.5~CP.2{Date/Time}",
        "~RY2~RX12~CW1.9~CH1.9~CP.2{05 JAN 2024 14:30}",
        "~CP.2~CW1.6~CH1.5",
        "~RX1~RY6.60{From a donation of 500 mL}",
        "~RY11~RX1~CW1.6~CH1.5~CP0.2{Rx only}",
        "~CW1.6~CH1.5~CP.2~RX1~ry13.20{VOLUNTEER DONOR}~CE",
        "~RX1.00~CW1.60~CH1.50~CP0.2~RY17.60{Corvanta Blood Center}",
        "~RX1.00~CW1.60~CH1.50~CP0.2~RY19.80{Springfield}",
        "~RT0~AO51.00,51.00",
        "~RT0~AO7.50,0.50",
        "~RY1.00~RX1.50~BH10.0~BW.25~BSCODE128($B=W^C12342412345600)",
        "~RY13.00~RX1.50~CW2.10~CH3.00~CP0.30{W1234 24 123456}",
        "~RT0~AO7.50,0.50~RX30.00~RY12.50~BX4,4.4,.35",
        "~RX30.15~RY13.30~CW2.20~CH2.80~CB4.00{8}~CE",
        "~RT0~AO45.8,0~BSDataMatrix~BH0.25~BW0.25",
        "~RX0~RY19.0(=+05000=W12342412345600=%5100=<E0001V00&>0250052359&*0240051430)",
    }));
}

// The 2-D face prints the volume once, in the upper section, and never an
// unanswered "?": the collection section gets what is left of the answered
// text, also when nothing is left.
TEST_F(FullFace, TwoDVolumeOnceAndNoQuestionMark) {
    // Each case has the attribute text, the answer to its "?" prompt, the volume text expected in
    // the upper section (empty means not checked) and the lines expected in the collection
    // section.
    const struct {
        const char *addAttributes, *answer, *volume;
        Lines rest;  // the collection section's additional information lines
    } cases[] = {
        {"Approx ? mL", "300", "Approx 300 mL", {}},
        {"Approx ? mL", "", "Approx _____ mL", {}},
        {"450 mL", "", "450 mL", {}},
        {"Approx ? mL|Store at 1 to 6 C", "300", "Approx 300 mL", {"Store at 1 to 6 C"}},
        {"From ? mL Whole Blood", "500", "", {"From 500 mL Whole Blood"}},
    };
    // In the last case the only "mL" line is "From 500 mL Whole Blood", in the collection section.
    // It still counts as the single volume line.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.addAttributes);
        Unit u;
        setField(u.prod.AddAttributes, c.addAttributes);
        // Only a prompt with '?' gets an answer in prompt 0. With an empty answer the upper
        // section prints underscores, as in "Approx _____ mL".
        if (std::strchr(c.addAttributes, '?')) {
            setField(u.prod.VolPrompts[0].VolCode, "V");
            setField(u.prod.VolPrompts[0].Response, c.answer);
        }
        PilfLineList lines(PilfLineList::kFullFaceLines);
        int index = 1;
        ASSERT_EQ(compose2DFullFace(lines, index, u.records(), port, g), 0);
        const Lines all = written(lines, index);
        Lines texts, volumes, rest;
        bool collection = false;
        // Lines between the collection section's origin and the next origin at 51,51 belong to the
        // collection section.
        for (const std::string &line : all) {
            if (line == "~RT0~AO0.00,51.00") collection = true;
            if (line == "~RT0~AO51.00,51.00") collection = false;
            const size_t open = line.find('{');
            if (open == std::string::npos) continue;
            // The text is taken between the first '{' and the '}' after it. Every text is checked
            // for a leftover '?'.
            const std::string text = line.substr(open + 1, line.find('}', open) - open - 1);
            EXPECT_EQ(text.find('?'), std::string::npos) << line;
            if (text.find("mL") != std::string::npos) volumes.push_back(text);
            // Additional-information lines start "~RX1~RY" without a letter size. This leaves out
            // the collection label, whose size comes after RY, and the Rx only line, which starts
            // "~RY".
            if (collection && line.rfind("~RX1~RY", 0) == 0 && line.find("~CW") == std::string::npos)
                rest.push_back(text);
        }
        EXPECT_EQ(volumes.size(), 1u) << ::testing::PrintToString(volumes);
        // Only cases with an expected volume look for it at ~RY36.5~RX6.3, the upper section's
        // volume position in the 2-D golden.
        if (*c.volume) {
            EXPECT_NE(std::find(all.begin(), all.end(), std::string("~RY36.5~RX6.3{") + c.volume + "}"), all.end())
                << ::testing::PrintToString(all);
        }
        EXPECT_EQ(rest, c.rest);
    }
}

// Globals are seeded with another unit's data to check that a face clears or replaces them. The
// transition face empties the test message and the compact collection date, and it replaces the
// export text.
TEST_F(FullFace, NoTextOfAnEarlierUnitLeaks) {
    Unit u;
    g.gTestMessageBC = "&(OLD01";
    g.gCollDateTimeBC = "=*999999";
    g.gQuenmarAddAttributes = "earlier unit";
    compose(LinearFace::kTransition, u);
    EXPECT_EQ(g.gTestMessageBC, "");
    EXPECT_EQ(g.gCollDateTimeBC, "");
    EXPECT_EQ(g.gQuenmarAddAttributes.find("earlier"), std::string::npos);

    // The product-and-date label starts from empty fields as well.
    g.gDINBC = "=W99999999999999";
    g.gABOBC = "=%9999";
    g.gQuenmarAddAttributes = "earlier unit";
    DateTimeStruct exp = u.exp;
    PilfLineList lines;
    int index = 1;
    ASSERT_EQ(composeNewProductDateTime(lines, index, u.prod, exp, u.procFac, 1, port, g), 0);
    EXPECT_EQ(g.gDINBC, "");
    EXPECT_EQ(g.gABOBC, "");
    EXPECT_EQ(g.gQuenmarAddAttributes.find("earlier"), std::string::npos);
}

// With flag digits and no check digit, some line of the face starts with a 90-degree rotation. The
// DataMatrix header, second to last, must still start with ~RT0 so the symbol is not turned with
// it.
TEST_F(FullFace, SymbolStandsUprightAfterFlagsWithoutCheckCharacter) {
    Unit u;
    setField(u.unit.FlagDgts, "01");
    setField(u.unit.ISOChkDgt, "");
    Lines lines = compose(LinearFace::kTransition, u);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(std::find_if(lines.begin(), lines.end(), [](const std::string &l) { return l.rfind("~RT90", 0) == 0; }),
              lines.end());
    EXPECT_EQ(lines[lines.size() - 2].rfind("~RT0~AO51,0~BSDataMatrix", 0), 0u);
}

// Date-only cases: 31 April and month 13 are invalid. Hour 25 with a time is refused as a time. 2
// Mar 2024 lies after the fixed clock. 1 Mar 2024 at 00:00 is accepted.
TEST_F(FullFace, CompactCollectionDateIsChecked) {
    const struct {
        uint16_t m, d, y, h, mi;
        int timed, result;
    } cases[] = {{4, 31, 2024, 0, 0, 0, kInvalidDate}, {13, 1, 2024, 0, 0, 0, kInvalidDate},
                 {1, 5, 2024, 25, 0, 1, kInvalidTime}, {3, 2, 2024, 0, 0, 0, kCollectionInFuture},
                 {3, 1, 2024, 0, 0, 0, 0}};
    for (auto c : cases) {
        Unit u;
        u.coll.Month = c.m, u.coll.Day = c.d, u.coll.Year = c.y, u.coll.Hour = c.h, u.coll.Minute = c.mi;
        u.coll.TimeFlag = c.timed;
        // -1 means a case fails if compose never sets the result.
        int r = -1;
        compose(LinearFace::kCurrent, u, &r);
        EXPECT_EQ(r, c.result) << c.m << "/" << c.d << "/" << c.y;
    }
}

// Blood type 26 is out of range, and the 4-character code "E001" is refused for its length. The
// same line list is reused, with index reset to 1 before each call.
TEST_F(FullFace, TwoDRefusalsStopBeforePrinting) {
    Unit u;
    u.abo.BloodType = 26;
    PilfLineList lines(PilfLineList::kFullFaceLines);
    int index = 1;
    EXPECT_EQ(compose2DFullFace(lines, index, u.records(), port, g), kBloodGroupRange);
    Unit v;
    setField(v.prod.ICCBBACode, "E001");
    index = 1;
    EXPECT_EQ(compose2DFullFace(lines, index, v.records(), port, g), kProductCodeLength);
    Unit w;
    // An unknown donation code "!" still composes with result 0. The memcmp shows the caller's
    // product record stays byte for byte as it was.
    setField(w.prod.DonationCode, "!");
    const NewProdStruct before = w.prod;
    index = 1;
    ASSERT_EQ(compose2DFullFace(lines, index, w.records(), port, g), 0);
    EXPECT_EQ(std::memcmp(&before, &w.prod, sizeof before), 0) << "the caller's product record is unchanged";
}

}  // namespace
}  // namespace cv
