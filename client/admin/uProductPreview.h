#pragma once
// TproductPreview ("Product Preview"): the product quadrant of the record
// the product editor is editing (productPreview() of product_editor.h).
#include <QDialog>
#include <QLabel>
#include <QTextEdit>

namespace cv::client {

class TproductPreview : public QDialog {
    Q_OBJECT
public:
    explicit TproductPreview(QWidget *parent = nullptr);

    QLabel *QIII;      // the panel; its caption "QIII" until a record is shown
    QLabel *imgBarcode, *lblEyeReadable;
    QTextEdit *rchText;

    // Once, when the window is shown: the record's code and text runs.
    void FormActivate();

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool activated_ = false;
};

}  // namespace cv::client
