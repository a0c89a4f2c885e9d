// The settings and log-on windows, headless, on a temporary data folder.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include "client/link/layout/layout_check.h"
#include "testsupport/file_size_limit.h"
#include "testsupport/screenshot_path.h"
#include "testsupport/wait.h"
#include "common/prot_ini.h"
#include "tools/settings/tests/settings_fixture.h"
#include "tools/settings/uCVPrtSrvrSettings.h"
#include "tools/settings/uLogOn.h"

using namespace cv::settings;
using cv::settings::testing::fileText;
using cv::settings::testing::kPassword;
using cv::settings::testing::SettingsFolder;

namespace {

// A settings window whose message boxes are recorded.
struct Window {
    QStringList messages;
    TfCVPrtSrvrSettings w{[this](QMessageBox::Icon, const QString &text) { messages << text; }};
};

std::string stored(const std::string &ini, const std::string &key) {
    cv::TProtIniFile f(ini);
    return f.ReadString(kSection, key, "<missing>");
}

// Runs fn on the modal log-on window once it is shown.
void onLogOn(std::function<void(TfLogOn *)> fn) {
    QTimer::singleShot(50, [fn] {
        auto *logOn = qobject_cast<TfLogOn *>(QApplication::activeModalWidget());
        QVERIFY(logOn);
        fn(logOn);
    });
}

void tryLogOn(TfLogOn *logOn, const QString &id, const QString &password) {
    logOn->edUserID->setText(id);
    logOn->edPassword->setText(password);
    QTest::mouseClick(logOn->btnLogOn, Qt::LeftButton);
}

}  // namespace

class SettingsWindowTest : public QObject {
    Q_OBJECT
private slots:
    void rangeAndIntegerChecks_data();
    void rangeAndIntegerChecks();
    void memoLines();
    void secondSaveKeepsTheFirstBackup();
    void missingIniShowsDefaults();
    void noInstallationKeyOrDataPath();
    void failedWriteKeepsTheOldIni();
    void userOwnedInstallingStillAsks();
    void logOnRefusesAndEndsAtTheThirdFailure();
    void administratorLogsOn();
    void commandLine();
    void grabWindows();
};

void SettingsWindowTest::rangeAndIntegerChecks_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("idle");
    QTest::addColumn<QString>("lease");
    QTest::addColumn<QString>("message");  // empty: saved
    QTest::addColumn<QString>("storedPort");
    QTest::newRow("port 1") << "1" << "0" << "0" << "Port must be in the range 2 to 65535" << "";
    QTest::newRow("port 65536") << "65536" << "0" << "0" << "Port must be in the range 2 to 65535" << "";
    QTest::newRow("port 2") << "2" << "0" << "0" << "" << "2";
    QTest::newRow("port 65535") << "65535" << "0" << "0" << "" << "65535";
    QTest::newRow("port +80") << "+80" << "05" << "0" << "" << "80";
    QTest::newRow("port -") << "-" << "0" << "0" << "Port must be an integer" << "";
    QTest::newRow("port 99999") << "99999999999" << "0" << "0" << "Port must be in the range 2 to 65535" << "";
    QTest::newRow("idle 61") << "80" << "61" << "0" << "The idle time must be in the range 0 to 60" << "";
    QTest::newRow("lease 366") << "80" << "0" << "366" << "The password lease time must be in the range 0 to 365"
                               << "";
}

void SettingsWindowTest::rangeAndIntegerChecks() {
    QFETCH(QString, port);
    QFETCH(QString, idle);
    QFETCH(QString, lease);
    QFETCH(QString, message);
    QFETCH(QString, storedPort);
    SettingsFolder folder("Installing=\n");
    Window win;
    win.w.show();
    // The port edit cuts typing at 5 characters; longer text is set here whole.
    win.w.edPort->setMaxLength(32);
    win.w.edPort->setText(port);
    win.w.edMaxIdle->setText(idle);
    win.w.edPasswordLease->setText(lease);
    QTest::mouseClick(win.w.btnSave, Qt::LeftButton);
    if (message.isEmpty()) {
        QVERIFY2(win.messages.isEmpty(), qPrintable(win.messages.join(';')));
        QCOMPARE(stored(folder.ini(), "Port"), storedPort.toStdString());
        QCOMPARE(stored(folder.ini(), "MaxIdle"), idle.toStdString());
        QVERIFY(!win.w.isVisible());  // saving ends the program
    } else {
        QCOMPARE(win.messages, QStringList{message});
        QCOMPARE(fileText(folder.ini()), std::string("<missing>"));
        QVERIFY(win.w.isVisible());
    }
}

void SettingsWindowTest::memoLines() {
    SettingsFolder folder("Installing=\n");
    for (int count : {8, 2}) {
        Window win;
        QStringList lines;
        for (int i = 1; i <= count; ++i) lines << QStringLiteral("line %1").arg(i);
        win.w.memoAltPIIR->setPlainText(lines.join('\n'));
        QTest::mouseClick(win.w.btnSave, Qt::LeftButton);
        QVERIFY(win.messages.isEmpty());
        for (int i = 1; i <= 6; ++i) {
            std::string expected = i <= count ? "line " + std::to_string(i) : "";
            std::string key = "Line" + std::to_string(i);
            cv::TProtIniFile f(folder.ini());
            QCOMPARE(f.ReadString(kSection, key, ""), expected);
        }
        QCOMPARE(stored(folder.ini(), "Line7"), std::string("<missing>"));
    }
}

void SettingsWindowTest::secondSaveKeepsTheFirstBackup() {
    SettingsFolder folder("Installing=\n");
    {
        cv::TProtIniFile old(folder.ini());
        old.WriteString(kSection, "Port", "6001");
    }
    const std::string before = fileText(folder.ini());
    const char *previous = "6001";
    for (const char *port : {"6002", "6003"}) {
        Window win;
        QCOMPARE(win.w.edPort->text(), QString(previous));
        win.w.edPort->setText(port);
        QTest::mouseClick(win.w.btnSave, Qt::LeftButton);
        QVERIFY(win.messages.isEmpty());
        previous = port;
    }
    QCOMPARE(fileText(folder.bak()), before);
    QCOMPARE(stored(folder.ini(), "Port"), std::string("6003"));
}

void SettingsWindowTest::missingIniShowsDefaults() {
    SettingsFolder folder("Installing=\n");
    Window win;
    QVERIFY(win.messages.isEmpty());
    QCOMPARE(win.w.edPort->text(), QString("5500"));
    QCOMPARE(win.w.edMaxIdle->text(), QString("0"));
    QCOMPARE(win.w.edPasswordLease->text(), QString("0"));
    for (int i = 0; i < kBoolKeys; ++i) QCOMPARE(win.w.cbFlags[i]->isChecked(), boolKeys()[i].def);
    QVERIFY(!win.w.edAltRhNeg->isEnabled());
    QVERIFY(!win.w.memoAltPIIR->isEnabled());
    QVERIFY(win.w.btnSave->isEnabled());
    QCOMPARE(fileText(folder.ini()), std::string("<missing>"));
}

void SettingsWindowTest::noInstallationKeyOrDataPath() {
    {
        SettingsFolder folder("Installing=\n", false);
        Window win;
        QCOMPARE(win.messages, QStringList{kRegistryNotFound});
        QVERIFY(!win.w.btnSave->isEnabled());
        QVERIFY(!win.w.logOnRequired());
    }
    {
        SettingsFolder folder;
        qputenv("CORVANTA_INSTALLATION", QByteArray::fromStdString(folder.data() + "/none.ini"));
        Window win;
        QCOMPARE(win.messages, QStringList{kRegistryNotFound});
        QVERIFY(!win.w.btnSave->isEnabled());
    }
}

void SettingsWindowTest::failedWriteKeepsTheOldIni() {
    SettingsFolder folder("Installing=\n");
    {
        cv::TProtIniFile old(folder.ini());
        old.WriteString(kSection, "Port", "6001");
    }
    const std::string before = fileText(folder.ini());
    // The disk takes the backup of the old settings and nothing more.
    cv::test::FileSizeLimit full(before.size());
    Window win;
    win.w.show();
    win.w.edPort->setText("6002");
    QTest::mouseClick(win.w.btnSave, Qt::LeftButton);
    QCOMPARE(win.messages.size(), 1);
    QVERIFY(win.messages[0].contains("could not be written"));
    QVERIFY(win.w.isVisible());
    QCOMPARE(fileText(folder.ini()), before);
    QCOMPARE(stored(folder.ini(), "Port"), std::string("6001"));
}

void SettingsWindowTest::userOwnedInstallingStillAsks() {
    SettingsFolder folder("Installing=\n");
    {
        Window win;
        QCOMPARE(win.w.logOnRequired(), geteuid() != 0);  // root-owned file, root program
    }
    if (geteuid() == 0) QCOMPARE(chown(folder.installation().c_str(), 65534, 65534), 0);
    Window win;
    QVERIFY(win.w.logOnRequired());
    QVERIFY(win.w.timerLogOn->isActive());
    win.w.timerLogOn->stop();
}

void SettingsWindowTest::logOnRefusesAndEndsAtTheThirdFailure() {
    SettingsFolder folder;
    QVERIFY(folder.addUsers());
    Window win;
    QVERIFY(win.w.logOnRequired());
    QStringList statuses;
    onLogOn([&](TfLogOn *logOn) {
        tryLogOn(logOn, "SUPER1", kPassword);  // level 2
        statuses << logOn->pnlStatus->text();
        QVERIFY(logOn->edUserID->text().isEmpty() && logOn->edPassword->text().isEmpty());
        tryLogOn(logOn, "ADMIN1", QString(kPassword).toUpper());  // another case
        statuses << logOn->pnlStatus->text();
        tryLogOn(logOn, "ADMIN1", "Wrong77");
    });
    win.w.show();
    QTRY_VERIFY_WITH_TIMEOUT(!win.w.isVisible(), cv::test::kGenerousWaitMs);
    QCOMPARE(statuses, QStringList({LogOnRule::kNotFound, LogOnRule::kNotFound}));
    QVERIFY(!win.w.administratorLoggedOn());
}

void SettingsWindowTest::administratorLogsOn() {
    SettingsFolder folder;
    QVERIFY(folder.addUsers());
    Window win;
    onLogOn([](TfLogOn *logOn) { tryLogOn(logOn, "ADMIN1", kPassword); });
    win.w.show();
    QTRY_VERIFY_WITH_TIMEOUT(win.w.administratorLoggedOn(), cv::test::kGenerousWaitMs);
    // Seen between events: the log-on's handler, which closes the window of
    // a failed log-on, has returned, and no further log-on is due.
    QVERIFY(!win.w.timerLogOn->isActive());
    QVERIFY(win.w.isVisible());
}

void SettingsWindowTest::commandLine() {
    SettingsFolder folder("Installing=\n");
    cv::testing::TempDir empty;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("CORVANTA_INSTALLATION", QString::fromStdString(empty.path() + "/installation.ini"));
    std::ofstream(empty.path() + "/installation.ini") << "DataPath=" << empty.path() << "\n";
    struct Case {
        QStringList args;
        int exitCode;
        const char *output;
    } const cases[] = {
        {{"--help"}, 0, "usage: CVPrtSrvrSettings"},
        {{"--version"}, 0, "CVPrtSrvrSettings "},
        {{"--bogus"}, 2, "usage: CVPrtSrvrSettings"},
        {{"-platform"}, 2, "usage: CVPrtSrvrSettings"},
    };
    for (const Case &c : cases) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(CV_SETTINGS_PROGRAM, c.args);
        QVERIFY(p.waitForFinished(cv::test::kGenerousWaitMs));
        QCOMPARE(p.exitCode(), c.exitCode);
        QVERIFY(QString(p.readAllStandardOutput() + p.readAllStandardError()).contains(c.output));
    }
    QVERIFY(!cv::dirExists(empty.path() + "/Config"));  // nothing was created
}

void SettingsWindowTest::grabWindows() {
    SettingsFolder folder;
    QVERIFY(folder.addUsers());
    Window win;
    win.w.timerLogOn->stop();
    win.w.cbFlags[kAltRhEnabled]->setChecked(true);
    win.w.cbAltRhEnabledClick();
    win.w.edAltRhNeg->setText("RhD NEGATIVE");
    win.w.edAltRhPos->setText("RhD POSITIVE");
    win.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win.w, cv::test::kGenerousWaitMs));
    QVERIFY(win.w.grab().save(cv::test::screenshotPath("settings-window.png")));
    QVERIFY2(cv::client::layoutProblems(&win.w).isEmpty(), qPrintable(cv::client::layoutProblems(&win.w).join('\n')));
    LogOnRule rule(folder.config());
    TfLogOn logOn(rule);
    logOn.show();
    QVERIFY(QTest::qWaitForWindowExposed(&logOn, cv::test::kGenerousWaitMs));
    tryLogOn(&logOn, "SUPER1", kPassword);
    QVERIFY(logOn.grab().save(cv::test::screenshotPath("settings-logon.png")));
    QVERIFY2(cv::client::layoutProblems(&logOn).isEmpty(), qPrintable(cv::client::layoutProblems(&logOn).join('\n')));
}

QTEST_MAIN(SettingsWindowTest)
#include "settings_window_qt.moc"
