// The user windows headless: the rights editor, user maintenance and the
// password change against a real print server on loopback (demo data
// folder), and against a scripted one where the exact requests matter.
#include <QtTest/QtTest>

#include "client/admin/core/security_levels.h"
#include "client/admin/register_admin_dialogs.h"
#include "client/admin/uChangePassword.h"
#include "client/admin/uSecurityLvlDefaults.h"
#include "client/admin/uUserMaintenance.h"
#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/list_requests.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "client/model/label_state.h"
#include "client/model/rights.h"
#include "client/model/session_setup.h"
#include "protocol/wire.h"
#include "testsupport/demo_site.h"
#include "testsupport/operator_input.h"
#include "testsupport/scripted_server.h"
#include "testsupport/wait.h"

using namespace cv::client;
using Scripted = cv::client::test::ScriptedServer;

namespace {

QString q(const std::u16string &s) { return QString::fromStdU16String(s); }

// Logs in as the log-in dialog does: the session's user, level and rights.
bool logIn(const std::u16string &user, const std::u16string &password) {
    // Success is a reply whose first element is "ACK". The session globals are then set from the
    // user's own record: column 6 gives the level and column 12 the menu set.
    TStringArray r = LogInUser(user, password);
    if (r.empty() || r[0] != u"ACK") return false;
    gUserID = user;
    gUserPassword = password;
    TStringArray rec = GetUser(user);
    gSecurityLvl = rec.size() > 6 ? rec[6] : u"";
    gMenuSet = rec.size() > 12 ? rec[12] : u"";
    return true;
}

// The stored rights (column 13) of a user, read as the administrator.
std::u16string storedRights(const std::u16string &id) {
    for (const auto &row : GetUserList())
        if (row.size() > 13 && row[1] == id) return row[13];
    return u"<none>";
}

// findText gives -1 for a missing entry, and setCurrentIndex(-1) leaves nothing chosen.
int entryIndex(const TSecurityLvlDefaults &w, const QString &entry) { return w.cbSecurityLevel->findText(entry); }

QStringList entries(const TSecurityLvlDefaults &w) {
    QStringList out;
    for (int i = 0; i < w.cbSecurityLevel->count(); ++i) out << w.cbSecurityLevel->itemText(i);
    return out;
}

// The grid's user IDs, top to bottom.
QStringList gridIds(const TUserMaintenance &w) {
    QStringList out;
    // Rows without an item in column 0 are skipped.
    for (int r = 0; r < w.grdUsers->rowCount(); ++r)
        if (w.grdUsers->item(r, 0)) out << w.grdUsers->item(r, 0)->text();
    return out;
}

int gridRowOf(const TUserMaintenance &w, const QString &id) { return gridIds(w).indexOf(id); }

// A user-list row as the scripted server answers "UFR".
std::string userListReply(int n, const std::string &id, const std::string &password, const std::string &level,
                          const std::string &memo, const std::string &rights) {
    // Builds one 14-field row with the record number in column 0, the same shape the rights and
    // user lists read.
    return cv::wire::dataReply(
        {std::to_string(n), id, password, "Last", "First", "", "", level, "", "", memo, "20261201", "", rights}, true);
}

}  // namespace

// ---- Against the demo print server -------------------------------------------

class UserWindowsTest : public QObject {
    Q_OBJECT

private:
    // One demo server runs for the whole class and keeps its user file between tests. Users added
    // by one test remain for the next.
    cv::test::DemoSite server_;
    // The hooked box function records each box's text here, in order, and answers OK.
    QStringList boxes_;

    void asAdmin() { QVERIFY(logIn(u"ADMIN", u"Demo2025")); }

private slots:
    void initTestCase() {
        QVERIFY(server_.start("users", "", false));
        // The loopback address is written zero-padded.
        gRemoteIP = u"127.000.000.001";
        gRemotePort = fromWire(std::to_string(server_.serverPort));
        gServerType = u"Standalone";
        // Replacing the box and close-sound hooks keeps every dialog headless. Each test can then
        // compare the exact messages it produced.
        uiServices().box = [this](QWidget *, BoxKind, const QString &text, BoxButtons) {
            boxes_ << text;
            return BoxAnswer::kOk;
        };
        uiServices().closeSound = [] {};
        registerAdminDialogs();
    }
    void cleanupTestCase() { server_.stop(); }
    void init() {
        boxes_.clear();
        // Each test starts logged in as ADMIN, because some tests log in as other users.
        asAdmin();
    }

    // On a "Nonproduction" installation every box is shown, so the saved
    // string is the boxes' alone.
    void savedRightsOfTheTemplates_data() {
        QTest::addColumn<QString>("serverType");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("checkAll");
        QTest::addColumn<QString>("saved");
        QTest::newRow("user all checked") << "Nonproduction" << "_User" << "@User" << true
                                          << QString(34, '0') + QString(93, '1');
        QTest::newRow("administrator unchecked") << "Nonproduction" << "_Administrator" << "@Admin" << false
                                                 << QString(34, '1') + QString(93, '0');
        QTest::newRow("administrator all checked")
            << "Nonproduction" << "_Administrator" << "@Admin" << true << QString(127, '0');
        QTest::newRow("supervisor unchecked") << "Standalone" << "_Supervisor" << "@Super" << false
                                              << QString(127, '1');
    }
    void savedRightsOfTheTemplates() {
        QFETCH(QString, serverType);
        QFETCH(QString, entry);
        QFETCH(QString, user);
        QFETCH(bool, checkAll);
        QFETCH(QString, saved);
        // The window is built under the row's server type, and the global is put back before
        // FormActivate. Only construction sees "Nonproduction".
        gServerType = serverType.toStdU16String();
        TSecurityLvlDefaults w;
        gServerType = u"Standalone";
        w.FormActivate();
        // The template is chosen by its shown entry, while its rights are read back under its user
        // ID.
        w.cbSecurityLevel->setCurrentIndex(entryIndex(w, entry));
        (checkAll ? w.btnCheckAll : w.btnUncheckAll)->click();
        w.btnSave->click();
        QCOMPARE(boxes_, QStringList{QStringLiteral("The settings have been updated")});
        QCOMPARE(q(storedRights(user.toStdU16String())), saved);
        // The editor reads the list again: choosing the entry shows the save.
        QCOMPARE(q(storedRightsOf(w.userList(), user.toStdU16String())), saved);
    }

    void hiddenNpPositionsKeepTheirStoredCharacters() {
        // CUSTOM1 with NP positions set by hand: 20 and 24 allowed, the
        // others denied, 31 an odd character.
        std::u16string stored = storedRights(u"CUSTOM1");
        // Indexes 19, 21, 22, 23 and 30 are positions 20, 22, 23, 24 and 31.
        QCOMPARE(stored.size(), size_t(127));
        stored[19] = u'0';
        stored[21] = u'1';
        stored[22] = u'1';
        stored[23] = u'0';
        stored[30] = u'0';
        UserRecStruct rec;
        // The record is columns 1 to 7 of CUSTOM1's row plus the edited rights, so only the rights
        // change.
        for (const auto &row : GetUserList())
            if (row.size() > 13 && row[1] == u"CUSTOM1")
                rec = {row[1], row[2], row[3], row[4], row[5], row[6], row[7], stored};
        QCOMPARE(q(ChangeUser(rec)), QStringLiteral("ACK"));

        TSecurityLvlDefaults w;
        w.FormActivate();
        // initTestCase made the server type "Standalone", so these five boxes are hidden.
        for (int p : {20, 22, 23, 24, 31}) QVERIFY(w.box(p)->isHidden());
        w.cbSecurityLevel->setCurrentIndex(entryIndex(w, QStringLiteral("CUSTOM1")));
        QVERIFY(w.box(1)->isChecked());  // its own rights are shown
        QVERIFY(!w.box(2)->isChecked());
        w.btnCheckAll->click();
        w.btnSave->click();
        std::u16string saved = storedRights(u"CUSTOM1");
        QCOMPARE(saved.size(), size_t(127));
        // Every shown box saves as '0' after Check All, and each hidden position keeps the
        // character written above.
        for (int p = 1; p <= 34; ++p) {
            bool np = p == 20 || p == 22 || p == 23 || p == 24 || p == 31;
            QCOMPARE(saved[p - 1], np ? stored[p - 1] : u'0');
        }
    }

    void emptyStoredRightsShowNothingCheckedAndSaveAllPositions() {
        // The user is added with an empty rights string.
        UserRecStruct empty{u"EMPTY1", u"Empty123", u"Demo", u"Empty", u"", u"", u"0", u""};
        QCOMPARE(q(AddUser(empty)), QStringLiteral("ACK"));
        TSecurityLvlDefaults w;
        w.FormActivate();
        w.cbSecurityLevel->setCurrentIndex(entryIndex(w, QStringLiteral("EMPTY1")));
        for (int p = 1; p <= 34; ++p) QVERIFY(!w.box(p)->isChecked());
        w.btnSave->click();
        // Nothing checked still saves all 127 positions, as '1'.
        QCOMPARE(q(storedRights(u"EMPTY1")), QString(127, '1'));
    }

    void boxesFollowTheirRules() {
        TSecurityLvlDefaults w;
        w.FormActivate();
        w.cbSecurityLevel->setCurrentIndex(entryIndex(w, QStringLiteral("_Administrator")));
        w.btnCheckAll->click();
        // "XY Offsets" stays under "Printer Port Configuration".
        w.box(12)->click();
        QVERIFY(w.box(11)->isChecked());
        QVERIFY(w.box(12)->isChecked());
        // A member of a full group: only the group box follows it.
        QVERIFY(w.groupBox(RightsGroup::kReports)->isChecked());
        w.box(28)->click();
        QVERIFY(!w.box(28)->isChecked());
        QVERIFY(!w.groupBox(RightsGroup::kReports)->isChecked());
        for (int p : {27, 29, 30}) QVERIFY(w.box(p)->isChecked());
        // The group box by hand: every member.
        w.groupBox(RightsGroup::kMaintenance)->click();
        for (int p : {9, 10, 11, 12, 13, 25, 26, 32}) QVERIFY(!w.box(p)->isChecked());
        w.groupBox(RightsGroup::kReports)->click();
        for (int p : {27, 28, 29, 30}) QVERIFY(w.box(p)->isChecked());
        // Saving with nothing chosen does nothing.
        TSecurityLvlDefaults fresh;
        fresh.FormActivate();
        fresh.btnSave->click();
        QVERIFY(boxes_.isEmpty());
    }

    void administratorAddsAUserWhoSeesWhatHisLevelAllows() {
        TUserMaintenance m;
        m.FormActivate();
        m.edtUserID->setText(QStringLiteral("jdoe"));
        m.edtPassword->setText(QStringLiteral("pass1"));
        m.edtLastName->setText(QStringLiteral("Doe"));
        m.edtFirstName->setText(QStringLiteral("John"));
        m.edtMiddleInit->setText(QStringLiteral("Q"));
        m.edtUniqueID->setText(QStringLiteral("U1"));
        // Index 1 of the level list is stored as level "1", as the scripted requests below show.
        m.cbSecurityLevel->setCurrentIndex(1);
        m.btnAddUpdate->click();
        QCOMPARE(boxes_, QStringList{QStringLiteral("The user has been added")});
        QVERIFY(gridIds(m).contains(QStringLiteral("jdoe")));
        // A new user is stored with every right denied.
        QCOMPARE(q(storedRights(u"jdoe")), QString(127, '1'));

        // "_User" may print the full face only.
        TSecurityLvlDefaults w;
        w.FormActivate();
        w.cbSecurityLevel->setCurrentIndex(entryIndex(w, QStringLiteral("_User")));
        w.btnUncheckAll->click();
        w.box(6)->click();
        w.btnSave->click();

        QVERIFY(logIn(u"jdoe", u"pass1"));
        TStringArray2D users = GetUserList();
        // Not an administrator: no password in the list.
        for (const auto &row : users) QVERIFY(row.size() > 2 && row[2].empty());
        // jdoe's own string denies everything. The test expects him to be offered only the label
        // type the edited "_User" template allows.
        std::u16string rights = effectiveRights(gSecurityLvl, gMenuSet, users);
        QCOMPARE(offeredLabelTypes(labelTypesFor(rights)), (TStringArray{u"Full Face"}));
    }

    void showActiveUsersDropsAUserJustDisabled() {
        // gone1 is added at level 1 with every right denied, and is active.
        UserRecStruct rec{u"gone1", u"Gone1234", u"Demo", u"Gone", u"", u"", u"1", std::u16string(127, u'1')};
        QCOMPARE(q(AddUser(rec)), QStringLiteral("ACK"));
        TUserMaintenance m;
        m.FormActivate();
        m.rbShowActive->click();
        QVERIFY(gridIds(m).contains(QStringLiteral("gone1")));
        // The active view leaves out the @Admin template.
        QVERIFY(!gridIds(m).contains(QStringLiteral("@Admin")));
        // Disable acts on the grid's selected user, so the row is clicked first. A successful
        // disable shows no box.
        m.grdUsersClick(gridRowOf(m, QStringLiteral("gone1")));
        m.btnDisable->click();
        QVERIFY(boxes_.isEmpty());
        QVERIFY(!gridIds(m).contains(QStringLiteral("gone1")));
        m.rbShowDisabled->click();
        QCOMPARE(gridIds(m), QStringList{QStringLiteral("gone1")});
        // The server writes "Inactive deleted": the grid calls it disabled,
        // and activating brings the user back.
        QCOMPARE(m.grdUsers->item(0, 6)->text(), QStringLiteral("Disabled"));
        // With the disabled view still shown, the activated user leaves it, which leaves the grid
        // empty.
        m.btnActivate->click();
        QCOMPARE(gridIds(m), QStringList());
        m.rbShowAll->click();
        QCOMPARE(m.grdUsers->item(gridRowOf(m, QStringLiteral("gone1")), 6)->text(), QStringLiteral("Active"));
    }

    void updateSendsTheStoredVerifierBackUnchanged() {
        TUserMaintenance m;
        m.FormActivate();
        // Choosing a row loads the stored verifier into the password edit, which masks it.
        m.grdUsersClick(gridRowOf(m, QStringLiteral("SUPER")));
        QCOMPARE(m.edtPassword->echoMode(), QLineEdit::Password);
        m.edtFirstName->setText(QStringLiteral("Renamed"));
        m.btnAddUpdate->click();
        QCOMPARE(boxes_, QStringList{QStringLiteral("The user has been updated")});
        // The password still works: the verifier went back as it was.
        QVERIFY(logIn(u"SUPER", u"Demo2025"));
    }

    void expiredPasswordIsChangedAtLogIn() {
        // EXPIRED logs in with the demo password. Session setup must then open the change dialog
        // before it reports ready.
        QVERIFY(logIn(u"EXPIRED", u"Demo2025"));
        int shown = 0;
        // The registered opener runs the dialog inline. It first enters two different passwords
        // and checks that only the mismatch box appeared, then enters matching ones. Any other box
        // list makes it return -1.
        registerOpener(QStringLiteral("TChangePassword"), [this, &shown](QWidget *parent) {
            ++shown;
            TChangePassword dlg(parent);
            dlg.edtNewPassword->setText(QStringLiteral("abc1"));
            dlg.edtReEnter->setText(QStringLiteral("abc2"));
            dlg.btnOKClick();
            if (boxes_ != QStringList{QStringLiteral("The passwords do not match")}) return -1;
            dlg.edtReEnter->setText(QStringLiteral("abc1"));
            dlg.btnOKClick();
            return dlg.result();
        });
        // Setup's errors go into boxes_, and the password dialog opens through the opener
        // registry.
        struct Ui : SetupUi {
            QStringList *boxes;
            void errorBox(const std::u16string &t) override { *boxes << q(t); }
            bool openChangePassword() override { return openDialog(QStringLiteral("TChangePassword"), nullptr).has_value(); }
        } ui;
        ui.boxes = &boxes_;
        SessionData session;
        LabelState label;
        SetupOptions options;
        options.today = localNow().date;
        gClientDir = fromWire(CV_SOURCE_DIR "/client");
        QCOMPARE(int(setUpSession(session, label, options, ui)), int(SetupOutcome::kReady));
        QCOMPARE(shown, 1);
        QCOMPARE(boxes_, (QStringList{QStringLiteral("The passwords do not match"),
                                      QStringLiteral("The password has changed")}));
        // A successful change clears the expired flag and replaces the session password with the
        // new one.
        QVERIFY(!gPasswordExpired);
        QCOMPARE(q(gUserPassword), QStringLiteral("abc1"));

        // The next log-in needs no change; the old password is gone.
        boxes_.clear();
        // The old password no longer logs in. Setup with the new one does not open the dialog
        // again, since shown stays at 1.
        QVERIFY(!logIn(u"EXPIRED", u"Demo2025"));
        QVERIFY(logIn(u"EXPIRED", u"abc1"));
        QCOMPARE(int(setUpSession(session, label, options, ui)), int(SetupOutcome::kReady));
        QCOMPARE(shown, 1);
        QVERIFY(boxes_.isEmpty());
        // The user file holds verifiers only, the history included.
        asAdmin();
        for (const auto &row : GetUserList()) {
            if (row.size() <= 12 || row[1] != u"EXPIRED") continue;
            QCOMPARE(row[2].size(), size_t(10));
            QCOMPARE(row[2][0], u'$');
            // Column 12 holds the history, and like column 2 it must hold a 10-character '$'
            // verifier.
            QCOMPARE(row[12].size(), size_t(10));
            QCOMPARE(row[12][0], u'$');
        }
        // The test opener is cleared, and the admin dialogs are registered again so later tests
        // open the real dialog.
        registerOpener(QStringLiteral("TChangePassword"), nullptr);
        registerAdminDialogs();
    }
};

// ---- Against a scripted print server ---------------------------------------------

class UserWindowsScriptedTest : public QObject {
    Q_OBJECT

private:
    QStringList boxes_;
    // The reply for record n is list_[n - 1]. Tests may change or extend it before building a
    // window.
    std::vector<std::string> list_;  // the "UFR" replies in order
    // This reply answers every request that is not "UFR". Tests set an error here to exercise
    // refusals.
    std::string changeReply_ = "ACK";

    // Answers "UFR" from list_ and every write with changeReply_.
    void serve(Scripted &server) {
        server.pieces = 1;
        server.pauseMs = 0;
        server.useFromClient(u"ADMIN", u"Demo2025");
        server.setHandler([this](const Scripted::Request &r) {
            // n is read from the digits after `UFR,"`; stoul stops at the closing quote. Any
            // number outside 1..list_.size() gets the read error, which the client sees after the
            // last row.
            if (r.text.rfind("UFR,\"", 0) == 0) {
                size_t n = std::stoul(r.text.substr(5));
                if (n >= 1 && n <= list_.size()) return Scripted::Reply{list_[n - 1]};
                return Scripted::Reply{cv::wire::errorReply(137, "User record read failed")};
            }
            return Scripted::Reply{changeReply_};
        });
        boxes_.clear();
    }
    // Returns every request except the "UFR" list reads, in the order sent.
    static std::vector<std::string> writes(Scripted &server) {
        std::vector<std::string> out;
        for (const auto &t : server.texts())
            if (t.rfind("UFR", 0) != 0) out.push_back(t);
        return out;
    }
    // Fills every form field with valid values and level index 1, so a case changes only the ID or
    // password.
    static void fill(TUserMaintenance &m, const char *id, const char *password) {
        m.edtUserID->setText(QString::fromUtf8(id));
        m.edtPassword->setText(QString::fromUtf8(password));
        m.edtLastName->setText(QStringLiteral("Doe"));
        m.edtFirstName->setText(QStringLiteral("John"));
        m.edtMiddleInit->setText(QStringLiteral("Q"));
        m.edtUniqueID->setText(QStringLiteral("U1"));
        m.cbSecurityLevel->setCurrentIndex(1);
    }

private slots:
    void initTestCase() {
        uiServices().box = [this](QWidget *, BoxKind, const QString &text, BoxButtons) {
            boxes_ << text;
            return BoxAnswer::kOk;
        };
        uiServices().closeSound = [] {};
        // Six users: two active administrators (ADMIN, boss), kdoe at level 0 with "DEACTIVATED",
        // jsmith at level 0 and deleted, the @Admin template, and ldoe at level 1, disabled.
        list_ = {userListReply(1, "ADMIN", "$Adm1nVer1", "3", "User added", std::string(127, '1')),
                 userListReply(2, "boss", "$B0ssVer1x", "3", "", std::string(127, '1')),
                 userListReply(3, "kdoe", "$Kd0eVer1x", "0", "DEACTIVATED", std::string(127, '1')),
                 userListReply(4, "jsmith", "$JsmVer1xx", "0", "inactive deleted", std::string(127, '1')),
                 userListReply(5, "@Admin", "$AdmTmpl1x", "0", "User added", std::string(127, '0')),
                 userListReply(6, "ldoe", "$Ld0eVer1x", "1", "deactivated", std::string(127, '1'))};
        gServerType = u"Standalone";
    }
    void init() { boxes_.clear(); }

    void editorListsLevelZeroUsersThatAreNotDeleted() {
        Scripted server;
        serve(server);
        TSecurityLvlDefaults w;
        w.FormActivate();
        QCOMPARE(entries(w), (QStringList{QStringLiteral("_Administrator"), QStringLiteral("kdoe")}));
        // No entry is chosen when the editor opens.
        QCOMPARE(w.cbSecurityLevel->currentIndex(), -1);
    }

    void editorSavesEveryFieldAsListedAndReportsARefusal() {
        Scripted server;
        serve(server);
        // The write is refused with error 704. The reply is put back to "ACK" right after the
        // click, so later requests succeed.
        changeReply_ = cv::wire::errorReply(704, "Not allowed");
        TSecurityLvlDefaults w;
        w.FormActivate();
        w.cbSecurityLevel->setCurrentIndex(entryIndex(w, QStringLiteral("kdoe")));
        w.btnCheckAll->click();
        w.btnSave->click();
        changeReply_ = "ACK";
        // Every shown box allowed; the hidden NP positions as stored.
        std::string rights = std::string(34, '0') + std::string(93, '1');
        for (int p : {20, 22, 23, 24, 31}) rights[p - 1] = '1';
        QCOMPARE(writes(server),
                 std::vector<std::string>{"UCH,\"kdoe\",\"$Kd0eVer1x\",\"Last\",\"First\",\"\",\"\",\"0\",\"" + rights + "\""});
        // A server refusal shows as "ERR(code) text".
        QCOMPARE(boxes_, QStringList{QStringLiteral("ERR(704) Not allowed")});
        QVERIFY(w.box(1)->isChecked());  // the boxes stay as they were
    }

    // A custom user an older system let through under a template's shown
    // name: the editor lists him beside the template under his user ID, and
    // saving his rights changes his record alone.
    void aUserNamedAsATemplateKeepsToHisOwnRights() {
        Scripted server;
        serve(server);
        // Restore puts list_ back when the test function returns, including an early return from a
        // failing QCOMPARE, so the two added rows never reach later tests.
        struct Restore {
            std::vector<std::string> &list, kept;
            ~Restore() { list = kept; }
        } restore{list_, list_};
        // Only positions 1 and 2 are allowed, which tells his own string apart from the template's
        // all-'1' string.
        const std::string own = "00" + std::string(125, '1');
        list_.push_back(userListReply(7, "@User", "$UsrTmpl1x", "0", "", std::string(127, '1')));
        list_.push_back(userListReply(8, "_User", "$UndUser1x", "0", "", own));
        TSecurityLvlDefaults w;
        // Keyboard input needs a shown window.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w, cv::test::kGenerousWaitMs));
        // Sorted by user ID, letter case ignored: "KDOE" before "_USER".
        QCOMPARE(entries(w), (QStringList{QStringLiteral("_Administrator"), QStringLiteral("_User"),
                                          QStringLiteral("kdoe"), QStringLiteral("User ID _User")}));
        // The operator picks the custom user with the keyboard.
        w.cbSecurityLevel->setFocus();
        // Down is pressed until index 3 is reached, at most ten times.
        for (int i = 0; i < 10 && w.cbSecurityLevel->currentIndex() < 3; ++i)
            QTest::keyClick(w.cbSecurityLevel, Qt::Key_Down);
        QCOMPARE(w.cbSecurityLevel->currentIndex(), 3);
        QVERIFY(w.box(1)->isChecked());  // his own rights, not the template's
        QVERIFY(w.box(2)->isChecked());
        QVERIFY(!w.box(3)->isChecked());
        QTest::mouseClick(w.btnUncheckAll, Qt::LeftButton);
        w.box(6)->setFocus();
        QTest::keyClick(w.box(6), Qt::Key_Space);
        QVERIFY(w.box(6)->isChecked());
        QTest::mouseClick(w.btnSave, Qt::LeftButton);
        std::string saved(127, '1');
        // After Uncheck All and Space on box 6, only position 6 (index 5) is allowed. Hidden
        // positions keep their stored '1'.
        saved[5] = '0';
        QCOMPARE(writes(server),
                 std::vector<std::string>{"UCH,\"_User\",\"$UndUser1x\",\"Last\",\"First\",\"\",\"\",\"0\",\"" +
                                          saved + "\""});
        QCOMPARE(boxes_, QStringList{QStringLiteral("The settings have been updated")});
    }

    // A field that refuses its text refuses it each time the operator leaves
    // it, not only the first time after a change.
    void aRefusedFieldIsRefusedOnEveryLeaving_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // Each window uses its own too-short text. The change window's new-password edit shows a
        // different message from its re-entry edit.
        QTest::newRow("user ID") << "users" << "edtUserID" << "AB" << q(std::u16string(kUserIdMinimum));
        QTest::newRow("password") << "users" << "edtPassword" << "ab"
                                  << QStringLiteral("The Password must contain at least 4 characters");
        QTest::newRow("new password") << "change" << "edtNewPassword" << "ab"
                                      << QStringLiteral("Err(140) Password too shot");
        QTest::newRow("re-entered password")
            << "change" << "edtReEnter" << "ab" << QStringLiteral("The Password must contain at least 4 characters");
    }
    void aRefusedFieldIsRefusedOnEveryLeaving() {
        QFETCH(QString, window);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Scripted server;
        serve(server);
        TUserMaintenance users;
        TChangePassword change;
        // Both windows are built so that the map can hold all four edits, but only the row's
        // window is shown.
        QDialog *w = window == "users" ? static_cast<QDialog *>(&users) : &change;
        const std::map<QString, QLineEdit *> fields = {{"edtUserID", users.edtUserID},
                                                       {"edtPassword", users.edtPassword},
                                                       {"edtNewPassword", change.edtNewPassword},
                                                       {"edtReEnter", change.edtReEnter}};
        QLineEdit *edit = fields.at(field);
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w, cv::test::kGenerousWaitMs));
        cv::client::test::typeInto(edit, typed);
        // Each Tab leaves the edit. The box list grows by one each time, and focus returns to the
        // edit.
        for (int left = 1; left <= 2; ++left) {
            cv::client::test::pressTab();
            QCOMPARE(boxes_, QStringList(left, message));
            QVERIFY(edit->hasFocus());
        }
        // A refused field sends nothing.
        QVERIFY(writes(server).empty());
    }

    // User maintenance never gives a new user a template's ID or shown name.
    void reservedUserIdsAreRefusedBeforeSending() {
        Scripted server;
        serve(server);
        TUserMaintenance m;
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m, cv::test::kGenerousWaitMs));
        // "_Supervisor" and "_Administrator" are longer than a user ID.
        for (const char *id : {"_User", "_uSER", "@Admin2"}) {
            boxes_.clear();
            fill(m, "", "pass1");
            m.edtUserID->setFocus();
            // The ID is typed with the keyboard, so the edit's own leave check runs before the
            // button check.
            QTest::keyClicks(m.edtUserID, QString::fromUtf8(id));
            QTest::mouseClick(m.btnAddUpdate, Qt::LeftButton);
            QCOMPARE(boxes_, QStringList{q(std::u16string(kReservedUserId))});
            QVERIFY(m.edtUserID->hasFocus());
        }
        QVERIFY(writes(server).empty());
    }

    void addUpdateChecksBeforeSending_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("empty password") << "jdoe" << "" << QStringList{QStringLiteral("The User Password must be entered")};
        QTest::newRow("quote in the password")
            << "jdoe" << "pa\"ss1" << QStringList{QStringLiteral("The Password may only contain alpha-numeric characters")};
        QTest::newRow("deactivated user")
            << "ldoe" << "pass1"
            << QStringList{QStringLiteral("Changes can not be made to disabled users. Please activate the user before "
                                          "making any changes.")};
    }
    void addUpdateChecksBeforeSending() {
        QFETCH(QString, id);
        QFETCH(QString, password);
        QFETCH(QStringList, shown);
        Scripted server;
        serve(server);
        TUserMaintenance m;
        m.FormActivate();
        // ldoe shows as disabled because of his "deactivated" memo, even though his level is 1.
        QCOMPARE(m.grdUsers->item(gridRowOf(m, QStringLiteral("ldoe")), 6)->text(), QStringLiteral("Disabled"));
        fill(m, id.toUtf8().constData(), password.toUtf8().constData());
        m.btnAddUpdate->click();
        // Each refusal shows exactly one box and sends no request.
        QCOMPARE(boxes_, shown);
        QVERIFY(writes(server).empty());
    }

    void addUpdateSends_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("fromGrid");
        QTest::addColumn<QString>("request");
        const QString denied(127, '1');
        // An add sends "UAD" and an update sends "UCH". Both carry ID, password, last, first,
        // middle, unique ID, level and rights. A new user's rights are all '1'.
        QTest::newRow("new user") << "jdoe" << false
                                  << "UAD,\"jdoe\",\"pass1\",\"Doe\",\"John\",\"Q\",\"U1\",\"1\",\"" + denied + "\"";
        // "Boss" differs from the listed "boss" only in case, and is still added as a new user.
        QTest::newRow("another letter case is a new user")
            << "Boss" << false << "UAD,\"Boss\",\"pass1\",\"Doe\",\"John\",\"Q\",\"U1\",\"1\",\"" + denied + "\"";
        QTest::newRow("update from the grid keeps the verifier")
            << "boss" << true << "UCH,\"boss\",\"$B0ssVer1x\",\"Doe\",\"John\",\"Q\",\"U1\",\"1\",\"" + denied + "\"";
    }
    void addUpdateSends() {
        QFETCH(QString, id);
        QFETCH(bool, fromGrid);
        QFETCH(QString, request);
        Scripted server;
        serve(server);
        TUserMaintenance m;
        m.FormActivate();
        if (fromGrid) {
            m.grdUsersClick(gridRowOf(m, id));
            // Choosing the row puts boss's verifier into the password edit.
            QCOMPARE(m.edtPassword->text(), QStringLiteral("$B0ssVer1x"));
            // fill retypes the same verifier, so the request must carry it unchanged.
            fill(m, id.toUtf8().constData(), "$B0ssVer1x");
        } else {
            fill(m, id.toUtf8().constData(), "pass1");
        }
        m.btnAddUpdate->click();
        QCOMPARE(writes(server), std::vector<std::string>{request.toStdString()});
        // The single box is the success message.
        QCOMPARE(boxes_.size(), 1);
    }

    void disableRules() {
        Scripted server;
        serve(server);
        TUserMaintenance m;
        m.FormActivate();
        // With no user ID, Disable asks for a user. The logged-in ID gets the own-account refusal.
        m.btnDisable->click();
        m.edtUserID->setText(QStringLiteral("ADMIN"));
        m.btnDisable->click();
        QCOMPARE(boxes_, (QStringList{QStringLiteral("A User must be selected"),
                                      QStringLiteral("You can not deactivate your own account.")}));
        QVERIFY(writes(server).empty());
        // Another administrator may be disabled.
        m.edtUserID->setText(QStringLiteral("boss"));
        m.btnDisable->click();
        // Disabling sends only the ID.
        QCOMPARE(writes(server), std::vector<std::string>{"UDE,\"boss\""});
    }

    void passwordChangeComparesOnlyAPlainCurrentPassword() {
        Scripted server;
        serve(server);
        server.useFromClient(u"ADMIN", u"Demo2025");
        // ADMIN's listed password is the plain "old1", so reusing it is refused locally with
        // "Err(139)" and nothing is sent.
        list_[0] = userListReply(1, "ADMIN", "old1", "3", "", std::string(127, '1'));
        TChangePassword dlg;
        dlg.edtNewPassword->setText(QStringLiteral("old1"));
        dlg.edtReEnter->setText(QStringLiteral("old1"));
        dlg.btnOKClick();
        QCOMPARE(boxes_, QStringList{QStringLiteral("Err(139) Password already used")});
        QVERIFY(writes(server).empty());
        // Against a verifier the server's history check decides.
        boxes_.clear();
        // With a verifier listed, nothing is compared locally. The change goes out with the new
        // password, and the server's refusal shows as "ERR(139)".
        list_[0] = userListReply(1, "ADMIN", "$Adm1nVer1", "3", "", std::string(127, '1'));
        changeReply_ = cv::wire::errorReply(139, "Password already used");
        dlg.btnOKClick();
        changeReply_ = "ACK";
        QCOMPARE(boxes_, QStringList{QStringLiteral("ERR(139) Password already used")});
        QCOMPARE(writes(server), std::vector<std::string>{"UCH,\"ADMIN\",\"old1\",\"Last\",\"First\",\"\",\"\",\"3\",\"" +
                                                          std::string(127, '1') + "\""});
        // A refused change leaves the dialog not accepted.
        QVERIFY(dlg.result() != QDialog::Accepted);
    }

    void leavingAPasswordEditShowsOneBoxPerCharacter() {
        TChangePassword dlg;
        dlg.edtNewPassword->setText(QStringLiteral("a\"b|"));
        // The exit handlers are called directly, as leaving each edit would call them. The quote
        // and the bar give two boxes.
        dlg.edtNewPasswordExit();
        dlg.edtReEnter->setText(QStringLiteral("ab"));
        // The re-entry edit's too-short text is the length message.
        dlg.edtReEnterExit();
        const QString alnum = QStringLiteral("The Password may only contain alpha-numeric characters");
        QCOMPARE(boxes_, (QStringList{alnum, alnum, QStringLiteral("The Password must contain at least 4 characters")}));
        boxes_.clear();
        dlg.edtNewPassword->setText(QStringLiteral("ab"));
        dlg.edtNewPasswordExit();
        // The new-password edit uses its own "Err(140)" text for the same length.
        QCOMPARE(boxes_, QStringList{QStringLiteral("Err(140) Password too shot")});
    }
};

// Both classes run under one QApplication, and the sum of their failure counts is the exit status.
// Each block destroys its test object before the next one starts.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    int failures = 0;
    {
        UserWindowsTest t;
        failures += QTest::qExec(&t, argc, argv);
    }
    {
        UserWindowsScriptedTest t;
        failures += QTest::qExec(&t, argc, argv);
    }
    return failures;
}

#include "user_windows_qt.moc"
