#pragma once
// TCBExpirDateTime: the Codabar expiration label ("PCE") on label stock
// "11": the date as a bar code and an eye-readable date and time in
// patterns of the operator's choice.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

#include "client/labels/codabar_widgets.h"
#include "client/labels/label_print_frame.h"

namespace cv::client {

class TCBExpirDateTime : public TLabelPrintFrame {
    Q_OBJECT
public:
    explicit TCBExpirDateTime(QWidget *parent = nullptr);

    QDateEdit *dtpDate;
    QTimeEdit *dtpTime;
    QLineEdit *edtBarCodedExpDate, *edtEyeReadExpDate;
    QComboBox *cbDateFormat, *cbTimeFormat;
    QPushButton *Button2, *Button3;  // "?" of the date and of the time pattern
    QRadioButton *rbAfter, *rbBefore, *rbNoShow;
    QCheckBox *chkBx4DigitYear;

protected:
    void activateOwn() override;
    bool checkFields() override;
    PrintSend printRequest(const std::u16string &port, const std::u16string &count) override;
    void clearFields() override;

private:
    void patternEdited(QComboBox *box, bool timePattern);
    void computeBarCode();
    void computeEyeReadable();
    // Date and time now, the first patterns, the date alone.
    void resetEntries();
    QButtonGroup *timePlace_;
};

}  // namespace cv::client
