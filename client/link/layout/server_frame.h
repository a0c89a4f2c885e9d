#pragma once
// Where a window and its frame stand as the X server holds them, under a
// window manager (the screenshot program and the window tests run under
// openbox on Xvfb: testsupport/peers/framed-screen).  Asked of the server
// with its own tools (xprop, xwininfo), not of Qt, which learns of a frame
// and of a move the window manager made only from the events it reads.
// Every rectangle is in the screen's pixels.
#include <QRect>
#include <QWidget>

namespace cv::client {

// The window's frame, the window manager's title bar and borders
// included; empty until the window manager has framed it: set its frame
// extents (_NET_FRAME_EXTENTS), taken it into a frame window of its own
// (reparented it) and shown it.
QRect frameOnServer(const QWidget &window);

// The room the window's screen leaves windows (its available geometry).
QRect roomOnServer(const QWidget &window);

// The window is framed, Qt holds its inside where the server has it, and
// the screen-fit rule has fitted it with the frame the window manager gave
// it (client/link/dialogs/screen_fit.h: frameFitted), within Qt's rounding
// at a scale of a fraction.  Whatever the rule was to do about the frame
// is done then; *frame is the server's frame.
bool frameSettled(const QWidget &window, QRect *frame);

}  // namespace cv::client
