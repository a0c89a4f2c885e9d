#pragma once
// The donor wallet ID card: a centred header with the issuing facility's
// title, address and telephone numbers, the donor's name and address, a
// Code 128 bar code of the donor ID and, when the blood group is known, the
// ISBT 128 blood-group bar code with its eye-readable group, and a footer.
//
// The header's lines open a centred block; the telephone line closes it.
// Without telephone numbers the last header line closes it instead, so the
// donor's lines are never centred by accident.
//
// Refusals (nothing is printed): a BldTyp that is not a decimal number (22),
// a donor ID the printer must not get as bar-code data (refusedDataResult()).
#include <cstdint>

#include "library/interface/public/cv_print_ancillary.h"
#include "library/printing/pilf.h"

namespace cv {

inline constexpr double kWalletCardWidth = 85.8, kWalletCardHeight = 54.0;

int FmtCard(double X, double Y, int rotation, int quantity, PilfLineList &lines, int &index,
            const WalletCardStruct &card, const DonorInfoStruct &donor, int32_t model);

}  // namespace cv
