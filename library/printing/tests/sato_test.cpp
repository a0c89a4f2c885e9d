// SATO translator: golden output for every element, the first-pass checks,
// and the measuring and fitting of texts.
#include "library/printing/sato.h"

#include <gtest/gtest.h>

#include <vector>

#include "library/printing/barcode_width.h"

namespace cv {
namespace {

// Every SATO command starts with this escape byte; ETX ends the job in close().
const std::string E(1, '\x1b');   // ESC
const std::string ETX(1, '\x03');

struct Translation {
    int32_t result = -1;
    std::vector<std::string> out;  // lines 0..lastIndex
    std::string message;           // element 0 after a failure
};

// Runs PILF_Sato on a fresh array of outputSize empty strings; last starts at -1 and receives the
// top index written, which sizes the copy into out.
Translation translate(int model, std::vector<std::string> lines, double W = 100, double H = 50,
                      PrinterOffsets offsets = {}, std::size_t outputSize = 513) {
    std::vector<std::string> output(outputSize);
    int32_t last = -1;
    Translation t;
    t.result = PILF_Sato(model, offsets, W, H, lines, output, last);
    if (t.result == kTranslateOk) {
        t.out.assign(output.begin(), output.begin() + last + 1);
    } else {
        t.message = output[0];
    }
    return t;
}

const std::string kOpen = E + "A" + E + "A3H1V1";
// Rotation 0 is sent as %2 at the start, so a later ~RT0 adds no line unless another rotation came
// between.
const std::string kRot0 = E + "%2";
// The number of copies goes out in the Q command.
std::string close(int copies = 1) { return E + "Q" + std::to_string(copies) + E + "Z" + ETX; }

TEST(SatoTranslator, SmallestLabel) {
    Translation t = translate(1, {"~FB", "~RX1~RY1{AB}", "~PN1~FE"});
    ASSERT_EQ(t.result, kTranslateOk);
    // x: 128 - 1 = 127 mm; y: 50 - (1 - 0.27777 * 2.0) = 49.55554 mm.
    std::vector<std::string> want = {kOpen, kRot0, E + "H1524" + E + "V595" + E + "$A,38,38,0" + E + "P01" + E + "$=AB",
                                     close(1)};
    EXPECT_EQ(t.out, want);
}

// One element per case: the lines between the opening and the closing line.
struct ElementCase {
    const char *name;
    int model;
    std::string pilf;  // after "~FB"
    std::vector<std::string> lines;
};

TEST(SatoTranslator, Elements) {
    const std::string text = E + "$A,38,38,0" + E + "P01" + E + "$=";
    // Traced from the cases: the centred text is moved by half of what the 50 mm box leaves of the
    // 38-dot text, (600 - 38) / 2 = 281, giving H 1416 - 281 = 1135. The fitted width 1.90 gives
    // font width 36 where 2.0 gives 38. On model 1 a reverse box is moved back by its size, 1416 -
    // 120 = 1296 and 360 - 60 = 300. Rotation lines appear only on a change.
    const std::vector<ElementCase> cases = {
        {"box", 1, "~RX10~RY20~BX30,40,0.5", {E + "H1416" + E + "V360" + E + "FW0606H360V480"}},
        {"horizontal line", 1, "~RX10~RY20~HL25,0.3", {E + "H1416" + E + "V360" + E + "FW03H300"}},
        {"vertical line", 1, "~RX10~RY20~VL25,0.3", {E + "H1416" + E + "V360" + E + "FW03V300"}},
        {"reverse box, model 1", 1, "~RX10~RY20~RB10,5", {E + "H1296" + E + "V300" + E + "(120,60"}},
        {"reverse box, model 2", 2, "~RX10~RY20~RB10,5", {E + "H1127" + E + "V360" + E + "(120,60"}},
        {"reverse box, model 1 turned", 1, "~RT90~RX10~RY20~RB10,5",
         {E + "%1", E + "H576" + E + "V360" + E + "(60,120"}},
        {"biohazard, model 1", 1, "~RX10~RY20~GS0", {E + "H1241" + E + "V180" + E + "GS00"}},
        {"same symbol at the same place", 1, "~RX10~RY20~GS0~GS0",
         {E + "H1241" + E + "V180" + E + "GS00", E + "GS00"}},
        {"symbol 3 held to 1", 1, "~RX10~RY20~GS3,30,40", {E + "H926" + E + "V1" + E + "GS05"}},
        {"symbol 9 writes nothing", 1, "~RX10~RY20~GS9", {}},
        {"biohazard, model 2 turned", 2, "~RT90~RX10~RY20~GS0", {E + "%1", E + "H263" + E + "V304" + E + "GS10"}},
        {"biohazard, model 2", 2, "~RX10~RY20~GS0", {E + "H947" + E + "V184" + E + "GS0"}},
        {"rotation lines", 1, "~RT0~RT90~RT90~RT180~RT270~RT0", {E + "%1", E + "%0", E + "%3", E + "%2"}},
        {"one font command for two texts", 1, "~RX1~RY1{AB}~RY5{CD}",
         {E + "H1524" + E + "V595" + text + "AB", E + "H1524" + E + "V547" + E + "P01" + E + "$=CD"}},
        {"font 1, model 1", 1, "~CF1~RX1~RY1{AB}", {E + "H1524" + E + "V595" + text + "AB"}},
        {"font 1, model 2", 2, "~CF1~RX1~RY1{AB}",
         {E + "H1235" + E + "V595" + E + "$A,38,38,1,03" + E + "P01" + E + "$=AB"}},
        {"font 3", 1, "~CF3~RX1~RY1{AB}",
         {E + "H1524" + E + "V595" + E + "$A,38,38,3" + E + "P01" + E + "$=AB"}},
        {"control bytes dropped, 127 printed as bar", 1, "~RX1~RY1{A\x1b" "B\x03\x7f" "C\x01}",
         {E + "H1524" + E + "V595" + text + "AB|C"}},
        {"centred text", 1, "~RX10~RY20~CB50{AB}~CE", {E + "H1135" + E + "V367" + text + "AB"}},
        {"fitted text", 1, "~RX10~RY20~TB3.0{AB}~TE",
         {E + "H1416" + E + "V367" + E + "$A,36,38,0" + E + "P01" + E + "$=AB"}},
        {"code 39", 1, "~RX10~RY20~BSCODE39(123)", {E + "H1416" + E + "V360" + E + "B102120*123*"}},
        {"ratio 0.4", 1, "~RX10~RY20~BSCODABAR~BR.4(A12B)", {E + "H1416" + E + "V360" + E + "BD002120A12B"}},
        {"ratio 0.5", 1, "~RX10~RY20~BSINT2OF5~BR.5(1234)", {E + "H1416" + E + "V360" + E + "D202120" "1234"}},
        {"ratio 0.35 writes the position only", 1, "~RX10~RY20~BSCODE39~BR.35(123)", {E + "H1416" + E + "V360"}},
        {"bar height cut on model 1 turned", 1, "~RT90~RX10~RY20~BSEAN8(1234567)",
         {E + "%1", E + "H576" + E + "V480" + E + "B402111" "1234567"}},
        {"code 128 segments", 1, "~RX10~RY20($B&*^C0123)",
         {E + "H1416" + E + "V360" + E + "B9021202B02C04&*0123"}},
        {"code 128 of the formatters", 1, "~RX10~RY20~BW.25($B=%Ma00)",
         {E + "H1416" + E + "V360" + E + "B9031201B06=%Ma00"}},
        {"code 128 without subset", 1, "~RX10~RY20(AB^C12)", {E + "H1416" + E + "V360" + E + "B9021202B02C02AB12"}},
        {"empty code 128", 1, "~RX10~RY20()", {E + "H1416" + E + "V360"}},
        {"pdf417 writes the position only", 1, "~RX10~RY20~BSPDF417(123)", {E + "H1416" + E + "V360"}},
        {"datamatrix", 1, "~RX10~RY20~BSDATAMATRIX~BH.5(=+0123)",
         {E + "H1416" + E + "V360" + E + "BX05200606000000001" + E + "DC=+0123"}},
        {"raw printer text is ignored", 1, "~ZP^XA^XZ}*comment", {}},
    };
    for (const auto &c : cases) {
        Translation t = translate(c.model, {"~FB", c.pilf, "~FE"});
        // ASSERT stops at the first failing case, naming it with the translator's message.
        ASSERT_EQ(t.result, kTranslateOk) << c.name << ": " << t.message;
        std::vector<std::string> want = {kOpen, kRot0};
        want.insert(want.end(), c.lines.begin(), c.lines.end());
        want.push_back(close());
        EXPECT_EQ(t.out, want) << c.name;
    }
}

TEST(SatoTranslator, CentredBarCode) {
    Translation t = translate(1, {"~FB", "~RX10~RY20~CB60~BSCODE39(123)~CE", "~FE"});
    ASSERT_EQ(t.result, kTranslateOk);
    // Half of what the 60 mm box leaves of the code 39 width, turned into dots at 12 per mm and
    // truncated by the cast; it is subtracted because H falls as x grows.
    int off = static_cast<int>((60 - BarCodeWidth(kSymCode39, 0.33, 0.17, "123")) / 2 * 12);
    EXPECT_EQ(t.out[2], E + "H" + std::to_string(1416 - off) + E + "V360" + E + "B102120*123*");
}

TEST(SatoTranslator, PortOffsetsAndCopies) {
    // The offsets shift x by 2.0 and y by 1.5 mm; the single line carries ~PN3 and no ~FE.
    Translation t = translate(1, {"~FB~RX1~RY1{AB}~PN3"}, 100, 50, {2.0, 1.5});
    ASSERT_EQ(t.result, kTranslateOk);
    // Offsets are subtracted: 128 - 2 - 1 = 125 mm; 50 - 1.5 - 0.44446 = 48.05554 mm.
    EXPECT_EQ(t.out[2].substr(0, 11), E + "H1500" + E + "V577");
    EXPECT_EQ(t.out.back(), close(3)) << "a list without ~FE is closed after its last command";
}

TEST(SatoTranslator, FirstPassRefusals) {
    struct Case {
        const char *name;
        int model;
        std::vector<std::string> lines;
        int32_t result;
        std::string message;
    };
    // Each refusal puts in element 0 either a fixed message (missing ~FB, also when a comment
    // comes first) or the text of the refused command.
    const std::vector<Case> cases = {
        {"missing ~FB", 1, {"~RX1", "~FE"}, kTranslateMissingFB, "Missing ~FB Command"},
        {"comment first", 1, {"*note~FB"}, kTranslateMissingFB, "Missing ~FB Command"},
        {"origin x beyond model 2", 2, {"~FB~AO104,0"}, kTranslateOriginX, "~AO104,0"},
        {"origin y beyond model 1", 1, {"~FB~AO0,179"}, kTranslateOriginY, "~AO0,179"},
        {"origin beyond model 0", 0, {"~FB~AO1,0"}, kTranslateOriginX, "~AO1,0"},
        {"ratio", 1, {"~FB~BR.6"}, kTranslateBadRatio, "~BR.6"},
        {"rotation", 1, {"~FB~RT45"}, kTranslateBadRotation, "~RT45"},
        {"unknown word", 1, {"~FB~XX"}, kPilfBadWord, "~XX"},
        {"escape in bar-code data", 1, {"~FB~BSCODE39(12\x1b" "3)"}, kTranslateBadBarCodeData, "(12\x1b" "3)"},
        {"control byte in code 128", 1, {"~FB($B12\x03)"}, kTranslateBadBarCodeData, "($B12\x03)"},
        // A byte above 127 would go out in the printers' code page.
        {"byte above 127 in code 128", 1, {"~FB($B12\xB0)"}, kTranslateBadBarCodeData, "($B12\xB0)"},
        {"byte above 127 in a DataMatrix", 2, {"~FB~BSDATAMATRIX(caf\xE9)"}, kTranslateBadBarCodeData,
         "(caf\xE9)"},
        {"ten code 128 segments", 1, {"~FB($A1^B2^C3^A4^B5^C6^A7^B8^C9^A0)"}, kTranslateBadBarCodeData,
         "($A1^B2^C3^A4^B5^C6^A7^B8^C9^A0)"},
    };
    for (const auto &c : cases) {
        Translation t = translate(c.model, c.lines);
        EXPECT_EQ(t.result, c.result) << c.name;
        EXPECT_EQ(t.message, c.message) << c.name;
    }
    // Model 2 takes an origin of x 103.9 and y 833, just below the x of 104 that it refuses.
    EXPECT_EQ(translate(2, {"~FB~AO103.9,833"}).result, kTranslateOk);
}

TEST(SatoTranslator, Limits) {
    // 4,000 commands fit the command array; one more does not.
    std::vector<std::string> lines = {"~FB"};
    // With the "~FB" line this makes 4,000 commands.
    for (int i = 0; i < 3999; ++i) lines.push_back("~RX1");
    EXPECT_EQ(translate(1, lines).result, kTranslateOk);
    lines.push_back("~RX1");
    Translation t = translate(1, lines);
    EXPECT_EQ(t.result, kTranslateTooManyCommands);
    EXPECT_EQ(t.message, "Command array upper limit exceeded.");

    // The output check: with 5 elements (top index 4) "~FB" fills 0 and 1,
    // the first text 2; the second leaves the last index at the top.
    t = translate(1, {"~FB~RX1{A}"}, 100, 50, {}, 5);
    EXPECT_EQ(t.result, kTranslateOk);
    t = translate(1, {"~FB~RX1{A}{B}"}, 100, 50, {}, 5);
    EXPECT_EQ(t.result, kTranslateOutputFull);
    EXPECT_EQ(t.message, "Output array upper limit exceeded.");
}

TEST(SatoPositions, TrueXY) {
    struct Case {
        int rotation;
        int64_t x, y;
    };
    // W 100, H 50, Wm 128, offsets 1 and 2, origin 3, 4, position 5, 6.
    const std::vector<Case> cases = {{0, 1428, 456}, {90, 444, 480}, {180, 420, 96}, {270, 1404, 72}, {45, 1, 1}};
    // At rotation 0, x is (128 - 1 - 3 - 5) * 12 = 1428 and y is (50 - 2 - 4 - 6) * 12 = 456. A
    // rotation other than the four right angles gives 1, 1.
    for (const auto &c : cases) {
        int64_t x = 0, y = 0;
        TrueXY(100, 50, 128, 1, 2, 3, 4, 5, 6, c.rotation, x, y);
        EXPECT_EQ(x, c.x) << c.rotation;
        EXPECT_EQ(y, c.y) << c.rotation;
    }
    int64_t x = 0, y = 0;
    // Here x would be 128 - 200 = -72 mm and y 50 - 60 = -10 mm.
    TrueXY(100, 50, 128, 0, 0, 0, 0, 200, 60, 0, x, y);
    EXPECT_EQ(x, 1) << "a negative position is held to 0 dots, written as 1";
    EXPECT_EQ(y, 1);
}

TEST(SatoMeasure, CharacterWidths) {
    struct Case {
        double cw;
        unsigned char c;
        int dots;
    };
    const std::vector<Case> cases = {
        {2.0, 'A', 19},   {2.0, 'B', 18},   {2.0, '6', 16},
        {1.3, '6', 11},   // A of "6" is 1.054: with 0.54 it would be 10
        {0.1, 'A', 12},   // the size is held to 24
        {100, 'A', 509},  // ... and to 999
        {2.0, ' ', 17},   {2.0, 0x1F, 0},  // dropped from the text sent
        {2.0, 0x7F, 3},   {2.0, '|', 3},    // printed as "|"
        // Above 127, which the table does not hold: as the look-alike of
        // what prints (o 14, E 15, A and E 19 + 15, ? 16, e at size 24 9
        // dots), the pilcrow, which has none, as the font's widest, "W".
        {2.0, 'W', 29},   {2.0, 0xF4, 14},  {2.0, 0xB0, 14}, {2.0, 0xC9, 15}, {2.0, 0xC6, 34},
        {2.0, 0x80, 16},  {2.0, 0x99, 16},  {0.1, 0xE9, 9},  {2.0, 0xB6, 29},
    };
    for (const auto &c : cases) {
        // Widths are compared in mm, dots times 1/12 mm, within 1e-9.
        EXPECT_NEAR(SATOCharWidth(c.cw, c.c), c.dots * 0.08333333, 1e-9) << c.cw << " " << c.c;
    }
}

TEST(SatoMeasure, TextWidthAndFitting) {
    // An empty text is 0 wide, with no pitch added.
    EXPECT_EQ(SatoTextWidth(2.0, 0.1, ""), 0);
    // 19 + 18 dots, and the pitch 0.1 taken down to one dot.
    EXPECT_NEAR(SatoTextWidth(2.0, 0.1, "AB"), 38 * 0.08333333, 1e-9);
    EXPECT_NEAR(SatoTextWidth(2.0, 0.05, "AB"), 37 * 0.08333333, 1e-9) << "a pitch below one dot adds nothing";
    EXPECT_NEAR(SatoTextWidth(2.0, 0.1, "A"), 19 * 0.08333333, 1e-9);

    EXPECT_EQ(SFitChrW(3.2, 2.0, 0.1, "AB"), 2.0) << "a text that fits keeps its width";
    EXPECT_EQ(SFitChrW(30, 2.0, 0.1, "AB"), 2.0) << "fitting never grows";
    EXPECT_NEAR(SFitChrW(3.0, 2.0, 0.1, "AB"), 1.90, 1e-9);
    EXPECT_NEAR(SFitChrW(0.1, 2.0, 0.1, "AB"), 1.0, 1e-9) << "stops once half is lost";
    EXPECT_NEAR(SFitChrW(0.1, 1.0, 0.1, "AB"), 0.78, 1e-9) << "stops below 0.8 mm";
}

}  // namespace
}  // namespace cv
