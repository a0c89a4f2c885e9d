#pragma once
// Quadrant I blocks: the facility (licensee, facility, registration and
// licence numbers), the collection date with its ISBT 128 data structure,
// the donor-type line, and the statement lines of the product face.
//
// FmtColl leaves the collection-date data structure in
// GlobalStruct::gCollDateTimeBC: "=*" + cyyjjj, or "&*" + cyyjjjhhmm when a
// time is given and the US date-time format is in force.
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/facility_lines.h"
#include "library/formatting/pilf_text.h"
#include "library/interface/public/cv_print.h"
#include "library/printing/pilf.h"
#include "library/storage/global_state.h"

namespace cv {

// A quadrant of the faces, and the width of the partial labels: half the
// 101.6 mm face.  The faces begin their right quadrants' blocks 51 mm in,
// 0.2 mm past the quadrant's side.
inline constexpr double kQuadrantWidth = 50.8;
inline constexpr double kRightQuadrantInset = 0.2;

// Where a facility block's lines stand, from the block's origin (a
// quadrant's side, or up to kRightQuadrantInset past it): the quadrant's
// room a margin inside both sides, each line begun at its left side or
// centred on the block's centre (kFacilityBlockCentre, which the label
// preview centres the block on too).  No line passes the room: a centred
// line keeps its centre and is narrowed until the most the printer may draw
// of it stays inside.
struct FacilityRoom {
    double left, width;
    bool centred;
    double centre;
};
inline constexpr FacilityRoom facilityRoom(bool centred) {
    return {kLabelEdgeMargin, kQuadrantWidth - kRightQuadrantInset - 2 * kLabelEdgeMargin, centred,
            kFacilityBlockCentre};
}

// Writes the lines of a facility block into its room, each with its own
// position and letters: a centred line placed by its width as the printer
// prints it, narrowed by the printer's font where it would pass the room
// (fitText), the second line of a name and the place under a name
// in the letters of the name's first line.  Every line is written whole
// ("~RX~CW~CH~CP~RY{text}"), so nothing of it carries over from the line
// before or to the line after.
class FacilityBlockWriter {
public:
    FacilityBlockWriter(LineWriter &out, uint16_t printerModel, FacilityRoom room)
        : out_(out), model_(printerModel), room_(room) {}
    // A line of the block at y, in letters of charWidth x charHeight mm.
    void put(const FacilityLine &line, double y, double charWidth, double charHeight);
    // A text of the block that is no facility line (the processing legend).
    void put(std::string_view text, double y, double charWidth, double charHeight);
    // A collection facility's lines from y, in letters charHeight high:
    // names and places 1.6 mm wide, numbers 1.5; a name's or a number's
    // line lineStep below the one before it, the line after a place
    // placeStep below it.
    void putCollection(const std::vector<FacilityLine> &lines, double y, double charHeight, double lineStep,
                       double placeStep);

private:
    double write(std::string_view text, double y, double charWidth, double charHeight);

    LineWriter &out_;
    uint16_t model_;
    FacilityRoom room_;
    double nameWidth_ = 0;  // the letters of the last name's first line; 0 before a name
};

// The collection facility's block, centred in its room.  Result 0 or 98
// (line list full).
int FmtFac(double x, double y, int rotation, int quantity, PilfLineList &lines, int &index,
           const FacilityStruct &facility, const GlobalStruct &g, uint16_t printerModel);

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
