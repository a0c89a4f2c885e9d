#pragma once
// The label being composed, printed as one of the ten full-face and partial
// label types on a chosen printer; and the printer list, offsets and label
// count of the main window's left panel.  Widget-free: the panel passes the
// texts its controls hold, tests drive it against a scripted or a real
// print server.
//
// A print, in this order:
//   no printer chosen           -> kNoPrinter, nothing sent
//   the type's data check fails -> kNothingToPrint, nothing sent; the
//                                  message says what the label lacks (a
//                                  "Product" label without a product
//                                  included: the print server would refuse
//                                  its empty code)
//   a date the product requires is missing from a type that carries it
//                               -> kMissingDate, nothing sent; the message
//                                  names the date
//   the split volume is added to gProductRec (types with the product group)
//   the fields are filled, each variable volume asked through askVolume;
//   a prompt left unanswered (closed, or dropped by the idle time-out)
//                               -> kCancelled, nothing sent
//   the fields go to the type's verb, whose table lays out what it sends;
//   the split volume is taken out of gProductRec again however the print
//   ends.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "client/link/containers.h"
#include "client/link/requests.h"
#include "client/model/label_state.h"
#include "client/model/session_setup.h"

namespace cv::client {

// ---- Printers and offsets ---------------------------------------------------

// The ports of a label form code (column 6 compared as text).  A port list
// that failed (an "ERROR" row) or holds no port gives no row, so that
// nothing can be chosen from it.
TStringArray2D printersOfForm(const TStringArray2D &portList, std::u16string_view formCode);
// The printer descriptions (column 2) of those rows, in port order.
TStringArray printerNames(const TStringArray2D &ports);
// Every printer's description of a whole port list, whatever its form
// code; none of a list that failed.
TStringArray everyPrinterName(const TStringArray2D &portList);
// The port number (column 0) of the printer described so, letter case
// ignored, last match; "" when none.
std::u16string portOfPrinter(const TStringArray2D &ports, std::u16string_view description);

struct PortOffsets {
    std::u16string x, y;
};
// Columns 1 and 2 of the port's row of the offset list; empty when the port
// has none or the list failed.
PortOffsets offsetsOfPort(const TStringArray2D &offsetList, std::u16string_view port);

// "Set": both texts must pass checkDecimalRange again (leaving an edit can be
// bypassed, by pressing "Set" with the keyboard's access key for one).
enum class OffsetEdit { kNone, kX, kY };
OffsetEdit firstBadOffset(std::u16string_view x, std::u16string_view y);
// The "SXY" record: an empty offset is sent as "0"; an empty port as it is
// (the server refuses it).
PortStruct offsetsRecord(std::u16string_view port, std::u16string_view x, std::u16string_view y);

// ---- Number of labels ------------------------------------------------------

// The most labels one print makes: 9999, four digits.
inline constexpr size_t kCountDigits = 4;
struct LabelCount {
    std::u16string edit;  // what the edit shows after "Print"
    std::u16string sent;  // NmbrOfLbls: one to four digits; "" when refused
    bool refused() const { return sent.empty(); }
};
// Leading zeros dropped ("0012" and "00001" show "12" and "1"); an empty
// edit sends "1".  In scan mode the edit may hold other characters: only
// its digits count.  A count of zero ("0", "0000") or above 9999 ("10000")
// is refused, never cut: the edit keeps what it holds and nothing is sent
// (countRangeMessage).
LabelCount normaliseCount(std::u16string_view text);
// The refusal of a count out of range in the edit of that caption ("Number
// of Labels", the wallet card's "Number of Cards").
std::u16string countRangeMessage(std::u16string_view caption);

// ---- Field rules -----------------------------------------------------------

// A code of an identifier and 18 characters is sent whole with its
// ISO 7064 MOD 37-2 check character over the 18; any other loses its
// two-character identifier.
std::u16string testCodeField(std::u16string_view testCode);

struct DateFields {
    std::u16string month, day, year, hour, minute, timeFlag;
};
// The collection date as shown: none under a product that carries none.
DateFields collectionFields(const LabelState &label);
// A date without time gets 23:59 in the US date-time format.
DateFields expirationFields(const LabelState &label, bool usDateTimeFormat);

// Facility, year, sequence number, flag characters and check character
// joined; empty without a sequence number.
std::u16string unitNumber(const LabelState &label);
// The two division characters when divided, else "00".
std::u16string unitDivCode(const LabelState &label);

// ---- Label types -----------------------------------------------------------

enum class PrintType {
    kABORh,
    kABORhDateTime,
    kDate,
    kFacility,
    kFacilityProd,
    kFullFace,
    kFullFace2D,
    kFullFace2DTrans,
    kProduct,
    kProductDate,
};
// The type of a label-type name; nullopt for any other text.
std::optional<PrintType> printTypeNamed(std::u16string_view name);
std::u16string_view verbOf(PrintType type);

// The test message quadrant IV and 2-D section 3 show: the operator's (or
// the red-cell-antigen default text the screen built), else the product's
// default test message.
std::u16string shownTestMessage(const LabelState &label);

// The dates the product requires that the label lacks, of those the type
// carries (a "Product" label carries no date; "Date & Time" only the
// expiration date).
MissingDates missingDatesFor(PrintType type, const LabelState &label);
// "Product E0004 requires a Collection Date, which the label lacks. Enter it
// before printing."
std::u16string missingDatesMessage(const MissingDates &missing, std::u16string_view productCode);

// Whether a divided unit of the current product needs its split volume.
bool splitApplies(const LabelState &label, PrintType type);

inline constexpr std::u16string_view kSplitVolumeCode = u"2";
inline constexpr std::u16string_view kSplitVolumePrompt = u"Split volume in mLs";

// Adds the split volume as the first unused volume group of gProductRec
// for its lifetime and takes it out again when it ends, however the print
// ends.  Does nothing when no split applies or every group is in use.
class SplitVolume {
public:
    SplitVolume(LabelState &label, bool applies);
    ~SplitVolume();
    SplitVolume(const SplitVolume &) = delete;
    SplitVolume &operator=(const SplitVolume &) = delete;
    // Record index of the added group's code; 0 when none was added.
    int codeColumn() const { return column_; }

private:
    LabelState &label_;
    int column_ = 0;
};

// Asks the operator the value of the volume group whose code column is in
// gUnknownVolumeField and leaves it in gUnknownVolume.  False when the
// operator gave no answer (the prompt was closed or the idle time-out
// dropped it): the print is cancelled, since whoever logs in next did not
// ask for it.
using AskVolume = std::function<bool(LabelState &)>;

struct PrintInputs {
    PrintInputs(LabelState &l, const SessionData &s, const TStringArray2D &facilities)
        : label(l), session(s), facilityRows(facilities) {}
    LabelState &label;
    const SessionData &session;
    // Rows of table "Facility" (the collection facility's row is taken
    // from them).
    const TStringArray2D &facilityRows;
    bool usDateTimeFormat = false;
    std::u16string printer;  // the chosen printer's description; "" none
    std::u16string count;    // NmbrOfLbls as normaliseCount gives it
    AskVolume askVolume;
    // Sends the request once every field is filled (sendPrintRequest when
    // not set): a window waits for it without blocking its painting.
    std::function<std::u16string(std::u16string_view verb, const NamedFields &, const RequestMessages &)> send;
};

// Every field the type's record carries, by name, as it will be sent.  Asks
// the variable volumes (the split volume must be in place); nullopt when a
// volume was left unanswered.
std::optional<NamedFields> printFields(PrintType type, PrintInputs &in);

inline constexpr std::u16string_view kNoPrinterMessage = u"A Printer must be selected";

enum class PrintStatus { kNoPrinter, kNothingToPrint, kMissingDate, kCancelled, kSent };
struct PrintOutcome {
    PrintStatus status = PrintStatus::kNothingToPrint;
    // The sender's result when sent ("ACK" printed); the message of
    // kNoPrinter, kNothingToPrint and kMissingDate.
    std::u16string result;
};
PrintOutcome printLabel(PrintType type, PrintInputs &in);

}  // namespace cv::client
