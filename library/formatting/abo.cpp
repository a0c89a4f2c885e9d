/*
 * Formats the ABO/Rh quadrant of a label into printer command lines through a LineWriter over the
 * caller's PilfLineList and index. FmtABO and FmtABOBesideSymbol differ only in the
 * BloodGroupLayout they pass to formatQuadrant. formatQuadrant first validates with
 * checkBloodGroup, which also picks the donation-type index into the GlobalStruct tables. It then
 * writes the origin and rotation, and next either a fixed whole line for types 83 and up or a Code
 * 128 group bar code, group letters, symbols and intended-use text, ending with the quantity.
 * GlobalStruct is shared state: gABOBC receives the bar code data and gLabelType steers the aim
 * spot.
 */
#include "library/formatting/abo.h"

#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "library/formatting/pilf_text.h"
#include "library/storage/result_codes.h"
#include "common/number_format.h"
#include "common/str_funcs.h"

namespace cv {
namespace {

// ISBT 128 ABO/RhD codes: row = blood type 0..24, eight codes of two
// characters for the ABO column values -4..3.
constexpr std::array<std::string_view, 25> kGroupCodes = {
    "0000000000000000", "9192939495969798", "4748495051525354", "0203040506070809",
    "5859606162636465", "1314151617181920", "6970717273747576", "2425262728293031",
    "8081828384858687", "P2P3P4P555P7P8P9", "A2A3A4A566A7A8A9", "B2B3B4B577B7B8B9",
    "C2C3C4C588C7C8C9", "D2D3D4D5D6D7D8D9", "E2E3E4E5E6E7E8E9", "G2G3G4G5G6G7G8G9",
    "H2H3H4H5H6H7H8H9", "I2I3I4I5I6I7I8I9", "J2J3J4J5J6J7J8J9", "K2K3K4K5K6K7K8K9",
    "N2N3N4N5N6N7N8N9", "L2L3L4L5L6L7L8L9", "O2O3O4O5O6O7O8O9", "M2M3M4M5M6M7M8M9",
    "Q2Q3Q4Q5Q6Q7Q8Q9",
};

// Indexed by blood type in parallel with kGroupCodes; type 0 has no text, so its group line prints
// nothing.
constexpr std::array<std::string_view, 25> kGroupTexts = {
    "", "O", "O", "A", "A", "B", "B", "AB", "AB", "O", "A", "B", "AB",
    "PARA-BOMBAY (Ah or Bh) PHENOTYPE", "PARA-BOMBAY (Ah or Bh) PHENOTYPE",
    "BOMBAY (Oh) PHENOTYPE", "BOMBAY (Oh) PHENOTYPE", "O PARA-BOMBAY", "O PARA-BOMBAY",
    "A PARA-BOMBAY", "A PARA-BOMBAY", "B PARA-BOMBAY", "B PARA-BOMBAY", "AB PARA-BOMBAY", "AB PARA-BOMBAY",
};

// Phenotype characters by Kell (0..2), AntiCc (0..4) and AntiEe (0..4);
// "." has no code.
constexpr std::array<std::array<std::string_view, 5>, 3> kPhenotypes = {{
    {"0....", ".165.", ".798.", ".243.", "....X"},
    {"S....", ".AFE.", ".GIH.", ".BDC.", "....Y"},
    {"T....", ".JON.", ".PRQ.", ".KML.", "....Z"},
}};

// Special messages (93..99) and pooled groups (83..90): the data content and
// what follows the bar code and its eye-readable content on the one line.
// The pooled Rh texts of 87 and 88 come from the current Rh settings.
constexpr std::array<WholeLine, 15> kWholeLines = {{
    {93, "Ma00", "~CW2.2~CH3.0~CP.2~RX1~RY25~CB50{AUTOLOGOUS}~RY30.5{COLLECTION}~CE"},
    {94, "Mb00", "~RX17.5~RY22~GS0~CW2.2~CH3.0~CP.2~RX1~RY44~CB50{BIOHAZARD}~CE"},
    {95, "Md00", "~CW2.2~CH3.0~CP.2~RX1~RY25~CB50{DISCARD}~RY30.5{UNIT}~CE"},
    {96, "Mq00", "~CW2.2~CH3.0~CP.2~RX1~RY25~CB50{QUARANTINE}~CE"},
    {97, "Mx00", "~CW2.2~CH3.0~CP.2~RX1~RY25~CB50{DO NOT TRANSFUSE}~RY30.5{BASED ON}~RY36{TEST RESULTS}~CE"},
    {98, "Mf00", "~CW2.2~CH3.0~CP.2~RX1~RY25~CB50{FRACTIONATION}~RY30.5{USE ONLY}~CE"},
    {99, "Mr00", "~CW2.2~CH3.0~CP.2~RX1~RY25~CB50{FOR LABORATORY}~RX1~RY30{RESEARCH USE ONLY}~CE"},
    {83, "A000", "~CW20~CH20~RX1~RY18~CB50{A}~CW4~CH4~CP.4~RY42{POOLED Rh}~CE"},
    {84, "B000", "~CW20~CH20~RX1~RY18~CB50{B}~CP.4~CW4~CH4~RY42{POOLED Rh}~CE"},
    {85, "C000", "~CP.4~CW20~CH20~RX1~RY18~CB50{AB}~CW4~CH4~RY42{POOLED Rh}~CE"},
    {86, "D000", "~CW20~CH20~RX1~RY18~CB50{O}~CP.4~CW4~CH4~RY42{POOLED Rh}~CE"},
    {87, "E000", "~CP.4~CW5~CH7~RX1~RY22~CB50{POOLED ABO}~CW4~CH4~RY42{"},
    {88, "F000", "~CP.4~CF1~CW5~CH7~RX1~RY22~CB50{POOLED ABO}~CF0~CW4~CH4~RY42{"},
    {89, "G000", "~CP.4~CW5~CH7~RX1~RY22~CB50{POOLED ABO}~CW4~CH4~RY42{POOLED Rh}~CE"},
    {90, "H000", "~CP.4~CW5~CH7~RX1~RY22~CB50{POOLED ABO}~CE"},
}};

// Positional fields of BloodGroupLayout for the plain quadrant; the transition layout below
// repeats most of them and changes the whole lines, the wrapped-letter block and its width.
constexpr BloodGroupLayout kQuadrantLayout{
    kWholeLines,
    true,
    "}~CE~RX1~RY41~RB48.2,6",
    "~RX31.5~RY2.5~CP.3~CB16~CH3.0~CW2.1{",
    "~CP.3~CH1.5~CW1.3~CB16",
    "~RX31.5",
    6.5,
    2.5,
    "~RX.1~RY12.5~CP.4~CB50~CH18~CW15{",
    "~RX.1~RY35~CH4~CW4~CB50{",
    "~RX1~RY34~RB48.2,6",
    22,
    "~CP.3~CH3~CW3~CB50",
    "~RX.1",
    50,
    "~CP.4~CH4~CW4~CB50~RY35{",
    "~RX1~RY34~RB48.2,6",
    0,
};

// Quadrant II of the 2-D transition face: the whole lines and the wrapped
// group of the linear quadrant, the texts at the DataMatrix symbol's height
// (18 to 31 mm) centred in the block right of it, from 9 mm
// (kTransitionFreeLeft) over 40 mm (kTransitionFreeWidth), which ends
// 1.6 mm inside the label's right edge; the lines below it go back to the
// quadrant's whole width.
constexpr std::array<WholeLine, 15> kTransitionWholeLines = {{
    kWholeLines[0], kWholeLines[1], kWholeLines[2], kWholeLines[3], kWholeLines[4], kWholeLines[5], kWholeLines[6],
    {83, "A000", "~CW20~CH20~RX9~RY18~CB40{A}~CE~RX1~CB50~CW4~CH4~CP.4~RY42{POOLED Rh}~CE"},
    {84, "B000", "~CW20~CH20~RX9~RY18~CB40{B}~CE~RX1~CB50~CP.4~CW4~CH4~RY42{POOLED Rh}~CE"},
    {85, "C000", "~CP.4~CW20~CH20~RX9~RY18~CB40{AB}~CE~RX1~CB50~CW4~CH4~RY42{POOLED Rh}~CE"},
    {86, "D000", "~CW20~CH20~RX9~RY18~CB40{O}~CE~RX1~CB50~CP.4~CW4~CH4~RY42{POOLED Rh}~CE"},
    {87, "E000", "~CP.4~CW5~CH7~RX9~RY22~CB40{POOLED ABO}~CE~RX1~CB50~CW4~CH4~RY42{"},
    {88, "F000", "~CP.4~CF1~CW5~CH7~RX9~RY22~CB40{POOLED ABO}~CE~CF0~RX1~CB50~CW4~CH4~RY42{"},
    {89, "G000", "~CP.4~CW5~CH7~RX9~RY22~CB40{POOLED ABO}~CE~RX1~CB50~CW4~CH4~RY42{POOLED Rh}~CE"},
    {90, "H000", "~CP.4~CW5~CH7~RX9~RY22~CB40{POOLED ABO}~CE"},
}};

// Same as kQuadrantLayout except for the whole lines, the wrapped letters' centring (~CB40), their
// left edge (~RX9) and width (kTransitionFreeWidth), and the wrapped Rh line, which carries no ~RY
// before the character settings.
constexpr BloodGroupLayout kTransitionLayout{
    kTransitionWholeLines,
    true,
    "}~CE~RX1~RY41~RB48.2,6",
    "~RX31.5~RY2.5~CP.3~CB16~CH3.0~CW2.1{",
    "~CP.3~CH1.5~CW1.3~CB16",
    "~RX31.5",
    6.5,
    2.5,
    "~RX.1~RY12.5~CP.4~CB50~CH18~CW15{",
    "~RX.1~RY35~CH4~CW4~CB50{",
    "~RX1~RY34~RB48.2,6",
    22,
    "~CP.3~CH3~CW3~CB40",
    "~RX9",
    kTransitionFreeWidth,
    "~RX.1~CP.4~CH4~CW4~CB50~RY35{",
    "~RX1~RY34~RB48.2,6",
    0,
};

// Compared with gLabelComplianceAuthority; under this value typingCharacters always gives "00" and
// usSmallGroup can be true.
constexpr int kUSCompliance = 0;
// Vertical step between the emergency block's lines: 18, 20.6 and 23.2.
constexpr double kEmergencyStep = 2.6;
// Font preset shared by the emergency block and the intended-use text.
constexpr const char *kPresetDonor = "~CW2.0~CH2.2~CP.2";

// Types 25..82 and 91..92 fall outside and are refused by checkBloodGroup with kBloodGroupRange.
bool acceptedBloodType(int bt) { return (bt >= 0 && bt <= 24) || (bt >= 83 && bt <= 90) || (bt >= 93 && bt <= 99); }

// Column 0..7 of an ABO column value, or -1 outside the table.
int aboColumn(int value) {
    // 8 is read as the same column as 0 (column 4); -4..3 map to columns 0..7, so -4 gives 0 and 3
    // gives 7.
    if (value == 8) return 4;
    if (value >= -4 && value <= 3) return value + 4;
    return -1;
}

// Prints the same content as the Code 128 symbol and, 12 mm lower, as the eye-readable text.
std::string barCodeLine(std::string_view content) {
    std::string c(content);
    return "~RX3.5~RY1.5~BSCODE128~BW.25($B=%" + c + ")~RY12.0~CW2.0~CH2.0~CP.2{" + c + "}";
}

// Two characters after the group code.
std::string typingCharacters(const ABOStruct &abo, const GlobalStruct &g) {
    // Checks run in order: compliance authority, then Miltenberger, then the phenotype table. For
    // example, Kell 1, AntiCc 2, AntiEe 2 picks row 1, string 2, character 2 and appends "0".
    if (g.gLabelComplianceAuthority == kUSCompliance) return "00";
    if (abo.Miltenberger == 1) return "U0";
    if (abo.Miltenberger == 2) return "V0";
    // Miltenberger values above 2 have no code: the phenotype is not encoded
    // either, as for any other value outside the table.
    if (abo.Miltenberger != 0) return "00";
    // Guards the table bounds; negative values are not checked here.
    if (abo.Kell > 2 || abo.AntiCc > 4 || abo.AntiEe > 4) return "00";
    char c = kPhenotypes[abo.Kell][abo.AntiCc][abo.AntiEe];
    if (c == '.') return "00";
    return std::string(1, c) + "0";
}

// The parts of a group text wrapped to `avail` mm at character width `cw`.
std::vector<std::string> wrapGroup(const std::string &text, double cw, double avail) {
    // Empty text gives no parts. Each round takes one line from wordWrap, which shortens rest,
    // until nothing is left.
    std::vector<std::string> parts;
    std::string rest = text;
    while (!rest.empty()) {
        bool noBreak = false;
        std::string part = wordWrap(&rest, cw, avail, &noBreak);
        if (noBreak) {  // no blank to break at: the word stands on its own line
            part = rest;
            rest.clear();
        }
        // An empty line from wordWrap is dropped instead of printing an empty field.
        if (!part.empty()) parts.push_back(part);
    }
    return parts;
}

// Only the PAB, PAT and PFF label types have fixed dot offsets. Any other type gets just the
// positioning command and no spot.
void writeAimSpot(LineWriter &out, const GlobalStruct &g, double xOffset, double yOffset) {
    out.put("~RX17.5~RY21.0");
    int addX = 0, addY = 0;
    if (g.gLabelType == "PAB") {
        addX = 2;
        addY = 385;
    } else if (g.gLabelType == "PAT") {
        addX = 835;
        addY = 2;
    } else if (g.gLabelType == "PFF") {
        addX = 615;
        addY = 385;
    } else {
        return;
    }
    // The raw line bypasses the translator's position arithmetic, so the
    // port offsets are added here.  The spot's glyph is a UTF-8 character
    // (^CI28), written as hex escapes, so that the line stays ASCII; every
    // other text of the job goes out in the printer's own code page (^CI0,
    // 850: job.h), so the line switches back before the label goes on.
    const int64_t x = trunc64(xOffset * 12 + 0.5) + addX;
    // The port offsets are scaled by 12 and rounded half up for non-negative values. For example,
    // an xOffset of 2.0 gives trunc(24.5) = 24, and PFF adds 615 for x = 639.
    const int64_t y = trunc64(yOffset * 12 + 0.5) + addY;
    out.put("~ZP^CWT,E:TT0003M_.FNT^CFT,70,70^CI28^FT" + std::to_string(x) + "," + std::to_string(y) +
            "^FH^FD_E2_97_8A^FS^CI0}");
}

double writeSmallLetters(LineWriter &out, const BloodGroupLayout &l, int bt, bool emptyGroupLine,
                         const std::string &rh) {
    double y = 25.5;
    const std::string group = bloodGroupText(bt);
    if ((bt >= 1 && bt <= 12) || emptyGroupLine) {
        out.put(std::string(l.smallLetters) + pilfText(group) + "}");
        y = l.smallLettersRhY;
    } else if (bt >= 13) {
        std::string line(l.smallWrappedHead);
        y = l.smallWrappedY;
        for (const std::string &part : wrapGroup(group, 1.3, 16)) {
            line += std::string(l.smallX) + "~RY" + fmtG(y) + "{" + pilfText(part) + "}";
            y += 2.25;
        }
        out.put(line);
    }
    if (!rh.empty()) out.put(std::string(l.smallX) + "~RY" + fmtG(y) + "{" + pilfText(rh) + "}~CE");
    return y;
}

// Types 1..12 print one line. Odd types up to 7 are set with ~CF1, which the same line resets with
// ~CF0. Only types below 9 get the Rh line, with the negative box appended for odd types. All
// other types, type 0 included, take the wrapped branch: 3 mm characters over wrappedWidth and 4
// mm steps. There the Rh line always prints, with the box only for odd types of 13 and up. Both
// branches return largeEndY.
double writeLargeLetters(LineWriter &out, const BloodGroupLayout &l, int bt, const std::string &rh) {
    const std::string group = bloodGroupText(bt);
    const bool odd = bt % 2 == 1;
    if (bt >= 1 && bt <= 12) {
        const std::string first = (bt <= 7 && odd) ? "~CF1" : "";
        out.put(first + std::string(l.largeLetters) + pilfText(group) + "}~CE~CF0");
        if (bt < 9)
            out.put(std::string(l.largeRh) + pilfText(rh) + "}~CE" + (odd ? std::string(l.largeNegativeBox) : ""));
        return l.largeEndY;
    }
    std::string line(l.wrappedLetters);
    double y = l.wrappedY;
    for (const std::string &part : wrapGroup(group, 3, l.wrappedWidth)) {
        line += std::string(l.wrappedX) + "~RY" + fmtG(y) + "{" + pilfText(part) + "}";
        y += 4;
    }
    out.put(line + "~CE~CF0");
    out.put(std::string(l.wrappedRh) + pilfText(rh) + "}~CE" +
            ((bt >= 13 && odd) ? std::string(l.wrappedNegativeBox) : ""));
    return l.largeEndY;
}

// Lines at 18, 20.6 and 23.2 mm, a rule at 35, "Hospital:" at 37 and a closing rule at 48.
void writeEmergencyBlock(LineWriter &out) {
    double y = 18;
    out.put(std::string(kPresetDonor) + "~RX0.1~RY" + fmtG(y) + "~CB50{FOR EMERGENCY USE}");
    y += kEmergencyStep;
    out.put("~RY" + fmtG(y) + "{ONLY BY}");
    y += kEmergencyStep;
    out.put("~RY" + fmtG(y) + "{Patient:}");
    out.put("~RX1~RY35~HL48.2,0.2~RX.1");
    out.put("~RY" + fmtG(37) + "{Hospital:}~CE");
    out.put("~RX1~RY48~HL48.2,0.2");
}

}  // namespace

// Empty for types outside 0..24 or an ABO value with no column. Otherwise it takes two characters
// at 2 × column. For example, type 3 with value 0 takes characters 8 and 9 of row 3.
std::string bloodGroupCode(int bloodType, int aboColumnValue) {
    int col = aboColumn(aboColumnValue);
    if (bloodType < 0 || bloodType > 24 || col < 0) return {};
    return std::string(kGroupCodes[static_cast<size_t>(bloodType)].substr(static_cast<size_t>(col) * 2, 2));
}

std::string bloodGroupText(int bloodType) {
    if (bloodType < 0 || bloodType > 24) return {};
    return std::string(kGroupTexts[static_cast<size_t>(bloodType)]);
}

// Index 0 covers type 0, 9..12, 87 and 88. Other odd types take 1 and even types take 2, so type 3
// gives index 1 and type 4 gives index 2.
std::string GetRhLine(int bloodType, const GlobalStruct &g) {
    if (bloodType == 0 || (bloodType >= 9 && bloodType <= 12) || bloodType == 87 || bloodType == 88)
        return g.gstrRhFactor[0];
    return bloodType % 2 == 1 ? g.gstrRhFactor[1] : g.gstrRhFactor[2];
}

// Sets type to 0 before any return, so types 0 and 83..99 come back kOk with donation-type index
// 0. An empty donation code becomes "0". For types 1..24 the code must be one character whose type
// exists and has an encodable ABO value. "!" is looked up as itself and only then stored as "V".
int checkBloodGroup(ABOStruct &abo, const GlobalStruct &g, int &type) {
    const int bt = abo.BloodType;
    type = 0;
    if (!acceptedBloodType(bt)) return kBloodGroupRange;
    if (abo.DonationCode[0] == 0) {
        abo.DonationCode[0] = '0';
        abo.DonationCode[1] = 0;
    }
    if (bt < 1 || bt > 24) return kOk;
    const std::string code = recordText(abo.DonationCode);
    type = code.size() == 1 ? donationTypeIndex(g, code[0]) : -1;
    // A type whose ABO column value has no column in the code table cannot
    // be encoded; it is refused like an unknown type.
    if (type < 0 || aboColumn(g.gDnrTypABOn[static_cast<size_t>(type)]) < 0) return kDonationTypeInvalid;
    if (code == "!") {
        abo.DonationCode[0] = 'V';
        abo.DonationCode[1] = 0;
    }
    return kOk;
}

// Normally four characters: two of group code and two typing characters. It is two if the group
// code is empty.
std::string bloodGroupContent(const ABOStruct &abo, int aboColumnValue, const GlobalStruct &g) {
    return bloodGroupCode(abo.BloodType, aboColumnValue) + typingCharacters(abo, g);
}

// Writes every table entry whose type matches; the tables hold one per type. For 87 and 88 the
// open text field is closed with an Rh text from the settings. gABOBC gets the entry's data even
// when the layout prints no bar code.
void writeWholeLine(LineWriter &out, const BloodGroupLayout &layout, int bloodType, GlobalStruct &g) {
    for (const WholeLine &w : layout.wholeLines) {
        if (w.bloodType != bloodType) continue;
        std::string line = layout.wholeLineBarCode ? barCodeLine(w.content) : std::string();
        line += w.tail;
        if (bloodType == 87) line += pilfText(g.gstrRhFactor[2]) + "}~CE";
        if (bloodType == 88) line += pilfText(g.gstrRhFactor[1]) + std::string(layout.pooledNegativeTail);
        g.gABOBC = "=%" + std::string(w.content);
        out.put(line);
    }
}

double writeGroupLetters(LineWriter &out, const BloodGroupLayout &layout, int bloodType, bool small,
                         bool emptyGroupLine, const std::string &rh) {
    return small ? writeSmallLetters(out, layout, bloodType, emptyGroupLine, rh)
                 : writeLargeLetters(out, layout, bloodType, rh);
}

// True only under kUSCompliance and only for ABO values 1, 2, 3, -2 and -4.
bool usSmallGroup(int value, const GlobalStruct &g) {
    const bool smallColumn = value == 1 || value == 2 || value == 3 || value == -2 || value == -4;
    return g.gLabelComplianceAuthority == kUSCompliance && smallColumn;
}

bool groupPrintsSmall(int aboColumnValue, bool biohazard, const GlobalStruct &g) {
    return biohazard || usSmallGroup(aboColumnValue, g) || aboColumnValue == kEmergencyUse;
}

// Starts 4 mm above bottomY for every '|', including those around empty parts, so the last line
// sits at bottomY. For example, "BIOHAZARD|X" at 45 puts BIOHAZARD at 41 and X at 45, and returns
// 49. The first line carries ~CB50 and the last ~CE; the lines are put one by one.
double writeIntendedUse(LineWriter &out, const std::string &text, double bottomY) {
    out.put(kPresetDonor);
    int bars = 0;
    for (char c : text) bars += c == '|';
    double y = bottomY - 4.0 * bars;
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t bar = text.find('|', start);
        std::string part = trimBoth(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (!part.empty()) parts.push_back(part);
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    if (parts.empty()) {  // only separators: close the centred block at once
        out.put("~CB50~CE");
        return y;
    }
    std::string line = "~CB50";
    for (size_t i = 0; i < parts.size(); ++i) {
        line += "~RX.1~RY" + fmtG(y) + "{" + pilfText(parts[i]) + "}";
        if (i + 1 == parts.size()) line += "~CE";
        out.put(line);
        line.clear();
        y += 4;
    }
    return y;
}

namespace {

// checkBloodGroup runs first, so the donation-type index is valid before the g arrays are read.
// Whole-line types 83 and up return right after their line and quantity, without letters, aim spot
// or use text.
int formatQuadrant(const BloodGroupLayout &layout, double x, double y, int rotation, int quantity,
                   PilfLineList &lines, int &index, ABOStruct &abo, GlobalStruct &g, double xOffset, double yOffset) {
    int type = 0;
    if (int rc = checkBloodGroup(abo, g, type); rc != kOk) return rc;
    const int bt = abo.BloodType;
    const int abon = g.gDnrTypABOn[static_cast<size_t>(type)];
    const bool biohazard = g.gDnrTypBioH[static_cast<size_t>(type)];
    std::string use = g.gDnrTypABO[static_cast<size_t>(type)];

    LineWriter out(lines, index);
    out.put("~AO" + fmtF(x) + "," + fmtF(y) + "~RT" + std::to_string(rotation));

    if (bt >= 83) {
        writeWholeLine(out, layout, bt, g);
        out.quantity(quantity);
        return out.result();
    }

    // Type 0 has no group code, so it gets no bar code, but it still gets letters and Rh.
    if (bt != 0) {
        const std::string content = bloodGroupContent(abo, abon, g);
        g.gABOBC = "=%" + content;
        out.put(barCodeLine(content));
    }

    if (g.gCheckAimSpot) writeAimSpot(out, g, xOffset, yOffset);

    // Type 0 with biohazard prints its empty group line in the small style unless the US
    // small-column rule already applies.
    const bool emptyGroupLine = bt == 0 && biohazard && !usSmallGroup(abon, g);
    writeGroupLetters(out, layout, bt, groupPrintsSmall(abon, biohazard, g), emptyGroupLine,
                      GetRhLine(bt, g));

    // The biohazard symbol is drawn, and BIOHAZARD becomes the first part of the intended use.
    if (biohazard) {
        out.put("~RX17.5~RY21.0~GS0");
        use = use.empty() ? "BIOHAZARD" : "BIOHAZARD|" + use;
    }
    // The emergency block replaces any intended-use text, including the biohazard prefix.
    if (abon == kEmergencyUse) {
        use.clear();
        writeEmergencyBlock(out);
    }
    if (!use.empty()) writeIntendedUse(out, use, 45);

    // The quantity is written last, and the writer's result becomes the return code.
    out.quantity(quantity);
    return out.result();
}

}  // namespace

int FmtABO(double x, double y, int rotation, int quantity, PilfLineList &lines, int &index, ABOStruct &abo,
           GlobalStruct &g, double xOffset, double yOffset) {
    return formatQuadrant(kQuadrantLayout, x, y, rotation, quantity, lines, index, abo, g, xOffset, yOffset);
}

int FmtABOBesideSymbol(double x, double y, int rotation, int quantity, PilfLineList &lines, int &index,
                       ABOStruct &abo, GlobalStruct &g, double xOffset, double yOffset) {
    return formatQuadrant(kTransitionLayout, x, y, rotation, quantity, lines, index, abo, g, xOffset, yOffset);
}

// gLabelType is set to "PAB" only for this call so that the aim spot uses the PAB offsets. It is
// cleared afterwards on every path, since FmtABO has no exceptions and no early exit here.
int composeABOLabel(PilfLineList &lines, int &index, ABOStruct &abo, int quantity, const PortStruct &port,
                    GlobalStruct &g) {
    g.gLabelType = "PAB";
    int r = FmtABO(0, 0, 0, quantity, lines, index, abo, g, port.XOffset, port.YOffset);
    g.gLabelType.clear();
    return r;
}

}  // namespace cv
