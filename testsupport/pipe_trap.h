#pragma once
// A named pipe put where a program expects a file, as an operator could
// put one in a folder the group writes, and the way a test waits for a
// call that must not wait on it:
//
//   test::PipeTrap trap(path);          // the pipe, no one at its other end
//   EXPECT_TRUE(trap.returns([&] { rc = call(); }));
//
// returns() runs the call on a thread of its own and waits for it to
// return, with the generous bound of wait.h (never a fixed time).  A call
// still waiting then is set free (the pipe is opened from both ends and
// closed until the call returns), so that the test fails rather than
// hangs.  Writing to a pipe no one reads raises SIGPIPE, which the trap
// ignores while it lives.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "testsupport/wait.h"

namespace cv::test {

// A socket bound at path, as an operator could leave one where a program
// expects a file (the name stays once it is closed).
inline bool makeSocket(const std::string &path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    std::strncpy(at.sun_path, path.c_str(), sizeof at.sun_path - 1);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr *>(&at), sizeof at) == 0;
    if (fd >= 0) ::close(fd);
    return bound;
}

class PipeTrap {
public:
    explicit PipeTrap(std::string path, mode_t mode = 0666) : path_(std::move(path)) {
        made_ = mkfifo(path_.c_str(), mode) == 0;
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &before_);
    }
    ~PipeTrap() { sigaction(SIGPIPE, &before_, nullptr); }
    PipeTrap(const PipeTrap &) = delete;
    PipeTrap &operator=(const PipeTrap &) = delete;

    bool made() const { return made_; }
    const std::string &path() const { return path_; }

    // Whether fn returned by itself within the generous bound.
    template <class Fn>
    bool returns(Fn fn) const {
        std::atomic<bool> done{false};
        std::thread call([&] {
            fn();
            done = true;
        });
        const bool returned = waitUntil([&] { return done.load(); });
        while (!done) {
            const int fd = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        call.join();
        return returned;
    }

private:
    std::string path_;
    bool made_ = false;
    struct sigaction before_ {};
};

}  // namespace cv::test
