#pragma once
// TcbAutologous: the Codabar label of an autologous unit ("CAL") on label
// stock "9": patient, hospital, the collection date in a pattern of the
// operator's choice, expiration, licensee and facility.
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

#include "client/labels/codabar_widgets.h"
#include "client/labels/label_print_frame.h"

namespace cv::client {

class TcbAutologous : public TLabelPrintFrame {
    Q_OBJECT
public:
    explicit TcbAutologous(QWidget *parent = nullptr);

    QDateEdit *dtpExpDate, *dtpColDate;
    QTimeEdit *dtpExpTime;
    QLineEdit *edtPatientName, *edtABORh, *edtPatientID, *edtHospital, *edtColDate;
    QComboBox *cbCDateFormat;
    QPushButton *btnFormatHelp2;
    LicenseeFields *licensee;

protected:
    void activateOwn() override;
    bool checkFields() override;
    PrintSend printRequest(const std::u16string &port, const std::u16string &count) override;
    void clearFields() override;

private:
    codabar::AutologousEntry entry() const;
    void patternChanged(const QString &text);
    // Writes the collection date in the pattern.
    void formatCollectionDate();
    // False after the length box, with the focus on the pattern.
    bool collectionDateFits();
    void resetDates();
};

}  // namespace cv::client
