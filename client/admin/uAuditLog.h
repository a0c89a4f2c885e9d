#pragma once
// The label audit window: the prints of one label kind over a date range,
// printed as "AuditReport" or "AuditReportNoKey".
#include <QComboBox>

#include "client/admin/log_window.h"

namespace cv::client {

class TAuditLog : public TLogWindow {
    Q_OBJECT
public:
    explicit TAuditLog(QWidget *parent = nullptr);
    QComboBox *cbSelectType, *cbSelectLabel;

    // Fills the labels of the chosen type, the first selected.
    void cbSelectTypeChange();

protected:
    std::optional<std::u16string> auditCode() const override;
};

}  // namespace cv::client
