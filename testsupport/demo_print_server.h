#pragma once
// A real cvprintserver child process on a free loopback port over a fresh
// demo data folder (cv_make_demo_data: ADMIN, SUPER, CLERK, FULLFACE,
// CUSTOM1 and the rest, password "Demo2025"), with the installation
// settings a client reads.  For the client's window tests; the build
// folder is CV_BINARY_DIR.  stop() ends the server and removes the folder.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "testsupport/loopback.h"

namespace cv::test {

struct DemoPrintServer {
    std::string dir;
    int port = 0;
    pid_t pid = -1;

    // tag names the folder; makeArgs go to cv_make_demo_data.
    bool start(const std::string &tag, const std::string &makeArgs = "") {
        dir = (std::filesystem::temp_directory_path() / ("cvdemo" + tag + std::to_string(getpid()))).string();
        std::filesystem::remove_all(dir);
        port = freeTcpPort();
        std::string make = std::string(CV_BINARY_DIR) + "/tools/demodata/cv_make_demo_data " + dir + " --port " +
                           std::to_string(port) + " --lpd-port " + std::to_string(freeTcpPort()) + " " + makeArgs +
                           " > /dev/null";
        if (std::system(make.c_str()) != 0) return false;
        std::ofstream(dir + "/installation.ini") << "PatchNumber=0\nBuildNumber=1\nDataPath=" << dir
                                                 << "\nPath=" << dir << "\nServerType=Standalone\n";
        pid = fork();
        if (pid == 0) {
            std::string exe = std::string(CV_BINARY_DIR) + "/server/cvprintserver";
            std::string p = std::to_string(port);
            execl(exe.c_str(), exe.c_str(), "--data", dir.c_str(), "--port", p.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 200 && !tcpListening(port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        return tcpListening(port);
    }
    std::string installationFile() const { return dir + "/installation.ini"; }
    ~DemoPrintServer() { stop(); }
    void stop() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
};

}  // namespace cv::test
