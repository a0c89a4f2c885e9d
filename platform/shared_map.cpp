#include "platform/shared_map.h"

#include "platform/file_io.h"
#include "platform/own_files.h"
#include "platform/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>

namespace cv {
namespace {

// Why a folder of the status st (from lstat or fstat) is not this
// process's account's alone, or "" when it is.  Its setgid bit gives
// nothing: what is made in it is mode 0600 all the same.
std::string folderNotOwnBecause(const struct stat &st) {
    if (S_ISLNK(st.st_mode)) return "is a symbolic link, which is never followed";
    if (!S_ISDIR(st.st_mode)) return "is not a folder";
    if (st.st_uid != ::geteuid())
        return "belongs to another account (user " + std::to_string(st.st_uid) + ") than this process's (user " +
               std::to_string(::geteuid()) + ")";
    if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return std::string("can be reached by other accounts than its owner (mode ") + mode + ")";
    }
    return {};
}

// Opens folder when it is this account's own and private, made first when
// missing (and its parent, "Config" of a new data folder); -1 with errno
// (EPERM for a folder that is not).
int openFolder(const std::string &folder, bool make) {
    if (make && ::mkdir(folder.c_str(), 0700) != 0 && errno == ENOENT) {
        const size_t slash = folder.find_last_of('/');
        if (slash != std::string::npos && slash > 0) makeDirs(folder.substr(0, slash));
        ::mkdir(folder.c_str(), 0700);
    }
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !folderNotOwnBecause(st).empty()) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

// Opens name in the folder dir (made when missing: mode 0600) when it is a
// regular file of this account's that no other account may open; never
// through a link, never blocking on a pipe.  -1 with errno (EPERM for one
// that is not).  The folder is the account's alone, so a file another
// account made could only have come with it; the check is kept for each
// file all the same, as cheap as the open.  A file another process removed
// between its open and its check (the last to leave removes the lock files)
// is opened again, as it is linked now or made anew.
int openEntry(int dir, const std::string &name, bool create) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::openat(dir, name.c_str(),
                                O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (create ? O_CREAT : 0), 0600);
        if (fd < 0) return -1;
        struct stat st;
        const bool checked = ::fstat(fd, &st) == 0;
        if (checked && st.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        if (!checked || !notOwnBecause(st, true).empty() || st.st_nlink != 1) {
            ::close(fd);
            errno = EPERM;
            return -1;
        }
        return fd;
    }
    errno = ENOENT;
    return -1;
}

// Opens name in dir and locks it with op, again when the file was unlinked
// meanwhile; the descriptor, or -1 after timeoutMs (errno ENOENT when the
// folder itself was removed meanwhile).
int lockLinkedEntry(int dir, const std::string &name, int op, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const int fd = openEntry(dir, name, true);
        if (fd < 0) return -1;
        const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              deadline - std::chrono::steady_clock::now())
                                              .count());
        if (!flockWait(fd, op, std::max(0, left))) {
            ::close(fd);
            return -1;
        }
        struct stat held, linked;
        if (::fstat(fd, &held) == 0 && ::fstatat(dir, name.c_str(), &linked, AT_SYMLINK_NOFOLLOW) == 0 &&
            held.st_dev == linked.st_dev && held.st_ino == linked.st_ino)
            return fd;
        ::close(fd);
    }
}

}  // namespace

std::string sharedStateFolder(const std::string &dataPath) { return resolvePath(dataPath, kSharedStateFolder); }

std::string sharedStateDistrust(const std::string &folder) {
    const std::string mend =
        ": the print server keeps the logged-in users and its file reads there, where no other account may "
        "make, hold or read anything; mend it as root while no print server runs on the data folder: rm -r " +
        folder;
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0) return errno == ENOENT ? "" : folder + " cannot be looked at: " + std::strerror(errno);
    if (std::string why = folderNotOwnBecause(st); !why.empty()) return folder + " " + why + mend;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR *d = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!d) {
        const int err = errno;
        if (fd >= 0) ::close(fd);
        return folder + " cannot be read: " + std::strerror(err);
    }
    // Looked at again on what was opened: the folder named may have been
    // replaced since the lstat.
    std::string found;
    if (::fstat(::dirfd(d), &st) != 0 || !(found = folderNotOwnBecause(st)).empty()) {
        ::closedir(d);
        return folder + " " + (found.empty() ? "cannot be looked at" : found) + mend;
    }
    while (const dirent *e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
        std::string why = notOwnBecause(st, true);
        if (why.empty() && st.st_nlink != 1) why = "has another name besides this one";
        if (!why.empty()) {
            found = folder + "/" + name + " " + why + mend;
            break;
        }
    }
    ::closedir(d);
    return found;
}

// Every named object of one name shares two lock files: the guard (held
// exclusively while a process joins or leaves) and the presence file (held
// shared by every process attached).  The process that leaves last removes
// the presence file, the objects and, last, the guard itself.
Presence::Presence(const std::string &folder, const std::string &name)
    : folder_(folder), guardName_(name + ".init.lock"), presenceName_(name + ".presence.lock") {}

Presence::~Presence() {
    if (fd_ >= 0) ::close(fd_);
    if (dir_ >= 0) ::close(dir_);
}

bool Presence::join(const std::function<bool(int folder, bool alone)> &attach) {
    // The folder goes with the last object of the last process to leave:
    // one removed between its making and its open here, or between its open
    // and the guard's, is made again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int dir = openFolder(folder_, true);
        if (dir < 0) {
            if (errno == ENOENT) continue;
            return false;
        }
        const int guard = lockLinkedEntry(dir, guardName_, LOCK_EX, 100000);
        if (guard < 0) {
            const int err = errno;
            ::close(dir);
            if (err == ENOENT) continue;
            return false;
        }
        fd_ = openEntry(dir, presenceName_, true);
        // "Am I the only one here?" and what attach does about it are one
        // step for every process joining or leaving.
        const bool ok = fd_ >= 0 && attach(dir, ::flock(fd_, LOCK_EX | LOCK_NB) == 0);
        if (ok) {
            ::flock(fd_, LOCK_SH);
            dir_ = dir;
        } else {
            if (fd_ >= 0) ::close(fd_);
            fd_ = -1;
            ::close(dir);
        }
        ::close(guard);  // releases it
        return ok;
    }
    return false;
}

void Presence::leave(const std::function<void(int folder)> &removeObjects) {
    if (fd_ < 0) return;
    // Under the guard, so that no process joins meanwhile.  The probe is a
    // descriptor of its own, taken after ours is closed: a descriptor shared
    // with a forked child still holds the presence lock for that child.
    const int guard = lockLinkedEntry(dir_, guardName_, LOCK_EX, 1000);
    ::close(fd_);
    fd_ = -1;
    if (guard >= 0) {
        const int probe = openEntry(dir_, presenceName_, false);
        if (probe >= 0 && ::flock(probe, LOCK_EX | LOCK_NB) == 0) {
            removeObjects(dir_);
            ::unlinkat(dir_, presenceName_.c_str(), 0);
            ::unlinkat(dir_, guardName_.c_str(), 0);
            // Refused while any other file is in it: another object, or one
            // joining (which makes the folder again should this win).
            ::rmdir(folder_.c_str());
        }
        if (probe >= 0) ::close(probe);
        ::close(guard);
    }
    ::close(dir_);
    dir_ = -1;
}

std::unique_ptr<SharedMap> SharedMap::open(const std::string &folder, const std::string &name, size_t size,
                                           bool *fresh) {
    std::unique_ptr<SharedMap> m(new SharedMap(folder, name));
    bool ok = m->presence_.join([&](int dir, bool alone) {
        const int fd = openEntry(dir, name, true);
        if (fd < 0) return false;
        struct stat st;
        bool sized = ::fstat(fd, &st) == 0 && (static_cast<size_t>(st.st_size) >= size || ::ftruncate(fd, size) == 0);
        void *p = sized ? ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
        ::close(fd);
        if (p == MAP_FAILED) return false;
        m->data_ = static_cast<unsigned char *>(p);
        m->size_ = size;
        // The first to attach, when no other process holds it, zero-fills it.
        if (alone) std::memset(m->data_, 0, size);
        if (fresh) *fresh = alone;
        return true;
    });
    if (!ok) return nullptr;
    return m;
}

SharedMap::SharedMap(const std::string &folder, const std::string &name) : presence_(folder, name), name_(name) {}

SharedMap::~SharedMap() {
    if (data_) ::munmap(data_, size_);
    presence_.leave([this](int dir) { ::unlinkat(dir, name_.c_str(), 0); });
}

bool sharedMapAttached(const std::string &folder, const std::string &name) {
    // Only looked at, whoever's it is (a tool run as root asks about the
    // server's account's): never followed through a link, never a pipe.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return false;  // none attached since it was last left
    const int fd = ::openat(dir, (name + ".presence.lock").c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    ::close(dir);
    if (fd < 0) return false;
    struct stat st;
    const bool attached =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return attached;
}

NamedMutex::NamedMutex(const std::string &folder, const std::string &name)
    : presence_(folder, name + ".users"), name_(name + ".lock") {
    presence_.join([this](int dir, bool) { return (fd_ = openEntry(dir, name_, true)) >= 0; });
}

NamedMutex::~NamedMutex() {
    if (fd_ >= 0) ::close(fd_);
    presence_.leave([this](int dir) { ::unlinkat(dir, name_.c_str(), 0); });
}

bool NamedMutex::lock(int timeoutMs) {
    auto start = std::chrono::steady_clock::now();
    if (!local_.try_lock_for(std::chrono::milliseconds(timeoutMs))) return false;
    auto used = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (!flockWait(fd_, LOCK_EX, std::max<int>(0, timeoutMs - static_cast<int>(used.count())))) {
        local_.unlock();
        return false;
    }
    return true;
}

void NamedMutex::unlock() {
    ::flock(fd_, LOCK_UN);
    local_.unlock();
}

}  // namespace cv
