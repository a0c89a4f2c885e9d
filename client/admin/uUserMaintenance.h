#pragma once
// "User Maintenance": an administrator lists the users (all, active or
// disabled), adds and changes them, disables and activates them, and opens
// the rights editor.  Every rule sits in core/user_maintenance.h; the
// window fills the form, shows the boxes and sends the requests.
//
// The password edit is masked.  A click into the grid puts the user's
// stored verifier there, to be sent back unchanged; the window remembers
// whose it is until the operator types into the edit (focusing the edit
// selects it all, so typing replaces it).  Being masked, the edit lets
// nobody copy it.
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include "client/admin/core/user_maintenance.h"
#include "client/link/containers.h"

namespace cv::client {

class TUserMaintenance : public QDialog {
    Q_OBJECT
public:
    explicit TUserMaintenance(QWidget *parent = nullptr);

    QLineEdit *edtUserID;
    QLineEdit *edtPassword;
    QLineEdit *edtFirstName;
    QLineEdit *edtMiddleInit;
    QLineEdit *edtLastName;
    QLineEdit *edtUniqueID;
    QComboBox *cbSecurityLevel;
    QRadioButton *rbShowAll;
    QRadioButton *rbShowActive;
    QRadioButton *rbShowDisabled;
    QTableWidget *grdUsers;
    QPushButton *btnAddUpdate;
    QPushButton *btnDisable;
    QPushButton *btnActivate;
    QPushButton *btnEditSecurityLevels;
    QPushButton *btnExit;

    static constexpr int kGridRows = 12;
    const TStringArray2D &userList() const { return users_; }

    void FormActivate();
    void fillGrid();
    void grdUsersClick(int row);
    // Leaving the user ID or the password: false after the refusal's boxes
    // (the focus is back in the edit).
    bool edtUserIDExit();
    bool edtPasswordExit();
    void btnAddUpdateClick();
    void btnDisableClick();
    void btnActivateClick();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    UserForm form() const;
    void focusField(UserField field);
    void afterWrite(const std::u16string &reply, const QString &done);
    TStringArray2D users_;
    UserFilter filter_ = UserFilter::kAll;
    std::u16string passwordHeldFor_;  // whose stored verifier the password edit holds
    bool activated_ = false;
};

}  // namespace cv::client
