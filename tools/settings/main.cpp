// CVPrtSrvrSettings: edits the print server's settings file.
//
//   CVPrtSrvrSettings [--help | --version]
#include <QApplication>

#include <set>

#include "common/program_args.h"
#include "tools/settings/uCVPrtSrvrSettings.h"

int main(int argc, char **argv) {
    std::set<std::string> given;
    const cv::ProgramUsage usage{"CVPrtSrvrSettings", cv::settings::kBuildNumber,
                                 "CVPrtSrvrSettings [--help | --version]", {}};
    if (auto exitCode = cv::parseProgramArgs(argc, argv, usage, &given)) return *exitCode;
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvanta Print Server Settings"));
    cv::settings::TfCVPrtSrvrSettings window;
    window.show();
    return app.exec();
}
