#pragma once
// Work tables the client writes through the server and the server makes
// at start when they are missing, so that a user with the right to save
// into one never needs the administrator's "TCR" first.  The definition is
// the table engine's text, lines joined by "|" (the client's "TCR" sends it
// in double quotes).
//
//   Verification  the scans saved by the verification window, one row per
//                 label: Index (decimal, from 1; unique index
//                 VerificationIdx) and the 14 decoded fields, all text.
#include <string_view>

namespace cv::wire {

inline constexpr std::string_view kVerificationTable = "Verification";
inline constexpr std::string_view kVerificationDefinition =
    "Verification:|Index,C,7,|UnitNumber,C,15,|FacilityName,C,100,|ABORhCode,C,4,|GroupFactor,C,100,|"
    "IntendedUse1,C,100,|ProductCode,C,8,|ProductDesc,C,128,|IntendedUse2,C,100,|ExpDateCode,C,10,|"
    "ExpDateText,C,17,|ColDateCode,C,10,|ColDateText,C,17,|TestCode,C,20,|TestDesc,C,128;|VerificationIdx: Index;";

}  // namespace cv::wire
