/*
 * Fixture for the socat pair. It makes a private folder under /tmp, spawns socat with its stderr
 * sent to /dev/null, and polls up to 500 times at 10 ms for both links before marking itself
 * ready. Its destructor sends SIGTERM, reaps socat and removes the folder.
 */
#pragma once
// Two connected pseudo-terminals from socat, for serial tests: the transport
// opens one end (`a`), a scripted printer the other (`b`).  socat is started
// by the fixture and killed with it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

// posix_spawnp needs the environment passed to it.
extern char **environ;

namespace cv::test {

class PtyPair {
public:
    PtyPair() {
        char tmpl[] = "/tmp/cv_pty_XXXXXX";
        // On failure dir_ stays empty and ready() stays false, so the destructor removes nothing.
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
        for (int i = 0; i < 500 && pid_ > 0; ++i) {
            struct stat st;
            if (stat(a.c_str(), &st) == 0 && stat(b.c_str(), &st) == 0) {
                ready_ = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~PtyPair() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    // A copy would signal and reap the same socat twice.
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool ready() const { return ready_; }
    std::string a, b;

private:
    std::string dir_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

}  // namespace cv::test
