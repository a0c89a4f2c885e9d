/*
 * Runs the migration once when the window is first shown and lists a line per step as it goes.
 * showEvent queues FormActivate on a zero-delay timer, and FormActivate calls btnOKClick.
 * btnOKClick runs runMigration synchronously with a progress callback, then hands failure, refusal
 * or not-started messages to the sink, which by default shows a modal box. Afterwards the window
 * closes unless closeWhenDone is false.
 */
#include "tools/migrate/uTessaryn.h"

#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>


namespace cv::migrate {

namespace {
// The box's single button is Abort for the missing-installation text and Ok for any other text.
void defaultSink(QMessageBox::Icon icon, const QString &text) {
    QMessageBox box(icon, QStringLiteral("Tessaryn"), text,
                    text == QLatin1String(kRegistryMissing) ? QMessageBox::Abort : QMessageBox::Ok);
    box.exec();
}
}  // namespace

TTsrnMainScreen::TTsrnMainScreen(FileLayer &files, MessageSink sink, QWidget *parent)
    : QWidget(parent), files_(files), sink_(sink ? std::move(sink) : MessageSink(defaultSink)) {
    setWindowTitle(QStringLiteral("Tessaryn"));
    lbProgress = new QListWidget(this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbProgress);
    layout->addWidget(btnOK, 0, Qt::AlignHCenter);
    resize(900, 260);
    connect(btnOK, &QPushButton::clicked, this, &TTsrnMainScreen::btnOKClick);
}

void TTsrnMainScreen::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The zero-delay timer lets the show finish before the migration blocks the event loop.
    // activated_ keeps later shows from starting another run.
    if (!activated_) QTimer::singleShot(0, this, &TTsrnMainScreen::FormActivate);
    activated_ = true;
}

void TTsrnMainScreen::FormActivate() { btnOKClick(); }

void TTsrnMainScreen::btnOKClick() {
    btnOK->setEnabled(false);
    lbProgress->clear();
    pending_ = false;
    auto progress = [this](const std::string &line, bool done) {
        QString text = QString::fromStdString(line);
        // A finished step that was shown as under way overwrites its own line; anything else adds
        // a line. pending_ then records whether this line still awaits its result.
        if (done && pending_) lbProgress->item(lbProgress->count() - 1)->setText(text);
        else lbProgress->addItem(text);
        pending_ = !done;
        // The list repaints at once because runMigration keeps the event loop from drawing until
        // it returns.
        lbProgress->repaint();
    };
    RunResult r = runMigration(files_, progress);
    outcome_ = r.outcome;
    // Failed gives an Information box and NotStarted or Refused a Critical one; Completed and
    // NothingToDo send no message.
    if (r.outcome == Outcome::kFailed) sink_(QMessageBox::Information, QString::fromStdString(r.message));
    else if (r.outcome == Outcome::kNotStarted || r.outcome == Outcome::kRefused)
        sink_(QMessageBox::Critical, QString::fromStdString(r.message));
    if (closeWhenDone) close();
}

}  // namespace cv::migrate
