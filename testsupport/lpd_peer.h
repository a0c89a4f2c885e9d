#pragma once
// The real LPD server of the test peers (LPRng) on loopback, on a free port
// in a temporary folder; started by the fixture and stopped with it.  LPRng
// runs from the lprng package unpacked into <build>/lprng, with its
// configuration seen only by itself (testsupport/peers/lpd-server), so
// nothing on the host changes.  Tests that use it are named *_lpd_test.cpp
// and hold the "lpd" resource lock, which keeps the LPD servers of one run
// to one at a time.
//
// What a queue printed comes when it writes it out, in its own time: a test
// waits for the text it expects (outputWhen, jobAfter).  That nothing was
// printed is told by the jobs the queue took (jobsTaken), which are counted
// by the time the sender has its answer; never by an output that stayed
// empty for a while.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "testsupport/loopback.h"
#include "testsupport/wait.h"

namespace cv::test {

class LpdPeer {
public:
    // The starter script lives with the test support.
    static std::string script() {
        return "CV_LPRNG_ROOT=" CV_BINARY_DIR "/lprng " CV_SOURCE_DIR "/testsupport/peers/lpd-server";
    }

    // Starts the server with the given queues.  keepJobs: the queues keep
    // every job's ticket after printing, so that jobsTaken counts them (a
    // peer that takes hundreds of jobs may leave it off: LPRng reads every
    // ticket it keeps at every job).
    explicit LpdPeer(const std::string &queues = "CVPRINTER", bool keepJobs = true) : keepJobs_(keepJobs) {
        char tmpl[] = "/tmp/cv_lpd_XXXXXX";
        if (!mkdtemp(tmpl)) return;
        dir = tmpl;
        // The port is kept for the server while it runs (LPRng binds with
        // SO_REUSEADDR), so no other program of the run takes it; should
        // LPRng not start there all the same, another port.
        for (int attempt = 0; attempt < 5 && !started_; ++attempt) {
            port_ = std::make_unique<PortReservation>();
            port = port_->port();
            std::string cmd = script() + " start " + (keepJobs ? "--keep-jobs " : "") + dir + " " +
                              std::to_string(port) + " " + queues +
                              " >" + dir + ".log 2>&1";
            started_ = std::system(cmd.c_str()) == 0;
            if (started_) break;
            std::ifstream log(dir + ".log");
            std::stringstream text;
            text << log.rdbuf();
            startError_ = "port " + std::to_string(port) + ": " + text.str();
            (void)std::system((script() + " stop " + dir + " >/dev/null 2>&1").c_str());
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
    // Why the last try to start it failed (the starter's and LPRng's own
    // words), for a test's failure message.
    const std::string &startError() const { return startError_; }

    // The queue's output once `done` holds for it; the queue writes out in its
    // own time, slowly on a busy machine.  A bound longer than the generous
    // wait for a queue with hundreds of jobs to write out.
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
    // The queue's output once it holds at least `size` bytes.
    std::string output(const std::string &queue, std::size_t size) const {
        return outputWhen(queue, [size](const std::string &text) { return text.size() >= size; });
    }

    // The queue's output once it holds `jobs` whole jobs (the library ends
    // each job with CR LF FF).
    std::string outputOfJobs(const std::string &queue, std::size_t jobs) const {
        return outputWhen(queue, [jobs](const std::string &text) {
            std::size_t whole = 0;
            for (std::size_t at = text.find("\r\n\f"); at != std::string::npos; at = text.find("\r\n\f", at + 3))
                ++whole;
            return whole >= jobs;
        });
    }
    // The whole job that follows the first `from` bytes of the queue's
    // output, once written out (the library ends each job with CR LF FF).
    std::string jobAfter(const std::string &queue, std::size_t from) const {
        const std::string all = outputWhen(
            queue, [from](const std::string &text) { return text.find("\r\n\f", from) != std::string::npos; });
        const std::size_t end = all.find("\r\n\f", from);
        return end == std::string::npos ? std::string() : all.substr(from, end + 3 - from);
    }

    // The jobs the queue has taken: one job ticket in its spool for every job
    // whose control file it accepted, made before it answered that file and
    // kept after printing.  A sender that has its answer has had its job
    // counted; a job never sent never is.  Needs keepJobs.
    std::size_t jobsTaken(const std::string &queue) const {
        EXPECT_TRUE(keepJobs_) << "jobsTaken counts the jobs of a peer that keeps them";
        std::size_t tickets = 0;
        std::error_code ec;
        for (const auto &entry : std::filesystem::directory_iterator(dir + "/spool/" + queue, ec))
            if (entry.path().filename().string().rfind("hf", 0) == 0) ++tickets;
        EXPECT_FALSE(ec) << ec.message();
        return tickets;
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
    bool keepJobs_;
    std::unique_ptr<PortReservation> port_;
    bool started_ = false;
    std::string startError_;
};

}  // namespace cv::test
