#include "platform/file_io.h"

#include <unistd.h>

#include <cerrno>

namespace cv {

bool writeAllAt(int fd, const void *buf, size_t n, off_t off) {
    auto *p = static_cast<const char *>(buf);
    while (n > 0) {
        ssize_t w = ::pwrite(fd, p, n, off);
        if (w < 0 && errno == EINTR) continue;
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
    errno = 0;
    if (readUpToAt(fd, buf, n, off) == n) return true;
    if (errno == 0) errno = EIO;
    return false;
}

}  // namespace cv
