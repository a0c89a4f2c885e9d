// Golden line lists of the product quadrant in both layouts, the volume
// ranges, the answers and their order, and the texts that have no break.
#include "library/formatting/product.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "library/formatting/pilf_text.h"
#include "library/formatting/tests/formatter_test_util.h"
#include "library/printing/zebra.h"
#include "library/storage/engine_table_access.h"
#include "library/storage/library_open.h"
#include "library/storage/result_codes.h"
#include "library/storage/statements.h"

namespace cv {
namespace {

using test::setField;
using test::written;
using Lines = std::vector<std::string>;
// Printer argument passed as the last argument of every FmtNewProd and FmtOldProd call in this
// fixture.
constexpr uint16_t kZebra = 3;

// Each test starts from a GlobalStruct with donation types 'V' and 'T' loaded and compliance
// authority 0, the setup that every golden list in this file assumes.
struct ProductFixture : ::testing::Test {
    GlobalStruct g;
    ProductFixture() {
        // The product names at indexes 0 and 1 follow the load order here: 'V' prints VOLUNTEER
        // and 'T' prints THERAPEUTIC.
        test::setDonationTypes(g, {{'V', 0}, {'T', 0}});
        g.gDnrTypProd[0] = "VOLUNTEER";
        g.gDnrTypProd[1] = "THERAPEUTIC";
        // Authority 0 is the layout the golden lists expect;
        // ModifierWithPlusAndTherapeuticExchange switches to 1 to show how the other layout
        // differs.
        g.gLabelComplianceAuthority = 0;
    }
    // A red-cell record that passes every check: a five-character code, a loaded donation type,
    // and one volume prompt (code "1") whose answer 250 lies in [100, 400). Its answer fills the
    // "?" in the additional information.
    static NewProdStruct plain() {
        NewProdStruct p{};
        setField(p.ICCBBACode, "E0001");
        setField(p.DonationCode, "V");
        setField(p.ComponentClass, "RED BLOOD CELLS");
        setField(p.AdditiveSol, "AS-1");
        setField(p.Attributes, "IRRADIATED|LEUKOCYTES REDUCED");
        setField(p.AddAttributes, "From 450 mL CPD Whole Blood|Store at 1 to 6 C|Approx ? mL");
        setField(p.VolPrompts[0].VolCode, "1");
        setField(p.VolPrompts[0].Response, "250");
        setField(p.VolPrompts[0].RngLow, "100");
        setField(p.VolPrompts[0].RngHigh, "400");
        return p;
    }
    // Formats into a fresh list with the index at 1. The lines written are copied out even when
    // the result is a refusal, and the result code is returned.
    int run(NewProdStruct &p, int qty, Lines *out, double y = 0, const std::string &text = "__fill") {
        PilfLineList lines;
        int index = 1;
        // The "__fill" default means the text comes from CVNewProdLblTxt, which fills the answers
        // from the record. Any other value, even an empty one, is passed to FmtNewProd unchanged.
        const std::string add = text == "__fill" ? CVNewProdLblTxt(p, g) : text;
        // The first two arguments are the x and y origin: y = 51 gives "~AO0.00,51.00". A quantity
        // of 1 ends the list with "~PN1~FE", while 0 writes no ending line.
        int r = FmtNewProd(0, y, 0, qty, lines, index, p, add, g, kZebra);
        *out = written(lines, index);
        return r;
    }
    // The older layout's counterpart of run(). It always takes its text from CVOldProdLblTxt and
    // always uses origin 0,0.
    int runOld(OldProdStruct &p, int qty, Lines *out) {
        PilfLineList lines;
        int index = 1;
        int r = FmtOldProd(0, 0, 0, qty, lines, index, p, CVOldProdLblTxt(p, g), g, kZebra);
        *out = written(lines, index);
        return r;
    }
};

TEST_F(ProductFixture, PlainProductLabel) {
    NewProdStruct p = plain();
    Lines lines;
    ASSERT_EQ(run(p, 1, &lines, 51), kOk);
    EXPECT_EQ(lines,
              (Lines{"~AO0.00,51.00~RT0",
                     "~RX8.5~RY1.0~BSCODE128~BW.25($B=<E0001V00)~RY11.5~CW2.0~CH2.0~CP.2{E0001V00}~RX24.5{"
                     "VOLUNTEER}",
                     "~CW2.0~CH2.2~CP.2", "~RX1~RY15.20{RED BLOOD CELLS}", "~CW1.6~CH1.6~CP.2", "~RX1~RY17.80{AS-1}",
                     "~CW1.6~CH1.6~CP.2", "~RX1~RY19.80{IRRADIATED}", "~RX1~RY21.80{LEUKOCYTES REDUCED}",
                     "~CP.2~CW1.6~CH1.5", "~RX1~RY25.20{From 450 mL CPD Whole Blood}",
                     "~RX1~RY27.80{Store at 1 to 6 C}", "~RX1~RY30.40{Approx 250 mL}", "~PN1~FE"}));
    // The bar code data without its "$B" prefix and the filled information text are left in the
    // globals for later use.
    EXPECT_EQ(g.gProductBC, "=<E0001V00");
    EXPECT_EQ(g.gQuenmarAddAttributes, "From 450 mL CPD Whole Blood|Store at 1 to 6 C|Approx 250 mL");
}

// Division 1 "A" adds a DIVIDED line under the class. The answer of volume code 2 becomes a "250
// mL from" line, and the first information line then starts in lower case. "Part A0" follows at
// the end. The bar code now carries "VA0".
TEST_F(ProductFixture, DividedWholeBloodLabel) {
    NewProdStruct p{};
    setField(p.ICCBBACode, "E0002");
    setField(p.DonationCode, "V");
    setField(p.Division1Code, "A");
    setField(p.Division2Code, "0");
    setField(p.ComponentClass, "WHOLE BLOOD");
    setField(p.Attributes, "IRRADIATED");
    setField(p.AddAttributes, "From a donation of 500 mL|Store at 1 to 6 C");
    setField(p.VolPrompts[0].VolCode, "2");
    setField(p.VolPrompts[0].Response, "250");
    Lines lines;
    // A quantity of 0 leaves out the "~PN~FE" ending line.
    ASSERT_EQ(run(p, 0, &lines), kOk);
    EXPECT_EQ(lines,
              (Lines{"~AO0.00,0.00~RT0",
                     "~RX8.5~RY1.0~BSCODE128~BW.25($B=<E0002VA0)~RY11.5~CW2.0~CH2.0~CP.2{E0002VA0}~RX24.5{"
                     "VOLUNTEER}",
                     "~CW2.0~CH2.2~CP.2", "~RX1~RY15.20{WHOLE BLOOD}", "~CW1.6~CH1.6~CP.2", "~RX1~RY17.80{DIVIDED}",
                     "~RX1~RY19.80{IRRADIATED}", "~CP.2~CW1.6~CH1.5", "~RX1~RY23.20{250 mL from}",
                     "~RX1~RY25.80{from a donation of 500 mL}", "~RX1~RY28.40{Store at 1 to 6 C}",
                     // The empty line before the part line moves y by 1.04 mm.
                     "~RX1~RY32.04{Part A0}"}));
    // The formatter copies the volume-code-2 answer into the record's DivisionVolume field.
    EXPECT_EQ(recordText(p.DivisionVolume), "250");
    EXPECT_EQ(g.gProductBC, "=<E0002VA0");

    // Without an answer the volume is the placeholder.
    setField(p.VolPrompts[0].Response, "");
    ASSERT_EQ(run(p, 0, &lines), kOk);
    // Index 8 is the volume line of the list above.
    EXPECT_EQ(lines[8], "~RX1~RY23.20{_____ mL from}");
}

// The additive, the modifier and the volume code are cleared, so no volume line is added and only
// the line count decides the separator written before the part text.
TEST_F(ProductFixture, DividedPartLineByLineCount) {
    NewProdStruct p = plain();
    setField(p.Division1Code, "A");
    setField(p.AdditiveSol, "");
    setField(p.Modifier, "");
    setField(p.Attributes, "IRRADIATED");
    setField(p.VolPrompts[0].VolCode, "");
    // 3 lines: "||Part".
    Lines lines;
    ASSERT_EQ(run(p, 0, &lines, 0, "Store cold"), kOk);
    // Division 2 stays empty in plain(), so the part reads "A0".
    EXPECT_EQ(g.gQuenmarAddAttributes, "Store cold||Part A0");
    // More than 12 lines: "|Part" and runs of "|" reduced.
    ASSERT_EQ(run(p, 0, &lines, 0, "a|b||c|d|e|f|g|h|i|j|k"), kOk);
    EXPECT_EQ(g.gQuenmarAddAttributes, "a|b|c|d|e|f|g|h|i|j|k|Part A0");
    // A text ending in its first "||".
    ASSERT_EQ(run(p, 0, &lines, 0, "Store cold||"), kOk);
    // Two spaces go between the final "||" and the part text, in both forms.
    EXPECT_EQ(g.gQuenmarAddAttributes, "Store cold||  Part A0");
    // The 2-D form: "|Part" whatever the count, "  Part" after a last "|x".
    EXPECT_EQ(AppendDividedInfo(p, "Store cold"), "Store cold|Part A0");
    EXPECT_EQ(AppendDividedInfo(p, "Store cold||"), "Store cold||  Part A0");
    setField(p.Division1Code, "0");
    // Division 1 "0" means undivided, so the text comes back unchanged.
    EXPECT_EQ(AppendDividedInfo(p, "Store cold"), "Store cold");
}

// The volume answer is taken from whichever prompt has code "2", here the second one. For red
// cells, a text starting "From" gets "120 mL|" in front and its "F" lowered, while any other text
// gets no volume line.
TEST_F(ProductFixture, DividedRedCellsVolumeLine) {
    NewProdStruct p = plain();
    setField(p.Division1Code, "B");
    // A small letter is accepted as division 2, but RefusalsWriteNothing shows that a small letter
    // is refused as division 1 and a capital is refused as division 2.
    setField(p.Division2Code, "c");
    setField(p.VolPrompts[1].VolCode, "2");
    setField(p.VolPrompts[1].Response, "120");
    EXPECT_EQ(AppendDividedInfo(p, "From 450 mL"), "120 mL|from 450 mL|Part Bc");
    EXPECT_EQ(AppendDividedInfo(p, "Store cold"), "Store cold|Part Bc");
    setField(p.Modifier, "WASHED");
    // A modifier suppresses the volume line even for a "From" text.
    EXPECT_EQ(AppendDividedInfo(p, "From 450 mL"), "From 450 mL|Part Bc");
    setField(p.ComponentClass, "CRYOPRECIPITATE");
    // Cryoprecipitate gets the volume line in front of any text, and no letter is lowered.
    EXPECT_EQ(AppendDividedInfo(p, "Store frozen"), "120 mL|Store frozen|Part Bc");
    setField(p.ComponentClass, "POOLED CRYOPRECIPITATE");
    // The pooled class gets no volume line.
    EXPECT_EQ(AppendDividedInfo(p, "Store frozen"), "Store frozen|Part Bc");
}

// Each case breaks one field of plain(). The call must return the case's own code, leave the index
// at 1 (nothing written) and leave gProductBC as it was.
TEST_F(ProductFixture, RefusalsWriteNothing) {
    struct Case {
        const char *name;
        void (*change)(NewProdStruct &);
        int result;
    } cases[] = {
        {"code of 4", [](NewProdStruct &p) { setField(p.ICCBBACode, "E000"); }, kProductCodeLength},
        {"code with a command", [](NewProdStruct &p) { setField(p.ICCBBACode, "E0~PN"); }, kProductCodeLength},
        {"donation type", [](NewProdStruct &p) { setField(p.DonationCode, "Q"); }, kDonationTypeInvalid},
        {"empty donation not loaded", [](NewProdStruct &p) { setField(p.DonationCode, ""); }, kDonationTypeInvalid},
        {"division 1", [](NewProdStruct &p) { setField(p.Division1Code, "a"); }, 4},
        {"division 2", [](NewProdStruct &p) { setField(p.Division2Code, "A"); }, 5},
        {"class", [](NewProdStruct &p) { setField(p.ComponentClass, "  "); }, 6},
        {"additional information", [](NewProdStruct &p) { setField(p.AddAttributes, ""); }, kProductInfoMissing},
        {"answer at the upper bound", [](NewProdStruct &p) { setField(p.VolPrompts[0].Response, "400"); },
         kVolumeOutOfRange},
        {"answer below",
         [](NewProdStruct &p) {
             // The sixth prompt is checked too. It has only a lower bound and no volume code.
             setField(p.VolPrompts[5].RngLow, "1");
             setField(p.VolPrompts[5].Response, "0.5");
         },
         kVolumeOutOfRange},
    };
    for (const Case &c : cases) {
        NewProdStruct p = plain();
        c.change(p);
        PilfLineList lines;
        int index = 1;
        g.gProductBC = "before";
        // Every case passes an empty text, yet each one still returns its own code.
        EXPECT_EQ(FmtNewProd(0, 0, 0, 1, lines, index, p, "", g, kZebra), c.result) << c.name;
        EXPECT_EQ(index, 1) << c.name;
        EXPECT_EQ(g.gProductBC, "before") << c.name;
    }
}

// An unloaded donation code ("!") is replaced by "V" in the record itself, and the empty division
// codes are written back as "0". The bar code is built from these replaced values.
TEST_F(ProductFixture, DefaultsWrittenIntoTheRecord) {
    NewProdStruct p = plain();
    setField(p.DonationCode, "!");
    Lines lines;
    ASSERT_EQ(run(p, 0, &lines), kOk);
    EXPECT_EQ(recordText(p.DonationCode), "V");
    EXPECT_EQ(recordText(p.Division1Code), "0");
    EXPECT_EQ(recordText(p.Division2Code), "0");
    EXPECT_EQ(g.gProductBC, "=<E0001V00");
}

// The bar code data keeps "}" and "\" as they are. The eye-readable text in braces puts a
// backslash before each one, so "E0}0\" prints as "E0\}0\\".
TEST_F(ProductFixture, CodeCharactersCannotEndTheEyeReadableText) {
    NewProdStruct p = plain();
    setField(p.ICCBBACode, "E0}0\\");
    Lines lines;
    ASSERT_EQ(run(p, 0, &lines), kOk);
    EXPECT_EQ(lines[1],
              "~RX8.5~RY1.0~BSCODE128~BW.25($B=<E0}0\\V00)~RY11.5~CW2.0~CH2.0~CP.2{E0\\}0\\\\V00}~RX24.5{"
              "VOLUNTEER}");
}

// Rules the table pins down. An empty or non-numeric answer passes. An empty or non-numeric bound
// is ignored. The low bound is inclusive and the high bound exclusive. A leading sign or point
// still reads as a number (".5" is 0.5, below 1).
TEST(VolumeRange, InRangeTable) {
    struct Case {
        const char *answer, *low, *high;
        bool ok;
    } cases[] = {
        {"", "100", "400", true},
        {"abc", "100", "400", true},
        {"250", "", "", true},
        {"100", "100", "400", true},
        {"400", "100", "400", false},
        {"99.9", "100", "400", false},
        {"399.9", "100", "400", true},
        {"5", "x", "4", false},
        {"5", "x", "", true},
        {"-5", "0", "", false},
        {"+5", "0", "10", true},
        {".5", "1", "", false},
        // A lone sign or point is not a number: it passes like any text.
        {"-", "0", "10", true},
        {"+", "0", "10", true},
        {".", "0", "10", true},
        {"5", "-", "+", true},
        {"5", ".", "4", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(InRange(c.answer, c.low, c.high), c.ok) << c.answer << " " << c.low << " " << c.high;
    // An empty record passes. Every prompt is checked, not only the first: the fourth prompt's
    // answer 10 fails against its high bound 10.
    NewProdStruct p{};
    EXPECT_EQ(checkVolPrompts(p), kOk);
    setField(p.VolPrompts[3].RngHigh, "10");
    setField(p.VolPrompts[3].Response, "10");
    EXPECT_EQ(checkVolPrompts(p), kVolumeOutOfRange);
}

// The n-th "?" takes the answer of prompt n-1, and a "?" whose prompt has no answer becomes
// "_____".
TEST_F(ProductFixture, AnswersFillTheirPlaces) {
    NewProdStruct p{};
    setField(p.AddAttributes, "Approx ? mL|? mL|?");
    setField(p.VolPrompts[0].Response, "450");
    EXPECT_EQ(CVNewProdLblTxt(p, g), "Approx 450 mL|_____ mL|_____");
    // Beyond the six answers a "?" is a placeholder; nothing past the
    // prompts is read.
    setField(p.AddAttributes, "1? 2? 3? 4? 5? 6? 7? 8?");
    for (int i = 0; i < 6; ++i) setField(p.VolPrompts[i].Response, std::to_string(i + 1));
    EXPECT_EQ(CVNewProdLblTxt(p, g), "11 22 33 44 55 66 7_____ 8_____");
    OldProdStruct o{};
    setField(o.AddAttributes, "? ? ? ? ?");
    for (int i = 0; i < 4; ++i) setField(o.VolPrompts[i].Response, std::to_string(i + 1));
    // Four answers are set on the old record, so its fifth "?" becomes the placeholder.
    EXPECT_EQ(CVOldProdLblTxt(o, g), "1 2 3 4 _____");
    setField(p.AddAttributes, "");
    // An empty text stays empty, with no placeholder added.
    EXPECT_EQ(CVNewProdLblTxt(p, g), "");
}

// A modifier ending in "+" prints without the "+" in a smaller font. The class's first word then
// goes on the same line to its right, 0.5 mm higher (14.70 against 15.20). The rest of the class
// follows on the next line.
TEST_F(ProductFixture, ModifierWithPlusAndTherapeuticExchange) {
    NewProdStruct p = plain();
    setField(p.Modifier, "APHERESIS+");
    setField(p.ComponentClass, "PLATELETS LEUKOCYTES REDUCED");
    setField(p.AdditiveSol, "");
    setField(p.Attributes, "");
    Lines lines;
    ASSERT_EQ(run(p, 0, &lines), kOk);
    // The expected x comes from the library's own width function, so the check follows any change
    // to the font widths.
    const std::string x = fmtF(ZebraTextWidth(1.9, 0.2, "APHERESIS") + 2.2);
    EXPECT_EQ(lines[2], "~CW1.7~CH1.8~CP.2");
    EXPECT_EQ(lines[3], "~RX1~RY15.20{APHERESIS}");
    EXPECT_EQ(lines[4], "~CW2.0~CH2.2~CP.2~RX" + x + "~RY14.70{PLATELETS}");
    EXPECT_EQ(lines[5], "~CW2.0~CH2.2~CP.2");
    EXPECT_EQ(lines[6], "~RX1~RY17.80{LEUKOCYTES REDUCED}");

    // Under authority 0, a therapeutic donation of SOURCE PLASMA prints as "THERAPEUTIC EXCHANGE "
    // and "PLASMA". Two lines follow the information: the diagnosis statement and a blank to write
    // on.
    NewProdStruct t = plain();
    setField(t.DonationCode, "T");
    setField(t.ComponentClass, "SOURCE PLASMA");
    setField(t.AdditiveSol, "");
    setField(t.Attributes, "");
    setField(t.AddAttributes, "Store frozen");
    ASSERT_EQ(run(t, 0, &lines), kOk);
    EXPECT_EQ(lines, (Lines{"~AO0.00,0.00~RT0",
                            "~RX8.5~RY1.0~BSCODE128~BW.25($B=<E0001T00)~RY11.5~CW2.0~CH2.0~CP.2{E0001T00}~RX24.5{"
                            "THERAPEUTIC}",
                            "~CW2.0~CH2.2~CP.2", "~RX1~RY15.20{THERAPEUTIC EXCHANGE }", "~RX1~RY17.80{PLASMA}",
                            "~CP.2~CW1.6~CH1.5", "~RX1~RY21.80{Store frozen}",
                            "~RX1~RY24.40{Collected from a patient diagnosed with:}",
                            "~RX1~RY27.00{_______________________________}"}));
    // Under authority 1, no donation name follows the bar code, the pitch becomes .3, the class
    // keeps its own words, and the diagnosis lines go away. That leaves 6 lines.
    g.gLabelComplianceAuthority = 1;
    ASSERT_EQ(run(t, 0, &lines), kOk);
    EXPECT_EQ(lines[1], "~RX8.5~RY1.0~BSCODE128~BW.25($B=<E0001T00)~RY11.5~CW2.0~CH2.0~CP.3{E0001T00}");
    EXPECT_EQ(lines[3], "~RX1~RY15.20{SOURCE PLASMA}");
    EXPECT_EQ(lines.size(), 6u);
}

TEST_F(ProductFixture, StatementOfTheCautionCode) {
    auto t = std::make_shared<StatementTables>(defaultStatementTables());
    t->statements.Rec[0] = {"S1", "Caution: for manufacturing use only in further processing"};
    // Raising Count to at least 1 makes record 0 part of the table, whatever the default tables
    // hold.
    t->statements.Count = std::max(t->statements.Count, 1);
    t->rules.Rec[0] = {"A2", "S1", "", "", ""};
    t->rules.Count = std::max(t->rules.Count, 1);
    // The formatter finds the statements through the globals, so this table replaces the default
    // one for this test only.
    g.gStatements = t;
    NewProdStruct p = plain();
    setField(p.AdditiveSol, "");
    setField(p.Attributes, "");
    setField(p.MfrUseCode, "A2");
    Lines lines;
    // Rule A2 selects statement S1. It wraps in the class font at 2.6 mm per line (17.80, 20.40,
    // 23.00), and the information starts below it at 27.60.
    ASSERT_EQ(run(p, 0, &lines), kOk);
    EXPECT_EQ(lines[4], "~CW2.0~CH2.2~CP.2");
    EXPECT_EQ(lines[5], "~RX1~RY17.80{Caution: for manufacturing }");
    EXPECT_EQ(lines[6], "~RX1~RY20.40{use only in further }");
    EXPECT_EQ(lines[7], "~RX1~RY23.00{processing}");
    EXPECT_EQ(lines[9], "~RX1~RY27.60{From 450 mL CPD Whole Blood}");
    // A code below "A2" chooses nothing: no statement is left over from the
    // label before.
    setField(p.MfrUseCode, "A1");
    ASSERT_EQ(run(p, 0, &lines), kOk);
    EXPECT_EQ(lines[4], "~CP.2~CW1.6~CH1.5");
}

// A word with no break point is cut where the line is full. With these repeated letters the cuts
// fall at 25 characters in the class font, 31 in the attributes font and 38 in the information
// font. The text after the cut goes on the next line.
TEST_F(ProductFixture, TextsWithoutBreakPointsAreCutHard) {
    NewProdStruct p = plain();
    setField(p.Modifier, std::string(30, 'M'));
    setField(p.AdditiveSol, "");
    setField(p.Attributes, std::string(40, 'T'));
    Lines lines;
    ASSERT_EQ(run(p, 0, &lines, 0, std::string(45, 'W') + " 500|mL"), kOk);
    EXPECT_EQ(lines[3], "~RX1~RY15.20{" + std::string(25, 'M') + "}");
    EXPECT_EQ(lines[4], "~RX1~RY17.80{MMMMM}");
    EXPECT_EQ(lines[8], "~RX1~RY23.00{" + std::string(31, 'T') + "}");
    EXPECT_EQ(lines[9], "~RX1~RY25.00{" + std::string(9, 'T') + "}");
    EXPECT_EQ(lines[11], "~RX1~RY28.40{" + std::string(38, 'W') + "}");
    // The remainder of the cut word joins the next word, "500", on one line, and the "|" still
    // forces a break before "mL".
    EXPECT_EQ(lines[12], "~RX1~RY31.00{WWWWWWW 500}");
    EXPECT_EQ(lines[13], "~RX1~RY33.60{mL}");
}

TEST_F(ProductFixture, NumberAndUnitStayTogether) {
    NewProdStruct p = plain();
    setField(p.AdditiveSol, "");
    setField(p.Attributes, "");
    Lines lines;
    // The break falls before "500" instead of between "500" and "mL".
    ASSERT_EQ(run(p, 0, &lines, 0, "Contains approximately the volume of 500 mL of red cells"), kOk);
    EXPECT_EQ(lines[5], "~RX1~RY19.20{Contains approximately the volume of}");
    EXPECT_EQ(lines[6], "~RX1~RY21.80{500 mL of red cells}");
}

// The older layout has no additive line. Its caution text wraps in the class font under the class
// at 3.1 mm per line (21.10, 24.20). The "+" modifier is handled as in the current layout.
TEST_F(ProductFixture, OldProductLabel) {
    OldProdStruct p{};
    setField(p.ICCBBACode, "E0003");
    setField(p.DonationCode, "V");
    setField(p.Modifier, "APHERESIS+");
    setField(p.ComponentClass, "PLATELETS LEUKOCYTES REDUCED");
    setField(p.MfrCaution, "Caution: for manufacturing use only");
    setField(p.AddAttributes, "Approx ? mL|Store at 20 to 24 C");
    setField(p.VolPrompts[0].VolCode, "1");
    setField(p.VolPrompts[0].Response, "250");
    g.gProductBC = "=<kept";
    g.gQuenmarAddAttributes = "kept";
    Lines lines;
    ASSERT_EQ(runOld(p, 1, &lines), kOk);
    const std::string x = fmtF(ZebraTextWidth(1.9, 0.2, "APHERESIS") + 2.2);
    EXPECT_EQ(lines,
              (Lines{"~AO0.00,0.00~RT0",
                     "~RX8.5~RY1.0~BSCODE128~BW.25($B=<E0003V00)~RY11.5~CW2.0~CH2.0~CP.2{E0003V00}~RX24.5{"
                     "VOLUNTEER}",
                     "~CW1.7~CH1.8~CP.2", "~RX1~RY15.20{APHERESIS}", "~CW2.0~CH2.2~CP.2~RX" + x + "~RY14.70{PLATELETS}",
                     "~CW2.0~CH2.2~CP.2", "~RX1~RY18.00{LEUKOCYTES REDUCED}", "~CW2.0~CH2.2~CP.2",
                     "~RX1~RY21.10{Caution: for }", "~RX1~RY24.20{manufacturing use only}", "~CP.2~CW1.6~CH1.5",
                     "~RX1~RY28.70{Approx 250 mL}", "~RX1~RY31.30{Store at 20 to 24 C}", "~PN1~FE"}));
    // The older layout leaves the current layout's values alone.
    EXPECT_EQ(g.gProductBC, "=<kept");
    // FmtOldProd writes neither global.
    EXPECT_EQ(g.gQuenmarAddAttributes, "kept");
}

// In the older layout, "|" inside the class does not break the line, and the part line always
// follows "||".
TEST_F(ProductFixture, OldLayoutDifferences) {
    OldProdStruct p{};
    setField(p.ICCBBACode, "E0003");
    setField(p.DonationCode, "V");
    setField(p.Division1Code, "A");
    setField(p.Modifier, "X+");
    setField(p.ComponentClass, "PLATELETS|LEUKOCYTES REDUCED");
    setField(p.AddAttributes, "a|b|c|d|e|f|g|h|i|j|k|l|m");
    Lines lines;
    ASSERT_EQ(runOld(p, 0, &lines), kOk);
    // "|" is no separator of the first word; "||Part" whatever the count.
    EXPECT_EQ(lines[4],
              "~CW2.0~CH2.2~CP.2~RX" + fmtF(ZebraTextWidth(1.9, 0.2, "X") + 2.2) + "~RY14.70{PLATELETS|LEUKOCYTES}");
    EXPECT_EQ(lines[6], "~RX1~RY18.00{REDUCED}");
    // The part line's y is built from the layout's spacings: the 13 information lines at 2.6 mm
    // each, plus 1.04 mm for the empty line before the part.
    EXPECT_EQ(lines.back(), "~RX1~RY" + fmtF(21.1 + 2.6 + 1.4 + 13 * 2.6 + 1.04) + "{Part A0}");
}

// With no other information, a quantity of 1 writes only the origin and the ending line.
TEST(OldPlasma, OtherInfoBlock) {
    OldProdStruct p{};
    PilfLineList lines;
    int index = 1;
    ASSERT_EQ(FmtOldPlasmaProduct(0, 0, 0, 1, lines, index, p), kOk);
    EXPECT_EQ(written(lines, index), (Lines{"~AO0.00,0.00~RT0", "~PN1~FE"}));

    setField(p.OtherInfo,
             "  |Frozen within 8 hours|" + std::string(40, 'x') + "|tail text that runs on and on past the width");
    index = 1;
    // Origin 51,51 and a quantity of 0, so no ending line is written.
    ASSERT_EQ(FmtOldPlasmaProduct(51, 51, 0, 0, lines, index, p), kOk);
    EXPECT_EQ(written(lines, index),
              (Lines{"~AO51.00,51.00~RT0", "~CP.2~CW1.6~CH1.6", "~RX1~RY15.00{Frozen within 8 hours}",
                     "~RX1~RY17.20{" + std::string(38, 'x') + "}", "~RX1~RY19.40{xx}",
                     "~RX1~RY21.60{tail text that runs on and on past }", "~RX1~RY23.80{the width}"}));
}

// The answers move into the order of the product table's VolCode columns.
TEST(ProductAnswers, ReorderedByTheProductTable) {
    namespace fs = std::filesystem;
    // Closed first so that openLibrary starts with no library open.
    closeLibrary();
    char tmpl[] = "/tmp/cv_product_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    fs::create_directories(dir / "Data");
    // Written in binary so the "\r\n" line ending reaches the file unchanged.
    std::ofstream(dir / "Data" / "DnrTyp.txt", std::ios::binary) << "Volunteer=V,2\r\n";
    ASSERT_EQ(openLibrary(dir.string(), 1, false), kOk);
    const std::string data = (dir / "Data").string() + "/";
    // The table row for E0009 puts volume code 2 first and volume code 1 second, the reverse of
    // the record's order.
    ASSERT_EQ(rowAdd(data, "AltPCode",
                     {{"ICCBBAProdCode", "E0009"}, {"CorvProdCode", "RBC"}, {"VolCode1", "2"}, {"VolCode2", "1"}}),
              kOk);
    NewProdStruct p{};
    setField(p.ICCBBACode, "E0009");
    setField(p.AddAttributes, "split ? mL of ? mL");
    setField(p.VolPrompts[0].VolCode, "1");
    setField(p.VolPrompts[0].Response, "500");
    setField(p.VolPrompts[1].VolCode, "2");
    setField(p.VolPrompts[1].Response, "120");
    setField(p.VolPrompts[1].VolPrompt, "stays");
    // CVNewProdLblTxt rewrites the record itself. The prompt with code 2 moves to slot 0, so its
    // answer 120 fills the first "?".
    EXPECT_EQ(CVNewProdLblTxt(p, globals()), "split 120 mL of 500 mL");
    EXPECT_EQ(recordText(p.VolPrompts[0].VolCode), "2");
    EXPECT_EQ(recordText(p.VolPrompts[1].Response), "500");
    // Only the code and the answer move: the prompt text in slot 1 stays where it was.
    EXPECT_EQ(recordText(p.VolPrompts[1].VolPrompt), "stays");
    // A product missing from the table keeps the caller's order.
    setField(p.ICCBBACode, "E0008");
    // The record was already reordered by the call above, so keeping the caller's order gives the
    // same text.
    EXPECT_EQ(CVNewProdLblTxt(p, globals()), "split 120 mL of 500 mL");
    closeLibrary();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace cv
