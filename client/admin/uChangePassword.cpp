/*
 * Lets the operator choose a new password. Leaving either edit runs the leave check, and OK runs
 * checkPasswordChange against the operator's own row in the user list. Each message from the check
 * gets its own error box. The change record goes to ChangeUser only when the check allows sending.
 * Only an "ACK" reply clears the expired flag, keeps the new password and accepts the dialog.
 */
#include "client/admin/uChangePassword.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "client/admin/core/password_rules.h"
#include "client/admin/core/user_list.h"
#include "client/admin/form_widgets.h"
#include "client/link/dialogs/address_edits.h"  // qs, us
#include "client/link/dialogs/escape_stays.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/list_requests.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "client/link/dialogs/field_leaving.h"

namespace cv::client {

TChangePassword::TChangePassword(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ChangePassword"));
    setWindowTitle(QStringLiteral("Change Password"));
    setModal(true);
    lblExpired = new QLabel(qs(kPasswordExpiredText), this);
    edtNewPassword = namedEdit(this, "edtNewPassword", 10, true);
    edtReEnter = namedEdit(this, "edtReEnter", 10, true);
    btnOK = namedButton(this, "btnOK", QStringLiteral("OK"));
    btnOK->setDefault(true);
    btnCancel = namedButton(this, "btnCancel", QStringLiteral("&Cancel"));  // Alt+C, as a click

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
    escapeStaysOpen(this);
    onLeaving(edtNewPassword, [this] { return edtNewPasswordExit(); });
    onLeaving(edtReEnter, [this] { return edtReEnterExit(); });
}

// Both edits share this check, and they differ only in the too-short wording that is passed in.
bool TChangePassword::checkOnLeaving(QLineEdit *edit, std::u16string_view tooShortText) {
    return refuseLeaving(edit, passwordLeaveMessages(us(edit->text()), tooShortText));
}

bool TChangePassword::edtNewPasswordExit() { return checkOnLeaving(edtNewPassword, kPasswordTooShot); }
bool TChangePassword::edtReEnterExit() { return checkOnLeaving(edtReEnter, kPasswordMinimum); }

void TChangePassword::btnOKClick() {
    const std::u16string newPassword = us(edtNewPassword->text());
    std::optional<TStringArray> row = ownUserRow(GetUserList(), gUserID);
    PasswordChangeCheck check =
        checkPasswordChange(newPassword, us(edtReEnter->text()), row ? userCell(*row, kColPassword) : u"");
    // All messages are shown before deciding, so a refused change may still show several boxes.
    for (const auto &m : check.messages) errorBox(this, qs(m));
    if (!check.send) {
        // After a refusal the focus returns to the first edit, and the dialog stays open.
        edtNewPassword->setFocus();
        return;
    }
    // Without a row of his own the fields are blank and the server refuses:
    // its text is shown like any other refusal.
    std::u16string reply = ChangeUser(passwordChangeRecord(row.value_or(TStringArray{}), gUserID, newPassword));
    // Any reply other than exactly "ACK" is shown as it came back. The expired flag and the kept
    // password stay as they were.
    if (reply != u"ACK") {
        errorBox(this, qs(reply));
        return;
    }
    showBox(this, BoxKind::kInformation, qs(kPasswordChanged));
    gPasswordExpired = false;
    gUserPassword = newPassword;  // the automatic re-log-in uses the new one
    accept();
}

}  // namespace cv::client
