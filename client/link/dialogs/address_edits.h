#pragma once
// The four octet edits and the port edit of the remote log-in and the
// connection dialogs: digits only (a refused character sounds and moves the
// caret back), and the focus moves on when an edit is full.
#include <QLineEdit>
#include <QWidget>
#include <array>
#include <string>
#include <string_view>

namespace cv::client {

class AddressEdits : public QObject {
    Q_OBJECT
public:
    // Creates the edits as children of parent; next is where the focus goes
    // after a full port edit.
    AddressEdits(QWidget *parent, QWidget *next, bool restartsIdleTimer);
    std::array<QLineEdit *, 4> octets;
    QLineEdit *port;

    // The port is shown without the leading zeros it is stored with.
    void setAddress(const std::u16string &address, const std::u16string &portText);
    // The address with 3 digits an octet, written back into the edits; the
    // port with 5 digits, as it is stored and sent, while its edit keeps the
    // port as the operator typed it.
    std::u16string paddedAddress();
    std::u16string paddedPort();
    void setEnabled(bool enabled);

private:
    void filter(QLineEdit *edit, QWidget *nextFocus, int fullLength);
    QWidget *next_;
    bool restartsIdleTimer_;
};

QString qs(std::u16string_view s);
std::u16string us(const QString &s);

}  // namespace cv::client
