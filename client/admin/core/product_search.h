#pragma once
// The product searches of the finder windows and the pick-list
// maintenance: by code, by search key, and by search key among the
// products licensed for a facility.  Each answers the rows behind the
// window's product list (product records, or one error row whose text the
// list shows) and, where the window shows a box instead, its text.
#include <string>

#include "client/model/product_record.h"
#include "client/link/containers.h"

namespace cv::client {

inline constexpr std::u16string_view kSelectCategory = u"Please select a product category before searching.";
inline constexpr std::u16string_view kNoLicensedProducts = u"No licensed products exist for the selected facility.";
inline constexpr std::u16string_view kMustSelectProduct = u"You must select a product.";

struct ProductRows {
    TStringArray2D rows;   // records, one error row, or none
    std::u16string box;    // shown (information) when not empty; rows stay empty
};

// True for a row that is a product (not an error row, not an empty row).
bool isProductRow(const TStringArray &row);
// The lines of the product list: one per record; an error row shows its text.
TStringArray productLines(const TStringArray2D &rows);

// The record of one code ("GPD"): [record] or an error row.
TStringArray2D fetchProduct(std::u16string_view code);

// "FPM" with the key (padded with "?" to 12; 13 characters or more are
// refused without a request), then "GPD" for every code found.  A refused
// search gives its text as the box; a failed fetch its error row.
// skipCodes: codes left out before the fetch; when nothing is left no
// request is made and nothing is shown.
ProductRows searchProducts(std::u16string_view key, const TStringArray &skipCodes = {});

// The finder's plain search: with the category list's first row chosen it
// is refused without a request.
ProductRows plainSearch(const AttributeLists &lists, const KeyChoice &choice, bool firstCategoryChosen);

// True when a stored key passes the licensed filter for the chosen parts:
// category, modifier and digit always compared, the other parts unless
// their chosen code is "?"/"??"; letter case ignored.
bool licensedKeyMatches(const KeyParts &chosen, std::u16string_view storedKey);

// The licensed search: licence rows (FacWrldCode, ProdCode) of worldCode
// (ignoring case), their records fetched in licence-row order and kept when
// their key passes the filter.
TStringArray2D licensedSearch(const KeyParts &chosen, const TStringArray2D &licenseRows,
                              std::u16string_view worldCode);

}  // namespace cv::client
