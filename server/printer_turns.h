#pragma once
// Turns at the printers.  Jobs to one printer go one at a time, in the order
// they came.  A job waits for its turn only until its deadline and only while
// its client is still connected, and no more than a set number wait for one
// printer at once: a printer that never answers holds up a bounded number of
// jobs for a bounded time, and no job outlives the client that asked for it.
//
// The turn passes straight from the job that gives it up to the first one
// waiting (each waiter sleeps on an eventfd of its own beside its client's
// connection), so no job can overtake another.
#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace cv::server {

enum class Turn {
    kGranted,     // the printer is this job's until give()
    kQueueFull,   // `queueLength` jobs were waiting already
    kTimedOut,    // the deadline passed first
    kClientGone,  // the client's connection closed first
};

class PrinterTurns {
public:
    using Clock = std::chrono::steady_clock;

    // Waits for `printer`'s turn until `deadline`.  `clientFd`: the
    // requester's connection, whose closing ends the wait (-1: none).
    Turn take(const std::string &printer, Clock::time_point deadline, int clientFd, std::size_t queueLength);
    // Gives the turn of a kGranted take() to the next job waiting.
    void give(const std::string &printer);
    // Jobs waiting for printer's turn now (not the one holding it).
    std::size_t waiting(const std::string &printer);

private:
    struct Waiter {
        int wake = -1;  // eventfd: written when the turn is given to this waiter
        bool granted = false;
    };
    struct Printer {
        bool held = false;  // a job has the turn; while false nobody waits
        std::deque<Waiter *> queue;
    };
    // The turn to the first waiter, or back to nobody.  Call under m_.
    void passOn(Printer &p);

    std::mutex m_;
    std::map<std::string, Printer> printers_;
};

// The process's printer turns (the wait hooks take them).
PrinterTurns &printerTurns();

// Whether the client of connection fd has closed it, or it failed or was
// shut (a stopping server shuts every connection); never for fd < 0.
bool clientGone(int fd);

// A request's sleep while it waits (a printer's turn, a log-in's): until
// `wake`, an eventfd, is written (what was written is read), its client is
// gone as clientGone() tells (clientFd -1: none), or deadline.
enum class WaitEnd { kWoken, kClientGone, kTimedOut };
WaitEnd awaitWake(int wake, int clientFd, std::chrono::steady_clock::time_point deadline);

}  // namespace cv::server
