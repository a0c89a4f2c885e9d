#pragma once
// A demo installation for the client's dialog tests: a demo data folder,
// the demo printer (an LPD queue keeping every job as a file) and a real
// cvprintserver, each a process of its own on free loopback ports, and the
// client's session pointed at the server.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "client/link/requests.h"
#include "client/link/session.h"
#include "platform/paths.h"
#include "testsupport/loopback.h"

namespace cv::test {

class DemoSite {
public:
    std::string dir;
    int serverPort = 0, printerPort = 0;

    DemoSite() = default;
    DemoSite(const DemoSite &) = delete;
    DemoSite &operator=(const DemoSite &) = delete;
    // A test that stops early still ends both programs.
    ~DemoSite() { stop(); }

    // False when a part did not start.
    bool start(const std::string &tag) {
        dir = "/tmp/cvsite" + tag + std::to_string(getpid());
        std::filesystem::remove_all(dir);
        serverPort = freeTcpPort();
        printerPort = freeTcpPort();
        const std::string bin = CV_BINARY_DIR;
        std::string make = bin + "/tools/demodata/cv_make_demo_data " + dir + " --port " +
                           std::to_string(serverPort) + " --lpd-port " + std::to_string(printerPort) + " > /dev/null";
        if (std::system(make.c_str()) != 0) return false;
        printer_ = spawn({bin + "/tools/demoprinter/cvdemoprinter", dir + "/Printed", std::to_string(printerPort),
                          "CVPRINTER"});
        server_ = spawn({bin + "/server/cvprintserver", "--data", dir, "--port", std::to_string(serverPort)});
        for (int i = 0; i < 100 && !(tcpListening(serverPort) && tcpListening(printerPort)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return tcpListening(serverPort) && tcpListening(printerPort);
    }
    void stop() {
        for (pid_t *pid : {&server_, &printer_})
            if (*pid > 0) {
                kill(*pid, SIGTERM);
                waitpid(*pid, nullptr, 0);
                *pid = -1;
            }
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    // Points the client at the server and logs in as a demo user.
    bool logIn(const std::u16string &user = u"ADMIN") {
        client::gRemoteIP = u"127.000.000.001";
        client::gRemotePort = client::fromWire(std::to_string(serverPort));
        client::gUserID = user;
        client::gUserPassword = u"Demo2025";
        client::gDataPath = client::fromWire(dir);
        client::TStringArray r = client::LogInUser(user, u"Demo2025");
        return !r.empty() && r[0] != client::kError;
    }

    // The text of the printer's n-th job (from 1), waiting up to 5 s for it.
    std::string job(int n) const {
        char name[32];
        std::snprintf(name, sizeof name, "/Printed/job-%04d.zpl", n);
        std::string text;
        for (int i = 0; i < 100 && !readFile(dir + name, &text); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return text;
    }
    std::string jobPath(int n) const {
        char name[32];
        std::snprintf(name, sizeof name, "/Printed/job-%04d.zpl", n);
        return dir + name;
    }

private:
    static pid_t spawn(const std::vector<std::string> &argv) {
        pid_t pid = fork();
        if (pid == 0) {
            std::vector<char *> args;
            for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        return pid;
    }
    pid_t server_ = -1, printer_ = -1;
};

}  // namespace cv::test
