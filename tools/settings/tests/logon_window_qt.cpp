// The administrator's log-on of the settings program where a person sees
// it, headless on a temporary data folder: it opens once the settings
// window is shown, over that window, modal to it, as a dialog with its
// caption and the window manager's frame, and takes the keys; the
// administrator's ID, Tab, password and Enter log on, anything else ends
// the program at the third failure.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>
#include <QtTest>

#include "testsupport/wait.h"
#include "tools/settings/tests/settings_fixture.h"
#include "tools/settings/uCVPrtSrvrSettings.h"
#include "tools/settings/uLogOn.h"

using namespace cv::settings;
using cv::settings::testing::kPassword;
using cv::settings::testing::SettingsFolder;

namespace {

struct Window {
    QStringList messages;
    TfCVPrtSrvrSettings w{[this](QMessageBox::Icon, const QString &text) { messages << text; }};
};

// How the log-on stood when it opened.
struct Seen {
    bool opened = false;
    bool settingsShown = false, overItsWindow = false, modal = false, framed = false, active = false;
    QString caption;
    QWidget *focus = nullptr;
    QLineEdit *userId = nullptr;
};

}  // namespace

class LogOnWindowTest : public QObject {
    Q_OBJECT
private slots:
    // The tries typed with the keys: the user ID, Tab, the password and
    // Enter, each try after the one before it failed.
    void theLogOnOpensOverItsWindowAndTakesTheKeys_data() {
        QTest::addColumn<QStringList>("tries");  // "ID:password"
        QTest::addColumn<bool>("loggedOn");
        QTest::newRow("the administrator") << QStringList{"ADMIN1:" + QString(kPassword)} << true;
        QTest::newRow("a supervisor, then the administrator")
            << QStringList{"SUPER1:" + QString(kPassword), "ADMIN1:" + QString(kPassword)} << true;
        QTest::newRow("three failures") << QStringList{"SUPER1:" + QString(kPassword), "ADMIN1:Wrong77", "NOBODY:x"}
                                        << false;
    }
    void theLogOnOpensOverItsWindowAndTakesTheKeys() {
        QFETCH(QStringList, tries);
        QFETCH(bool, loggedOn);
        SettingsFolder folder;
        QVERIFY(folder.addUsers());
        Window win;
        QVERIFY(win.w.logOnRequired());
        Seen seen;
        QStringList failures;
        // Acts on the log-on from inside its own event loop, once it shows.
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto *logOn = qobject_cast<TfLogOn *>(QApplication::activeModalWidget());
            if (!logOn || !logOn->isVisible() || !logOn->windowHandle() || !logOn->windowHandle()->isExposed())
                return;
            watch.stop();
            seen.opened = true;
            seen.settingsShown = win.w.isVisible();
            seen.overItsWindow = logOn->parentWidget() == &win.w &&
                                 logOn->windowHandle()->transientParent() == win.w.windowHandle();
            seen.modal = logOn->windowModality() != Qt::NonModal;
            seen.framed = !(logOn->windowFlags() & Qt::FramelessWindowHint) &&
                          (logOn->windowFlags() & Qt::WindowType_Mask) == Qt::Dialog;
            seen.caption = logOn->windowTitle();
            seen.active = QApplication::activeWindow() == logOn;
            seen.focus = QApplication::focusWidget();
            seen.userId = logOn->edUserID;
            for (const QString &t : tries) {
                const QStringList idAndPassword = t.split(':');
                QWidget *at = QApplication::focusWidget();
                if (at != logOn->edUserID) failures << QStringLiteral("a try began away from the User ID");
                QTest::keyClicks(at, idAndPassword[0]);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QTest::keyClicks(QApplication::focusWidget(), idAndPassword[1]);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                if (!logOn->isVisible()) break;
                if (logOn->pnlStatus->text() != QLatin1String(LogOnRule::kNotFound))
                    failures << QStringLiteral("no refusal shown: ") + logOn->pnlStatus->text();
            }
        });
        watch.start();
        win.w.show();
        if (loggedOn) {
            QTRY_VERIFY_WITH_TIMEOUT(win.w.administratorLoggedOn(), cv::test::kGenerousWaitMs);
            QVERIFY(win.w.isVisible());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!win.w.isVisible(), cv::test::kGenerousWaitMs);
            QVERIFY(!win.w.administratorLoggedOn());
        }
        QVERIFY(seen.opened);
        QVERIFY2(seen.settingsShown, "the log-on opened before its window was shown");
        QVERIFY2(seen.overItsWindow, "the log-on is not a window of the settings window");
        QVERIFY(seen.modal);
        QVERIFY2(seen.framed, "the log-on has no frame or caption");
        QCOMPARE(seen.caption, QStringLiteral("Administrator Log On Required"));
        QVERIFY(seen.active);
        QCOMPARE(seen.focus, static_cast<QWidget *>(seen.userId));
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
    }
};

QTEST_MAIN(LogOnWindowTest)
#include "logon_window_qt.moc"
