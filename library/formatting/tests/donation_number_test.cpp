// Golden line lists of the donation identification number in its three
// layouts.
#include "library/formatting/donation_number.h"

#include <gtest/gtest.h>

#include "library/formatting/tests/formatter_test_util.h"
#include "library/storage/result_codes.h"

namespace cv {
namespace {

using test::setField;
using test::written;
using Lines = std::vector<std::string>;

// The label size and origin fields are the same for every case. "7.5" and "0.5" give the origin
// line "~RT0~AO7.50,0.50" that starts each list.
UnitNumberStruct unit(int layout, const std::string &fin, const std::string &year, const std::string &seq,
                      const std::string &flags, const std::string &chk) {
    UnitNumberStruct u{};
    u.LabelType = static_cast<uint16_t>(layout);
    setField(u.LblSetWidth, "101.6");
    setField(u.LblSetHeight, "50.8");
    setField(u.XCoord, "7.5");
    setField(u.YCoord, "0.5");
    setField(u.FacilityCode, fin);
    setField(u.CollYear, year);
    setField(u.SeqNmbr, seq);
    setField(u.FlagDgts, flags);
    setField(u.ISOChkDgt, chk);
    return u;
}

// dinbc is the expected gDINBC after the call. Only the layout 2 cases set it, to "=" followed by
// the facility, year, sequence and flag texts. Layouts 1 and 3 leave it as the marker "unchanged",
// even though layout 3 prints a bar code.
TEST(FmtUnit, Layouts) {
    struct Case {
        const char *name;
        UnitNumberStruct u;
        std::string dinbc;
        Lines lines;
    };
    const std::string origin = "~RT0~AO7.50,0.50";
    const std::string bar25 = "~RY1.00~RX1.50~BH10.0~BW.25~BSCODE128($B=W^C12342412345600)";
    const std::vector<Case> cases = {
        {"layout 2", unit(2, "W1234", "24", "123456", "00", "K"), "=W12342412345600",
         {origin, bar25, "~RY13.00~RX1.50~CW2.10~CH3.00~CP0.30{W1234 24 123456}",
          "~RT90~AO0.0,0.0~RX13.70~RY62.10~CW1.80~CH2.40{00}", "~RT0~AO7.50,0.50~RX34.00~RY12.50~BX4,4.4,.35",
          "~RX34.15~RY13.30~CW2.20~CH2.80~CB4.00{K}~CE", "~PN1~FE"}},
        {"layout 2 without flags", unit(2, "W1234", "24", "123456", "", "K"), "=W12342412345600",
         {origin, bar25, "~RY13.00~RX1.50~CW2.10~CH3.00~CP0.30{W1234 24 123456}",
          "~RT0~AO7.50,0.50~RX30.00~RY12.50~BX4,4.4,.35", "~RX30.15~RY13.30~CW2.20~CH2.80~CB4.00{K}~CE",
          "~PN1~FE"}},
        {"layout 2 without check character", unit(2, "W1234", "24", "123456", "00", ""), "=W12342412345600",
         {origin, bar25, "~RY13.00~RX6.50~CW2.10~CH3.00~CP0.30{W1234 24 123456}",
          "~RT90~AO0.0,0.0~RX13.70~RY57.10~CW1.80~CH2.40{00}", "~PN1~FE"}},
        {"layout 2 flags into the data", unit(2, "A9999", "23", "000001", "07", "Z"), "=A99992300000107",
         {origin, "~RY1.00~RX1.50~BH10.0~BW.25~BSCODE128($B=A^C99992300000107)",
          "~RY13.00~RX1.50~CW2.10~CH3.00~CP0.30{A9999 23 000001}",
          "~RT90~AO0.0,0.0~RX13.70~RY62.10~CW1.80~CH2.40{07}", "~RT0~AO7.50,0.50~RX34.00~RY12.50~BX4,4.4,.35",
          "~RX34.15~RY13.30~CW2.20~CH2.80~CB4.00{Z}~CE", "~PN1~FE"}},
        {"layout 1", unit(1, "W1234", "24", "123456", "00", "K"), "unchanged",
         {origin, "~RY1.20~RX1.00~CW1.40~CH3.00~CP0.20{W1234 24 123456}",
          "~RT90~AO0.0,0.0~RX2.00~RY73.10~CW1.40~CH2.00~CP0.30{00}", "~RT0~AO7.50,0.50~RX22.50~RY0.40~BX3.1,4.4,.2",
          "~RX22.50~RY0.90~CW2.00~CH3.00~CB3.10{K}~CE", "~PN1~FE"}},
        {"layout 1 bare", unit(1, "W1234", "24", "123456", "", ""), "unchanged",
         {origin, "~RY1.20~RX4.75~CW1.40~CH3.00~CP0.20{W1234 24 123456}", "~PN1~FE"}},
        {"layout 3", unit(3, "W1234", "24", "123456", "00", "K"), "unchanged",
         {origin, "~RY1.00~RX1.50~BH10.0~BW.17~BSCODE128($B=W^C12342412345600)",
          "~RY13.00~RX1.50~CW1.40~CH2.40~CP0.20{W1234 24 123456}",
          "~RT90~AO0.0,0.0~RX13.60~RY72.60~CW1.40~CH2.00~CP0.30{00}",
          "~RT0~AO7.50,0.50~RX22.50~RY12.30~BX3.1,4.4,.2", "~RX22.50~RY12.80~CW2.00~CH3.00~CB3.10{K}~CE",
          "~PN1~FE"}},
        {"unknown layout: origin and quantity", unit(7, "W1234", "24", "123456", "00", "K"), "unchanged",
         {origin, "~PN1~FE"}},
        {"sequence of five digits: nothing", unit(2, "W1234", "24", "12345", "00", "K"), "unchanged", {}},
        {"facility field without terminator", unit(2, "W12345", "2", "123456", "00", "K"), "=W12345212345600",
         {origin, "~RY1.00~RX1.50~BH10.0~BW.25~BSCODE128($B=W^C12345212345600)",
          "~RY13.00~RX1.50~CW2.10~CH3.00~CP0.30{W12345 2 123456}",
          "~RT90~AO0.0,0.0~RX13.70~RY62.10~CW1.80~CH2.40{00}", "~RT0~AO7.50,0.50~RX34.00~RY12.50~BX4,4.4,.35",
          "~RX34.15~RY13.30~CW2.20~CH2.80~CB4.00{K}~CE", "~PN1~FE"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GlobalStruct g;
        // The marker shows whether FmtUnit wrote gDINBC at all.
        g.gDINBC = "unchanged";
        UnitNumberStruct u = c.u;
        PilfLineList lines;
        int index = 1;
        // With 1 as the second argument each list ends in "~PN1~FE". The origin test below passes
        // 0 and gets no such line.
        ASSERT_EQ(FmtUnit(0, 1, lines, index, u, g), kOk);
        EXPECT_EQ(written(lines, index), c.lines);
        EXPECT_EQ(g.gDINBC, c.dinbc);
    }
}

// "1,5" reads as 0, not 1, so a comma is not a decimal point and a partly numeric text is not used
// in part.
TEST(FmtUnit, OriginTextsThatAreNotNumbersCountAsZero) {
    GlobalStruct g;
    UnitNumberStruct u = unit(7, "W1234", "24", "123456", "00", "K");
    setField(u.XCoord, "abc");
    setField(u.YCoord, "1,5");
    PilfLineList lines;
    int index = 1;
    // Layout 7 writes only the origin, which makes the zeroed coordinates easy to check.
    ASSERT_EQ(FmtUnit(0, 0, lines, index, u, g), kOk);
    EXPECT_EQ(written(lines, index), Lines{"~RT0~AO0.00,0.00"});
}

TEST(FmtUnit, BarCodeDataThatWouldEndTheBarCodeIsRefused) {
    struct Case {
        int layout;
        std::string fin, year, seq, flags;
        int result;
    };
    const std::vector<Case> cases = {
        {2, "W1)34", "24", "123456", "00", kInvalidFacilityCode}, {3, "W1~34", "24", "123456", "00", kInvalidFacilityCode},
        {2, "W1234", "2^", "123456", "00", kInvalidCollectionYear}, {2, "W1234", "24", "12\x01" "456", "00", kInvalidSequenceNumber},
        {2, "W1234", "24", "123456", "~P", kInvalidSequenceNumber}, {2, "W1234", "24", "12 456", "00", kInvalidSequenceNumber},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fin + c.year + c.seq + c.flags);
        GlobalStruct g;
        g.gDINBC = "unchanged";
        UnitNumberStruct u = unit(c.layout, c.fin, c.year, c.seq, c.flags, "K");
        PilfLineList lines;
        int index = 1;
        // A refused field must leave index at 1 and gDINBC as the marker, so nothing is written
        // before the check fails.
        EXPECT_EQ(FmtUnit(0, 1, lines, index, u, g), c.result);
        EXPECT_EQ(index, 1);
        EXPECT_EQ(g.gDINBC, "unchanged");
    }
    // Eye-readable only: the text is escaped and prints as given.
    GlobalStruct g;
    UnitNumberStruct u = unit(1, "W1~34", "24", "123456", "~PN9", "}");
    PilfLineList lines;
    int index = 1;
    ASSERT_EQ(FmtUnit(0, 1, lines, index, u, g), kOk);
    std::vector<std::string> texts;
    int copies = 0;
    for (const IntLStruct &cmd : test::commandsOf(lines)) {
        if (cmd.Cmd == kPilfText) texts.push_back(cmd.ValS);
        if (cmd.Cmd == kPilfPN) copies = cmd.IntA;
    }
    // The flag "~PN9" appears only as its first three characters, "~PN", and as text. The one
    // "~PN" command still carries 1.
    EXPECT_EQ(texts, (Lines{"W1~34 24 123456", "~PN", "}"}));
    EXPECT_EQ(copies, 1);
}

TEST(FmtUnit, FullLineList) {
    GlobalStruct g;
    UnitNumberStruct u = unit(2, "W1234", "24", "123456", "00", "K");
    // A list constructed with 4, against the seven lines that layout 2 writes here.
    PilfLineList lines(4);
    int index = 1;
    EXPECT_EQ(FmtUnit(0, 1, lines, index, u, g), kCommandsExceedBuffer);
}

}  // namespace
}  // namespace cv
