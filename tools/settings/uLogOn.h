#pragma once
// TfLogOn: the administrator log-on asked before the settings can be
// edited.  Thin: the rule lives in LogOnRule.
#include <QDialog>

#include "tools/settings/logon_rule.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace cv::settings {

class TfLogOn : public QDialog {
    Q_OBJECT
public:
    explicit TfLogOn(LogOnRule &rule, QWidget *parent = nullptr);

    QLineEdit *edUserID;
    QLineEdit *edPassword;
    QPushButton *btnLogOn;
    QPushButton *btnAbort;
    QLabel *pnlStatus;

public slots:
    void btnLogOnClick();

private:
    LogOnRule &rule_;
};

}  // namespace cv::settings
