/*
 * Reads label and session data again after a maintenance window of the main menu closes, chosen by
 * that menu item's MenuAfter value: the processing facility's row from the stored facilities, the
 * licence rows, or the current product's record.
 */
#include "client/main/menu_refresh.h"

#include "client/link/list_requests.h"
#include "client/model/label_preview_core.h"
#include "client/link/requests.h"

namespace cv::client {

void refreshAfterMenuDialog(MenuAfter after, LabelState &label, SessionData &session) {
    if (after == MenuAfter::kFacility) {
        const TStringArray2D rows = readFacilityRows();
        // Without a processing facility code, or with no rows or an empty first cell, gProcFacRow
        // keeps what it had.
        if (label.gProcFacCode.empty() || rows.empty() || rows[0].empty() || rows[0][0].empty()) return;
        // The last row of exactly that code, as wide as the first row.
        for (const TStringArray &row : rows)
            if (!row.empty() && row[0] == label.gProcFacCode) {
                label.gProcFacRow = row;
                // Pads a shorter row with empty strings and cuts a longer one, so the row always
                // has the first row's column count.
                label.gProcFacRow.resize(rows[0].size());
            }
    } else if (after == MenuAfter::kLicences) {
        // Replaces the whole licence list in the session with what this read returns.
        session.gLicenseRows = GetTableRows(u"License", {u"FacWrldCode", u"ProdCode"}, {u"00", u"00"}, {0, 1});
    } else if (after == MenuAfter::kProduct) {
        rereadCurrentProduct(label);
    }
}

bool rereadCurrentProduct(LabelState &label) {
    if (label.gProductCode.empty()) return false;
    const TStringArray2D rows = GetProductInfoList({{label.gProductCode}});
    // A reply whose first cell is kError counts as a failed read, so gProductRec and
    // gProdTestMessage stay as they were.
    if (rows.empty() || rows[0].empty() || rows[0][0] == kError) return false;
    label.gProductRec = {rows[0]};
    // Column 9 is the record's TestMessage.
    label.gProdTestMessage = rows[0].size() > 9 ? rows[0][9] : std::u16string();
    return true;
}

}  // namespace cv::client
