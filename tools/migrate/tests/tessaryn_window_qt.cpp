// The migration window, headless, on a demo data folder.
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <filesystem>

#include "client/link/layout/layout_check.h"
#include "testsupport/screenshot_path.h"
#include "testsupport/wait.h"
#include "tools/migrate/tests/migrate_fixture.h"
#include "tools/migrate/uTessaryn.h"

using namespace cv::migrate;
using cv::migrate::testing::DemoFolder;

namespace {
// A window whose sink records message texts instead of showing boxes. messages and files are
// declared before w because w's initializer captures this and takes files by reference, so both
// must exist first.
struct Window {
    QStringList messages;
    PosixFileLayer files;
    TTsrnMainScreen w{files, [this](QMessageBox::Icon, const QString &text) { messages << text; }};
};

// Texts of the list's items, top to bottom.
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
    // The installation names its data folder where the README installs
    // one, so that the window (and its picture in docs/) shows paths of an
    // installation, not the test's temporary folder: the demo folder is
    // mounted there in a mount namespace of this thread's own, which no
    // other process sees (where none can be made, it is named where it is).
    struct Mounted {
        // root starts as the demo folder and becomes the mount point only when every step
        // succeeds; the destructor checks this to decide whether to unmount.
        std::string root;
        explicit Mounted(const std::string &folder) : root(folder) {
            const char *at = "/var/lib/corvanta";
            // Making / recursively private keeps the mounts below from propagating out of the new
            // namespace. The small tmpfs over /var/lib gives room for the mount point without
            // touching the real folder. Any failed step returns and leaves root as the demo
            // folder.
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("tmpfs", "/var/lib", "tmpfs", 0, "size=64k") != 0)
                return;
            if (mkdir(at, 0755) == 0 && mount(folder.c_str(), at, nullptr, MS_BIND, nullptr) == 0) root = at;
        }
        // Unmounts in the reverse order of mounting.
        ~Mounted() {
            if (root != "/var/lib/corvanta") return;
            umount2("/var/lib/corvanta", MNT_DETACH);
            umount2("/var/lib", MNT_DETACH);
        }
    } mounted(d.root());
    const std::string installation = d.root() + "/installation.ini";
    // An "Installing=" line, even empty, marks the run as installing, and DataPath points at
    // whichever root the mount left.
    cv::writeFileAtomic(installation, "DataPath=" + mounted.root + "\nInstalling=\n");
    qputenv("CORVANTA_INSTALLATION", QByteArray::fromStdString(installation));
    Window win;
    win.w.closeWhenDone = false;
    win.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win.w, cv::test::kGenerousWaitMs));
    // Five lines: the four copies and the one conversion, as in the batch run.
    QTRY_COMPARE_WITH_TIMEOUT(win.w.lbProgress->count(), 5, cv::test::kGenerousWaitMs);
    QCOMPARE(win.w.outcome(), Outcome::kCompleted);
    QVERIFY(win.messages.isEmpty());
    for (const QString &line : lines(win.w.lbProgress)) QVERIFY2(line.endsWith(" completed"), qPrintable(line));
    QCOMPARE(lines(win.w.lbProgress).first(),
             QString::fromStdString("Copy of " + mounted.root + "/Data/AltPCode.def to " + mounted.root +
                                    "/Data/Old/Solvane/AltPCode.def completed"));
    // The button stays disabled after a run, since btnOKClick disables it and never enables it
    // again.
    QVERIFY(!win.w.btnOK->isEnabled());
    QCOMPARE(win.w.windowTitle(), QString("Tessaryn"));
    QVERIFY(win.w.grab().save(cv::test::screenshotPath("tessaryn-window.png")));
    QVERIFY2(cv::client::layoutProblems(&win.w).isEmpty(), qPrintable(cv::client::layoutProblems(&win.w).join('\n')));
    QCOMPARE(cv::migrate::testing::tableRows(d.data()).size(), size_t{2});
}

// With two index files removed, the window closes by itself (closeWhenDone keeps its default). The
// sink gets the summary exactly once, and the third line reports the missing .i01.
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

// An installation file that does not exist gives only kRegistryMissing to the sink and no step
// lines.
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
