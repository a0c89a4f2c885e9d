#pragma once
// The one lock around every call into the library: it is not re-entrant.
// The server calls the library only through its public headers
// (library/interface/public).
//
// The lock covers the library's shared state, not its waits: with the wait
// hooks installed (installWaitHooks) a call that holds it through a
// LibraryLock lets go of it while the library waits on a printer or derives
// a password key, and takes it again after.  Waits on one printer take that
// printer's own lock meanwhile, so that jobs to one printer go one at a
// time and a printer that never answers holds up only jobs to itself.
#include <mutex>

namespace cv::server {

std::mutex &libraryMutex();

class LibraryLock {
public:
    explicit LibraryLock(std::mutex &m);
    ~LibraryLock();
    LibraryLock(const LibraryLock &) = delete;
    LibraryLock &operator=(const LibraryLock &) = delete;

private:
    std::mutex &m_;
};

// Sets the library's wait hooks (once per process is enough; again is harmless).
void installWaitHooks();

}  // namespace cv::server
