#pragma once
// Serial test helpers: two connected pseudo-terminals from socat (the
// transport opens one end, `a`, a scripted printer the other, `b`; socat is
// started with the pair and killed with it), and the scripted printer.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <vector>
#include <gtest/gtest.h>

#include "library/printing/serial.h"
#include "testsupport/wait.h"
#include <filesystem>
#include <string>
#include <thread>

extern char **environ;

namespace cv::test {

class PtyPair {
public:
    PtyPair() {
        char tmpl[] = "/tmp/cv_pty_XXXXXX";
        if (!mkdtemp(tmpl)) return;
        dir_ = tmpl;
        a = dir_ + "/A";
        b = dir_ + "/B";
        std::string left = "pty,raw,echo=0,link=" + a;
        std::string right = "pty,raw,echo=0,link=" + b;
        const char *argv[] = {"socat", "-d", "-d", left.c_str(), right.c_str(), nullptr};
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, "socat", &fa, nullptr, const_cast<char **>(argv), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        struct stat st;
        ready_ = pid_ > 0 && waitUntil([&] { return stat(a.c_str(), &st) == 0 && stat(b.c_str(), &st) == 0; });
    }
    ~PtyPair() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool ready() const { return ready_; }
    std::string a, b;

private:
    std::string dir_;
    pid_t pid_ = -1;
    bool ready_ = false;
};


// A printer on the far end: answers every message it reads with what the
// script says ("" = stays silent) and keeps what it read.
class ScriptedPrinter {
public:
    using Script = std::function<std::string(const std::string &msg)>;

    ScriptedPrinter(const std::string &device, Script script) : script_(std::move(script)) {
        thread_ = std::thread([this, device] {
            SerialLine line;
            if (!line.open(device, 9600)) {
                failed_ = true;
                return;
            }
            opened_ = true;
            SerialSettings s;
            s.byteDelayUs = 0;
            // Once told to stop, it reads on until the line is quiet, so
            // that nothing the sender wrote is left unread.
            for (;;) {
                std::string msg = line.getStr(1 << 16, 20, 8);
                if (msg.empty()) {
                    if (stop_) break;
                    continue;
                }
                std::string reply;
                {
                    std::lock_guard<std::mutex> g(m_);
                    messages_.push_back(msg);
                    reply = script_(msg);
                }
                if (!reply.empty()) line.sendStr(reply, s);
            }
        });
        EXPECT_TRUE(waitUntil([&] { return opened_ || failed_; }) && !failed_) << "printer end could not be opened";
    }
    ~ScriptedPrinter() { finish(); }

    // Stops the printer and gives what it read.
    std::vector<std::string> finish() {
        if (thread_.joinable()) {
            stop_ = true;
            thread_.join();
        }
        std::lock_guard<std::mutex> g(m_);
        return messages_;
    }

private:
    Script script_;
    std::atomic<bool> stop_{false}, opened_{false}, failed_{false};
    std::mutex m_;
    std::vector<std::string> messages_;
    std::thread thread_;
};

}  // namespace cv::test
