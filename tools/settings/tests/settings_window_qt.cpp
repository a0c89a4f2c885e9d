// The settings and log-on windows, headless, on a temporary data folder.
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QWindow>
#include <QtTest>

#include "client/link/layout/layout_check.h"
#include "testsupport/file_size_limit.h"
#include "testsupport/operator_input.h"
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

// Runs fn on the modal log-on window, from inside its own event loop, once
// it is shown.  The watch is parented to owner, so it stops with the test.
void onLogOn(QObject *owner, std::function<void(TfLogOn *)> fn) {
    auto *watch = new QTimer(owner);
    watch->setInterval(10);
    QObject::connect(watch, &QTimer::timeout, [watch, fn] {
        auto *logOn = qobject_cast<TfLogOn *>(QApplication::activeModalWidget());
        if (!logOn || !logOn->isVisible() || !logOn->windowHandle() || !logOn->windowHandle()->isExposed()) return;
        watch->stop();
        fn(logOn);
    });
    watch->start();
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
    void thePortIsShownWithWhereItComesFrom();
    void noInstallationKeyOrDataPath();
    void failedWriteKeepsTheOldIni();
    void numberFieldsRefuseOtherKeysAsTyped();
    void backspaceTakesLettersTheFileHeld();
    void windowSaysWhySaveIsOff();
    void saveBeforeTheLogOnWritesNothing();
    void userOwnedInstallingIsNotTaken();
    void logOnRefusesAndEndsAtTheThirdFailure();
    void administratorLogsOn();
    void commandLine();
    void grabWindows();
};

void SettingsWindowTest::rangeAndIntegerChecks_data() {
    QTest::addColumn<QString>("idle");
    QTest::addColumn<QString>("lease");
    QTest::addColumn<QString>("message");  // empty: saved
    QTest::newRow("idle 0") << "0" << "0" << "";
    QTest::newRow("idle 05") << "05" << "0" << "";
    QTest::newRow("idle 60, lease 365") << "60" << "365" << "";
    QTest::newRow("idle 61") << "61" << "0" << "The idle time must be in the range 0 to 60";
    QTest::newRow("idle -") << "-" << "0" << "Idle time must be an integer";
    QTest::newRow("idle 99999") << "99999999999" << "0" << "The idle time must be in the range 0 to 60";
    QTest::newRow("lease 366") << "0" << "366" << "The password lease time must be in the range 0 to 365";
}

// The checks of Save, each refusal in a box with nothing written; a Save
// that writes says so, naming the file, before it ends the program.
void SettingsWindowTest::rangeAndIntegerChecks() {
    QFETCH(QString, idle);
    QFETCH(QString, lease);
    QFETCH(QString, message);
    SettingsFolder folder("Installing=\n");
    Window win;
    win.w.show();
    win.w.edMaxIdle->setText(idle);
    win.w.edPasswordLease->setText(lease);
    QTest::mouseClick(win.w.btnSave, Qt::LeftButton);
    if (message.isEmpty()) {
        QCOMPARE(win.messages, QStringList{savedText(folder.ini())});
        QCOMPARE(stored(folder.ini(), "MaxIdle"), idle.toStdString());
        QCOMPARE(stored(folder.ini(), "PasswordLease"), lease.toStdString());
        QCOMPARE(stored(folder.ini(), "Port"), std::string("<missing>"));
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
        QCOMPARE(win.messages, QStringList{savedText(folder.ini())});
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
    const char *previous = "0";
    for (const char *idle : {"10", "20"}) {
        Window win;
        QCOMPARE(win.w.edMaxIdle->text(), QString(previous));
        win.w.edMaxIdle->setText(idle);
        QTest::mouseClick(win.w.btnSave, Qt::LeftButton);
        QCOMPARE(win.messages, QStringList{savedText(folder.ini())});
        previous = idle;
    }
    QCOMPARE(fileText(folder.bak()), before);
    QCOMPARE(stored(folder.ini(), "MaxIdle"), std::string("20"));
    QCOMPARE(stored(folder.ini(), "Port"), std::string("6001"));
}

void SettingsWindowTest::missingIniShowsDefaults() {
    SettingsFolder folder("Installing=\n");
    Window win;
    QVERIFY(win.messages.isEmpty());
    QCOMPARE(win.w.lblPort->text(), QString("5500"));
    QCOMPARE(win.w.edMaxIdle->text(), QString("0"));
    QCOMPARE(win.w.edPasswordLease->text(), QString("0"));
    for (int i = 0; i < kBoolKeys; ++i) QCOMPARE(win.w.cbFlags[i]->isChecked(), boolKeys()[i].def);
    QVERIFY(!win.w.edAltRhNeg->isEnabled());
    QVERIFY(!win.w.memoAltPIIR->isEnabled());
    QVERIFY(win.w.btnSave->isEnabled());
    QCOMPARE(fileText(folder.ini()), std::string("<missing>"));
}

// The window shows where the print server listens and where that comes
// from, as the server takes it, or why it does not start, and offers no
// change of it: no field takes a port, and Save leaves Port of the settings
// file, which no program reads, as the file holds it.
void SettingsWindowTest::thePortIsShownWithWhereItComesFrom() {
    SettingsFolder folder("Installing=\nServerPort=5602\n");
    {
        cv::TProtIniFile old(folder.ini());
        old.WriteString(kSection, "Port", "6001");
    }
    Window win;
    win.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win.w, cv::test::kGenerousWaitMs));
    QCOMPARE(win.w.lblPort->text(), QStringLiteral("5602"));
    const QString from = win.w.lblPortFrom->text();
    QVERIFY2(from.startsWith(QStringLiteral("From ServerPort of %1.").arg(QString::fromStdString(folder.installation()))),
             qPrintable(from));
    QVERIFY2(from.contains(QStringLiteral("not in this window")), qPrintable(from));
    QVERIFY(win.w.lblPort->isVisible());
    QVERIFY(win.w.lblPortFrom->isVisible());
    QCOMPARE(win.w.lblPort->parentWidget()->findChildren<QLineEdit *>(), QList<QLineEdit *>{});
    QVERIFY2(cv::client::layoutProblems(&win.w).isEmpty(), qPrintable(cv::client::layoutProblems(&win.w).join('\n')));
    win.w.edMaxIdle->setText("20");
    QTest::mouseClick(win.w.btnSave, Qt::LeftButton);
    QCOMPARE(win.messages, QStringList{savedText(folder.ini())});
    QCOMPARE(stored(folder.ini(), "Port"), std::string("6001"));
    QCOMPARE(stored(folder.ini(), "MaxIdle"), std::string("20"));

    // A site upgraded from a version that kept its port in the server's
    // settings, the installation file naming none: the server does not
    // start on it, and the window says why and what mends it, in its
    // lines, whole on the screen.
    SettingsFolder upgraded("Installing=\n");
    const std::string conf = upgraded.config() + "/cvprintserver.conf";
    QVERIFY(cv::writeFileAtomic(conf, "Port=5601\n"));
    Window again;
    again.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again.w, cv::test::kGenerousWaitMs));
    QCOMPARE(again.w.lblPort->text(), QStringLiteral("not known"));
    const QString why = again.w.lblPortFrom->text().simplified();
    QVERIFY2(why.startsWith(QStringLiteral("The print server does not start on it: Port=5601 of %1 is not the port of "
                                           "this machine's print server, 5500")
                                .arg(QString::fromStdString(conf))),
             qPrintable(why));
    QVERIFY2(why.endsWith(QStringLiteral("sets Port=5500 in %1, or sets ServerPort=5601 in %2 (this machine's clients "
                                         "and cvsync then connect there).")
                              .arg(QString::fromStdString(conf), QString::fromStdString(upgraded.installation()))),
             qPrintable(why));
    QVERIFY2(cv::client::layoutProblems(&again.w).isEmpty(),
             qPrintable(cv::client::layoutProblems(&again.w).join('\n')));
}

// The box keeps its first line and names the installation file it looked
// for, so that whoever starts the program sees where to point it.
void SettingsWindowTest::noInstallationKeyOrDataPath() {
    {
        SettingsFolder folder("Installing=\n", false);
        Window win;
        QCOMPARE(win.messages.size(), 1);
        const QStringList lines = win.messages[0].split('\n');
        QCOMPARE(lines.value(0), QString(kRegistryNotFound));
        QVERIFY2(lines.value(1).startsWith(QString::fromStdString(folder.installation() + " names no DataPath")),
                 qPrintable(win.messages[0]));
        QVERIFY(!win.w.btnSave->isEnabled());
        QVERIFY(!win.w.logOnRequired());
    }
    {
        SettingsFolder folder;
        const std::string missing = folder.data() + "/none.ini";
        qputenv("CORVANTA_INSTALLATION", QByteArray::fromStdString(missing));
        Window win;
        QCOMPARE(win.messages.size(), 1);
        const QStringList lines = win.messages[0].split('\n');
        QCOMPARE(lines.value(0), QString(kRegistryNotFound));
        QVERIFY2(lines.value(1).contains(QString::fromStdString(missing)), qPrintable(win.messages[0]));
        QVERIFY(!win.w.btnSave->isEnabled());
    }
}

// Keys typed into the number fields: what could never make an integer
// text is refused as it is typed; a sign and digits are kept.
void SettingsWindowTest::numberFieldsRefuseOtherKeysAsTyped() {
    SettingsFolder folder("Installing=\n");
    Window win;
    win.w.timerLogOn->stop();
    win.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win.w, cv::test::kGenerousWaitMs));
    struct Case {
        QLineEdit *field;
        const char *typed, *kept;
    } const cases[] = {
        {win.w.edMaxIdle, "3x0", "30"},         {win.w.edMaxIdle, "1.5", "15"},
        {win.w.edMaxIdle, "+5", "+5"},          {win.w.edMaxIdle, "4O", "4"},
        {win.w.edPasswordLease, "90d", "90"},   {win.w.edPasswordLease, "3A65", "365"},
    };
    for (const Case &c : cases) {
        cv::client::test::typeInto(c.field, QString::fromLatin1(c.typed));
        QCOMPARE(c.field->text(), QString::fromLatin1(c.kept));
    }
    cv::client::test::typeInto(win.w.edMaxIdle, QStringLiteral("3x0"));
    cv::client::test::click(win.w.btnSave);
    QCOMPARE(win.messages, QStringList{savedText(folder.ini())});
    QCOMPARE(stored(folder.ini(), "MaxIdle"), std::string("30"));
}

// A number field holding letters the file gave it: Backspace takes them
// one by one, each step still refused by Save, and no letter typed again
// is kept.
void SettingsWindowTest::backspaceTakesLettersTheFileHeld() {
    SettingsFolder folder("Installing=\n");
    {
        cv::TProtIniFile old(folder.ini());
        old.WriteString(kSection, "MaxIdle", "1OO");
        old.WriteString(kSection, "PasswordLease", "9Od");
    }
    Window win;
    win.w.timerLogOn->stop();
    win.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win.w, cv::test::kGenerousWaitMs));
    struct Case {
        QLineEdit *field;
        const char *before;
        QStringList afterEachBackspace;
    } const cases[] = {
        {win.w.edMaxIdle, "1OO", {"1O", "1"}},
        {win.w.edPasswordLease, "9Od", {"9O", "9"}},
    };
    for (const Case &c : cases) {
        QCOMPARE(c.field->text(), QString::fromLatin1(c.before));
        cv::client::test::click(c.field);
        QTest::keyClick(c.field, Qt::Key_End);
        for (const QString &after : c.afterEachBackspace) {
            QTest::keyClick(c.field, Qt::Key_Backspace);
            QCOMPARE(c.field->text(), after);
        }
        // A letter typed now is refused as typed.
        QTest::keyClicks(c.field, QStringLiteral("Z"));
        QCOMPARE(c.field->text(), c.afterEachBackspace.last());
    }
    cv::client::test::click(win.w.btnSave);
    QCOMPARE(win.messages, QStringList{savedText(folder.ini())});
    QCOMPARE(stored(folder.ini(), "MaxIdle"), std::string("1"));
    QCOMPARE(stored(folder.ini(), "PasswordLease"), std::string("9"));
}

// Started without an installation file, or on settings it cannot read,
// the window itself says why Save is off, after the box has gone.
void SettingsWindowTest::windowSaysWhySaveIsOff() {
    SettingsFolder folder;
    const std::string missing = folder.data() + "/none.ini";
    qputenv("CORVANTA_INSTALLATION", QByteArray::fromStdString(missing));
    {
        Window win;
        win.w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win.w, cv::test::kGenerousWaitMs));
        QVERIFY(!win.w.btnSave->isEnabled());
        QVERIFY(win.w.lblSaveOff->isVisible());
        const QString text = win.w.lblSaveOff->text();
        QVERIFY2(text.startsWith(QStringLiteral("Save is off:")), qPrintable(text));
        QVERIFY2(text.contains(QString::fromStdString(missing)), qPrintable(text));
        QVERIFY2(cv::client::layoutProblems(&win.w).isEmpty(), qPrintable(cv::client::layoutProblems(&win.w).join('\n')));
    }
    // A settings file that cannot be read (a folder in its place).
    qputenv("CORVANTA_INSTALLATION", QByteArray::fromStdString(folder.installation()));
    QVERIFY(cv::makeDirs(folder.ini()));
    {
        Window win;
        win.w.timerLogOn->stop();
        win.w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win.w, cv::test::kGenerousWaitMs));
        QVERIFY(!win.w.btnSave->isEnabled());
        QCOMPARE(win.messages.size(), 1);
        QVERIFY(win.w.lblSaveOff->isVisible());
        QCOMPARE(win.w.lblSaveOff->text(), QStringLiteral("Save is off: ") + win.messages[0]);
    }
    // With both, Save is on and nothing is said.
    QVERIFY(QDir().rmdir(QString::fromStdString(folder.ini())));
    Window win;
    win.w.timerLogOn->stop();
    win.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win.w, cv::test::kGenerousWaitMs));
    QVERIFY(win.w.btnSave->isEnabled());
    QVERIFY(!win.w.lblSaveOff->isVisible());
}

// Where a log-on is asked, Save writes nothing until an administrator has
// logged on: not when Save is clicked before the log-on window opens, nor
// after that window is left with Escape (which ends the program).
void SettingsWindowTest::saveBeforeTheLogOnWritesNothing() {
    SettingsFolder folder;
    QVERIFY(folder.addUsers());
    {
        cv::TProtIniFile old(folder.ini());
        old.WriteString(kSection, "Port", "6001");
    }
    const std::string before = fileText(folder.ini());
    Window win;
    QVERIFY(win.w.logOnRequired());
    bool escaped = false;
    onLogOn(&win.w, [&escaped](TfLogOn *logOn) {
        QTest::keyClick(logOn->focusWidget() ? logOn->focusWidget() : logOn, Qt::Key_Escape);
        escaped = true;
    });
    win.w.show();
    // Before the event loop turns, so before the log-on can open.
    cv::client::test::typeInto(win.w.edMaxIdle, QStringLiteral("20"));
    cv::client::test::click(win.w.btnSave);
    QCOMPARE(win.messages, QStringList{kLogOnBeforeSave});
    QCOMPARE(fileText(folder.ini()), before);
    QVERIFY(win.w.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!win.w.isVisible(), cv::test::kGenerousWaitMs);
    QVERIFY(escaped);
    QVERIFY(!win.w.administratorLoggedOn());
    QCOMPARE(fileText(folder.ini()), before);
    QCOMPARE(fileText(folder.bak()), std::string("<missing>"));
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
    win.w.edMaxIdle->setText("20");
    QTest::mouseClick(win.w.btnSave, Qt::LeftButton);
    QCOMPARE(win.messages.size(), 1);
    QVERIFY(win.messages[0].contains("could not be written"));
    QVERIFY(win.w.isVisible());
    QCOMPARE(fileText(folder.ini()), before);
    QCOMPARE(stored(folder.ini(), "MaxIdle"), std::string("<missing>"));
}

// An "Installing" line skips the log-on only in root's file; another
// account's file gives nothing at all: no data folder, Save off, the box
// naming the file and the mend.
void SettingsWindowTest::userOwnedInstallingIsNotTaken() {
    SettingsFolder folder("Installing=\n");
    {
        Window win;
        QCOMPARE(win.w.logOnRequired(), geteuid() != 0);  // root-owned file, root program
    }
    if (geteuid() != 0) QSKIP("only root gives the file to another account");
    QCOMPARE(chown(folder.installation().c_str(), 65534, 65534), 0);
    Window win;
    QCOMPARE(win.messages.size(), 1);
    QVERIFY2(win.messages[0].contains(QString::fromStdString(folder.installation() + " belongs to nobody")),
             qPrintable(win.messages[0]));
    QVERIFY2(win.messages[0].contains(QString::fromStdString("chown root:root " + folder.installation())),
             qPrintable(win.messages[0]));
    QVERIFY(!win.w.btnSave->isEnabled());
    QVERIFY(!win.w.timerLogOn->isActive());
}

void SettingsWindowTest::logOnRefusesAndEndsAtTheThirdFailure() {
    SettingsFolder folder;
    QVERIFY(folder.addUsers());
    Window win;
    QVERIFY(win.w.logOnRequired());
    QStringList statuses;
    onLogOn(&win.w, [&](TfLogOn *logOn) {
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
    onLogOn(&win.w, [](TfLogOn *logOn) { tryLogOn(logOn, "ADMIN1", kPassword); });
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
