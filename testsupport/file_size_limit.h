#pragma once
// A full disk, as a process meets it: while a FileSizeLimit lives, no file
// this process writes grows past the bytes given (RLIMIT_FSIZE); a write
// beyond fails with EFBIG instead of the signal.  For tests of what a
// failed write leaves behind.
#include <sys/resource.h>

#include <csignal>

namespace cv::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        old_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &before_);
        rlimit limit = before_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, old_);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit before_{};
    void (*old_)(int) = SIG_DFL;
};

}  // namespace cv::test
