// Every window opens inside the screen it opens on and stays there, on the
// two screens the client is made for: 1,280 x 1,024 at 100 % and 1,920 x
// 1,080 at 150 % (1,280 x 720 of Qt's pixels), both offered at once by the
// offscreen platform (testsupport/screens/two-screens.json).  Headless
// against a real print server on the demo data, whose log also holds a
// 2-D full face as the server logs it: its 2-D symbol's data, one long
// word.  Each window is opened a third of the way into its screen, as a
// window system may place it, and is looked at as it opens and after the
// clicks that fill it (a search of the logs, a database list); its frame
// lies inside the room its screen leaves windows, and the layout check
// finds nothing cut.
#include <QScreen>
#include <QtTest/QtTest>

#include "client/admin/uActivityLog.h"
#include "client/admin/uAuditLog.h"
#include "client/admin/uDatabaseReports.h"
#include "client/link/dialogs/screen_fit.h"
#include "client/link/layout/layout_check.h"
#include "client/link/session.h"
#include "client/main/uCVSolvaneClientMain.h"
#include "library/storage/log_files.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "testsupport/demo_site.h"
#include "testsupport/operator_input.h"
#include "testsupport/screens.h"
#include "testsupport/ui_capture.h"
#include "testsupport/wait.h"

using namespace cv::client;
using namespace cv::client::test;

namespace {

// A 2-D full face as the server logs it: the request's fields, the 2-D
// symbol's data last but the count.
const char *const kTwoDFullFace =
    "=W0001 25 123456 00, Northfield Blood Centre, Northfield, NF 10001, 1234567, 1234, E0001, 00, 5100, 0, "
    "=W00012512345600=%5100=<E0001V00=>025087=*025045=\\100000000000000000=(W00012512345600=,0000000000000000"
    "=)ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789, 1";

// Every text whole and the window inside its screen, once its layout
// settled.
void fits(const QWidget &w, const QString &when) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    const QStringList problems = layoutProblems(&w);
    QVERIFY2(problems.isEmpty(), qPrintable(when + QStringLiteral(": ") + problems.join('\n')));
}

QString q(const std::u16string &s) { return QString::fromStdU16String(s); }

}  // namespace

class WindowsFitScreenTest : public QObject {
    Q_OBJECT

private:
    cv::test::DemoSite site_;
    UiCapture ui_;

    // The previous month's first day to today: the demo log's history.
    static void searchHistory(TLogWindow &w) {
        const QDate monthAgo = QDate::currentDate().addMonths(-1);
        w.dtpStart->setDate(monthAgo.addDays(1 - monthAgo.day()));
        w.dtpEnd->setDate(QDate::currentDate());
        click(w.btnSearch);
    }

private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::screens().size(), 2);
        // The second screen's 1,280 x 720 of Qt's pixels are 1,920 x 1,080.
        QScreen *scaled = cv::test::testScreen(cv::test::kTestScreens[1]);
        QVERIFY(scaled);
        QCOMPARE(scaled->availableGeometry().size() * scaled->devicePixelRatio(), QSize(1920, 1080));
        keepWindowsOnScreen();
        ui_.install();
        QVERIFY(site_.make("fit"));
        // Today's 2-D full face, before the server opens the log.
        const cv::LocalTime now = cv::localNow();
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d|%02d:%02d:%02d", now.year, now.month, now.day, now.hour,
                      now.minute, now.second);
        QCOMPARE(cv::logWriteStamped(cv::resolvePath(site_.dir, "Log"), "CLERK", "045", kTwoDFullFace, stamp), 0);
        QVERIFY(site_.run());
        cv::test::useInstallation(site_);
        // The lookup lists are read below the folder the client starts in.
        QVERIFY(QDir::setCurrent(QStringLiteral(CV_SOURCE_DIR "/client")));
        QVERIFY(site_.logIn());
        // The main window's log-in, as the operator fills it.
        cv::test::logInAs(QStringLiteral("ADMIN"));
    }
    void cleanupTestCase() { site_.stop(); }
    void init() { ui_.clear(); }

    void aWindowStaysInsideItsScreen_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("window");
        for (const QString &screen : cv::test::kTestScreens)
            for (const char *window : {"main window", "Activity Log", "Label Audit", "Database Reports"})
                QTest::addRow("%s, %s", window, qPrintable(screen)) << screen << window;
    }
    void aWindowStaysInsideItsScreen() {
        QFETCH(QString, screen);
        QFETCH(QString, window);
        if (window == QLatin1String("main window")) {
            TCVSolvaneClientMain w;
            w.FormCreate();
            QVERIFY(cv::test::openOnScreen(w, screen));
            fits(w, QStringLiteral("opened"));
            w.close();
        } else if (window == QLatin1String("Activity Log") || window == QLatin1String("Label Audit")) {
            std::unique_ptr<TLogWindow> w;
            if (window == QLatin1String("Activity Log")) w = std::make_unique<TActivityLog>();
            else w = std::make_unique<TAuditLog>();
            QVERIFY(cv::test::openOnScreen(*w, screen));
            fits(*w, QStringLiteral("opened"));
            const int width = w->frameGeometry().width();
            if (auto *audit = dynamic_cast<TAuditLog *>(w.get())) chooseItem(audit->cbSelectLabel, QStringLiteral("Full Face 2D"));
            searchHistory(*w);
            QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
            // The search found the 2-D full face: its long data scrolls
            // inside the grid, never widening the window.
            bool found = false;
            for (const auto &row : w->rows()) found = found || q(row[4]).contains(QStringLiteral("=)ABCDEFGH"));
            QVERIFY(found);
            fits(*w, QStringLiteral("after Search"));
            QCOMPARE(w->frameGeometry().width(), width);
            w->close();
        } else {
            TDatabaseReports w;
            QVERIFY(cv::test::openOnScreen(w, screen));
            fits(w, QStringLiteral("opened"));
            for (int list = 0; list < w.cbDatabaseList->count(); ++list) {
                chooseItem(w.cbDatabaseList, list);
                // The licensed products list those of the facility chosen:
                // the demo's W0001 has some.
                if (w.sgFacility->isVisible())
                    for (int row = 0; row < w.sgFacility->rowCount(); ++row)
                        if (w.sgFacility->item(row, 0) && w.sgFacility->item(row, 0)->text() == QLatin1String("W0001"))
                            clickCell(w.sgFacility, row, 0);
                if (w.rbAll->isVisible()) click(w.rbAll);
                QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
                fits(w, w.cbDatabaseList->currentText());
            }
            w.close();
        }
    }
};

int main(int argc, char **argv) {
    cv::test::useTestScreens();
    QApplication app(argc, argv);
    WindowsFitScreenTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "windows_fit_screen_qt.moc"
