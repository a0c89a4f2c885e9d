#pragma once
// The running client's one label and session.  The main window shows them;
// the dialogs it opens (label entry, label printing, maintenance) read and
// change them through here, so that they need not know the window.  After
// a dialog closes the window redraws the label from the state.
#include "client/model/label_state.h"
#include "client/model/session_setup.h"

namespace cv::client {

struct ClientContext {
    LabelState label;
    SessionData session;
};

ClientContext &clientContext();
// A new main window starts from an empty label and no session.
void resetClientContext();

}  // namespace cv::client
