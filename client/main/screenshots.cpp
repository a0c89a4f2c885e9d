// cvclient_screenshots OUTDIR: draws the log-in dialog and the main window
// after a log-in against the print server of the installation settings, and
// saves them as PNG files (for the documentation).
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTimer>
#include <cstdio>

#include "client/link/dialogs/uLogIn.h"
#include "client/link/session.h"
#include "client/main/scan_entry.h"
#include "client/main/startup.h"
#include "client/main/uCVSolvaneClientMain.h"
#include "common/command_line.h"

using namespace cv::client;

namespace {

// The label after the demo scan (donation number, expiration, blood group
// and product in one line, ended by TAB): "label-scanned.png".
void saveScannedLabel(TCVSolvaneClientMain &window, const QDir &out) {
    window.scanEntry->ChkBoxScan->click();
    window.edtScan->setText(QStringLiteral("=W00002600000100&>0260601430=%5100=<E0001V00"));
    window.scanEntry->btnScanClick();
    window.grab().save(out.filePath(QStringLiteral("label-scanned.png")));
}

}  // namespace

int main(int argc, char **argv) {
    std::string outDir, user, password;
    cv::CommandLine cl("cvclient_screenshots",
                       "Logs in as USER against the print server of the installation settings and saves the\n"
                       "log-in dialog and the main window as PNG files in the folder OUTDIR.");
    cl.positional("OUTDIR", &outDir);
    cl.positional("USER", &user);
    cl.positional("PASSWORD", &password);
    if (int rc = cl.parse(argc, argv); rc >= 0) return rc;

    QApplication app(argc, argv);
    QDir out(QString::fromLocal8Bit(outDir.c_str()));
    if (loadConfiguration() != ConfigResult::kOk) {
        std::fprintf(stderr, "cvclient_screenshots: no usable configuration (installation settings %s)\n",
                     cv::installationFile().c_str());
        return 1;
    }
    TlogIn login;
    login.edtUserName->setText(QString::fromLocal8Bit(user.c_str()));
    login.edtPassword->setText(QString::fromLocal8Bit(password.c_str()));
    login.show();
    app.processEvents();
    login.grab().save(out.filePath(QStringLiteral("login-dialog.png")));
    login.btnOKClick();
    if (gSecurityLvl.empty()) {
        std::fprintf(stderr, "log-in failed\n");
        return 1;
    }
    TCVSolvaneClientMain window;
    window.FormCreate();  // already logged in: titles the window
    window.show();
    QTimer::singleShot(300, [&] {
        window.grab().save(out.filePath(QStringLiteral("main-window.png")));
        saveScannedLabel(window, out);
        std::printf("%s\n", qPrintable(window.windowTitle()));
        app.quit();
    });
    return app.exec();
}
