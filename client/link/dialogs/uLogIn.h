#pragma once
// The log-in dialogs: TlogIn for an installation that reaches the print
// server of its own machine, TlogInClient for one that reaches a remote
// server ("Client" and "Server"), which also decides on local mode.  Each
// closes only on a successful log-in (the session state set) or ends the
// program through "Quit" or the title bar's close button; Escape leaves it
// open (escape_stays.h).
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "client/link/containers.h"

namespace cv::client {

class AddressEdits;

class TlogInBase : public QDialog {
    Q_OBJECT
public:
    explicit TlogInBase(QWidget *parent);
    QLineEdit *edtUserName;
    QLineEdit *edtPassword;
    QPushButton *btnOK;
    QPushButton *btnQuit;
    QPushButton *btnHelp;

protected:
    void btnQuitClick();
    void btnHelpClick();
    // Reads the user's level and rights after a successful log-in and closes.
    void completeLogIn(const std::u16string &user, const std::u16string &password);
    void reportFailure(const std::u16string &message, const QString &connectionText, bool retryOnOther);
    void showEvent(QShowEvent *e) override;
    void buildForm(QWidget *extra);
};

class TlogIn : public TlogInBase {
    Q_OBJECT
public:
    explicit TlogIn(QWidget *parent = nullptr);
    void btnOKClick();
};

class TlogInClient : public TlogInBase {
    Q_OBJECT
public:
    explicit TlogInClient(QWidget *parent = nullptr);
    void btnOKClick();
    AddressEdits *address;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void switchToLocalMode();
    // Back to the address and port the operator's attempt began with.
    void leaveLocalMode(const std::u16string &ip, const std::u16string &port);
    // The focus to the first octet edit (the user ID when the address is
    // fixed, after a log-out).
    void focusAddress();
};

}  // namespace cv::client
