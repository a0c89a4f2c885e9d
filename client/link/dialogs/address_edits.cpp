/*
 * Builds the four octet edits and the port edit under one parent, then sends every typed change
 * through filter. filter keeps only what digitsOnly returns and hands the focus on once an edit
 * reaches its full length. The focus chain runs octet 1 to 4, then the port, then next_.
 * setAddress fills the edits from the stored strings, and paddedAddress and paddedPort rebuild
 * those strings from the edits.
 */
#include "client/link/dialogs/address_edits.h"

#include <QApplication>

#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/text_room.h"
#include "client/link/login_rules.h"
#include "client/link/dialogs/moving_on.h"

namespace cv::client {

// The length is passed explicitly, so the view needs no terminating null.
QString qs(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }
std::u16string us(const QString &s) { return s.toStdU16String(); }

AddressEdits::AddressEdits(QWidget *parent, QWidget *next, bool restartsIdleTimer)
    : QObject(parent), next_(next), restartsIdleTimer_(restartsIdleTimer) {
    // Object names are numbered from 1 (edtIPAddress1 to edtIPAddress4).
    for (int i = 0; i < 4; ++i) {
        octets[i] = new QLineEdit(parent);
        octets[i]->setMaxLength(3);
        octets[i]->setObjectName(QStringLiteral("edtIPAddress%1").arg(i + 1));
    }
    port = new QLineEdit(parent);
    port->setMaxLength(5);
    port->setObjectName(QStringLiteral("edtServerPortNumber"));
    for (QLineEdit *e : {octets[0], octets[1], octets[2], octets[3], port}) fitCharacters(e);
    for (int i = 0; i < 4; ++i) {
        // A full octet 2 sends the focus to octet 3, and a full octet 4 sends it to the port. A
        // full port goes to next_, and nothing moves when next_ is null.
        QWidget *after = i < 3 ? static_cast<QWidget *>(octets[i + 1]) : port;
        connect(octets[i], &QLineEdit::textEdited, this, [this, i, after] { filter(octets[i], after, 3); });
    }
    connect(port, &QLineEdit::textEdited, this, [this] { filter(port, next_, 5); });
}

void AddressEdits::filter(QLineEdit *edit, QWidget *nextFocus, int fullLength) {
    if (restartsIdleTimer_) restartIdleTimer();
    bool removed = false;
    std::u16string clean = digitsOnly(us(edit->text()), &removed);
    if (removed) {
        QApplication::beep();
        // setText moves the caret to the end, so the old caret is taken first and put back one
        // place earlier. For example, typing "a" into "12" at caret 3 leaves "12" with the caret
        // at 2.
        int caret = edit->cursorPosition();
        edit->setText(qs(clean));
        edit->setCursorPosition(caret > 0 ? caret - 1 : 0);
    }
    // The length is taken from the filtered text, so "19a" does not count as full.
    if (static_cast<int>(clean.size()) == fullLength && nextFocus) moveOnWhenFull(nextFocus);
}

void AddressEdits::setAddress(const std::u16string &address, const std::u16string &portText) {
    auto parts = splitAddress(address);
    for (int i = 0; i < 4; ++i) octets[i]->setText(qs(parts[i]));
    port->setText(qs(portShown(portText)));
}

std::u16string AddressEdits::paddedAddress() {
    std::array<std::u16string, 4> parts;
    for (int i = 0; i < 4; ++i) {
        // The padded text is written back, so the edits show what is returned.
        parts[i] = padLeft(us(octets[i]->text()), 3);
        octets[i]->setText(qs(parts[i]));
    }
    return composeAddress(parts);
}

// Unlike the octets, the padded port is not written back into its edit.
std::u16string AddressEdits::paddedPort() { return padLeft(us(port->text()), 5); }

void AddressEdits::setEnabled(bool enabled) {
    for (auto *e : octets) e->setEnabled(enabled);
    port->setEnabled(enabled);
}

}  // namespace cv::client
