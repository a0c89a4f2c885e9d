#pragma once
// The one lock around every call into the library: it is not re-entrant.
// The server calls the library only through its public headers
// (library/interface/public).
//
// The lock covers the library's shared state, not its waits: with the wait
// hooks installed (installWaitHooks) a call that holds it through a
// LibraryLock lets go of it while the library waits on a printer or derives
// a password key, and takes it again after.  A wait on a printer takes that
// printer's turn meanwhile (printer_turns.h), so that jobs to one printer go
// one at a time and a printer that never answers holds up only jobs to
// itself.
//
// A print waits for the lock itself, before its library call, only until its
// deadline (the dispatcher answers "printer busy" then: nothing has gone).
// A request's printer waits are bounded (PrintWaitScope): its turn is waited
// for only until the request's deadline and while its client is connected,
// and the library is told how much of the deadline is left for the printer
// itself, and until when the printer's answer to a label that has gone out
// may be waited for.  A job that gets no turn is dropped before any byte of
// it is sent.
// The turn, once had, stays with the request until it is answered, so the
// labels of one request are never split by another's.
//
// Once the printer's wait has ended, the library tells how the job ended
// before the lock is taken again: the request's reply is known then.  The
// lock is waited for again only until the request's reply deadline (less
// the share its activity-log record may take, activity_log.h); if
// another caller still holds it then, the reply goes out from that result
// at once (replyEarly), and the lock is waited for after.  So a print's
// reply never waits on other requests' library calls past its deadline,
// and the library is still never called without the lock.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "server/connection_place.h"

namespace cv::server {

std::timed_mutex &libraryMutex();

class LibraryLock {
public:
    explicit LibraryLock(std::timed_mutex &m);
    // Waits for the lock only until `until`; held() tells whether it came.
    LibraryLock(std::timed_mutex &m, std::chrono::steady_clock::time_point until);
    ~LibraryLock();
    LibraryLock(const LibraryLock &) = delete;
    LibraryLock &operator=(const LibraryLock &) = delete;

    bool held() const { return held_; }
    // Lets go of the lock before this ends.
    void release();

private:
    std::timed_mutex &m_;
    bool held_ = false;
};

// Sets the library's wait hooks (once per process is enough; again is harmless).
void installWaitHooks();

// How a job ended at its printer, as the library tells it before the lock
// is taken again: the code its print function reports (0: printed), that
// code's message, and the printer (the port's interface text).
struct PrinterOutcome {
    int32_t code = 0;
    std::string text;
    std::string printer;
};

// What bounds the printer waits of the request this thread answers.
struct PrintWait {
    std::chrono::steady_clock::time_point deadline;  // the request's whole wait for its printer ends here
    // ... but the printer's answer to a label that has gone out is waited
    // for until here (no earlier than deadline).
    std::chrono::steady_clock::time_point answerDeadline;
    int clientFd = -1;                               // the requester's connection; -1: none
    std::size_t queueLength = 0;                     // jobs that may wait for one printer
    ConnectionPlace *place = nullptr;                // none held from the first printer wait to the reply
    // Once the printer's wait has ended, the library lock is waited for
    // only until here before replyEarly answers the request from the
    // outcome, without the lock; then the lock is waited for as long as it
    // takes.  Called at most once, on this thread.  Unset: the lock is
    // waited for as long as it takes.
    std::chrono::steady_clock::time_point replyDeadline = std::chrono::steady_clock::time_point::max();
    std::function<void(const PrinterOutcome &)> replyEarly = nullptr;
};

// Bounds this thread's printer waits by `wait` until destroyed; then gives
// back the printer's turn the request holds.
class PrintWaitScope {
public:
    explicit PrintWaitScope(const PrintWait &wait);
    ~PrintWaitScope();
    PrintWaitScope(const PrintWaitScope &) = delete;
    PrintWaitScope &operator=(const PrintWaitScope &) = delete;

private:
    PrintWait wait_;
};

}  // namespace cv::server
