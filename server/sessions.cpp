#include "server/sessions.h"

#include <algorithm>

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

std::chrono::milliseconds LogInThrottle::delay(Map &map, const std::string &key, Clock::time_point now) {
    auto it = map.find(key);
    if (it == map.end()) return std::chrono::milliseconds(0);
    if (now - it->second.last >= kForget) {
        map.erase(it);
        return std::chrono::milliseconds(0);
    }
    // The attempt after kFreeFailures failures is the first one slowed.
    int over = it->second.failures - kFreeFailures + 1;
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

LogInThrottle::Entry &LogInThrottle::count(Map &map, const std::string &key, Clock::time_point now) {
    // A flood of distinct peers or user IDs must not grow a table without bound.
    if (map.size() > 4096) {
        for (auto it = map.begin(); it != map.end();)
            it = now - it->second.last >= kForget ? map.erase(it) : std::next(it);
    }
    Entry &e = map[key];
    if (e.failures > 0 && now - e.last >= kForget) e = Entry{};
    ++e.failures;
    e.last = now;
    return e;
}

void LogInThrottle::failed(const std::string &peer, const std::string &user, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_);
    count(users_, user, now);
    Entry &p = count(peers_, peer, now);
    if (p.failures == 1)
        p.user = user;
    else if (p.user != user)
        p.otherUsers = true;
}

void LogInThrottle::succeeded(const std::string &peer, const std::string &user) {
    std::lock_guard<std::mutex> lock(m_);
    users_.erase(user);
    auto it = peers_.find(peer);
    if (it != peers_.end() && !it->second.otherUsers && it->second.user == user) peers_.erase(it);
}

}  // namespace cv::server
