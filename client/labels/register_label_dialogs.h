#pragma once
// Puts this folder's dialogs into the opener registry under their class
// names; the main window calls it once.  A slot a test has filled keeps
// the test's fake.
namespace cv::client {

void registerLabelDialogs();

}  // namespace cv::client
