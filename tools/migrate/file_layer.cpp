/*
 * Implements the file layer on POSIX calls. Each write or copy goes to a freshly created or
 * emptied file, which is synced and closed; the file is unlinked when any of these steps fails, so
 * a failed call leaves no partial target. Removals treat an already missing path as done.
 */
#include "tools/migrate/file_layer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/paths.h"

namespace cv::migrate {

namespace {
constexpr size_t kBlock = 65536;

bool writeAll(int fd, const char *p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        // EINTR retries the write; a zero-byte write counts as failure so the loop cannot spin.
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Writes what fill() produces into a new path; false (and no file) when any
// write, the sync or the close fails.
template <class Fill>
bool writeNew(const std::string &path, Fill fill) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0664);
    if (fd < 0) return false;
    bool ok = fill(fd) && ::fsync(fd) == 0;
    // close runs even after a failed fill or sync, and its own failure also fails the call.
    ok = ::close(fd) == 0 && ok;
    if (!ok) ::unlink(path.c_str());
    return ok;
}
}  // namespace

bool PosixFileLayer::exists(const std::string &path) { return fileExists(path) || dirExists(path); }
bool PosixFileLayer::isDir(const std::string &path) { return dirExists(path); }
bool PosixFileLayer::makeDir(const std::string &path) {
    // An existing folder counts as made; an existing file of that name does not.
    return ::mkdir(path.c_str(), 0775) == 0 || (errno == EEXIST && dirExists(path));
}
bool PosixFileLayer::readFile(const std::string &path, std::string *content) { return cv::readFile(path, content); }

bool PosixFileLayer::writeFile(const std::string &path, std::string_view content) {
    return writeNew(path, [&](int fd) { return writeAll(fd, content.data(), content.size()); });
}

bool PosixFileLayer::copyFile(const std::string &source, const std::string &target) {
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    bool ok = writeNew(target, [&](int out) {
        char buf[kBlock];
        for (;;) {
            ssize_t n = ::read(in, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            // A read of 0 bytes is the end of the source and ends the copy with success.
            if (n == 0) return true;
            if (!writeAll(out, buf, static_cast<size_t>(n))) return false;
        }
    });
    ::close(in);
    return ok;
}

// On POSIX, std::rename replaces an existing target in one step.
bool PosixFileLayer::rename(const std::string &from, const std::string &to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}
// A path that is already gone counts as removed, for files as for folders.
bool PosixFileLayer::remove(const std::string &path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }
bool PosixFileLayer::removeDir(const std::string &path) { return ::rmdir(path.c_str()) == 0 || errno == ENOENT; }

}  // namespace cv::migrate
