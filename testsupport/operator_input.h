#pragma once
// The operator's hands in the window tests: typing into a field, leaving it
// with Tab, choosing from a list with the keys and clicking a button, each
// through real key and mouse events (QTest), so that focus changes and the
// widgets' own signals happen as they do for an operator.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <QWindow>
#include <QtTest/QtTest>

#include "testsupport/key_time.h"
#include "testsupport/wait.h"

namespace cv::client::test {

// The control of that object name below parent; the test ends at once
// when there is none (the window has changed under it).
template <typename W>
W *namedControl(const QWidget *parent, const char *name) {
    W *found = parent->findChild<W *>(QString::fromUtf8(name));
    if (!found) qFatal("no control %s", name);
    return found;
}

// Puts the caret into the field (the focus leaves where it was) and types
// text over what it held.
inline void typeInto(QLineEdit *field, const QString &text) {
    field->setFocus(Qt::MouseFocusReason);
    field->selectAll();
    if (text.isEmpty()) QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

// Tab out of the widget that has the focus.
inline void pressTab() {
    QWidget *at = QApplication::focusWidget();
    if (at) QTest::keyClick(at, Qt::Key_Tab);
}

// A click on a button, or into a field (which takes the focus).
inline void click(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton); }

// Chooses item index of a list with the keys, as an operator does: F4
// opens the list, Home and the arrow keys walk it, Enter takes the item.
// Only the item taken is chosen, as with a click into the open list (the
// arrows on a closed list would choose each item they pass).
inline void chooseItem(QComboBox *list, int index) {
    QWidget *window = list->window();
    const bool active = window->isActiveWindow();
    list->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(list, Qt::Key_F4);
    QAbstractItemView *open = list->view();
    QTest::keyClick(open, Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(open, Qt::Key_Down);
    QTest::keyClick(open, Qt::Key_Return);
    // The headless platform makes the open list the active window, and its
    // notice comes in after the list has closed; a desktop leaves the
    // window active, so the window takes it back here.
    if (!active) return;
    QCoreApplication::processEvents();
    if (window->isActiveWindow()) return;
    window->windowHandle()->requestActivate();
    if (!QTest::qWaitFor([window] { return window->isActiveWindow(); }, cv::test::kGenerousWaitMs))
        qFatal("the window never became active again");
}

inline void chooseItem(QComboBox *list, const QString &text) { chooseItem(list, list->findText(text)); }

// A click on a grid's cell, scrolled into sight first.
inline void clickCell(QTableWidget *grid, int row, int column) {
    grid->scrollToItem(grid->item(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(row, column)).center());
}

// Types text over a grid cell's text in place (F2 opens the cell's editor,
// Enter stores it) and waits until the grid has stored it; false when it
// never did.
[[nodiscard]] inline bool typeIntoCell(QTableWidget *grid, int row, int column, const QString &text) {
    clickCell(grid, row, column);
    QTest::keyClick(grid, Qt::Key_F2);
    QWidget *editor = QApplication::focusWidget();
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) edit->selectAll();
    if (text.isEmpty()) QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, text);
    QPointer<QWidget> open(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    // The grid stores the text and closes the editor on its next turn.
    return QTest::qWaitFor([&open] { return !open || !open->isVisible(); }, cv::test::kGenerousWaitMs);
}

// Where the keyboard's keys go now: the open list or menu, else the control
// with the focus in the open modal window, else in the active window.
inline QWidget *keysGoTo() {
    if (QWidget *popup = QApplication::activePopupWidget()) return popup->focusWidget() ? popup->focusWidget() : popup;
    if (QWidget *modal = QApplication::activeModalWidget()) return modal->focusWidget() ? modal->focusWidget() : modal;
    return QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
}

// Keys as a keyboard sends them, a person's or a scanner's (which is a
// keyboard to the program), each to where the keys go at that moment:
// Shift is pressed before, and let go after, each capital and each symbol
// that a US keyboard types with Shift, as its own key events.  "\n" is
// Enter, "\t" Tab; paceMs between two keys on the keys' held time
// (key_time.h; 0: as fast as a scanner, kPersonsPaceMs: a person), the
// window's queued work done between a person's keys.
inline void typeAsKeyboard(const QString &keys, int paceMs = 0) {
    static const QString shifted = QStringLiteral("~!@#$%^&*()_+{}|:\"<>?");
    holdKeyTime();
    for (QChar c : keys) {
        passKeyTime(paceMs);
        if (paceMs > 0) QCoreApplication::processEvents();
        QWidget *at = keysGoTo();
        if (!at) qFatal("no window takes the keys");
        if (c == u'\n') QTest::keyClick(at, Qt::Key_Return);
        else if (c == u'\t') QTest::keyClick(at, Qt::Key_Tab);
        else {
            const bool shift = (c >= u'A' && c <= u'Z') || shifted.contains(c);
            QTest::keyClick(at, c.toLatin1(), shift ? Qt::ShiftModifier : Qt::NoModifier);
        }
    }
}

// A scan ended by Tab, as a keyboard-wedge scanner types it into the
// control with the focus.
inline void scanEndedByTab(const QString &data) {
    QTest::keyClicks(QApplication::focusWidget(), data);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
}

}  // namespace cv::client::test
