#pragma once
// TDIN_ColFac: the donation identification number of the label being
// composed, its collection facility and its collection date and time.
#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

#include "client/labels/core/din_entry.h"
#include "client/labels/entry_widgets.h"

namespace cv::client {

class TDIN_ColFac : public QDialog {
    Q_OBJECT
public:
    explicit TDIN_ColFac(QWidget *parent = nullptr);
    ~TDIN_ColFac() override;

    QLineEdit *edtFIN, *edtCollectionYear, *edtSerialNumber, *edtFlagCharacters;
    QCheckBox *chkBoxCheckDigit, *chkboxIncldFDANo;
    QLabel *lblCheckDigit;
    // After a scan taken whole: the number, and that OK (Enter) uses it;
    // empty once a part is edited by hand.
    QLabel *lblScanned;
    QRadioButton *rbNoDate, *rbDateOnly, *rbDateTime;
    QDateEdit *dtpDate;
    QTimeEdit *dtpTime;
    QPlainTextEdit *memoFacilityFields, *memoFacilityData;
    QPushButton *btnFindFacility, *btnFacilityMaintenance, *btnOK, *btnCancel;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void layOut(QGroupBox *dateBox);
    void connectHandlers();
    void activate();
    void readFacilities();
    // False after the facility number's message (the focus is back in it).
    bool facilityExit();
    bool showFacility();
    void updateCheckChar();
    void showScanned();
    void flagsChanged();
    void dateOptionChanged();
    DateChoiceWidgets dateWidgets() const;
    void findFacility();
    void facilityMaintenance();
    void accept() override;

    TStringArray2D facilities_;
    bool activated_ = false;
};

}  // namespace cv::client
