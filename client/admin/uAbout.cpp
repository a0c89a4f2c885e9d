/*
 * Builds the About dialog: a picture decoded from JPEG bytes, centred read-only boxes for the
 * version lines, the support text and the notice, and a link that opens the web address. Each time
 * the dialog is shown, it asks for the server's version again and rewrites the version box and the
 * notice. An event filter on the three boxes and their viewports restarts the idle timer on a
 * click or on focus. It rewrites the notice when that box was the one touched, and hands the focus
 * back to the line edit behind the version box so that no caret shows.
 */
#include "client/admin/uAbout.h"

#include <QDesktopServices>
#include <QEvent>
#include <QGridLayout>
#include <QImage>
#include <QPixmap>
#include <QUrl>
#include <QVBoxLayout>

#include "client/admin/core/about_info.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/requests.h"
#include "client/link/session.h"

namespace cv::client {

namespace {

// A pointSize of zero or less keeps the default font. There are no scroll bars because every box
// is given a fixed height.
QTextEdit *centredText(int pointSize) {
    auto *edit = new QTextEdit;
    edit->setReadOnly(true);
    edit->setFrameStyle(QFrame::NoFrame);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (pointSize > 0) {
        QFont f = edit->font();
        f.setPointSize(pointSize);
        edit->setFont(f);
    }
    return edit;
}

// The alignment is merged into the blocks of the text just set, so it has to come after
// setPlainText.
void setCentred(QTextEdit *edit, const QString &text) {
    edit->setPlainText(text);
    QTextCursor all(edit->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat centre;
    centre.setAlignment(Qt::AlignHCenter);
    all.mergeBlockFormat(centre);
}

}  // namespace

TAbout::TAbout(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About"));
    Image1 = new QLabel;
    Image1->setFixedSize(600, 166);
    reVersionInfo = centredText(10);
    reVersionInfo->setFixedHeight(70);
    reInfo = centredText(0);
    reInfo->setFixedHeight(60);
    setCentred(reInfo, QStringLiteral("For help with Corvanta call your system administrator or the Corvanta\n"
                                      "support desk, and have the version lines above at hand."));
    reCopywrite = centredText(0);
    reCopywrite->setFixedHeight(44);
    rewriteNotice();
    Label1 = new QLabel(QStringLiteral("Visit our website:"));
    Label2 = new QLabel(QStringLiteral("<a href=\"%1\" style=\"color:blue\">%1</a>").arg(kWebAddress));
    Label2->setToolTip(kWebAddress);
    Label2->setCursor(Qt::PointingHandCursor);
    Label2->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(Label2, &QLabel::linkActivated, this, [] {
        restartIdleTimer();
        QDesktopServices::openUrl(QUrl(kWebAddress));
    });
    // Behind the version lines, it takes the focus so that no caret shows
    // in the text boxes.
    Edit1 = new QLineEdit;
    // The edit and the version box share grid cell 0,0, and raise puts the version box on top, so
    // the edit is covered but can still hold the focus.
    Edit1->setFrame(false);
    auto *versionLines = new QGridLayout;
    versionLines->addWidget(Edit1, 0, 0);
    versionLines->addWidget(reVersionInfo, 0, 0);
    reVersionInfo->raise();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(Image1);
    layout->addLayout(versionLines);
    layout->addWidget(reInfo);
    layout->addWidget(reCopywrite);
    auto *link = new QHBoxLayout;
    link->addStretch();
    link->addWidget(Label1);
    link->addWidget(Label2);
    link->addStretch();
    layout->addLayout(link);
    // Mouse presses reach a text box's viewport, while focus reaches the box itself, so the filter
    // is installed on both.
    for (QTextEdit *edit : {reVersionInfo, reInfo, reCopywrite}) edit->viewport()->installEventFilter(this);
    for (QTextEdit *edit : {reVersionInfo, reInfo, reCopywrite}) edit->installEventFilter(this);
    showPicture(aboutPictureJpeg());
    // The picture label already has a fixed size, so the dialog is fixed at the size the full
    // layout asks for.
    setFixedSize(sizeHint());
}

bool TAbout::showPicture(std::span<const uint8_t> jpeg) {
    DecodedPicture picture = decodeJpeg(jpeg);
    if (!picture.ok) {
        Image1->setPixmap(QPixmap());
        return false;
    }
    // This QImage wraps picture.rgb without copying it: three bytes per pixel, so each line is
    // width times 3 bytes. The copy() on the next line detaches the image before picture goes out
    // of scope.
    QImage image(picture.rgb.data(), picture.width, picture.height, picture.width * 3, QImage::Format_RGB888);
    Image1->setPixmap(QPixmap::fromImage(image.copy()));
    return true;
}

void TAbout::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    FormShow();
}

void TAbout::FormShow() {
    AboutLines lines = aboutLines(GetServerVersion(), gServerType);
    QString text = QString::fromStdU16String(aboutText(lines));
    text.chop(2);  // the last CR LF would show an empty line
    // Turning CR LF into "\n" makes each version line its own centred block.
    setCentred(reVersionInfo, text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    rewriteNotice();
    Edit1->setFocus();
}

void TAbout::rewriteNotice() { setCentred(reCopywrite, QStringLiteral(" \n") + kNotice); }

bool TAbout::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn) {
        const bool notice = watched == reCopywrite || watched == reCopywrite->viewport();
        restartIdleTimer();
        if (notice) rewriteNotice();
        Edit1->setFocus();
        // A press is swallowed, so the box never places a caret or starts a selection. Focus
        // events still go on to the box.
        return event->type() == QEvent::MouseButtonPress;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace cv::client
