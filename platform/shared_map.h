#pragma once
// Named shared memory and named mutexes shared by every process that opens
// the library for the same data folder.
//
// A map is a POSIX shared-memory object; a named mutex is an flock() on a
// lock file in /dev/shm (released by the kernel when its holder dies) plus
// an in-process mutex (flock does not exclude threads sharing a
// descriptor).  Names are scoped by a key derived from the data folder, so
// two installations (or two test runs) on one machine never share state.
//
// The first process to attach to a map, when no other process holds it,
// zero-fills it: state left behind by processes that have all ended (for
// example logged-in users) never survives into a new run.  The last process
// to detach removes the memory object, so no run leaves memory behind.
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

namespace cv {

// Scope key for the named objects of one data folder.
std::string sharedScope(const std::string &dataPath);

class SharedMap {
public:
    ~SharedMap();
    SharedMap(const SharedMap &) = delete;
    SharedMap &operator=(const SharedMap &) = delete;

    // Attaches to (creating when needed) the map scope/name of size bytes.
    // *fresh tells whether this process zero-filled it.  nullptr on failure.
    static std::unique_ptr<SharedMap> open(const std::string &scope, const std::string &name,
                                           size_t size, bool *fresh = nullptr);
    unsigned char *data() const { return data_; }
    size_t size() const { return size_; }

private:
    SharedMap() = default;
    unsigned char *data_ = nullptr;
    size_t size_ = 0;
    int presenceFd_ = -1;  // held shared while attached
    std::string scope_, name_;
};

// True when some process is attached to the map scope/name: its presence
// lock cannot be taken exclusively.  Creates nothing.
bool sharedMapAttached(const std::string &scope, const std::string &name);

class NamedMutex {
public:
    NamedMutex(const std::string &scope, const std::string &name);
    ~NamedMutex();
    NamedMutex(const NamedMutex &) = delete;
    NamedMutex &operator=(const NamedMutex &) = delete;

    bool valid() const { return fd_ >= 0; }
    // Waits at most timeoutMs; false when the lock was not obtained.
    bool lock(int timeoutMs);
    void unlock();

private:
    int fd_ = -1;
    std::timed_mutex local_;
};

// Holds a NamedMutex for a scope; test locked() after construction.
class NamedLock {
public:
    NamedLock(NamedMutex &m, int timeoutMs) : m_(m), locked_(m.valid() && m.lock(timeoutMs)) {}
    ~NamedLock() {
        if (locked_) m_.unlock();
    }
    bool locked() const { return locked_; }

private:
    NamedMutex &m_;
    bool locked_;
};

}  // namespace cv
