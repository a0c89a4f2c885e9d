#pragma once
// The full-face labels (101.6 x 101.6 mm, form code 6, 200 lines):
//   quadrant I  (0, 0)   donation number, collection facility, statements or
//                        collection date, donor type
//   quadrant II (51, 0)  ABO/Rh (2-D transition: plus the DataMatrix symbol)
//   quadrant III (0, 51) product
//   quadrant IV (51, 51) expiration, special testing, processing facility
// and the 2-D full face, whose four sections and DataMatrix symbol are in
// two_d.h.
//
// Invariants:
//   - The current-layout faces and the older one start from empty data
//     structure fields and an empty additional-attributes text, so nothing
//     of an earlier unit can reach this label's compound message or export
//     file.
//   - The caller's product record is never changed: the faces work on a copy.
//   - Any formatter failure ends the composition; nothing is printed.
#include <cstdint>
#include <string>

#include "library/formatting/print_frame.h"
#include "library/interface/public/cv_print.h"
#include "library/interface/public/cv_print_fullface.h"
#include "library/interface/public/cv_print_product.h"
#include "library/printing/pilf.h"
#include "library/storage/global_state.h"

namespace cv {

inline constexpr LabelFrame kFullFaceLabel{kFormFullFace, PilfLineList::kFullFaceLines, 101.6, 101.6};

// The records of a current-layout face, as the caller passed them.
struct FullFaceRecords {
    UnitNumberStruct *unit;
    FacilityStruct *collectionFacility;
    DateTimeStruct *collection;
    ABOStruct *abo;
    NewProdStruct *product;
    DateTimeStruct *expiration;
    FacilityStruct *processingFacility;
    New2DFullFaceStruct *twoD;  // the 2-D face only
};

struct OldFullFaceRecords {
    UnitNumberStruct *unit;
    FacilityStruct *collectionFacility;
    ABOStruct *abo;
    OldProdStruct *product;
    DateTimeStruct *date;
    FacilityStruct *processingFacility;
};

enum class LinearFace { kCurrent, kTransition };

// Empties the six data-structure fields and the additional attributes.
void clearLabelStructures(GlobalStruct &g);

// The compositions, from line 1 on; each returns 0 or the first failure.
int composeNewFullFace(LinearFace kind, PilfLineList &lines, int &index, const FullFaceRecords &r,
                       const PortStruct &port, GlobalStruct &g);
int composeOldFullFace(PilfLineList &lines, int &index, const OldFullFaceRecords &r, const PortStruct &port,
                       GlobalStruct &g);
int compose2DFullFace(PilfLineList &lines, int &index, const FullFaceRecords &r, const PortStruct &port,
                      GlobalStruct &g);

// The DataMatrix block of the 2-D labels: origin x (mm) on the top edge, the
// symbol `y` (decimal text, mm) below it.  Refuses (60/61) a message that
// cannot stand in the symbol's data.
int writeCompoundSymbol(PilfLineList &lines, int &index, double x, const std::string &y, const PortStruct &port,
                        GlobalStruct &g);

// The frame of a full face: checks, a quantity of 0 printing nothing, the
// composition, the print, and with `exportFile` the export file after a
// good print.
int runFullFace(uint16_t portNumber, int quantity, bool exportFile, const ComposeLabel &compose,
                const SendLabel &send = sendToPrinter);

}  // namespace cv
