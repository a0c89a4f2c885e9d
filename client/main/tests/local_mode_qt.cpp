// Local mode on a "Client" installation, headless, against two real print
// servers on the demo data (a central one and this workstation's own): the
// remote log-in dialog in local mode admits the operator who logged in at
// the central server from here, and tells one who never did what to do.
#include <QtTest/QtTest>

#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/uLogIn.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "client/main/sync.h"
#include "client/model/startup.h"
#include "platform/server_conf.h"
#include "testsupport/demo_site.h"
#include "testsupport/operator_input.h"

using namespace cv::client;

namespace {

struct QuietUi : SyncUi {
    QStringList boxes;
    void status(const std::u16string &) override {}
    void errorBox(const std::u16string &t) override { boxes << QString::fromStdU16String(t); }
};

const QString kNoLocalPassword = QStringLiteral(
    "This workstation does not know your password yet, so local mode cannot log you in. Please log in once "
    "while the central print server is up; from then on local mode accepts your password here.");

}  // namespace

class LocalModeTest : public QObject {
    Q_OBJECT

private:
    cv::test::DemoSite central_, local_;
    QStringList warnings_, questions_;

    // The dialog of a remote log-in at the central server's address on
    // loopback: the operator answers Yes to local mode.
    void showDialog(TlogInClient &dlg) {
        gRemoteIP = u"127.000.000.001";
        gRemotePort = fromWire(std::to_string(central_.serverPort));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg, cv::test::kGenerousWaitMs));
    }
    void logIn(TlogInClient &dlg, const QString &user) {
        cv::client::test::typeInto(dlg.edtUserName, user);
        cv::client::test::typeInto(dlg.edtPassword, QString::fromStdU16String(cv::test::kDemoPassword));
        cv::client::test::click(dlg.btnOK);
    }

private slots:
    void initTestCase() {
        QVERIFY(central_.make("localc", "--central"));
        QVERIFY(central_.run(false));
        local_.serverType = "Client";
        QVERIFY(local_.start("locall", "--central-site " + central_.dir, false));
        uiServices().box = [this](QWidget *, BoxKind, const QString &text, BoxButtons buttons) {
            if (buttons != BoxButtons::kYesNo) {
                warnings_ << text;
                return BoxAnswer::kOk;
            }
            questions_ << text;
            return BoxAnswer::kYes;
        };
        uiServices().quit = [] {};
        gServerType = u"Client";
        gPort = fromWire(std::to_string(local_.serverPort));
        gDataPath = fromWire(local_.dir);
        gTemplatePassword = fromWire(cv::ServerConf::load(local_.dir).text("TemplatePassword"));
        // CLERK worked at this workstation while the central server was up:
        // logged in there and the client synchronised this machine's server.
        QVERIFY(central_.logIn(u"CLERK"));
        QuietUi sync;
        runLocalSync(sync);
        QVERIFY2(sync.boxes.isEmpty(), qPrintable(sync.boxes.join(QStringLiteral("\n"))));
        LogOutUser();
    }

    void cleanupTestCase() {
        central_.stop();
        local_.stop();
    }

    void init() {
        warnings_.clear();
        questions_.clear();
        gLocalMode = false;
        gMainFormCreated = false;
        gSecurityLvl.clear();
    }

    void anOperatorWhoNeverLoggedInHereIsToldWhatToDo() {
        TlogInClient dlg;
        showDialog(dlg);
        logIn(dlg, QStringLiteral("SUPER"));
        QCOMPARE(questions_.size(), 1);
        QVERIFY(questions_[0].startsWith(QStringLiteral("You are attempting to connect in local mode")));
        QVERIFY(gLocalMode);
        QCOMPARE(warnings_, QStringList{kNoLocalPassword});
        QVERIFY(dlg.isVisible());
        QVERIFY(gSecurityLvl.empty());
        // What this workstation's server answered.
        local_.pointClient(u"SUPER");
        QCOMPARE(QString::fromStdU16String(LogInUser(u"SUPER", cv::test::kDemoPassword)[1]),
                 QStringLiteral("ERR(708) No password here yet: log in once while the central server is up"));
    }

    void theOperatorWhoLoggedInHereWorksInLocalMode() {
        TlogInClient dlg;
        showDialog(dlg);
        logIn(dlg, QStringLiteral("SUPER"));
        QCOMPARE(warnings_, QStringList{kNoLocalPassword});
        // The next operator at the same dialog, still in local mode.
        logIn(dlg, QStringLiteral("CLERK"));
        QCOMPARE(warnings_.size(), 1);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(gLocalMode);
        QCOMPARE(gRemotePort, gPort);
        QCOMPARE(QString::fromStdU16String(gUserID), QStringLiteral("CLERK"));
        QCOMPARE(QString::fromStdU16String(gSecurityLvl), QStringLiteral("1"));
    }
};

QTEST_MAIN(LocalModeTest)
#include "local_mode_qt.moc"
