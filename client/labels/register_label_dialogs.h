#pragma once
// Puts this folder's dialogs into the opener registry under their class
// names; the main window calls it once.  A slot a test has filled keeps
// the test's fake.  Each is a window the operator may scan at while the
// main window scans: what is kept at its boxes and prints is named to the
// operator there, never handed to the main window's label.
namespace cv::client {

void registerLabelDialogs();

}  // namespace cv::client
