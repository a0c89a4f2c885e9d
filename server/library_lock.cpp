#include "server/library_lock.h"

#include <optional>
#include <string>
#include <utility>

#include "CorvantaLIB.h"
#include "server/printer_turns.h"

namespace cv::server {
namespace {

using Clock = std::chrono::steady_clock;

// This thread holds the library lock through a LibraryLock; and it let go
// of it for a wait.  A thread that calls the library without the lock (a
// tool, a test) is left alone by the hooks.
thread_local bool tHolding = false;
thread_local bool tReleased = false;
// The request this thread answers (null: none), and the printer whose turn
// it holds ("" : none).
thread_local const PrintWait *tRequest = nullptr;
thread_local std::string tTurn;
// How the job of the printer wait this thread is in ended, once the library
// has told it.
thread_local std::optional<PrinterOutcome> tOutcome;

void giveTurn() {
    if (tTurn.empty()) return;
    printerTurns().give(tTurn);
    tTurn.clear();
}

// The printer's turn for this thread; what the library may spend there (see
// CVSetWaitHooks).
int32_t takeTurn(const std::string &printer) {
    if (tTurn == printer) {
        if (!tRequest) return -1;
    } else {
        giveTurn();
        if (!tRequest) {
            // Not a request (start-up, tools): no bound, but still one job
            // at a time.
            printerTurns().take(printer, Clock::time_point::max(), -1, SIZE_MAX);
            tTurn = printer;
            return -1;
        }
        if (tRequest->place) tRequest->place->holdNone(true);
        if (printerTurns().take(printer, tRequest->deadline, tRequest->clientFd, tRequest->queueLength) !=
            Turn::kGranted)
            return 0;
        tTurn = printer;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(tRequest->deadline - Clock::now());
    return left.count() > 0 ? static_cast<int32_t>(left.count()) : 0;
}

// Lets go of the library lock before waiting for the printer's turn, and
// never waits for a turn while holding the library lock, so that no two
// threads wait for each other.
int32_t enterWait(const char *resource, void *) {
    if (!tHolding || tReleased) return -1;
    tReleased = true;
    tOutcome.reset();
    libraryMutex().unlock();
    if (!resource || !*resource) return -1;
    return takeTurn(resource);
}

// How long the printer of this thread's request may take to answer a label
// that has gone out (see CVSetAnswerWaitHook).
int32_t answerWait(const char *, void *) {
    if (!tRequest) return -1;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(tRequest->answerDeadline - Clock::now());
    return left.count() > 0 ? static_cast<int32_t>(left.count()) : 0;
}

void waitResult(const char *resource, int32_t code, const char *text, void *) {
    if (tReleased && tRequest) tOutcome = PrinterOutcome{code, text ? text : "", resource ? resource : ""};
}

// Takes the library lock again after a wait.  A request whose printer's
// outcome is known waits for it only until its reply deadline, and is
// answered from the outcome if it has not got it by then.
void retake() {
    std::timed_mutex &m = libraryMutex();
    const std::optional<PrinterOutcome> outcome = std::exchange(tOutcome, std::nullopt);
    const bool mayReplyEarly = outcome && tRequest && tRequest->replyEarly &&
                               tRequest->replyDeadline != Clock::time_point::max();
    if (mayReplyEarly && m.try_lock_until(tRequest->replyDeadline)) return;
    if (mayReplyEarly) {
        // The library goes on only with the lock, whatever becomes of the
        // reply (the request's own reply then follows as usual).
        try {
            tRequest->replyEarly(*outcome);
        } catch (...) {
        }
    }
    m.lock();
}

void leaveWait(const char *, void *) {
    if (!tReleased) return;
    // A request keeps its turn until it is answered; any other wait gives it
    // back here.
    if (!tRequest) giveTurn();
    retake();
    tReleased = false;
}

}  // namespace

std::timed_mutex &libraryMutex() {
    static std::timed_mutex m;
    return m;
}

LibraryLock::LibraryLock(std::timed_mutex &m) : LibraryLock(m, Clock::time_point::max()) {}

LibraryLock::LibraryLock(std::timed_mutex &m, Clock::time_point until) : m_(m) {
    if (until == Clock::time_point::max()) m_.lock();
    else if (!m_.try_lock_until(until)) return;
    held_ = true;
    tHolding = &m_ == &libraryMutex();
}

LibraryLock::~LibraryLock() { release(); }

void LibraryLock::release() {
    if (!held_) return;
    held_ = false;
    tHolding = false;
    m_.unlock();
}

void installWaitHooks() {
    CVSetWaitHooks(enterWait, leaveWait, nullptr);
    CVSetAnswerWaitHook(answerWait, nullptr);
    CVSetWaitResultHook(waitResult, nullptr);
}

PrintWaitScope::PrintWaitScope(const PrintWait &wait) : wait_(wait) { tRequest = &wait_; }

PrintWaitScope::~PrintWaitScope() {
    tOutcome.reset();
    giveTurn();
    if (wait_.place) wait_.place->holdNone(false);
    tRequest = nullptr;
}

}  // namespace cv::server
