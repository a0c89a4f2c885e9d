#include "server/sessions.h"

#include <algorithm>

#include "server/read_share.h"
#include <utility>

namespace cv::server {

SessionTable::Map::iterator SessionTable::end(Map::iterator it) {
    orphans_.insert(orphans_.end(), it->second.reads.begin(), it->second.reads.end());
    return sessions_.erase(it);
}

SessionTable::Map::iterator SessionTable::timeOut(Map::iterator it) {
    const std::string user = it->first.first;
    it = end(it);
    auto other = sessions_.lower_bound({user, std::string()});
    if (other == sessions_.end() || other->first.first != user) timedOut_.insert(user);
    return it;
}

void SessionTable::expire(Clock::time_point now) {
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        if (now - it->second.last >= timeout_)
            it = timeOut(it);
        else
            ++it;
    }
}

std::vector<std::string> SessionTable::takeTimedOut(Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_);
    expire(now);
    std::vector<std::string> users(timedOut_.begin(), timedOut_.end());
    timedOut_.clear();
    return users;
}

void SessionTable::logIn(const std::string &user, const std::string &peer, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_);
    expire(now);
    sessions_[{user, peerKey(peer)}].last = now;
    // Logged in again before its place was given up: it keeps it.
    timedOut_.erase(user);
}

bool SessionTable::active(const std::string &user, const std::string &peer, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_);
    auto it = sessions_.find({user, peerKey(peer)});
    if (it == sessions_.end()) return false;
    if (now - it->second.last >= timeout_) {
        timeOut(it);
        return false;
    }
    it->second.last = now;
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
    const int32_t handle = s.reads.back();
    s.reads.pop_back();
    s.closed.push_back(handle);
    if (s.closed.size() > kClosedKept) s.closed.erase(s.closed.begin());
    return handle;
}

bool SessionTable::takeClosedRead(const std::string &user, const std::string &peer, int32_t handle) {
    std::lock_guard<std::mutex> lock(m_);
    auto it = sessions_.find({user, peerKey(peer)});
    return it != sessions_.end() && std::erase(it->second.closed, handle) != 0;
}

// Entries that hold nothing to remember go; a flood of distinct peers or
// user IDs must not grow a table without bound.
void LogInThrottle::forgetQuiet(Map &map, Clock::time_point now) {
    if (map.size() <= 4096) return;
    for (auto it = map.begin(); it != map.end();) {
        const Entry &e = it->second;
        bool quiet = e.checking == 0 && e.waiting.empty() && failuresOf(e, now) == 0;
        it = quiet ? map.erase(it) : std::next(it);
    }
}

int LogInThrottle::failuresOf(const Entry &e, Clock::time_point now) const {
    return now - e.last >= kForget ? 0 : e.failures;
}

std::chrono::milliseconds LogInThrottle::delay(const Entry &e, Clock::time_point now) const {
    // The attempt after kFreeFailures failures is the first one slowed.
    int over = failuresOf(e, now) - kFreeFailures + 1;
    if (over <= 0) return std::chrono::milliseconds(0);
    auto d = firstDelay_;
    for (int i = 1; i < over && d < kMaxDelay; ++i) d *= 2;
    return std::min(d, std::chrono::duration_cast<std::chrono::milliseconds>(kMaxDelay));
}

// First in line, and either nothing is being checked or even the failure
// of all that is would leave this attempt free.
bool LogInThrottle::mayGo(const Entry &e, uint64_t ticket, Clock::time_point now) const {
    return !e.waiting.empty() && e.waiting.front() == ticket &&
           (e.checking == 0 || failuresOf(e, now) + e.checking < kFreeFailures);
}

std::chrono::milliseconds LogInThrottle::delayFor(const std::string &peer, const std::string &user,
                                                  Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_);
    auto d = std::chrono::milliseconds(0);
    if (auto p = peers_.find(peer); p != peers_.end()) d = std::max(d, delay(p->second, now));
    if (auto u = users_.find(user); u != users_.end()) d = std::max(d, delay(u->second, now));
    return d;
}

LogInThrottle::Attempt LogInThrottle::admit(const std::string &peer, const std::string &user) {
    std::unique_lock<std::mutex> lock(m_);
    const Clock::time_point deadline = Clock::now() + longestWait_;
    const uint64_t ticket = nextTicket_++;
    forgetQuiet(peers_, Clock::now());
    forgetQuiet(users_, Clock::now());
    // Entries with an attempt waiting are never forgotten, so the
    // references hold while the lock is let go.
    Entry &p = peers_[peer], &u = users_[user];
    p.waiting.push_back(ticket);
    u.waiting.push_back(ticket);
    const bool ready = changed_.wait_until(lock, deadline, [&] {
        const Clock::time_point now = Clock::now();
        return mayGo(p, ticket, now) && mayGo(u, ticket, now);
    });
    for (Entry *e : {&p, &u}) e->waiting.erase(std::find(e->waiting.begin(), e->waiting.end(), ticket));
    const Clock::time_point now = Clock::now();
    const Clock::time_point turn = now + std::max(delay(p, now), delay(u, now));
    const bool admitted = ready && turn <= deadline;
    if (admitted) {
        ++p.checking;
        ++u.checking;
    }
    // The next in line may go now, or behind this one.
    changed_.notify_all();
    return Attempt(admitted ? this : nullptr, peer, user, turn);
}

LogInThrottle::Entry &LogInThrottle::count(Map &map, const std::string &key, Clock::time_point now) {
    forgetQuiet(map, now);
    Entry &e = map[key];
    e.failures = failuresOf(e, now) + 1;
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

// A success forgets the failures.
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

void LogInThrottle::answered(const std::string &peer, const std::string &user) {
    for (auto [map, key] : {std::pair{&peers_, &peer}, std::pair{&users_, &user}}) {
        auto it = map->find(*key);
        if (it != map->end() && it->second.checking > 0) --it->second.checking;
    }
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
    t->answered(peer_, user_);
    t->failedLocked(peer_, user_, now);
    t->changed_.notify_all();
}

void LogInThrottle::Attempt::succeeded() {
    LogInThrottle *t = std::exchange(throttle_, nullptr);
    if (!t) return;
    std::lock_guard<std::mutex> lock(t->m_);
    t->answered(peer_, user_);
    t->succeededLocked(peer_, user_);
    t->changed_.notify_all();
}

}  // namespace cv::server
