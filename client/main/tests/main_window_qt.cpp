// The main window headless: its session against a real print server on
// loopback, and against a scripted one where the exact requests matter.
#include <QtTest/QtTest>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/uLogIn.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "client/main/menu_table.h"
#include "client/model/startup.h"
#include "client/main/uCVSolvaneClientMain.h"
#include "common/prot_ini.h"
#include "testsupport/loopback.h"
#include "testsupport/demo_site.h"
#include "testsupport/scripted_server.h"
#include "testsupport/test_dirs.h"
#include "testsupport/wait.h"

using namespace cv::client;
using cv::test::DemoSite;
using cv::test::kTemplatePassword;
using cv::test::logInAs;

namespace {

// Reads each entry of the label-type list in display order, so a test can compare either the count
// or the exact sequence.
QStringList labelTypes(const TCVSolvaneClientMain &w) {
    QStringList out;
    for (int i = 0; i < w.cbSelectLabel->count(); ++i) out << w.cbSelectLabel->itemText(i);
    return out;
}

// Menu items of rights positions 9 to 32 that are visible.
QStringList visibleRightsItems(const TCVSolvaneClientMain &w) {
    // Checks 18 fixed captions and keeps the visible ones in list order, so an empty result means
    // none is shown. Each caption must name an item that menuItem finds, because its result is
    // dereferenced without a check.
    QStringList out;
    for (const char *caption :
         {"&Facility Maintenance", "&Licensed Product by Facility", "&NCode Edit", "&Printer Port Configuration",
          "Product &Maintenance", "&Selvix Maintenance", "&Red Cell Antigen Default Test Message Maintenance",
          "A&BO-Rh", "&Autologous", "&Donation ID", "&Expiration Date and Time", "&Product Label Information",
          "&Instruction", "&Unit ID Set", "&Activity Log", "&Database", "&Label Audit", "&Verification"})
        if (w.menuItem(QString::fromUtf8(caption))->isVisible()) out << QString::fromUtf8(caption);
    return out;
}

}  // namespace

// Runs the window against two real print servers on loopback. Every test logs in through logInAs,
// builds a fresh window, calls FormCreate then FormActivate, and closes it before returning.
class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // Built with "--templates no", so the administrator's first session on it is the one that
    // creates the template users.
    DemoSite bare_;   // no template users
    DemoSite demo_;   // the demo folder
    // Receives the text of every message box the window would show, through the hook set in
    // initTestCase; an empty list means no box was raised.
    QStringList boxes_;

    // Clears the globals that a previous log-in left behind: no security level, no menu set,
    // online mode, and a password that has not expired.
    void resetSession() {
        gSecurityLvl.clear();
        gMenuSet.clear();
        gLocalMode = false;
        gPasswordExpired = false;
        boxes_.clear();
    }

private slots:
    // The template password is written into each site before its server is started. The box hook
    // answers OK at once, so no modal box blocks a headless run. The sound and quit hooks do
    // nothing, so a log-out cannot end the test process.
    void initTestCase() {
        QVERIFY(bare_.make("bare", "--templates no"));
        QVERIFY(demo_.make("demo"));
        writeTemplatePassword(bare_);
        writeTemplatePassword(demo_);
        QVERIFY(bare_.run(false));
        QVERIFY(demo_.run(false));
        // The client's lookup lists are read below the folder it starts in.
        QVERIFY(QDir::setCurrent(QStringLiteral(CV_SOURCE_DIR "/client")));
        uiServices().box = [this](QWidget *, BoxKind, const QString &text, BoxButtons) {
            boxes_ << text;
            return BoxAnswer::kOk;
        };
        uiServices().closeSound = [] {};
        uiServices().quit = [] {};
    }

    // Stops both servers; the fixture members themselves remain until the test object is
    // destroyed.
    void cleanupTestCase() {
        bare_.stop();
        demo_.stop();
    }

    // Qt Test calls this before each test function and before each data row, so no rights carry
    // over from one log-in to the next.
    void init() { resetSession(); }

    // Logs the administrator in on the bare site, then checks the window, the menu and the user
    // list.
    void administratorCreatesTheTemplatesWithTheSitesPassword() {
        useInstallation(bare_);
        logInAs(QStringLiteral("ADMIN"));
        TCVSolvaneClientMain w;
        w.FormCreate();
        w.FormActivate();
        QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('|')));
        // Each template level is offered the same 10 label types.
        QCOMPARE(labelTypes(w).size(), 10);
        QVERIFY(w.menuItem(QStringLiteral("&User Maintenance"))->isVisible());
        // A shown item is offered enabled exactly when its window is in the client.
        for (const MenuItemSpec &spec : kMainMenu) {
            // Skips items that open no window, and the "&Setup" menu, whose items are left out of
            // the check.
            if (spec.opens.empty() || spec.menu == u"&Setup") continue;
            QAction *item = w.menuItem(QString::fromStdU16String(std::u16string(spec.caption)));
            if (item && item->isVisible()) {
                // An item is enabled exactly when an opener is registered under its window's class
                // name, so a window missing from the client shows as a disabled item.
                QVERIFY2(item->isEnabled() == hasOpener(QString::fromStdU16String(std::u16string(spec.opens))),
                         qPrintable(item->text()));
            }
        }
        QVERIFY(w.menuItem(QStringLiteral("&Log Out"))->isEnabled());
        // The six demo users, then the templates in the order created.
        QCOMPARE(w.session.userList.size(), size_t(9));
        QCOMPARE(QString::fromStdU16String(w.session.userList[6][1]), QStringLiteral("@Admin"));
        QCOMPARE(QString::fromStdU16String(w.session.userList[7][1]), QStringLiteral("@Super"));
        QCOMPARE(QString::fromStdU16String(w.session.userList[8][1]), QStringLiteral("@User"));
        // A direct log-in as "@Admin" that is acknowledged proves the template was given the
        // site's password.
        TStringArray login = LogInUserUnchecked(u"@Admin", fromWire(kTemplatePassword));
        QCOMPARE(QString::fromStdU16String(login[0]), QStringLiteral("ACK"));
        w.close();
    }

    // Each row gives the user to log in as, the number of label types, whether "&Facility
    // Maintenance" is visible, and whether the two administrator-only items are visible.
    void eachLevelGetsItsRights_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("types");
        QTest::addColumn<bool>("maintenance");
        QTest::addColumn<bool>("userMaintenance");
        QTest::newRow("administrator") << "ADMIN" << 10 << true << true;
        QTest::newRow("supervisor") << "SUPER" << 10 << true << false;
        QTest::newRow("user") << "CLERK" << 10 << false << false;
    }
    // The Security Level Defaults item is expected to follow the same flag as User Maintenance,
    // because both appear only at level 3.
    void eachLevelGetsItsRights() {
        QFETCH(QString, user);
        QFETCH(int, types);
        QFETCH(bool, maintenance);
        QFETCH(bool, userMaintenance);
        useInstallation(demo_);
        logInAs(user);
        TCVSolvaneClientMain w;
        w.FormCreate();
        w.FormActivate();
        QCOMPARE(labelTypes(w).size(), types);
        QCOMPARE(w.menuItem(QStringLiteral("&Facility Maintenance"))->isVisible(), maintenance);
        QCOMPARE(w.menuItem(QStringLiteral("&User Maintenance"))->isVisible(), userMaintenance);
        QCOMPARE(w.menuItem(QStringLiteral("Security Level &Defaults and Custom User Settings"))->isVisible(),
                 userMaintenance);
        QVERIFY(w.menuItem(QStringLiteral("&Instruction"))->isVisible());
        // Nonproduction items stay hidden on a standalone installation.
        QVERIFY(!w.menuItem(QStringLiteral("Patient &Wristband"))->isVisible());
        w.close();
    }

    // The server type of the installation decides whether the nonproduction
    // labels are offered; the unit ID set is offered on both.
    void nonproductionOffersTheAdditionalLabels_data() {
        QTest::addColumn<QString>("serverType");
        QTest::addColumn<bool>("offered");
        QTest::newRow("standalone") << "Standalone" << false;
        QTest::newRow("nonproduction") << "Nonproduction" << true;
    }
    // The installation file is written before useInstallation and put back to "Standalone" right
    // after activation. The checks that follow still expect the row's server type, so the window
    // keeps whatever type it read during FormCreate and FormActivate.
    void nonproductionOffersTheAdditionalLabels() {
        QFETCH(QString, serverType);
        QFETCH(bool, offered);
        demo_.writeInstallation(serverType.toStdString());
        useInstallation(demo_);
        logInAs(QStringLiteral("ADMIN"));
        TCVSolvaneClientMain w;
        w.FormCreate();
        w.FormActivate();
        // Puts the type back before any check can fail and leave the function early, so later
        // tests still start on "Standalone".
        demo_.writeInstallation("Standalone");
        QVERIFY(w.menuItem(QStringLiteral("&Unit ID Set"))->isVisible());
        QVERIFY(w.menuItem(QStringLiteral("&Unit ID Set"))->isEnabled());
        for (const char *caption : {"Intended &Recipient", "&Match Unit / Intended Recipient", "Patient &Wristband",
                                    "W&allet ID Card", "&Custom"}) {
            QAction *item = w.menuItem(QString::fromLatin1(caption));
            // Visibility must match the row exactly. When an item is offered it must also be
            // enabled; a visible but disabled item fails the check.
            QVERIFY2(item->isVisible() == offered, caption);
            QVERIFY2(!offered || item->isEnabled(), caption);
        }
        w.close();
    }

    // The custom user FULLFACE sees exactly the two full-face label types, in this order, and none
    // of the 18 rights items.
    void customUserWithTwoRightsSeesTheTwoFullFacesAndNoMenuItem() {
        useInstallation(demo_);
        logInAs(QStringLiteral("FULLFACE"));
        TCVSolvaneClientMain w;
        w.FormCreate();
        w.FormActivate();
        QCOMPARE(labelTypes(w), (QStringList{QStringLiteral("Full Face"), QStringLiteral("Full Face 2D")}));
        QCOMPARE(visibleRightsItems(w), QStringList());
        // Either the offset button is hidden or the field is read-only. The next line then
        // requires read-only in every case.
        QVERIFY(!w.btnSetOffsets->isVisible() || w.edtXOffset->isReadOnly());
        QVERIFY(w.edtXOffset->isReadOnly());
        w.close();
    }

    // The label fields are set before the idle time-out. logInAs is called again so the re-log-in
    // becomes CLERK and counts itself in logIns.
    void timeOutRejectsTheModalDialogAndKeepsTheLabel() {
        useInstallation(demo_);
        logInAs(QStringLiteral("ADMIN"));
        TCVSolvaneClientMain w;
        w.FormCreate();
        w.FormActivate();
        w.label.gDIN = u"W000126123456";
        w.label.gProductCode = u"E0291";
        int logIns = 0;
        logInAs(QStringLiteral("CLERK"), &logIns);
        // With a 200 ms idle time, the time-out fires long before the 5000 ms fallback accepts the
        // dialog. A Rejected result therefore proves that the time-out closed the modal dialog.
        w.logInTimer->setIntervalMsForTesting(200);
        QDialog dialog(&w);
        dialog.setModal(true);
        QTimer::singleShot(5000, &dialog, &QDialog::accept);  // the time-out must come first
        int result = dialog.exec();
        // Resets the interval before any QCOMPARE can fail and return early, so no later test runs
        // with 200 ms.
        w.logInTimer->setIntervalMsForTesting(0);
        QCOMPARE(result, int(QDialog::Rejected));
        // Exactly one re-log-in, CLERK now logged in, and the label, including its 10 types, left
        // as it was.
        QCOMPARE(logIns, 1);
        QCOMPARE(QString::fromStdU16String(gUserID), QStringLiteral("CLERK"));
        QCOMPARE(QString::fromStdU16String(w.label.gDIN), QStringLiteral("W000126123456"));
        QCOMPARE(QString::fromStdU16String(w.label.gProductCode), QStringLiteral("E0291"));
        QCOMPARE(labelTypes(w).size(), 10);
        w.close();
    }
};

// An installation whose print server is the scripted one.
struct Installation {
    // Declared before dir, so temp is constructed first and dir can copy its path during
    // initialisation.
    const cv::testing::TempDir temp;  // its own: made by mkdtemp
    const std::string dir = temp.path();
    // Writes the print server's settings, with the scripted server's port and a MaxIdle of 30. The
    // braces end the ini object's life before the installation file is written.
    explicit Installation(int port) {
        std::filesystem::create_directories(dir + "/Config");
        {
            cv::TProtIniFile ini(dir + "/Config/CVPrintServer.ini");
            ini.WriteString("CVPrtSrvr", "Port", std::to_string(port));
            ini.WriteString("CVPrtSrvr", "MaxIdle", "30");
        }
        // Writes a "Standalone" installation that uses the same port, and points
        // CORVANTA_INSTALLATION at it for as long as this object lives.
        std::ofstream(dir + "/installation.ini") << "DataPath=" << dir << "\nServerType=Standalone\nServerPort=" << port
                                                 << "\n";
        qputenv("CORVANTA_INSTALLATION", QByteArray::fromStdString((dir + "/installation.ini")));
    }
    // Puts back the path that does not exist, the same one initTestCase sets, so later tests read
    // no installation file.
    ~Installation() {
        qputenv("CORVANTA_INSTALLATION", "/nonexistent/installation.ini");
    }
};

// The window against a scripted server: exact requests.
class MainWindowScriptedTest : public QObject {
    Q_OBJECT

private:
    QStringList boxes_;
    // The reply to "PSS", set by each test after serve(). The handler reads it when each request
    // arrives, not when it is installed.
    std::string pss_;
    // The password-change field of user 1's record; serve() sets it to today.
    std::string changeDate_;

    // User 1 is ADMIN at level "3" with 127 rights all "1". User 2 is "@Admin" at level "0" with
    // rights all "0". Every other "UFR" gets error 137, "PSS" gets pss_, any "LGO" gets "ACK", and
    // anything else gets error 211. The globals are then set to match an ADMIN session.
    void serve(cv::client::test::ScriptedServer &server) {
        server.pieces = 1;
        server.pauseMs = 0;
        server.useFromClient(u"ADMIN", u"Demo2025");
        server.setHandler([this](const cv::client::test::ScriptedServer::Request &q) {
            using Reply = cv::client::test::ScriptedServer::Reply;
            const std::string &t = q.text;
            if (t == "UFR,\"1\"")
                return Reply{cv::wire::dataReply({"1", "ADMIN", "", "L", "F", "", "", "3", "", "", "", changeDate_,
                                                  "", std::string(127, '1')},
                                                 true)};
            if (t == "UFR,\"2\"")
                return Reply{cv::wire::dataReply({"2", "@Admin", "", "L", "F", "", "", "0", "", "", "",
                                                  "20261201", "", std::string(127, '0')},
                                                 true)};
            if (t.rfind("UFR", 0) == 0) return Reply{cv::wire::errorReply(137, "User record read failed")};
            if (t == "PSS") return Reply{pss_};
            if (t.rfind("LGO", 0) == 0) return Reply{"ACK"};
            return Reply{cv::wire::errorReply(211, "ISAM - Read past end of file")};
        });
        gSecurityLvl = u"3";
        gMenuSet = std::u16string(127, u'1');
        gLocalMode = false;
        gPasswordExpired = false;
        gClientDir = fromWire(CV_SOURCE_DIR "/client");
        boxes_.clear();
        // Changed today: the lease has not run out.
        std::chrono::year_month_day today{localNow().date};
        char date[16];
        std::snprintf(date, sizeof date, "%04d%02u%02u", int(today.year()), unsigned(today.month()),
                      unsigned(today.day()));
        changeDate_ = date;
    }

    // A call to rfind(prefix, 0) == 0 tests whether the text starts with prefix; the function
    // counts every request that does.
    static int count(cv::client::test::ScriptedServer &server, const std::string &prefix) {
        int n = 0;
        for (const auto &t : server.texts()) n += t.rfind(prefix, 0) == 0;
        return n;
    }

    // Builds the body of the "PSS" reply: key=value pairs separated by "\r", every flag 0, and
    // PasswordLease set to lease.
    static std::string settings(const std::string &lease) {
        return "AutologousDonor=0\rNotRegNmbrPrint=0\rNotLicNmbrPrint=0\rNotRxOnlyPrint=0\r"
               "FDAComplianceAuthority=0\rUSDateTimeFormat=0\rCheckExpDate=0\rReversePrint=0\rCheckAimSpot=0\r"
               "AltRhEnabled=0\rAltPIIRSeeCircularEnabled=0\rPasswordLease=" + lease;
    }

    // Log Out's log-in dialog, answered without a server.
    static void logInWithoutDialog(bool succeeds) {
        registerOpener(QStringLiteral("TlogIn"), [succeeds](QWidget *) {
            if (succeeds) gSecurityLvl = u"3";
            return succeeds ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
    }

private slots:
    void initTestCase() {
        uiServices().box = [this](QWidget *, BoxKind, const QString &text, BoxButtons) {
            boxes_ << text;
            return BoxAnswer::kOk;
        };
        // Until a test creates an Installation, the client finds no installation file.
        qputenv("CORVANTA_INSTALLATION", "/nonexistent/installation.ini");
    }

    // A settings error raises exactly one box carrying the server's error text, reads no
    // "AnTable", and does not start the idle timer.
    void settingsErrorShowsOneBoxAndReadsNoTable() {
        cv::client::test::ScriptedServer server;
        serve(server);
        pss_ = cv::wire::errorReply("150", "x");
        TCVSolvaneClientMain w;
        w.FormActivate();
        QCOMPARE(boxes_, QStringList{QStringLiteral(
                             "ERR(150) x\r\nAn error occured while reading Print Server Settings file.Please log "
                             "out and log back in. If the problem persists please contact a system administrator")});
        QCOMPARE(count(server, "RGE,\"AnTable\""), 0);
        QVERIFY(!w.logInTimer->isActive());
        w.close();
    }

    void expiredPasswordIsCaughtAfterLogOut() {
        cv::client::test::ScriptedServer server;
        serve(server);
        // A lease of 90 days with a change date of today raises no box on activation.
        pss_ = settings("90");
        Installation site(server.port());
        TCVSolvaneClientMain w;
        w.show();
        w.FormActivate();
        QVERIFY(boxes_.isEmpty());

        // The same user logs in again; his password has run out meanwhile.
        changeDate_ = "20200101";
        int changes = 0;
        registerOpener(QStringLiteral("TChangePassword"), [&changes](QWidget *) {
            ++changes;
            gPasswordExpired = false;  // the operator chose a new one
            return int(QDialog::Accepted);
        });
        logInWithoutDialog(true);
        w.LogOut1Click();
        QCOMPARE(changes, 1);
        QVERIFY(w.isVisible());
        QVERIFY(w.logInTimer->isActive());

        // Without a password change in the client the password stays
        // expired and the window closes.
        registerOpener(QStringLiteral("TChangePassword"), nullptr);
        w.LogOut1Click();
        QCOMPARE(boxes_, QStringList{notAvailableMessage(QStringLiteral("TChangePassword"))});
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), cv::test::kGenerousWaitMs);
    }

    // The inner scope destroys the window before the count. A second close() and the destruction
    // must not send another "LGO".
    void closingSendsOneLogOut() {
        cv::client::test::ScriptedServer server;
        serve(server);
        pss_ = settings("0");
        {
            TCVSolvaneClientMain w;
            w.show();
            w.FormActivate();
            w.close();
            w.close();
        }
        QCOMPARE(count(server, "LGO"), 1);
    }

    void logOutWithNobodyLoggingInClosesAndStops() {
        cv::client::test::ScriptedServer server;
        serve(server);
        pss_ = settings("0");
        Installation site(server.port());
        TCVSolvaneClientMain w;
        w.show();
        w.FormActivate();
        // Taken after activation, so only the requests that Log Out makes are compared.
        size_t before = server.texts().size();
        logInWithoutDialog(false);
        w.LogOut1Click();
        QVERIFY(!w.isVisible());
        QCOMPARE(server.texts().size(), before);  // no set-up, and no "LGO": nobody is logged in
    }
};

// Both test classes run in one process under a single QApplication. The exit code is the sum of
// their failure counts, so it is nonzero if anything failed.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    int failures = 0;
    {
        MainWindowTest t;
        failures += QTest::qExec(&t, argc, argv);
    }
    {
        MainWindowScriptedTest t;
        failures += QTest::qExec(&t, argc, argv);
    }
    return failures;
}

#include "main_window_qt.moc"
