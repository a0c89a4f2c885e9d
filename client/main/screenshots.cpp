// cvclient_screenshots OUTDIR: draws the log-in dialog and the main window
// after a log-in against the print server of the installation settings, the
// activity log, label audit and About windows and the first pages of the
// two log reports, and saves them as PNG files (for the documentation).
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QProcess>
#include <QTimer>
#include <cstdio>

#include "client/admin/report_output.h"
#include "client/admin/uAbout.h"
#include "client/admin/uActivityLog.h"
#include "client/admin/uAuditLog.h"

#include "client/link/dialogs/uLogIn.h"
#include "client/link/session.h"
#include "client/main/startup.h"
#include "client/main/uCVSolvaneClientMain.h"
#include "common/command_line.h"

using namespace cv::client;

namespace {

// The report windows over the last two months of the log, and the first
// page of each log report (written as PDF, drawn by poppler's pdftoppm).
void saveReportScreens(const QDir &out) {
    const QDate today = QDate::currentDate();
    const QDate start = today.addMonths(-1).addDays(1 - today.addMonths(-1).day());
    const QString pdfDir = out.filePath(QStringLiteral("reports-pdf"));
    QDir(pdfDir).removeRecursively();
    qputenv("CORVANTA_REPORT_DIR", pdfDir.toUtf8());
    auto firstPage = [&](const QString &pdf, const QString &name) {
        if (pdf.isEmpty()) return;
        QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                                       QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                       QStringLiteral("1"), QStringLiteral("-singlefile"), pdf,
                                                       out.filePath(name)});
    };
    auto shoot = [&](TLogWindow &window, const QString &png, const QString &report, const QString &page) {
        window.dtpStart->setDate(start);
        window.btnSearchClick();
        window.show();
        QApplication::processEvents();
        window.grab().save(out.filePath(png));
        firstPage(runReport(nullptr, report, window.reportData()), page);
    };
    TActivityLog activity;
    shoot(activity, QStringLiteral("activity-log.png"), QStringLiteral("ActivityReport"),
          QStringLiteral("activity-report-page1"));
    TAuditLog audit;
    audit.cbSelectLabel->setCurrentText(QStringLiteral("Full Face"));
    shoot(audit, QStringLiteral("label-audit.png"), QStringLiteral("AuditReport"),
          QStringLiteral("audit-report-page1"));
    QDir(pdfDir).removeRecursively();

    TAbout about;
    about.show();
    QApplication::processEvents();
    about.grab().save(out.filePath(QStringLiteral("about.png")));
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
        saveReportScreens(out);
        std::printf("%s\n", qPrintable(window.windowTitle()));
        app.quit();
    });
    return app.exec();
}
