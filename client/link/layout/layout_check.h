#pragma once
// What an operator cannot read whole in a shown window.  A window is laid
// out from its captions and kinds, so every text must find its room at any
// font and scale; this finds the places where it does not:
//   - a visible caption (QLabel), button, check box, radio button or
//     group-box title whose text is wider or taller than its room, or that
//     its parents cut off;
//   - a grid header section narrower than its text, a grid column that
//     runs past the grid's side (scrolled out of sight in part or whole),
//     and a cell of a shown row narrower (or, wrapped, lower) than its
//     text;
//   - an edit narrower than a few characters (or than its maximum length,
//     when that is shorter), a read-only edit narrower than its value;
//   - a list squashed below the height of its text, or narrower than its
//     shown text or any item it offers (the list would elide it);
//   - a read-only text box whose lines are wider than it, or whose text is
//     taller than it while it cannot be scrolled;
//   - a text covered by a control above it among its siblings (a caption,
//     a picture, a band, a frame drawn over it);
//   - a shown window whose frame is not wholly inside the room its screen
//     leaves windows, or fills its height to less than the spare a window
//     leaves there (client/link/dialogs/screen_fit.h).
// Each problem is one line naming the control and what it lacks.  The
// screenshot program runs it on every window it draws; the window tests run
// it on the windows they show.  No program the operator runs links it.
#include <QStringList>
#include <QWidget>

namespace cv::client {

// The characters every edit shows at least (fewer when its maximum length
// is shorter).
inline constexpr int kFewCharacters = 6;

// withFrame false: the window's frame is not looked at (a caller that asks
// the window system for the frame itself).
QStringList layoutProblems(const QWidget *window, bool withFrame = true);
// What is wrong with a window's frame in the room its screen leaves
// windows, as the layout check and the screenshot program name it: "WxH at
// X,Y is not inside its screen's WxH at X,Y", or a frame that leaves less
// than spare of the room's height; empty when it fits.  All in one kind of
// pixels (Qt's, or the screen's).
QString frameProblem(const QRect &frame, const QRect &room, int spare);

}  // namespace cv::client
