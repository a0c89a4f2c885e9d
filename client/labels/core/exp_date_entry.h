#pragma once
// The rules of the expiration, processing facility and product dialog,
// widget-free: which characters the product and facility edits keep, the
// product lines, the expiry checks, the legend list, the special-testing
// buttons and test message, and what "OK" and "Cancel" do to the label.
// Dates, date codes, texts and the facility panes are the donation-number
// dialog's (din_entry.h).
#include <optional>
#include <string>
#include <vector>

#include "client/model/special_statements.h"
#include "client/labels/core/din_entry.h"
#include "client/link/containers.h"
#include "client/model/label_state.h"

namespace cv::client::expdt {

// The characters of text that accept keeps, judged by their position in
// text as typed (before anything is removed: "12345" keeps "2345").
std::u16string keepByPosition(const std::u16string &text, bool (*accept)(int pos, char16_t c));
// Product code: an upper-case letter first, then digits or upper-case
// letters.  (The facility edit keeps din::facilityCharAccepted.)
bool productCharAccepted(int pos, char16_t c);

// The three product lines beside "Prod Code:", "Prod Desc:", "Exp. Period:":
// the code, the description and the life without leading zeros followed by
// its unit ("042", "D" reads "42D").
std::u16string productLines(const TStringArray &record);
// The record of a GetProductInfoList reply; nullopt when it holds none.
// An "ERROR" reply gives its text in *error.
std::optional<TStringArray> fetchedRecord(const TStringArray2D &reply, std::u16string *error);

// Expiry check of "OK" (only when the server's CheckExpDate is on): a date
// alone must lie after today, a date and time must not be earlier than now.
std::optional<std::u16string> expiryProblem(const din::DateChoice &d, const LocalNow &now);

// The legends of the list rows, ordered by column 0 as whole numbers
// (equal numbers keep their file order).
std::vector<std::u16string> sortedLegends(const TStringArray2D &rows);

// Which special-testing dialogs may be opened for the label's gTestType.
struct TestButtons {
    bool ds10, ds12, ds14, gen;
    bool operator==(const TestButtons &) const = default;
};
TestButtons testButtons(const std::u16string &testType);

// The test message memo ("|" shown as a line break).
enum class MemoForm {
    kActivation,  // the product's message, then the bar code and the test message
    kStructure,   // after an N-code, DS12 or DS14 dialog: without the product's message
    kGeneral,     // after the general dialog: the test message, else the product's
};
std::u16string testMemo(MemoForm form, const LabelState &s);
// "Clear Message": the test code, message, type and DS14 parts emptied,
// the default red-cell-antigen text switched off.
void clearTestMessage(LabelState &s);
// Facility "Clear": the processing facility code and every cell of its row.
void clearFacilityCells(LabelState &s);

// The values the special-testing dialogs may change, kept at activation
// and put back by "Cancel".
struct TestValues {
    std::u16string code, message, type;
    TStringArray ds14Parts;
    bool defaultMsgActive = false;
};
TestValues keepTestValues(const LabelState &s);
void restoreTestValues(const TestValues &v, LabelState &s);

// What the dialog holds when "OK" is pressed.
struct ExpEntry {
    std::u16string productCode;                // the edit
    std::optional<TStringArray> fetched;       // the record fetched for it
    std::u16string facility, legend;
    bool includeFda = false;
    din::DateChoice date;
};
enum class ExpField { kDate, kFacility, kLegend };
struct ExpProblem {
    ExpField field;
    std::u16string message;
};
struct ExpContext {
    const TStringArray2D &facilities;  // the "Facility" rows as read
    LocalNow now;
    bool checkExpDate = false;
    const StatementTables &statements;
    StatementQuestions &questions;
};
// "OK": the expiry check, the checks of leaving the facility edit and the
// legend's double quote first; a problem writes nothing.  Then the product
// (a changed code becomes current and asks its statement questions; with no
// current product only gEnteredProductCode), the processing facility, the
// expiration, and a test message equal to the product's own is dropped.
std::optional<ExpProblem> acceptExp(const ExpEntry &e, const ExpContext &c, LabelState &s);

inline constexpr std::u16string_view kExpiredDate = u"The selected date indicates the product has already expired.";
inline constexpr std::u16string_view kExpiredDateTime =
    u"The selected date and time indicates the product has already expired.";
inline constexpr std::u16string_view kLegendFile = u"ExpDateTime\\ProcessingLegend.txt";

}  // namespace cv::client::expdt
