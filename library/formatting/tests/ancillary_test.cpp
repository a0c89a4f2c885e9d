// The instruction, intended-recipient and match-unit labels: exact lines,
// the positions that follow empty fields, the birth-date rules and the
// refused bar-code data.
#include "library/formatting/ancillary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/formatting/tests/formatter_test_util.h"

namespace cv {
namespace {

using test::setField;
using Lines = std::vector<std::string>;

// The result code and the lines, with slot 0 (the "~FB" start) followed by the lines the formatter
// wrote from index 1.
struct Result {
    int rc;
    Lines lines;
};

// Runs a formatter on a fresh list with index 1, then returns slot 0 followed by the written
// lines, so expectations can start at "~FB".
template <typename F>
Result compose(F f) {
    PilfLineList list;
    int index = 1;
    Result r;
    r.rc = f(list, index);
    r.lines.push_back(list[0]);
    for (const auto &l : test::written(list, index)) r.lines.push_back(l);
    return r;
}

// Exact match of a whole line.
bool has(const Lines &lines, const std::string &line) {
    for (const auto &l : lines)
        if (l == line) return true;
    return false;
}
// Substring match in any line, used for absent or present parts without fixing a whole line.
bool contains(const Lines &lines, const std::string &part) {
    for (const auto &l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

// Origin y is 1, so every instruction label's origin line reads "~AO0.00,1.00".
Result inst(const InstructionStruct &r, int qty) {
    return compose([&](PilfLineList &l, int &i) { return FmtInst(0, 1, 0, qty, l, i, r); });
}

// With Just set to 1 the first instruction is a larger heading. The Title field never reaches the
// label.
TEST(Instruction, CentredLabel) {
    InstructionStruct r{};
    setField(r.Title, "Not printed");
    setField(r.Inst[0].Value, "CAUTION");
    setField(r.Inst[1].Value, "Store at 1-6 C");
    r.Just = 1;
    EXPECT_EQ(inst(r, 1).lines, (Lines{"~FB", "~RT0~AO0.00,1.00", "~RX1.00~CW3~CH4~CP.3~CB48.2~RY0.10{CAUTION}",
                                       "~CW2.3~CH3~CP.2~CE~CB48.2", "~RX1.00~RY5.50{Store at 1-6 C}", "~CE~PN1~FE"}));
}

// Rows are placed by slot, not by fill order: slot 2 at 9.90 and slot 10 at 45.10, 4.4 apart per
// slot (slot 1 sits at 5.50). A title alone writes no heading, and quantity 0 still writes
// "~PN0~FE".
TEST(Instruction, PositionsHeadingAndAlignment) {
    InstructionStruct r{};
    setField(r.Title, "Title only");
    setField(r.Inst[2].Value, "second place");
    setField(r.Inst[10].Value, "last}~FE");
    const Result out = inst(r, 0);
    EXPECT_EQ(out.lines, (Lines{"~FB", "~RT0~AO0.00,1.00", "~CW2.3~CH3~CP.2~CE", "~RX1.00~RY9.90{second place}",
                                "~RX1.00~RY45.10{last\\}\\~FE}", "~PN0~FE"}));
}

// Quantity 2 for every intended-recipient case, so each list ends with "~PN2~FE".
Result iri(const IntndRcpntInfoStruct &r) {
    return compose([&](PilfLineList &l, int &i) { return FmtIRI(0, 1, 0, 2, l, i, r); });
}

// Product code 2, irradiated, blood-relation code 1 and donation type 3 each draw one "X" at their
// own place. Type 3 prints "DESIGNATED", and the two choice lines are left out.
TEST(IntendedRecipient, MarksAndDonationType) {
    IntndRcpntInfoStruct r{};
    r.ProductCode = 2;
    r.Irradiated = 1;
    r.BloodRelCode = 1;
    r.DonTypeCode = 3;
    setField(r.Patient, "DOE, JANE");
    const Result out = iri(r);
    ASSERT_EQ(out.rc, kOk);
    EXPECT_EQ(out.lines[1], "~AO0.00,1.00~RT0");
    EXPECT_EQ(out.lines[2], "~RX1.00~RY1.50~CB61.4~CW2~CH2~CP.2{INTENDED RECIPIENT INFORMATION}~CE");
    EXPECT_TRUE(has(out.lines, "~RX4.50~RY11.80~CW1.6~CH1.8{X}"));
    EXPECT_TRUE(has(out.lines, "~RX15.00~RY8.60~CW1.6~CH1.8{X}"));
    EXPECT_TRUE(has(out.lines, "~RX31.50~RY20.30~CW1.6~CH1.8{X}"));
    EXPECT_TRUE(has(out.lines, "~RX33.00~RY20.00~CW1.8~CH2.0~CB28{DESIGNATED}~CE"));
    EXPECT_TRUE(has(out.lines, "~RX31.00~RY5.20~CW1.3~CH1.6{DOE, JANE}"));
    EXPECT_FALSE(contains(out.lines, "AUTOLOGOUS/DIRECTED"));
    EXPECT_FALSE(contains(out.lines, "DESIGNATED/DEDICATED"));
    EXPECT_EQ(out.lines.back(), "~PN2~FE");
    // "~FB", the origin, 32 captions and rules (without the two choices),
    // 3 marks, 1 text, the word and the quantity.
    EXPECT_EQ(out.lines.size(), 1u + 1 + 32 + 3 + 1 + 1 + 1);
}

// Product code 7 draws no mark but prints the two donation-type choices, and code 0 also draws no
// mark. Code 6 marks the other-product box and prints Other with its "}" escaped.
TEST(IntendedRecipient, ChoicesOtherProductAndNoMarks) {
    IntndRcpntInfoStruct r{};
    r.ProductCode = 7;
    Result out = iri(r);
    EXPECT_FALSE(contains(out.lines, "{X}"));
    EXPECT_TRUE(has(out.lines, "~RX38.50~RY19.00~CW1.3~CH1.5{AUTOLOGOUS/DIRECTED}"));
    EXPECT_TRUE(has(out.lines, "~RX38.50~RY21.50{DESIGNATED/DEDICATED}"));
    r.ProductCode = 0;
    EXPECT_FALSE(contains(iri(r).lines, "{X}"));

    r.ProductCode = 6;
    setField(r.Other, "GRAN}");
    out = iri(r);
    EXPECT_TRUE(has(out.lines, "~RX15.50~RY14.90~CW1.6~CH1.8{X}"));
    EXPECT_TRUE(has(out.lines, "~RX10.20~RY17.60~CW1.3~CH1.6{GRAN\\}}"));
    r.DonTypeCode = 9;  // an unknown type prints an empty word
    EXPECT_TRUE(has(iri(r).lines, "~RX33.00~RY20.00~CW1.8~CH2.0~CB28{}~CE"));
}

// A complete match-unit record: 15-character unit number, 8-character product code and a valid
// birth date of month 3, day 5, year 1970.
MURStruct murLabel() {
    MURStruct r{};
    setField(r.UnitIDNumber, "W12342412345600");
    setField(r.ProductCode, "E0001V00");
    setField(r.MULine1, "CROSSMATCHED");
    setField(r.Recipient, "DOE, JANE");
    setField(r.BirthMonth, "3");
    setField(r.BirthDay, "5");
    setField(r.BirthYear, "1970");
    setField(r.PatientID, "12345");
    setField(r.IRLine1, "Room 12");
    return r;
}

// Defaults to the Zebra model; the SATO case passes its model explicitly.
Result mur(const MURStruct &r, int qty = 1, int32_t model = kModelZebra) {
    return compose([&](PilfLineList &l, int &i) { return FmtMUR(0, 0, 0, qty, l, i, r, model); });
}

// The unit number is printed as "W1234 24 123456" from its first 13 characters, and the birth date
// reads "05 MAR 1970". Rows follow at 2.50, 5.50, 15.50, 19.50, 31.00, 35.00, 40.00, 50.00 and
// 55.00.
TEST(MatchUnit, GoldenLabel) {
    const Result out = mur(murLabel());
    ASSERT_EQ(out.rc, kOk);
    const Lines expected = {
        "~FB",
        "~RT0~AO0.00,0.00",
        "~RX.1~CW2~CH2~CP.3~RY2.50~CB101.6{MATCH WITH UNIT}~CE",
        "~BSCODE128~BW.17~BH9",
        "~RX21.2~RY5.50($B=W^C12342412345600)",
        "~RX55.8~RY5.50($B=<E0001V00)",
        "~RX.1~RY15.50~CH2.5~CW2.5~CB50.7{W1234 24 123456}~CE",
        "~RX50.8~RY15.50~CH2.5~CW2.5~CB50.7{E0001V00}~CE",
        "~RX.1~RY19.50~CH3~CW3~CB101.6{CROSSMATCHED}~CE",
        "~RX.1~CW2~CH2~CP.3~RY31.00~CB101.6{INTENDED RECIPIENT}~CE",
        "~RX.1~CW3~CH3~CP.3~RY35.00~CB101.6{DOE, JANE}~CE",
        "~RX10~RY40.00($B=#^C0719700305)",
        "~RX40.8~RY40.00($B&#070512345)",
        "~RX.1~RY50.00~CW2.5~CH2.5~CP.3~CB40{Born: 05 MAR 1970}~CE",
        "~RX40~RY50.00~CB60{Pat.ID #: 12345}~CE",
        "~RX.1~RY55.00~CW3~CH3~CP.3~CB101.6{Room 12}~CE",
        "~PN1~FE",
    };
    EXPECT_EQ(out.lines, expected);
}

// The unit number needs at least 15 characters and the product code 8. Shorter ones drop both the
// bar code at y 5.50 and the text at 15.50, while the rest of the label still prints.
TEST(MatchUnit, UnitNumberLengthsAndPositions) {
    MURStruct r = murLabel();
    setField(r.UnitIDNumber, "W123424123456007");  // a 16th character is not used
    EXPECT_TRUE(has(mur(r).lines, "~RX21.2~RY5.50($B=W^C12342412345600)"));
    setField(r.UnitIDNumber, "W1234241234560");  // 14: neither bar code nor text
    setField(r.ProductCode, "E0001V0");           // 7: neither
    Result out = mur(r);
    EXPECT_FALSE(contains(out.lines, "RY5.50"));
    EXPECT_FALSE(contains(out.lines, "RY15.50"));

    // Without a recipient everything below moves up by 5.
    r = murLabel();
    // Dropping the recipient moves the lower rows up by 5: the birth bar code from 40 to 35, the
    // patient ID from 50 to 45 and the first line from 55 to 50.
    setField(r.Recipient, "");
    out = mur(r, 0);
    EXPECT_TRUE(has(out.lines, "~RX10~RY35.00($B=#^C0719700305)"));
    EXPECT_TRUE(has(out.lines, "~RX40~RY45.00~CB60{Pat.ID #: 12345}~CE"));
    EXPECT_TRUE(has(out.lines, "~RX.1~RY50.00~CW3~CH3~CP.3~CB101.6{Room 12}~CE"));
    EXPECT_FALSE(contains(out.lines, "~PN"));  // no quantity line for 0 labels
}

TEST(MatchUnit, BirthDates) {
    struct Case {
        const char *month, *day, *year;
        bool valid;
    };
    // Only numeric month 1 to 12, day 1 to 31 and a four-digit year pass. "70", "13", "0", "32",
    // "M" and "19x0" each fail.
    const Case cases[] = {
        {"3", "5", "1970", true},   {"12", "31", "2001", true}, {"3", "5", "70", false},
        {"13", "5", "1970", false}, {"0", "5", "1970", false},  {"3", "32", "1970", false},
        {"3", "0", "1970", false},  {"M", "5", "1970", false},  {"3", "5", "19x0", false},
    };
    for (const Case &c : cases) {
        MURStruct r = murLabel();
        setField(r.BirthMonth, c.month);
        setField(r.BirthDay, c.day);
        setField(r.BirthYear, c.year);
        const Result out = mur(r);
        ASSERT_EQ(out.rc, kOk);
        // An invalid date drops both the date bar code and the "Born:" text without refusing the
        // label.
        EXPECT_EQ(contains(out.lines, "($B=#^C07"), c.valid) << c.month << "/" << c.day << "/" << c.year;
        EXPECT_EQ(contains(out.lines, "Born:"), c.valid) << c.month << "/" << c.day << "/" << c.year;
        EXPECT_TRUE(contains(out.lines, "($B&#070512345)"));  // the patient ID stays
    }
}

TEST(MatchUnit, RefusedBarCodeData) {
    struct Case {
        const char *what;
        void (*change)(MURStruct &);
        int result;
    };
    // Bar-code data with characters such as ")", "~" or "^" is refused with a code per field. The
    // unit number's facility, year and sequence parts each have their own code.
    const Case cases[] = {
        {"facility", [](MURStruct &r) { setField(r.UnitIDNumber, "W1)34241234560000"); }, kInvalidFacilityCode},
        {"year", [](MURStruct &r) { setField(r.UnitIDNumber, "W12342~12345600"); }, kInvalidCollectionYear},
        {"sequence", [](MURStruct &r) { setField(r.UnitIDNumber, "W123424^2345600"); }, kInvalidSequenceNumber},
        {"product", [](MURStruct &r) { setField(r.ProductCode, "E0001)~PN9"); }, kProductCodeUndefined},
        {"patient", [](MURStruct &r) { setField(r.PatientID, "12)~PN9"); }, kPilfZebraError},
    };
    for (const Case &c : cases) {
        MURStruct r = murLabel();
        c.change(r);
        EXPECT_EQ(mur(r).rc, c.result) << c.what;
    }
    MURStruct r = murLabel();
    setField(r.PatientID, "12 345");
    // A space in the patient ID is refused with the SATO error when the model is kModelM8450.
    EXPECT_EQ(mur(r, 1, kModelM8450).rc, kPilfSatoError);
    // Texts are escaped.
    r = murLabel();
    setField(r.IRLine1, "~PN99~FE");
    // Free text is escaped instead of refused, so "~PN99~FE" prints as text.
    EXPECT_TRUE(has(mur(r).lines, "~RX.1~RY55.00~CW3~CH3~CP.3~CB101.6{\\~PN99\\~FE}~CE"));
}

}  // namespace
}  // namespace cv
