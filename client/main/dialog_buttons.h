#pragma once
// The "OK" (default) and "Cancel" row that closes the main window's own
// small dialogs; Cancel restarts the idle timer and closes unwritten.  The
// dialog is given a fixed size.
#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

namespace cv::client {

void addOkCancel(QDialog *dialog, QBoxLayout *box, QPushButton **ok, QPushButton **cancel);

}  // namespace cv::client
