#pragma once
// TcbABORhDateTime: the Codabar ABO/Rh label ("PCA", or "LCA" for the
// bar-coded dates with a four-digit year) on label stock "9".
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QTimeEdit>

#include "client/labels/codabar_widgets.h"
#include "client/labels/label_print_frame.h"

namespace cv::client {

class TcbABORhDateTime : public TLabelPrintFrame {
    Q_OBJECT
public:
    explicit TcbABORhDateTime(QWidget *parent = nullptr);

    QComboBox *cbBloodType;
    QDateEdit *dtpExpDate;
    QTimeEdit *dtpExpTime;
    QButtonGroup *rgExpDateFmt;  // 0 "as MMDDYY", 1 "as MMDDYYYY", 2 "as DDMMYYYY"
    LicenseeFields *licensee;

protected:
    void activateOwn() override;
    bool checkFields() override;
    PrintSend printRequest(const std::u16string &port, const std::u16string &count) override;
    void clearFields() override;

private:
    TStringArray2D bloodTypes_;
};

}  // namespace cv::client
