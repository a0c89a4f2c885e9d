#pragma once
// The 2-D labels: the ABO/Rh quadrant of the 2-D transition full face, the
// four eye-readable sections of the 2-D full face and the ISBT 128 compound
// message that both carry in a DataMatrix symbol.
//
// Sections of the 2-D full face (origins in mm on the 101.6 mm label):
//   product section            Fmt2dQuad1   0, 19.5   writes gProductBC
//   ABO/Rh and expiration      Fmt2dQuad2  51, 0      writes gABOBC, gExpDateTimeBC
//   collection section         Fmt2dQuad3   0, 51     writes gCollDateTimeBC
//   special-testing section    Fmt2dQuad4  51, 51     writes gTestMessageBC
// None prints a bar code: the structures travel in the compound message
//   "=+" 0<count> "000" DIN ABO/Rh product expiration collection testing
// of the non-empty fields in that fixed order.
#include <cstdint>
#include <string>

#include "library/interface/public/cv_print.h"
#include "library/interface/public/cv_print_fullface.h"
#include "library/interface/public/cv_print_product.h"
#include "library/formatting/facility.h"
#include "library/printing/pilf.h"
#include "library/storage/global_state.h"

namespace cv {

// The ABO/Rh quadrant of the 2-D transition label: FmtABOBesideSymbol's
// lines (the group texts at the symbol's height clear of it) and FmtABO's
// results for every input, without the aim spot.
int FmtABO2DT(double x, double y, int rotation, int quantity, PilfLineList &lines, int &index, ABOStruct &abo,
              GlobalStruct &g, double xOffset, double yOffset);

// Result 0, 11, 23, 4, 5, 6, 10 (before any line), 98 line list full.
int Fmt2dQuad1(double x, double y, int rotation, int quantity, PilfLineList &lines, int &index, NewProdStruct &prod,
               GlobalStruct &g, uint16_t printerModel);

// Result 0; 22, 23 before any line; 27, 26, 24 after the blood-group lines;
// 98 line list full.
int Fmt2dQuad2(double x, double y, int rotation, int quantity, PilfLineList &lines, int &index, ABOStruct &abo,
               const DateTimeStruct &expiration, const std::string &volumeText, GlobalStruct &g, double xOffset,
               double yOffset);

// The donor word of the ABO/Rh record's and the product's donation codes
// (the collection section's name for donorWord).
inline std::string getDonorType(char aboCode, char productCode, const GlobalStruct &g) {
    return donorWord(aboCode, productCode, g);
}

// Result 0; 27, 26, 25 after the origin line; 98 line list full.  Sets
// CollDateFlag of the collection record once its date is valid.  addInfo:
// the additional information as the export made it (answers filled in, the
// volume of the upper section taken off; empty when nothing is left); null
// prints the record's AddAttributes.  The export always gives its text: the
// record's would print an unanswered "?" or the volume a second time.
int Fmt2dQuad3(double x, double y, int rotation, int quantity, PilfLineList &lines, int &index,
               const FacilityStruct &facility, DateTimeStruct &collection, const New2DFullFaceStruct &twoD,
               const ABOStruct &abo, const NewProdStruct &prod, const std::string *addInfo, GlobalStruct &g,
               uint16_t printerModel);

// Result 0; before any line 60 (SATO model) or 61 for a special-testing
// code to encode that holds a character a bar code cannot carry ("(", ")",
// "~", "^", a blank or control byte); 98 when the line list is full.
int Fmt2dQuad4(uint16_t printerModel, double x, double y, int rotation, int quantity, PilfLineList &lines,
               int &index, const DateTimeStruct &expiration, const FacilityStruct &facility,
               const std::string &productCode, GlobalStruct &g);

// The volume text of the ABO/Rh and expiration section taken off the front
// of the additional information ("450 mL|from a donation of 500 mL" gives
// "450 mL" and leaves "From a donation of 500 mL").
struct VolumeSplit {
    std::string volume;
    std::string rest;
};
VolumeSplit splitVolumeText(const std::string &addInfo);

// Counts the non-empty data structures, cuts a 21-character test-message
// structure (with its check character) to 20 in `g`, and returns the
// compound message.
std::string compoundMessage(GlobalStruct &g);
// True when `data` can stand between "(" and ")" of a DataMatrix line:
// printable ASCII without ")", "~" and "^".
bool compoundDataSafe(const std::string &data);

}  // namespace cv
