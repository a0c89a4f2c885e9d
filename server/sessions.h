#pragma once
// Who is logged in through this server, and from where.
//
// A session is (user ID, peer address) with the time of its last request;
// it ends at log-out or when it has been unused for the time-out.  With
// peer binding off the peer is ignored, so a user logged in anywhere counts
// from everywhere.  One user may hold sessions from several peers.
//
// The library keeps its own table of logged-in users (one place per user
// ID, 256 in all).  A user whose last session here ends by time-out is
// handed out by takeTimedOut(), so that the dispatcher gives up the user's
// place there at once, as a log-out does.
//
// A session also owns the file reads it opened: another session cannot
// read or finish them, it may hold at most kMaxReads, and when it ends its
// reads wait in orphanReads() for the dispatcher to finish them under the
// library lock.  When the library's table of reads is full, a begin may
// close another session's read (server/read_share.h decides whose); that
// session is answered 229 at its next block of it.
//
// Failed log-ins are counted per peer and per user ID; after two failures
// every further attempt from that peer, or at that user ID, waits, doubling
// up to a cap, until the count is forgotten after ten quiet minutes.  A
// successful log-in clears its user ID's count, and its peer's only when
// every failure of that peer was at the same user ID: a log-in to one's own
// account does not clear guesses at another's.
//
// The slow-down is a rate, not a delay per attempt: attempts from one peer,
// and attempts at one user ID, take turns.  An attempt goes at once while
// even the failure of every attempt still being checked would leave it
// among the free ones; otherwise it waits until those are answered, and
// then for its delay.  So guesses sent in parallel are checked no sooner
// than the same guesses sent one after the other, while log-ins that
// succeed (a site's workstations logging in together) only wait for each
// other's checks.  An attempt that would be checked more than longestWait
// after it arrived is answered at once as failed, its password unchecked: a
// flood cannot park connections on the server, and gains no guess.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cv::server {

using Clock = std::chrono::steady_clock;

class SessionTable {
public:
    SessionTable(std::chrono::seconds timeout, bool bindToPeer)
        : timeout_(timeout), bindToPeer_(bindToPeer) {}

    void logIn(const std::string &user, const std::string &peer, Clock::time_point now = Clock::now());
    // True (and the session touched) when user is logged in from peer.
    bool active(const std::string &user, const std::string &peer, Clock::time_point now = Clock::now());
    // The same, without touching the session.
    bool holds(const std::string &user, const std::string &peer, Clock::time_point now = Clock::now()) const;
    // Ends the sessions that have timed out; the users whose last session
    // ended by time-out since the last call.
    std::vector<std::string> takeTimedOut(Clock::time_point now = Clock::now());
    // True when a session has been found timed out (by active()) and its
    // user not yet handed out.
    bool timedOutWaiting() const;
    // Ends the session of user at peer (every session of user when peer
    // binding is off).
    void logOut(const std::string &user, const std::string &peer);
    // Ends every session of user.
    void logOutEverywhere(const std::string &user);
    size_t size() const;

    static constexpr size_t kMaxReads = 8;
    // Reads the session of user at peer holds open.
    size_t readCount(const std::string &user, const std::string &peer) const;
    // Records a read the session opened; false when there is no such session.
    bool addRead(const std::string &user, const std::string &peer, int32_t handle);
    bool ownsRead(const std::string &user, const std::string &peer, int32_t handle) const;
    void dropRead(const std::string &user, const std::string &peer, int32_t handle);
    // The reads of sessions that have ended since the last call.
    std::vector<int32_t> takeOrphanReads();
    // When the library has no room for a read of user at peer: the read
    // that ReadShare lets it close, taken from its session (to be finished
    // in the library by the caller), or none.
    std::optional<int32_t> closeReadForRoom(const std::string &user, const std::string &peer);
    // True, once, when handle is a read of this session closed for another.
    bool takeClosedRead(const std::string &user, const std::string &peer, int32_t handle);

private:
    struct Session {
        Clock::time_point last;
        std::vector<int32_t> reads;   // in the order begun
        std::vector<int32_t> closed;  // closed for another, the owner not yet told; oldest first
    };
    // Closed reads a session is told of; older ones are forgotten (their
    // next block is "not found").
    static constexpr size_t kClosedKept = 64;
    using Key = std::pair<std::string, std::string>;
    using Map = std::map<Key, Session>;
    std::string peerKey(const std::string &peer) const { return bindToPeer_ ? peer : std::string(); }
    void expire(Clock::time_point now);
    Map::iterator end(Map::iterator it);
    // Ends a session that has timed out; its user is noted when it was the
    // user's last.
    Map::iterator timeOut(Map::iterator it);

    std::chrono::seconds timeout_;
    bool bindToPeer_;
    mutable std::mutex m_;
    Map sessions_;
    std::vector<int32_t> orphans_;
    std::set<std::string> timedOut_;
};

class LogInThrottle {
public:
    explicit LogInThrottle(std::chrono::milliseconds firstDelay,
                           std::chrono::milliseconds longestWait = kLongestWait)
        : firstDelay_(firstDelay), longestWait_(longestWait) {}
    LogInThrottle(const LogInThrottle &) = delete;
    LogInThrottle &operator=(const LogInThrottle &) = delete;

    // One log-in attempt: admitted with the time its password may be
    // checked, or refused.  An admitted attempt is being checked until it
    // is answered; it counts as failed unless succeeded() is called first.
    class Attempt {
    public:
        Attempt(Attempt &&other) noexcept;
        Attempt &operator=(Attempt &&) = delete;
        ~Attempt() { failed(Clock::now()); }
        bool admitted() const { return throttle_ != nullptr; }
        Clock::time_point turn() const { return turn_; }
        void succeeded();
        void failed(Clock::time_point now);

    private:
        friend class LogInThrottle;
        Attempt(LogInThrottle *throttle, std::string peer, std::string user, Clock::time_point turn)
            : throttle_(throttle), peer_(std::move(peer)), user_(std::move(user)), turn_(turn) {}
        LogInThrottle *throttle_;  // null: refused, or already answered
        std::string peer_, user_;
        Clock::time_point turn_;
    };
    // Waits until the attempt from peer at user may go (at most
    // longestWait); the attempt, admitted or refused.
    Attempt admit(const std::string &peer, const std::string &user);

    // The delay of an attempt from peer at user whose turn has come.
    std::chrono::milliseconds delayFor(const std::string &peer, const std::string &user,
                                       Clock::time_point now = Clock::now());
    void failed(const std::string &peer, const std::string &user, Clock::time_point now = Clock::now());
    void succeeded(const std::string &peer, const std::string &user);

    static constexpr int kFreeFailures = 2;
    static constexpr std::chrono::milliseconds kMaxDelay{8000};
    // Below the client's 20-second wait for a reply.
    static constexpr std::chrono::milliseconds kLongestWait{10000};
    static constexpr std::chrono::minutes kForget{10};

private:
    struct Entry {
        int failures = 0;
        Clock::time_point last;        // the last failure
        int checking = 0;              // admitted, not yet answered
        std::deque<uint64_t> waiting;  // attempts waiting for their turn, oldest first
        std::string user;              // a peer's: the user ID of its first failure
        bool otherUsers = false;       // a peer's: it failed at other user IDs too
    };
    using Map = std::map<std::string, Entry>;
    int failuresOf(const Entry &e, Clock::time_point now) const;
    std::chrono::milliseconds delay(const Entry &e, Clock::time_point now) const;
    bool mayGo(const Entry &e, uint64_t ticket, Clock::time_point now) const;
    Entry &count(Map &map, const std::string &key, Clock::time_point now);
    void forgetQuiet(Map &map, Clock::time_point now);
    void answered(const std::string &peer, const std::string &user);
    void failedLocked(const std::string &peer, const std::string &user, Clock::time_point now);
    void succeededLocked(const std::string &peer, const std::string &user);

    std::chrono::milliseconds firstDelay_, longestWait_;
    std::mutex m_;
    std::condition_variable changed_;
    uint64_t nextTicket_ = 0;
    Map peers_, users_;
};

}  // namespace cv::server
