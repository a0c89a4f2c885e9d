#pragma once
// Password checks: how many log-ins' passwords are checked at once, and in
// what order the others wait.  A check derives a key, slow on purpose
// (library/storage/password.h: about 100 ms of a core), so a burst of
// log-ins, or hosts that start guessing together, would otherwise take
// every core and every connection place that logged-in workstations'
// requests need.
//
// Contract.  While no workstation's request is under way, the log-ins use
// the cores the workstations leave idle: up to `idleAtOnce` checks run
// (all the cores), one fewer for each request under way, never fewer than
// `atOnce` (defaultAtOnce: half the cores, at least one: the other half
// serves the workstations).  A workstation's request is under way (told by
// serving()) from the moment its connection has a place at the listener,
// when its address's last connection was of use (placement.h), and on any
// connection from the session's check, until it ends or is answered: the
// client reads on a fresh connection each time, and its greeting and its
// request want a core as much as the library call does.  A check begun
// runs to its end (about 100 ms): a workstation's request that comes
// meanwhile finds at most idleAtOnce checks running, and no new one begins
// past the bound until the requests are answered.  A check waits
// for its turn off the library lock, and its connection holds no place
// from then until the log-in is answered (the dispatcher tells the
// listener so, as for a request waiting on a printer): the turns bound
// those log-ins.  The waiting take their turns in this order:
//
//   the log-in                                        its turn
//   ------------------------------------------------  ----------------------
//   at a workstation of its user ID                   first
//   at a user ID on file                              next
//   at any other user ID                              last
//   among log-ins of one standing                     the one waiting longest
//                                                     first
//
// At most kMaxWaiting wait: one more takes the turn of the newest waiting
// one of a standing below its own, which is told to come back, or else is
// told to come back itself; so is one still waiting at its deadline.  A
// log-in told to come back had no password checked: it counts as nothing
// at the slow-down, and is answered that the server is busy (706, in words
// of its own: wire::kLogInsBusyText), not as a failed log-in.  So guessers
// at unknown user IDs, however many, keep neither a site's user nor a
// workstation's request waiting longer than the checks under way, and
// memory is bounded by kMaxWaiting.  A log-in
// told to come back by the turns is no failed log-in (the event log's
// lines count those: refusal_log.h).
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

namespace cv::server {

class PasswordChecks {
    struct Waiter;

public:
    using Clock = std::chrono::steady_clock;
    enum class Standing { kWorkstation = 0, kOnFile = 1, kOther = 2 };

    static constexpr size_t kMaxWaiting = 256;
    static int defaultAtOnce();
    static int defaultIdleAtOnce();

    PasswordChecks() : PasswordChecks(defaultAtOnce(), kMaxWaiting, defaultIdleAtOnce()) {}
    // idleAtOnce below atOnce: atOnce.
    explicit PasswordChecks(int atOnce, size_t maxWaiting = kMaxWaiting, int idleAtOnce = 0)
        : atOnce_(atOnce < 1 ? 1 : atOnce), idleAtOnce_(std::max(atOnce_, idleAtOnce)), maxWaiting_(maxWaiting) {}
    PasswordChecks(const PasswordChecks &) = delete;
    PasswordChecks &operator=(const PasswordChecks &) = delete;

    // One check's turn: had (the check may run until this ends) or not
    // (told to come back).
    class Turn {
    public:
        Turn(Turn &&other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
        Turn &operator=(Turn &&) = delete;
        ~Turn();
        bool had() const { return owner_ != nullptr; }

    private:
        friend class PasswordChecks;
        explicit Turn(PasswordChecks *owner) : owner_(owner) {}
        PasswordChecks *owner_;
    };
    // Waits for a turn until deadline at the latest (the table above).
    Turn take(Standing standing, Clock::time_point deadline);

    // A logged-in workstation's request under way, until this ends.
    class Serving {
    public:
        Serving(Serving &&other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
        Serving &operator=(Serving &&) = delete;
        ~Serving();

    private:
        friend class PasswordChecks;
        explicit Serving(PasswordChecks *owner) : owner_(owner) {}
        PasswordChecks *owner_;
    };
    Serving serving();

    // Checks running, and log-ins waiting for their turn.
    int running() const;
    size_t waiting() const;

private:
    // Each waits on its own condition, woken only when its wait ends: a
    // turn ending wakes one log-in, not every waiting one.
    struct Waiter {
        bool had = false, refused = false;
        std::condition_variable ended;
    };
    // Waiting order: standing, then arrival.
    using Key = std::pair<int, uint64_t>;
    void release();
    // Gives the free turns to the first waiting.  Call under m_.
    void grant();
    // How many checks may run now.  Call under m_.
    int bound() const { return std::max(atOnce_, idleAtOnce_ - serving_); }

    const int atOnce_, idleAtOnce_;
    const size_t maxWaiting_;
    mutable std::mutex m_;
    int running_ = 0;
    int serving_ = 0;  // workstations' requests under way
    uint64_t next_ = 0;
    std::map<Key, Waiter *> waiting_;
};

}  // namespace cv::server
