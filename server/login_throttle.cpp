#include "server/login_throttle.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace cv::server {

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

bool LogInThrottle::slowed(const Entry &e, Clock::time_point now, Clock::time_point *until) const {
    const auto d = delay(e, now);
    if (d.count() == 0 || now >= e.last + d) return false;
    *until = e.last + d;
    return true;
}

// First in line, and either nothing is being checked or even the failure
// of all that is would leave this attempt free.
bool LogInThrottle::mayGo(const Entry &e, uint64_t ticket, Clock::time_point now) const {
    return !e.waiting.empty() && e.waiting.front() == ticket &&
           (e.checking == 0 || failuresOf(e, now) + e.checking < kFreeFailures);
}

// Counts that hold nothing to remember go first; a flood of distinct
// addresses or user IDs must not grow a table without bound, so beyond
// that the longest without a failure go too.  An entry with an attempt
// under way stays: its waiters hold references to it.
void LogInThrottle::forget(Map &map, Clock::time_point now) {
    if (map.size() <= kRemembered) return;
    std::vector<Map::iterator> idle;
    for (auto it = map.begin(); it != map.end();) {
        const Entry &e = it->second;
        if (e.checking != 0 || !e.waiting.empty()) {
            ++it;
        } else if (failuresOf(e, now) == 0) {
            it = map.erase(it);
        } else {
            idle.push_back(it++);
        }
    }
    if (map.size() <= kRemembered) return;
    const size_t excess = std::min(idle.size(), map.size() - kRemembered * 3 / 4);
    std::nth_element(idle.begin(), idle.begin() + static_cast<std::ptrdiff_t>(excess), idle.end(),
                     [](Map::iterator a, Map::iterator b) { return a->second.last < b->second.last; });
    for (size_t i = 0; i < excess; ++i) map.erase(idle[i]);
}

bool LogInThrottle::isWorkstationLocked(const std::string &peer, const std::string &user) const {
    return workstations_.holds(peer, user);
}

bool LogInThrottle::isWorkstation(const std::string &peer, const std::string &user) const {
    std::lock_guard<std::mutex> lock(m_);
    return isWorkstationLocked(peer, user);
}

std::chrono::milliseconds LogInThrottle::delayFor(const std::string &peer, const std::string &user,
                                                  Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_);
    auto d = std::chrono::milliseconds(0);
    if (auto p = peers_.find(peer); p != peers_.end()) d = std::max(d, delay(p->second, now));
    if (isWorkstationLocked(peer, user)) return d;
    if (auto u = users_.find(user); u != users_.end()) d = std::max(d, delay(u->second, now));
    return d;
}

LogInThrottle::Attempt LogInThrottle::admit(const std::string &peer, const std::string &user) {
    std::unique_lock<std::mutex> lock(m_);
    const Clock::time_point deadline = Clock::now() + longestWait_;
    const uint64_t ticket = nextTicket_++;
    forget(peers_, Clock::now());
    forget(users_, Clock::now());
    const bool atWorkstation = isWorkstationLocked(peer, user);
    // Entries with an attempt waiting are never forgotten, so the
    // references hold while the lock is let go.
    Entry &p = peers_[peer];
    Entry *u = atWorkstation ? nullptr : &users_[user];
    std::vector<Entry *> counts{&p};
    if (u) counts.push_back(u);
    for (Entry *e : counts) e->waiting.push_back(ticket);
    // Slowed: the end of the longest delay still running.
    bool isSlowed = false;
    Clock::time_point until{};
    const bool decided = changed_.wait_until(lock, deadline, [&] {
        const Clock::time_point now = Clock::now();
        for (Entry *e : counts) {
            Clock::time_point end;
            if (slowed(*e, now, &end)) {
                isSlowed = true;
                until = std::max(until, end);
            }
        }
        return isSlowed || std::all_of(counts.begin(), counts.end(),
                                       [&](const Entry *e) { return mayGo(*e, ticket, now); });
    });
    for (Entry *e : counts) e->waiting.erase(std::find(e->waiting.begin(), e->waiting.end(), ticket));
    // The next in line may go now, or is slowed as this one.
    changed_.notify_all();
    const Clock::time_point now = Clock::now();
    if (isSlowed) return Attempt(nullptr, peer, user, atWorkstation, until);
    if (!decided) {
        // Still behind checks at the longest wait: the earliest it could
        // come is once they failed and one more delay has passed.
        auto d = firstDelay_;
        for (Entry *e : counts) d = std::max(d, delay(*e, now));
        return Attempt(nullptr, peer, user, atWorkstation, now + d);
    }
    for (Entry *e : counts) ++e->checking;
    return Attempt(this, peer, user, atWorkstation, now);
}

LogInThrottle::Entry &LogInThrottle::count(Map &map, const std::string &key, Clock::time_point now) {
    forget(map, now);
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
    changed_.notify_all();
}

// A success forgets the user ID's failures, and the address's when they
// were all at this user ID: a log-in to one's own account does not clear
// guesses at another's.  The address becomes a workstation of the user.
uint64_t LogInThrottle::succeededLocked(const std::string &peer, const std::string &user, Clock::time_point now) {
    auto u = users_.find(user);
    if (u != users_.end()) u->second.failures = 0;
    auto p = peers_.find(peer);
    if (p != peers_.end() && !p->second.otherUsers && p->second.user == user) {
        p->second.failures = 0;
        p->second.user.clear();
    }
    // The workstation's stamp outlasts this process: the wall clock's time
    // of `now`.
    const auto ago = std::chrono::duration_cast<Workstations::WallClock::duration>(Clock::now() - now);
    return workstations_.loggedIn(peer, user, Workstations::WallClock::now() - ago);
}

uint64_t LogInThrottle::succeeded(const std::string &peer, const std::string &user, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_);
    const uint64_t save = succeededLocked(peer, user, now);
    changed_.notify_all();
    return save;
}

void LogInThrottle::answered(const std::string &peer, const std::string &user, bool atWorkstation) {
    auto drop = [](Map &map, const std::string &key) {
        auto it = map.find(key);
        if (it != map.end() && it->second.checking > 0) --it->second.checking;
    };
    drop(peers_, peer);
    if (!atWorkstation) drop(users_, user);
}

LogInThrottle::Attempt::Attempt(Attempt &&other) noexcept
    : throttle_(std::exchange(other.throttle_, nullptr)),
      peer_(std::move(other.peer_)),
      user_(std::move(other.user_)),
      atWorkstation_(other.atWorkstation_),
      turn_(other.turn_),
      workstationSave_(other.workstationSave_) {}

void LogInThrottle::Attempt::failed(Clock::time_point now) { end(Outcome::kFailed, now); }

void LogInThrottle::Attempt::guessedNothing() { end(Outcome::kNothingGuessed, Clock::now()); }

void LogInThrottle::Attempt::succeeded() { end(Outcome::kSucceeded, Clock::now()); }

void LogInThrottle::Attempt::end(Outcome outcome, Clock::time_point now) {
    LogInThrottle *t = std::exchange(throttle_, nullptr);
    if (!t) return;
    std::lock_guard<std::mutex> lock(t->m_);
    t->answered(peer_, user_, atWorkstation_);
    if (outcome == Outcome::kFailed) t->failedLocked(peer_, user_, now);
    if (outcome == Outcome::kSucceeded) workstationSave_ = t->succeededLocked(peer_, user_, now);
    t->changed_.notify_all();
}

}  // namespace cv::server
