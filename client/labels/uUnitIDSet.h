#pragma once
// TunitIDSet: a set of unit identification labels for one donation
// identification number, laid out by a format file ("PUN") on label stock
// "8".
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "client/labels/core/additional_labels.h"
#include "client/labels/label_print_frame.h"

namespace cv::client {

class TunitIDSet : public TLabelPrintFrame {
    Q_OBJECT
public:
    explicit TunitIDSet(QWidget *parent = nullptr);

    QLineEdit *edtFIN, *edtCollectionYear, *edtSerialNumber;
    QCheckBox *chkBoxCheckDigit;
    QLabel *lblCheckDigit;

protected:
    void activateOwn() override;
    bool checkFields() override;
    PrintSend printRequest(const std::u16string &port, const std::u16string &count) override;
    void printed(const std::u16string &count) override;
    void clearFields() override;

private:
    additional::UnitEntry entry() const;
    // The check character of the edits as they stand, shown while ticked.
    void showCheckChar();
};

}  // namespace cv::client
