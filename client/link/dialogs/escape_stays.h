#pragma once
// Escape leaves a window open whose closing ends the client: the log-in
// windows (the first, and the one that comes back after a log-out) and the
// expired password's.  Operators close boxes with Escape out of habit, and
// a log-in window comes back over whatever they were doing: a key pressed
// to close a box must not end the program, drop the label kept for the
// next operator or, under scripts/run, stop the demo's print server and
// printer with it.  The window's own buttons (Quit, Cancel) and the title
// bar's close button still end the client.
#include <QDialog>

namespace cv::client {

void escapeStaysOpen(QDialog *dialog);

}  // namespace cv::client
