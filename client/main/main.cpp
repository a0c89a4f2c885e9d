// CVSolvaneClient: the operator's labelling program.
#include <QApplication>

#include "client/main/uCVSolvaneClientMain.h"

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvanta Solvane Client"));
    QApplication::setApplicationDisplayName(QStringLiteral("Corvanta Solvane Client"));
    cv::client::TCVSolvaneClientMain window;
    window.FormCreate();
    window.show();
    return app.exec();
}
