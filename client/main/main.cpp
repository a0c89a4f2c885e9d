// CVSolvaneClient: the operator's labelling program.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>

#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/screen_fit.h"
#include "client/model/startup.h"
#include "client/main/uCVSolvaneClientMain.h"
#include "common/command_line.h"

namespace {
// On the offscreen and minimal platforms nobody sees a message box, and its
// modal wait would never end.
bool hasScreen() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}
}  // namespace

int main(int argc, char **argv) {
    cv::CommandLine cl("CVSolvaneClient",
                       "The Corvanta operator's program.  It reads the installation settings (" +
                           cv::installationFile() +
                           ", or the file\n$CORVANTA_INSTALLATION names) and logs in to the print server they "
                           "lead to.\nQt's own options come from its environment (QT_QPA_PLATFORM and the like).");
    if (int rc = cl.parse(argc, argv); rc >= 0) return rc;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvanta Solvane Client"));
    QApplication::setApplicationDisplayName(QStringLiteral("Corvanta Solvane Client"));
    cv::client::keepWindowsOnScreen();
    if (cv::client::loadConfiguration() == cv::client::ConfigResult::kNoInstallation) {
        // Without them there is no server to log in to: say where we looked
        // and why nothing was taken.
        const std::u16string text = cv::client::noInstallationMessage(cv::client::gInstallationError);
        std::fprintf(stderr, "CVSolvaneClient: %s\n", qPrintable(cv::client::qs(text)));
        if (hasScreen())
            QMessageBox::critical(nullptr, QStringLiteral("Corvanta"), cv::client::qs(text));
        return 1;
    }
    cv::client::TCVSolvaneClientMain window;
    window.FormCreate();
    window.show();
    return app.exec();
}
