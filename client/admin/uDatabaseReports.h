#pragma once
// The database report window: one of five reference lists of the print
// server (client/admin/core/database_reports.h), all codes or a range,
// shown in a grid and printed as "Database", "Database2" or "Database3".
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include "client/admin/core/database_reports.h"

namespace cv::client {

class TDatabaseReports : public QDialog {
    Q_OBJECT
public:
    explicit TDatabaseReports(QWidget *parent = nullptr);

    QComboBox *cbDatabaseList;
    QGroupBox *GroupBox1, *GroupBox2;
    QRadioButton *rbAll, *rbRange;
    QLineEdit *edtStart1, *edtEnd1, *edtStart2, *edtEnd2;
    QPushButton *btnSearch1, *btnSearch2, *btnPrint, *btnExit;
    QLabel *lblSelectFacility;
    QTableWidget *sgFacility, *sgData;

    static constexpr int kDataRows = 22;
    static constexpr int kFacilityRows = 10;

    // The reads of the window; a test may hand in its own before a search.
    DatabaseReader reader = serverDatabaseReader();

    void FormShow();  // the reads made when the window opens
    void cbDatabaseListChange();
    void rbAllClick();
    void rbRangeClick();
    void btnSearch1Click();
    void btnSearch2Click();
    void sgFacilitySelect();
    void btnPrintClick();

    DatabaseList list() const { return static_cast<DatabaseList>(cbDatabaseList->currentIndex()); }
    const DatabaseTables &tables() const { return tables_; }
    // The report file the last Print wrote ("" when none).
    QString lastReport() const { return lastReport_; }

private:
    void layOut();
    void rangeEdited(QLineEdit *edit, QWidget *next);
    bool tell(const DatabaseOutcome &outcome);  // false after a box
    void showRows();
    void setCaptions(const std::vector<std::pair<QString, int>> &columns);
    void showAllRange(std::u16string_view from, std::u16string_view to);
    std::optional<CodeRange> range1() const;
    void searchGroup1(bool all);

    DatabaseTables tables_;
    DatabaseOutcome facilityRead_;
    QString lastReport_;
};

}  // namespace cv::client
