#pragma once
// A cvprintserver child process over a demo data folder of its own (made by
// cv_make_demo_data), on a free loopback port, for the tests that drive the
// client against a real print server.  stop() ends the child and removes
// the folder.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "testsupport/loopback.h"

namespace cv::test {

class DemoPrintServer {
public:
    // tag names the folder; makeArgs go to cv_make_demo_data.
    bool start(const std::string &tag, const std::string &makeArgs = "") {
        dir_ = "/tmp/cvdemo" + tag + std::to_string(getpid());
        std::filesystem::remove_all(dir_);
        port_ = freeTcpPort();
        std::string make = std::string(CV_BINARY_DIR) + "/tools/demodata/cv_make_demo_data " + dir_ + " --port " +
                           std::to_string(port_) + " --lpd-port " + std::to_string(freeTcpPort()) + " " + makeArgs +
                           " > /dev/null";
        if (std::system(make.c_str()) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            std::string exe = std::string(CV_BINARY_DIR) + "/server/cvprintserver";
            std::string p = std::to_string(port_);
            execl(exe.c_str(), exe.c_str(), "--data", dir_.c_str(), "--port", p.c_str(), (char *)nullptr);
            _exit(127);
        }
        for (int i = 0; i < 100 && !tcpListening(port_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return tcpListening(port_);
    }
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    ~DemoPrintServer() { stop(); }

    const std::string &dir() const { return dir_; }
    int port() const { return port_; }

private:
    std::string dir_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace cv::test
