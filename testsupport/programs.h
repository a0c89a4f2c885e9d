#pragma once
// Programs a test starts as child processes of its own, and their ends.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/wait.h"

namespace cv::test {

// Starts argv[0] with the arguments (and the environment variables env,
// "NAME=value", besides this program's; its standard error into the file
// errFile when one is named); the child's process id.  The child ends with
// the test program, even when the test aborts.
inline pid_t startProgram(const std::vector<std::string> &argv, const std::vector<std::string> &env = {},
                          const std::string &errFile = "") {
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        for (const std::string &e : env) putenv(const_cast<char *>(e.c_str()));
        if (!errFile.empty()) {
            int fd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || dup2(fd, 2) < 0) _exit(126);
            close(fd);
        }
        std::vector<char *> args;
        for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// Ends a program startProgram started and waits for it.
inline void stopProgram(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// The exit status of a program startProgram started, once it ends by
// itself (128 + the signal that ended it); -1 when it has not ended within
// bound, and it is then stopped.
inline int exitStatus(pid_t pid, std::chrono::steady_clock::duration bound = kGenerousWait) {
    int status = 0;
    if (!waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, bound)) {
        stopProgram(pid);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A program startProgram started, ended (stopProgram) when this goes, so
// that a test that stops early leaves nothing running.  A test that ends
// and reaps the program itself (kill and waitpid, exitStatus) takes it over
// with release() first, so that a process id reaped is never signalled.
class Program {
public:
    explicit Program(pid_t pid) : pid_(pid) {}
    ~Program() { stopProgram(pid_); }
    Program(Program &&other) noexcept : pid_(other.release()) {}
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;
    Program &operator=(Program &&) = delete;

    pid_t pid() const { return pid_; }
    // The process, no longer ended by this.
    pid_t release() { return std::exchange(pid_, -1); }

private:
    pid_t pid_;
};

}  // namespace cv::test
