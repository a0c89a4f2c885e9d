#pragma once
// The Codabar label dialogs' rules, free of widgets: each dialog's checks
// in their order and the request it sends.  A failed check names the
// control that gets the focus by its object name.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "client/labels/core/date_patterns.h"
#include "client/link/session.h"

namespace cv::client::codabar {

struct Problem {
    std::string_view field;  // object name of the control to focus
    std::u16string message;
};
using Check = std::optional<Problem>;

inline constexpr std::u16string_view kProcessingMessage = u"Collected and processed by";
inline constexpr int kCollectionDateLength = 14;
inline constexpr int kEyeReadableLength = 22;
inline constexpr std::u16string_view kCollectionDateTooLong =
    u"The Collection Date can not be longer than 14 characters. Please select a different format.";
inline constexpr std::u16string_view kEyeReadableTooLong =
    u"The Eye Readable Date can not be longer than 22 characters. Please select a different format.";
inline constexpr std::u16string_view kDonationTooShort = u"The Donation Number must contain at least 6 characters.";

// The registration number as the operator typed or pasted it: digits
// only, and leading characters dropped until it begins with "0" or "1".
// rounds: how many times the field refused a character (one sound each).
struct Kept {
    std::u16string text;
    int rounds = 0;
};
Kept registrationKept(std::u16string_view typed);

// Licensee, facility and registration number of the ABO/Rh and autologous
// labels.
struct Licensee {
    std::u16string licName, licCSZ, licNmbr, procMsg, facName, facCSZ, regNmbr;
    bool dateBarCode = true;
};

// ---- ABO/Rh ("PCA" or, for the long dates, "LCA") ----------------------------
enum class DateBarCode { kMMDDYY, kMMDDYYYY, kDDMMYYYY };
struct AboEntry {
    bool bloodTypeChosen = false;
    Licensee lic;
    bool printerChosen = false;
};
Check checkAbo(const AboEntry &e);
PrintCBABORhStruct aboRequest(std::u16string_view port, std::u16string_view bloodType,
                              const patterns::DateTime &exp, const Licensee &lic, std::u16string_view count);
PrintCBABORhDateStruct aboLongDateRequest(std::u16string_view port, std::u16string_view bloodType,
                                          const patterns::DateTime &exp, bool dayFirst, const Licensee &lic,
                                          std::u16string_view count);

// ---- Autologous ("CAL") ---------------------------------------------------------
struct AutologousEntry {
    std::u16string patientName, aboText, patientId, hospital, colDate;
    Licensee lic;
    bool printerChosen = false;
};
Check checkAutologous(const AutologousEntry &e);
PrintCBAutologousStruct autologousRequest(std::u16string_view port, const patterns::DateTime &exp,
                                          const AutologousEntry &e, std::u16string_view count);

// ---- Product ("PCP") -------------------------------------------------------------
struct ProductEntry {
    std::u16string title;
    std::array<std::u16string, 3> attributes;
    std::u16string productCode;
    std::array<std::u16string, 5> information;
    bool printerChosen = false;
};
Check checkProduct(const ProductEntry &e);
PrintCBProductStruct productRequest(std::u16string_view port, const ProductEntry &e, std::u16string_view count);

// ---- Donation ID set ("PCD") ----------------------------------------------------------
struct DonationEntry {
    std::u16string format;  // a name of the format-file list, "" when none is chosen
    std::u16string barCode, donation;
    bool printerChosen = false;
};
Check checkDonation(const DonationEntry &e);
PrintCBDonationIDStruct donationRequest(std::u16string_view port, const DonationEntry &e);

// ---- Expiration ("PCE") ---------------------------------------------------------------
Check checkExpiration(std::u16string_view eyeReadable, bool printerChosen);
PrintCBExpirationDateStruct expirationRequest(std::u16string_view port, std::u16string_view eyeReadable,
                                              std::u16string_view barCoded, std::u16string_view count);

}  // namespace cv::client::codabar
