#pragma once
// Quadrant IV of an ISBT 128 label: the expiration date (or date and time)
// as a Code 128 bar code with its captions and eye-readable date, the
// special testing (an ISBT 128 special-testing bar code with its message, or
// the message alone), the caution statement of the product (current layout,
// US labels) or the record's other statement (older layout), and the
// processing facility.
//
// FmtNewExp leaves the expiration data structure ("=>" + yyyjjj, or "&>" +
// yyyjjjhhmm under the US date-time format) in gExpDateTimeBC when it prints
// the date, and the special-testing structure in gTestMessageBC when it
// prints its bar code.  FmtExp (older layout) writes nothing into the state.
//
// Every check happens before the first line is written.
#include <cstdint>
#include <string>

#include "library/interface/public/cv_print.h"
#include "library/formatting/pilf_text.h"
#include "library/printing/pilf.h"
#include "library/storage/global_state.h"

namespace cv {

// Results: 0; 27 date that does not exist (or a year outside 1000..9999,
// which the three-digit year of the data structure cannot carry); 26 time
// out of range; 24 expiration before today (a record without a date too)
// when gCheckExp is set; 60 (SATO model) or 61 a special-testing code for
// the bar code holding a character the bar code cannot carry ("(", ")",
// "~", "^", a blank or control byte); 98 line list full.  `productCode`: the 5-character
// ISBT 128 product code whose caution rule may add a statement, or "".
int FmtNewExp(uint16_t printerModel, double x, double y, int rotation, int quantity, PilfLineList &lines,
              int &index, const DateTimeStruct &date, const FacilityStruct &facility, const std::string &productCode,
              GlobalStruct &g);

int FmtExp(uint16_t printerModel, double x, double y, int rotation, int quantity, PilfLineList &lines, int &index,
           const DateTimeStruct &date, const FacilityStruct &facility, const GlobalStruct &g);

// The other statement of the product's caution rule on US labels ("" when
// the product, its rule or the statement is missing).
std::string cautionStatement(const std::string &productCode, const GlobalStruct &g);

// How a block closes: its statement lines ("~RX.1~RY" y, or "~RY" y "~RX2"
// for the older layout), their step and the gap below them, and the
// processing facility's wrap width and centring.
struct ClosingForm {
    bool xFirst;
    double step, gap;
    int wrap;  // the facility line (common/facility_lines.h)
    bool centred;
};
// The statement wrapped at 36 from y, then the processing facility from
// below it, at y 30 at the latest.
void writeStatementAndFacility(LineWriter &out, const std::string &statement, double y, const ClosingForm &form,
                               const FacilityStruct &facility, const GlobalStruct &g, uint16_t printerModel);

// The processing facility from y: its message, licensee, name, places and
// numbers, smaller when below y 30 two names need two lines of `wrap`
// characters, inside the quadrant's room (facilityRoom) for the printer of
// `printerModel`; `centred` centres each line in it (older layout).
void writeProcessingFacility(LineWriter &out, const FacilityStruct &facility, const GlobalStruct &g, double y,
                             int wrap, bool centred, uint16_t printerModel);

}  // namespace cv
