#pragma once
// TExpDateTime: quadrant IV of the label being composed (section 3 of the
// 2-D label): the product code when no product is current, the expiration
// date with or without time, the processing facility with its legend and
// FDA licence choice, and the special testing the four buttons open.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

#include "client/labels/core/exp_date_entry.h"
#include "client/labels/entry_widgets.h"

namespace cv::client {

class TExpDateTime : public QDialog {
    Q_OBJECT
public:
    explicit TExpDateTime(QWidget *parent = nullptr);
    ~TExpDateTime() override;
    // "OK" and "Cancel".
    void accept() override;
    void reject() override;

    QLineEdit *edtProductCode, *edtFacilityWorldCode;
    QPushButton *btnFindProdCode, *btnClearProd, *btnFindFacility, *btnClearFacility;
    QPlainTextEdit *memoProductHeaders, *memoProductInfo, *memoFacilityFields, *memoFacilityData, *memoTestMessage;
    QRadioButton *rbNoDate, *rbDateOnly, *rbDateTime;
    QDateEdit *dtpDate;
    QTimeEdit *dtpTime;
    QComboBox *cbProcessingLegend;
    QCheckBox *chkboxIncldFDANo;
    QPushButton *btnDS10, *btnDS12, *btnDS14, *btnGenMessage, *btnClearMessage, *btnOK, *btnExit;

protected:
    void showEvent(QShowEvent *e) override;

private:
    QGroupBox *productGroup();
    QGroupBox *dateGroup();
    QGroupBox *facilityGroup();
    QGroupBox *testingGroup();
    void connectHandlers();
    void activate();
    void readFacilities();
    void readLegends();
    void productChanged();
    void findProduct();
    void clearProduct();
    void facilityChanged();
    // False after the facility code's message (the focus is back in it).
    bool facilityExit();
    void findFacility();
    void clearFacility();
    void openTesting(const QString &className, expdt::MemoForm form);
    void clearMessage();
    void updateSpecialTestButtons();
    DateChoiceWidgets dateWidgets() const;

    TStringArray2D facilities_;
    std::optional<TStringArray> fetched_;
    expdt::TestValues kept_;
    bool activated_ = false;
};

}  // namespace cv::client
