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
// Sessions are kept in the order of their last request too, so that ending
// those timed out looks only at them: a request costs the same however many
// sessions are open (every request with the library lock ends them first).
//
// A session also owns the file reads it opened: another session cannot
// read or finish them, it may hold at most kMaxReads, and when it ends its
// reads wait in orphanReads() for the dispatcher to finish them under the
// library lock.  When the library's table of reads is full, a begin may
// close another session's read (server/read_share.h decides whose); that
// session is answered 229 at its next block of it.
#include <chrono>
#include <cstdint>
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
    // Ends the sessions timed out by now, the longest unused first, looking
    // at no other.
    void expire(Clock::time_point now);
    // The session's last request is now (it is new when inserted).
    void touch(Map::iterator it, Clock::time_point now, bool inserted = false);
    Map::iterator end(Map::iterator it);
    // Ends a session that has timed out; its user is noted when it was the
    // user's last.
    Map::iterator timeOut(Map::iterator it);

    std::chrono::seconds timeout_;
    bool bindToPeer_;
    mutable std::mutex m_;
    Map sessions_;
    // Every session by (its last request, its key): the first is the next
    // to time out.
    std::set<std::pair<Clock::time_point, Key>> byLastRequest_;
    std::vector<int32_t> orphans_;
    std::set<std::string> timedOut_;
};

}  // namespace cv::server
