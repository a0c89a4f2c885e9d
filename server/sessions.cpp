#include "server/sessions.h"

#include <algorithm>

namespace cv::server {

void SessionTable::expire(Clock::time_point now) {
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        if (now - it->second >= timeout_)
            it = sessions_.erase(it);
        else
            ++it;
    }
}

void SessionTable::logIn(const std::string &user, const std::string &peer, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_);
    expire(now);
    sessions_[{user, peerKey(peer)}] = now;
}

bool SessionTable::active(const std::string &user, const std::string &peer, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_);
    auto it = sessions_.find({user, peerKey(peer)});
    if (it == sessions_.end()) return false;
    if (now - it->second >= timeout_) {
        sessions_.erase(it);
        return false;
    }
    it->second = now;
    return true;
}

void SessionTable::logOut(const std::string &user, const std::string &peer) {
    std::lock_guard<std::mutex> lock(m_);
    sessions_.erase({user, peerKey(peer)});
}

void SessionTable::logOutEverywhere(const std::string &user) {
    std::lock_guard<std::mutex> lock(m_);
    auto it = sessions_.lower_bound({user, std::string()});
    while (it != sessions_.end() && it->first.first == user) it = sessions_.erase(it);
}

size_t SessionTable::size() const {
    std::lock_guard<std::mutex> lock(m_);
    return sessions_.size();
}

std::chrono::milliseconds LogInThrottle::delayFor(const std::string &peer, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_);
    auto it = peers_.find(peer);
    if (it == peers_.end()) return std::chrono::milliseconds(0);
    if (now - it->second.last >= kForget) {
        peers_.erase(it);
        return std::chrono::milliseconds(0);
    }
    // The attempt after kFreeFailures failures is the first one slowed.
    int over = it->second.failures - kFreeFailures + 1;
    if (over <= 0) return std::chrono::milliseconds(0);
    auto d = firstDelay_;
    for (int i = 1; i < over && d < kMaxDelay; ++i) d *= 2;
    return std::min(d, std::chrono::duration_cast<std::chrono::milliseconds>(kMaxDelay));
}

void LogInThrottle::failed(const std::string &peer, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_);
    Entry &e = peers_[peer];
    if (e.failures > 0 && now - e.last >= kForget) e.failures = 0;
    ++e.failures;
    e.last = now;
    // A flood of distinct peers must not grow the table without bound.
    if (peers_.size() > 4096) {
        for (auto it = peers_.begin(); it != peers_.end();)
            it = now - it->second.last >= kForget ? peers_.erase(it) : std::next(it);
    }
}

void LogInThrottle::succeeded(const std::string &peer) {
    std::lock_guard<std::mutex> lock(m_);
    peers_.erase(peer);
}

}  // namespace cv::server
