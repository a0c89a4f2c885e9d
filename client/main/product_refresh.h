#pragma once
// After "Product &Maintenance" the label's product is read again, so that
// what the editor changed (a description, a modifier) shows at once.
#include "client/main/label_state.h"

namespace cv::client {

// With a current product: its record fetched again ("GPD").  A record
// read becomes gProductRec and its test message gProdTestMessage (true:
// the caller redraws); a failed read changes nothing (false).
bool rereadCurrentProduct(LabelState &label);

}  // namespace cv::client
