// cvclient_screenshots OUTDIR: draws the log-in dialog, the product finder,
// the pick list and its maintenance window and the main window after a
// log-in against the print server of the installation settings, and saves
// them as PNG files (for the documentation).
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTimer>
#include <cstdio>

#include "client/admin/uEditSelvix.h"
#include "client/admin/uProductLookUp.h"
#include "client/admin/uSelvix.h"
#include "client/link/dialogs/uLogIn.h"
#include "client/link/session.h"
#include "client/main/startup.h"
#include "client/main/uCVSolvaneClientMain.h"
#include "common/command_line.h"

using namespace cv::client;

namespace {

// The product finder after a search for red cells, the pick list and its
// maintenance window, as the demo data fills them.
void saveProductWindows(QApplication &app, const QDir &out) {
    auto save = [&](QWidget &w, const char *name) {
        w.show();
        app.processEvents();
        w.grab().save(out.filePath(QString::fromLatin1(name)));
        w.hide();
    };
    TProductLookUp finder;
    finder.FormActivate();
    const int redCells = finder.group->cbProductCategory->findText(QStringLiteral("Red Blood Cells"));
    if (redCells >= 0) {
        finder.group->cbProductCategory->setCurrentIndex(redCells);
        finder.btnSearchClick();
    }
    save(finder, "find-product.png");
    TSelvix pickList;
    save(pickList, "selvix.png");
    TEditSelvix maintenance;
    save(maintenance, "selvix-maintenance.png");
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
    saveProductWindows(app, out);
    window.show();
    QTimer::singleShot(300, [&] {
        window.grab().save(out.filePath(QStringLiteral("main-window.png")));
        std::printf("%s\n", qPrintable(window.windowTitle()));
        app.quit();
    });
    return app.exec();
}
