#pragma once
// The two small prompts the main window shows in the middle of its work:
// the value of a product's variable volume (or other quantity) and the
// intended use of a scanned blood group.  Widget-free rules; the windows
// are TUnknownVolumePrompt and TDonationTypePrompt.
#include <string>
#include <string_view>

#include "client/link/containers.h"

namespace cv::client {

// Indexes of the six volume codes in a product record; a group's prompt,
// low and high bound follow its code.
inline constexpr int kVolumeCodeFields[] = {11, 15, 19, 23, 27, 31};

// "Please enter the " and the group's prompt text, then on a line of its
// own the range the value check takes (volumeRangeText), when it has one.
std::u16string unknownVolumePromptText(const TStringArray &productRecord, int volumeField);
// The range checkUnknownVolume takes, with the bounds as stored (the high
// bound itself is refused): "A number from 100 to under 500.", "A number of
// 100 or more.", "A number under 500."; "" without a bound.
std::u16string volumeRangeText(std::u16string_view low, std::u16string_view high);

// The number form of a value and of a bound: "+", "-", "." or a digit
// first, then digits and points, at most one point, at least one digit.
bool volumeNumberForm(std::u16string_view text);

// The value check: empty passes; otherwise the value must lie within the
// bounds the record gives (low <= value < high).  A bound that is no number
// counts as not given.  Without any bound every text passes except one
// holding the double quote, the request's reserved character.  message:
// the error box's text when the value fails.
struct VolumeCheck {
    bool ok = true;
    std::u16string message;
};
VolumeCheck checkUnknownVolume(std::u16string_view value, std::u16string_view low, std::u16string_view high);
// The same with the bounds of the record's group at volumeField.
VolumeCheck checkUnknownVolume(std::u16string_view value, const TStringArray &productRecord, int volumeField);

// The intended uses offered for a blood-group offset: column 0 of the rows
// of the donation types whose column 2 is the offset (case ignored; a
// leading "-" is part of the offset, not a "not"), in file order.  None for
// an empty offset.
TStringArray intendedUseChoices(const TStringArray2D &donationTypes, std::u16string_view offset);
// The donation type stored for the combo box's text: column 0 of the last
// row whose column 0 is the text (case ignored), "" for a text in no row.
std::u16string intendedUseChosen(const TStringArray2D &donationTypes, std::u16string_view text);

}  // namespace cv::client
