#pragma once
// Quadrant I blocks: the facility (licensee, facility, registration and
// licence numbers), the collection date with its ISBT 128 data structure,
// the donor-type line, and the statement lines of the product face.
//
// FmtColl leaves the collection-date data structure in
// GlobalStruct::gCollDateTimeBC: "=*" + cyyjjj, or "&*" + cyyjjjhhmm when a
// time is given and the US date-time format is in force.
#include <string_view>

#include "common/facility_lines.h"
#include "library/interface/public/cv_print.h"
#include "library/printing/pilf.h"
#include "library/storage/global_state.h"

namespace cv {

// Result 0 or 98 (line list full).
int FmtFac(double x, double y, int rotation, int quantity, PilfLineList &lines, int &index,
           const FacilityStruct &facility, const GlobalStruct &g);

// Result 0 (also for a record without a date: nothing is written), 25 date
// after today, 26 time out of range, 27 date that does not exist or a year
// outside 1000..9999, 98 line list full.  Sets CollDateFlag to -1 once the
// date is valid.
int FmtColl(double x, double y, int rotation, int quantity, PilfLineList &lines, int &index, DateTimeStruct &date,
            GlobalStruct &g);

// The donor word ("VOLUNTEER", "PAID", "AUTOLOGOUS") of the ABO/Rh record's
// and the product's donation codes, as FmtDnrType prints it.
std::string donorWord(char aboCode, char productCode, const GlobalStruct &g);

// A facility record's texts, and the numbers the label carries in the
// wording of its compliance authority, for the block's lines
// (common/facility_lines.h), which every face prints.
FacilityFields facilityFields(const FacilityStruct &f);
FacilityNumbers facilityNumbers(const GlobalStruct &g);
// Result 0 or 98.  Writes no quantity line.
int FmtDnrType(double x, double y, int rotation, int quantity, PilfLineList &lines, int &index, char aboCode,
               char productCode, const GlobalStruct &g);

// The statement lines (gPIIRText) and "Rx only" of a product face, printed
// only when the product has no caution code.  FmtNewFace reads the caution
// code field of the current product record (MfrUseCode, 3 bytes), FmtOldFace
// that of the older one (MfrCaution, 66 bytes).  Result 0 or 98.
int FmtFace(double x, double y, int rotation, int quantity, PilfLineList &lines, int &index,
            std::string_view cautionCode, const GlobalStruct &g);
int FmtNewFace(double x, double y, int rotation, int quantity, PilfLineList &lines, int &index,
               const char (&mfrUseCode)[3], const GlobalStruct &g);
int FmtOldFace(double x, double y, int rotation, int quantity, PilfLineList &lines, int &index,
               const char (&mfrCaution)[66], const GlobalStruct &g);

// True when the first character of `code` is the code of a loaded donation
// type.
bool ValidDnrCode(std::string_view code, const GlobalStruct &g);

}  // namespace cv
