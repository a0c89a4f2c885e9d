// The migration window, headless, on a demo data folder.
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include <filesystem>

#include "client/link/layout/layout_check.h"
#include "testsupport/screenshot_path.h"
#include "testsupport/wait.h"
#include "tools/migrate/tests/migrate_fixture.h"
#include "tools/migrate/uTessaryn.h"

using namespace cv::migrate;
using cv::migrate::testing::DemoFolder;

namespace {
struct Window {
    QStringList messages;
    PosixFileLayer files;
    TTsrnMainScreen w{files, [this](QMessageBox::Icon, const QString &text) { messages << text; }};
};

QStringList lines(const QListWidget *list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}
}  // namespace

class TessarynWindowTest : public QObject {
    Q_OBJECT
private slots:
    void migratesOnActivationAndShowsEachStep();
    void summaryBoxAndClosing();
    void noInstallationKey();
};

void TessarynWindowTest::migratesOnActivationAndShowsEachStep() {
    DemoFolder d;
    // The installation names its data folder as the working folder, so
    // that the window (and its picture in docs/) shows paths of an
    // installation, not the test's temporary folder.
    const std::string installation = d.root() + "/installation.ini";
    cv::writeFileAtomic(installation, "DataPath=.\nInstalling=\n");
    qputenv("CORVANTA_INSTALLATION", QByteArray::fromStdString(installation));
    struct WorkingFolder {
        std::filesystem::path before = std::filesystem::current_path();
        explicit WorkingFolder(const std::string &to) { std::filesystem::current_path(to); }
        ~WorkingFolder() { std::filesystem::current_path(before); }
    } working(d.root());
    Window win;
    win.w.closeWhenDone = false;
    win.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win.w, cv::test::kGenerousWaitMs));
    QTRY_COMPARE_WITH_TIMEOUT(win.w.lbProgress->count(), 5, cv::test::kGenerousWaitMs);
    QCOMPARE(win.w.outcome(), Outcome::kCompleted);
    QVERIFY(win.messages.isEmpty());
    for (const QString &line : lines(win.w.lbProgress)) {
        QVERIFY2(line.endsWith(" completed"), qPrintable(line));
        QVERIFY2(!line.contains(QString::fromStdString(d.root())), qPrintable(line));
    }
    QCOMPARE(lines(win.w.lbProgress).first(),
             QString("Copy of ./Data/AltPCode.def to ./Data/Old/Solvane/AltPCode.def completed"));
    QVERIFY(!win.w.btnOK->isEnabled());
    QCOMPARE(win.w.windowTitle(), QString("Tessaryn"));
    QVERIFY(win.w.grab().save(cv::test::screenshotPath("tessaryn-window.png")));
    QVERIFY2(cv::client::layoutProblems(&win.w).isEmpty(), qPrintable(cv::client::layoutProblems(&win.w).join('\n')));
    QCOMPARE(cv::migrate::testing::tableRows(d.data()).size(), size_t{2});
}

void TessarynWindowTest::summaryBoxAndClosing() {
    DemoFolder d;
    std::filesystem::remove(d.data() + "/AltPCode.i00");
    std::filesystem::remove(d.data() + "/AltPCode.i01");
    qputenv("CORVANTA_INSTALLATION", QByteArray::fromStdString(d.installationFile()));
    Window win;
    win.w.show();
    QTRY_VERIFY_WITH_TIMEOUT(!win.w.isVisible(), cv::test::kGenerousWaitMs);
    QCOMPARE(win.messages, QStringList{"1 file copy or conversion has failed, 2 files were missing."});
    QCOMPARE(win.w.outcome(), Outcome::kFailed);
    QVERIFY(lines(win.w.lbProgress)[2].endsWith("AltPCode.i01 file missing"));
}

void TessarynWindowTest::noInstallationKey() {
    cv::testing::TempDir dir;
    qputenv("CORVANTA_INSTALLATION", QByteArray::fromStdString(dir.path() + "/none.ini"));
    Window win;
    win.w.show();
    QTRY_VERIFY_WITH_TIMEOUT(!win.w.isVisible(), cv::test::kGenerousWaitMs);
    QCOMPARE(win.messages, QStringList{kRegistryMissing});
    QCOMPARE(win.w.lbProgress->count(), 0);
}

QTEST_MAIN(TessarynWindowTest)
#include "tessaryn_window_qt.moc"
