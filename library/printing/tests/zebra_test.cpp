/*
 * Checks the PILF-to-ZPL translator through PILF_Zebra (via the translate helper), a reused
 * ZebraTranslator, and the helpers ZebraCode128Data, ZTrueXY, ZebraTextWidth and ZFitChrW. Most
 * tests pass a list that starts with "~FB" and compare the whole translated job line by line:
 * kOpen, any field-orientation and element lines, then a "^PQn^FS^XZ" quantity line. Parameterised
 * suites cover one element per case, the four rotation angles, and failures, where the result code
 * is checked together with the message left in element 0. Expected positions use 12 dots per mm,
 * so 10 mm is 120 dots.
 */
#include "library/printing/zebra.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace cv {
namespace {

// Result of one translation. result and lastIndex start at -1, so a value the translator never set
// cannot pass for a real result.
struct Translation {
    int32_t result = -1;
    int32_t lastIndex = -1;
    std::vector<std::string> lines;  // elements 0 to lastIndex on success, element 0 on failure
};

// Defaults to a 100 mm square label, no printer offsets, model 3 and a full kZebraOutputLines
// array. A smaller outputLines is how the tests reach kTranslateOutputFull.
Translation translate(const std::vector<std::string> &pilf, double W = 100, double H = 100,
                      PrinterOffsets offsets = {}, int32_t model = 3, int outputLines = kZebraOutputLines) {
    // The translator gets exactly outputLines elements, and its output limit is judged against
    // that size.
    std::vector<std::string> output(static_cast<std::size_t>(outputLines));
    Translation t;
    int32_t last = -1;
    t.result = PILF_Zebra(model, offsets, W, H, pilf, output, last);
    t.lastIndex = last;
    if (t.result == kTranslateOk) {
        // On success, elements 0 to last are copied (last + 1 lines). On any failure only element
        // 0 is kept, because that is where the message is written.
        t.lines.assign(output.begin(), output.begin() + last + 1);
    } else {
        t.lines.push_back(output[0]);
    }
    return t;
}

// The opening every successful translation in these tests begins with, ahead of any element.
const std::string kOpen = "^XA^JZN^LH1,1^FS";

// One PILF body (after "~FB") and the single element line it prints.
struct ElementCase {
    const char *name;
    const char *pilf;
    const char *zpl;  // "" when the body prints nothing
};

// Lets gtest print only the case name in failure output instead of the raw bytes of the struct.
void PrintTo(const ElementCase &c, std::ostream *os) { *os << c.name; }

class ZebraElement : public ::testing::TestWithParam<ElementCase> {};

// Each case is "~FB" followed by one body line. The expected job is kOpen, the body's own line if
// it prints one, then the default quantity line "^PQ1^FS^XZ".
TEST_P(ZebraElement, PrintsOneLine) {
    const ElementCase &c = GetParam();
    Translation t = translate({"~FB", c.pilf});
    ASSERT_EQ(t.result, kTranslateOk) << t.lines[0];
    std::vector<std::string> expected = {kOpen};
    // An empty zpl marks a body that prints nothing, such as GS9 or settings alone.
    if (*c.zpl) expected.push_back(c.zpl);
    expected.push_back("^PQ1^FS^XZ");
    EXPECT_EQ(t.lines, expected);
}

// Positions: W = H = 100 mm, offsets 0.  At (10, 20) mm the position in dots
// is (120, 240) under 0, (960, 120) under 90, (1080, 960) under 180 and
// (240, 1080) under 270.
INSTANTIATE_TEST_SUITE_P(
    Commands, ZebraElement,
    ::testing::Values(
        // Boxes and reverse boxes: sizes exchanged under 90 and 270.
        ElementCase{"Box0", "~RX10~RY20~BX30,10,0.5", "^FO120,240^GB360,120,6^FS"},
        ElementCase{"ReverseBox", "~RX10~RY20~RB30,10", "^FO120,240^FR^GB360,120,61^FS"},
        // Lines.
        ElementCase{"HL0", "~RX10~RY20~HL50,0.2", "^FO120,240^GB600,0,2^FS"},
        ElementCase{"VL0", "~RX10~RY20~VL50,0.2", "^FO120,240^GB0,600,2^FS"},
        // Graphic symbols.
        ElementCase{"GS0", "~RX10~RY10~GS0", "^FO120,120^A1,200,200^FD(^FS"},
        ElementCase{"GS0Sized", "~RX10~RY10~GS0,30,40", "^FO120,120^A1,30,40^FD(^FS"},
        ElementCase{"GS1", "~RX10~RY10~GS1,30,40", "^FO95,120^AM^FD6^FS"},
        ElementCase{"GS8", "~RX10~RY10~GS8", "^FO95,120^AM^FD5^FS"},
        ElementCase{"GS9", "~RX10~RY10~GS9", ""},
        // Texts.
        ElementCase{"Text", "~RX10~RY20{AB}", "^FO120,240^A0,24,38^FDAB^FS"},
        ElementCase{"TextHeight", "~CH2{A}", "^FO0,0^A0,31,38^FDA^FS"},
        ElementCase{"TextFont", "~CF1~CW1.5{A}", "^FO0,0^A1,24,28^FDA^FS"},
        ElementCase{"TextCaret", "{a^b}", "^FO0,0^A0,24,38^FH#^FDa#5Eb^FS"},
        ElementCase{"TextTilde", "{a\\~b}", "^FO0,0^A0,24,38^FH#^FDa#7Eb^FS"},
        ElementCase{"TextHash", "{#1}", "^FO0,0^A0,24,38^FH#^FD#231^FS"},
        ElementCase{"TextHashAlone", "{^XA#}", "^FO0,0^A0,24,38^FH#^FD#5EXA#23^FS"},
        ElementCase{"TextControl", "{a\tb}", "^FO0,0^A0,24,38^FH#^FDa#09b^FS"},
        ElementCase{"TextBar", "{a\x7f"
                               "b}",
                    "^FO0,0^A0,24,38^FDa|b^FS"},
        ElementCase{"TextCentred", "~RX10~RY20~CB10{AB}", "^FO159,240^A0,24,38^FDAB^FS"},
        ElementCase{"TextFittedCapped", "~TB50{A}", "^FO0,0^A0,24,45^FDA^FS"},
        // Bar codes: ^BY narrow width and, for the three ratios, height.
        ElementCase{"Code128", "~RX10~RY20($B12)", "^BY2,3,120^FO120,240^BC,,N^FD>:12^FS"},
        ElementCase{"Ratio04", "~BR.4($B12)", "^BY2,2.5,120^FO0,0^BC,,N^FD>:12^FS"},
        ElementCase{"Ratio05", "~BR.5~BW.25~BH12($B12)", "^BY3,2,144^FO0,0^BC,,N^FD>:12^FS"},
        ElementCase{"Ratio035", "~BR.35($B12)", "^BY2,^FO0,0^BC,,N^FD>:12^FS"},
        ElementCase{"Ratio03", "~BR.3($B12)", "^BY2,^FO0,0^BC,,N^FD>:12^FS"},
        ElementCase{"Code128Empty", "()", "^BY2,3,120^FO0,0"},
        ElementCase{"Code128Switch", "($C1234^BAB)", "^BY2,3,120^FO0,0^BC,,N^FD>;1234>6AB^FS"},
        ElementCase{"Codabar", "~BSCODABAR(A123B)", "^BY2,3,120^FO0,0^BK,N,,N,N,A,B^FD123^FS"},
        ElementCase{"CodabarShortest", "~BSCODABAR(A1B)", "^BY2,3,120^FO0,0^BK,N,,N,N,A,B^FD1^FS"},
        ElementCase{"Code39", "~BSCODE39(123)", "^BY2,3,120^FO0,0^B3,,,N^FD123^FS"},
        ElementCase{"Code93", "~BSCODE93(123)", "^BY2,3,120^FO0,0^BA,,N,,Y^FD123^FS"},
        ElementCase{"Ean8", "~BSEAN8(1234567)", "^BY2,3,120^FO0,0^B8,,N^FD1234567^FS"},
        ElementCase{"Int2of5", "~BSINT2OF5(1234)", "^BY2,3,120^FO0,0^B2,,N,,Y^FD1234^FS"},
        ElementCase{"Ind2of5", "~BSIND2OF5(1234)", "^BY2,3,120^FO0,0^BI,,N^FD1234^FS"},
        ElementCase{"Pdf417", "~BSPDF417(1234)", "^BY2,3,120^FO0,0"},
        ElementCase{"Postnet", "~BSPOSTNET(12345)", "^BY2,3,120^FO0,0^BZ^FD12345^FS"},
        ElementCase{"UpcA", "~BSUPCA(12345678901)", "^BY2,3,120^FO0,0^BE^FD12345678901^FS"},
        ElementCase{"UpcE", "~BSUPCE(1234567)", "^BY2,3,120^FO0,0^BU^FD1234567^FS"},
        ElementCase{"DataMatrix", "~BSDATAMATRIX~BH1(=<W1234)", "^BY2,3,12^FO0,0^BXN,12,200,,,5^FD=<W1234^FS"},
        ElementCase{"CentredCode128", "~RX10~RY20~CB50($B12)", "^BY2,3,120^FO350,240^BC,,N^FD>:12^FS"},
        // Pass-through and settings only.
        ElementCase{"ZP", "~ZP^MMT}", "^MMT"},
        ElementCase{"SettingsOnly", "~BH5~BR.5~BW.3~CP.2~CE~TE*note~PN1", ""}),
    [](const ::testing::TestParamInfo<ElementCase> &info) { return std::string(info.param.name); });

// Rotation: the field-orientation line and the element, per angle.
struct RotationCase {
    // fw is the field-orientation line expected for the angle. Each following field is the
    // expected element line for the body of the same name in the loop below.
    int32_t rotation;
    const char *fw;
    const char *box, *hl, *vl, *text, *centred, *barcode, *centredBarcode, *gs0;
};

class ZebraRotation : public ::testing::TestWithParam<RotationCase> {};

TEST_P(ZebraRotation, MovesEachElementForTheAngle) {
    const RotationCase &c = GetParam();
    // Every body is prefixed with the same angle and the point (10, 20) mm, so only the body
    // changes between expected lines.
    const std::string rt = "~RT" + std::to_string(c.rotation) + "~RX10~RY20";
    struct Body {
        std::string pilf;
        const char *zpl;
    };
    const std::vector<Body> bodies = {
        {"~BX30,10,0.5", c.box}, {"~HL50,0.2", c.hl},         {"~VL50,0.2", c.vl},
        {"{AB}", c.text},        {"~CB10{AB}", c.centred},    {"($B12)", c.barcode},
        {"~CB50($B12)", c.centredBarcode}, {"~GS0", c.gs0},
    };
    // Each body is translated on its own. So the ^FW line appears once, right after kOpen, and an
    // explicit ~RT0 still gives "^FWN".
    for (const Body &b : bodies) {
        Translation t = translate({"~FB", rt + b.pilf});
        ASSERT_EQ(t.result, kTranslateOk) << b.pilf;
        EXPECT_EQ(t.lines, (std::vector<std::string>{kOpen, c.fw, b.zpl, "^PQ1^FS^XZ"})) << b.pilf;
    }
}

// Rotated sizes shift the origin. The 30 x 10 mm box at (10, 20) is at (960, 120) dots under 90.
// Its sizes swap to 120 x 360, so ^FO is 960 - 120 = 840. Under 180 it becomes (1080 - 360, 960 -
// 120) = (720, 840), and under 270 it becomes (240, 1080 - 360) = (240, 720).
INSTANTIATE_TEST_SUITE_P(
    Angles, ZebraRotation,
    ::testing::Values(
        RotationCase{0, "^FWN", "^FO120,240^GB360,120,6^FS", "^FO120,240^GB600,0,2^FS",
                     "^FO120,240^GB0,600,2^FS", "^FO120,240^A0,24,38^FDAB^FS", "^FO159,240^A0,24,38^FDAB^FS",
                     "^BY2,3,120^FO120,240^BC,,N^FD>:12^FS", "^BY2,3,120^FO350,240^BC,,N^FD>:12^FS",
                     "^FO120,240^A1,200,200^FD(^FS"},
        RotationCase{90, "^FWR", "^FO840,120^GB120,360,6^FS", "^FO960,120^GB0,600,2^FS",
                     "^FO360,120^GB600,0,2^FS", "^FO936,120^A0,24,38^FDAB^FS", "^FO936,159^A0,24,38^FDAB^FS",
                     "^BY2,3,120^FO840,120^BC,,N^FD>:12^FS", "^BY2,3,120^FO840,350^BC,,N^FD>:12^FS",
                     "^FO780,120^A1,200,200^FD(^FS"},
        RotationCase{180, "^FWI", "^FO720,840^GB360,120,6^FS", "^FO480,960^GB600,0,2^FS",
                     "^FO1080,360^GB0,600,2^FS", "^FO1038,942^A0,24,38^FDAB^FS", "^FO999,936^A0,24,38^FDAB^FS",
                     "^BY2,3,120^FO942,840^BC,,N^FD>:12^FS", "^BY2,3,120^FO712,840^BC,,N^FD>:12^FS",
                     "^FO1080,960^A1,200,200^FD(^FS"},
        RotationCase{270, "^FWB", "^FO240,720^GB120,360,6^FS", "^FO240,480^GB0,600,2^FS",
                     "^FO240,1080^GB600,0,2^FS", "^FO240,1038^A0,24,38^FDAB^FS", "^FO240,999^A0,24,38^FDAB^FS",
                     "^BY2,3,120^FO240,942^BC,,N^FD>:12^FS", "^BY2,3,120^FO240,712^BC,,N^FD>:12^FS",
                     "^FO240,1080^A1,200,200^FD(^FS"}),
    [](const ::testing::TestParamInfo<RotationCase> &info) { return "Rot" + std::to_string(info.param.rotation); });

// Origin (2, 3) plus point (1, 1) gives (3, 4) mm, which is (36, 48) dots. ~PN2 sets the quantity,
// and the four lines end at index 3.
TEST(PILF_Zebra, WorkedExampleGivesFourLines) {
    Translation t = translate({"~FB", "~RT0~AO2,3~RX1~RY1{AB}", "~PN2~FE"}, 50.8, 50.8);
    ASSERT_EQ(t.result, kTranslateOk);
    EXPECT_EQ(t.lastIndex, 3);
    EXPECT_EQ(t.lines, (std::vector<std::string>{kOpen, "^FWN", "^FO36,48^A0,24,38^FDAB^FS", "^PQ2^FS^XZ"}));
}

// A repeated angle prints nothing: the sequence 90, 90, 0, 0, 270 yields only three ^FW lines.
TEST(PILF_Zebra, RotationLineOnlyWhenTheAngleChanges) {
    Translation t = translate({"~FB", "~RT90~RT90~RT0~RT0~RT270"});
    ASSERT_EQ(t.result, kTranslateOk);
    EXPECT_EQ(t.lines, (std::vector<std::string>{kOpen, "^FWR", "^FWN", "^FWB", "^PQ1^FS^XZ"}));
}

// The body ends at "~FE", at the end of the list, or at the first empty line. Anything past that
// point, on the same line or a later one, is not translated.
TEST(PILF_Zebra, ListEndsWithOrWithoutFormatEnd) {
    std::vector<std::string> expected = {kOpen, "^FO0,0^A0,24,38^FDA^FS", "^PQ3^FS^XZ"};
    EXPECT_EQ(translate({"~FB", "~PN3{A}"}).lines, expected);
    EXPECT_EQ(translate({"~FB", "~PN3{A}~FE{B}", "{C}"}).lines, expected);
    // Reading stops at the first empty line.
    EXPECT_EQ(translate({"~FB", "~PN3{A}", "", "{B}"}).lines, expected);
    // The last "~PN" wins.
    EXPECT_EQ(translate({"~FB~PN7", "~PN3{A}"}).lines, expected);
}

// An empty first line ends reading before "~FB" is looked for. That list succeeds like an empty
// one and is not reported as kTranslateMissingFB.
TEST(PILF_Zebra, EmptyListGivesOpeningAndQuantity) {
    for (const auto &list : {std::vector<std::string>{}, std::vector<std::string>{"", "~FB{A}"}}) {
        Translation t = translate(list);
        ASSERT_EQ(t.result, kTranslateOk);
        EXPECT_EQ(t.lastIndex, 1);
        EXPECT_EQ(t.lines, (std::vector<std::string>{kOpen, "^PQ1^FS^XZ"}));
    }
}

TEST(PILF_Zebra, FittedWidthStaysForTheTextsThatFollow) {
    // "ABCDEFGHIJ" is 16.33 mm at 2.0 and fits 10 mm at 1.22 (23 dots wide,
    // 9.5 mm long, so 3 dots of centring).
    Translation t = translate({"~FB", "~RX1~RY1~CB10{ABCDEFGHIJ}~CE", "~RY5{A}", "~CW2{B}"});
    ASSERT_EQ(t.result, kTranslateOk);
    // (1, 1) mm is (12, 12) dots, and the 3 centring dots move x to 15. The fitted width of 23
    // dots stays for the following "{A}" at y = 5 mm (60 dots). "~CW2" then brings the width back
    // to 38 dots.
    EXPECT_EQ(t.lines, (std::vector<std::string>{kOpen, "^FO15,12^A0,24,23^FDABCDEFGHIJ^FS",
                                                 "^FO12,60^A0,24,23^FDA^FS", "^FO12,60^A0,24,38^FDB^FS",
                                                 "^PQ1^FS^XZ"}));
}

TEST(PILF_Zebra, OffsetsAndOriginMoveEveryPosition) {
    // The second line sets no position, so the point (1, 1) mm from the first line is used again
    // under rotation 270.
    Translation t = translate({"~FB", "~AO2,3~RX1~RY1{A}", "~RT270{A}"}, 100, 50, PrinterOffsets{1, 2});
    ASSERT_EQ(t.result, kTranslateOk);
    // Rotation 0: (1 + 2 + 1, 2 + 3 + 1) mm.  Rotation 270: x = dx + oy + y
    // = 5 mm, y = H - ox - x + dy = 49 mm, less the text's 21 dots.
    EXPECT_EQ(t.lines, (std::vector<std::string>{kOpen, "^FO48,72^A0,24,38^FDA^FS", "^FWB",
                                                 "^FO60,567^A0,24,38^FDA^FS", "^PQ1^FS^XZ"}));
}

struct FailureCase {
    const char *name;
    std::vector<std::string> pilf;
    int32_t result;
    const char *message;
};

void PrintTo(const FailureCase &c, std::ostream *os) { *os << c.name; }

class ZebraFailure : public ::testing::TestWithParam<FailureCase> {};

// The message in element 0 is either fixed text (missing ~FB) or the PILF word or bar-code data
// that failed, as the cases below show.
TEST_P(ZebraFailure, ReportsCodeAndMessage) {
    const FailureCase &c = GetParam();
    Translation t = translate(c.pilf);
    EXPECT_EQ(t.result, c.result);
    EXPECT_EQ(t.lines[0], c.message);
}

// Under the default model 3, an origin x of 105 mm and an origin y of 992 mm are refused. Ratios
// outside .3 to .5, a ratio given as an integer, and words the tokenizer does not know are also
// refused.
INSTANTIATE_TEST_SUITE_P(
    Errors, ZebraFailure,
    ::testing::Values(
        FailureCase{"CommentFirst", {"*c~FB"}, kTranslateMissingFB, "Missing ~FB Command"},
        FailureCase{"TextFirst", {"{A}", "~FB"}, kTranslateMissingFB, "Missing ~FB Command"},
        FailureCase{"OriginX", {"~FB~AO105,0"}, kTranslateOriginX, "~AO105,0"},
        FailureCase{"OriginY", {"~FB~AO0,992"}, kTranslateOriginY, "~AO0,992"},
        FailureCase{"RatioLow", {"~FB~BR.25"}, kTranslateBadRatio, "~BR.25"},
        FailureCase{"RatioHigh", {"~FB~BR.6"}, kTranslateBadRatio, "~BR.6"},
        FailureCase{"RatioInteger", {"~FB~BR3"}, kTranslateBadRatio, "~BR3"},
        FailureCase{"Tokenizer", {"~FB", "~XY1{A}"}, kPilfBadWord, "~XY1"},
        FailureCase{"TokenizerSymbology", {"~FB~BSQR"}, kPilfBadSymbology, "~BSQR"},
        FailureCase{"TokenizerCharacter", {"~FB", "x{A}"}, kPilfBadCharacter, "x"},
        // Refused rotations: positions and lines have no meaning for them.
        FailureCase{"Rotation45", {"~FB~RT45{A}"}, kTranslateBadRotation, "~RT45"},
        FailureCase{"Rotation360", {"~FB~RT360{A}"}, kTranslateBadRotation, "~RT360"},
        // Bar-code data the printer must not get.
        FailureCase{"CodabarShort", {"~FB~BSCODABAR(AB)"}, kTranslateBadBarCodeData, "(AB)"},
        FailureCase{"CodabarEmpty", {"~FB~BSCODABAR()"}, kTranslateBadBarCodeData, "()"},
        FailureCase{"Code128Caret", {"~FB($B1^^2)"}, kTranslateBadBarCodeData, "($B1^^2)"},
        FailureCase{"Code39Caret", {"~FB~BSCODE39(1^XA)"}, kTranslateBadBarCodeData, "(1^XA)"},
        FailureCase{"DataMatrixControl", {"~FB~BSDATAMATRIX(1\x01 2)"}, kTranslateBadBarCodeData, "(1\x01 2)"},
        // A byte above 127 would go out in the printers' code page.
        FailureCase{"Code128AboveAscii", {"~FB($B12\xB0)"}, kTranslateBadBarCodeData, "($B12\xB0)"},
        FailureCase{"DataMatrixAboveAscii", {"~FB~BSDATAMATRIX(caf\xE9)"}, kTranslateBadBarCodeData, "(caf\xE9)"},
        FailureCase{"CodabarCaretStop", {"~FB~BSCODABAR(A12^)"}, kTranslateBadBarCodeData, "(A12^)"}),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

// Model 3 accepts an origin of (104, 991) mm, and model 1 accepts x = 105. Model 2 refuses y =
// 834. Model 0 accepts (0, 0) but refuses x = 1.
TEST(PILF_Zebra, OriginLimitsFollowTheModel) {
    EXPECT_EQ(translate({"~FB~AO104,991"}).result, kTranslateOk);
    EXPECT_EQ(translate({"~FB~AO105,0"}, 100, 100, {}, 1).result, kTranslateOk);
    EXPECT_EQ(translate({"~FB~AO0,834"}, 100, 100, {}, 2).result, kTranslateOriginY);
    EXPECT_EQ(translate({"~FB~AO0,0"}, 100, 100, {}, 0).result, kTranslateOk);
    EXPECT_EQ(translate({"~FB~AO1,0"}, 100, 100, {}, 0).result, kTranslateOriginX);
    // A model outside 0..3 has no room at all.
    EXPECT_EQ(translate({"~FB~AO1,0"}, 100, 100, {}, 7).result, kTranslateOriginX);
}

TEST(PILF_Zebra, OutputArrayLimit) {
    // Top index 512: 510 printed elements fit (the ^PQ line lands on 511),
    // the 511th leaves the last index at 512.
    std::vector<std::string> fits = {"~FB"};
    // 510 text elements sit at indices 1 to 510 after kOpen at index 0. The ^PQ line then takes
    // index 511.
    for (int i = 0; i < 510; ++i) fits.push_back("{A}");
    Translation ok = translate(fits);
    ASSERT_EQ(ok.result, kTranslateOk);
    EXPECT_EQ(ok.lastIndex, 511);
    fits.push_back("{A}");
    Translation full = translate(fits);
    EXPECT_EQ(full.result, kTranslateOutputFull);
    EXPECT_EQ(full.lines[0], "Output array upper limit exceeded.");
    // A tiny output array.
    EXPECT_EQ(translate({"~FB", "{A}{B}"}, 100, 100, {}, 3, 3).result, kTranslateOutputFull);
    // A single element cannot hold even kOpen plus one text.
    EXPECT_EQ(translate({"~FB", "{A}"}, 100, 100, {}, 3, 1).result, kTranslateOutputFull);
}

TEST(PILF_Zebra, CommandArrayLimit) {
    std::vector<std::string> list = {"~FB"};
    // Together with "~FB", these lines make exactly kZebraMaxCommands commands, which passes. The
    // star comments add none, and one more "~RX1" goes over the limit.
    for (int i = 0; i < kZebraMaxCommands - 1; ++i) list.push_back("~RX1*comments are not kept");
    EXPECT_EQ(translate(list).result, kTranslateOk);
    list.push_back("~RX1");
    Translation t = translate(list);
    EXPECT_EQ(t.result, kTranslateTooManyCommands);
    EXPECT_EQ(t.lines[0], "Command array upper limit exceeded.");
}

// The first job leaves four lines and quantity 4 behind. The second job must end at index 2 with
// ^PQ1, so neither its elements nor its quantity carry over.
TEST(PILF_Zebra, TranslatorCanBeReused) {
    ZebraTranslator translator;
    std::vector<std::string> output(kZebraOutputLines);
    int32_t last = 0;
    std::vector<std::string> big = {"~FB", "{A}{B}{C}~PN4"};
    ASSERT_EQ(translator.translate(3, {}, 100, 100, big, output, last), kTranslateOk);
    std::vector<std::string> small = {"~FB", "{A}"};
    ASSERT_EQ(translator.translate(3, {}, 100, 100, small, output, last), kTranslateOk);
    EXPECT_EQ(last, 2);
    EXPECT_EQ(output[2], "^PQ1^FS^XZ");
}

struct Code128Case {
    const char *data;
    const char *zpl;
};

TEST(ZebraCode128Data, ConvertsSubsetMarks) {
    // $A, $B and $C at the start become >9, >: and >;. Mid-data ^A, ^B and ^C become >7, >6 and
    // >5. A literal ">" is written as ">0". "$$" gives a plain "$", and data without a selector
    // gets subset B.
    const Code128Case cases[] = {
        {"$B=%Ma00", ">:=%Ma00"},
        {"$A12", ">912"},
        {"$C1234^BAB", ">;1234>6AB"},
        {"$B1^A2^C34", ">:1>72>534"},
        {"$Ba>b", ">:a>0b"},
        {"$$12", ">:$12"},  // "$$": a leading "$"
        {"$Bab^", ">:ab"},  // a trailing mark selects nothing
        {"$B^Zq", ">:Zq"},
        {"$B^^", ">:^"},  // refused by the translator
        {"", ""},
        // No subset selector: subset B and every character kept.
        {"ABC", ">:ABC"},
        {"$X12", ">:$X12"},
        {"$", ">:$"},
        {">1", ">:>01"},
    };
    for (const auto &c : cases) EXPECT_EQ(ZebraCode128Data(c.data), c.zpl) << c.data;
}

TEST(ZTrueXY, PositionsPerRotation) {
    struct Case {
        int32_t rotation;
        int64_t x, y;
    };
    // W 100, H 50, offsets (1, 2), origin (3, 4), point (5, 6).
    const Case cases[] = {
        {0, 108, 144},    // 1+3+5, 2+4+6
        {90, 1092, 120},  // 100+1-4-6, 2+3+5
        {180, 1116, 504}, // 100+1-3-5, 50+2-4-6
        {270, 132, 528},  // 1+4+6, 50-3-5+2
        {45, 0, 0},
    };
    for (const auto &c : cases) {
        // Both outputs are preset to -1, so every case, the refused angle 45 included, proves the
        // function writes x and y.
        int64_t x = -1, y = -1;
        ZTrueXY(100, 50, 1, 2, 3, 4, 5, 6, c.rotation, x, y);
        EXPECT_EQ(x, c.x) << c.rotation;
        EXPECT_EQ(y, c.y) << c.rotation;
    }
    int64_t x = -1, y = -1;
    ZTrueXY(10, 10, 0, 0, 0, 0, 20, 30, 180, x, y);  // beyond the label: held at 0
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    ZTrueXY(10, 10, 0, 0, 0, 0, 0.04, 0.0417, 0, x, y);  // rounded: 0.48 and 0.5004 dots
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 1);
}

TEST(ZebraTextWidth, MeasuresWithTheFontTable) {
    // An empty text measures 0. Widths are in dots divided by 12: at 2.0 the size is 38 dots, and
    // "A" and "B" are 21 dots each.
    EXPECT_EQ(ZebraTextWidth(2.0, 0.1, ""), 0);
    EXPECT_DOUBLE_EQ(ZebraTextWidth(2.0, 0.1, "AB"), 42.0 / 12);         // 38-dot size: 21 + 21
    EXPECT_DOUBLE_EQ(ZebraTextWidth(2.0, 0.1, "ABCDEFGHIJ"), 196.0 / 12);
    EXPECT_DOUBLE_EQ(ZebraTextWidth(2.0, 99, "^"), 0);                    // the pitch is not used
    EXPECT_DOUBLE_EQ(ZebraTextWidth(2.0, 0.1, "\x7f"), 19.0 / 12);        // as "|"
    // Control bytes 1 to 31 add no width.
    EXPECT_DOUBLE_EQ(ZebraTextWidth(2.0, 0.1, "\x01\x1f"), 0);
    // The size is held to 12..1000 dots.
    EXPECT_DOUBLE_EQ(ZebraTextWidth(0.1, 0.1, "A"), 6.0 / 12);
    EXPECT_DOUBLE_EQ(ZebraTextWidth(-5, 0.1, "A"), 6.0 / 12);
    EXPECT_DOUBLE_EQ(ZebraTextWidth(100, 0.1, "A"), 564.0 / 12);
    // A NaN size is measured like the smallest size, 12 dots, where "A" is 6 dots wide.
    EXPECT_DOUBLE_EQ(ZebraTextWidth(NAN, 0.1, "A"), 6.0 / 12);
}

TEST(ZebraTextWidth, CharactersAbove127MeasureAsTheirLookAlike) {
    struct Case {
        const char *text;
        const char *lookAlike;
    };
    // The Windows-1252 characters, which print as typed: an accented letter
    // as its letter, a ligature or a fraction as its parts, a character the
    // printers' code page lacks (the euro, an ellipsis, curly quotes, the
    // trade mark, an undefined byte) as the "?" it prints, the pilcrow,
    // which has no look-alike, as the font's widest, "~".
    const Case cases[] = {
        {"\xC9", "E"},  {"\xE9", "e"},  {"\xF4", "o"}, {"\xC6", "AE"}, {"\xDF", "B"},   {"\xB0", "o"},
        {"\xA0", " "},  {"\xBD", "1/2"}, {"\x83", "f"}, {"\x80", "?"},  {"\x85", "?"},   {"\x93", "?"},
        {"\x99", "?"},  {"\x8C", "?"},  {"\x81", "?"}, {"\xB6", "~"},  {"H\xF4pital", "Hopital"},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(ZebraTextWidth(2.0, 0.1, c.text), ZebraTextWidth(2.0, 0.1, c.lookAlike)) << c.lookAlike;
    // Each byte from 128 to 255 is at most three "%" widths wide, which bounds the multi-character
    // look-alikes such as "1/2".
    for (int code = 128; code < 256; ++code) {
        std::string s(1, static_cast<char>(code));
        EXPECT_LE(ZebraTextWidth(2.0, 0.1, s), 3 * ZebraTextWidth(2.0, 0.1, "%")) << code;
    }
}

TEST(ZFitChrW, ShrinksAndGrowsInSteps) {
    EXPECT_NEAR(ZFitChrW(10, 2.0, 0.1, "ABCDEFGHIJ"), 1.22, 1e-9);  // 23 dots: 114 <= 120
    EXPECT_NEAR(ZFitChrW(20, 2.0, 0.1, "ABCDEFGHIJ"), 2.44, 1e-9);  // 47 dots: 244 >= 240
    // A text already as wide as the target still takes one step up.
    double at = ZebraTextWidth(2.0, 0.1, "AB");
    // The expected 2.02 is one 0.02 mm step above the start width of 2.0.
    EXPECT_NEAR(ZFitChrW(at, 2.0, 0.1, "AB"), 2.02, 1e-9);
}

TEST(ZFitChrW, EndsWhereTheWidthCannotChange) {
    // Nothing to measure, or a NaN target, returns the start width unchanged. An infinite start is
    // returned as it is.
    EXPECT_DOUBLE_EQ(ZFitChrW(10, 2.0, 0.1, ""), 2.0);
    EXPECT_DOUBLE_EQ(ZFitChrW(NAN, 2.0, 0.1, "A"), 2.0);
    EXPECT_DOUBLE_EQ(ZFitChrW(10, INFINITY, 0.1, "A"), INFINITY);
    // Growth stops where the size reaches its 1000-dot upper limit, just above 52 mm for "A",
    // because the target of 1000 mm is never met.
    double grown = ZFitChrW(1000, 2.0, 0.1, "A");  // "A" never reaches 1 m
    EXPECT_GT(grown, 52.0);
    EXPECT_LT(grown, 52.5);
    double shrunk = ZFitChrW(0, 2.0, 0.1, "A");  // nor 0 mm
    EXPECT_NEAR(shrunk, 0.64, 1e-9);  // the first width at the 12-dot size
    // Even a start width of -1e9 gives a finite result, because the number of steps is bounded.
    double far = ZFitChrW(1, -1e9, 0.1, "A");  // bounded however far off the start
    EXPECT_TRUE(std::isfinite(far));
}

}  // namespace
}  // namespace cv
