// CVPrtSrvrSettings: edits the print server's settings file.
//
//   CVPrtSrvrSettings [--help | --version]
#include <QApplication>

#include "client/link/dialogs/screen_fit.h"
#include "common/command_line.h"
#include "tools/settings/uCVPrtSrvrSettings.h"

int main(int argc, char **argv) {
    cv::CommandLine cl("CVPrtSrvrSettings", "Edits the print server's settings after an administrator log-on.");
    // A non-negative code means the command line was handled here (help, version or a bad
    // argument), and the program ends with it.
    if (int rc = cl.parse(argc, argv); rc >= 0) return rc;
    // Qt is handed only the program name, so the options parsed above reach it no further.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvanta Print Server Settings"));
    cv::client::keepWindowsOnScreen();
    cv::settings::TfCVPrtSrvrSettings window;
    window.show();
    return app.exec();
}
