#pragma once
// A demo installation for tests and benchmarks that drive the client (or
// talk to the server) against real programs: a demo data folder made by
// cv_make_demo_data, the demo printer (cvdemoprinter, an LPD queue keeping
// every job as a file) and cvprintserver, each a child process on free
// loopback ports.  The one place that starts and stops them.
//
//   cv::test::DemoSite site;
//   site.start("tag");                   // folder, printer and server; false when a part failed
//   site.start("tag", "--templates no"); // more arguments for cv_make_demo_data
//   site.start("tag", "", false);        // no demo printer: nothing takes the printers' jobs
//   site.serverType = "Client";          // before make(): the installation's type (default Standalone)
//   site.make("tag"); ...; site.run();   // the same in two steps, to change the folder (or the
//                                        // client settings, writeTemplatePassword) before the server reads it
//   site.pointClient(u"CLERK");          // the client's requests go to the server as CLERK
//   site.logIn(u"CLERK");                // the same, data path set, and logged in
//   site.job(1), site.jobPath(1);        // the printer's jobs, from 1
//   site.jobsPrinted();                  // how many it has kept
//   site.killServer(); site.runServer(); // the server dies (SIGKILL) and starts again on the folder
//   site.stop();                         // also done by the destructor
//
// Set printerPort before start() to point the demo's printers at an LPD
// queue of the caller's own (then start without the demo printer), and
// serverProgram to run another build's print server (a benchmark that
// compares two builds side by side).  The
// installation file (installationFile(), for a client that reads its
// installation from CORVANTA_INSTALLATION) lies in a folder of its own,
// root's and written by root alone as an administrator keeps it: a test may
// give the data folder to the server's account and its group, and
// readInstallation takes nothing from a folder another account may change.  Qt tests get
// useInstallation(), writeTemplatePassword() and logInAs() (the log-in
// dialog filled as an operator would) below.
//
// startProgram() and Program (testsupport/programs.h) start and end any
// other program a test needs.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "client/link/requests.h"
#include "client/link/session.h"
#include "common/prot_ini.h"
#include "platform/paths.h"
#include "platform/server_conf.h"
#include "testsupport/loopback.h"
#include "testsupport/programs.h"
#include "testsupport/test_dirs.h"
#include "testsupport/wait.h"

namespace cv::test {

// The password of the demo users.
inline constexpr const char16_t *kDemoPassword = u"Demo2025";

// The demo products' caution code "A3" (E0001): the built-in question Q1
// as the operator is asked it for E0001, the statement S2 it leaves on No
// and S3 on Yes.
inline constexpr const char *kDemoCautionQuestion =
    "For product E0001 (RED BLOOD CELLS for further manufacturing):\n"
    "Were any required disease tests positive or was HBc not tested?";
// The same question asked in the main window's scan mode, which says how
// it is answered (no key of a scan answers it).
inline constexpr const char *kDemoCautionQuestionWhileScanning =
    "For product E0001 (RED BLOOD CELLS for further manufacturing):\n"
    "Were any required disease tests positive or was HBc not tested?\n\n"
    "Enter does not answer this question while you scan: press Alt+Y for Yes or Alt+N for No, or click a button.";
inline constexpr const char *kDemoCautionStatement = "CAUTION: FOR USE IN MANUFACTURING NONINJECTABLE PRODUCTS ONLY";
inline constexpr const char *kDemoCautionStatementOnYes =
    "CAUTION: FOR FURTHER MANUFACTURING INTO IN VITRO DIAGNOSTIC REAGENTS FOR WHICH THERE ARE NO ALTERNATIVE SOURCES";

class DemoSite {
public:
    std::string dir;
    int serverPort = 0, printerPort = 0;
    // The installation's ServerType, written by make(); the server reads it
    // ("Client": a workstation's own server, which the synchronisation fills).
    std::string serverType = "Standalone";
    // The print server run: this build's when empty.
    std::string serverProgram;
    // The central server's port of a client site (made with --central-site).
    std::string centralPort;

    DemoSite() = default;
    DemoSite(const DemoSite &) = delete;
    DemoSite &operator=(const DemoSite &) = delete;
    // A test that stops early still ends both programs.
    ~DemoSite() { stop(); }

    // make() and run(); false when a part did not start.
    bool start(const std::string &tag, const std::string &makeArgs = "", bool printer = true) {
        return make(tag, makeArgs) && run(printer);
    }

    // The demo data folder "/tmp/cvsite<tag>-XXXXXX" for a server on a port
    // of its own, its printers on printerPort (one of their own when 0).
    // The folder's name is made for it (mkdtemp): no other account can
    // have made it first, and nothing but the site's own is ever written
    // or removed there.  Both ports are kept for the site while it lives
    // (PortReservation), so no other test takes one before its program
    // listens or when it starts again.
    bool make(const std::string &tag, const std::string &makeArgs = "") {
        std::string folder = (std::filesystem::temp_directory_path() / ("cvsite" + tag + "-XXXXXX")).string();
        if (!mkdtemp(folder.data()) || chmod(folder.c_str(), 0755) != 0) return false;
        dir = folder;
        serverPortKept_ = std::make_unique<PortReservation>();
        serverPort = serverPortKept_->port();
        if (printerPort == 0) {
            printerPortKept_ = std::make_unique<PortReservation>();
            printerPort = printerPortKept_->port();
        }
        std::string cmd = bin() + "/tools/demodata/cv_make_demo_data " + dir + " --port " +
                          std::to_string(serverPort) + " --lpd-port " + std::to_string(printerPort) + " " +
                          makeArgs + " > /dev/null";
        if (std::system(cmd.c_str()) != 0) return false;
        // A client site of a central one: the administrator names the
        // central server in the installation file, as the demo maker
        // pointed the client settings at it.
        const TProtIniFile client(dir + "/Config/CVClient.ini");
        centralPort = client.ReadString("CVPrtSrvr", "RemotePort", "");
        writeInstallation(serverType);
        return true;
    }

    // The installation file as the administrator writes it: the type, this
    // machine's server's port and, for a client site, the central server.
    void writeInstallation(const std::string &type) const {
        {
            std::ofstream out(installationFile());
            out << "PatchNumber=0\nBuildNumber=1\nDataPath=" << dir << "\nPath=" << dir << "\nServerType=" << type
                << "\nServerPort=" << serverPort << "\n";
            if (!centralPort.empty()) out << "RemoteIP=127.0.0.1\nRemotePort=" << centralPort << "\n";
        }
        // Every account the tests play reads it; root alone writes it.
        chmod(installationDir_.path().c_str(), 0755);
        chmod(installationFile().c_str(), 0644);
    }

    // Starts the demo printer (when asked) and the server on the folder
    // make() made, and waits for them to listen.
    bool run(bool printer = true) {
        if (printer)
            printer_ = startProgram(
                {bin() + "/tools/demoprinter/cvdemoprinter", dir + "/Printed", std::to_string(printerPort), "CVPRINTER"});
        return runServer() && (!printer || waitListening(printerPort));
    }

    // Starts the server on the folder and waits for it to listen.
    bool runServer() {
        server_ = startProgram({serverProgram.empty() ? bin() + "/server/cvprintserver" : serverProgram, "--data", dir,
                                "--port", std::to_string(serverPort)},
                               {"CORVANTA_INSTALLATION=" + installationFile()});
        return waitListening(serverPort);
    }
    // The server stopped as the service stops it and started again (it reads
    // its settings file at its start).
    bool restartServer() {
        stopProgram(server_);
        server_ = -1;
        return runServer();
    }
    // The server dies at once, as in a crash, and is waited for.
    void killServer() {
        if (server_ > 0) {
            kill(server_, SIGKILL);
            waitpid(server_, nullptr, 0);
        }
        server_ = -1;
    }

    void stop() {
        stopProgram(server_);
        stopProgram(printer_);
        server_ = printer_ = -1;
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    std::string installationFile() const { return installationDir_.path() + "/installation.ini"; }

    // Points the client's requests at the server as a demo user.
    void pointClient(const std::u16string &user = u"ADMIN") const {
        client::gRemoteIP = u"127.000.000.001";
        client::gRemotePort = client::fromWire(std::to_string(serverPort));
        client::gUserID = user;
        client::gUserPassword = kDemoPassword;
    }

    // pointClient(), the client's data path the site's folder, and logs in.
    bool logIn(const std::u16string &user = u"ADMIN") {
        pointClient(user);
        client::gDataPath = client::fromWire(dir);
        client::TStringArray r = client::LogInUser(user, kDemoPassword);
        return !r.empty() && r[0] != client::kError;
    }

    // The text of the printer's n-th job (from 1), once it is there.
    std::string job(int n) const {
        std::string text;
        waitUntil([&] { return readFile(jobPath(n), &text); });
        return text;
    }
    std::string jobPath(int n) const {
        char name[32];
        std::snprintf(name, sizeof name, "/Printed/job-%04d.zpl", n);
        return dir + name;
    }
    // How many jobs the printer has kept.
    int jobsPrinted() const {
        int n = 0;
        while (std::filesystem::exists(jobPath(n + 1))) ++n;
        return n;
    }

private:
    static std::string bin() { return CV_BINARY_DIR; }
    static bool waitListening(int port) { return waitUntil([port] { return tcpListening(port); }); }
    std::unique_ptr<PortReservation> serverPortKept_, printerPortKept_;
    pid_t server_ = -1, printer_ = -1;
    const cv::testing::TempDir installationDir_;

public:
    // The print server's process (for benchmarks that watch its memory).
    pid_t serverPid() const { return server_; }
};

}  // namespace cv::test

#ifdef QT_WIDGETS_LIB
#include <QDialog>
#include <QTimer>

#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/uLogIn.h"
#include "common/prot_ini.h"

namespace cv::test {

// The template password writeTemplatePassword() gives the client.
inline constexpr const char *kTemplatePassword = "Qt7test9pw";

// The site keeps kTemplatePassword where a site of its kind keeps its
// template password: a "Client" installation in its client settings, any
// other in the server's settings file.  A folder whose server settings have
// no template password yet takes it at the server's first start and makes its
// template users with it; one that has one keeps it.
inline void writeTemplatePassword(const DemoSite &site) {
    if (site.serverType == "Client") {
        TProtIniFile client(site.dir + "/Config/CVClient.ini");
        client.WriteString("CVPrtSrvr", "TemplatePassword", kTemplatePassword);
        return;
    }
    const std::string conf = site.dir + "/Config/cvprintserver.conf";
    if (ServerConf::load(site.dir).has("TemplatePassword")) return;
    std::ifstream in(conf, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(conf, std::ios::app) << (text.empty() || text.back() == '\n' ? "" : "\n") << "TemplatePassword="
                                       << kTemplatePassword << "\n";
}

// The client started after this reads the site's installation file.
inline void useInstallation(const DemoSite &site) {
    qputenv("CORVANTA_INSTALLATION", QByteArray::fromStdString(site.installationFile()));
}

// The log-in dialog as the operator fills it (demo password); shown counts
// the times it opened.
inline void logInAs(const QString &user, int *shown = nullptr) {
    client::registerOpener(QStringLiteral("TlogIn"), [user, shown](QWidget *parent) {
        if (shown) ++*shown;
        client::TlogIn dlg(parent);
        dlg.edtUserName->setText(user);
        dlg.edtPassword->setText(QString::fromStdU16String(kDemoPassword));
        QTimer::singleShot(0, &dlg, [&dlg] { dlg.btnOKClick(); });
        QTimer::singleShot(5000, &dlg, &QDialog::reject);  // a failed log-in must not hang the test
        return dlg.exec();
    });
}

}  // namespace cv::test
#endif
