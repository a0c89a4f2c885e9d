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
#include "client/main/startup.h"
#include "client/main/uCVSolvaneClientMain.h"

using namespace cv::client;

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: cvclient_screenshots OUTDIR USER PASSWORD\n");
        return 2;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    if (loadConfiguration() != ConfigResult::kOk) {
        std::fprintf(stderr, "no configuration\n");
        return 1;
    }
    TlogIn login;
    login.edtUserName->setText(QString::fromLocal8Bit(argv[2]));
    login.edtPassword->setText(QString::fromLocal8Bit(argv[3]));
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
        std::printf("%s\n", qPrintable(window.windowTitle()));
        app.quit();
    });
    return app.exec();
}
