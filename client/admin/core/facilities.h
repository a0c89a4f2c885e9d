#pragma once
// The "Facility" table as the facility windows keep it: the columns, the
// typing rules of the edits, the checks of "Add/Update" and the requests
// that add, change and delete a facility.
#include <array>
#include <optional>
#include <string>

#include "client/link/containers.h"

namespace cv::client {

inline constexpr int kFacilityColumnCount = 7;
enum FacilityEdit {
    kFeWorldCode = 0,
    kFeName = 1,
    kFeCity = 2,
    kFeHolderName = 3,
    kFeHolderCity = 4,
    kFeRegistration = 5,
    kFeLicence = 6,
};
using FacilityFields = std::array<std::u16string, kFacilityColumnCount>;

const TStringArray &facilityColumnNames();
const TStringArray &facilityHeaders();

inline constexpr std::u16string_view kWorldCodeTooShort =
    u"The Facility Identification Number must be five digits long.";

// What the edits keep of a typed or pasted text.  The world code is upper
// case: one digit 1-9 or a letter other than "O", then digits.
std::u16string keepWorldCode(std::u16string_view text);
std::u16string keepDigits(std::u16string_view text);
std::u16string keepLicenceNumber(std::u16string_view text);

// The first check of "Add/Update" that fails: its message and the column
// of the edit that gets the focus.
struct FacilityRefusal {
    std::u16string message;
    int column;
};
std::optional<FacilityRefusal> checkFacility(const FacilityFields &f);

// The error text of a row request's reply ("RAD", "RCH", "RDE"), empty when done.
std::u16string rowRequestError(const TStringArray &reply);

// Every facility sorted by world code; on failure the error row first.
TStringArray2D readFacilities();
// Error text of a read, empty when it worked.
std::u16string facilityReadError(const TStringArray2D &rows);
// Rows that hold a facility (the empty table reads as one empty row).
TStringArray2D facilityRowsOnly(const TStringArray2D &rows);

// "RCH" when a facility of that world code exists (letter case aside),
// keyed with the stored row's spelling; otherwise "RAD".  The error text, or
// empty when stored.
std::u16string saveFacility(const FacilityFields &f);
std::u16string deleteFacility(const FacilityFields &f);

}  // namespace cv::client
