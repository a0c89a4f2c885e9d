/*
 * Runs the product searches behind the finder windows and returns the rows their lists show. A
 * search by key asks FindProductCodes for codes, drops the skipped codes, then asks
 * GetProductInfoList for their records. A fetch by code or by licence goes straight to
 * GetProductInfoList. When the first reply row is marked "ERROR", the result collapses to that one
 * row, or to the box text when the code search fails.
 */
#include "client/admin/core/product_search.h"

#include <algorithm>

#include "client/link/list_requests.h"
#include "client/link/requests.h"

namespace cv::client {
namespace {

const std::u16string kErrorCell = u"ERROR";

}  // namespace

bool isProductRow(const TStringArray &row) { return !row.empty() && !row[0].empty() && row[0] != kErrorCell; }

TStringArray productLines(const TStringArray2D &rows) {
    TStringArray lines;
    for (const TStringArray &row : rows) {
        if (isProductRow(row)) {
            lines.push_back(productLine(row));
        } else if (!row.empty() && row[0] == kErrorCell) {
            // An error row contributes its field 1 text as a list line; empty rows contribute
            // nothing.
            lines.push_back(productField(row, 1));
        }
    }
    return lines;
}

TStringArray2D fetchProduct(std::u16string_view code) {
    TStringArray2D rows = GetProductInfoList({{std::u16string(code), u""}});
    // Only the error row is kept, so callers see either records or a single error row.
    if (!rows.empty() && rows[0][0] == kErrorCell) return {rows[0]};
    return rows;
}

ProductRows searchProducts(std::u16string_view key, const TStringArray &skipCodes) {
    ProductRows out;
    TStringArray2D found = FindProductCodes(key);
    if (found.empty()) return out;
    if (found[0][0] == kErrorCell) {
        out.box = productField(found[0], 1);
        return out;
    }
    TStringArray2D codes;
    for (const TStringArray &row : found)
        if (std::find(skipCodes.begin(), skipCodes.end(), row[0]) == skipCodes.end()) codes.push_back(row);
    // A list that holds only the ">MORE" row counts as nothing found, so no records are fetched.
    if (codes.empty() || (codes.size() == 1 && codes[0][0] == u">MORE")) return out;
    TStringArray2D rows = GetProductInfoList(codes);
    if (!rows.empty() && rows[0][0] == kErrorCell) rows.resize(1);
    out.rows = std::move(rows);
    return out;
}

ProductRows plainSearch(const AttributeLists &lists, const KeyChoice &choice, bool firstCategoryChosen) {
    if (firstCategoryChosen) return {{}, std::u16string(kSelectCategory)};
    return searchProducts(buildSearchKey(lists, choice));
}

bool licensedKeyMatches(const KeyParts &chosen, std::u16string_view storedKey) {
    // The code that stands for "any" in each part; category and modifier
    // have none.
    static constexpr std::array<std::u16string_view, kAttributeLists> kAny = {u"", u"", u"??", u"?", u"??", u"?", u"?"};
    const KeyParts stored = cutKey(storedKey);
    for (size_t i = 0; i < kAttributeLists; ++i) {
        const std::u16string &code = chosen.codes[i];
        const bool any = !kAny[i].empty() && code == kAny[i];
        if (!any && upperCase(code) != upperCase(stored.codes[i])) return false;
    }
    return upperCase(chosen.digit) == upperCase(stored.digit);
}

TStringArray2D licensedSearch(const KeyParts &chosen, const TStringArray2D &licenseRows,
                              std::u16string_view worldCode) {
    TStringArray2D codes;
    for (const TStringArray &row : licenseRows)
        if (row.size() > 1 && !row[0].empty() && upperCase(row[0]) == upperCase(worldCode))
            codes.push_back({row[1], u""});
    if (codes.empty()) return {};
    TStringArray2D records = GetProductInfoList(codes);
    if (!records.empty() && records[0][0] == kErrorCell) return {records[0]};
    TStringArray2D kept;
    for (const TStringArray &row : records)
        if (isProductRow(row) && licensedKeyMatches(chosen, productField(row, kProdSearchKey))) kept.push_back(row);
    return kept;
}

}  // namespace cv::client
