// A "Client" installation's road through the log-in window, headless,
// against two real print servers on the demo data, both on loopback as in
// the demo: the central one and this workstation's own.  The operator logs
// in at the central server by typing its address and port; the
// synchronisation brings this workstation's server in line with it; with
// the central server stopped the window offers local mode, which admits
// the operator who logged in centrally here and tells one who never did
// what to do; the caption says local mode while it holds, and "Log Out"
// goes there and back.  Typing this workstation's own server asks for
// local mode, and "No" gives the address back to the operator.  Every
// refused log-in reads the same.
#include <QMenuBar>
#include <QtTest/QtTest>

#include <poll.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/uLogIn.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/list_requests.h"
#include "client/link/login_rules.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "client/main/sync.h"
#include "client/main/uCVSolvaneClientMain.h"
#include "client/model/startup.h"
#include "common/prot_ini.h"
#include "platform/paths.h"
#include "testsupport/demo_site.h"
#include "testsupport/event_capture.h"
#include "testsupport/loopback.h"
#include "testsupport/operator_input.h"
#include "testsupport/template_admin.h"
#include "testsupport/wait.h"

using namespace cv::client;
using cv::client::test::typeInto;

namespace {

QString q(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }
QString padded(int port) { return QStringLiteral("%1").arg(port, 5, 10, QLatin1Char('0')); }

const QString kOfferLocal = QStringLiteral(
    "You are attempting to connect in local mode by using the local IP address on a remote client. Please "
    "note that any database changes will not be saved. Would you like to run in local mode?");
// The question after a central server at loop-back did not answer: it
// names where the log-in went.
QString offerLocalAfterFailure(int centralPort) {
    return QStringLiteral("A connection to the Corvanta Print Server at 127.0.0.1, port %1, failed: it may be down "
                          "or out of this workstation's reach. You may choose to connect locally but any data base "
                          "changes will not be saved. Would you like to connect to the local server?")
        .arg(centralPort);
}
const QString kNoLocalPassword = QStringLiteral(
    "Local mode cannot log you in yet: this workstation's print server learns your password only when you "
    "log in at the central print server through this workstation, and you have not done so. Please log in "
    "once at the central server from this workstation while it is up; from then on local mode accepts your "
    "password here.");

// The operator types into the edit that has the dialog's focus, as the
// keyboard does.
void typeHere(QDialog &dlg, const QString &text) { QTest::keyClicks(dlg.focusWidget(), text); }
void tabHere(QDialog &dlg) { QTest::keyClick(dlg.focusWidget(), Qt::Key_Tab); }

// The operator clicks into the first octet, selects it and types 127 (full:
// the focus moves on), then 0, 0 and 1 with Tab after each, and the port.
void typeServer(TlogInClient &dlg, int port) {
    typeInto(dlg.address->octets[0], QStringLiteral("127"));
    for (const char *octet : {"0", "0", "1"}) {
        typeHere(dlg, QString::fromLatin1(octet));
        tabHere(dlg);
    }
    typeHere(dlg, QString::number(port));
}

// The user ID typed, Tab, the password (the demo's unless given), Enter.
void typeOperator(TlogInClient &dlg, const QString &user, const QString &password = q(cv::test::kDemoPassword)) {
    typeInto(dlg.edtUserName, user);
    tabHere(dlg);
    typeHere(dlg, password);
    QTest::keyClick(dlg.focusWidget(), Qt::Key_Return);
}

// A click on "Log Out" in the menu bar of the shown window.
void clickLogOut(TCVSolvaneClientMain &w) {
    QMenuBar *bar = w.menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(w.mnuLogOut).center());
}

const QString kLogInRefused = QStringLiteral(
    "Log in failed. Please make sure you entered your log in information correctly. If you did, your user ID "
    "may be disabled: ask an administrator.");

// What a server holds that the synchronisation copies: the stamps of the
// copied tables of its "Data" folder, and its operators' records (as a
// template session reads them, without password fields).
struct Holdings {
    TStringArray tables;  // the tables whose stamps were read
    std::map<std::u16string, std::u16string> stamps;
    std::map<std::u16string, TStringArray> operators;
};

// The synchronisation's error boxes.
struct SyncBoxes : SyncUi {
    QStringList boxes;
    void status(const std::u16string &) override {}
    void errorBox(const std::u16string &text) override { boxes << q(text); }
};

}  // namespace

class LocalModeTest : public QObject {
    Q_OBJECT

private:
    cv::test::DemoSite central_, local_;
    QStringList warnings_, questions_;
    // The answers to the Yes/No questions, in turn; Yes when none is left.
    QList<BoxAnswer> answers_;
    // What the operator does in the remote log-in dialog once it is open.
    std::function<void(TlogInClient &)> operator_;

    // The site's server read as its template administrator: the stamps of
    // tables (none given: of the copied tables its own "Data" folder lists,
    // in the same session) and its operators.
    static Holdings holdingsOf(const cv::test::DemoSite &site, const std::optional<TStringArray> &tables = {}) {
        Holdings h;
        cv::test::asTemplateAdmin(site, [&h, &tables] {
            if (tables) {
                h.tables = *tables;
            } else {
                TStringArray2D dir = GetDirectoryList(u"Data");
                for (const auto &name : baseNames(dir.empty() ? TStringArray{} : dir[0]))
                    if (isCopiedTable(name)) h.tables.push_back(name);
            }
            TStringArray2D names;
            for (const auto &t : h.tables) names.push_back({t});
            for (const auto &row : GetFileDateTimes(u"Data", names))
                if (row.size() > 1) h.stamps[row[0]] = row[1];
            for (const auto &row : GetUserList())
                if (row.size() > 1 && !row[1].empty() && row[1][0] != u'@') h.operators[row[1]] = row;
        });
        return h;
    }

    // CLERK has logged in at the central server through this workstation,
    // so that its server knows his password: by the first test, from the
    // window, or else here as the window does it (the central log-in, then
    // the synchronisation), so that each later test also runs on its own.
    bool clerkLoggedInCentrally_ = false;
    void clerkHasLoggedInCentrally() {
        if (clerkLoggedInCentrally_) return;
        central_.pointClient(u"CLERK");
        QCOMPARE(q(LogInUser(gUserID, gUserPassword)[0]), QStringLiteral("ACK"));
        gDataPath = fromWire(local_.dir);
        gPort = fromWire(std::to_string(local_.serverPort));
        gServerType = u"Client";
        gTemplatePassword = cv::test::templatePasswordOf(local_);
        SyncBoxes sync;
        runLocalSync(sync);
        LogOutUser();
        QCOMPARE(sync.boxes, QStringList{});
        clerkLoggedInCentrally_ = true;
    }

    std::string storedRemote(const char *key) const {
        return cv::TProtIniFile(local_.dir + "/Config/CVClient.ini").ReadString("CVPrtSrvr", key, "");
    }

private slots:
    void initTestCase() {
        QVERIFY(central_.make("lmcentral", "--central"));
        QVERIFY(central_.run(false));
        local_.serverType = "Client";
        QVERIFY(local_.start("lmlocal", "--central-site " + central_.dir, false));
        cv::test::useInstallation(local_);
        QVERIFY(QDir::setCurrent(QStringLiteral(CV_SOURCE_DIR "/client")));
        uiServices().box = [this](QWidget *, BoxKind, const QString &text, BoxButtons buttons) {
            if (buttons != BoxButtons::kYesNo) {
                warnings_ << text;
                return BoxAnswer::kOk;
            }
            questions_ << text;
            return answers_.isEmpty() ? BoxAnswer::kYes : answers_.takeFirst();
        };
        uiServices().quit = [] {};
        // The real dialog as the main window opens it, with the operator at
        // it; a dialog the operator left open is closed.
        registerOpener(QStringLiteral("TlogInClient"), [this](QWidget *parent) {
            TlogInClient dlg(parent);
            QTimer::singleShot(0, &dlg, [this, &dlg] {
                // Keys reach the window the operator looks at: the active one.
                QApplication::setActiveWindow(&dlg);
                if (QTest::qWaitForWindowActive(&dlg, cv::test::kGenerousWaitMs)) operator_(dlg);
                else QFAIL("the log-in window never became active");
                if (dlg.isVisible()) dlg.reject();
            });
            QTimer::singleShot(cv::test::kGenerousWaitMs, &dlg, &QDialog::reject);
            return dlg.exec();
        });
    }

    void cleanupTestCase() {
        registerOpener(QStringLiteral("TlogInClient"), nullptr);
        central_.stop();
        local_.stop();
    }

    void init() {
        warnings_.clear();
        questions_.clear();
        answers_.clear();
        // Each test starts the client anew: nobody logged in.
        gSecurityLvl.clear();
    }

    // Every log-in the central server refuses reads the same, whatever the
    // reason: a user disabled there (the demo's CUSTOM1), an ID nobody has,
    // a wrong password.  The text says that the ID may be disabled and
    // whom to ask, and tells nothing of which IDs exist.
    void everyRefusedLogInReadsTheSame() {
        const struct {
            const char *what, *user, *password;
        } cases[] = {
            {"disabled at the central site", "CUSTOM1", "Demo2025"},
            {"no such user ID", "NOBODY1", "Demo2025"},
            {"wrong password", "CLERK", "Wrong2025"},
        };
        QStringList shown;
        operator_ = [&](TlogInClient &dlg) {
            typeServer(dlg, central_.serverPort);
            for (const auto &c : cases) {
                // Refusals in a row start the server's slow-down, which
                // tells the operator to come back in a moment; the operator
                // does, until the log-in is checked.
                QString warning;
                QVERIFY2(QTest::qWaitFor(
                             [&] {
                                 typeOperator(dlg, QString::fromLatin1(c.user), QString::fromLatin1(c.password));
                                 warning = warnings_.value(0);
                                 warnings_.clear();
                                 return !warning.contains(QStringLiteral("Too many failed log-ins just now"));
                             },
                             cv::test::kGenerousWaitMs),
                         c.what);
                shown << QString::fromLatin1(c.what) + QStringLiteral(": ") + warning;
                QVERIFY2(dlg.isVisible(), c.what);
                QCOMPARE(dlg.focusWidget(), static_cast<QWidget *>(dlg.edtUserName));
            }
        };
        TCVSolvaneClientMain w;
        w.FormCreate();
        QStringList expected;
        for (const auto &c : cases) expected << QString::fromLatin1(c.what) + QStringLiteral(": ") + kLogInRefused;
        QCOMPARE(shown, expected);
        QCOMPARE(questions_, QStringList{});
        QVERIFY(gSecurityLvl.empty());
        // The slow-down these refusals began ends before the next test's
        // log-ins: as an operator would, wait until a log-in is checked.
        central_.pointClient(u"CLERK");
        QVERIFY(QTest::qWaitFor([] { return q(LogInUser(gUserID, gUserPassword)[0]) == QStringLiteral("ACK"); },
                                cv::test::kGenerousWaitMs));
        LogOutUser();
    }

    void theOperatorLogsInAtTheCentralServerFromTheWindow() {
        // The window opens with another address stored in the client
        // settings, which every operator of the group writes: a listener
        // on this machine that is not the central server.  The log-in
        // window shows the central server the installation file names, the
        // operator types only who it is, and nothing reaches the listener.
        int trapPort = 0;
        const int trap = cv::test::listenOn("127.0.0.1", 4, trapPort);
        QVERIFY(trap >= 0);
        const std::string clientIni = local_.dir + "/Config/CVClient.ini";
        {
            cv::TProtIniFile client(clientIni);
            client.WriteString("CVPrtSrvr", "RemoteIP", "127.000.000.001");
            client.WriteString("CVPrtSrvr", "RemotePort", std::to_string(trapPort));
            QVERIFY(client.UpdateFile());
        }
        QString shownPort;
        operator_ = [this, &shownPort](TlogInClient &dlg) {
            shownPort = dlg.address->port->text();
            typeOperator(dlg, QStringLiteral("CLERK"));
        };
        cv::test::EventCapture events;
        TCVSolvaneClientMain w;
        w.FormCreate();
        QCOMPARE(shownPort.toInt(), central_.serverPort);
        // No connection waits at the listener to be accepted.
        pollfd waiting{trap, POLLIN, 0};
        QCOMPARE(poll(&waiting, 1, 0), 0);
        close(trap);
        // A central server on this machine is no local server: no question,
        // and the synchronisation reported no failure; the window told that
        // the stored port was not used.
        QCOMPARE(questions_, QStringList{});
        // The operator, who can neither read nor change that file, is told
        // what it means and to let the administrator know; the file and
        // key are the event log's.
        QCOMPARE(warnings_, QStringList{QStringLiteral(
                                "The settings of this workstation name another print server than the one your "
                                "administrator set up. The administrator's is used, so you can work as usual.\n\n"
                                "Please let your administrator know; the details are in the system log "
                                "(\"Corvanta\").")});
        const std::string detail = "RemotePort=" + std::to_string(trapPort) + " of " + clientIni + " is not used";
        const std::vector<std::string> logged = events.lines();
        QVERIFY2(std::any_of(logged.begin(), logged.end(),
                             [&](const std::string &line) { return line.find(detail) != std::string::npos; }),
                 detail.c_str());
        warnings_.clear();
        QVERIFY(!gLocalMode);
        QCOMPARE(q(gUserID), QStringLiteral("CLERK"));
        QCOMPARE(q(gSecurityLvl), QStringLiteral("1"));
        QVERIFY2(w.windowTitle().startsWith(QStringLiteral("Corvanta Client v")) &&
                     !w.windowTitle().contains(QStringLiteral("Local Mode")),
                 qPrintable(w.windowTitle()));
        clerkLoggedInCentrally_ = true;
        QCOMPARE(q(gRemotePort), padded(central_.serverPort));
        QCOMPARE(storedRemote("RemoteIP"), std::string("127.000.000.001"));
        QCOMPARE(QString::fromStdString(storedRemote("RemotePort")), padded(central_.serverPort));

        // This workstation's server now holds the central tables (by their
        // stamps), operators (CLERK renamed, CUSTOM1 disabled there) and
        // the wristband template only the central site had.
        const Holdings central = holdingsOf(central_);
        const TStringArray &tables = central.tables;
        QVERIFY(tables.size() > 5);
        const Holdings local = holdingsOf(local_, tables);
        QCOMPARE(local.stamps.size(), tables.size());
        QVERIFY(local.stamps == central.stamps);
        QVERIFY(central.operators.count(u"CLERK") && local.operators.count(u"CLERK"));
        QCOMPARE(q(local.operators.at(u"CLERK")[3]), q(central.operators.at(u"CLERK")[3]));
        for (const auto &[id, record] : central.operators) {
            QVERIFY2(local.operators.count(id), qPrintable(q(id)));
            QCOMPARE(local.operators.at(id), record);
        }
        std::string centralFormat, localFormat;
        QVERIFY(cv::readFile(central_.dir + "/Format/WB1.fmt", &centralFormat));
        QVERIFY(cv::readFile(local_.dir + "/Format/WB1.fmt", &localFormat));
        QCOMPARE(localFormat, centralFormat);
    }

    // Typing this workstation's own server: local mode is asked for, "No"
    // sends nothing and puts the focus on the address, its text selected
    // for the operator to type another; "Yes" then logs in locally.
    void typingThisWorkstationsServerAsksForLocalMode() {
        clerkHasLoggedInCentrally();
        if (QTest::currentTestFailed()) return;
        answers_ = {BoxAnswer::kNo, BoxAnswer::kYes};
        operator_ = [this](TlogInClient &dlg) {
            typeServer(dlg, local_.serverPort);
            typeOperator(dlg, QStringLiteral("CLERK"));
            QCOMPARE(questions_, QStringList{kOfferLocal});
            QVERIFY(dlg.isVisible());
            QVERIFY(!gLocalMode);
            QVERIFY(gSecurityLvl.empty());
            QCOMPARE(dlg.focusWidget(), static_cast<QWidget *>(dlg.address->octets[0]));
            QCOMPARE(dlg.address->octets[0]->selectedText(), QStringLiteral("127"));
            QTest::keyClick(dlg.focusWidget(), Qt::Key_Return);
        };
        TCVSolvaneClientMain w;
        w.FormCreate();
        QCOMPARE(questions_, (QStringList{kOfferLocal, kOfferLocal}));
        QCOMPARE(warnings_, QStringList{});
        QVERIFY(gLocalMode);
        QCOMPARE(q(gUserID), QStringLiteral("CLERK"));
        QCOMPARE(q(gRemotePort), q(gPort));
    }

    // The central server stopped: the window offers local mode, which
    // serves the operator who logged in centrally here; the others are told
    // what to do and the dialog stays open for the next, back at the central
    // server: each attempt tries it first and asks before it goes local.
    void withTheCentralServerStoppedLocalModeServesWhoLoggedInHere() {
        clerkHasLoggedInCentrally();
        if (QTest::currentTestFailed()) return;
        central_.killServer();
        const struct {
            const char *user;
            bool admitted;
        } operators[] = {
            {"SUPER", false},
            {"FULLFACE", false},
            {"CLERK", true},
        };
        QStringList expectedWarnings;
        operator_ = [&](TlogInClient &dlg) {
            // The window shows the central server of the last log-in.
            QCOMPARE(dlg.address->port->text(), QString::number(central_.serverPort));
            for (const auto &o : operators) {
                typeOperator(dlg, QString::fromLatin1(o.user));
                if (o.admitted) {
                    QCOMPARE(dlg.result(), int(QDialog::Accepted));
                    return;
                }
                expectedWarnings << kNoLocalPassword;
                QCOMPARE(warnings_, expectedWarnings);
                QVERIFY2(dlg.isVisible(), o.user);
                QVERIFY(gSecurityLvl.empty());
                QVERIFY(!gLocalMode);
                QCOMPARE(dlg.address->port->text(), padded(central_.serverPort));
                QCOMPARE(dlg.focusWidget(), static_cast<QWidget *>(dlg.edtUserName));
            }
        };
        TCVSolvaneClientMain w;
        w.FormCreate();
        QCOMPARE(questions_, QStringList(std::size(operators), offerLocalAfterFailure(central_.serverPort)));
        QCOMPARE(warnings_, expectedWarnings);
        QVERIFY(gLocalMode);
        QCOMPARE(q(gUserID), QStringLiteral("CLERK"));
        QCOMPARE(q(gSecurityLvl), QStringLiteral("1"));
        QCOMPARE(q(gRemotePort), q(gPort));
        // The caption says that changes here do not last.
        QVERIFY2(w.windowTitle().startsWith(q(kLocalModeTitle)), qPrintable(w.windowTitle()));
        // The central server's address stays stored for the next start.
        QCOMPARE(QString::fromStdString(storedRemote("RemotePort")), padded(central_.serverPort));
    }

    // A log-in local mode refused leaves the window at the central server:
    // once that is back, the next attempt (the operator closes the box and
    // presses OK again) logs in there without a question, the caption names
    // no local mode and the synchronisation runs; while it is still down,
    // the next attempt asks again before it goes local.
    void aRefusedLocalLogInTriesTheCentralServerAgain() {
        if (!cv::test::tcpListening(central_.serverPort)) QVERIFY(central_.runServer());
        clerkHasLoggedInCentrally();
        if (QTest::currentTestFailed()) return;
        const QString offer = offerLocalAfterFailure(central_.serverPort);
        const struct {
            const char *what;
            bool centralBack;
            QStringList questionsAfterRetry;
            bool localMode;
        } cases[] = {
            // Still down first: once back, SUPER's central log-in teaches
            // this workstation's server his password.
            {"the central server is still down", false, {offer, offer}, true},
            {"the central server is back", true, {offer}, false},
        };
        for (const auto &c : cases) {
            init();
            central_.killServer();
            bool refusedLocally = false;
            QString portAfterRefusal;
            operator_ = [&](TlogInClient &dlg) {
                // SUPER never logged in centrally here: local mode refuses him.
                typeOperator(dlg, QStringLiteral("SUPER"));
                refusedLocally = warnings_ == QStringList{kNoLocalPassword} && dlg.isVisible();
                portAfterRefusal = dlg.address->port->text();
                if (c.centralBack) QVERIFY(central_.runServer());
                typeOperator(dlg, c.centralBack ? QStringLiteral("SUPER") : QStringLiteral("CLERK"));
            };
            TCVSolvaneClientMain w;
            w.FormCreate();
            QVERIFY2(refusedLocally, c.what);
            QCOMPARE(portAfterRefusal, padded(central_.serverPort));
            QCOMPARE(questions_, c.questionsAfterRetry);
            QCOMPARE(warnings_, QStringList{kNoLocalPassword});
            QCOMPARE(gLocalMode, c.localMode);
            QVERIFY2(!gSecurityLvl.empty(), c.what);
            QCOMPARE(w.windowTitle().startsWith(q(kLocalModeTitle)), c.localMode);
            QCOMPARE(q(gRemotePort), c.localMode ? q(gPort) : padded(central_.serverPort));
            QCOMPARE(QString::fromStdString(storedRemote("RemotePort")), padded(central_.serverPort));
            LogOutUser();
        }
    }

    // This workstation's own address typed (its network address, not
    // loop-back), local mode chosen and refused: the window shows the
    // address typed again, and the next attempt asks again.
    void aRefusedLocalLogInAtTheTypedOwnAddressAsksAgain() {
        clerkHasLoggedInCentrally();
        if (QTest::currentTestFailed()) return;
        const QString own = q(machineAddress());
        if (own.startsWith(QStringLiteral("127")) || own.startsWith(QStringLiteral("No")))
            QSKIP("this machine has no network address besides loop-back");
        QStringList addressAfterRefusal;
        operator_ = [&](TlogInClient &dlg) {
            typeInto(dlg.address->octets[0], own.mid(0, 3));
            for (int i = 1; i < 4; ++i) typeHere(dlg, own.mid(4 * i, 3));
            typeHere(dlg, QString::number(local_.serverPort));
            typeOperator(dlg, QStringLiteral("FULLFACE"));
            for (QLineEdit *e : dlg.address->octets) addressAfterRefusal << e->text();
            typeOperator(dlg, QStringLiteral("CLERK"));
        };
        TCVSolvaneClientMain w;
        w.FormCreate();
        QCOMPARE(addressAfterRefusal.join(QLatin1Char('.')), own);
        QCOMPARE(questions_, (QStringList{kOfferLocal, kOfferLocal}));
        QCOMPARE(warnings_, QStringList{kNoLocalPassword});
        QVERIFY(gLocalMode);
        QCOMPARE(q(gUserID), QStringLiteral("CLERK"));
        LogOutUser();
    }

    // The demo's road there and back, as the README tells it: logged in at
    // the central server, the caption names no local mode.  The central
    // server stops; "Log Out" shows the log-in window, its address fixed to
    // the central server's; the local-mode question comes only after the
    // user ID, the password and OK, and "Yes" logs in here, which the
    // caption says.  With the central server back, "Log Out" and a log-in
    // go back to it, and the caption says local mode no more.
    void logOutGoesToLocalModeAndBackAsTheCaptionSays() {
        if (!cv::test::tcpListening(central_.serverPort)) QVERIFY(central_.runServer());
        clerkHasLoggedInCentrally();
        if (QTest::currentTestFailed()) return;
        operator_ = [this](TlogInClient &dlg) {
            typeServer(dlg, central_.serverPort);
            typeOperator(dlg, QStringLiteral("CLERK"));
        };
        TCVSolvaneClientMain w;
        w.FormCreate();
        QVERIFY(!gLocalMode);
        QCOMPARE(questions_, QStringList{});
        const QString centralTitle = w.windowTitle();
        QVERIFY2(centralTitle.startsWith(QStringLiteral("Corvanta Client v")) &&
                     !centralTitle.contains(QStringLiteral("Local Mode")),
                 qPrintable(centralTitle));
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w, cv::test::kGenerousWaitMs));

        central_.killServer();
        QStringList askedBeforeOk;
        QString portShown;
        bool portFixed = false;
        operator_ = [&](TlogInClient &dlg) {
            askedBeforeOk = questions_;
            portShown = dlg.address->port->text();
            portFixed = !dlg.address->port->isEnabled();
            typeOperator(dlg, QStringLiteral("CLERK"));
        };
        clickLogOut(w);
        QCOMPARE(askedBeforeOk, QStringList{});
        QCOMPARE(portShown, QString::number(central_.serverPort));  // as typed, not padded
        QVERIFY(portFixed);
        QCOMPARE(questions_, QStringList{offerLocalAfterFailure(central_.serverPort)});
        QCOMPARE(warnings_, QStringList{});
        QVERIFY(gLocalMode);
        QCOMPARE(q(gUserID), QStringLiteral("CLERK"));
        QCOMPARE(w.windowTitle(), q(kLocalModeTitle) + centralTitle);
        // A title bar as narrow as the window at 792 px, with room for its
        // icon and buttons, in a bold title font a third larger than the
        // window's (openbox's own is smaller), shows the whole caption: a
        // window manager cuts a longer one anywhere, openbox in its middle.
        QFont titleFont = QApplication::font();
        titleFont.setBold(true);
        titleFont.setPointSizeF(titleFont.pointSizeF() * 4 / 3);
        QVERIFY2(QFontMetrics(titleFont).horizontalAdvance(w.windowTitle()) < 792 - 200, qPrintable(w.windowTitle()));

        QVERIFY(central_.runServer());
        questions_.clear();
        QString titleAtLogIn;
        operator_ = [&](TlogInClient &dlg) {
            titleAtLogIn = w.windowTitle();
            typeOperator(dlg, QStringLiteral("CLERK"));
        };
        clickLogOut(w);
        // Back at the central server's log-in, the caption says local mode
        // no more.
        QVERIFY2(!titleAtLogIn.contains(QStringLiteral("Local Mode")), qPrintable(titleAtLogIn));
        QCOMPARE(questions_, QStringList{});
        QCOMPARE(warnings_, QStringList{});
        QVERIFY(!gLocalMode);
        QCOMPARE(q(gSecurityLvl), QStringLiteral("1"));
        QCOMPARE(w.windowTitle(), centralTitle);
        w.close();
    }
};

QTEST_MAIN(LocalModeTest)
#include "local_mode_qt.moc"
