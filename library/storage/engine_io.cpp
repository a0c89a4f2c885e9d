/*
 * Thin POSIX wrappers for the table engine's file work: opens retried on EINTR, exact positioned
 * transfers, replace-by-rename, syncs, and non-blocking OFD byte-range locks polled with backoff.
 * Two globals tie them together: a durability switch that turns the syncs into no-ops, and a test
 * hook that writeAt, renameOver and removeFile call with a running count before they act.
 */
#include "library/storage/engine_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/file_io.h"

namespace cv::engine_io {

namespace {
// When false, replaceFile skips its fsync, and syncFolder and syncData return true without
// touching the disk.
bool gDurable = true;
constexpr int kLockStepMax = 100;
WriteHook gHook = nullptr;
// setWriteHook resets this, so the first counted write is number 1.
uint64_t gWrites = 0;
}  // namespace

int openRW(const std::string &path) {
    int fd;
    do fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int openRO(const std::string &path) {
    int fd;
    do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

void closeFile(int fd) {
    if (fd >= 0) ::close(fd);
}

bool readAt(int fd, void *buf, size_t n, off_t off) { return readAllAt(fd, buf, n, off); }

bool writeAt(int fd, const void *buf, size_t n, off_t off) {
    if (gHook) gHook(++gWrites);
    return writeAllAt(fd, buf, n, off);
}

off_t fileSize(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 ? st.st_size : -1;
}

bool replaceFile(const std::string &path, const void *data, size_t n) {
    std::string tmp = path + std::string(kTemporarySuffix);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0664);
    if (fd < 0) return false;
    // Under durability the content is synced before the rename exposes it; a failed write or sync
    // skips the rename, and a failed write, sync or rename unlinks the temporary file.
    bool ok = writeAt(fd, data, n, 0) && (!gDurable || ::fsync(fd) == 0);
    int saved = errno;
    ::close(fd);
    if (ok && ::rename(tmp.c_str(), path.c_str()) == 0) return true;
    saved = errno ? errno : saved;
    ::unlink(tmp.c_str());
    errno = saved;
    return false;
}

bool renameOver(const std::string &from, const std::string &to) {
    if (gHook) gHook(++gWrites);
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool removeFile(const std::string &path) {
    if (gHook) gHook(++gWrites);
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool syncFolder(const std::string &folder) {
    if (!gDurable) return true;
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

void setDurable(bool on) { gDurable = on; }
bool durable() { return gDurable; }

bool syncData(int fd) {
    if (!gDurable) return true;
    return ::fdatasync(fd) == 0;
}

namespace {
bool setLock(int fd, short type, off_t off, off_t len) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = off;
    fl.l_len = len;
    // OFD locks need l_pid 0; F_OFD_SETLK never blocks and fails with EAGAIN or EACCES on a
    // conflicting lock.
    fl.l_pid = 0;
    int r;
    do r = ::fcntl(fd, F_OFD_SETLK, &fl);
    while (r < 0 && errno == EINTR);
    return r == 0;
}
}  // namespace

bool tryLock(int fd, off_t off, off_t len) { return setLock(fd, F_WRLCK, off, len); }

bool lockWait(int fd, off_t off, off_t len, int waitMs) {
    // Short sleeps first: most holders keep a lock for microseconds.
    int slept = 0, step = 1;
    for (;;) {
        if (tryLock(fd, off, len)) return true;
        if (errno != EAGAIN && errno != EACCES) return false;
        if (slept >= waitMs) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(step));
        slept += step;
        // Sleeps run 1, 2, 4 … 64, then 100 ms; with waitMs 10 the tries come at 0, 1, 3, 7 and 15
        // ms, so the wait can overshoot, and waitMs 0 tries once.
        step = step * 2 > kLockStepMax ? kLockStepMax : step * 2;
    }
}

bool unlock(int fd, off_t off, off_t len) { return setLock(fd, F_UNLCK, off, len); }

void setWriteHook(WriteHook hook) {
    gHook = hook;
    gWrites = 0;
}

}  // namespace cv::engine_io
