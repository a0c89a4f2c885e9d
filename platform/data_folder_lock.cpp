#include "platform/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/file_io.h"
#include "platform/paths.h"

namespace cv {
namespace {

// The lock file, opened for writing its holder where this process may.  A
// file another account made (a server once run under another user) is
// still locked through a descriptor open for reading.
int openLockFile(const std::string &path, bool create) {
    int fd;
    do fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0644);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == EACCES) {
        do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
    }
    return fd;
}

bool allOf(const std::string &text, const char *allowed) {
    return !text.empty() && text.find_first_not_of(allowed) == std::string::npos;
}

// The holder as its lock file names it, "cvprintserver (process 123)";
// anything else the file holds is not repeated.
std::string holderOf(int fd) {
    char buf[128];
    const std::string text(buf, readUpToAt(fd, buf, sizeof buf, 0));
    const size_t space = text.find(' '), end = text.find('\n');
    if (space == std::string::npos || end == std::string::npos || end < space) return "another process";
    const std::string pid = text.substr(0, space), program = text.substr(space + 1, end - space - 1);
    if (!allOf(pid, "0123456789") ||
        !allOf(program, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.-"))
        return "another process";
    return program + " (process " + pid + ")";
}

// Takes the lock of the open lock file fd of the data folder named; false
// with *error naming its holder.  The descriptor stays open either way.
bool take(int fd, const std::string &lockPath, const std::string &folder, const std::string &program,
          std::string *error) {
    int r;
    do r = ::flock(fd, LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
        *error = errno == EWOULDBLOCK
                     ? "the data folder " + folder + " is in use by " + holderOf(fd) + ", which holds " + lockPath
                     : "the lock file " + lockPath + " cannot be locked: " + std::strerror(errno);
        return false;
    }
    // Only for the message of a process refused: a descriptor open for
    // reading leaves the name of an earlier holder.
    const std::string holder = std::to_string(::getpid()) + " " + program + "\n";
    if (::ftruncate(fd, 0) == 0) writeAllAt(fd, holder.data(), holder.size(), 0);
    return true;
}

}  // namespace

FolderLock &FolderLock::operator=(FolderLock &&other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

std::string dataFolderLockPath(const std::string &dataPath) { return resolvePath(dataPath, kDataFolderLockFile); }

bool lockDataFolder(const std::string &dataPath, const std::string &program, FolderLock *lock, std::string *error) {
    if (!dirExists(dataPath)) {
        *error = "there is no data folder " + dataPath;
        return false;
    }
    const std::string config = resolvePath(dataPath, "Config");
    if (!makeDirs(config)) {
        *error = "the folder " + config + " cannot be made: " + std::strerror(errno);
        return false;
    }
    const std::string path = dataFolderLockPath(dataPath);
    const int fd = openLockFile(path, true);
    if (fd < 0) {
        *error = "the lock file " + path + " cannot be opened: " + std::strerror(errno);
        return false;
    }
    FolderLock held(fd);
    if (!take(fd, path, dataPath, program, error)) return false;
    *lock = std::move(held);
    return true;
}

bool lockDataFoldersOf(const std::string &folder, const std::string &program, std::vector<FolderLock> *locks,
                       std::string *error) {
    char real[PATH_MAX];
    if (!::realpath(folder.c_str(), real)) {
        *error = "the folder " + folder + " cannot be found: " + std::strerror(errno);
        return false;
    }
    std::vector<FolderLock> taken;
    for (std::string dir = real;;) {
        const std::string path = dataFolderLockPath(dir);
        if (fileExists(path)) {
            const int fd = openLockFile(path, false);
            if (fd < 0 && errno != ENOENT) {
                *error = "the lock file " + path + " cannot be opened: " + std::strerror(errno);
                return false;
            }
            if (fd >= 0) {
                taken.emplace_back(fd);
                if (!take(fd, path, dir, program, error)) return false;
            }
        }
        if (dir == "/") break;
        const size_t slash = dir.find_last_of('/');
        dir = slash == 0 ? "/" : dir.substr(0, slash);
    }
    *locks = std::move(taken);
    return true;
}

}  // namespace cv
