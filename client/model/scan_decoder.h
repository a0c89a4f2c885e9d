#pragma once
// A scan of ISBT 128 data structures into the label being composed.
//
// A scan is one line holding one or more data structures, each beginning
// with "=" or "&".  decodeScan cuts the line into structures, recognises
// each by its identifier, checks it and writes the label values it holds;
// a refused structure says why and leaves its values as they were (but a
// refused product code leaves the label without a product: the scan was
// to replace it), and the next structure is still decoded.  Widget-free: everything the decoding
// asks of the world (boxes, the print server, the lookup lists, the
// dialogs, today's date) goes through ScanPorts, so that the window, the
// cvscan tool and the tests each answer in their own way.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/link/containers.h"
#include "client/model/label_state.h"

namespace cv::client {

// The scanning options of the main window's menu and the session setting
// that names autologous donors on the label.
struct ScanOptions {
    bool promptDonationType = false;  // "Prompt for Unknown Intended Use on Scan"
    bool unknownIntUseROPCS = false;  // "Unknown Intended Use Resolved on Product Code Scan"
    bool autologousDonor = false;     // gAutologousDonor
};

enum class ScanBox { kError, kWarning, kInformation, kQuestion };

class ScanPorts {
public:
    virtual ~ScanPorts() = default;
    // A box with one OK button; with sound the sound "Close" plays first.
    virtual void message(ScanBox kind, bool sound, const std::u16string &text) = 0;
    // A box with Yes and No; true for Yes.
    virtual bool ask(ScanBox kind, bool sound, const std::u16string &text) = 0;
    // A refusal whose box tells a change of the label ("... the label has
    // no product now"): the change is made before the box is shown, and
    // once told it holds however the box is closed, whatever becomes of
    // the rest of the scan (the window's ports keep it when a log-out comes
    // under the box).
    using LabelChange = void (*)(LabelState &);
    virtual void refuseChanging(ScanBox kind, bool sound, const std::u16string &text, LabelChange change,
                                LabelState &label) {
        change(label);
        message(kind, sound, text);
    }
    // The product record of a five-character code (GetProductInfoList):
    // rows of 38 fields, or ["ERROR", message].
    virtual TStringArray2D productInfo(std::u16string_view code) = 0;
    // Every row of a print-server table keyed by "NCode" ("NCodes",
    // "SpcTst"); a failed read has "ERROR" in its first cell.
    virtual TStringArray2D tableRows(std::u16string_view table) = 0;
    // A lookup list below the client's "Data" folder; nullopt with *error
    // naming the file when it cannot be read.
    virtual std::optional<TStringArray2D> dataFile(std::u16string_view name, std::u16string *error) = 0;
    // The session's lists "ABORh\DonationType.txt" and "ABORh\ABORhGroups.txt".
    virtual const TStringArray2D &donationTypes() = 0;
    virtual const TStringArray2D &aboRhGroups() = 0;
    virtual std::chrono::sys_days today() = 0;
    // The product's special-statement questions: sets gStmtText,
    // gOtherStmtText and gAffQuestCode.
    virtual void promptSpecialStatements(LabelState &) = 0;
    // The modal dialogs: the intended-use prompt, the N-code editor (on
    // gNCode) and the test-message editor (on gTestCode).
    virtual void intendedUsePrompt(LabelState &) = 0;
    virtual void nCodeEdit(LabelState &) = 0;
    virtual void testMessage(LabelState &) = 0;
};

// The print-server and file side of the ports: GetProductInfoList,
// GetTableRows on "NCode" from "", the lists below gClientDir's "Data".
class ServerScanPorts : public ScanPorts {
public:
    TStringArray2D productInfo(std::u16string_view code) override;
    TStringArray2D tableRows(std::u16string_view table) override;
    std::optional<TStringArray2D> dataFile(std::u16string_view name, std::u16string *error) override;
};

// The structures of a scan: each "=" or "&" with the characters up to the
// next one (the last takes the rest).  Empty for a scan that does not begin
// with "=" or "&".
std::vector<std::u16string_view> scanStructures(std::u16string_view scan);

// The date of a scanned content cyyjjj (nine digits and more are not looked
// at): the year is today's thousands digit followed by cyy, one thousand
// less when today's hundreds digit is 0 and c is 9, one more when it is 9 and
// c is 0.  nullopt for day 000 or a day past the year's last.  text is
// "dd MON yyyy".
struct ScanDate {
    int year = 0, month = 0, day = 0;
    std::u16string text;
};
std::optional<ScanDate> scanDate(std::u16string_view cyyjjj, std::chrono::sys_days today);

// The product code structure's form: "=<", an upper-case letter, four digits
// or upper-case letters, a type-of-donation character, then two division
// characters ("0" or an upper-case letter, "0" or a lower-case letter).
bool productCodeValid(std::u16string_view s);

// A donation identification number structure: "=", the facility code's
// five characters (a first character, then four digits), the collection
// year's two digits, the serial number's six, and two flag digits or none.
// nullopt for any other text; the message names it as not valid.
struct DonationNumberParts {
    std::u16string facility, year, serial, flags;
};
std::optional<DonationNumberParts> donationNumberParts(std::u16string_view s);
std::u16string notADonationNumberMessage(std::u16string_view s);

// What a structure is by its data identifier (its first two characters),
// as decodeScan reads it and as the label windows that take scans read
// them.  kPassedOver: "=+", which the label takes nothing from.
enum class ScanKind {
    kDonationNumber,   // "=" and a digit or an upper-case letter
    kCollectionDate,   // "=*", "&*"
    kExpirationDate,   // "=>", "&>"
    kBloodGroup,       // "=%"
    kProduct,          // "=<"
    kNCode,            // "&("
    kRedCellAntigens,  // "=" and a backslash
    kHLA,              // "&{"
    kPassedOver,       // "=+"
    kUnknown,
};
ScanKind scanKind(std::u16string_view structure);

// Whether scan is one or more whole data structures, each of a kind
// decodeScan reads (kPassedOver is none) and of that kind's length:
// a donation number 16 characters, or 14 without its flags; a date 8
// ("=*", "=>": cyyjjj) or 12 (with hhmm); a blood group 6; a product code
// 10; an N-code 7; a red cell antigens or HLA structure 20.  The
// characters themselves are decodeScan's to check.
bool wholeStructures(std::u16string_view scan);

// Decodes every structure of scan into label; returns the number of
// structures ("=" and "&" counted), the window's gScanStructCount.
int decodeScan(std::u16string_view scan, const ScanOptions &options, LabelState &label, ScanPorts &ports);

// The single structures, for the callers that decode one at a time.
void decodeDonationNumber(std::u16string_view s, LabelState &label, ScanPorts &ports);
void decodeDate(std::u16string_view s, bool collection, LabelState &label, ScanPorts &ports);
void decodeBloodGroup(std::u16string_view s, const ScanOptions &options, LabelState &label, ScanPorts &ports);
void decodeProduct(std::u16string_view s, const ScanOptions &options, LabelState &label, ScanPorts &ports);
void decodeNCode(std::u16string_view s, LabelState &label, ScanPorts &ports);
void decodeRedCellAntigens(std::u16string_view s, LabelState &label, ScanPorts &ports);
void decodeHLA(std::u16string_view s, LabelState &label, ScanPorts &ports);

// The group row of a blood-group code g (the two characters after "=%")
// in "ABORh\ABORhGroups.txt" and the donation-type offset the code
// carries: a row whose code is g (offset 0); else a row offering offsets
// (column 3 "T") whose base letter code (column 10, a letter and the digit
// of offset 0) begins with g's letter, the offset being g's digit less the
// base digit; else, among the rows offering offsets without a base letter
// code, a letter-and-digit code of g's letter, or a two-digit code that g's
// number lies 4 below to 3 above.  Later rows win.  nullopt when none.
struct BloodGroupMatch {
    std::u16string code;  // column 1 of the row
    int offset = 0;
};
std::optional<BloodGroupMatch> matchBloodGroup(std::u16string_view g, const TStringArray2D &groups);
// What a blood-group structure s that no row reads says.
std::u16string notABloodGroupMessage(std::u16string_view s);

// The donation type of the label taken from the product code's type of
// donation (gDonTypeIntUseCode): gABOOffset emptied, gProdDonationType and
// gDonorTypeText set.
void donationTypeFromProduct(LabelState &label, const TStringArray2D &donationTypes, bool autologousDonor);
// gDonorTypeText from gDonationType.
void donorTypeFromGroup(LabelState &label, const TStringArray2D &donationTypes, bool autologousDonor);

// The lookup lists the special-testing scans read.
inline constexpr std::u16string_view kPos17_18List = u"SpecialTestDS12\\Pos17_18.txt";
inline constexpr std::u16string_view kHLAAList = u"SpecialTestDS14\\HLAA.txt";
inline constexpr std::u16string_view kHLABList = u"SpecialTestDS14\\HLAB.txt";

// What a product fetch that brings no record says (the server's own text
// for an unknown code).
inline constexpr std::u16string_view kProductNotFound = u"ERR(012) Can't find referenced product code";

// A refused product structure s ("=<" and the code) drops the label's
// product (dropProduct) and says so in an error box: text (the check's or
// the server's, as it is), then a line naming the code and saying what to
// do.
enum class ProductRefusal {
    kForm,       // not a product code's form
    kNotOnFile,  // the server has no such product
    kNotRead,    // the request failed
};
std::u16string productRefusedMessage(std::u16string_view s, ProductRefusal why, std::u16string_view text);

// The question asked for an N-code without a label text.
std::u16string noNCodeMessageQuestion(std::u16string_view code);

}  // namespace cv::client
