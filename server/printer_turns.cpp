/*
 * Hands out one turn per printer. take() grants a free printer at once; otherwise it queues a
 * Waiter on its own stack, with an eventfd of its own, and sleeps in awaitWake() outside the
 * mutex. give() and passOn() hand the turn straight to the front waiter by marking it granted and
 * writing its eventfd, so held stays true across the handover. After waking, take() checks again
 * under the mutex, since the turn may have been given just as the wait ended another way; a turn
 * it cannot use goes to the next waiter.
 */
#include "server/printer_turns.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace cv::server {
namespace {

// True when the peer has closed the connection (or it has failed).
bool hungUp(short revents) { return (revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0; }

}  // namespace

bool clientGone(int fd) {
    if (fd < 0) return false;
    // Zero timeout: a check, not a wait; poll reports POLLHUP and POLLERR even though only
    // POLLRDHUP is asked for.
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && hungUp(p.revents);
}

WaitEnd awaitWake(int wake, int clientFd, std::chrono::steady_clock::time_point deadline) {
    using Clock = std::chrono::steady_clock;
    for (;;) {
        // Rounded up, so the poll does not return just short of the deadline and leave the loop
        // spinning.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd fds[2] = {{wake, POLLIN, 0}, {clientFd, POLLRDHUP, 0}};
        // With no client the second entry is left out; each poll waits at most a minute and the
        // loop works out what is left, and a past deadline polls once without waiting.
        int n = ::poll(fds, clientFd >= 0 ? 2 : 1, left > 0 ? static_cast<int>(std::min<long long>(left, 60000)) : 0);
        // A poll failure other than an interrupted call ends the wait as a timeout; EINTR loops
        // with the time left.
        if (n < 0 && errno != EINTR) return WaitEnd::kTimedOut;
        // The wake is checked before the hang-up, so a turn given as the client leaves is still
        // reported kWoken; take() then finds the client gone and passes the turn on.
        if (n > 0 && (fds[0].revents & POLLIN)) {
            uint64_t written = 0;
            (void)!::read(wake, &written, sizeof written);
            return WaitEnd::kWoken;
        }
        if (n > 0 && clientFd >= 0 && hungUp(fds[1].revents)) return WaitEnd::kClientGone;
        if (Clock::now() >= deadline) return WaitEnd::kTimedOut;
    }
}

PrinterTurns &printerTurns() {
    static PrinterTurns turns;
    return turns;
}

void PrinterTurns::passOn(Printer &p) {
    if (p.queue.empty()) {
        p.held = false;
        return;
    }
    Waiter *next = p.queue.front();
    p.queue.pop_front();
    // Set under m_ before the write, so a waiter whose wait ends another way can still tell it was
    // given the turn.
    next->granted = true;
    const uint64_t one = 1;
    // An eventfd write of 1 cannot fail short of overflow.
    (void)!::write(next->wake, &one, sizeof one);
}

Turn PrinterTurns::take(const std::string &printer, Clock::time_point deadline, int clientFd,
                        std::size_t queueLength) {
    Waiter w;
    {
        std::lock_guard<std::mutex> lock(m_);
        Printer &p = printers_[printer];
        if (!p.held) {
            // A free printer is not taken for a client already gone.
            if (clientGone(clientFd)) return Turn::kClientGone;
            p.held = true;
            return Turn::kGranted;
        }
        if (p.queue.size() >= queueLength) return Turn::kQueueFull;
        w.wake = ::eventfd(0, EFD_CLOEXEC);
        // Out of descriptors: the job cannot wait, as with a full queue.
        if (w.wake < 0) return Turn::kQueueFull;
        // The queue holds a pointer into this frame; passOn() or the erase below takes it out
        // before take() returns.
        p.queue.push_back(&w);
    }
    const WaitEnd ended = awaitWake(w.wake, clientFd, deadline);
    Turn t = ended == WaitEnd::kWoken ? Turn::kGranted : ended == WaitEnd::kClientGone ? Turn::kClientGone
                                                                                       : Turn::kTimedOut;
    {
        std::lock_guard<std::mutex> lock(m_);
        Printer &p = printers_[printer];
        if (t != Turn::kGranted) {
            if (w.granted) {
                // Given the turn as the wait ended: the next job has it.
                passOn(p);
            } else {
                p.queue.erase(std::find(p.queue.begin(), p.queue.end(), &w));
            }
        } else if (clientGone(clientFd)) {
            passOn(p);
            t = Turn::kClientGone;
        }
    }
    ::close(w.wake);
    return t;
}

void PrinterTurns::give(const std::string &printer) {
    std::lock_guard<std::mutex> lock(m_);
    passOn(printers_[printer]);
}

std::size_t PrinterTurns::waiting(const std::string &printer) {
    std::lock_guard<std::mutex> lock(m_);
    auto it = printers_.find(printer);
    return it == printers_.end() ? 0 : it->second.queue.size();
}

}  // namespace cv::server
