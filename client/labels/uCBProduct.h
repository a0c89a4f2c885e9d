#pragma once
// TCBProduct: the Codabar product label ("PCP") on label stock "10": a
// title, three attribute lines, a five-digit product code and up to five
// information lines.
#include <QLineEdit>
#include <array>

#include "client/labels/core/codabar_rules.h"
#include "client/labels/label_print_frame.h"

namespace cv::client {

class TCBProduct : public TLabelPrintFrame {
    Q_OBJECT
public:
    explicit TCBProduct(QWidget *parent = nullptr);

    QLineEdit *edtTitle, *edtProductCode;
    std::array<QLineEdit *, 3> edtAttribute;
    std::array<QLineEdit *, 5> edtInformation;

protected:
    bool checkFields() override;
    PrintSend printRequest(const std::u16string &port, const std::u16string &count) override;
    void clearFields() override;

private:
    codabar::ProductEntry entry() const;
};

}  // namespace cv::client
