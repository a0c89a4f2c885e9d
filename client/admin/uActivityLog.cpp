/*
 * Gives the shared log window, built with false, its Activity Log title.
 */
#include "client/admin/uActivityLog.h"

namespace cv::client {

TActivityLog::TActivityLog(QWidget *parent) : TLogWindow(parent, false) {
    setWindowTitle(QStringLiteral("Activity Log"));
}

}  // namespace cv::client
