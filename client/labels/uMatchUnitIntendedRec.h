#pragma once
// TmatchUnitIntendedRec: the label tying a blood unit to its intended
// recipient ("MUR") on label stock "12".
#include <QDateEdit>
#include <QLineEdit>

#include "client/labels/label_print_frame.h"

namespace cv::client {

class TmatchUnitIntendedRec : public TLabelPrintFrame {
    Q_OBJECT
public:
    explicit TmatchUnitIntendedRec(QWidget *parent = nullptr);

    QLineEdit *edtDIN, *edtProductCode, *edtMatchUnit1, *edtMatchUnit2, *edtPatientName, *edtPatientID,
        *edtIntendedRec1, *edtIntendedRec2;
    QDateEdit *dtpBirthDate;

protected:
    void activateOwn() override;
    bool checkFields() override;
    PrintSend printRequest(const std::u16string &port, const std::u16string &count) override;
    void clearFields() override;
};

}  // namespace cv::client
