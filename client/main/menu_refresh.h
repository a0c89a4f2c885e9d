#pragma once
// What the main window reads again after a maintenance window of its menu
// closes, before the label is redrawn.
#include <string_view>

#include "client/main/label_state.h"
#include "client/main/session_setup.h"

namespace cv::client {

// After "TFacilityMaintenance": the processing facility's row copied again
// from the stored facilities (exact code).  After "TlicensedProducts": the
// licence rows read again.  Other windows: nothing.
void refreshAfterMenuDialog(std::u16string_view opens, LabelState &label, SessionData &session);

}  // namespace cv::client
