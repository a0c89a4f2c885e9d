#pragma once
// The client's Qt tests against a real print server: a demo data folder of
// its own (cv_make_demo_data), cvprintserver on a free loopback port as a
// child process, the installation file that points the client at it, and
// the log-in dialog filled as the operator would.
#include <QtTest/QtTest>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/uLogIn.h"
#include "common/prot_ini.h"
#include "testsupport/loopback.h"

namespace cv::client::test {

// The template password the sites' client settings hold.
inline constexpr const char *kTemplatePassword = "Qt7test9pw";

struct Site {
    std::string dir;
    int port = 0;
    pid_t pid = -1;

    bool start(const std::string &tag, const std::string &makeArgs) {
        dir = "/tmp/cvqtmain" + tag + std::to_string(getpid());
        std::filesystem::remove_all(dir);
        port = cv::test::freeTcpPort();
        std::string make = std::string(CV_BINARY_DIR) + "/tools/demodata/cv_make_demo_data " + dir + " --port " +
                           std::to_string(port) + " --lpd-port " + std::to_string(cv::test::freeTcpPort()) +
                           " " + makeArgs + " > /dev/null";
        if (std::system(make.c_str()) != 0) return false;
        {
            cv::TProtIniFile client(dir + "/Config/CVClient.ini");
            client.WriteString("CVPrtSrvr", "TemplatePassword", kTemplatePassword);
        }
        std::ofstream(dir + "/installation.ini")
            << "PatchNumber=0\nBuildNumber=1\nDataPath=" << dir << "\nPath=" << dir << "\nServerType=Standalone\n";
        pid = fork();
        if (pid == 0) {
            std::string exe = std::string(CV_BINARY_DIR) + "/server/cvprintserver";
            std::string p = std::to_string(port);
            execl(exe.c_str(), exe.c_str(), "--data", dir.c_str(), "--port", p.c_str(), (char *)nullptr);
            _exit(127);
        }
        for (int i = 0; i < 100 && !cv::test::tcpListening(port); ++i) QTest::qWait(50);
        return cv::test::tcpListening(port);
    }
    void use() const { qputenv("CORVANTA_INSTALLATION", QByteArray::fromStdString((dir + "/installation.ini"))); }
    void stop() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        std::filesystem::remove_all(dir);
    }
};

// The log-in dialog as the operator fills it.
inline void logInAs(const QString &user, int *shown = nullptr) {
    registerOpener(QStringLiteral("TlogIn"), [user, shown](QWidget *parent) {
        if (shown) ++*shown;
        TlogIn dlg(parent);
        dlg.edtUserName->setText(user);
        dlg.edtPassword->setText(QStringLiteral("Demo2025"));
        QTimer::singleShot(0, &dlg, [&dlg] { dlg.btnOKClick(); });
        QTimer::singleShot(5000, &dlg, &QDialog::reject);  // a failed log-in must not hang the test
        return dlg.exec();
    });
}

}  // namespace cv::client::test
