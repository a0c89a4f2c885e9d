#include "client/link/dialogs/ui_services.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <cstdlib>

namespace cv::client {

namespace {

// Keeps what is typed into a question box while it is open: printable
// characters, each scan ended by Enter, Return or Tab.  Enter never reaches
// the box; Tab and Space do while nothing is pending (the keyboard's way to
// choose a button), Escape and keys with Ctrl, Alt or Meta always.
class TypedAhead : public QObject {
public:
    explicit TypedAhead(QMessageBox *box) : box_(box) { qApp->installEventFilter(this); }
    ~TypedAhead() override { qApp->removeEventFilter(this); }

    QStringList scans;
    QString unfinished;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || (widget != box_ && !box_->isAncestorOf(widget))) return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            endScan();
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            if (unfinished.isEmpty()) return false;
            endScan();
            return true;
        case Qt::Key_Escape: return false;
        case Qt::Key_Space:
            if (unfinished.isEmpty()) return false;
            break;
        default: break;
        }
        const QString text = key->text();
        if (text.isEmpty() || !text.at(0).isPrint()) return false;
        unfinished += text;
        show();
        return true;
    }

private:
    void endScan() {
        if (unfinished.isEmpty()) return;
        scans << unfinished;
        unfinished.clear();
        show();
    }
    void show() {
        QStringList all = scans;
        if (!unfinished.isEmpty()) all << unfinished;
        box_->setInformativeText(QStringLiteral("Typed while this question is open, kept for after the answer: %1")
                                     .arg(all.join(QStringLiteral(", "))));
    }

    QMessageBox *box_;
};

BoxAnswer realBox(QWidget *parent, BoxKind kind, const QString &text, BoxButtons buttons) {
    QMessageBox::Icon icon = QMessageBox::Critical;
    QString title = QStringLiteral("Error");
    switch (kind) {
    case BoxKind::kError: break;
    case BoxKind::kWarning: icon = QMessageBox::Warning, title = QStringLiteral("Warning"); break;
    case BoxKind::kInformation: icon = QMessageBox::Information, title = QStringLiteral("Information"); break;
    case BoxKind::kConfirmation: icon = QMessageBox::Question, title = QStringLiteral("Confirm"); break;
    }
    QMessageBox::StandardButtons set = QMessageBox::Ok;
    if (buttons == BoxButtons::kYesNo) set = QMessageBox::Yes | QMessageBox::No;
    if (buttons == BoxButtons::kOkCancel) set = QMessageBox::Ok | QMessageBox::Cancel;
    if (buttons == BoxButtons::kRetry) set = QMessageBox::Retry;
    QMessageBox box(icon, title, text, set, parent);
    const bool asks = buttons == BoxButtons::kYesNo || buttons == BoxButtons::kOkCancel;
    QStringList scans;
    QString unfinished;
    int answer;
    if (asks) {
        // No button answers Enter.
        for (QAbstractButton *b : box.buttons())
            if (auto *push = qobject_cast<QPushButton *>(b)) {
                push->setAutoDefault(false);
                push->setDefault(false);
            }
        TypedAhead typed(&box);
        answer = box.exec();
        scans = typed.scans;
        unfinished = typed.unfinished;
    } else {
        answer = box.exec();
    }
    if (!scans.isEmpty() || !unfinished.isEmpty()) {
        const TypedWhileAsked &take = uiServices().typedWhileAsked;
        if (!take || !take(scans, unfinished)) {
            if (!unfinished.isEmpty()) scans << unfinished;
            playCloseSound();
            showBox(parent, BoxKind::kError, unusedScanMessage(scans));
        }
    }
    switch (answer) {
    case QMessageBox::Yes: return BoxAnswer::kYes;
    case QMessageBox::No: return BoxAnswer::kNo;
    case QMessageBox::Cancel: return BoxAnswer::kCancel;
    default: return buttons == BoxButtons::kYesNo ? BoxAnswer::kNo : BoxAnswer::kOk;
    }
}

}  // namespace

UiServices &uiServices() {
    static UiServices s{realBox, [] { QApplication::beep(); }, [] { std::exit(0); }, {}};
    return s;
}

BoxAnswer showBox(QWidget *parent, BoxKind kind, const QString &text, BoxButtons buttons) {
    return uiServices().box(parent, kind, text, buttons);
}

void playCloseSound() { uiServices().closeSound(); }

QString unusedScanMessage(const QStringList &scans) {
    QStringList quoted;
    for (const QString &s : scans) quoted << QLatin1Char('"') + s + QLatin1Char('"');
    return QStringLiteral("The scan %1 came while a question was open and was not used; scan it again.")
        .arg(quoted.join(QStringLiteral(", ")));
}

}  // namespace cv::client
