/*
 * Wraps the generic row requests for the "License" table: it reads every row over two fixed
 * columns, picks out one facility's product codes from those rows, and adds or deletes a single
 * row.
 */
#include "client/admin/core/licences.h"

#include "client/admin/core/facilities.h"
#include "client/link/list_requests.h"
#include "client/link/requests.h"

namespace cv::client {
namespace {

// Every request here sends the columns in this order, so the values are always the world code
// first and then the product code.
const TStringArray kLicenceColumns{u"FacWrldCode", u"ProdCode"};

}  // namespace

TStringArray2D readLicences() { return GetTableRows(u"License", kLicenceColumns, {u"00", u"00"}, {0, 1}); }

// An empty worldCode gives no codes. Otherwise the match ignores letter case. Rows that are short,
// that are an error row or that have an empty product code are skipped, and duplicates stay in row
// order.
TStringArray licensedCodes(const TStringArray2D &licenseRows, std::u16string_view worldCode) {
    TStringArray codes;
    if (worldCode.empty()) return codes;
    const std::u16string wanted = upperCase(worldCode);
    for (const TStringArray &row : licenseRows)
        if (row.size() > 1 && row[0] != kError && upperCase(row[0]) == wanted && !row[1].empty())
            codes.push_back(row[1]);
    return codes;
}

std::u16string addLicence(std::u16string_view worldCode, std::u16string_view productCode) {
    return rowRequestError(AddTableRow(u"License", kLicenceColumns, {std::u16string(worldCode), std::u16string(productCode)}));
}

std::u16string deleteLicence(std::u16string_view worldCode, std::u16string_view productCode) {
    return rowRequestError(
        DeleteTableRow(u"License", kLicenceColumns, {std::u16string(worldCode), std::u16string(productCode)}));
}

}  // namespace cv::client
