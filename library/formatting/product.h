#pragma once
// Quadrant III of an ISBT 128 label: the product.  The current layout
// (NewProdStruct) prints the product-code data structure "=<" + code,
// donation type and division codes as a Code 128 bar code, the product name
// (modifier, component class, additive solution, attributes), the caution
// statement chosen by the product's caution code and the additional
// information with the volume answers and the division of a split unit.  The
// older layout (OldProdStruct) prints the caution text of its record and
// keeps no data structure; its plasma products carry a further text that
// FmtOldPlasmaProduct prints as a block of its own.
//
// Order of use by the print functions: CV*ProdLblTxt fills the answers into
// the additional information (reordering the caller's answers into the
// product table's order), then Fmt*Prod prints with that text.
//
// Invariants:
//   - Every check happens before the first line is written: a refused record
//     leaves the line list and the index untouched (the defaults of
//     DonationCode and the division codes stay in the record).
//   - A text that has no break point within its width is cut hard at the
//     width, so every loop makes progress and the line count is bounded by
//     the text lengths; the line writer reports 98 when the list is full.
//   - FmtNewProd leaves gProductBC (once the checks passed) and
//     gQuenmarAddAttributes (once the additional information is reached);
//     the older layout writes neither.
#include <cstdint>
#include <string>

#include "library/interface/public/cv_print_product.h"
#include "library/formatting/pilf_text.h"
#include "library/printing/pilf.h"
#include "library/storage/global_state.h"

namespace cv {

// The answer passes when it is empty, not a number, or both bounds are
// empty; otherwise low <= answer < high for each bound that is a number.  A
// lone sign or "." is not a number.  Texts are right-trimmed by the caller.
bool InRange(const std::string &answer, const std::string &low, const std::string &high);

// 0, or 39 at the first of the six answers that fails InRange.
int checkVolPrompts(const NewProdStruct &product);

// The additional information with the k-th "?" replaced by the k-th answer
// ("_____" when it is empty or there is no k-th prompt).  Reorders the
// caller's volume codes and answers into the order of the product table's
// VolCode columns first (current table, or "Old" for the older layout) when
// the first prompt has a code and the product row can be read.
std::string CVNewProdLblTxt(NewProdStruct &product, const GlobalStruct &g);
std::string CVOldProdLblTxt(OldProdStruct &product, const GlobalStruct &g);

// The additional information of a divided unit with its volume line and
// part line (the 2-D product section's form); W unchanged for an undivided
// unit.  Overwrites DivisionVolume like FmtNewProd.
std::string AppendDividedInfo(NewProdStruct &product, const std::string &text);

// Results: 0; 11 product code not 5 characters; 23 donation type not loaded;
// 4, 5 division codes; 6 no component class; 10 no additional information;
// 39 an answer out of range; 98 line list full.  `addText` is the text of
// CV*ProdLblTxt ("" means the record's AddAttributes).  `printerModel` is the
// port's Prtr: it measures the large part of a "+" modifier.
int FmtNewProd(double x, double y, int rotation, int quantity, PilfLineList &lines, int &index,
               NewProdStruct &product, const std::string &addText, GlobalStruct &g, uint16_t printerModel);
int FmtOldProd(double x, double y, int rotation, int quantity, PilfLineList &lines, int &index,
               OldProdStruct &product, const std::string &addText, const GlobalStruct &g, uint16_t printerModel);

// The additional information from `y`, lines of at most 38 characters
// `step` apart ("|" a forced break, a leading one a short step) that keep a
// number and its "mL" together; returns the y below it.
double writeAdditionalInfo(LineWriter &out, std::string text, double y, double step);
// The diagnosis caption and its blank line of a therapeutic exchange
// donation, each only while y is above 50; returns the y below them.
double writeDiagnosisLines(LineWriter &out, double y, double step);

// The product's name lines of the 2-D product section from y 2.6 below its
// product line: the modifier, the component class, the additive solution,
// the caution statement and the attributes ("|" parts), with the current
// layout's widths.
void write2dProductName(LineWriter &out, const NewProdStruct &product, const std::string &statement,
                        const std::string &attributes, bool us, uint16_t printerModel);

// The OtherInfo block of an older plasma product.  Result 0 or 98.
int FmtOldPlasmaProduct(double x, double y, int rotation, int quantity, PilfLineList &lines, int &index,
                        const OldProdStruct &product);

}  // namespace cv
