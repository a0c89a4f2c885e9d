#pragma once
// The three labels that accompany a blood component: the instruction label
// (FmtInst), the intended-recipient information label (FmtIRI) and the
// match-unit / intended-recipient label (FmtMUR).  Each formatter appends its
// block at the running index of a list whose line 0 is "~FB".
//
// Caller texts go through pilfText().  Bar-code data the printer must not get
// are refused, and nothing is printed:
//   30/31/32  the facility code / year / sequence number or flags of the
//             match unit's donation identification number
//   14        the match unit's product code
//   60/61     the patient ID (the command error of the port's printer family,
//             refusedDataResult())
#include <cstdint>

#include "library/interface/public/cv_print_ancillary.h"
#include "library/printing/dispatch.h"
#include "library/printing/pilf.h"
#include "library/storage/result_codes.h"

namespace cv {

// The result for outside data that would reach the printer as commands and
// that no specific code describes: the command error of the port's printer
// family, as the translators report data they cannot send.
inline int refusedDataResult(int32_t model) { return isSatoModel(model) ? kPilfSatoError : kPilfZebraError; }

// Label sizes (mm, width then height).
inline constexpr double kInstructionWidth = 50.8, kInstructionHeight = 50.8;
inline constexpr double kIntendedRecipientWidth = 63.5, kIntendedRecipientHeight = 25.4;
inline constexpr double kMatchUnitWidth = 101.6, kMatchUnitHeight = 63.5;

// The heading (Inst[0]) and up to ten lines, left-aligned (Just 0) or
// centred; "~PN%d~FE" for every quantity, 0 included.
int FmtInst(double X, double Y, int rotation, int quantity, PilfLineList &lines, int &index,
            const InstructionStruct &rec);

// The fixed form with its captions, rules and marks; "~PN%d~FE" for every
// quantity.
int FmtIRI(double X, double Y, int rotation, int quantity, PilfLineList &lines, int &index,
           const IntndRcpntInfoStruct &rec);

// The unit's number and product code as ISBT 128 bar codes, the free lines,
// the recipient with birth date and patient ID (the last two also as bar
// codes); "~PN%d~FE" only for a quantity above 0.  `model` is the port's
// printer model (for refusedDataResult()).
int FmtMUR(double X, double Y, int rotation, int quantity, PilfLineList &lines, int &index, const MURStruct &rec,
           int32_t model);

}  // namespace cv
