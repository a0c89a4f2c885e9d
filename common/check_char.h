#pragma once
// ISO/IEC 7064 MOD 37-2 check character of donation identification numbers
// and special-testing codes, and the donation-number validation built on it.
#include <string>
#include <string_view>

namespace cv {

// Value 0..36 of the character at 1-based position pos, or -1 when it is not
// in the alphabet "0-9A-Z*" (lower case is not).
int isoValue(std::string_view text, int pos);
// Alphabet character at position 1..37 ('0' is position 1); '?' otherwise.
char isoChkValue(int position);
// Check character over count characters from 1-based start.
char isoMod37_2(std::string_view text, int count, int start);

// Codes of donation-number validation (not library result codes).
enum DinCode {
    kDinValid = 0,
    kDinFacility = 1,
    kDinYear = 2,
    kDinSequence = 3,
    kDinFlags = 4,
    kDinCheck = 5,
    kDinLeftOver = 6,
    kDinEmpty = 7,
};
int validDinCode(std::string_view din);

}  // namespace cv
