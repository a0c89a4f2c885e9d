#pragma once
// TInstructionLbl: an instruction label, a title and up to ten lines of
// free text, left-aligned or centred, on a printer of label stock "2".
#include <QButtonGroup>
#include <QLineEdit>
#include <array>

#include "client/labels/label_print_frame.h"

namespace cv::client {

class TInstructionLbl : public TLabelPrintFrame {
    Q_OBJECT
public:
    explicit TInstructionLbl(QWidget *parent = nullptr);

    QLineEdit *edtTitle;
    std::array<QLineEdit *, 10> edtLine;  // "Line 1" to "Line 10"
    QButtonGroup *rgJustify;             // id 0 "Left", id 1 "Center"

protected:
    bool checkFields() override;
    PrintSend printRequest(const std::u16string &port, const std::u16string &count) override;
    void clearFields() override;
};

}  // namespace cv::client
