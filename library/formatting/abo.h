#pragma once
// Quadrant II of an ISBT 128 label: the ABO/Rh blood group.
//
// FmtABO writes the blood-group data structure ("=%" + four characters) as a
// Code 128 bar code with its data content, the group in large or small
// letters with its Rh text, the biohazard symbol, the emergency-use block,
// the intended-use text of the donation type and, on the ABO/Rh label kinds,
// the aim spot.  It leaves the data structure in GlobalStruct::gABOBC.
#include <string>

#include "library/interface/public/cv_base.h"
#include "library/interface/public/cv_print.h"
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

// Result 0, 22 (blood type outside 0..24, 83..90, 93..99), 23 (donation code
// not loaded, or its ABO column value outside the table) or 98 (line list
// full).  On 22 and 23 nothing is written and only the "0" default of an
// empty DonationCode has reached the record.
int FmtABO(double x, double y, int rotation, int quantity, PilfLineList &lines, int &index, ABOStruct &abo,
           GlobalStruct &g, double xOffset, double yOffset);

// The composition of the ABO/Rh label (label type "PAB"): FmtABO at 0, 0 with
// the quantity, gLabelType set around it.  CVPrintABO runs it in the print
// frame; the benchmark runs it without a port.
int composeABOLabel(PilfLineList &lines, int &index, ABOStruct &abo, int quantity, const PortStruct &port,
                    GlobalStruct &g);

// Label size of the ABO/Rh label (mm).
inline constexpr double kABOLabelWidth = 50.3;
inline constexpr double kABOLabelHeight = 50.3;

}  // namespace cv
