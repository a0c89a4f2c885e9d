#pragma once
// What the on-screen label shows, worked out without widgets: the facility
// block, the eye-readable codes, the blood-group display and its Rh band,
// the reverse marks of red-cell-antigen texts, the date codes, the 2-D
// volume, the stacking of the upper 2-D section, the texts of the product
// and quadrant IV as runs of one size and weight, and the anchor of a turned
// caption.  The preview widgets (label_preview.h) only place these.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/link/containers.h"
#include "client/model/label_state.h"
#include "common/facility_lines.h"
#include "client/model/session_setup.h"

namespace cv::client {

// ---- texts -------------------------------------------------------------

// "|" as a line break (CR LF).
std::u16string withLineBreaks(std::u16string_view text);

// ---- facility ----------------------------------------------------------

// Columns of a "Facility" row.
enum FacilityColumn {
    kFacCode = 0,
    kFacName = 1,
    kFacCityStateZip = 2,
    kFacLicenseeName = 3,
    kFacLicenseeCityStateZip = 4,
    kFacRegistration = 5,
    kFacLicense = 6,
};

// The row of code in rows (case ignored; the last such row), nullopt when
// none.  An error row of a failed read finds nothing.
std::optional<TStringArray> facilityRow(const TStringArray2D &rows, std::u16string_view code);

// The licence test: true exactly when a License row holds the facility in
// column 0 and the product in column 1 (case ignored).  Without a product
// the flag is false; without a facility it keeps its value.
void updateLicenceFlag(bool &flag, const TStringArray2D &licenseRows, std::u16string_view facility,
                       std::u16string_view product);

// The lines of a facility's block as the label prints them (the rule of
// common/facility_lines.h), a name broken at lineLength characters: the
// linear face's kFacilityLine, the 2-D face's collection facility
// kFacilityLine2DCollection.  The licensee's lines and the licence number
// print only when licensed; the numbers as the print server's settings
// word them and leave them out.
std::vector<std::u16string> facilityLinesOf(const TStringArray &row, bool licensed, int lineLength,
                                            FacilityBlockKind kind);

struct FacilityBlock {
    std::u16string text;  // lines joined by CR LF
    int n = 0;            // the block's lines
};
// The collection facility block of a row (columns as FacilityColumn).
// leadingBlank: a block of fewer than 7 lines gets one CR LF in front.
FacilityBlock facilityBlock(const TStringArray &row, bool licensed, bool leadingBlank, int lineLength);

// The facility name lookup with its question: while the name is empty,
// ask(); true re-reads the rows (readRows) and looks up again; false ends
// with the rows as they are.  Returns the rows last read and the row found.
struct FacilityLookUp {
    TStringArray2D rows;
    TStringArray row;  // empty when no row with a name was found
};
FacilityLookUp lookUpFacility(std::u16string_view code, const std::function<TStringArray2D()> &readRows,
                              const std::function<bool()> &ask);
// "Facility" rows through the print server (GetTableRows from "00000").
TStringArray2D readFacilityRows();
inline constexpr std::u16string_view kFacilityQuestion =
    u"The facility does not exist in the database. Would you like to enter it?";

// The statement text of quadrant I and section 2: one CR LF in front when
// the facility block's n is 8 and the text holds fewer than 6 CR.
std::u16string statementText(std::u16string_view text, int n);

// ---- blood group -------------------------------------------------------

// The donation type's offset (column 2): empty or longer than two
// characters, or not a number after an optional "-", give 0.
int donationOffset(std::u16string_view text);
// The phenotype character: "0", the single AntiKCE row matching the three
// result indexes, or "U"/"V" for a Miltenberger result.
std::u16string phenotypeChar(const LabelState &s, const TStringArray2D &antiKCE);
// The eye-readable blood-group code: code (or the base letter code when the
// offset is not 0 and one is given), offset applied when offsetFlag is "T",
// then the phenotype character and "0".
std::u16string aboEyeReadable(std::u16string_view code, std::u16string_view letterCode,
                              std::u16string_view offsetFlag, int offset, std::u16string_view phenotype);
// The same for the label, as the library prints it: the group's row in
// groups, the donation type's offset; the phenotype character only where
// the printed code carries one (a group of one RhD type, not under the
// FDA's wording), else "0".  "" without a matching group row.
std::u16string aboEyeReadableFor(const LabelState &s, const SessionData &session);

struct RhBand {
    bool visible = false;
    std::u16string text;   // the sign dropped
    bool inverse = false;  // panel colour on black (anything but "+")
};
RhBand rhBand(std::u16string_view rhText, bool altEnabled, std::u16string_view altNeg,
              std::u16string_view altPos);

struct GroupText {
    std::u16string text;  // empty: hidden
    int pointSize = 0;
    bool narrow = false;  // Arial Narrow, else Arial
};

// The full faces whose group area the previews show: the linear label's
// quadrant II, the 2-D label's ABO/Rh section, and the 2-D transition
// label's quadrant II, whose DataMatrix symbol at its left leaves the
// pooled and wrapped groups' letters the part right of it.
enum class GroupFace { kLinear, k2D, kTransition };

// A group's letters as the full face prints them on a Zebra printer of
// 12 dots per mm: each line one text field of font height and width
// `^A<font>,heightDots,widthDots`, in the printer's reversed font
// (white on black, `^A1`) or its plain one (`^A0`).  Tops are in dots below
// the top of the face's group area.
struct GroupLetters {
    std::vector<std::u16string> lines;  // none: the row's printer code prints no such letters
    int heightDots = 0, widthDots = 0;
    std::vector<int> lineDots;          // each line's width as the printer's font prints it
    // Each line's left edge as the job places it (centred in the face's
    // block), from the left of the face's group area.
    std::vector<int> lineLeftDots;
    bool reversed = false;
    int topDots = 0, lineStepDots = 0;
    int rhTopDots = 0;  // where the Rh text's band begins
    // The Rh text's letters (^A0,h,w) and its band: the reversed block of
    // an RhD-negative group (as large for a positive one), its left edge
    // from the left of the face's group area.
    int rhHeightDots = 0, rhWidthDots = 0, rhBandDots = 0;
    int rhLeftDots = 0, rhBandWidthDots = 0;
};
// The letters of a row of the group list by its printer code (column 11,
// the library's blood type), as the formatters size them: the group of
// types 1 to 12 in large letters, the letter of a pooled group (83 to 86),
// "POOLED ABO" (87 to 90), each line of a special message (93 to 99);
// RhD-negative groups (1, 3, 5, 7) and "POOLED ABO" of 88 in the reversed
// font.  The sizes and places are the translated job's, a line wider than
// its block fitted to it by the printer font's widths as the Zebra
// translator fits it: a test prints every row of the shipped list on every
// full face and compares.
GroupLetters groupLetters(const TStringArray &groupRow, GroupFace face);

// What the blood-group area shows.  listed false: a kind the display does
// not know, the controls keep what they showed.  Where the label prints the
// group in its large letters (no intended use that prints it small), the
// letters replace the kind's picture and group text.
struct GroupDisplay {
    bool listed = false;
    bool picture = false, pooled = false, biohazard = false, rhBand = false;
    std::u16string pictureName;  // group or pooled picture file
    GroupText memo[4];           // Memo1 .. Memo4
    GroupLetters letters;
};
GroupDisplay groupDisplay(const TStringArray &groupRow, const TStringArray *donationRow,
                          GroupFace face = GroupFace::kLinear);

// The last row of table whose column equals key (case ignored); null when
// none.
const TStringArray *findRow(const TStringArray2D &table, int column, std::u16string_view key);

// A picture named in the group list: a plain file name inside folder
// ("Data/Images/ABO-Rh" below the client's directory).  nullopt for a name
// that is empty, holds a path separator or climbs out.
std::optional<std::string> groupPicturePath(std::u16string_view clientDir, std::u16string_view folder,
                                            std::u16string_view name);

// The donor-type text from the product's donation type (when
// gDonTypeIntUseCode is set; gProdDonationType follows it), with the
// "AUTOLOGOUS DONOR" rule when autologousRule.
void donorTypeFromProduct(LabelState &s, const TStringArray2D &donationTypes, bool autologousRule);
// The donor-type text from gDonationType, with the "AUTOLOGOUS DONOR" rule.
void donorTypeFromGroup(LabelState &s, const TStringArray2D &donationTypes);
// The donor line the full faces print for the group's and the product's
// donation types: "AUTOLOGOUS DONOR" when either is marked "AUTOLOGOUS"
// (column 4) and autologous donors are named (else "VOLUNTEER DONOR"),
// else "PAID DONOR" when either donor text (column 5) is paid, else the
// product's donor text, else the group's, else "VOLUNTEER DONOR".
std::u16string printedDonorText(const LabelState &s, const TStringArray2D &donationTypes);
// The product's short donation text after its eye-readable code (column 4
// of its donation type), which prints under the FDA's wording only.
std::u16string donationShortText(const LabelState &s, const TStringArray2D &donationTypes);
// The product carries a caution code: the full faces then print the
// collection date with its bar code in place of the statements and the
// donor type.
bool cautionCoded(const LabelState &s);
// "Unknown Intended Use Resolved on Product Code Scan" without the prompt:
// the product's donation type becomes the group's.
void resolveIntendedUse(LabelState &s, bool resolveOnProduct, bool promptDonationType);

// ---- product -----------------------------------------------------------

// The product's eye-readable code: code, the type-of-donation character
// ("!" shown as "V") and the two division characters ("00" undivided).
std::u16string productEyeReadable(const LabelState &s);
// gDonTypeIntUseCode from the product's (or the group's) donation type.
void updateIntendedUseCode(LabelState &s, const TStringArray2D &donationTypes);
bool dividedUnit(const LabelState &s);  // divided with a first division other than "0"

struct TextRun {
    std::u16string text;  // "\n" breaks a line
    int pointSize = 7;
    bool bold = false;
    bool reverse = false;  // white on black
};
using TextRuns = std::vector<TextRun>;

// Quadrant III's product texts.
TextRuns productRuns(const LabelState &s, bool fdaAuthority);
// The upper 2-D section's product block: "Product: ", the eye-readable
// code and the donation type's short text, then the product lines.
TextRuns productRuns2D(const LabelState &s, std::u16string_view shortText);

struct Volume2D {
    std::u16string volume;  // empty when the text begins with none
    std::u16string rest;
};
// The upper 2-D section's volume: a text with "mL" at positions 1 to 7, or
// beginning with "Approx", gives up to and including that "mL"; the rest
// begins upper-case, a "|" among its first 12 characters becomes a blank.
Volume2D splitVolume2D(std::u16string_view text);
// The additional text t of the upper 2-D section before the volume split.
std::u16string additionalText2D(const LabelState &s, bool fdaAuthority);

// Tops of the upper 2-D section's right column: taller when a group text
// memo is shown.
struct Section1Tops {
    int expirationShape, expirationDesc, expirationDate, product2, volume;
};
Section1Tops section1Tops(bool tallGroup);

// ---- quadrant IV -------------------------------------------------------

// The expiration code under its bar code: with a time the code (its first
// six digits outside the US format); a date alone gets "2359" in the US
// format.
std::u16string expirationCodeText(std::u16string_view code, bool timeSet, bool usFormat);
// 1-based positions of the characters drawn reversed: lone "c", "k", "s"
// and a "+" or "-" right after one.
std::vector<int> reverseMarks(std::u16string_view text);
// Runs of a text with its reverse marks (marked characters Tahoma-sized 8).
TextRuns markedRuns(std::u16string_view text, int pointSize, bool bold);
// The default test text of a red-cell-antigen structure from the rows of
// "DS12TestText" ("" after a failed read: no partial text, no error row).
// With kIgnored the text comes even where the table's UseBuilder switched
// default texts off ("Get Default Message").
enum class DS12Switch { kFollowed, kIgnored };
std::u16string ds12TextFromRows(const TStringArray2D &rows, std::u16string_view code,
                                DS12Switch useBuilder = DS12Switch::kFollowed);
// The same read through the print server, following the switch or not.
std::u16string readDS12DefaultText(std::u16string_view code);
std::u16string readDS12TextWhateverTheSwitch(std::u16string_view code);
// Steps 1 and 2 of quadrant IV: the default text when due, then the
// message (test message, else the product's).
std::u16string testMessage(LabelState &s, const std::function<std::u16string(std::u16string_view)> &defaultText);
// Whether the label carries the processing facility: a facility chosen and
// named.  Its legend prints only with it, as the block's first line.
bool processingFacilityPrinted(const LabelState &s);
// Processing facility lines (quadrant IV and section 3): the legend, then
// the facility's lines as both faces print them (facilityLinesOf at
// kFacilityLine); none while no facility is printed.  small: the
// quadrant's small edit, in smaller letters for a long licensee.
TextRuns processingRuns(LabelState &s, const TStringArray2D &licenseRows, int pointSize, bool small);

// ---- turned captions ----------------------------------------------------

struct Anchor {
    int x, y;
};
// Where a caption of tw x th turned by angle (0, 45, ... 315) starts in a
// w x h control.
Anchor rotatedAnchor(int angle, int w, int h, int tw, int th);

}  // namespace cv::client
