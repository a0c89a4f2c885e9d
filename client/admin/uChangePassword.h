#pragma once
// "Change Password": the operator whose password lease ran out chooses a
// new one after the log-in.  OK sends it with "UCH"; on "ACK" the expired
// flag is cleared (and the kept password for the automatic re-log-in
// follows).  Cancel or the title bar's close button leaves the flag set;
// the session set-up then closes the client.  Escape leaves the window open
// (escape_stays.h).  No handler restarts the idle timer.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace cv::client {

class TChangePassword : public QDialog {
    Q_OBJECT
public:
    explicit TChangePassword(QWidget *parent = nullptr);
    QLabel *lblExpired;
    QLineEdit *edtNewPassword;
    QLineEdit *edtReEnter;
    QPushButton *btnOK;
    QPushButton *btnCancel;

    void btnOKClick();
    // Leaving an edit: one box per character that is no letter or digit,
    // else the length box; the focus goes back and the result is false.
    bool edtNewPasswordExit();
    bool edtReEnterExit();

private:
    bool checkOnLeaving(QLineEdit *edit, std::u16string_view tooShortText);
};

}  // namespace cv::client
