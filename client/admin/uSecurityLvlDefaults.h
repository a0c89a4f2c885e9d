#pragma once
// "Security Level Defaults and Custom User Settings": an administrator
// edits the rights of the three template users (the level defaults) and of
// every custom-level user.  The boxes mirror a RightsModel, which holds
// every rule (groups, the ports/offsets coupling, the hidden NP positions);
// the window only shows it and sends the saved string with "UCH".
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <array>

#include "client/admin/core/rights_boxes.h"
#include "client/link/containers.h"

namespace cv::client {

class TSecurityLvlDefaults : public QDialog {
    Q_OBJECT
public:
    explicit TSecurityLvlDefaults(QWidget *parent = nullptr);

    QComboBox *cbSecurityLevel;
    std::array<QCheckBox *, kRightBoxes> boxes{};  // position p at p - 1
    std::array<QCheckBox *, kRightsGroups> groupBoxes{};
    QPushButton *btnCheckAll;
    QPushButton *btnUncheckAll;
    QPushButton *btnSave;
    QPushButton *btnExit;

    QCheckBox *box(int position) const { return boxes[position - 1]; }
    QCheckBox *groupBox(RightsGroup g) const { return groupBoxes[static_cast<int>(g)]; }
    const TStringArray2D &userList() const { return users_; }

    void FormActivate();
    void cbSecurityLevelChange();
    void btnSaveClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    QWidget *buildGroup(RightsGroup group, const QString &title, int columns = 1);
    // The user the chosen entry stands for (its item data).
    std::u16string chosenUserId() const;
    void showModel();
    RightsModel model_;
    TStringArray2D users_;
    bool activated_ = false;
};

}  // namespace cv::client
