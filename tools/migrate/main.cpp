// Tessaryn: brings the product-code table to its current layout during an
// installation.
//
//   Tessaryn [--batch | --help | --version]
//
// The window shows a line per step and closes by itself.  --batch runs
// without a window: the progress lines go to stdout, the summary or error to
// stderr.  Exit code: 0 when there was nothing to do or every step
// completed, 1 on a failure or a missing file, 2 when refused (a print
// server holds the data folder) or on a bad argument.
#include <QApplication>

#include <cstdio>

#include "client/link/dialogs/screen_fit.h"
#include "common/command_line.h"
#include "tools/migrate/migrator.h"
#include "tools/migrate/uTessaryn.h"

namespace {

int runBatch() {
    cv::migrate::PosixFileLayer files;
    auto progress = [](const std::string &line, bool done) {
        if (done) std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    };
    cv::migrate::RunResult r = cv::migrate::runMigration(files, progress);
    if (!r.message.empty()) std::fprintf(stderr, "%s\n", r.message.c_str());
    return cv::migrate::exitCodeOf(r.outcome);
}

}  // namespace

int main(int argc, char **argv) {
    bool batch = false;
    cv::CommandLine cl("Tessaryn", "Brings the product table Data/AltPCode to its current layout.");
    cl.flag("--batch", &batch, "no window: progress on stdout, the summary on stderr");
    if (int rc = cl.parse(argc, argv); rc >= 0) return rc;
    if (batch) return runBatch();
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessaryn"));
    cv::client::keepWindowsOnScreen();
    cv::migrate::PosixFileLayer files;
    cv::migrate::TTsrnMainScreen window(files);
    window.show();
    app.exec();
    return cv::migrate::exitCodeOf(window.outcome());
}
