#pragma once
// What the main window reads again after a maintenance window of its menu
// closes, before the label is redrawn.
#include <string_view>

#include "client/model/label_state.h"
#include "client/main/menu_table.h"
#include "client/model/session_setup.h"

namespace cv::client {

// kFacility: the processing facility's row copied again from the stored
// facilities (exact code).  kLicences: the licence rows read again.
// kProduct: the label's product read again.  Anything else: nothing here.
void refreshAfterMenuDialog(MenuAfter after, LabelState &label, SessionData &session);

// With a current product: its record fetched again ("GPD"), so that what
// the editor changed (a description, a modifier) shows at once.  A record
// read becomes gProductRec and its test message gProdTestMessage (true);
// a failed read changes nothing (false).
bool rereadCurrentProduct(LabelState &label);

}  // namespace cv::client
