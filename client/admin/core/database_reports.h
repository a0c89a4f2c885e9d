#pragma once
// The database report window, widget-free: the five reference lists it
// reads (current and older product tables, facilities, the products
// licensed to one facility, the N codes with their label texts), the range
// of codes typed into its edits, the grid rows it shows and the rows of
// the report connections "Database", "Database2" and "Database3".
//
// Reads go through DatabaseReader, so that a test can hand in tables; the
// window uses serverDatabaseReader().  A table read comes back as the
// request layer gives it: an "ERROR" row 0 on failure, rows with an empty
// first cell when nothing was found.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/admin/core/report_layout.h"
#include "client/link/containers.h"

namespace cv::client {

// A long report value in two lines.
struct SplitText {
    std::u16string first, second;
};
// When text is longer than position: the first position characters plus
// those after them up to, not including, the first blank; the second part
// is everything after that blank ("" when there is none).  Otherwise the
// whole text and "".
SplitText splitAtBlank(std::u16string_view text, size_t position);
// The same, stopping at the first blank or "|"; a "|" stays at the end of
// the first part, a blank is dropped.
SplitText splitAtBlankOrBar(std::u16string_view text, size_t position);

// The entries of "Select a Database", in list order.
enum class DatabaseList : int { kNone = 0, kAltPCodes, kFacilities, kLicensed, kNCodes, kPCodes };
inline constexpr std::array<std::u16string_view, 6> kDatabaseListNames = {
    u"", u"Alternate Product Codes", u"Facility Information", u"Licensed Products", u"NCode List", u"Product Codes"};

inline constexpr std::u16string_view kNoAltPCodes = u"No data exists in the Alternate Product Code table.";
inline constexpr std::u16string_view kNoAltPCodesInRange =
    u"No data exists in the Alternate Product Code table for the range selected.";
inline constexpr std::u16string_view kNoPCodesInRange =
    u"No data exists in the Product Code table for the selected range.";
inline constexpr std::u16string_view kNoLicensedProducts = u"No Licensed Products exists for the selected Facility.";
inline constexpr std::u16string_view kNoDataInRange = u"No data exists for the range selected.";
inline constexpr std::u16string_view kSelectFacilityFirst = u"You must select a facility first";

// What a search says when the print server has no such table (a site
// without the older product table): "The Product Code table does not
// exist on this print server.", the table named as the operator knows it.
std::u16string missingTableMessage(std::u16string_view table);

// The ranges "All Codes" shows.
inline constexpr std::u16string_view kAllProductsFrom = u"A0000", kAllProductsTo = u"ZZZZZ";
inline constexpr std::u16string_view kAllNCodesFrom = u"1aaaa", kAllNCodesTo = u"N9999";
inline constexpr size_t kRangeCodeLength = 5;

// A range edit after a change: the text with every offending character
// removed and the letters in the edit's case; refused counts the removed
// characters (each plays the "Close" sound and moves the caret back one).
enum class RangeCodeKind { kProduct, kNCode };
struct RangeTyping {
    std::u16string text;
    int refused = 0;
};
// Product codes: an upper-case letter, then digits or upper-case letters
// (lower case typed becomes upper case).  N codes: "N" then digits, or "1"
// then "a"; a first "N" or "n" puts the edit in upper case, anything else
// in lower case.
RangeTyping typeRangeCode(RangeCodeKind kind, std::u16string_view text);

// Where the fields of a product row are.  The current table has fixed
// positions; the older one is mapped by name from its definition.  -1: the
// layout has no such column.
struct ProductColumns {
    int code = 0, searchKey = 1, description = 2, modifier = 3, componentClass = 4, additive = 5, attributes = 6,
        caution = 7, addAttributes = 8;
    struct Volume {
        int prompt = -1, low = -1, high = -1;
    };
    std::vector<Volume> volumes;
    int life = -1, lifeUnit = -1, requiredDate = -1;
};
// The 38 columns of "AltPCode".
ProductColumns currentProductColumns();
// The columns of a table definition as the server's "TDF" gives it (name
// line, one "column,type,width" a line, then the indexes); nullopt when the
// text defines no ICCBBAProdCode column.
std::optional<ProductColumns> productColumnsFromDefinition(std::u16string_view definition);
// The older product layout, for when its definition cannot be read: four
// volume groups, no RequiredDateCode.
ProductColumns olderProductColumns();

// What the window keeps of its reads: the rows of the last search per list
// (data rows only), the facility and "AnTable" rows read when it opened.
struct DatabaseTables {
    TStringArray2D altPCodes, pCodes, licensed, facilities, anTable;
    ProductColumns pCodeColumns = olderProductColumns();
    // N codes with their label texts: [code, description, short, long].
    TStringArray2D nCodes;
    std::u16string licensedFacility, licensedFacilityName;
};

// The table reads the window makes, replaceable by a test.
struct DatabaseReader {
    std::function<TStringArray2D(std::u16string_view table, const TStringArray &keyNames,
                                 const TStringArray &startValues, const TIntegerArray &keyColumns)>
        rows;
    std::function<TStringArray2D(std::u16string_view table, std::u16string_view keyName, std::u16string_view start,
                                 std::u16string_view end, int keyColumn)>
        range;
    std::function<TStringArray2D(const TStringArray2D &codes)> products;
    std::function<std::u16string(std::u16string_view table)> definition;
};
// The reads against the print server the session names.
DatabaseReader serverDatabaseReader();

// The box a search or a read ends with (none: it found rows).
enum class DatabaseBox { kNone, kInformation, kWarning, kError };
struct DatabaseOutcome {
    DatabaseBox box = DatabaseBox::kNone;
    std::u16string message;
    bool ok() const { return box == DatabaseBox::kNone; }
};

// An inclusive range of codes, compared character by character;
// nullopt: all codes.
struct CodeRange {
    std::u16string start, end;
};

// Each search replaces its table in tables when it succeeds; a licensed
// or N-code range without a hit empties it, any other failure keeps it.
DatabaseOutcome searchAltPCodes(const DatabaseReader &reader, const std::optional<CodeRange> &range,
                                DatabaseTables &tables);
DatabaseOutcome searchPCodes(const DatabaseReader &reader, const CodeRange &range, DatabaseTables &tables);
DatabaseOutcome searchLicensed(const DatabaseReader &reader, std::u16string_view facilityCode,
                               std::u16string_view facilityName, const std::optional<CodeRange> &range,
                               DatabaseTables &tables);
DatabaseOutcome searchNCodes(const DatabaseReader &reader, const std::optional<CodeRange> &range,
                             DatabaseTables &tables);
// The reads made when the window opens: "AnTable" (a failure leaves the
// intended-use lines out) and "Facility" (its failure is returned).
DatabaseOutcome readOpeningTables(const DatabaseReader &reader, DatabaseTables &tables);

// The grid's captions and rows of a list.
TStringArray gridCaptions(DatabaseList list);
TStringArray2D gridRows(DatabaseList list, const DatabaseTables &tables);

// One connection row of each report.
// "Database2": title, detailsDesc, details, unknownVolPrompt, rangeLow, rangeHigh.
TStringArray productReportRow(const TStringArray &row, const ProductColumns &columns, const TStringArray2D &anTable);
// "Database": title, detailsDesc, details.
TStringArray facilityReportRow(const TStringArray &row);
TStringArray nCodeReportRow(const TStringArray &row);
// "Database3": title, facilityCode, ICCBBACode, ProdDesc.
TStringArray licensedReportRow(std::u16string_view facilityCode, std::u16string_view facilityName,
                               const TStringArray &productRow);

// The report a list prints and its connection; nullopt for kNone.
struct DatabaseReport {
    std::u16string name;
    ReportData data;
    size_t rows = 0;
};
std::optional<DatabaseReport> databaseReport(DatabaseList list, const DatabaseTables &tables);

}  // namespace cv::client
