#pragma once
// Named shared memory and named mutexes shared by every process that opens
// the library for the same data folder.
//
// A map is a POSIX shared-memory object; a named mutex is an flock() on a
// lock file in /dev/shm (released by the kernel when its holder dies) plus
// an in-process mutex (flock does not exclude threads sharing a
// descriptor).  Each object has two more lock files in /dev/shm (see
// Presence); the last process to leave removes the object and all its
// files, so nothing stays behind once no process uses them.  Names are scoped by a key derived from the data folder, so
// two installations (or two test runs) on one machine never share state.
//
// The first process to attach to a map, when no other process holds it,
// zero-fills it: state left behind by processes that have all ended (for
// example logged-in users) never survives into a new run.
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace cv {

// Scope key for the named objects of one data folder.
std::string sharedScope(const std::string &dataPath);

// The processes attached to one named object: join() and leave() run
// under the object's guard lock file; the last to leave removes the object
// (removeObjects) and the two lock files.
class Presence {
public:
    Presence(const std::string &scope, const std::string &name);
    Presence(const Presence &) = delete;
    Presence &operator=(const Presence &) = delete;

    // attach(alone) makes the object ready; alone tells whether no other
    // process is attached.  False when the guard or attach failed.
    bool join(const std::function<bool(bool alone)> &attach);
    void leave(const std::function<void()> &removeObjects);

private:
    std::string guardPath_, presencePath_;
    int fd_ = -1;  // held shared while attached
};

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
    SharedMap(const std::string &scope, const std::string &name);
    Presence presence_;
    std::string shmName_;
    unsigned char *data_ = nullptr;
    size_t size_ = 0;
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
    Presence presence_;
    std::string path_;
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
