#include "platform/shared_map.h"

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

bool flockWait(int fd, int op, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (flock(fd, op | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace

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
    std::unique_ptr<SharedMap> m(new SharedMap);
    // The init lock makes "am I the only one attached?" and the zero-fill one
    // step with respect to other processes doing the same.
    int initFd = openLockFile(lockPath(scope, name + ".init"));
    if (initFd < 0) return nullptr;
    if (!flockWait(initFd, LOCK_EX, 100000)) {
        close(initFd);
        return nullptr;
    }
    m->presenceFd_ = openLockFile(lockPath(scope, name + ".presence"));
    std::string shmName = "/" + scope + "-" + name;
    int fd = shm_open(shmName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    bool ok = m->presenceFd_ >= 0 && fd >= 0;
    struct stat st;
    if (ok && fstat(fd, &st) == 0 && static_cast<size_t>(st.st_size) < size) ok = ftruncate(fd, size) == 0;
    void *p = MAP_FAILED;
    if (ok) p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (fd >= 0) close(fd);
    if (p == MAP_FAILED) {
        flock(initFd, LOCK_UN);
        close(initFd);
        return nullptr;
    }
    m->data_ = static_cast<unsigned char *>(p);
    m->size_ = size;
    m->scope_ = scope;
    m->name_ = name;
    bool alone = flock(m->presenceFd_, LOCK_EX | LOCK_NB) == 0;
    if (alone) std::memset(m->data_, 0, size);
    flock(m->presenceFd_, LOCK_SH);
    if (fresh) *fresh = alone;
    flock(initFd, LOCK_UN);
    close(initFd);
    return m;
}

SharedMap::~SharedMap() {
    if (data_) munmap(data_, size_);
    if (presenceFd_ < 0) return;
    // Under the init lock (so that no process attaches meanwhile): when no
    // other process is attached, the object goes; the next attach would
    // zero-fill it anyway.  The test uses a descriptor of its own, after
    // ours is closed: a descriptor shared with a forked child still holds
    // the presence lock for that child.
    int initFd = openLockFile(lockPath(scope_, name_ + ".init"));
    bool held = initFd >= 0 && flockWait(initFd, LOCK_EX, 1000);
    close(presenceFd_);
    if (held) {
        int probe = openLockFile(lockPath(scope_, name_ + ".presence"));
        if (probe >= 0 && flock(probe, LOCK_EX | LOCK_NB) == 0) shm_unlink(("/" + scope_ + "-" + name_).c_str());
        if (probe >= 0) close(probe);
        flock(initFd, LOCK_UN);
    }
    if (initFd >= 0) close(initFd);
}

bool sharedMapAttached(const std::string &scope, const std::string &name) {
    int fd = ::open(lockPath(scope, name + ".presence").c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;  // never attached since the machine started
    bool attached = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return attached;
}

NamedMutex::NamedMutex(const std::string &scope, const std::string &name)
    : fd_(openLockFile(lockPath(scope, name))) {}

NamedMutex::~NamedMutex() {
    if (fd_ >= 0) close(fd_);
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
