#pragma once
// The focus moving on by itself from a field the operator has typed full
// to the next control.  An operator who types a field full and presses Tab,
// as at any other field, means the control the move went to: that one Tab
// stays there, so that no field is skipped and nothing typed next lands in
// a control the operator did not choose.  Any other key (Shift-Tab goes
// back as usual), a click, or the focus going elsewhere first ends the wait
// for it.
#include <QWidget>

namespace cv::client {

void moveOnWhenFull(QWidget *next);

}  // namespace cv::client
