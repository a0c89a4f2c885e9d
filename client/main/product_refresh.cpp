/*
 * Rereads the current product by code into the label's record and test message.
 */
#include "client/main/product_refresh.h"

#include "client/link/list_requests.h"
#include "client/link/requests.h"

namespace cv::client {

bool rereadCurrentProduct(LabelState &label) {
    if (label.gProductCode.empty()) return false;
    const TStringArray2D rows = GetProductInfoList({{label.gProductCode}});
    // An empty answer or a kError first cell is a failed read, and nothing is changed.
    if (rows.empty() || rows[0].empty() || rows[0][0] == kError) return false;
    label.gProductRec = {rows[0]};
    // Column 9 is the record's TestMessage.
    label.gProdTestMessage = rows[0].size() > 9 ? rows[0][9] : std::u16string();
    return true;
}

}  // namespace cv::client
