#pragma once
// A file held by someone else while this lives: a flock (LOCK_SH as a
// reader of the activity log holds a month's index, LOCK_EX as a writer
// does) on an open of its own.  flock locks of two opens conflict in one
// process as in two, so a test holds a file against the code it runs.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

namespace cv::test {

class FlockHeld {
public:
    FlockHeld(const std::string &path, int how) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        held_ = fd_ >= 0 && flock(fd_, how | LOCK_NB) == 0;
    }
    ~FlockHeld() {
        if (fd_ >= 0) ::close(fd_);
    }
    FlockHeld(const FlockHeld &) = delete;
    FlockHeld &operator=(const FlockHeld &) = delete;
    // Whether the lock was had (the file opened, nobody holding it against it).
    bool held() const { return held_; }

private:
    int fd_;
    bool held_ = false;
};

}  // namespace cv::test
