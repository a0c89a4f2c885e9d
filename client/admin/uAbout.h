#pragma once
// The About window: the picture, the print server's version, the client's
// build and the product-code table release, a support text and the link
// to the web site.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <span>

namespace cv::client {

class TAbout : public QDialog {
    Q_OBJECT
public:
    explicit TAbout(QWidget *parent = nullptr);

    QLabel *Image1, *Label1, *Label2;
    QTextEdit *reVersionInfo, *reInfo, *reCopywrite;
    QLineEdit *Edit1;

    // Asks the server for its version and writes the three lines.
    void FormShow();
    // Shows the picture of these JPEG bytes; false (and no picture) when
    // they do not decode.
    bool showPicture(std::span<const uint8_t> jpeg);

    static inline const QString kWebAddress = QStringLiteral("https://www.corvanta.example/support");
    static inline const QString kNotice =
        QStringLiteral("Copyright \u00a9 Corvanta contributors. All rights reserved.");

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rewriteNotice();
};

}  // namespace cv::client
