/*
 * Edits the free text held in the shared label state (clientContext().label.gOtherRegText) in a
 * plain-text memo. The first showing loads the stored text, every change is normalised in place,
 * and OK checks the text and stores it. memoChange turns newlines into spaces, drops a "|" at the
 * start or right after another "|", cuts the text to kMaxLength, and rewrites the memo only when
 * that changed something; changing_ keeps its own rewrite from running it again. Enter in the memo
 * is caught by the event filter and acts as OK. Each step the operator takes restarts the idle
 * timer.
 */
#include "client/main/uOtherRegText.h"

#include <QKeyEvent>
#include <QVBoxLayout>

#include "client/link/containers.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/qt_routines.h"
#include "client/link/dialogs/ui_services.h"
#include "client/main/dialog_buttons.h"
#include "client/model/client_context.h"

namespace cv::client {

// Builds the result one character at a time, so a "|" is dropped when nothing is kept yet or the
// last kept character is "|"; e.g. "||a|||b" becomes "a|b". A trailing "|" stays.
QString withoutLooseBreaks(const QString &text) {
    QString out;
    for (QChar c : text) {
        if (c == QLatin1Char('|') && (out.isEmpty() || out.back() == QLatin1Char('|'))) continue;
        out += c;
    }
    return out;
}

TOtherRegText::TOtherRegText(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Other Regulatory or Static Text"));
    auto *box = new QVBoxLayout(this);
    box->addWidget(new QLabel(QStringLiteral("Label Text"), this));
    memoOtherRegText = new QPlainTextEdit(this);
    memoOtherRegText->setObjectName(QStringLiteral("memoOtherRegText"));
    memoOtherRegText->installEventFilter(this);
    // Room for a line of fifty characters, four lines high.
    const QFontMetrics fm = memoOtherRegText->fontMetrics();
    memoOtherRegText->setMinimumSize(fm.horizontalAdvance(QString(50, QLatin1Char('0'))), fm.lineSpacing() * 5);
    box->addWidget(memoOtherRegText);
    lblCharCount = new QLabel(this);
    box->addWidget(lblCharCount);
    addOkCancel(this, box, &btnOK, &btnCancel);
    // Shows a zero count before any text is loaded; the connection below is made afterwards.
    showCount();
    connect(memoOtherRegText, &QPlainTextEdit::textChanged, this, &TOtherRegText::memoChange);
    connect(btnOK, &QPushButton::clicked, this, &TOtherRegText::btnOKClick);
}

void TOtherRegText::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // The stored text is loaded on the first showing only, so showing the dialog again keeps what
    // was typed.
    if (!activated_) FormActivate();
}

void TOtherRegText::FormActivate() {
    activated_ = true;
    restartIdleTimer();
    const std::u16string &text = clientContext().label.gOtherRegText;
    // An empty stored text leaves the memo empty. Loading emits textChanged, so memoChange
    // normalises the stored text and updates the count.
    if (!text.empty()) memoOtherRegText->setPlainText(QString::fromStdU16String(text));
}

// One paragraph: Enter does not start a new line (it presses OK).
bool TOtherRegText::eventFilter(QObject *watched, QEvent *e) {
    // Return and keypad Enter are consumed (true is returned), so the memo never gets a newline
    // from the keyboard; pasted newlines are left to memoChange.
    if (watched == memoOtherRegText && e->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(e);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            btnOKClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TOtherRegText::memoChange() {
    // setPlainText below emits textChanged again; changing_ stops that second pass.
    if (changing_) return;
    restartIdleTimer();
    QString text = memoOtherRegText->toPlainText();
    // Pasted line breaks become spaces, keeping the text one paragraph.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QString rebuilt = withoutLooseBreaks(text).left(kMaxLength);
    // An edit that needed no change leaves the memo, and with it the cursor, untouched.
    if (rebuilt != memoOtherRegText->toPlainText()) {
        // Only a dropped "|" sounds; a cut at the limit or a replaced newline is silent.
        const bool removedBreak = withoutLooseBreaks(text) != text;
        if (removedBreak) playCloseSound();
        QTextCursor cursor = memoOtherRegText->textCursor();
        // The cursor steps back one place when a "|" was dropped, then is clamped to the new
        // length; e.g. typing "|" right after a "|" at index 4 puts the cursor at 5, which becomes
        // 4 in the shortened text.
        const int at = std::max(0, std::min(cursor.position() - (removedBreak ? 1 : 0),
                                            static_cast<int>(rebuilt.size())));
        changing_ = true;
        memoOtherRegText->setPlainText(rebuilt);
        changing_ = false;
        // setPlainText moves the cursor, so a fresh cursor is fetched and placed.
        cursor = memoOtherRegText->textCursor();
        cursor.setPosition(at);
        memoOtherRegText->setTextCursor(cursor);
    }
    showCount();
}

// The length against the limit the memo keeps.
void TOtherRegText::showCount() {
    // The length is the memo's QString size, in UTF-16 units.
    lblCharCount->setText(
        QStringLiteral("Message Length: %1/%2").arg(memoOtherRegText->toPlainText().size()).arg(kMaxLength));
}

void TOtherRegText::btnOKClick() {
    restartIdleTimer();
    QString text = memoOtherRegText->toPlainText();
    // The text travels in a print field.
    if (const std::optional<std::u16string> refused = printFieldRefusal(text.toStdU16String())) {
        playCloseSound();
        errorBox(this, QString::fromStdU16String(*refused));
        memoOtherRegText->setFocus();
        return;
    }
    // memoChange leaves no leading "|", but a trailing one can remain; each end loses at most one.
    if (text.startsWith(QLatin1Char('|'))) text.remove(0, 1);
    if (text.endsWith(QLatin1Char('|'))) text.chop(1);
    // The text is stored only after the check passes; Cancel leaves the shared text as it was.
    clientContext().label.gOtherRegText = text.toStdU16String();
    accept();
}

}  // namespace cv::client
