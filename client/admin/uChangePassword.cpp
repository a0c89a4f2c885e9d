#include "client/admin/uChangePassword.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "client/admin/core/password_rules.h"
#include "client/admin/core/user_list.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/list_requests.h"
#include "client/link/requests.h"
#include "client/link/session.h"

namespace cv::client {

namespace {
QString q(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }
std::u16string u(const QString &s) { return s.toStdU16String(); }

QLineEdit *passwordEdit(QWidget *parent, const char *name) {
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(10);
    e->setEchoMode(QLineEdit::Password);
    return e;
}
}  // namespace

TChangePassword::TChangePassword(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ChangePassword"));
    setWindowTitle(QStringLiteral("Change Password"));
    setModal(true);
    lblExpired = new QLabel(q(kPasswordExpiredText), this);
    edtNewPassword = passwordEdit(this, "edtNewPassword");
    edtReEnter = passwordEdit(this, "edtReEnter");
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Enter New Password:"), edtNewPassword);
    form->addRow(QStringLiteral("Re-Enter Password:"), edtReEnter);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblExpired);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setFixedSize(sizeHint());

    connect(btnOK, &QPushButton::clicked, this, &TChangePassword::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(edtNewPassword, &QLineEdit::editingFinished, this, &TChangePassword::edtNewPasswordExit);
    connect(edtReEnter, &QLineEdit::editingFinished, this, &TChangePassword::edtReEnterExit);
}

void TChangePassword::checkOnLeaving(QLineEdit *edit, std::u16string_view tooShortText) {
    if (checking_) return;
    checking_ = true;
    std::vector<std::u16string> messages = passwordLeaveMessages(u(edit->text()), tooShortText);
    for (const auto &m : messages) errorBox(this, q(m));
    if (!messages.empty()) edit->setFocus();
    checking_ = false;
}

void TChangePassword::edtNewPasswordExit() { checkOnLeaving(edtNewPassword, kPasswordTooShot); }
void TChangePassword::edtReEnterExit() { checkOnLeaving(edtReEnter, kPasswordMinimum); }

void TChangePassword::btnOKClick() {
    const std::u16string newPassword = u(edtNewPassword->text());
    std::optional<TStringArray> row = ownUserRow(GetUserList(), gUserID);
    PasswordChangeCheck check =
        checkPasswordChange(newPassword, u(edtReEnter->text()), row ? userCell(*row, kColPassword) : u"");
    for (const auto &m : check.messages) errorBox(this, q(m));
    if (!check.send) {
        edtNewPassword->setFocus();
        return;
    }
    // Without a row of his own the fields are blank and the server refuses:
    // its text is shown like any other refusal.
    std::u16string reply = ChangeUser(passwordChangeRecord(row.value_or(TStringArray{}), gUserID, newPassword));
    if (reply != u"ACK") {
        errorBox(this, q(reply));
        return;
    }
    showBox(this, BoxKind::kInformation, q(kPasswordChanged));
    gPasswordExpired = false;
    gUserPassword = newPassword;  // the automatic re-log-in uses the new one
    accept();
}

}  // namespace cv::client
