// The migration window keeps to the screen it opens on, on the two screens
// the programs are made for: 1,280 x 1,024 at 100 % and 1,920 x 1,080 at
// 150 % (1,280 x 720 of Qt's pixels), both offered at once by the
// offscreen platform (testsupport/screens/two-screens.json).  It opens a
// third of the way into its screen, as a window system may place it, and
// after its migration its frame lies inside the room the screen leaves
// windows, nothing cut.
#include <QListWidget>
#include <QtTest>

#include "client/link/dialogs/screen_fit.h"
#include "client/link/layout/layout_check.h"
#include "testsupport/screens.h"
#include "testsupport/wait.h"
#include "tools/migrate/tests/migrate_fixture.h"
#include "tools/migrate/uTessaryn.h"

using namespace cv::migrate;
using cv::migrate::testing::DemoFolder;

class TessarynFitsScreenTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::screens().size(), 2);
        cv::client::keepWindowsOnScreen();
    }
    void windowStaysInsideItsScreen_data() {
        QTest::addColumn<QString>("screen");
        for (const QString &screen : cv::test::kTestScreens) QTest::newRow(qPrintable(screen)) << screen;
    }
    void windowStaysInsideItsScreen() {
        QFETCH(QString, screen);
        DemoFolder d;
        qputenv("CORVANTA_INSTALLATION", QByteArray::fromStdString(d.installationFile()));
        QStringList messages;
        PosixFileLayer files;
        TTsrnMainScreen w{files, [&messages](QMessageBox::Icon, const QString &text) { messages << text; }};
        w.closeWhenDone = false;
        QVERIFY(cv::test::openOnScreen(w, screen));
        QTRY_COMPARE_WITH_TIMEOUT(w.lbProgress->count(), 5, cv::test::kGenerousWaitMs);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('|')));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        const QStringList problems = cv::client::layoutProblems(&w);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }
};

int main(int argc, char **argv) {
    cv::test::useTestScreens();
    QApplication app(argc, argv);
    TessarynFitsScreenTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tessaryn_fits_screen_qt.moc"
