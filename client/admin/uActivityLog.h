#pragma once
// The activity log window: every logged activity of a date range except
// log-ins, printed as "ActivityReport" or "ActivityReportNoKey".
#include "client/admin/log_window.h"

namespace cv::client {

class TActivityLog : public TLogWindow {
    Q_OBJECT
public:
    explicit TActivityLog(QWidget *parent = nullptr);
};

}  // namespace cv::client
