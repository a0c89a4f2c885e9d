#pragma once
// The rules of the donation-number and collection-date dialog, widget-free:
// which characters each part accepts, the check character, the ISBT 128
// date codes and texts, the facility panes and what "OK" writes.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/link/containers.h"
#include "client/model/label_state.h"

namespace cv::client::din {

// The clock the entry dialogs read for "today" and "now"; tests replace it.
std::function<LocalNow()> &entryClock();

// Whether c may stand at 0-based position pos of the facility
// identification number: first a digit 1-9 or a letter other than "O",
// then digits.  Lower-case letters count as their upper case (the edit
// shows them so).
bool facilityCharAccepted(int pos, char16_t c);
// A one-digit year gets a "0" in front ("7" becomes "07").
std::u16string padYear(const std::u16string &year);
// The check character of facility + year + serial (13 characters from the
// first); "" when nothing is entered.
std::u16string checkCharacter(const std::u16string &facility, const std::u16string &year,
                              const std::u16string &serial);

// Which collection or expiration date the label carries.
enum class DateKind { kNone, kDateOnly, kDateTime };
struct DateChoice {
    DateKind kind = DateKind::kNone;
    std::chrono::sys_days date{};
    std::chrono::minutes time{};
};
// "yyyjjj" or "yyyjjjhhmm": the last three digits of the year, the day of
// the year in three digits and for kDateTime the hour and minute.
std::u16string dateCode(const DateChoice &d);
// "dd MON yyyy" or "dd MON yyyy hh:mm", month names in English.
std::u16string dateText(const DateChoice &d);

// The label's date values a date choice writes (collection or expiration).
struct DateFields {
    bool &timeSet, &dateOnly;
    std::u16string &code, &text;
    std::chrono::sys_days &date;
    std::chrono::minutes &time;
};
DateFields collectionFields(LabelState &s);
DateFields expirationFields(LabelState &s);
// kNone clears both flags and keeps the code, text and values.
void writeDate(const DateChoice &d, const DateFields &f);
// The choice the label holds (to restore a dialog's option and pickers).
DateChoice readDate(const DateFields &f);

// A facility or holder name as the facility panes show it: lines of at
// most kPaneNameLine characters, broken at its "|" and between words as
// the label breaks a name (common wrapLine), so that a long name keeps the
// dialog narrow enough for the screen at any scale; at least one line.
inline constexpr int kPaneNameLine = 30;
std::vector<std::u16string> nameLines(const std::u16string &name);

// The two facility panes, line by line.  row: CollFacWrldCode,
// PrimaryFacilityName, PrimaryCityStateZip, LicHldrName,
// LicHldrCityStateZip, RegistrationNo, LicenseNo.
struct FacilityPanes {
    std::u16string labels, values;
};
std::u16string initialLabelsPane();
FacilityPanes facilityPanes(const TStringArray &row);
// Labels pane for a one-line facility (after a miss or an empty edit).
std::u16string oneLineLabelsPane();

// The facility list's row of a world code (exact, the last equal row);
// nullopt for none, an empty list or a failed read.
std::optional<TStringArray> findFacility(const TStringArray2D &list, const std::u16string &code);
bool listUsable(const TStringArray2D &list);
bool listEmpty(const TStringArray2D &list);

// What the dialog holds when "OK" is pressed.
struct DinEntry {
    std::u16string facility, year, serial, flags;
    bool includeCheck = true;
    bool includeFda = false;
    DateChoice date;
};
enum class DinField { kFacility, kYear, kSerial, kFlags };
struct DinProblem {
    DinField field;
    std::u16string message;  // empty: the sound "Close" only
};
// "OK": repeats the checks made on leaving the edits, then writes the DIN,
// the collection values and the two check boxes.  A problem writes nothing.
std::optional<DinProblem> acceptDin(const DinEntry &e, const TStringArray2D &facilities, LabelState &s);

inline constexpr std::u16string_view kFacilityFiveDigits =
    u"The Facility Identification Number must be five digits long.";
inline constexpr std::u16string_view kFacilityMissing = u"The Facility does not exist.";
inline constexpr std::u16string_view kSerialSixDigits = u"The Serial Number must be 6 digits long.";
inline constexpr std::u16string_view kIdentificationEmpty = u"The Identification Number must be entered.";
inline constexpr std::u16string_view kYearEmpty = u"The Collection Year must be entered.";
inline constexpr std::u16string_view kNoFacilities =
    u"The facility database does not have any entries. Would you like to open up the Facility Maintenance "
    u"screen?";

}  // namespace cv::client::din
