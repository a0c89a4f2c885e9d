#pragma once
// Quadrant II of an ISBT 128 label: the ABO/Rh blood group.
//
// FmtABO writes the blood-group data structure ("=%" + four characters) as a
// Code 128 bar code with its data content, the group in large or small
// letters with its Rh text, the biohazard symbol, the emergency-use block,
// the intended-use text of the donation type and, on the ABO/Rh label kinds,
// the aim spot.  It leaves the data structure in GlobalStruct::gABOBC.
#include <span>
#include <string>
#include <string_view>

#include "library/interface/public/cv_base.h"
#include "library/interface/public/cv_print.h"
#include "library/formatting/pilf_text.h"
#include "library/printing/pilf.h"
#include "library/storage/global_state.h"

namespace cv {

// The two-character ISBT 128 ABO/RhD code of a blood type 0..24 and an ABO
// column value (-4..3, or 8 meaning 0); "" outside the table.
std::string bloodGroupCode(int bloodType, int aboColumnValue);
// The group text of a blood type 0..24 ("O", "A PARA-BOMBAY"...); "" outside.
std::string bloodGroupText(int bloodType);
// The Rh text of a blood type (entry 0, 1 or 2 of gstrRhFactor).
std::string GetRhLine(int bloodType, const GlobalStruct &g);

// ---- Shared by the linear quadrant and the 2-D ABO/Rh section ------------

// Checks 1 to 3 of both blood-group formatters, before any line: 22 for a
// blood type outside 0..24, 83..90, 93..99; an empty DonationCode becomes
// "0"; for types 1..24 the donation type is looked up (23 when it is not
// loaded or its ABO column value has no column in the code table) and "!"
// becomes "V" in the record.  `type` is the donation type's index (0 for
// types 0 and 83..99).
int checkBloodGroup(ABOStruct &abo, const GlobalStruct &g, int &type);

// The four characters after "=%" of a blood type 0..24: the group code and
// the two typing characters (Miltenberger or the Kell/C/c/E/e phenotype
// outside US labels, "00" otherwise).
std::string bloodGroupContent(const ABOStruct &abo, int aboColumnValue, const GlobalStruct &g);

// Where the blood-group texts of a section stand.  The linear quadrant and
// the 2-D section print the same texts in the same order at their own
// places.
struct WholeLine {  // a special message (93..99) or pooled group (83..90)
    int bloodType;
    std::string_view content;  // after "=%"
    std::string_view tail;     // the line's texts
};
struct BloodGroupLayout {
    std::span<const WholeLine> wholeLines;
    bool wholeLineBarCode;                 // the whole line starts with the bar code
    std::string_view pooledNegativeTail;   // after the RhD-negative text of 88
    // Small letters (biohazard, emergency use, US small groups).
    std::string_view smallLetters;         // the group of 1..12, up to "{"
    std::string_view smallWrappedHead;     // the wrapped group of 13..24
    std::string_view smallX;               // each wrapped part and the Rh text
    double smallLettersRhY, smallWrappedY;
    // Large letters.
    std::string_view largeLetters;         // the group of 1..12, up to "{"
    std::string_view largeRh;              // its Rh text (1..8), up to "{"
    std::string_view largeNegativeBox;     // the reverse box of an RhD-negative 1..8
    double wrappedY;                       // the wrapped group of 13..24
    std::string_view wrappedLetters;       // its letters and block, before the first part
    std::string_view wrappedX;             // each wrapped part
    double wrappedWidth;                   // the block the parts are wrapped to (mm)
    std::string_view wrappedRh;            // its Rh text, up to "{"
    std::string_view wrappedNegativeBox;   // the reverse box of an RhD-negative 13..24
    double largeEndY;                      // the working y after large letters
};

// A special message or pooled group, all on one line, leaving gABOBC.
void writeWholeLine(LineWriter &out, const BloodGroupLayout &layout, int bloodType, GlobalStruct &g);

// The group and its Rh text, small or large; returns the working y below
// them.  emptyGroupLine: blood type 0 on a biohazardous type outside the US
// small case writes the small group line with an empty text.
double writeGroupLetters(LineWriter &out, const BloodGroupLayout &layout, int bloodType, bool small,
                         bool emptyGroupLine, const std::string &rh);

// The type's ABO column value prints the group in small letters.
bool groupPrintsSmall(int aboColumnValue, bool biohazard, const GlobalStruct &g);
bool usSmallGroup(int aboColumnValue, const GlobalStruct &g);
inline constexpr int kEmergencyUse = -3;

// The intended-use text, "|" parts one per centred line, the last one
// `bottomY` less 4 mm for each "|"; returns the y below the last line.
double writeIntendedUse(LineWriter &out, const std::string &text, double bottomY);

// Result 0, 22 (blood type outside 0..24, 83..90, 93..99), 23 (donation code
// not loaded, or its ABO column value outside the table) or 98 (line list
// full).  On 22 and 23 nothing is written and only the "0" default of an
// empty DonationCode has reached the record.
int FmtABO(double x, double y, int rotation, int quantity, PilfLineList &lines, int &index, ABOStruct &abo,
           GlobalStruct &g, double xOffset, double yOffset);

// FmtABO for quadrant II of the 2-D transition face, whose DataMatrix symbol
// stands at the quadrant's left edge from 20 mm down: at most 32 x 32
// modules of 0.25 mm (the longest compound message), 8 mm, and its quiet
// zone of a module.  The group texts at the symbol's height that a block of
// the quadrant's whole width would bring within it (a wrapped group, a
// pooled group's letters, "POOLED ABO") are centred in the part it leaves
// free, kTransitionFreeLeft mm from the quadrant's left and
// kTransitionFreeWidth mm wide, fitted to it by the printer font's widths;
// everything else stands as on the linear face.  Results as FmtABO.
inline constexpr double kTransitionFreeLeft = 9;
inline constexpr double kTransitionFreeWidth = 40;
int FmtABOBesideSymbol(double x, double y, int rotation, int quantity, PilfLineList &lines, int &index,
                       ABOStruct &abo, GlobalStruct &g, double xOffset, double yOffset);

// The composition of the ABO/Rh label (label type "PAB"): FmtABO at 0, 0 with
// the quantity, gLabelType set around it.  CVPrintABO runs it in the print
// frame; the benchmark runs it without a port.
int composeABOLabel(PilfLineList &lines, int &index, ABOStruct &abo, int quantity, const PortStruct &port,
                    GlobalStruct &g);

// Label size of the ABO/Rh label (mm).
inline constexpr double kABOLabelWidth = 50.3;
inline constexpr double kABOLabelHeight = 50.3;

}  // namespace cv
