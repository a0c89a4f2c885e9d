#include "server/login_throttle.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "server/printer_turns.h"

namespace cv::server {

namespace {
std::mutex gClockMutex;
std::function<LogInThrottle::Clock::time_point()> gClock;
}  // namespace

LogInThrottle::Clock::time_point LogInThrottle::clockNow() {
    std::lock_guard<std::mutex> lock(gClockMutex);
    return gClock ? gClock() : Clock::now();
}

void LogInThrottle::setClockForTesting(std::function<Clock::time_point()> source) {
    std::lock_guard<std::mutex> lock(gClockMutex);
    gClock = std::move(source);
}

bool LogInThrottle::clockHeld() {
    std::lock_guard<std::mutex> lock(gClockMutex);
    return gClock != nullptr;
}

int LogInThrottle::failuresOf(const Entry &e, Clock::time_point now) const {
    return now - e.last >= kForget ? 0 : e.failures;
}

// The one other address that failed most at this count counts as one
// failure: a host guessing alone slows only itself (its address's count)
// and never the user ID at an address of its own, while guesses spread over
// hosts add up.  An address not among the sources kept is never left out.
int LogInThrottle::failuresAt(const Entry &e, const std::string &peer, Clock::time_point now) const {
    const int all = failuresOf(e, now);
    int most = 0;
    for (const Source &s : e.sources)
        if (s.peer != peer) most = std::max(most, s.failures);
    return std::max(0, all - std::max(0, most - 1));
}

std::chrono::milliseconds LogInThrottle::delayOf(int failures) const {
    // The attempt after kFreeFailures failures is the first one slowed.
    const int over = failures - kFreeFailures + 1;
    if (over <= 0) return std::chrono::milliseconds(0);
    auto d = firstDelay_;
    for (int i = 1; i < over && d < kMaxDelay; ++i) d *= 2;
    return std::min(d, std::chrono::duration_cast<std::chrono::milliseconds>(kMaxDelay));
}

bool LogInThrottle::slowed(const Entry &e, int failures, Clock::time_point now, Clock::time_point *until) const {
    const auto d = delayOf(failures);
    if (d.count() == 0 || now >= e.last + d) return false;
    *until = e.last + d;
    return true;
}

// First in line, and either nothing is being checked or even the failure
// of all that is would leave this attempt free.  At an address, newcomers
// in their places, waiting for a user ID's turn, are no one's line: only
// at their user ID do they go first.
bool LogInThrottle::mayGo(const Entry &e, int failures, uint64_t ticket, bool atAddress) const {
    const auto first = std::find_if(e.waiting.begin(), e.waiting.end(), [&](uint64_t t) {
        return t == ticket || !atAddress || waitingOut_.count(t) == 0;
    });
    return first != e.waiting.end() && *first == ticket &&
           (e.checking == 0 || failures + e.checking < kFreeFailures);
}

// A flood of distinct addresses or user IDs must not grow a table without
// bound, nor wash out a count that owes a delay (the table at the top of
// the header).  A walk makes room for a quarter of the table, and one that
// found none is not repeated for a while: a flood pays no walk for every
// newcomer.  Until then newcomers go to the rest, the cautious side.
bool LogInThrottle::makeRoom(Counts &counts, size_t bound, Clock::time_point now) {
    Map &map = counts.keys;
    if (map.size() < bound) return true;
    if (now < counts.noRoomUntil) return false;
    std::vector<Map::iterator> free;
    for (auto it = map.begin(); it != map.end();) {
        const Entry &e = it->second;
        // An attempt under way holds a reference to its count.
        if (e.checking != 0 || !e.waiting.empty()) {
            ++it;
        } else if (failuresOf(e, now) == 0) {
            forgetFailedFrom(it->second);
            it = map.erase(it);
        } else {
            if (e.failures < kFreeFailures) free.push_back(it);
            ++it;
        }
    }
    if (map.size() < bound) return true;
    const size_t excess = std::min(free.size(), map.size() - bound * 3 / 4);
    std::nth_element(free.begin(), free.begin() + static_cast<std::ptrdiff_t>(excess), free.end(),
                     [](Map::iterator a, Map::iterator b) {
                         const Entry &x = a->second, &y = b->second;
                         return x.failures != y.failures ? x.failures < y.failures : x.last < y.last;
                     });
    for (size_t i = 0; i < excess; ++i) {
        forgetFailedFrom(free[i]->second);
        map.erase(free[i]);
    }
    if (map.size() < bound) return true;
    counts.noRoomUntil = now + kFullWalkEvery;
    return false;
}

LogInThrottle::Entry &LogInThrottle::countOf(Counts &counts, const std::string &key, size_t bound,
                                             Clock::time_point now) {
    if (auto it = counts.keys.find(key); it != counts.keys.end()) return it->second;
    if (!makeRoom(counts, bound, now)) return counts.rest;
    return counts.keys[key];
}

// A workstation's address finds room beyond the others, so that addresses
// owing delays never put the site's own workstations in the rest.
LogInThrottle::Entry &LogInThrottle::peerCount(const std::string &peer, const std::string &user,
                                               Clock::time_point now) {
    const size_t bound = isWorkstationLocked(peer, user) ? remembered_ + Workstations::kTotal : remembered_;
    return countOf(peers_, peer, bound, now);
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
    const bool known = onFile(user);
    std::lock_guard<std::mutex> lock(m_);
    const Entry *p = appliedPeerCount(peerCount(peer, user, now), known);
    auto d = p ? delayOf(failuresOf(*p, now)) : std::chrono::milliseconds(0);
    if (isWorkstationLocked(peer, user)) return d;
    return std::max(d, delayOf(failuresAt(userCount(user, known, now), peer, now)));
}

// An ID whose addresses found no room keeps none (keepFailedFrom): every
// address is a newcomer there, for a newcomer is never told to come back.
bool LogInThrottle::newcomerAt(const Entry &user, const std::string &peer, Clock::time_point now) const {
    if (&user == &users_.rest) return false;
    return failuresOf(user, now) == 0 || user.failedFrom.count(peer) == 0;
}

bool LogInThrottle::newcomerPlaceFree(const std::string &peer, const Entry &user) const {
    if (waitingOut_.size() >= kNewcomersWaiting || user.waitingOut >= kNewcomersPerUser) return false;
    const auto from = newcomersFrom_.find(peer);
    return from == newcomersFrom_.end() || from->second < kNewcomersPerAddress;
}

void LogInThrottle::takeNewcomerPlace(uint64_t ticket, const std::string &peer, Entry &user) {
    waitingOut_.insert(ticket);
    ++user.waitingOut;
    ++newcomersFrom_[peer];
}

void LogInThrottle::leaveNewcomerPlace(uint64_t ticket, const std::string &peer, Entry &user) {
    waitingOut_.erase(ticket);
    --user.waitingOut;
    const auto from = newcomersFrom_.find(peer);
    if (--from->second == 0) newcomersFrom_.erase(from);
}

void LogInThrottle::wake(uint64_t ticket) const {
    const auto it = sleeping_.find(ticket);
    if (it == sleeping_.end()) return;
    const uint64_t one = 1;
    // An eventfd write of 1 cannot fail short of overflow.
    (void)!::write(it->second, &one, sizeof one);
}

void LogInThrottle::wakeNext(const Entry &e, bool atAddress) const {
    for (uint64_t t : e.waiting) {
        wake(t);
        if (!atAddress || waitingOut_.count(t) == 0) return;
    }
}

void LogInThrottle::wakeAt(const std::string &peer, const std::string &user, const Entry *p, const Entry *u) const {
    const auto ownPeer = peers_.keys.find(peer);
    const auto ownUser = users_.keys.find(user);
    for (const Entry *e : {p, ownPeer != peers_.keys.end() ? &ownPeer->second : nullptr})
        if (e) wakeNext(*e, true);
    for (const Entry *e : {u, ownUser != users_.keys.end() ? &ownUser->second : nullptr})
        if (e) wakeNext(*e, false);
}

void LogInThrottle::forgetFailedFrom(Entry &e) {
    failedFromKept_ -= e.failedFrom.size();
    e.failedFrom.clear();
    e.failedFromFull = false;
}

// Every address that failed at a user ID is kept there while its count
// lasts, within one budget for all: memory stays bounded, and at an ID
// whose addresses find no room every address is a newcomer (newcomerAt).
// The slow-down lets about one failure a delay into an ID once its free
// ones are used, so a budget spent is hours of guessing at full speed.
void LogInThrottle::keepFailedFrom(Entry &user, const std::string &peer, Clock::time_point now) {
    if (&user == &users_.rest || user.failedFromFull || user.failedFrom.count(peer) != 0) return;
    if (failedFromKept_ >= kFailedFromKept) {
        // Those of counts forgotten give their room first.
        for (auto &[key, e] : users_.keys)
            if (failuresOf(e, now) == 0) forgetFailedFrom(e);
    }
    if (failedFromKept_ >= kFailedFromKept) {
        forgetFailedFrom(user);
        user.failedFromFull = true;
        return;
    }
    user.failedFrom.insert(peer);
    ++failedFromKept_;
}

size_t LogInThrottle::newcomersWaiting(const std::string &user) const {
    std::lock_guard<std::mutex> lock(m_);
    if (user.empty()) return waitingOut_.size();
    const auto it = users_.keys.find(user);
    return it != users_.keys.end() ? it->second.waitingOut : 0;
}

size_t LogInThrottle::attemptsWaiting() const {
    std::lock_guard<std::mutex> lock(m_);
    return sleeping_.size();
}

int LogInThrottle::failuresCounted(const std::string &user) const {
    std::lock_guard<std::mutex> lock(m_);
    const auto it = users_.keys.find(user);
    return failuresOf(it != users_.keys.end() ? it->second : users_.rest, clockNow());
}

LogInThrottle::Attempt LogInThrottle::admit(const std::string &peer, const std::string &user) {
    return admit(peer, user, Waiting{});
}

LogInThrottle::Attempt LogInThrottle::admit(const std::string &peer, const std::string &user,
                                            const Waiting &waiting) {
    const bool known = onFile(user);
    std::unique_lock<std::mutex> lock(m_);
    const Clock::time_point arrived = clockNow();
    // The longest wait is real time, whatever the clock.
    const auto deadline = Clock::now() + longestWait_;
    const uint64_t ticket = nextTicket_++;
    const bool atWorkstation = isWorkstationLocked(peer, user);
    // Entries with an attempt waiting are never forgotten, so the
    // references hold while the lock is let go.
    Entry *p = appliedPeerCount(peerCount(peer, user, arrived), known);
    const bool peerCounted = counted(peer);
    Entry *u = atWorkstation ? nullptr : &userCount(user, known, arrived);
    std::vector<Entry *> counts;
    for (Entry *e : {p, u})
        if (e) counts.push_back(e);
    // A newcomer at the user ID (the top of the header): looked at anew,
    // its address may fail there meanwhile.
    auto newcomer = [&](Clock::time_point now) {
        return u && newcomerAt(*u, peer, now);
    };
    // Newcomers go ahead of the others at the user ID, in the order they came.
    const bool cameNew = newcomer(arrived);
    if (p) p->waiting.push_back(ticket);
    if (u) {
        if (cameNew) {
            u->waiting.insert(u->waiting.begin() + static_cast<std::ptrdiff_t>(u->newcomers), ticket);
            ++u->newcomers;
        } else {
            u->waiting.push_back(ticket);
        }
    }
    // The failures counted against this attempt: the address's own, the
    // user ID's as they apply at this address.
    auto failures = [&](const Entry *e, Clock::time_point now) {
        return e == u ? failuresAt(*e, peer, now) : failuresOf(*e, now);
    };
    enum class Answer { kWaiting, kChecked, kSlowed, kBusy } answer = Answer::kWaiting;
    // Slowed: the end of the longest delay still running.
    Clock::time_point until{};
    bool waitingOut = false;  // in a newcomer's place
    bool gone = false;        // its client hung up while it slept
    int wakeFd = -1;          // its eventfd, once it sleeps (sleeping_)
    const bool clockHeldByTest = clockHeld();
    while (answer == Answer::kWaiting) {
        const Clock::time_point now = clockNow();
        // A delay the attempt is told to come back after, and one it waits out.
        bool slowedDown = false, waitsForDelay = false;
        until = {};
        for (Entry *e : counts) {
            Clock::time_point end;
            if (!slowed(*e, failures(e, now), now, &end)) continue;
            until = std::max(until, end);
            if (e == u && newcomer(now))
                waitsForDelay = true;
            else
                slowedDown = true;
        }
        // A newcomer at an ID with failures counted against it waits for the
        // ID's turn (the delay's end, or behind a check under way there) in
        // a newcomer's place.  It is never told to come back: one that finds
        // no place is busy.
        const bool waitsForTurn = waitsForDelay || (u && newcomer(now) && failures(u, now) > 0 &&
                                                    !mayGo(*u, failures(u, now), ticket, false));
        bool noPlace = false;
        if (waitsForTurn && !slowedDown && !waitingOut) {
            if (newcomerPlaceFree(peer, *u)) {
                waitingOut = true;
                takeNewcomerPlace(ticket, peer, *u);
                if (waiting.waitsOut) waiting.waitsOut();
                // In no one's way at its address from now on.
                if (p) wakeNext(*p, true);
            } else {
                noPlace = true;
            }
        }
        const Clock::time_point realNow = Clock::now();
        if (slowedDown) {
            answer = Answer::kSlowed;
        } else if (noPlace) {
            answer = Answer::kBusy;
        } else if (!waitsForDelay && std::all_of(counts.begin(), counts.end(), [&](const Entry *e) {
                       return mayGo(*e, failures(e, now), ticket, e == p);
                   })) {
            answer = Answer::kChecked;
        } else if (realNow >= deadline || gone) {
            answer = Answer::kBusy;
        } else {
            if (wakeFd < 0) {
                wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
                // Out of descriptors: it cannot wait, and is busy.
                if (wakeFd < 0) {
                    answer = Answer::kBusy;
                    continue;
                }
                sleeping_.emplace(ticket, wakeFd);
            }
            auto wakeAt = deadline;
            if (waitsForDelay) wakeAt = std::min<Clock::time_point>(wakeAt, realNow + (until - now));
            if (clockHeldByTest) wakeAt = std::min<Clock::time_point>(wakeAt, realNow + kLookEvery);
            lock.unlock();
            gone = awaitWake(wakeFd, waiting.connection, wakeAt) == WaitEnd::kClientGone;
            lock.lock();
        }
    }
    if (wakeFd >= 0) {
        sleeping_.erase(ticket);
        ::close(wakeFd);
    }
    if (waitingOut) leaveNewcomerPlace(ticket, peer, *u);
    for (Entry *e : counts) {
        const auto at = std::find(e->waiting.begin(), e->waiting.end(), ticket);
        if (e == u && cameNew) --e->newcomers;
        e->waiting.erase(at);
    }
    // The next in line may go now (beside this one's check, when even its
    // failure would leave it free), or is slowed as this one.
    for (Entry *e : counts) wakeNext(*e, e == p);
    const Clock::time_point now = clockNow();
    switch (answer) {
    case Answer::kSlowed: return Attempt(nullptr, peer, user, nullptr, nullptr, until, known, peerCounted);
    case Answer::kBusy: return Attempt(nullptr, peer, user, nullptr, nullptr, now, known, peerCounted, true);
    default: break;
    }
    for (Entry *e : counts) ++e->checking;
    return Attempt(this, peer, user, p, u, now, known, peerCounted);
}

void LogInThrottle::count(Entry &e, Clock::time_point now) {
    e.failures = failuresOf(e, now) + 1;
    e.last = now;
}

void LogInThrottle::failedLocked(Entry &p, Entry &u, const std::string &peer, const std::string &user,
                                 Clock::time_point now) {
    // A count forgotten starts again with no sources.
    if (failuresOf(u, now) == 0) {
        u.sources.clear();
        forgetFailedFrom(u);
    }
    keepFailedFrom(u, peer, now);
    count(u, now);
    count(p, now);
    auto s = std::find_if(u.sources.begin(), u.sources.end(), [&](const Source &x) { return x.peer == peer; });
    if (s != u.sources.end()) {
        ++s->failures;
    } else {
        // The fewest failures give their place: an address no longer kept
        // is never left out of the count, the cautious side.
        if (u.sources.size() >= kSourcesKept)
            u.sources.erase(std::min_element(u.sources.begin(), u.sources.end(), [](const Source &a, const Source &b) {
                return a.failures < b.failures;
            }));
        u.sources.push_back({peer, 1});
    }
    if (p.failures == 1) {
        p.user = user;
        p.otherUsers = false;
    } else if (p.user != user) {
        p.otherUsers = true;
    }
}

void LogInThrottle::failed(const std::string &peer, const std::string &user, Clock::time_point now) {
    const bool known = onFile(user);
    std::lock_guard<std::mutex> lock(m_);
    Entry &p = peerCount(peer, user, now);
    Entry &u = userCount(user, known, now);
    failedLocked(p, u, peer, user, now);
    wakeAt(peer, user, &p, &u);
}

// A success forgets the address's failures when they were all at this user
// ID, and takes them off the user ID's count: a log-in to one's own account
// does not clear guesses at another's, nor guesses at one's own from
// elsewhere (the owner's log-ins hand guessers no fresh tries); nor the
// rest's count, no one key's.  The address becomes a workstation of the
// user.
uint64_t LogInThrottle::succeededLocked(const std::string &peer, const std::string &user, Clock::time_point now) {
    int fromHere = 0;
    auto p = peers_.keys.find(peer);
    if (p != peers_.keys.end() && !p->second.otherUsers && p->second.user == user) {
        fromHere = failuresOf(p->second, now);
        p->second.failures = 0;
        p->second.user.clear();
    }
    auto u = users_.keys.find(user);
    if (u != users_.keys.end() && fromHere > 0) {
        Entry &e = u->second;
        e.failures = std::max(0, failuresOf(e, now) - fromHere);
        auto s = std::find_if(e.sources.begin(), e.sources.end(), [&](const Source &x) { return x.peer == peer; });
        if (s != e.sources.end() && (s->failures -= fromHere) <= 0) e.sources.erase(s);
        if (e.failedFrom.erase(peer) != 0) --failedFromKept_;
    }
    // The workstation's stamp outlasts this process: the wall clock's time
    // of `now`.
    const auto ago = std::chrono::duration_cast<Workstations::WallClock::duration>(clockNow() - now);
    return workstations_.loggedIn(peer, user, Workstations::WallClock::now() - ago);
}

uint64_t LogInThrottle::succeeded(const std::string &peer, const std::string &user, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_);
    const uint64_t save = succeededLocked(peer, user, now);
    wakeAt(peer, user, nullptr, nullptr);
    return save;
}

LogInThrottle::Attempt::Attempt(Attempt &&other) noexcept
    : throttle_(std::exchange(other.throttle_, nullptr)),
      peer_(std::move(other.peer_)),
      user_(std::move(other.user_)),
      peerCount_(other.peerCount_),
      userCount_(other.userCount_),
      turn_(other.turn_),
      userOnFile_(other.userOnFile_),
      peerCounted_(other.peerCounted_),
      busy_(other.busy_),
      workstationSave_(other.workstationSave_) {}

void LogInThrottle::Attempt::failed(Clock::time_point now) { end(Outcome::kFailed, now); }

void LogInThrottle::Attempt::guessedNothing() { end(Outcome::kNothingGuessed, clockNow()); }

void LogInThrottle::Attempt::succeeded() { end(Outcome::kSucceeded, clockNow()); }

void LogInThrottle::Attempt::end(Outcome outcome, Clock::time_point now) {
    LogInThrottle *t = std::exchange(throttle_, nullptr);
    if (!t) return;
    std::lock_guard<std::mutex> lock(t->m_);
    for (Entry *e : {peerCount_, userCount_})
        if (e && e->checking > 0) --e->checking;
    // A failure counts at the user ID at its workstation too, and at the
    // addresses' rest for a user ID on file, where those counts were not
    // applied.
    Entry *p = peerCount_, *u = userCount_;
    if (outcome == Outcome::kFailed) {
        if (!p) p = &t->peerCount(peer_, user_, now);
        if (!u) u = &t->userCount(user_, userOnFile_, now);
        t->failedLocked(*p, *u, peer_, user_, now);
    }
    if (outcome == Outcome::kSucceeded) workstationSave_ = t->succeededLocked(peer_, user_, now);
    t->wakeAt(peer_, user_, p, u);
}

}  // namespace cv::server
