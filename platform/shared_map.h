#pragma once
// Named shared memory and named mutexes shared by every process that opens
// the library for the same data folder.
//
// They live in one folder of the data folder, "Config/cvprintserver.run"
// (sharedStateFolder), made with mode 0700 by the first process that needs
// it: only the account that runs the library (the print server's) may make,
// open or replace anything there.  A map is a file there, mapped shared; a
// named mutex is an flock() on a lock file there (released by the kernel
// when its holder dies) plus an in-process mutex (flock does not exclude
// threads sharing a descriptor).  Nothing is made or opened in a folder any
// account may write (/dev/shm, /tmp): what another account made first there
// (a lock file it holds, a map it reads) could stall every log-in or read
// the logged-in users.
//
// The folder and every file in it are used only while they are this
// process's account's own and no other account's way in: the folder of
// that account with no access for its group or others, each file a
// regular file of that account with none either (an older set-up that let
// the operators' group write "Config" could have let one of them put a
// folder of their own there).  Anything else fails the open, and
// sharedStateDistrust names it for the print server's start, which stops.
//
// Each object has two more lock files (see Presence); the last process to
// leave removes the object and its files, and the folder with the last of
// them, so that nothing stays once no process uses them.  What a killed
// process left stays: its files are the account's own and private, reused
// by the next process, which finds itself alone and starts them empty.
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

inline constexpr const char *kSharedStateFolder = "Config/cvprintserver.run";

// The folder of the shared state of the data folder dataPath.
std::string sharedStateFolder(const std::string &dataPath);

// Why what stands at folder (a data folder's sharedStateFolder) may not be
// used, a sentence naming the folder or the file in it, why, and the command
// that mends it; "" when it may, or when there is nothing there.  Looks
// only: makes, opens for writing and changes nothing.
std::string sharedStateDistrust(const std::string &folder);

// The processes attached to one named object of a folder: join() and
// leave() run under the object's guard lock file; the last to leave removes
// the object (removeObjects, given the folder's descriptor), the two lock
// files and, when nothing else is left in it, the folder.
class Presence {
public:
    Presence(const std::string &folder, const std::string &name);
    Presence(const Presence &) = delete;
    Presence &operator=(const Presence &) = delete;
    ~Presence();

    // attach(folder, alone) makes the object ready in the folder opened as
    // folder; alone tells whether no other process is attached.  False when
    // the folder, the guard or attach failed.
    bool join(const std::function<bool(int folder, bool alone)> &attach);
    void leave(const std::function<void(int folder)> &removeObjects);

private:
    std::string folder_, guardName_, presenceName_;
    int dir_ = -1;  // the folder joined
    int fd_ = -1;   // held shared while attached
};

class SharedMap {
public:
    ~SharedMap();
    SharedMap(const SharedMap &) = delete;
    SharedMap &operator=(const SharedMap &) = delete;

    // Attaches to (creating when needed) the map name of the folder, of size
    // bytes.  *fresh tells whether this process zero-filled it.  nullptr on
    // failure.
    static std::unique_ptr<SharedMap> open(const std::string &folder, const std::string &name, size_t size,
                                           bool *fresh = nullptr);
    unsigned char *data() const { return data_; }
    size_t size() const { return size_; }

private:
    SharedMap(const std::string &folder, const std::string &name);
    Presence presence_;
    std::string name_;
    unsigned char *data_ = nullptr;
    size_t size_ = 0;
};

// True when some process is attached to the map name of the folder: its
// presence lock cannot be taken exclusively.  Creates nothing, and looks
// whoever's account the folder is (a tool run as root asks about the
// server's).
bool sharedMapAttached(const std::string &folder, const std::string &name);

class NamedMutex {
public:
    NamedMutex(const std::string &folder, const std::string &name);
    ~NamedMutex();
    NamedMutex(const NamedMutex &) = delete;
    NamedMutex &operator=(const NamedMutex &) = delete;

    bool valid() const { return fd_ >= 0; }
    // Waits at most timeoutMs; false when the lock was not obtained.
    bool lock(int timeoutMs);
    void unlock();

private:
    Presence presence_;
    std::string name_;
    int fd_ = -1;
    std::timed_mutex local_;
};

// Holds a NamedMutex; test locked() after construction.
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
