/*
 * Lets an administrator edit a user's rights as checkboxes that mirror a RightsModel. Each box
 * click goes into model_, and then showModel() copies every box and group head back from the
 * model, so boxes the model couples stay in step. Choosing a user in the combo box loads that
 * user's stored rights from users_. Saving sends the model's string through ChangeUser and, on
 * "ACK", reloads users_.
 */
#include "client/admin/uSecurityLvlDefaults.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <vector>

#include "client/admin/core/security_levels.h"
#include "client/admin/form_widgets.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/address_edits.h"  // qs, us
#include "client/link/dialogs/text_room.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/list_requests.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "client/model/rights.h"

namespace cv::client {

namespace {

const QString kSettingsUpdated = QStringLiteral("The settings have been updated");
}  // namespace

std::u16string TSecurityLvlDefaults::chosenUserId() const {
    return us(cbSecurityLevel->currentData().toString());
}

TSecurityLvlDefaults::TSecurityLvlDefaults(QWidget *parent)
    : QDialog(parent), model_(gServerType == u"Nonproduction") {
    setObjectName(QStringLiteral("SecurityLvlDefaults"));
    setWindowTitle(QStringLiteral("Security Level Defaults and Custom User Settings"));
    setModal(true);
    cbSecurityLevel = new QComboBox(this);
    cbSecurityLevel->setObjectName(QStringLiteral("cbSecurityLevel"));
    cbSecurityLevel->setMinimumWidth(220);
    fitItems(cbSecurityLevel);
    for (const RightBox &b : kRightBoxTable) {
        QCheckBox *c = new QCheckBox(qs(b.caption), this);
        c->setObjectName(qs(b.name));
        // Hidden boxes are still created and stored, so box(p) is valid for every position in
        // kRightBoxTable.
        if (!model_.shown(b.position)) c->hide();
        boxes[b.position - 1] = c;
        connect(c, &QCheckBox::clicked, this, [this, p = b.position](bool on) {
            restartIdleTimer();
            model_.setChecked(p, on);
            // The whole set is redrawn, not just this box, because one click can change other
            // boxes and the group heads.
            showModel();
        });
    }
    for (const GroupBox &g : kGroupBoxTable) {
        QCheckBox *c = new QCheckBox(qs(g.caption), this);
        c->setObjectName(qs(g.name));
        QFont bold = c->font();
        bold.setBold(true);
        c->setFont(bold);
        groupBoxes[static_cast<int>(g.group)] = c;
        // A group head sets all of its group's members in the model at once.
        connect(c, &QCheckBox::clicked, this, [this, grp = g.group](bool on) {
            model_.setGroup(grp, on);
            showModel();
        });
    }
    btnCheckAll = namedButton(this, "btnCheckAll", QStringLiteral("Check All"));
    btnUncheckAll = namedButton(this, "btnUncheckAll", QStringLiteral("Uncheck All"));
    btnSave = namedButton(this, "btnSave", QStringLiteral("Save Settings"));
    btnExit = namedButton(this, "btnExit", QStringLiteral("Exit"));

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Security Level / Custom User Name"), this));
    top->addWidget(cbSecurityLevel);
    top->addStretch();
    auto *menuItems = new QGroupBox(QStringLiteral("Menu Items"), this);
    auto *menuLayout = new QHBoxLayout(menuItems);
    for (RightsGroup g : {RightsGroup::kMaintenance, RightsGroup::kCodabar, RightsGroup::kAdditional,
                          RightsGroup::kReports})
        menuLayout->addWidget(buildGroup(g, QString()));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnCheckAll);
    buttons->addWidget(btnUncheckAll);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnExit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    // The label boxes in two columns: in one the window would take the
    // whole height of a low screen (1,080 lines at 150 %).
    layout->addWidget(buildGroup(RightsGroup::kIsbt, QStringLiteral("ISBT 128 Labels"), 2));
    layout->addWidget(menuItems);
    layout->addLayout(buttons);
    showModel();
    // Fixed at the size the finished layout asks for, after showModel() has set the first states.
    setFixedSize(sizeHint());

    connect(cbSecurityLevel, &QComboBox::currentIndexChanged, this, [this] {
        restartIdleTimer();
        cbSecurityLevelChange();
    });
    connect(btnCheckAll, &QPushButton::clicked, this, [this] {
        model_.setAll(true);
        showModel();
    });
    connect(btnUncheckAll, &QPushButton::clicked, this, [this] {
        model_.setAll(false);
        showModel();
    });
    connect(btnSave, &QPushButton::clicked, this, &TSecurityLvlDefaults::btnSaveClick);
    connect(btnExit, &QPushButton::clicked, this, [this] {
        restartIdleTimer();
        reject();
    });
}

// The group's head box in bold, then its members in position order, down
// one column after the other.
QWidget *TSecurityLvlDefaults::buildGroup(RightsGroup group, const QString &title, int columns) {
    QWidget *w = title.isEmpty() ? new QWidget(this) : new QGroupBox(title, this);
    std::vector<QCheckBox *> members;
    for (const RightBox &b : kRightBoxTable)
        if (b.group == group) members.push_back(box(b.position));
    // Rounds up, so with 9 members in 2 columns rows = 5: members 0 to 4 fill column 0 in rows 1
    // to 5, and members 5 to 8 fill column 1. Row 0 holds the group head across all columns.
    const int rows = (static_cast<int>(members.size()) + columns - 1) / columns;
    auto *grid = new QGridLayout(w);
    grid->addWidget(groupBox(group), 0, 0, 1, columns);
    for (int i = 0; i < static_cast<int>(members.size()); ++i) grid->addWidget(members[i], 1 + i % rows, i / rows);
    // The stretch row below the last box keeps the boxes packed at the top.
    grid->setRowStretch(rows + 1, 1);
    return w;
}

void TSecurityLvlDefaults::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    if (!activated_) FormActivate();
}

void TSecurityLvlDefaults::FormActivate() {
    activated_ = true;
    users_ = GetUserList();
    // Without the blocker, clear() and addItem() would fire currentIndexChanged and load a user
    // before the operator picks one.
    QSignalBlocker quiet(cbSecurityLevel);  // nothing is chosen yet
    cbSecurityLevel->clear();
    for (const RightsEntry &entry : rightsEditorEntries(users_)) cbSecurityLevel->addItem(qs(entry.shown), qs(entry.userId));
    // With no entry chosen, the change handler and Save both return early until the operator
    // chooses a user.
    cbSecurityLevel->setCurrentIndex(-1);
}

void TSecurityLvlDefaults::cbSecurityLevelChange() {
    if (cbSecurityLevel->currentIndex() < 0) return;
    model_.load(storedRightsOf(users_, chosenUserId()));
    showModel();
}

void TSecurityLvlDefaults::showModel() {
    for (const RightBox &b : kRightBoxTable) box(b.position)->setChecked(model_.checked(b.position));
    for (const GroupBox &g : kGroupBoxTable) groupBox(g.group)->setChecked(model_.groupChecked(g.group));
}

void TSecurityLvlDefaults::btnSaveClick() {
    if (cbSecurityLevel->currentIndex() < 0) return;
    const std::u16string id = chosenUserId();
    // The model's save is told whether the chosen id is kTemplateAdmin. The reply must be exactly
    // "ACK" to count as saved.
    std::u16string reply = ChangeUser(rightsChangeRecord(users_, id, model_.save(id == kTemplateAdmin)));
    if (reply != u"ACK") {
        // A refused save must not look like a saved one.
        errorBox(this, qs(reply));
        return;
    }
    users_ = GetUserList();  // a later save or choice uses the new values
    showBox(this, BoxKind::kInformation, kSettingsUpdated);
}

}  // namespace cv::client
