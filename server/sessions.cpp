/*
 * Keeps the table of sessions: each public call takes m_, and logIn(), active() and takeTimedOut()
 * end timed-out sessions through expire(), timeOut() and end(). These keep sessions_ and
 * byLastRequest_ in step, so every session has exactly one entry in each. Ending a session moves
 * its reads to orphans_ and, when it was its user's last, the user to timedOut_; takeOrphanReads()
 * and takeTimedOut() empty those. A read closed to make room for another session moves from reads
 * to closed, where takeClosedRead() finds it once.
 */
#include "server/sessions.h"

#include <algorithm>

#include "server/read_share.h"
#include <utility>

namespace cv::server {

SessionTable::Map::iterator SessionTable::end(Map::iterator it) {
    // The reads and the byLastRequest_ entry are taken before the erase, since the node and
    // iterator are gone after it. The entry is found by last, so last may change only through
    // touch().
    orphans_.insert(orphans_.end(), it->second.reads.begin(), it->second.reads.end());
    byLastRequest_.erase({it->second.last, it->first});
    return sessions_.erase(it);
}

void SessionTable::touch(Map::iterator it, Clock::time_point now, bool inserted) {
    // A session just inserted has no entry yet. An existing one is filed under its old time and
    // must be removed before last changes, or that stale entry would later time out a session
    // still in use.
    if (!inserted) byLastRequest_.erase({it->second.last, it->first});
    it->second.last = now;
    byLastRequest_.insert({now, it->first});
}

SessionTable::Map::iterator SessionTable::timeOut(Map::iterator it) {
    // Copied, not referenced: end() erases the node that holds the key. lower_bound on (user, "")
    // then finds the user's first remaining session, since "" sorts before any peer.
    const std::string user = it->first.first;
    it = end(it);
    auto other = sessions_.lower_bound({user, std::string()});
    if (other == sessions_.end() || other->first.first != user) timedOut_.insert(user);
    return it;
}

void SessionTable::expire(Clock::time_point now) {
    // Each pass ends the front entry, so the loop stops at the first session still in time. E.g.
    // with a 3600 s time-out, a session last used 3600 s ago ends, and one used 3599 s ago, and
    // every later one, stays.
    while (!byLastRequest_.empty() && now - byLastRequest_.begin()->first >= timeout_)
        timeOut(sessions_.find(byLastRequest_.begin()->second));
}

std::vector<std::string> SessionTable::takeTimedOut(Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_);
    // Expiring first means users whose sessions lapsed with no request since are handed out too.
    expire(now);
    std::vector<std::string> users(timedOut_.begin(), timedOut_.end());
    timedOut_.clear();
    return users;
}

void SessionTable::logIn(const std::string &user, const std::string &peer, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_);
    expire(now);
    // Without peer binding every peer maps to (user, ""), so one session serves all peers. An
    // existing session is only touched and keeps its reads.
    const auto [it, inserted] = sessions_.try_emplace({user, peerKey(peer)});
    touch(it, now, inserted);
    // Logged in again before its place was given up: it keeps it.
    timedOut_.erase(user);
}

bool SessionTable::active(const std::string &user, const std::string &peer, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_);
    auto it = sessions_.find({user, peerKey(peer)});
    if (it == sessions_.end()) return false;
    // active() does not run expire(), so the age is checked here. A session past its time is ended
    // and its user noted, not revived.
    if (now - it->second.last >= timeout_) {
        timeOut(it);
        return false;
    }
    touch(it, now);
    return true;
}

bool SessionTable::timedOutWaiting() const {
    std::lock_guard<std::mutex> lock(m_);
    return !timedOut_.empty();
}

bool SessionTable::holds(const std::string &user, const std::string &peer, Clock::time_point now) const {
    std::lock_guard<std::mutex> lock(m_);
    auto it = sessions_.find({user, peerKey(peer)});
    return it != sessions_.end() && now - it->second.last < timeout_;
}

void SessionTable::logOut(const std::string &user, const std::string &peer) {
    std::lock_guard<std::mutex> lock(m_);
    auto it = sessions_.find({user, peerKey(peer)});
    if (it != sessions_.end()) end(it);
}

void SessionTable::logOutEverywhere(const std::string &user) {
    std::lock_guard<std::mutex> lock(m_);
    // A user's sessions lie together in the map from (user, "") on. end() returns the next
    // iterator, so the loop walks them while erasing.
    auto it = sessions_.lower_bound({user, std::string()});
    while (it != sessions_.end() && it->first.first == user) it = end(it);
}

size_t SessionTable::size() const {
    std::lock_guard<std::mutex> lock(m_);
    return sessions_.size();
}

size_t SessionTable::readCount(const std::string &user, const std::string &peer) const {
    std::lock_guard<std::mutex> lock(m_);
    auto it = sessions_.find({user, peerKey(peer)});
    return it == sessions_.end() ? 0 : it->second.reads.size();
}

bool SessionTable::addRead(const std::string &user, const std::string &peer, int32_t handle) {
    std::lock_guard<std::mutex> lock(m_);
    auto it = sessions_.find({user, peerKey(peer)});
    if (it == sessions_.end()) return false;
    Session &s = it->second;
    // A handle already held is not added twice, so readCount() counts it once.
    if (std::find(s.reads.begin(), s.reads.end(), handle) == s.reads.end()) s.reads.push_back(handle);
    // The library gave a closed read's handle anew.
    std::erase(s.closed, handle);
    return true;
}

bool SessionTable::ownsRead(const std::string &user, const std::string &peer, int32_t handle) const {
    std::lock_guard<std::mutex> lock(m_);
    auto it = sessions_.find({user, peerKey(peer)});
    if (it == sessions_.end()) return false;
    const std::vector<int32_t> &reads = it->second.reads;
    return std::find(reads.begin(), reads.end(), handle) != reads.end();
}

void SessionTable::dropRead(const std::string &user, const std::string &peer, int32_t handle) {
    std::lock_guard<std::mutex> lock(m_);
    auto it = sessions_.find({user, peerKey(peer)});
    if (it != sessions_.end()) std::erase(it->second.reads, handle);
}

std::vector<int32_t> SessionTable::takeOrphanReads() {
    std::lock_guard<std::mutex> lock(m_);
    return std::exchange(orphans_, {});
}

std::optional<int32_t> SessionTable::closeReadForRoom(const std::string &user, const std::string &peer) {
    std::lock_guard<std::mutex> lock(m_);
    // holdings and of are filled in step, so the index ReadShare::reclaimFrom() returns names the
    // session in of. The pointers stay valid because nothing is inserted or erased while they are
    // used.
    std::vector<ReadHolding> holdings;
    std::vector<Session *> of;
    for (auto &[key, session] : sessions_) {
        if (session.reads.empty()) continue;
        holdings.push_back({key.first, key.second, session.reads.size()});
        of.push_back(&session);
    }
    const std::optional<size_t> from = ReadShare::reclaimFrom(holdings, user, peerKey(peer));
    if (!from) return std::nullopt;
    Session &s = *of[*from];
    // The newest read of that session is taken, since reads keep the order begun. It goes to
    // closed so its owner can be told once. Past kClosedKept the oldest is dropped: e.g. the 65th
    // closed read forgets the first.
    const int32_t handle = s.reads.back();
    s.reads.pop_back();
    s.closed.push_back(handle);
    if (s.closed.size() > kClosedKept) s.closed.erase(s.closed.begin());
    return handle;
}

bool SessionTable::takeClosedRead(const std::string &user, const std::string &peer, int32_t handle) {
    std::lock_guard<std::mutex> lock(m_);
    auto it = sessions_.find({user, peerKey(peer)});
    // std::erase returns how many it removed, so a closed handle is reported once and a later
    // block of it finds nothing.
    return it != sessions_.end() && std::erase(it->second.closed, handle) != 0;
}

}  // namespace cv::server
