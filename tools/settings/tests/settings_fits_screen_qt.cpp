// The settings window and its log-on window keep to the screen they open
// on, on the two screens the programs are made for: 1,280 x 1,024 at 100 %
// and 1,920 x 1,080 at 150 % (1,280 x 720 of Qt's pixels), both offered at
// once by the offscreen platform (testsupport/screens/two-screens.json).
// Each opens a third of the way into its screen, as a window system may
// place it: its frame lies inside the room the screen leaves windows,
// nothing is cut, and the groups a low screen cannot hold scroll, the last
// field reached with Tab.
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QtTest>

#include "client/link/dialogs/screen_fit.h"
#include "client/link/layout/layout_check.h"
#include "testsupport/wait.h"
#include "tools/settings/tests/settings_fixture.h"
#include "tools/settings/uCVPrtSrvrSettings.h"
#include "tools/settings/uLogOn.h"

using namespace cv::settings;
using cv::settings::testing::SettingsFolder;

namespace {

QScreen *screenNamed(const QString &name) {
    for (QScreen *s : QGuiApplication::screens())
        if (s->name() == name) return s;
    return nullptr;
}

void openOn(QWidget &w, QScreen *screen) {
    const QRect room = screen->availableGeometry();
    w.setScreen(screen);
    w.move(room.topLeft() + QPoint(room.width() / 3, room.height() / 4));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w, cv::test::kGenerousWaitMs));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
}

void fits(const QWidget &w) {
    const QRect room = w.screen()->availableGeometry(), frame = w.frameGeometry();
    QVERIFY2(room.contains(frame), qPrintable(QStringLiteral("frame %1x%2 at %3,%4 outside %5x%6 at %7,%8")
                                                  .arg(frame.width())
                                                  .arg(frame.height())
                                                  .arg(frame.x())
                                                  .arg(frame.y())
                                                  .arg(room.width())
                                                  .arg(room.height())
                                                  .arg(room.x())
                                                  .arg(room.y())));
    const QStringList problems = cv::client::layoutProblems(&w);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
}

}  // namespace

class SettingsFitsScreenTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::screens().size(), 2);
        cv::client::keepWindowsOnScreen();
    }
    void screens_data() {
        QTest::addColumn<QString>("screen");
        QTest::newRow("1280x1024 at 100%") << "1280x1024 at 100%";
        QTest::newRow("1920x1080 at 150%") << "1920x1080 at 150%";
    }

    void settingsWindowStaysInsideItsScreen_data() { screens_data(); }
    void settingsWindowStaysInsideItsScreen() {
        QFETCH(QString, screen);
        SettingsFolder folder;
        QStringList messages;
        TfCVPrtSrvrSettings w{[&messages](QMessageBox::Icon, const QString &text) { messages << text; }};
        w.timerLogOn->stop();
        openOn(w, screenNamed(screen));
        fits(w);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('|')));
        // Save stays in sight; the last field, reached with Tab from the
        // first, is scrolled into sight.
        const QRect inside = w.rect();
        QVERIFY(inside.contains(QRect(w.btnSave->mapTo(&w, QPoint(0, 0)), w.btnSave->size())));
        QTest::mouseClick(w.edPort, Qt::LeftButton);
        for (int i = 0; i < 40 && QApplication::focusWidget() != w.edPasswordLease; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.edPasswordLease));
        auto *area = w.findChild<QScrollArea *>();
        QVERIFY(area);
        const QRect field(w.edPasswordLease->mapTo(area->viewport(), QPoint(0, 0)), w.edPasswordLease->size());
        QVERIFY2(area->viewport()->rect().contains(field), "the field Tab reached is out of sight");
    }

    void logOnWindowStaysInsideItsScreen_data() { screens_data(); }
    void logOnWindowStaysInsideItsScreen() {
        QFETCH(QString, screen);
        SettingsFolder folder;
        QVERIFY(folder.addUsers());
        LogOnRule rule(folder.config());
        TfLogOn logOn(rule);
        openOn(logOn, screenNamed(screen));
        fits(logOn);
    }
};

int main(int argc, char **argv) {
    // Both screens, read when the application starts.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" CV_SOURCE_DIR "/testsupport/screens/two-screens.json");
    QApplication app(argc, argv);
    SettingsFitsScreenTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "settings_fits_screen_qt.moc"
