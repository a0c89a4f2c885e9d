#pragma once
// The Codabar labels: the ABO/Rh label with its expiration date (standard and
// long-date forms), the autologous-donor label, the expiration-date label and
// the product label.  Unlike the ISBT 128 labels they are drawn from fixed
// layout literals, each label whole by one function that appends to a line
// list whose line 0 is "~FB" and whose running index stands at 1.
//
// Every caller text goes into its line through pilfText(); bar-code data from
// the caller that the printer must not get are refused with a result code
// (the label is then not printed at all):
//   27  the day or year of the expiration-date bar code
//   76  the registration number
//   14  the Codabar product code
//   22  a blood-type code that is not a decimal number
//   26  an hour or minute of the autologous label that is not a number
//  131  an expiration-date label with a bar-code date that is not a number,
//       or with neither a bar-code date nor an eye-readable text
#include <string>

#include "library/interface/public/cv_print_ancillary.h"
#include "library/printing/pilf.h"

namespace cv {

// Result codes of these labels that the shared list names by number only.
inline constexpr int kResultRegistrationMissing = 76;  // "Registration number missing"
inline constexpr int kResultInvalidExpiration = 131;   // "Invalid expiration date"

// Label sizes (mm, width then height).
inline constexpr double kCodabarABOWidth = 43.2, kCodabarABOHeight = 76.2;
inline constexpr double kCodabarExpWidth = 43.2, kCodabarExpHeight = 10.16;
inline constexpr double kCodabarProdWidth = 58.4, kCodabarProdHeight = 25.4;

// The two-line split of licensee and facility names: "|" marks the break
// (a name beginning with "|" prints nothing); a longer name without one
// breaks at the last blank at or before position 37, or is halved when it has
// none there.  Each line holds at most 36 characters.
void NameWrap(const std::string &name, std::string &first, std::string &second);

// The layout variants of the ABO/Rh label.
enum class CodabarABOForm { kStandard, kLongDate };

int composeCodabarABO(PilfLineList &lines, int &index, const CodabarABOStruct &rec, int quantity,
                      CodabarABOForm form, bool dayFirst);
int composeCodabarAutABO(PilfLineList &lines, int &index, const CodabarAutABOStruct &rec, int quantity);
int composeCodabarExpDate(PilfLineList &lines, int &index, const CodabarExpDateStruct &rec, int quantity);
int composeCodabarProduct(PilfLineList &lines, int &index, const CodabarProdStruct &rec, int quantity);

}  // namespace cv
