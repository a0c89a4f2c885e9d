/*
 * Wraps pread and pwrite in loops that continue a short transfer and retry EINTR, polls flock
 * until a deadline, and compares device and inode to tell whether a descriptor is still the file
 * at a path. readAllAt builds on readUpToAt, and the other functions stand alone.
 */
#include "platform/file_io.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace cv {

bool writeAllAt(int fd, const void *buf, size_t n, off_t off) {
    auto *p = static_cast<const char *>(buf);
    while (n > 0) {
        ssize_t w = ::pwrite(fd, p, n, off);
        if (w < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as failure, so the loop never spins without progress.
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
        off += w;
    }
    return true;
}

size_t readUpToAt(int fd, void *buf, size_t n, off_t off) {
    auto *p = static_cast<char *>(buf);
    size_t got = 0;
    while (got < n) {
        ssize_t r = ::pread(fd, p + got, n - got, off + static_cast<off_t>(got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    return got;
}

bool readAllAt(int fd, void *buf, size_t n, off_t off) {
    // Cleared first because end of file stops readUpToAt without setting errno, and that case is
    // then reported as EIO.
    errno = 0;
    if (readUpToAt(fd, buf, n, off) == n) return true;
    if (errno == 0) errno = EIO;
    return false;
}

bool flockWait(int fd, int op, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (flock(fd, op | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        // After the deadline, errno holds the last flock error.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool stillLinked(int fd, const std::string &path) {
    struct stat a, b;
    return fstat(fd, &a) == 0 && stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace cv
