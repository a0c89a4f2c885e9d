#pragma once
// Where a test that grabs a window saves its picture.  A test run never writes
// into the checkout: pictures go below the build folder unless
// CV_SCREENSHOT_DIR names a folder (e.g. the checkout's docs/ when the
// pictures are renewed on purpose).
#include <QDir>
#include <QString>

namespace cv::test {

inline QString screenshotPath(const QString &name) {
    QString dir = qEnvironmentVariable("CV_SCREENSHOT_DIR");
    if (dir.isEmpty()) dir = QStringLiteral(CV_BINARY_DIR "/docs");
    QDir().mkpath(dir);
    return dir + "/" + name;
}

}  // namespace cv::test
