#pragma once
// The real LPD server of the test peers (LPRng) on loopback, on a free port
// in a temporary folder; started by the fixture and stopped with it.  LPRng
// runs from the lprng package unpacked into <build>/lprng, with its
// configuration seen only by itself (testsupport/peers/lpd-server), so
// nothing on the host changes.  Tests that use it are named *_lpd_test.cpp
// and hold the "lpd" resource lock, which keeps the LPD servers of one run
// to one at a time.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "testsupport/loopback.h"
#include "testsupport/wait.h"

namespace cv::test {

class LpdPeer {
public:
    // The starter script lives with the test support.
    static std::string script() {
        return "CV_LPRNG_ROOT=" CV_BINARY_DIR "/lprng " CV_SOURCE_DIR "/testsupport/peers/lpd-server";
    }

    // Starts the server with the given queues.
    explicit LpdPeer(const std::string &queues = "CVPRINTER") {
        char tmpl[] = "/tmp/cv_lpd_XXXXXX";
        if (!mkdtemp(tmpl)) return;
        dir = tmpl;
        // A port found free may be taken by another program before the
        // server binds it: then another port.
        for (int attempt = 0; attempt < 5 && !started_; ++attempt) {
            port = freeTcpPort();
            std::string cmd = script() + " start " + dir + " " + std::to_string(port) + " " + queues +
                              " >" + dir + ".log 2>&1";
            started_ = std::system(cmd.c_str()) == 0;
            if (!started_) (void)std::system((script() + " stop " + dir + " >/dev/null 2>&1").c_str());
        }
    }
    ~LpdPeer() {
        if (!dir.empty()) {
            std::string cmd = script() + " stop " + dir + " >/dev/null 2>&1";
            (void)std::system(cmd.c_str());
            std::filesystem::remove_all(dir);
            std::filesystem::remove(dir + ".log");
        }
    }
    LpdPeer(const LpdPeer &) = delete;
    LpdPeer &operator=(const LpdPeer &) = delete;

    bool started() const { return started_; }

    // The queue's output once `done` holds for it; the queue writes out in its
    // own time, slowly on a busy machine.
    template <class Done>
    std::string outputWhen(const std::string &queue, Done done,
                           std::chrono::steady_clock::duration wait = kGenerousWait) const {
        std::string text;
        waitUntil(
            [&] {
                std::ifstream in(dir + "/out/" + queue + ".out", std::ios::binary);
                std::stringstream ss;
                ss << in.rdbuf();
                text = ss.str();
                return done(text);
            },
            wait);
        return text;
    }
    // The queue's output once it holds at least `size` bytes.  A short `wait`
    // only for a check that nothing more arrives.
    std::string output(const std::string &queue, std::size_t size,
                       std::chrono::steady_clock::duration wait = kGenerousWait) const {
        return outputWhen(queue, [size](const std::string &text) { return text.size() >= size; }, wait);
    }

    // Makes the queue keep every job it takes: its output becomes a pipe that
    // nobody reads, so the queue's writer waits at it.  Call before printing.
    bool stall(const std::string &queue) const {
        const std::string out = dir + "/out/" + queue + ".out";
        std::error_code ec;
        std::filesystem::remove(out, ec);
        return mkfifo(out.c_str(), 0666) == 0 && chmod(out.c_str(), 0666) == 0;
    }

    std::string dir;
    int port = 0;

private:
    bool started_ = false;
};

}  // namespace cv::test
