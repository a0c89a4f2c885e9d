/*
 * Strips each character the accepts predicate rejects as soon as the operator types or pastes it,
 * then steps the caret back and plays a sound. When every character was kept and the edit has
 * reached its maximum length, it passes the next widget in the focus chain to moveOnWhenFull.
 */
#include "client/link/dialogs/typing_filter.h"

#include "client/link/dialogs/ui_services.h"
#include "client/link/dialogs/moving_on.h"

namespace cv::client {

TypingFilter::TypingFilter(QLineEdit *edit, Accepts accepts, bool advanceWhenFull)
    : QObject(edit), edit_(edit), accepts_(std::move(accepts)), advance_(advanceWhenFull) {
    // textEdited: the operator's typing and pasting, not setText().
    connect(edit, &QLineEdit::textEdited, this, &TypingFilter::edited);
}

TypingFilter::Accepts TypingFilter::digits() {
    return [](QChar c) { return c >= u'0' && c <= u'9'; };
}

TypingFilter::Accepts TypingFilter::lettersAndDigits() {
    return [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
}

void TypingFilter::edited(const QString &text) {
    QString kept;
    for (QChar c : text)
        if (accepts_(c)) kept += c;
    if (kept.size() != text.size()) {
        int caret = edit_->cursorPosition();
        edit_->setText(kept);
        // One place back from where the caret was after the edit, kept within 0..kept.size():
        // typing "a" into "12" leaves caret 3, so "12" gets caret 2.
        edit_->setCursorPosition(std::max(0, std::min<int>(caret - 1, kept.size())));
        playCloseSound();
        return;
    }
    // Reached only when nothing was rejected, so a rejected character never moves the focus.
    if (advance_ && edit_->maxLength() > 0 && text.size() >= edit_->maxLength())
        moveOnWhenFull(edit_->nextInFocusChain());
}

}  // namespace cv::client
