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
// told when its turn comes (703), unless it is a newcomer (below).
// Attempts being checked count as failures until they are answered: an
// attempt that even their failure would leave among the free ones goes at
// once, otherwise it waits for them.  So guesses sent in parallel are
// checked no sooner than the same guesses sent one after the other, while
// log-ins that succeed only wait for each other's checks.  No attempt
// waits longer than longestWait, nor once its client has gone (or the
// server stops): one still undecided then was held up by checks of
// others, not by a failure of its own, and is told that the server is
// busy (706, busy()), neither counted nor told as a failure.  A waiting
// attempt sleeps until its own turn may have come: the attempt before it
// in a line leaving, a check at its address or user ID ending, a failure
// or success counted there, the end of the delay it waits out, its
// longest wait or its client hanging up (Waiting::connection); no other
// attempt's news wakes it.
//
// A newcomer at a user ID: an attempt from an address that has not failed
// at that ID while its count lasts, at an ID with a count of its own (each
// keeps the addresses that failed there; once kFailedFromKept are kept in
// all, an ID that finds no room for one more keeps none, and every
// address is a newcomer there until its count is forgotten).  It may be
// the user with the right password at an address it never used (a moved
// PC, a new lease), which is never told to come back: when only the ID's
// count stands before it (its delay, run up by other addresses, or, while
// failures there count against it, a check under way there), the newcomer
// waits for the ID's turn in a place of the ID's newcomers, its connection
// holding no place (Waiting::waitsOut says so), and then takes the ID's
// next check ahead of every attempt at the ID that is no newcomer's, as a
// workstation goes ahead of them.  The places are bounded per user ID
// (kNewcomersPerUser), per address (kNewcomersPerAddress) and in all
// (kNewcomersWaiting): a newcomer that finds none free is told at once
// that the server is busy (706, busy()), neither counted nor told as a
// failure.  So the user waits at most one delay (and the checks under way
// when it came), however many hosts go on guessing from addresses that
// failed there, at its ID or at others, and however many IDs one address
// asks at; they still get at most one check per delay between them, and
// none while a newcomer is in line.  A host's first guess at the ID is a
// newcomer's too, and takes its turn in line as the user's does.  What no
// order of the line can tell apart: hosts that guess from an address never
// used before each time are newcomers as the user is, and hold the ID's
// places as often as it finds one free; the user there is told that the
// server is busy while they go on (only a check of every newcomer's
// password would tell them apart, and that would answer every guess).
//
// An address from which a user ID has logged in successfully is that
// user's workstation, until it lapses unused (workstations.h): there the
// user ID's count does not apply (failures from other addresses cannot
// lock a user out of its own workstations, after a restart too), the
// address's own count still does.
//
// One host slows itself alone: at an address, the user ID's count holds
// the failures of the one other address that failed most there as one
// failure (its delay still runs from the ID's last failure).  So a host
// guessing at an ID, however long, slows the ID at no other address: the
// user with the right password at an address it never used (a moved PC, a
// new lease) is checked at once.  Failures from several addresses add up,
// and slow the ID at every address but its workstations, where a newcomer
// waits the delay out; the hosts together get about one check per delay
// at it.  Each user ID keeps the counts of kSourcesKept addresses; an
// address it no longer keeps counts in full, the cautious side.
//
//   attempt from A at user U                          answer
//   ------------------------------------------------  -----------------------------
//   A and U under kFreeFailures failures              checked at once
//   U on file and A in the addresses' rest (below)    A's count is not applied (nor
//                                                     its checks waited for); U's is
//   A or U counted on, its delay not yet passed       703 at once, unchecked and
//     since its last failure                          uncounted: "try again in N
//                                                     seconds", N to the delay's end
//   U's delay alone not yet passed, A a newcomer at   waits for its end, holding no
//     U (no failure of A at U)                        place, then checked ahead of
//                                                     the attempts at U of addresses
//                                                     that failed there (newcomers
//                                                     in the order they came)
//     or U's failures counted at A and attempts at    waits for their answers the
//     U being checked                                 same way
//     either, with kNewcomersPerUser newcomers        706 "server busy" at once,
//     waiting at U, kNewcomersPerAddress from A, or   unchecked and uncounted
//     kNewcomersWaiting in all
//   A and U counted on, every delay passed            checked at once
//   U's failures all from one other address B         U's count is one failure at A:
//                                                     checked at once when A owes
//                                                     nothing (B's own attempts:
//                                                     U's whole count)
//   U's failures from B and from others               B's count as one, the others'
//                                                     in full, from U's last failure
//   attempts at A or U being checked whose failure    waits for their answers, then
//     would leave this one slowed                     as above
//   still waiting at longestWait                      706 "server busy", unchecked
//                                                     and uncounted
//   U logged in from A successfully, its last such    U's count is not applied (nor
//     log-in within the lapse (A is a workstation     its checks waited for); A's is
//     of U)
//   a failure                                         counted at A and at U (U
//                                                     keeps it as A's)
//   an attempt that could not have succeeded, whatever  nothing counted
//     its password (U has no password here)
//   a success                                         clears A's count when every
//                                                     failure of A was at U, and
//                                                     takes those failures off U's
//                                                     (and off what U keeps as A's);
//                                                     U's failures from elsewhere
//                                                     stay; A becomes a workstation
//                                                     of U
//
// What a flood cannot wash out.  Each of the two tables, addresses and user
// IDs, holds at most kRemembered counts of its own keys, beside a count of
// its own for every user ID on file (the users file bounds those: the
// owner's OnFile says which IDs it holds, asked before the throttle's lock
// is taken).  A newcomer to a full table gets room only from counts that
// owe no delay, in this order:
//
//   a count in the table                              forgotten for a newcomer
//   ------------------------------------------------  --------------------------
//   an attempt at its key under way (being checked    never, while it is
//     or waiting)
//   no failure left (kForget passed since the last,   first
//     or cleared by a success)
//   under kFreeFailures failures (owes no delay)      next: the fewest failures
//                                                     first, then the longest
//                                                     without one
//   kFreeFailures failures or more (owes a delay,     never, until kForget has
//     running now or due at its next failure)         passed without a failure
//
// So no flood of other keys, however large, lowers the delay owed at a key
// under attack; at most it takes free failures from keys that owe nothing.
// A newcomer that finds no room (every count owes a delay) is counted in the
// table's one shared count, the rest's, which slows every key the table has
// no room for as one key: guesses spread over keys the table cannot hold
// gain nothing over guesses at one key.  A success clears nothing of the
// rest's count (it is no one key's).  A key counted in the rest gets a count
// of its own once there is room, the rest keeping what it counted.
//
// Who the rest could slow that should not be: at a user's workstation the
// user ID's count is not applied, the rest's neither; an address that is a
// workstation of the user it logs in as gets a count of its own beyond
// kRemembered, up to Workstations::kTotal more (no more workstations exist);
// a user ID on file always has a count of its own, so only unknown IDs
// share the users' rest; and an attempt at a user ID on file from an
// address in the addresses' rest is slowed by the user ID's own count
// alone.  So a flood of fresh user IDs from fresh addresses, however large,
// slows only unknown IDs at addresses the table has no room for: a site's
// user with the right password at a new address gets in within the delay
// its own ID and address owe.  Guesses at IDs on file from addresses
// beyond the table are slowed per ID, as guesses at one ID from many
// addresses are.  Memory is bounded whatever a flood sends: per table
// kRemembered counts (addresses: Workstations::kTotal more; user IDs: those
// on file more), those with an attempt under way (one per connection at
// most) and the rest's, each user ID's with at most kSourcesKept
// addresses, and kFailedFromKept addresses that failed at user IDs in all;
// at most kNewcomersWaiting newcomers wait.  The counts are kept in memory
// only; the workstations outlast a restart and lapse after a time without a
// successful log-in there (workstations.h: where they are kept, their bound
// and lapse).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "server/workstations.h"

namespace cv::server {

class LogInThrottle {
    struct Entry;

public:
    using Clock = std::chrono::steady_clock;

    // Whether a user ID is on file (the site's users); asked without the
    // throttle's lock held.  Unset: none is.
    using OnFile = std::function<bool(const std::string &user)>;

    // The workstations in memory only.
    explicit LogInThrottle(std::chrono::milliseconds firstDelay,
                           std::chrono::milliseconds longestWait = kLongestWait, OnFile onFile = nullptr)
        : firstDelay_(firstDelay), longestWait_(longestWait), onFile_(std::move(onFile)),
          own_(std::make_unique<Workstations>()), workstations_(*own_) {}
    // The workstations kept in `workstations`, which outlives this.
    // `remembered`: each table's bound (kRemembered; tests take fewer).
    LogInThrottle(std::chrono::milliseconds firstDelay, Workstations &workstations, OnFile onFile = nullptr,
                  std::chrono::milliseconds longestWait = kLongestWait, size_t remembered = kRemembered)
        : firstDelay_(firstDelay), longestWait_(longestWait), remembered_(remembered), onFile_(std::move(onFile)),
          workstations_(workstations) {}
    LogInThrottle(const LogInThrottle &) = delete;
    LogInThrottle &operator=(const LogInThrottle &) = delete;

    // One log-in attempt: admitted (its password is checked now), or
    // refused: slowed, with the time its turn would come, or busy.  An
    // admitted attempt is being checked until it is answered; it counts as
    // failed unless succeeded() is called first.
    class Attempt {
    public:
        Attempt(Attempt &&other) noexcept;
        Attempt &operator=(Attempt &&) = delete;
        ~Attempt() { failed(clockNow()); }
        bool admitted() const { return throttle_ != nullptr; }
        // Slowed: when it may be checked (at the earliest); admitted or
        // busy: now.
        Clock::time_point turn() const { return turn_; }
        // Refused undecided at the longest wait, or once its client had
        // gone, held up by checks of others (or a newcomer by a delay it
        // was waiting out): no failure of its own or at its turn stands
        // before it; the server is busy.
        bool busy() const { return busy_; }
        void succeeded();
        // After succeeded(): the save of the workstation it made, which
        // the log-in's reply waits for (Workstations::waitSaved); 0: none.
        uint64_t workstationSave() const { return workstationSave_; }
        void failed(Clock::time_point now);
        // Answered without a check of the password that could have let it
        // in (no password here to compare with): neither counted as a
        // failure nor as a success.
        void guessedNothing();
        // Whether its user ID is on file, and whether its address had a
        // count of its own (not the rest's) when it was admitted or refused.
        bool userOnFile() const { return userOnFile_; }
        bool peerCounted() const { return peerCounted_; }

    private:
        friend class LogInThrottle;
        enum class Outcome { kFailed, kSucceeded, kNothingGuessed };
        // Once only: the attempt's check is over and its outcome counted.
        void end(Outcome outcome, Clock::time_point now);
        Attempt(LogInThrottle *throttle, std::string peer, std::string user, Entry *peerCount, Entry *userCount,
                Clock::time_point turn, bool userOnFile, bool peerCounted, bool busy = false)
            : throttle_(throttle),
              peer_(std::move(peer)),
              user_(std::move(user)),
              peerCount_(peerCount),
              userCount_(userCount),
              turn_(turn),
              userOnFile_(userOnFile),
              peerCounted_(peerCounted),
              busy_(busy) {}
        LogInThrottle *throttle_;  // null: refused, or already answered
        std::string peer_, user_;
        // Admitted: the counts it is checked against (the rest's when a
        // table had no room), kept while it is being checked; no user ID's
        // at the user's workstation, no address's when that is the rest's
        // and the user ID is on file.
        Entry *peerCount_, *userCount_;
        Clock::time_point turn_;
        bool userOnFile_, peerCounted_, busy_;
        uint64_t workstationSave_ = 0;
    };
    // What the caller of admit() tells and is told while its attempt
    // waits, either unset.
    struct Waiting {
        // A newcomer takes its place to wait for the user ID's turn: from
        // then its connection holds no place (the throttle bounds those
        // waits).  Called under the throttle's lock.
        std::function<void()> waitsOut;
        // The client's connection: once its client has gone (or the server
        // stops and shuts it: clientGone, printer_turns.h) the wait ends,
        // told busy, as at the longest wait.  -1: none.
        int connection = -1;
    };
    // The attempt from peer at user, admitted or refused; it waits only
    // for attempts being checked, and a newcomer for the user ID's turn
    // (table above).
    Attempt admit(const std::string &peer, const std::string &user, const Waiting &waiting);
    Attempt admit(const std::string &peer, const std::string &user);
    // Newcomers waiting in their places now (at `user`; in all when
    // empty), attempts waiting in all (newcomers among them), and
    // the failures counted at a user ID (its own count's, or the rest's),
    // for tests.
    size_t newcomersWaiting(const std::string &user = "") const;
    size_t attemptsWaiting() const;
    int failuresCounted(const std::string &user) const;

    // The delay counted against an attempt from peer at user: the time that
    // must pass after the last failure before it is checked.
    std::chrono::milliseconds delayFor(const std::string &peer, const std::string &user,
                                       Clock::time_point now = clockNow());
    void failed(const std::string &peer, const std::string &user, Clock::time_point now = clockNow());
    // The save of the workstation it made, or 0 (Attempt::workstationSave).
    uint64_t succeeded(const std::string &peer, const std::string &user, Clock::time_point now = clockNow());
    // Whether user has logged in successfully from peer, and not so long
    // ago that it lapsed (it is the user's workstation).
    bool isWorkstation(const std::string &peer, const std::string &user) const;

    static constexpr int kFreeFailures = 2;
    static constexpr std::chrono::milliseconds kMaxDelay{8000};
    // The longest wait of an attempt: below the client's 20-second wait
    // for a reply, and above kMaxDelay, so that a newcomer waits out a
    // whole delay (with time to spare for a check under way when it came).
    static constexpr std::chrono::milliseconds kLongestWait{10000};
    static_assert(kLongestWait > kMaxDelay);
    // The newcomers that may wait for their user ID's turn at once: in
    // all, at one user ID (the user and a few at new addresses of a shared
    // ID; past the first one a delay apart the others mostly wait in
    // vain), and from one address (a few users behind one address, at new
    // addresses at once).
    static constexpr size_t kNewcomersWaiting = 256;
    static constexpr size_t kNewcomersPerUser = 4;
    static constexpr size_t kNewcomersPerAddress = 4;
    // The addresses kept as having failed at the user IDs, in all.
    static constexpr size_t kFailedFromKept = 65536;
    // A waiting attempt looks at the clock again at least this often while
    // a test holds it (setClockForTesting).
    static constexpr std::chrono::milliseconds kLookEvery{50};
    static constexpr std::chrono::minutes kForget{10};
    static constexpr size_t kRemembered = 4096;
    static constexpr std::chrono::seconds kFullWalkEvery{1};
    // The addresses whose failures at one user ID are told apart.
    static constexpr size_t kSourcesKept = 8;

    // The clock the delays run on (the steady clock), and one a test holds
    // in its place for the whole process (nullptr: the steady clock again).
    // The longest wait is real time whatever it says.
    static Clock::time_point clockNow();
    static void setClockForTesting(std::function<Clock::time_point()> source);

private:
    // The failures at a user ID made from one address.
    struct Source {
        std::string peer;
        int failures = 0;
    };
    struct Entry {
        int failures = 0;
        Clock::time_point last;        // the last failure
        int checking = 0;              // admitted, not yet answered
        std::deque<uint64_t> waiting;  // attempts waiting for checks, oldest first
        size_t newcomers = 0;          // the first of waiting: newcomers' (a user ID's)
        size_t waitingOut = 0;         // of those, in newcomers' places (a user ID's)
        std::string user;              // an address's: the user ID of its first failure
        bool otherUsers = false;       // an address's: it failed at other user IDs too
        // A user ID's: the addresses of its failures, each with its count
        // (at most kSourcesKept; the others' failures are counted above).
        std::vector<Source> sources;
        // A user ID's own: every address of its failures (kFailedFromKept
        // bounds them all); full: more failed there than were kept.
        std::set<std::string> failedFrom;
        bool failedFromFull = false;
    };
    using Map = std::map<std::string, Entry>;
    // One table: its keys' own counts, and the rest's (see the top).
    struct Counts {
        Map keys;
        Entry rest;
        // A walk found no room: none is looked for again before this.
        Clock::time_point noRoomUntil{};
    };
    int failuresOf(const Entry &e, Clock::time_point now) const;
    // A user ID's failures as they count at an attempt from peer: those of
    // the one other address that failed most there count as one.
    int failuresAt(const Entry &e, const std::string &peer, Clock::time_point now) const;
    std::chrono::milliseconds delayOf(int failures) const;
    // The end of e's delay for `failures` after its last failure, when it
    // is still to come.
    bool slowed(const Entry &e, int failures, Clock::time_point now, Clock::time_point *until) const;
    // atAddress: e is the count of the attempt's address.
    bool mayGo(const Entry &e, int failures, uint64_t ticket, bool atAddress) const;
    // Whether an attempt from peer is a newcomer at a user ID with this
    // count: one of its own, that keeps no failure of peer (the top).
    bool newcomerAt(const Entry &user, const std::string &peer, Clock::time_point now) const;
    // Whether a newcomer from peer finds a place to wait for user's turn,
    // and its taking and giving up the place of `ticket`.
    bool newcomerPlaceFree(const std::string &peer, const Entry &user) const;
    void takeNewcomerPlace(uint64_t ticket, const std::string &peer, Entry &user);
    void leaveNewcomerPlace(uint64_t ticket, const std::string &peer, Entry &user);
    // Wakes the waiting attempt of `ticket`, if it sleeps.
    void wake(uint64_t ticket) const;
    // Wakes the attempts in e's line whose turn may have come: its first,
    // and at an address (atAddress) each up to the first in no newcomer's
    // place (mayGo: those are in no one's way there).
    void wakeNext(const Entry &e, bool atAddress) const;
    // Wakes those at the counts of peer and user, and at p and u (either
    // null): checks there ended, or failures or successes were counted.
    void wakeAt(const std::string &peer, const std::string &user, const Entry *p, const Entry *u) const;
    // Whether a test holds the clock (setClockForTesting).
    static bool clockHeld();
    void keepFailedFrom(Entry &user, const std::string &peer, Clock::time_point now);
    void forgetFailedFrom(Entry &e);
    // Whether counts holds fewer than `bound` keys, once the counts that
    // may go for a newcomer have gone as far as needed (the table at the
    // top).  A table found full is walked again kFullWalkEvery later.
    bool makeRoom(Counts &counts, size_t bound, Clock::time_point now);
    // The count of key in counts: its own, made if there is room below
    // `bound`, else the rest's.
    Entry &countOf(Counts &counts, const std::string &key, size_t bound, Clock::time_point now);
    Entry &peerCount(const std::string &peer, const std::string &user, Clock::time_point now);
    // A user ID on file always finds room.
    Entry &userCount(const std::string &user, bool onFile, Clock::time_point now) {
        return countOf(users_, user, onFile ? SIZE_MAX : remembered_, now);
    }
    // The address's count that applies to an attempt at user: none (null)
    // for a user ID on file when the address's count is the rest's.
    Entry *appliedPeerCount(Entry &peer, bool onFile) { return onFile && &peer == &peers_.rest ? nullptr : &peer; }
    bool onFile(const std::string &user) const { return onFile_ && onFile_(user); }
    void count(Entry &e, Clock::time_point now);
    bool isWorkstationLocked(const std::string &peer, const std::string &user) const;
    void failedLocked(Entry &peerCount, Entry &userCount, const std::string &peer, const std::string &user,
                      Clock::time_point now);
    // Whether peer has a count of its own.
    bool counted(const std::string &peer) const { return peers_.keys.count(peer) != 0; }
    uint64_t succeededLocked(const std::string &peer, const std::string &user, Clock::time_point now);

    std::chrono::milliseconds firstDelay_, longestWait_;
    size_t remembered_ = kRemembered;
    OnFile onFile_;
    mutable std::mutex m_;
    uint64_t nextTicket_ = 0;
    std::set<uint64_t> waitingOut_;  // the tickets of newcomers in their places
    std::map<std::string, size_t> newcomersFrom_;  // those waiting, by address
    // The attempts sleeping, by ticket: each on an eventfd of its own,
    // written when its turn may have come.
    std::map<uint64_t, int> sleeping_;
    size_t failedFromKept_ = 0;  // the addresses in every failedFrom
    Counts peers_, users_;
    std::unique_ptr<Workstations> own_;  // when no store was given
    Workstations &workstations_;
};

}  // namespace cv::server
