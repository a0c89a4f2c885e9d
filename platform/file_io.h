#pragma once
// Positioned reads and writes that finish the whole transfer: a short
// transfer is continued, EINTR is retried.  No shared file offset is used,
// so several handles of one file never disturb each other.
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace cv {
// True when all n bytes were written.
bool writeAllAt(int fd, const void *buf, size_t n, off_t off);
// True when all n bytes were read; a read that meets the end of the file
// fails with errno EIO.
bool readAllAt(int fd, void *buf, size_t n, off_t off);
// Reads until n bytes, the end of the file or an error; the bytes read.
size_t readUpToAt(int fd, void *buf, size_t n, off_t off);
// Takes flock(fd, op), waiting at most timeoutMs for another holder to let
// go; false when the lock was not had (errno EWOULDBLOCK after the wait).
bool flockWait(int fd, int op, int timeoutMs);
// True when fd is still the file linked at path (not unlinked, nor
// replaced by a rename): a lock won on a file no longer there locks nothing.
bool stillLinked(int fd, const std::string &path);
}  // namespace cv
