#pragma once
// The real LPD server of the test peers (LPRng) on loopback, on a free port
// in a temporary folder; started by the fixture and stopped with it.  Tests
// that use it must be named *_lpd_test.cpp: the server rewrites one
// system-wide configuration, so they all hold the one "lpd" resource lock.
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "testsupport/loopback.h"

namespace cv::test {

class LpdPeer {
public:
    // The starter script lives with the test support.
    static std::string script() { return CV_SOURCE_DIR "/testsupport/peers/lpd-server"; }

    // Starts the server with the given queues.
    explicit LpdPeer(const std::string &queues = "CVPRINTER") {
        // LPRng reads one configuration for the whole host, so two test runs
        // (two checkouts, two ctest runs) must not run their servers at once.
        lockFd_ = open("/tmp/cv_lpd_peer.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (lockFd_ >= 0) (void)flock(lockFd_, LOCK_EX);
        char tmpl[] = "/tmp/cv_lpd_XXXXXX";
        if (!mkdtemp(tmpl)) return;
        dir = tmpl;
        port = freeTcpPort();
        std::string cmd = script() + " start " + dir + " " + std::to_string(port) + " " + queues +
                          " >/dev/null 2>&1";
        started_ = std::system(cmd.c_str()) == 0;
    }
    ~LpdPeer() {
        if (!dir.empty()) {
            std::string cmd = script() + " stop " + dir + " >/dev/null 2>&1";
            (void)std::system(cmd.c_str());
            std::filesystem::remove_all(dir);
        }
        if (lockFd_ >= 0) close(lockFd_);
    }
    LpdPeer(const LpdPeer &) = delete;
    LpdPeer &operator=(const LpdPeer &) = delete;

    bool started() const { return started_; }

    // The queue's output once it holds at least `size` bytes (bounded wait).
    std::string output(const std::string &queue, std::size_t size,
                       std::chrono::milliseconds wait = std::chrono::seconds(10)) const {
        std::string text;
        auto end = std::chrono::steady_clock::now() + wait;
        do {
            std::ifstream in(dir + "/out/" + queue + ".out", std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            text = ss.str();
            if (text.size() >= size) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (std::chrono::steady_clock::now() < end);
        return text;
    }

    std::string dir;
    int port = 0;

private:
    bool started_ = false;
    int lockFd_ = -1;
};

}  // namespace cv::test
