#pragma once
// Every window opens inside the room its screen leaves windows (the
// screen's available geometry, less the taskbar and panels) and stays
// there: when it is shown and whenever it grows, its frame is made no
// larger than that room and moved into it.  A window keeps whatever it
// holds whole inside that room by itself: a tall form scrolls, a grid of
// long texts wraps them or scrolls sideways.  The layout check
// (client/link/layout) reports a window that still does not fit.
//
// One application-wide filter does it for every top-level window and
// dialog (message boxes included); each program turns it on once, before
// its first window shows.
#include <QRect>
#include <QWidget>

namespace cv::client {

// Turns the rule on for every window of the running application; calling
// it again does nothing.
void keepWindowsOnScreen();

// The room the window's screen leaves windows, in the window's (logical)
// coordinates: the screen's available geometry.
QRect screenRoom(const QWidget *window);

// Brings the window inside its screen's room now: its frame no larger
// than the room (as far as its least size allows) and wholly inside it.
void fitToScreen(QWidget *window);

}  // namespace cv::client
