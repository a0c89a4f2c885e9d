#pragma once
// The log-in slow-down: which log-in's password is checked now, and which
// is answered at once, unchecked, with the time to come back.
//
// Contract.  Failed log-ins are counted per address and per user ID; after
// kFreeFailures failures at either, the next attempt may be checked only
// once a delay has passed since the last failure (firstDelay, doubling with
// every further failure up to kMaxDelay); a count is forgotten after
// kForget without a failure.  An attempt that comes before its delay has
// passed is answered at once, its password unchecked: it holds no
// connection and no worker while the delay runs, is not counted, and is
// told when its turn comes.  Attempts being checked count as failures
// until they are answered: an attempt that even their failure would leave
// among the free ones goes at once, otherwise it waits for them (at most
// longestWait, and never for a delay).  So guesses sent in parallel are
// checked no sooner than the same guesses sent one after the other, while
// log-ins that succeed only wait for each other's checks.
//
// An address from which a user ID has logged in successfully is that
// user's workstation, until it lapses unused (workstations.h): there the
// user ID's count does not apply (failures from other addresses cannot
// lock a user out of its own workstations, after a restart too), the
// address's own count still does.
//
//   attempt from A at user U                          answer
//   ------------------------------------------------  -----------------------------
//   A and U under kFreeFailures failures              checked at once
//   A or U counted on, its delay not yet passed       703 at once, unchecked and
//     since its last failure                          uncounted: "try again in N
//                                                     seconds", N to the delay's end
//   A and U counted on, every delay passed            checked at once
//   attempts at A or U being checked whose failure    waits for their answers, then
//     would leave this one slowed                     as above (at longestWait: 703)
//   U logged in from A successfully, its last such    U's count is not applied (nor
//     log-in within the lapse (A is a workstation     its checks waited for); A's is
//     of U)
//   a failure                                         counted at A and at U
//   an attempt that could not have succeeded, whatever  nothing counted
//     its password (U has no password here)
//   a success                                         clears U's count, and A's when
//                                                     every failure of A was at U;
//                                                     A becomes a workstation of U
//
// Memory is bounded whatever a flood sends: at most kRemembered addresses
// and kRemembered user IDs are counted (beyond that the forgotten counts
// first, then the longest without a failure, never one with an attempt
// under way).  The counts are kept in memory only; the workstations
// outlast a restart and lapse after a time without a successful log-in
// there (workstations.h: where they are kept, their bound and lapse).
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "server/workstations.h"

namespace cv::server {

class LogInThrottle {
public:
    using Clock = std::chrono::steady_clock;

    // The workstations in memory only.
    explicit LogInThrottle(std::chrono::milliseconds firstDelay,
                           std::chrono::milliseconds longestWait = kLongestWait)
        : firstDelay_(firstDelay), longestWait_(longestWait), own_(std::make_unique<Workstations>()),
          workstations_(*own_) {}
    // The workstations kept in `workstations`, which outlives this.
    LogInThrottle(std::chrono::milliseconds firstDelay, Workstations &workstations,
                  std::chrono::milliseconds longestWait = kLongestWait)
        : firstDelay_(firstDelay), longestWait_(longestWait), workstations_(workstations) {}
    LogInThrottle(const LogInThrottle &) = delete;
    LogInThrottle &operator=(const LogInThrottle &) = delete;

    // One log-in attempt: admitted (its password is checked now), or
    // refused with the time its turn would come.  An admitted attempt is
    // being checked until it is answered; it counts as failed unless
    // succeeded() is called first.
    class Attempt {
    public:
        Attempt(Attempt &&other) noexcept;
        Attempt &operator=(Attempt &&) = delete;
        ~Attempt() { failed(Clock::now()); }
        bool admitted() const { return throttle_ != nullptr; }
        // Refused: when it may be checked (at the earliest); admitted: now.
        Clock::time_point turn() const { return turn_; }
        void succeeded();
        // After succeeded(): the save of the workstation it made, which
        // the log-in's reply waits for (Workstations::waitSaved); 0: none.
        uint64_t workstationSave() const { return workstationSave_; }
        void failed(Clock::time_point now);
        // Answered without a check of the password that could have let it
        // in (no password here to compare with): neither counted as a
        // failure nor as a success.
        void guessedNothing();

    private:
        friend class LogInThrottle;
        enum class Outcome { kFailed, kSucceeded, kNothingGuessed };
        // Once only: the attempt's check is over and its outcome counted.
        void end(Outcome outcome, Clock::time_point now);
        Attempt(LogInThrottle *throttle, std::string peer, std::string user, bool atWorkstation,
                Clock::time_point turn)
            : throttle_(throttle),
              peer_(std::move(peer)),
              user_(std::move(user)),
              atWorkstation_(atWorkstation),
              turn_(turn) {}
        LogInThrottle *throttle_;  // null: refused, or already answered
        std::string peer_, user_;
        bool atWorkstation_;
        Clock::time_point turn_;
        uint64_t workstationSave_ = 0;
    };
    // The attempt from peer at user, admitted or refused; it waits only
    // for attempts being checked (table above).
    Attempt admit(const std::string &peer, const std::string &user);

    // The delay counted against an attempt from peer at user: the time that
    // must pass after the last failure before it is checked.
    std::chrono::milliseconds delayFor(const std::string &peer, const std::string &user,
                                       Clock::time_point now = Clock::now());
    void failed(const std::string &peer, const std::string &user, Clock::time_point now = Clock::now());
    // The save of the workstation it made, or 0 (Attempt::workstationSave).
    uint64_t succeeded(const std::string &peer, const std::string &user, Clock::time_point now = Clock::now());
    // Whether user has logged in successfully from peer, and not so long
    // ago that it lapsed (it is the user's workstation).
    bool isWorkstation(const std::string &peer, const std::string &user) const;

    static constexpr int kFreeFailures = 2;
    static constexpr std::chrono::milliseconds kMaxDelay{8000};
    // The longest wait for attempts being checked: below the client's
    // 20-second wait for a reply.
    static constexpr std::chrono::milliseconds kLongestWait{10000};
    static constexpr std::chrono::minutes kForget{10};
    static constexpr size_t kRemembered = 4096;

private:
    struct Entry {
        int failures = 0;
        Clock::time_point last;        // the last failure
        int checking = 0;              // admitted, not yet answered
        std::deque<uint64_t> waiting;  // attempts waiting for checks, oldest first
        std::string user;              // an address's: the user ID of its first failure
        bool otherUsers = false;       // an address's: it failed at other user IDs too
    };
    using Map = std::map<std::string, Entry>;
    int failuresOf(const Entry &e, Clock::time_point now) const;
    std::chrono::milliseconds delay(const Entry &e, Clock::time_point now) const;
    // The end of e's delay after its last failure, when it is still to come.
    bool slowed(const Entry &e, Clock::time_point now, Clock::time_point *until) const;
    bool mayGo(const Entry &e, uint64_t ticket, Clock::time_point now) const;
    Entry &count(Map &map, const std::string &key, Clock::time_point now);
    void forget(Map &map, Clock::time_point now);
    bool isWorkstationLocked(const std::string &peer, const std::string &user) const;
    void answered(const std::string &peer, const std::string &user, bool atWorkstation);
    void failedLocked(const std::string &peer, const std::string &user, Clock::time_point now);
    uint64_t succeededLocked(const std::string &peer, const std::string &user, Clock::time_point now);

    std::chrono::milliseconds firstDelay_, longestWait_;
    mutable std::mutex m_;
    std::condition_variable changed_;
    uint64_t nextTicket_ = 0;
    Map peers_, users_;
    std::unique_ptr<Workstations> own_;  // when no store was given
    Workstations &workstations_;
};

}  // namespace cv::server
