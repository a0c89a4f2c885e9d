#include "client/labels/line_scans.h"

#include <QEvent>
#include <QKeyEvent>

#include "client/link/dialogs/ui_services.h"

namespace cv::client {

LineScans::LineScans(QLineEdit *line) : QObject(line), line_(line) { line->installEventFilter(this); }

bool LineScans::eventFilter(QObject *watched, QEvent *event) {
    if (watched != line_) return false;
    switch (event->type()) {
    case QEvent::KeyPress: break;
    case QEvent::FocusOut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: pace_.reset(); return false;
    default: return false;
    }
    const auto *key = static_cast<QKeyEvent *>(event);
    if (onlyModifies(key->key())) return false;
    const KeyPace::Time at = uiServices().keyTime(*key);
    const bool commanded = (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
    const QString text = key->text();
    // A key held down is a person's: a scanner never repeats one.
    if (key->isAutoRepeat()) {
        pace_.reset();
        return false;
    }
    if (!commanded && !text.isEmpty() && text.at(0).isPrint()) {
        if (!pace_.key(at)) {
            run_.clear();
            before_ = line_->text();
            heldText_ = !before_.isEmpty() && line_->selectedText() != before_;
        }
        run_ += text;
        return false;
    }
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (pace_.endsBurst(at) && heldText_ && !line_->isReadOnly()) readAsAtAnEmptyLine();
        return false;
    default: pace_.reset(); return false;
    }
}

void LineScans::readAsAtAnEmptyLine() {
    const QString scan = run_;
    // The line as it was before the scan, before any box of the window's
    // reader opens over it.
    line_->setText(before_);
    if (readScanAt(line_->window(), scan)) return;
    // As typed into the line emptied: one step Ctrl+Z takes back.
    line_->selectAll();
    line_->insert(scan);
}

}  // namespace cv::client
