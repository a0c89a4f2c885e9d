#pragma once
// The rules of the additional label dialogs, free of widgets: the unit ID
// set's check character and checks, the parameter block of a label format
// file and the values a wristband or custom label sends, the date length of
// the intended-recipient label and the match-unit label's number checks.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/labels/core/codabar_rules.h"
#include "client/link/session.h"

namespace cv::client::additional {

using codabar::Check;
using codabar::Problem;

// ---- Unit ID set --------------------------------------------------------

inline constexpr std::u16string_view kFinShort =
    u"The Facilty Identification Number entered is invalid. It must contain 5 digits.";
inline constexpr std::u16string_view kYearShort = u"The Collection Year entered is invalid. It must contain 2 digits.";
inline constexpr std::u16string_view kSerialShort =
    u"The Serial Number entered is invalid. It must contain 6 digits.";

struct UnitEntry {
    std::u16string format;  // chosen format file ("" when none)
    std::u16string fin, year, serial;
    bool printer = false;
};
// The ISO 7064 MOD 37-2 character of fin + year + serial; "" while any of
// them is incomplete, so that a character for another number is never shown
// or sent.
std::u16string unitCheckChar(std::u16string_view fin, std::u16string_view year, std::u16string_view serial);
// "Print"'s checks in order: format, each field entered, each field whole,
// printer.
Check checkUnit(const UnitEntry &e);
PrintUnitIDStruct unitRequest(const std::u16string &port, const UnitEntry &e, bool withCheckChar);

// ---- Format files -------------------------------------------------------

inline constexpr int kDescriptionLength = 20;
inline constexpr int kWristbandRows = 8;
inline constexpr int kCustomRows = 100;
inline constexpr size_t kCustomDataLength = 2000;

struct Parameter {
    int number = 0;
    std::u16string description;
};
// The parameter block of a format file's text, sorted by number (equal
// numbers in file order).
std::vector<Parameter> parseParameterBlock(std::string_view text);
// The description column of a grid of rows rows: each cut to 20 characters.
std::vector<std::u16string> gridDescriptions(const std::vector<Parameter> &params, int rows);
// The values joined with "|", rows values (missing ones empty).
std::u16string wbData(const std::vector<std::u16string> &values, int rows);
// A value holding "|" or the double quote would break the request: refused,
// naming its row (1-based); a custom label's data over 2,000 characters too.
// A value holding the tilde is refused as any print field's
// (printFieldRefusal), naming its row by its name in rowNames (the grid's
// description), or as "Row n" where it has none.
std::optional<std::u16string> checkValues(const std::vector<std::u16string> &values, size_t maxData,
                                          const std::vector<std::u16string> &rowNames = {});

// ---- Intended recipient -------------------------------------------------

inline constexpr int kDateLength = 11;
inline constexpr std::u16string_view kBirthDateTooLong =
    u"The Birth Date can not be longer than 11 characters. Please select a different format.";
inline constexpr std::u16string_view kCollectionDateTooLong =
    u"The Collection Date can not be longer than 11 characters. Please select a different format.";

// ---- Match unit ---------------------------------------------------------

inline constexpr std::u16string_view kDinNotValid = u" is not a valid Donation Identification Number.";
inline constexpr std::u16string_view kDinShort =
    u"The Donation Identification Number must contain 15 or 16 characters.";
inline constexpr std::u16string_view kProductNotValid = u" is not a valid Product Code.";
inline constexpr int kMatchPatientName = 36;

// The message for a donation identification number on leaving it, nullopt
// when it passes (empty passes).
std::optional<std::u16string> checkMatchDin(std::u16string_view din);
std::optional<std::u16string> checkMatchProduct(std::u16string_view code);

// ---- Wallet ID card -----------------------------------------------------

inline constexpr std::u16string_view kBloodTypeMissing =
    u"A Donor Blood Type must be selected. Choose N/A to print the card without one.";
// The message for a text that names no row of the list: kBloodTypeMissing
// for none, else one naming the text.
std::u16string bloodTypeRefusal(std::u16string_view typed);
// The code (column 0) of the blood-type row whose text (column 1) the combo
// box's text names: equal without regard to letter case or to blanks around
// it, the last such row as lookUpValue takes it.  nullopt when it names none,
// and for an empty text: the card is then refused, since it would print
// without the group the operator meant.  "N/A" names the row of code "",
// the one way to print a card without a group.
std::optional<std::u16string> walletBloodTypeCode(const TStringArray2D &rows, std::u16string_view typed);

}  // namespace cv::client::additional
