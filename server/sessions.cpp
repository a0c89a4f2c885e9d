#include "server/sessions.h"

#include <algorithm>
#include <utility>

namespace cv::server {

SessionTable::Map::iterator SessionTable::end(Map::iterator it) {
    orphans_.insert(orphans_.end(), it->second.reads.begin(), it->second.reads.end());
    return sessions_.erase(it);
}

void SessionTable::expire(Clock::time_point now) {
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        if (now - it->second.last >= timeout_)
            it = end(it);
        else
            ++it;
    }
}

void SessionTable::logIn(const std::string &user, const std::string &peer, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_);
    expire(now);
    sessions_[{user, peerKey(peer)}].last = now;
}

bool SessionTable::active(const std::string &user, const std::string &peer, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_);
    auto it = sessions_.find({user, peerKey(peer)});
    if (it == sessions_.end()) return false;
    if (now - it->second.last >= timeout_) {
        end(it);
        return false;
    }
    it->second.last = now;
    return true;
}

void SessionTable::logOut(const std::string &user, const std::string &peer) {
    std::lock_guard<std::mutex> lock(m_);
    auto it = sessions_.find({user, peerKey(peer)});
    if (it != sessions_.end()) end(it);
}

void SessionTable::logOutEverywhere(const std::string &user) {
    std::lock_guard<std::mutex> lock(m_);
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
    it->second.reads.insert(handle);
    return true;
}

bool SessionTable::ownsRead(const std::string &user, const std::string &peer, int32_t handle) const {
    std::lock_guard<std::mutex> lock(m_);
    auto it = sessions_.find({user, peerKey(peer)});
    return it != sessions_.end() && it->second.reads.count(handle) != 0;
}

void SessionTable::dropRead(const std::string &user, const std::string &peer, int32_t handle) {
    std::lock_guard<std::mutex> lock(m_);
    auto it = sessions_.find({user, peerKey(peer)});
    if (it != sessions_.end()) it->second.reads.erase(handle);
}

std::vector<int32_t> SessionTable::takeOrphanReads() {
    std::lock_guard<std::mutex> lock(m_);
    return std::exchange(orphans_, {});
}

void LogInThrottle::forgetQuiet(Map &map, Clock::time_point now) {
    // A flood of distinct peers or user IDs must not grow a table without bound.
    if (map.size() <= 4096) return;
    for (auto it = map.begin(); it != map.end();)
        it = it->second.pending == 0 && now - it->second.last >= kForget ? map.erase(it) : std::next(it);
}

std::chrono::milliseconds LogInThrottle::delay(Map &map, const std::string &key, Clock::time_point now) {
    auto it = map.find(key);
    if (it == map.end()) return std::chrono::milliseconds(0);
    if (it->second.pending == 0 && now - it->second.last >= kForget) {
        map.erase(it);
        return std::chrono::milliseconds(0);
    }
    // The attempt after kFreeFailures failures is the first one slowed;
    // attempts still waiting for their answer count as failures.
    int over = it->second.failures + it->second.pending - kFreeFailures + 1;
    if (over <= 0) return std::chrono::milliseconds(0);
    auto d = firstDelay_;
    for (int i = 1; i < over && d < kMaxDelay; ++i) d *= 2;
    return std::min(d, std::chrono::duration_cast<std::chrono::milliseconds>(kMaxDelay));
}

std::chrono::milliseconds LogInThrottle::delayFor(const std::string &peer, const std::string &user,
                                                  Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_);
    return std::max(delay(peers_, peer, now), delay(users_, user, now));
}

LogInThrottle::Attempt LogInThrottle::admit(const std::string &peer, const std::string &user, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_);
    const auto wait = std::max(delay(peers_, peer, now), delay(users_, user, now));
    Clock::time_point start = now;
    for (Map *map : {&peers_, &users_}) {
        auto it = map->find(map == &peers_ ? peer : user);
        if (it != map->end()) start = std::max(start, it->second.next);
    }
    const Clock::time_point turn = start + wait;
    if (turn - now > kMaxTurnAhead) return Attempt(nullptr, peer, user, turn);
    for (Map *map : {&peers_, &users_}) {
        forgetQuiet(*map, now);
        Entry &e = (*map)[map == &peers_ ? peer : user];
        ++e.pending;
        e.next = turn;
    }
    return Attempt(this, peer, user, turn);
}

LogInThrottle::Entry &LogInThrottle::count(Map &map, const std::string &key, Clock::time_point now) {
    forgetQuiet(map, now);
    Entry &e = map[key];
    if (e.failures > 0 && now - e.last >= kForget) e.failures = 0;
    ++e.failures;
    e.last = now;
    return e;
}

void LogInThrottle::failedLocked(const std::string &peer, const std::string &user, Clock::time_point now) {
    count(users_, user, now);
    Entry &p = count(peers_, peer, now);
    if (p.failures == 1) {
        p.user = user;
        p.otherUsers = false;
    } else if (p.user != user) {
        p.otherUsers = true;
    }
}

void LogInThrottle::failed(const std::string &peer, const std::string &user, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_);
    failedLocked(peer, user, now);
}

// A success forgets the failures; attempts still waiting keep their place.
void LogInThrottle::succeededLocked(const std::string &peer, const std::string &user) {
    auto u = users_.find(user);
    if (u != users_.end()) u->second.failures = 0;
    auto p = peers_.find(peer);
    if (p != peers_.end() && !p->second.otherUsers && p->second.user == user) {
        p->second.failures = 0;
        p->second.user.clear();
    }
}

void LogInThrottle::succeeded(const std::string &peer, const std::string &user) {
    std::lock_guard<std::mutex> lock(m_);
    succeededLocked(peer, user);
}

void LogInThrottle::answered(Map &map, const std::string &key) {
    auto it = map.find(key);
    if (it != map.end() && it->second.pending > 0) --it->second.pending;
}

LogInThrottle::Attempt::Attempt(Attempt &&other) noexcept
    : throttle_(std::exchange(other.throttle_, nullptr)),
      peer_(std::move(other.peer_)),
      user_(std::move(other.user_)),
      turn_(other.turn_) {}

void LogInThrottle::Attempt::failed(Clock::time_point now) {
    LogInThrottle *t = std::exchange(throttle_, nullptr);
    if (!t) return;
    std::lock_guard<std::mutex> lock(t->m_);
    t->answered(t->peers_, peer_);
    t->answered(t->users_, user_);
    t->failedLocked(peer_, user_, now);
}

void LogInThrottle::Attempt::succeeded() {
    LogInThrottle *t = std::exchange(throttle_, nullptr);
    if (!t) return;
    std::lock_guard<std::mutex> lock(t->m_);
    t->answered(t->peers_, peer_);
    t->answered(t->users_, user_);
    t->succeededLocked(peer_, user_);
}

}  // namespace cv::server
