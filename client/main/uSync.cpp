/*
 * Runs the start-up synchronisation behind a small modal window that the operator never has to
 * answer. The first showing queues FormActivate. FormActivate runs runLocalSync with a
 * WindowSyncUi adapter, which writes each status line into Label1 and shows errors in boxes over
 * the window. When the synchronisation returns, a one-millisecond timer accepts the dialog, which
 * closes it. runStartUpSync decides whether the window opens at all.
 */
#include "client/main/uSync.h"

#include <QApplication>
#include <QFrame>

#include "client/link/dialogs/ui_services.h"
#include "client/link/session.h"
#include "client/main/sync.h"

namespace cv::client {

namespace {

// Copies the UTF-16 units as they are, with no conversion.
QString qs(const std::u16string &text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

class WindowSyncUi : public SyncUi {
public:
    explicit WindowSyncUi(Tsync *window) : window_(window) {}
    void status(const std::u16string &text) override {
        window_->Label1->setText(qs(text));
        // The synchronisation runs on the GUI thread, so events are processed after each line to
        // let the label repaint while the work goes on.
        QApplication::processEvents();
    }
    void errorBox(const std::u16string &text) override { cv::client::errorBox(window_, qs(text)); }

private:
    Tsync *window_;
};

}  // namespace

Tsync::Tsync(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("sync"));
    setWindowTitle(QStringLiteral("Database Synchronization"));
    setFixedSize(480, 150);
    Label1 = new QLabel(QStringLiteral("Checking:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // A step's line, wrapped: a file passed over is named with why and
    // what mends it.
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    Label1->setGeometry(12, 6, 456, 62);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setReadOnly(true);
    Memo1->viewport()->setAutoFillBackground(false);
    Memo1->setPlainText(QStringLiteral("Checking the main central server for database updates.\n"
                                       "This may take a few minutes."));
    Memo1->setGeometry(60, 76, 360, 60);
    Timer1 = new QTimer(this);
    // The timer stops itself before accept(), so it fires once.
    Timer1->setInterval(1);
    connect(Timer1, &QTimer::timeout, this, [this] {
        Timer1->stop();
        accept();
    });
}

void Tsync::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // Queued with zero delay so the window is drawn before the blocking synchronisation starts.
    if (!activated_) QTimer::singleShot(0, this, &Tsync::FormActivate);
}

void Tsync::FormActivate() {
    // Guards against a second queued call when the window is shown again.
    if (activated_) return;
    activated_ = true;
    WindowSyncUi ui(this);
    runLocalSync(ui);
    // accept() comes from the timer, after FormActivate has returned to the event loop.
    Timer1->start();
}

void runStartUpSync(QWidget *parent) {
    // Any other server type, local mode, or an empty security level skips the window entirely.
    if (gServerType != u"Client" || gLocalMode || gSecurityLvl.empty()) return;
    Tsync window(parent);
    // exec() blocks until the timer accepts the dialog.
    window.exec();
}

}  // namespace cv::client
