#include "platform/shared_map.h"

#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <functional>
#include <thread>

namespace cv {
namespace {

std::string lockPath(const std::string &scope, const std::string &name) {
    return "/dev/shm/" + scope + "-" + name + ".lock";
}

int openLockFile(const std::string &path) {
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
}


// Opens path and locks it with op, retrying when the file was unlinked
// meanwhile; the descriptor, or -1 after timeoutMs.
int lockLinkedFile(const std::string &path, int op, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int fd = openLockFile(path);
        if (fd < 0) return -1;
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        deadline - std::chrono::steady_clock::now())
                                        .count());
        if (!flockWait(fd, op, std::max(0, left))) {
            close(fd);
            return -1;
        }
        if (stillLinked(fd, path)) return fd;
        close(fd);
    }
}

}  // namespace

// Every named object of one scope and name shares two lock files: the guard
// (held exclusively while a process joins or leaves) and the presence file
// (held shared by every process attached).  The process that leaves last
// removes the presence file, the objects and, last, the guard itself.
Presence::Presence(const std::string &scope, const std::string &name)
    : guardPath_(lockPath(scope, name + ".init")), presencePath_(lockPath(scope, name + ".presence")) {}

bool Presence::join(const std::function<bool(bool alone)> &attach) {
    int guard = lockLinkedFile(guardPath_, LOCK_EX, 100000);
    if (guard < 0) return false;
    fd_ = openLockFile(presencePath_);
    // "Am I the only one here?" and what attach does about it are one step
    // for every process joining or leaving.
    bool ok = fd_ >= 0 && attach(flock(fd_, LOCK_EX | LOCK_NB) == 0);
    if (ok) {
        flock(fd_, LOCK_SH);
    } else if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    close(guard);  // releases it
    return ok;
}

void Presence::leave(const std::function<void()> &removeObjects) {
    if (fd_ < 0) return;
    // Under the guard, so that no process joins meanwhile.  The probe is a
    // descriptor of its own, taken after ours is closed: a descriptor shared
    // with a forked child still holds the presence lock for that child.
    int guard = lockLinkedFile(guardPath_, LOCK_EX, 1000);
    close(fd_);
    fd_ = -1;
    if (guard < 0) return;
    int probe = ::open(presencePath_.c_str(), O_RDWR | O_CLOEXEC);
    if (probe >= 0 && flock(probe, LOCK_EX | LOCK_NB) == 0) {
        removeObjects();
        unlink(presencePath_.c_str());
        unlink(guardPath_.c_str());
    }
    if (probe >= 0) close(probe);
    close(guard);
}

std::string sharedScope(const std::string &dataPath) {
    char buf[4096];
    std::string key = realpath(dataPath.c_str(), buf) ? std::string(buf) : dataPath;
    // FNV-1a: short, stable, and enough to keep installations apart.
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
    char out[32];
    std::snprintf(out, sizeof out, "Corvanta-%016llx", static_cast<unsigned long long>(h));
    return out;
}

std::unique_ptr<SharedMap> SharedMap::open(const std::string &scope, const std::string &name,
                                           size_t size, bool *fresh) {
    std::unique_ptr<SharedMap> m(new SharedMap(scope, name));
    const std::string shmName = "/" + scope + "-" + name;
    bool ok = m->presence_.join([&](bool alone) {
        int fd = shm_open(shmName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) return false;
        struct stat st;
        bool sized = fstat(fd, &st) == 0 && (static_cast<size_t>(st.st_size) >= size || ftruncate(fd, size) == 0);
        void *p = sized ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
        close(fd);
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

SharedMap::SharedMap(const std::string &scope, const std::string &name)
    : presence_(scope, name), shmName_("/" + scope + "-" + name) {}

SharedMap::~SharedMap() {
    if (data_) munmap(data_, size_);
    presence_.leave([this] { shm_unlink(shmName_.c_str()); });
}

bool sharedMapAttached(const std::string &scope, const std::string &name) {
    int fd = ::open(lockPath(scope, name + ".presence").c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;  // never attached since the machine started
    bool attached = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return attached;
}

NamedMutex::NamedMutex(const std::string &scope, const std::string &name)
    : presence_(scope, name + ".users"), path_(lockPath(scope, name)) {
    presence_.join([this](bool) { return (fd_ = openLockFile(path_)) >= 0; });
}

NamedMutex::~NamedMutex() {
    if (fd_ >= 0) close(fd_);
    presence_.leave([this] { unlink(path_.c_str()); });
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
    flock(fd_, LOCK_UN);
    local_.unlock();
}

}  // namespace cv
