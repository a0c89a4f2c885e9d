#pragma once
// What the activity log and the label audit windows share: the date range,
// Search, Print with or without the key, Exit and the entries' grid.  The
// audit window adds the label choice (uAuditLog.h).
#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QPushButton>
#include <QTableWidget>
#include <optional>

#include "client/admin/core/log_reports.h"

class QGridLayout;

namespace cv::client {

class TLogWindow : public QDialog {
    Q_OBJECT
public:
    QDateEdit *dtpStart, *dtpEnd;
    QPushButton *btnSearch, *btnPrint, *btnExit;
    QCheckBox *cbIncludeKey;
    QTableWidget *sgData;

    static constexpr int kGridRows = 22;

    void btnSearchClick();
    void btnPrintClick();
    // The entries of the last search, with their event names.
    const TStringArray2D &rows() const { return rows_; }
    const std::vector<ActivityKeyRow> &keyUsed() const { return keyUsed_; }
    // The connections the report of the last search reads.
    ReportData reportData() const;

protected:
    TLogWindow(QWidget *parent, bool audit);
    // The audit window's code of the chosen label; nullopt: the activity log.
    virtual std::optional<std::u16string> auditCode() const { return std::nullopt; }
    QGridLayout *controls;  // row 0 dates; more rows the audit adds

private:
    void showRows();

    const bool audit_;
    TStringArray2D rows_;
    std::vector<ActivityKeyRow> keyUsed_;
    QString startText_, endText_;
};

}  // namespace cv::client
