#pragma once
// "Other Regulatory or Static Text": the free text of the 2-D label's other
// regulatory area, at most 200 characters, "|" marking a line break.  No
// text starts with a break and no two breaks stand together; OK stores it
// without a break at either end.
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace cv::client {

// The memo's text without a "|" in the first place or right after another.
QString withoutLooseBreaks(const QString &text);

class TOtherRegText : public QDialog {
    Q_OBJECT
public:
    explicit TOtherRegText(QWidget *parent = nullptr);
    void FormActivate();
    // Refuses a double quote (the box names it) and stays open.
    void btnOKClick();

    QPlainTextEdit *memoOtherRegText;
    QLabel *lblCharCount;
    QPushButton *btnOK, *btnCancel;
    static constexpr int kMaxLength = 200;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void memoChange();
    void showCount();
    bool activated_ = false;
    bool changing_ = false;
};

}  // namespace cv::client
