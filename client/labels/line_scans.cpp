/*
 * Watches one QLineEdit's events to recognise a scan typed over text the line already held. Before
 * each printable key it records the line's text, caret and whether it held text of its own into
 * before_, while rule_ judges the timing and content of the run. An Enter, Return, Tab or Backtab
 * asks rule_ how many trailing keys were a scan, and readAsAtAnEmptyLine restores the line and
 * rereads those keys. Focus loss, mouse presses, auto-repeat and any other non-printable key reset
 * the run.
 */
#include "client/labels/line_scans.h"

#include <QEvent>
#include <QKeyEvent>
#include <utility>

#include "client/link/dialogs/ui_services.h"

namespace cv::client {

// The filter is the line's child, so it lives exactly as long as the line.
LineScans::LineScans(QLineEdit *line) : QObject(line), line_(line) { line->installEventFilter(this); }

void LineScans::reset() {
    rule_.reset();
    before_.clear();
}

bool LineScans::eventFilter(QObject *watched, QEvent *event) {
    if (watched != line_) return false;
    switch (event->type()) {
    case QEvent::KeyPress: break;
    case QEvent::FocusOut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: reset(); return false;
    default: return false;
    }
    const auto *key = static_cast<QKeyEvent *>(event);
    if (onlyModifies(key->key())) return false;
    const bool commanded = (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
    const QString text = key->text();
    // A key held down is a person's: a scanner never repeats one.
    if (key->isAutoRepeat()) {
        reset();
        return false;
    }
    if (!commanded && !text.isEmpty() && text.at(0).isPrint()) {
        const QString now = line_->text();
        // heldText is false when the line was empty or wholly selected, because the key then
        // replaces everything.
        before_.push_back({now, line_->cursorPosition(), !now.isEmpty() && line_->selectedText() != now, text});
        rule_.key(text.toStdU16String(), uiServices().keyTime(*key));
        while (before_.size() > rule_.keys()) before_.pop_front();
        return false;
    }
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    {
        const std::size_t scan = rule_.end(uiServices().keyTime(*key));
        // before_ is emptied whether or not a scan was found, so the next run starts fresh.
        const std::deque<Before> run = std::exchange(before_, {});
        if (scan > 0 && !line_->isReadOnly()) readAsAtAnEmptyLine(run, scan);
        return false;
    }
    default: reset(); return false;
    }
}

void LineScans::readAsAtAnEmptyLine(const std::deque<Before> &run, std::size_t keys) {
    // run.size() - keys is the scan's first key; for example, 20 entries with a 14-key scan give
    // index 6. The trim above keeps keys within run.size().
    const Before &first = run[run.size() - keys];
    // If the first scan key replaced the whole line, the line's text is already the scan, and
    // nothing is done.
    if (!first.heldText) return;
    QString scan;
    for (std::size_t i = run.size() - keys; i < run.size(); ++i) scan += run[i].key;
    // The line as it was before the scan, before any box of the window's
    // reader opens over it.
    line_->setText(first.text);
    line_->setCursorPosition(first.cursor);
    // A true result means the window's reader took the scan, and the line keeps its restored text.
    if (readScanAt(line_->window(), scan)) return;
    // As typed into the line emptied: one step Ctrl+Z takes back.
    line_->selectAll();
    line_->insert(scan);
}

}  // namespace cv::client
