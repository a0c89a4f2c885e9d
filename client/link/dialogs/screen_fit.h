#pragma once
// Every window opens inside the room its screen leaves windows (the
// screen's available geometry, less the taskbar and panels) and stays
// there: when it is shown, whenever it grows, when the window manager
// frames it (its first activation, or a move that brings a new frame) and
// when a move takes it out, its frame, the window manager's title bar and
// borders included, is made no larger than that room and moved into it.
// A window manager frames a window only after it is shown, late on a busy
// machine: until then the frame it gave the last window is counted, and
// once it has (the X server tells, whenever that is) the window is fitted
// again with its own.  A dialog of a window (a message box, a label
// window) opens centred over that window's frame where the X server has
// it, frames counted, inside the room.  A window keeps whatever it
// holds whole inside that room by itself: a tall form scrolls, a grid of
// long texts wraps them or scrolls sideways.  The layout check
// (client/link/layout) reports a window that still does not fit.
//
// One application-wide filter does it for every top-level window and
// dialog (message boxes included); each program turns it on once, before
// its first window shows.
#include <QRect>
#include <QScrollArea>
#include <QWidget>

namespace cv::client {

// Turns the rule on for every window of the running application; calling
// it again does nothing.
void keepWindowsOnScreen();

// The room the window's screen leaves windows, in the window's (logical)
// coordinates: the screen's available geometry.
QRect screenRoom(const QWidget *window);

// The window manager's frame, title bar included, the rule last fitted the
// window with, in the window's pixels (each side a pixel wider at a scale
// of a fraction); none before the window manager framed it.
QMargins frameFitted(const QWidget *window);

// The height a window leaves free in its screen's room, its frame
// counted: a line of its text.  A window that would fill the room's height
// to the last line is made that much lower (as far as its least size
// allows), so that a frame that comes late, or a window manager that
// places it a line off, still leaves it inside.
int heightSpare(const QWidget *window);

// Brings the window inside its screen's room now: its frame no larger
// than the room (as far as its least size allows) and wholly inside it.
void fitToScreen(QWidget *window);

// A tall form in a scroll area, so that its window fits a low screen: it
// asks for the form's whole size (a plain QScrollArea asks for at most 36
// by 24 lines) and gives way in height only, down to a few lines, the
// form then scrolling up and down.
QScrollArea *scrollingForm(QWidget *form, QWidget *parent = nullptr);

}  // namespace cv::client
