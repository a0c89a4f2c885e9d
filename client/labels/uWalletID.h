#pragma once
// TWalletID: a donor wallet identification card ("PWC") on label stock "7".
#include <QComboBox>
#include <QLineEdit>
#include <array>

#include "client/labels/label_print_frame.h"

namespace cv::client {

class TWalletID : public TLabelPrintFrame {
    Q_OBJECT
public:
    explicit TWalletID(QWidget *parent = nullptr);

    // Title, Subtitle, Facility Name, Address, City State and Zip, Telephone
    // Description 1, Number 1, Description 2, Number 2, Footer, Donor Name,
    // Address 1, Address 2, City State and Zip, Telephone, ID Number.
    std::array<QLineEdit *, 16> edits;
    QComboBox *cbDonorBloodType;

    // "Clear": unlike the other dialogs the printer and its offsets stay.
    void clearCard();

protected:
    void activateOwn() override;
    bool checkFields() override;
    PrintSend printRequest(const std::u16string &port, const std::u16string &count) override;
    void clearFields() override {}

private:
    // "Donor Blood Type" with no row chosen and no text, as at opening.
    void clearBloodType();
    TStringArray2D bloodTypes_;
    std::u16string bloodTypeCode_;  // of the text checked at Print
};

}  // namespace cv::client
