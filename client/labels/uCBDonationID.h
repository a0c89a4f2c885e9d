#pragma once
// TCBDonationID: a Codabar donation-number label set laid out by a format
// file ("PCD") on label stock "8".
#include <QLineEdit>

#include "client/labels/label_print_frame.h"

namespace cv::client {

class TCBDonationID : public TLabelPrintFrame {
    Q_OBJECT
public:
    explicit TCBDonationID(QWidget *parent = nullptr);

    QLineEdit *edtBarCodeNumber, *edtDonationNumber;

protected:
    bool checkFields() override;
    PrintSend printRequest(const std::u16string &port, const std::u16string &count) override;
    void clearFields() override;
};

}  // namespace cv::client
