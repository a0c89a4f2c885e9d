// cvclient_screenshots OUTDIR: draws the log-in dialog and the main window
// after a log-in against the print server of the installation settings, and
// the windows it opens, and saves them as PNG files (for the documentation).
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTimer>
#include <cstdio>

#include "client/admin/uPrinterPortConfiguration.h"
#include "client/labels/codabar_widgets.h"
#include "client/labels/uCBABORhDateTime.h"
#include "client/labels/uCBAutologous.h"
#include "client/labels/uCBDonationID.h"
#include "client/labels/uCBExpirDateTime.h"
#include "client/labels/uCBProduct.h"
#include "client/labels/uInstructionLabel.h"
#include "client/link/dialogs/uLogIn.h"
#include "client/link/session.h"
#include "client/main/startup.h"
#include "client/main/uCVSolvaneClientMain.h"
#include "common/command_line.h"

using namespace cv::client;

namespace {

// The printer port window and the instruction label dialog, as opened.
void savePortAndInstructionScreens(const QDir &out) {
    TPrinterPortConfiguration ports;
    ports.show();
    QApplication::processEvents();
    ports.grab().save(out.filePath(QStringLiteral("printer-port-configuration.png")));
    TInstructionLbl instruction;
    instruction.show();
    QApplication::processEvents();
    instruction.edtTitle->setText(QStringLiteral("KEEP REFRIGERATED"));
    instruction.edtLine[0]->setText(QStringLiteral("Store at 1-6 C"));
    if (instruction.cbPrinters->count() > 0) {
        instruction.cbPrinters->setCurrentIndex(0);
        instruction.cbPrintersChange();
    }
    QApplication::processEvents();
    instruction.grab().save(out.filePath(QStringLiteral("instruction-label.png")));
}

template <typename Dialog>
void saveDialog(const QDir &out, const char *file) {
    Dialog dialog;
    dialog.show();
    QApplication::processEvents();
    dialog.grab().save(out.filePath(QString::fromLatin1(file)));
}

// The five Codabar label dialogs and the time pattern help.
void saveCodabarScreens(const QDir &out) {
    saveDialog<TcbABORhDateTime>(out, "codabar-abo-rh.png");
    saveDialog<TcbAutologous>(out, "codabar-autologous.png");
    saveDialog<TCBProduct>(out, "codabar-product.png");
    saveDialog<TCBDonationID>(out, "codabar-donation-id.png");
    saveDialog<TCBExpirDateTime>(out, "codabar-expiration.png");
    gFormatHelpTopic = std::u16string(patterns::kTopicExpirationTime);
    saveDialog<TformatHelp>(out, "format-help-time.png");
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
        std::printf("%s\n", qPrintable(window.windowTitle()));
        savePortAndInstructionScreens(out);
        saveCodabarScreens(out);
        app.quit();
    });
    return app.exec();
}
