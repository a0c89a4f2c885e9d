#pragma once
// The donation identification number block: the facility identification
// number, collection year and sequence number as a Code 128 bar code (layouts
// 2 and 3), the eye-readable number, the two flag characters turned by 90
// degrees and the check character in a box.
//
// Layout 2 leaves the ISBT 128 donation identification number data structure
// in GlobalStruct::gDINBC: "=" + facility (5) + year (2) + sequence (6) +
// flags (2, "00" when none are given).
#include <string>

#include "library/interface/public/cv_print.h"
#include "library/printing/pilf.h"
#include "library/storage/global_state.h"

namespace cv {

// Box widths (mm) around the check character.
inline constexpr double kCheckBoxNarrow = 3.1;  // layouts 1 and 3
inline constexpr double kCheckBoxWide = 4.0;    // layout 2

// Result 0 (also when the number's three parts do not add up to 13
// characters: nothing is written), 30/31/32 when the facility code, the year
// or the sequence number / flags hold characters that cannot be bar-code data
// (layouts 2 and 3), 98 line list full.  The origin and the label width come
// from the record's decimal texts; a text that is not a number counts as 0.
int FmtUnit(int rotation, int quantity, PilfLineList &lines, int &index, UnitNumberStruct &unit, GlobalStruct &g);

}  // namespace cv
