// The log-in dialogs against a real print server on loopback, headless.
#include <QtTest/QtTest>

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/uLogIn.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/login_rules.h"
#include "client/link/session.h"
#include "client/model/startup.h"
#include "client/main/uCVSolvaneClientMain.h"
#include "testsupport/demo_site.h"
#include "testsupport/operator_input.h"
#include "testsupport/wait.h"

using namespace cv::client;

namespace {

// Widens each byte to one char16_t, which keeps the text only for ASCII input, such as the decimal
// port numbers it is given here.
std::u16string u16(const std::string &s) { return std::u16string(s.begin(), s.end()); }

}  // namespace

// Each private slot is one test run against the demo print server that initTestCase starts once.
// Qt Test calls init before every test, and the tests reset the shared globals (the user's level,
// local mode, server type, address) through it, so no test sees another's log-in.
class LogInTest : public QObject {
    Q_OBJECT

private:
    cv::test::DemoSite site_;
    // Text of every box that is not a yes/no question, recorded by the box service installed in
    // initTestCase.
    QStringList warnings_;
    QStringList questions_;
    // The answer given to every yes/no question. init resets it to false, so a test must set it
    // before clicking OK.
    bool answerYes_ = false;

    // The remote and local ports are set to the same value, so a remote log-in and local mode's
    // log-in both reach the one server. The address uses three-digit octets, the stored form;
    // messages show it as 127.0.0.1.
    void useServer(int port) {
        gRemoteIP = u"127.000.000.001";
        gRemotePort = u16(std::to_string(port));
        gPort = gRemotePort;
    }

private slots:
    void initTestCase() {
        QVERIFY(site_.start("login", "", false));
        // No real box ever opens, so nothing blocks headless. A yes/no question is recorded and
        // answered from answerYes_. Any other box is recorded as a warning and answered OK.
        uiServices().box = [this](QWidget *, BoxKind, const QString &text, BoxButtons buttons) {
            if (buttons != BoxButtons::kYesNo) {
                warnings_ << text;
                return BoxAnswer::kOk;
            }
            questions_ << text;
            return answerYes_ ? BoxAnswer::kYes : BoxAnswer::kNo;
        };
        // A no-op, so a dialog that asks to quit does not end the test program.
        uiServices().quit = [] {};
    }

    void cleanupTestCase() {
        site_.stop();
    }

    // Tests that loop over cases also call it themselves to start each case clean.
    void init() {
        warnings_.clear();
        questions_.clear();
        answerYes_ = false;
        // Cleared so a test can check that a failed log-in leaves no level behind.
        gSecurityLvl.clear();
        gLocalMode = false;
        gMainFormCreated = false;
        gServerType = u"Standalone";
        useServer(site_.serverPort);
    }

    // With the demo data, ADMIN's level reads "3". btnOKClick is called directly, without showing
    // the dialog.
    void logInSucceedsAndReadsTheUsersLevel() {
        TlogIn dlg;
        dlg.edtUserName->setText("ADMIN");
        dlg.edtPassword->setText("Demo2025");
        dlg.btnOKClick();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(warnings_.isEmpty());
        QCOMPARE(QString::fromStdU16String(gSecurityLvl), QStringLiteral("3"));
        QCOMPARE(QString::fromStdU16String(gUserID), QStringLiteral("ADMIN"));
    }

    void wrongPasswordShowsTheLogInMessage() {
        TlogIn dlg;
        dlg.edtUserName->setText("ADMIN");
        dlg.edtPassword->setText("wrong123");
        dlg.btnOKClick();
        QCOMPARE(warnings_.size(), 1);
        QCOMPARE(warnings_[0], QStringLiteral(
            "Log in failed. Please make sure you entered your log in information correctly. If you did, your user "
            "ID may be disabled: ask an administrator."));
        // A refused log-in sets no level and does not accept the dialog.
        QVERIFY(gSecurityLvl.empty());
        QVERIFY(dlg.result() != int(QDialog::Accepted));
    }

    void serverThatDoesNotAnswerShowsTheConnectionMessage() {
        // Reserved, so nothing else binds the port, but with nothing listening the connection is
        // refused.
        const cv::test::PortReservation closed;  // where nothing listens
        useServer(closed.port());
        TlogIn dlg;
        dlg.edtUserName->setText("ADMIN");
        dlg.edtPassword->setText("Demo2025");
        dlg.btnOKClick();
        QCOMPARE(warnings_.size(), 1);
        // Compared exactly, including the trailing space.
        QCOMPARE(warnings_[0], QStringLiteral("A connection to the Corvanta Print Server failed. Please make "
                                              "sure the service is running. "));
    }

    // The central server does not answer: the box names where the log-in
    // went and what the operator can do there.  At the first log-in the
    // operator typed the address; after a log-out it is greyed out, the
    // administrator's to change.
    void aCentralServerThatDoesNotAnswerIsNamedWithWhatToDo() {
        const cv::test::PortReservation closed;  // where nothing listens
        const QString failed =
            QStringLiteral("A connection to the Corvanta Print Server at 127.0.0.1, port %1, failed. ").arg(closed.port());
        const QString tellAdministrator = QStringLiteral(
            "If it still fails, tell your administrator: that print server may be down or out of this "
            "workstation's reach.");
        // The two cases differ only in the middle sentence and in whether the port field can be
        // edited.
        const struct {
            const char *what;
            bool afterLogOut;
            QString box;
        } cases[] = {
            {"the first log-in", false,
             failed + QStringLiteral("Please make sure the address and port above are those of your central print "
                                     "server and try again. ") +
                 tellAdministrator},
            {"after a log-out", true, failed + QStringLiteral("Please try again in a moment. ") + tellAdministrator},
        };
        for (const auto &c : cases) {
            // Clears the previous case's warnings and restores the defaults before this case
            // overrides them.
            init();
            gServerType = u"Server";
            useServer(closed.port());
            // True is the state after a log-out: the port field is then disabled, as the next line
            // checks.
            gMainFormCreated = c.afterLogOut;
            TlogInClient dlg;
            dlg.show();
            QVERIFY(QTest::qWaitForWindowActive(&dlg, cv::test::kGenerousWaitMs));
            QCOMPARE(dlg.address->port->isEnabled(), !c.afterLogOut);
            cv::client::test::typeInto(dlg.edtUserName, QStringLiteral("ADMIN"));
            cv::client::test::typeInto(dlg.edtPassword, QStringLiteral("Demo2025"));
            QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
            // Exactly one box, the expected one. On failure the message names the case and every
            // box shown, joined by " | ".
            QVERIFY2(warnings_ == QStringList{c.box}, qPrintable(c.what + (": " + warnings_.join(" | "))));
            // The dialog stays open after the failure so the operator can try again.
            QVERIFY(dlg.isVisible());
        }
    }

    // On a "Client" installation, clicking OK asks whether to log in in local mode. Answering yes
    // sets gLocalMode, and the dialog is accepted with both ports equal.
    void remoteDialogOffersLocalModeOnClientInstallations() {
        gServerType = u"Client";
        TlogInClient dlg;
        dlg.show();
        dlg.address->setAddress(u"127.000.000.001", gRemotePort);
        dlg.edtUserName->setText("ADMIN");
        dlg.edtPassword->setText("Demo2025");
        answerYes_ = true;
        dlg.btnOKClick();
        QCOMPARE(questions_.size(), 1);
        QVERIFY(questions_[0].startsWith(QStringLiteral("You are attempting to connect in local mode")));
        QVERIFY(gLocalMode);
        QCOMPARE(QString::fromStdU16String(gRemotePort), QString::fromStdU16String(gPort));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }

    // The same log-in on a "Server" installation asks nothing and stays remote.
    void remoteDialogOnServerInstallationsNeverOffersLocalMode() {
        gServerType = u"Server";
        TlogInClient dlg;
        dlg.show();
        dlg.address->setAddress(u"127.000.000.001", u16(std::to_string(site_.serverPort)));
        dlg.edtUserName->setText("ADMIN");
        dlg.edtPassword->setText("Demo2025");
        dlg.btnOKClick();
        QVERIFY(questions_.isEmpty());
        QVERIFY(!gLocalMode);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }

    // "ABC" has three characters, one short of the minimum of four. Only that warning appears and
    // no question is asked, so the address is never contacted.
    void shortUserIdIsRefusedBeforeAnyRequest() {
        gServerType = u"Client";
        TlogInClient dlg;
        dlg.show();
        dlg.address->setAddress(u"010.001.002.003", u"00001");
        dlg.edtUserName->setText("ABC");
        dlg.edtPassword->setText("Demo2025");
        dlg.btnOKClick();
        QCOMPARE(warnings_, QStringList{QStringLiteral("The user name must contain at least 4 characters.")});
        QVERIFY(questions_.isEmpty());
    }

    // Alt+Q is Quit's key in every log-in window: it ends the client as a
    // click on Quit does, and types nothing into the field with the focus
    // (the user ID, the password, an octet of the central server's
    // address).
    void theQuitKeyEndsTheClientAndTypesNothing() {
        int quits = 0;
        uiServices().quit = [&quits] { ++quits; };
        const struct {
            const char *window;
            const char16_t *serverType;
            const char *field;
        } cases[] = {
            {"this machine's server's", u"Standalone", "edtUserName"},
            {"this machine's server's", u"Standalone", "edtPassword"},
            {"a central server's, which offers local mode", u"Client", "edtUserName"},
            {"a central server's, which offers local mode", u"Client", "edtPassword"},
            {"a central server's, which offers local mode", u"Client", "octet"},
        };
        for (const auto &c : cases) {
            const QString what = QStringLiteral("%1, at %2").arg(QString::fromLatin1(c.window), c.field);
            init();
            quits = 0;
            gServerType = c.serverType;
            std::unique_ptr<TlogInBase> dlg;
            // Only "Standalone" gets TlogIn. The static_cast below is valid because the "octet"
            // case uses "Client", which gets TlogInClient.
            if (gServerType == u"Standalone") dlg = std::make_unique<TlogIn>();
            else dlg = std::make_unique<TlogInClient>();
            // octets[1] is the second octet's field of the central server's address.
            QLineEdit *field = std::string_view(c.field) == "octet"
                                   ? static_cast<TlogInClient *>(dlg.get())->address->octets[1]
                                   : dlg->findChild<QLineEdit *>(QString::fromLatin1(c.field));
            QVERIFY2(field, qPrintable(what));
            dlg->show();
            QVERIFY(QTest::qWaitForWindowActive(dlg.get(), cv::test::kGenerousWaitMs));
            // The password field gets letters; the other fields get "12", digits an octet field
            // accepts.
            const QString typed = field == dlg->edtPassword ? QStringLiteral("Demo") : QStringLiteral("12");
            cv::client::test::typeInto(field, typed);
            // The text must be unchanged after Alt+Q. QTRY polls for up to kGenerousWaitMs, so
            // quit may come after the key event returns.
            QTest::keyClick(field, Qt::Key_Q, Qt::AltModifier);
            QVERIFY2(field->text() == typed, qPrintable(what + ": " + field->text()));
            QTRY_VERIFY2_WITH_TIMEOUT(quits == 1, qPrintable(what), cv::test::kGenerousWaitMs);
            QVERIFY2(warnings_.isEmpty() && questions_.isEmpty(), qPrintable(what));
        }
        uiServices().quit = [] {};
    }

    void idleTimerWithZeroMinutesNeverFires() {
        // An interval of 0 leaves the timer inactive. Setting a test interval of 20 ms afterwards
        // makes it fire expired, which the spy waits for.
        IdleTimer t;
        t.setIntervalMs(0);
        QVERIFY(!t.isActive());
        QSignalSpy spy(&t, &IdleTimer::expired);
        t.setIntervalMsForTesting(20);
        QVERIFY(spy.wait(cv::test::kGenerousWaitMs));
    }

    // The port is stored and sent with five digits, but the window shows it
    // as the operator typed it: "7412" stays "7412" after OK (here refused
    // for its short user ID, before any request), and the next log-in
    // window shows the stored "07412" as "7412".
    void thePortIsShownAsTyped() {
        // The first dialog stores the typed port when OK is clicked, even though the short user ID
        // is then refused.
        gServerType = u"Client";
        {
            TlogInClient dlg;
            dlg.show();
            QVERIFY(QTest::qWaitForWindowActive(&dlg, cv::test::kGenerousWaitMs));
            cv::client::test::typeInto(dlg.address->port, QStringLiteral("7412"));
            cv::client::test::typeInto(dlg.edtUserName, QStringLiteral("ABC"));
            cv::client::test::typeInto(dlg.edtPassword, QStringLiteral("Demo2025"));
            QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
            QCOMPARE(warnings_, QStringList{QStringLiteral("The user name must contain at least 4 characters.")});
            QCOMPARE(dlg.address->port->text(), QStringLiteral("7412"));
            // The stored form is padded to five digits, 7412 → 07412, while the field keeps the
            // text as typed.
            QCOMPARE(QString::fromStdU16String(gRemotePort), QStringLiteral("07412"));
        }
        // The next dialog reads the stored "07412", shows it as "7412", and keeps the field
        // disabled.
        gMainFormCreated = true;  // after a log-out: the address is fixed
        TlogInClient again;
        again.show();
        QVERIFY(QTest::qWaitForWindowActive(&again, cv::test::kGenerousWaitMs));
        QCOMPARE(again.address->port->text(), QStringLiteral("7412"));
        QVERIFY(!again.address->port->isEnabled());
    }
};

// Generates main, which creates the application and runs every private slot in turn. The moc
// include is needed because Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(LogInTest)
#include "login_qt.moc"
