#pragma once
// What the main window reads again after a maintenance window of its menu
// closes, before the label is redrawn.
#include <string_view>

#include "client/main/label_state.h"
#include "client/main/session_setup.h"

namespace cv::client {

// After "TFacilityMaintenance": the processing facility's row copied again
// from the stored facilities (exact code).  After "TlicensedProducts": the
// licence rows read again.  After "TProductEdit": the label's product read
// again.  Other windows: nothing.
void refreshAfterMenuDialog(std::u16string_view opens, LabelState &label, SessionData &session);

// With a current product: its record fetched again ("GPD"), so that what
// the editor changed (a description, a modifier) shows at once.  A record
// read becomes gProductRec and its test message gProdTestMessage (true);
// a failed read changes nothing (false).
bool rereadCurrentProduct(LabelState &label);

}  // namespace cv::client
