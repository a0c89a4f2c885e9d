#include "platform/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/file_io.h"
#include "platform/own_files.h"
#include "platform/paths.h"

namespace cv {
namespace {

// The lock file, opened for writing its holder where this process may.  A
// file another account made (a server once run under another user) is
// still locked through a descriptor open for reading.  A symbolic link is
// never followed (its target would be emptied for the holder's name), and
// nothing but a regular file is kept open: -1 with errno ELOOP or EINVAL.
int openLockFile(const std::string &path, bool create) {
    const int common = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd;
    do fd = ::open(path.c_str(), O_RDWR | common | (create ? O_CREAT : 0), 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == EACCES) {
        do fd = ::open(path.c_str(), O_RDONLY | common);
        while (fd < 0 && errno == EINTR);
    }
    if (fd < 0) return fd;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Whether path still names the file open as fd: a lock taken on a file
// renamed away meanwhile (set aside by a server's start) holds nothing.
bool stillNamed(int fd, const std::string &path) {
    struct stat open, named;
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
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
          std::string *error, bool *heldByAnother = nullptr, bool writeHolder = true) {
    int r;
    do r = ::flock(fd, LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    if (heldByAnother) *heldByAnother = r != 0 && errno == EWOULDBLOCK;
    if (r != 0) {
        *error = errno == EWOULDBLOCK
                     ? "the data folder " + folder + " is in use by " + holderOf(fd) + ", which holds " + lockPath
                     : "the lock file " + lockPath + " cannot be locked: " + std::strerror(errno);
        return false;
    }
    if (!writeHolder) return true;
    // Only for the message of a process refused: a descriptor open for
    // reading leaves the name of an earlier holder.
    const std::string holder = std::to_string(::getpid()) + " " + program + "\n";
    if (::ftruncate(fd, 0) == 0) writeAllAt(fd, holder.data(), holder.size(), 0);
    return true;
}

std::string canonical(const std::string &path) {
    char real[PATH_MAX];
    return ::realpath(path.c_str(), real) ? std::string(real) : std::string();
}

// True when canonical path `inner` is `outer` or below it.
bool within(const std::string &inner, const std::string &outer) {
    return !outer.empty() && (inner == outer || (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
                                                 (outer == "/" || inner[outer.size()] == '/')));
}

// Folder and every folder above it, up to "/".
std::vector<std::string> upFrom(std::string dir) {
    std::vector<std::string> out;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    for (;;) {
        out.push_back(dir);
        if (dir == "/" || dir.empty()) break;
        const size_t slash = dir.find_last_of('/');
        if (slash == std::string::npos) break;
        dir = slash == 0 ? "/" : dir.substr(0, slash);
    }
    return out;
}

// The folder as it was named, made absolute, "." and ".." taken away
// without resolving links (the way a link named "Data" is seen).
std::string asNamed(const std::string &folder) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(folder, ec);
    return ec ? folder : p.lexically_normal().string();
}

}  // namespace

std::vector<std::string> dataFoldersOf(const std::string &folder, const std::vector<std::string> &knownDataFolders) {
    const std::string tables = canonical(folder);
    if (tables.empty()) return {};
    std::vector<std::string> candidates = upFrom(tables);
    for (const std::string &d : upFrom(asNamed(folder))) candidates.push_back(d);
    std::vector<std::string> out, seen;
    for (const std::string &d : candidates) {
        const std::string real = canonical(d);
        if (real.empty() || std::find(seen.begin(), seen.end(), real) != seen.end()) continue;
        const bool locked = fileExists(dataFolderLockPath(d));
        if (locked || within(tables, canonical(resolvePath(d, "Data")))) {
            seen.push_back(real);
            out.push_back(d);
        }
    }
    for (const std::string &d : knownDataFolders) {
        const std::string real = canonical(d);
        if (real.empty() || std::find(seen.begin(), seen.end(), real) != seen.end()) continue;
        if (within(tables, canonical(resolvePath(d, "Data")))) {
            seen.push_back(real);
            out.push_back(d);
        }
    }
    return out;
}

FolderLock &FolderLock::operator=(FolderLock &&other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

std::string dataFolderLockPath(const std::string &dataPath) { return resolvePath(dataPath, kDataFolderLockFile); }

bool lockDataFolder(const std::string &dataPath, const std::string &program, FolderLock *lock, std::string *error,
                    bool *heldByAnother, std::vector<std::string> *setAside) {
    if (heldByAnother) *heldByAnother = false;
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
    // A file of another account is set aside only once its lock is taken
    // here: a server of that account may be running on the folder.
    FolderLock strangers;
    for (int tries = 0; tries < 8; ++tries) {
        if (setAside) {
            struct stat st;
            if (::lstat(path.c_str(), &st) == 0) {
                std::string why = notOwnBecause(st, false);
                if (!why.empty() && S_ISREG(st.st_mode)) {
                    const int theirs = openLockFile(path, false);
                    if (theirs < 0 && (errno == ELOOP || errno == EINVAL || errno == ENOENT)) continue;
                    if (theirs < 0) {
                        *error = "the lock file " + path + " " + why + ", and cannot be locked to be set aside: " +
                                 std::strerror(errno);
                        return false;
                    }
                    FolderLock held(theirs);
                    if (!take(theirs, path, dataPath, program, error, heldByAnother, false)) return false;
                    if (!stillNamed(theirs, path)) continue;
                    strangers = std::move(held);
                }
                if (!why.empty()) {
                    bool aside = false;
                    std::string told = setAsideUntrusted(path, why, &aside);
                    if (!aside) {
                        *error = told;
                        return false;
                    }
                    setAside->push_back(std::move(told));
                }
            }
        }
        const int fd = openLockFile(path, true);
        if (fd < 0) {
            const int err = errno;
            if (setAside && (err == ELOOP || err == EINVAL)) continue;  // put there since it was looked at
            *error = "the lock file " + path + " " +
                     (err == ELOOP    ? std::string("is a symbolic link, which is never followed")
                      : err == EINVAL ? std::string("is not a regular file")
                                      : "cannot be opened: " + std::string(std::strerror(err)));
            return false;
        }
        FolderLock held(fd);
        if (!take(fd, path, dataPath, program, error, heldByAnother)) return false;
        // Renamed or replaced between the open and the lock: the lock is
        // on a file no other process finds by its name.
        if (!stillNamed(fd, path)) continue;
        *lock = std::move(held);
        return true;
    }
    *error = "the lock file " + path + " was replaced again and again while it was being locked";
    return false;
}

bool lockDataFoldersOf(const std::string &folder, const std::string &program, std::vector<FolderLock> *locks,
                       std::string *error, const std::vector<std::string> &knownDataFolders) {
    if (canonical(folder).empty()) {
        *error = "the folder " + folder + " cannot be found: " + std::strerror(errno);
        return false;
    }
    std::vector<FolderLock> taken;
    for (const std::string &d : dataFoldersOf(folder, knownDataFolders)) {
        FolderLock lock;
        if (!lockDataFolder(d, program, &lock, error)) return false;
        taken.push_back(std::move(lock));
    }
    *locks = std::move(taken);
    return true;
}

}  // namespace cv
