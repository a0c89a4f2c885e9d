/*
 * Lets an administrator browse, add, change, disable and activate users through a form of edits
 * above a filtered grid. The grid is refilled from a fresh user list after every filter change and
 * every accepted write, and that kept list backs both grid clicks and the add/update decision. A
 * grid click copies the row into the form and puts the stored password verifier into the masked
 * edit, with passwordHeldFor_ naming its owner until the operator types there. The buttons pass
 * the form to the core decisions and show their errors, warnings and the server's reply.
 */
#include "client/admin/uUserMaintenance.h"

#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTimer>
#include <QVBoxLayout>

#include "client/admin/core/password_rules.h"
#include "client/admin/form_widgets.h"
#include "client/link/dialogs/grid_menu.h"
#include "client/link/dialogs/text_room.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/address_edits.h"  // qs, us
#include "client/link/dialogs/ui_services.h"
#include "client/link/list_requests.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "client/link/dialogs/field_leaving.h"

namespace cv::client {

namespace {

// Every change of an edit restarts the idle timer.
QLineEdit *edit(QWidget *parent, const char *name, int maxLength, bool masked = false) {
    // textEdited fires only on typing, not on setText, so filling the form from the grid does not
    // restart the idle timer.
    QLineEdit *e = namedEdit(parent, name, maxLength, masked);
    QObject::connect(e, &QLineEdit::textEdited, e, [] { restartIdleTimer(); });
    return e;
}

QRadioButton *radio(QWidget *parent, const char *name, const QString &caption) {
    auto *r = new QRadioButton(caption, parent);
    r->setObjectName(QString::fromLatin1(name));
    return r;
}
}  // namespace

TUserMaintenance::TUserMaintenance(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("UserMaintenance"));
    setWindowTitle(QStringLiteral("User Maintenance"));
    setModal(true);
    edtUserID = edit(this, "edtUserID", 10);
    edtPassword = edit(this, "edtPassword", 10, true);
    // The filter sees the password's focus-in; see eventFilter.
    edtPassword->installEventFilter(this);
    edtFirstName = edit(this, "edtFirstName", 12);
    edtMiddleInit = edit(this, "edtMiddleInit", 1);
    edtLastName = edit(this, "edtLastName", 14);
    edtUniqueID = edit(this, "edtUniqueID", 12);
    cbSecurityLevel = new QComboBox(this);
    cbSecurityLevel->setObjectName(QStringLiteral("cbSecurityLevel"));
    fitItems(cbSecurityLevel);
    rbShowAll = radio(this, "rbShowAll", QStringLiteral("Show All Users"));
    rbShowActive = radio(this, "rbShowActive", QStringLiteral("Show Active Users"));
    rbShowDisabled = radio(this, "rbShowDisabled", QStringLiteral("Show Disabled Users"));
    // kGridRows blank rows and seven columns, one per header set in FormActivate; whole rows are
    // picked one at a time and cells cannot be edited.
    grdUsers = new QTableWidget(kGridRows, 7, this);
    grdUsers->setObjectName(QStringLiteral("grdUsers"));
    grdUsers->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdUsers->setSelectionMode(QAbstractItemView::SingleSelection);
    grdUsers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdUsers->verticalHeader()->hide();
    fitColumns(grdUsers);
    new GridMenu(grdUsers);
    btnAddUpdate = namedButton(this, "btnAddUpdate", QStringLiteral("Add/Update"));
    btnDisable = namedButton(this, "btnDisable", QStringLiteral("Disable"));
    btnActivate = namedButton(this, "btnActivate", QStringLiteral("Activate"));
    btnEditSecurityLevels = namedButton(this, "btnEditSecurityLevels", QStringLiteral("Edit Security Levels"));
    btnExit = namedButton(this, "btnExit", QStringLiteral("Exit"));

    buildLayout();

    onLeaving(edtUserID, [this] { return edtUserIDExit(); });
    onLeaving(edtPassword, [this] { return edtPasswordExit(); });
    // Typing replaces a held verifier: from now on the edit holds a password.
    connect(edtPassword, &QLineEdit::textEdited, this, [this] { passwordHeldFor_.clear(); });
    connect(cbSecurityLevel, &QComboBox::activated, this, [] { restartIdleTimer(); });
    const std::pair<QRadioButton *, UserFilter> filterButtons[] = {
        {rbShowAll, UserFilter::kAll}, {rbShowActive, UserFilter::kActive}, {rbShowDisabled, UserFilter::kDisabled}};
    for (auto [r, f] : filterButtons)
        connect(r, &QRadioButton::clicked, this, [this, f = f] {
            restartIdleTimer();
            filter_ = f;
            fillGrid();
        });
    connect(grdUsers, &QTableWidget::cellClicked, this, [this](int row, int) {
        restartIdleTimer();
        grdUsersClick(row);
    });
    connect(btnAddUpdate, &QPushButton::clicked, this, &TUserMaintenance::btnAddUpdateClick);
    connect(btnDisable, &QPushButton::clicked, this, &TUserMaintenance::btnDisableClick);
    connect(btnActivate, &QPushButton::clicked, this, &TUserMaintenance::btnActivateClick);
    connect(btnEditSecurityLevels, &QPushButton::clicked, this, [this] {
        restartIdleTimer();
        openDialog(QStringLiteral("TSecurityLvlDefaults"), this);
    });
    connect(btnExit, &QPushButton::clicked, this, [this] {
        restartIdleTimer();
        reject();
    });
}

// The edits and the level list, the filters and the buttons side by side
// above the grid.
void TUserMaintenance::buildLayout() {
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("User ID"), edtUserID);
    form->addRow(QStringLiteral("User Password"), edtPassword);
    form->addRow(QStringLiteral("First Name"), edtFirstName);
    form->addRow(QStringLiteral("Middle Initial"), edtMiddleInit);
    form->addRow(QStringLiteral("Last Name"), edtLastName);
    form->addRow(QStringLiteral("Unique ID"), edtUniqueID);
    form->addRow(QStringLiteral("Security Level"), cbSecurityLevel);
    auto *filters = new QGroupBox(this);
    auto *filterLayout = new QVBoxLayout(filters);
    for (QRadioButton *r : {rbShowAll, rbShowActive, rbShowDisabled}) filterLayout->addWidget(r);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {btnAddUpdate, btnDisable, btnActivate, btnEditSecurityLevels, btnExit})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *top = new QHBoxLayout;
    top->addLayout(form);
    top->addWidget(filters);
    top->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grdUsers);
}

void TUserMaintenance::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // FormActivate runs on the first show only; it sets activated_ itself.
    if (!activated_) FormActivate();
}

bool TUserMaintenance::eventFilter(QObject *watched, QEvent *event) {
    // The selection is queued with a zero timer so it runs after the edit's own focus and click
    // handling, which would otherwise place the cursor and leave nothing selected; a keystroke
    // then replaces the whole held verifier. The event still goes on to the base filter.
    if (watched == edtPassword && event->type() == QEvent::FocusIn && !passwordHeldFor_.empty())
        QTimer::singleShot(0, edtPassword, &QLineEdit::selectAll);
    return QDialog::eventFilter(watched, event);
}

void TUserMaintenance::FormActivate() {
    activated_ = true;
    // Names are added in kLevelNames order, so a level's combo index is its position there, which
    // form() hands on as the level; index -1 starts with no level chosen.
    cbSecurityLevel->clear();
    for (std::u16string_view name : kLevelNames) cbSecurityLevel->addItem(qs(name));
    cbSecurityLevel->setCurrentIndex(-1);
    grdUsers->setHorizontalHeaderLabels({QStringLiteral("User ID"), QStringLiteral("First Name"), QStringLiteral("MI"),
                                         QStringLiteral("Last Name"), QStringLiteral("Unique ID"),
                                         QStringLiteral("Security Level"), QStringLiteral("Status")});
    rbShowAll->setChecked(true);
    filter_ = UserFilter::kAll;
    fillGrid();
    grdUsers->clearSelection();
    edtUserID->setFocus();
}

void TUserMaintenance::fillGrid() {
    // Every refill asks the server again, so users_ always matches the grid just drawn; the filter
    // then picks which rows appear.
    users_ = GetUserList();
    TStringArray2D rows = userGridRows(users_, filter_);
    grdUsers->clearContents();
    // At least kGridRows rows: with 3 matching users the grid has 12 rows, 9 of them blank; with
    // 20 users it grows to 20.
    grdUsers->setRowCount(std::max<int>(kGridRows, static_cast<int>(rows.size())));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            grdUsers->setItem(static_cast<int>(r), static_cast<int>(c), new QTableWidgetItem(qs(rows[r][c])));
}

void TUserMaintenance::grdUsersClick(int row) {
    // Blank padding rows have no items, so their cells read as empty strings.
    auto cell = [&](int c) { return grdUsers->item(row, c) ? grdUsers->item(row, c)->text() : QString(); };
    const QString id = cell(0);
    edtUserID->setText(id);
    edtFirstName->setText(cell(1));
    edtMiddleInit->setText(cell(2));
    edtLastName->setText(cell(3));
    edtUniqueID->setText(cell(4));
    // The verifier comes from the kept list, not the grid; when no stored row matches the ID
    // exactly, the password edit is emptied and no owner is held.
    const TStringArray *stored = exactUserRow(users_, us(id));
    edtPassword->setText(stored ? qs(userCell(*stored, kColPassword)) : QString());
    passwordHeldFor_ = stored ? us(id) : std::u16string();
    // findText gives -1 for a level text not in the combo, which clears the choice.
    cbSecurityLevel->setCurrentIndex(cbSecurityLevel->findText(cell(5)));
    grdUsers->setFocus();
}

bool TUserMaintenance::edtUserIDExit() {
    // An empty ID may be left so the operator can move on; 1 to 3 characters refuse, e.g. "ab"
    // gives n = 2 and the minimum-length message, while "abcd" passes.
    const qsizetype n = edtUserID->text().size();
    return n == 0 || n >= 4 || refuseLeaving(edtUserID, {std::u16string(kUserIdMinimum)});
}

bool TUserMaintenance::edtPasswordExit() {
    // An edit holding a user's stored verifier holds no typed password.
    return !passwordHeldFor_.empty() ||
           refuseLeaving(edtPassword, passwordLeaveMessages(us(edtPassword->text()), kPasswordMinimum));
}

// Snapshot of the edits for the core decisions; level is the combo index, -1 when none is chosen,
// and passwordHeldFor tells a sent-back verifier from a typed password.
UserForm TUserMaintenance::form() const {
    UserForm f;
    f.userId = us(edtUserID->text());
    f.password = us(edtPassword->text());
    f.firstName = us(edtFirstName->text());
    f.middleInit = us(edtMiddleInit->text());
    f.lastName = us(edtLastName->text());
    f.uniqueId = us(edtUniqueID->text());
    f.level = cbSecurityLevel->currentIndex();
    f.passwordHeldFor = passwordHeldFor_;
    return f;
}

void TUserMaintenance::focusField(UserField field) {
    switch (field) {
    case UserField::kUserId: edtUserID->setFocus(); break;
    case UserField::kPassword: edtPassword->setFocus(); break;
    case UserField::kLastName: edtLastName->setFocus(); break;
    case UserField::kFirstName: edtFirstName->setFocus(); break;
    case UserField::kLevel: cbSecurityLevel->setFocus(); break;
    case UserField::kNone: break;
    }
}

void TUserMaintenance::afterWrite(const std::u16string &reply, const QString &done) {
    // Only the exact reply "ACK" counts as success; any other text is shown as the error and the
    // grid is left as it was.
    if (reply != u"ACK") {
        errorBox(this, qs(reply));
        return;
    }
    fillGrid();
    // An empty done text, as Disable and Activate pass, shows no confirmation box.
    if (!done.isEmpty()) showBox(this, BoxKind::kInformation, done);
}

void TUserMaintenance::btnAddUpdateClick() {
    restartIdleTimer();
    UserDecision d = decideAddUpdate(form(), users_);
    // Each error gets its own box and the warning follows, all before the refusal check, so a
    // refused form still shows why and where to fix it.
    for (const auto &m : d.errors) errorBox(this, qs(m));
    if (!d.warning.empty()) showBox(this, BoxKind::kWarning, qs(d.warning));
    focusField(d.focus);
    if (d.kind == UserDecision::Kind::kRefused) return;
    bool update = d.kind == UserDecision::Kind::kUpdate;
    std::u16string reply = update ? ChangeUser(d.record) : AddUser(d.record);
    // An administrator who gives himself a new password keeps it for the
    // automatic re-log-in.
    if (reply == u"ACK" && d.record.UserID == gUserID && passwordHeldFor_.empty())
        gUserPassword = d.record.UserPassword;
    afterWrite(reply, qs(update ? kUserUpdated : kUserAdded));
}

void TUserMaintenance::btnDisableClick() {
    restartIdleTimer();
    // disableRefusal gets both the form's ID and the logged-in gUserID; any refusal text blocks
    // the request and returns focus to the ID.
    std::u16string refusal = disableRefusal(us(edtUserID->text()), gUserID);
    if (!refusal.empty()) {
        errorBox(this, qs(refusal));
        edtUserID->setFocus();
        return;
    }
    UserRecStruct rec;
    rec.UserID = us(edtUserID->text());
    afterWrite(DisableUser(rec), QString());
}

void TUserMaintenance::btnActivateClick() {
    restartIdleTimer();
    // Only an empty ID is checked before the request is sent.
    if (edtUserID->text().isEmpty()) {
        errorBox(this, qs(kSelectUser));
        return;
    }
    UserRecStruct rec;
    rec.UserID = us(edtUserID->text());
    afterWrite(ActivateUser(rec), QString());
}

}  // namespace cv::client
