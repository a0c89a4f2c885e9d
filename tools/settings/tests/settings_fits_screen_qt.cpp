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
#include <QCheckBox>
#include <QScrollArea>
#include <QtTest>

#include "client/link/dialogs/screen_fit.h"
#include "client/link/layout/layout_check.h"
#include "testsupport/screens.h"
#include "testsupport/wait.h"
#include "tools/settings/tests/settings_fixture.h"
#include "tools/settings/uCVPrtSrvrSettings.h"
#include "tools/settings/uLogOn.h"

using namespace cv::settings;
using cv::settings::testing::SettingsFolder;

namespace {

void fits(const QWidget &w) {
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
        for (const QString &screen : cv::test::kTestScreens) QTest::newRow(qPrintable(screen)) << screen;
    }

    void settingsWindowStaysInsideItsScreen_data() { screens_data(); }
    void settingsWindowStaysInsideItsScreen() {
        QFETCH(QString, screen);
        SettingsFolder folder;
        QStringList messages;
        TfCVPrtSrvrSettings w{[&messages](QMessageBox::Icon, const QString &text) { messages << text; }};
        w.timerLogOn->stop();
        QVERIFY(cv::test::openOnScreen(w, screen));
        fits(w);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('|')));
        // Save stays in sight; the last field, reached with Tab from the
        // first, is scrolled into sight.
        const QRect inside = w.rect();
        QVERIFY(inside.contains(QRect(w.btnSave->mapTo(&w, QPoint(0, 0)), w.btnSave->size())));
        w.cbFlags[0]->setFocus(Qt::MouseFocusReason);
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
        QVERIFY(cv::test::openOnScreen(logOn, screen));
        fits(logOn);
    }
};

int main(int argc, char **argv) {
    cv::test::useTestScreens();
    QApplication app(argc, argv);
    SettingsFitsScreenTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "settings_fits_screen_qt.moc"
