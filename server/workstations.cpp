/*
 * Remembers, for each (user ID, address), the time of that user's last successful log-in there,
 * and mirrors the set to a file. The constructor loads the file: it decodes it, moves future
 * stamps back to now, drops lapsed entries and trims each user to its newest. A writer thread is
 * started only when the file was missing, readable or damaged. loggedIn changes the map under m_,
 * counts the change in wanted_ and wakes the writer, which copies the map to text under the lock
 * and writes it without the lock. waitSaved blocks until triedUpTo_ reaches the number loggedIn
 * returned.
 */
#include "server/workstations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/str_funcs.h"
#include "platform/event_log.h"
#include "platform/own_files.h"
#include "platform/paths.h"

namespace cv::server {
namespace {

// A field must be non-empty and hold no byte below 32 and no DEL. Tab and LF are among these, so a
// field that passes can never split a line or end one early.
bool plainField(std::string_view text) {
    return !text.empty() && std::none_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 32 || c == 127;
    });
}

}  // namespace

std::string Workstations::fileIn(const std::string &dataPath) {
    return resolvePath(dataPath, std::string("Config/") + kFileName);
}

std::string Workstations::encode(const std::map<Key, Stamp> &all) {
    std::string text = std::string(kHeader) + "\n";
    for (const auto &[key, stamp] : all) {
        const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(stamp.time_since_epoch()).count();
        // Fields are written as seconds, address, user, although the key is (user, address). The
        // map is ordered by user and then address, so the same set always gives the same text.
        text += std::to_string(seconds) + "\t" + key.second + "\t" + key.first + "\n";
    }
    return text;
}

bool Workstations::decode(const std::string &text, std::map<Key, Stamp> *all, size_t *badLine) {
    all->clear();
    size_t at = 0, line = 0;
    while (at < text.size()) {
        ++line;
        const size_t end = text.find('\n', at);
        *badLine = line;
        // *badLine is set before every check, so any false return names the line being read. Text
        // whose last line lacks its LF fails on that line.
        if (end == std::string::npos) return false;  // every line ends with LF
        const std::string_view l(text.data() + at, end - at);
        at = end + 1;
        if (line == 1) {
            if (l != kHeader) return false;
            continue;
        }
        const size_t tab1 = l.find('\t');
        const size_t tab2 = tab1 == std::string_view::npos ? tab1 : l.find('\t', tab1 + 1);
        if (tab2 == std::string_view::npos) return false;
        const std::string_view seconds = l.substr(0, tab1), peer = l.substr(tab1 + 1, tab2 - tab1 - 1),
                               user = l.substr(tab2 + 1);
        long long s = 0;
        const auto r = std::from_chars(seconds.data(), seconds.data() + seconds.size(), s);
        // The r.ptr test rejects trailing characters, as in "12x", and from_chars accepts no sign
        // or space. A repeated (user, address) is not an error: the later line replaces the
        // earlier one.
        if (seconds.empty() || r.ec != std::errc() || r.ptr != seconds.data() + seconds.size() || s < 0 ||
            s > kLatestStamp || !plainField(peer) || peer.size() > kLongestAddress || !plainField(user) ||
            user.size() > kLongestUserId || !isValidUserId(user))
            return false;
        (*all)[{std::string(user), std::string(peer)}] = Stamp(std::chrono::seconds(s));
    }
    if (line == 0) {
        *badLine = 1;
        return false;
    }
    return true;
}

Workstations::Workstations(std::string file, std::chrono::hours lapse, Stamp now)
    : lapse_(lapse), file_(std::move(file)) {
    load(now);
    // When the file could not be opened or read, saving_ stays false and no writer runs, so that
    // file is never overwritten.
    if (saving_) thread_ = std::thread([this] { writer(); });
}

Workstations::~Workstations() {
    {
        std::lock_guard<std::mutex> lock(m_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void Workstations::load(Stamp now) {
    if (file_.empty()) return;
    // Opened once, never through a link nor blocking on a pipe, and used
    // through that descriptor (the start set aside anything in its place
    // that is not the server's own: settleOwnFiles).
    std::string why;
    const int fd = openRegularFile(file_, O_RDONLY, &why);
    if (fd < 0 && errno == ENOENT) {
        saving_ = true;
        return;
    }
    if (fd < 0) {
        logWarning(file_ + " " + why + ": no workstation of a user is remembered, and until the server stops only "
                   "its log-ins from now on make one; the file is left as it is");
        return;
    }
    struct stat st {};
    ::fstat(fd, &st);
    // saving_ is set even when the rename fails, so the next write replaces the damaged file.
    const auto damaged = [&](const std::string &why) {
        saving_ = true;
        const std::string aside = file_ + ".damaged";
        const bool setAside = ::rename(file_.c_str(), aside.c_str()) == 0;
        logWarning(file_ + " is damaged (" + why + "): no workstation of a user is remembered; " +
                   (setAside ? "the file is kept as " + aside : "it could not be set aside, and is replaced"));
    };
    // Told from its size before it is read: a larger file is none of ours,
    // and reading it would take the memory the bounds keep.
    const std::string tooLarge = "larger than " + std::to_string(kLargestFile) + " bytes";
    if (static_cast<unsigned long long>(st.st_size) > kLargestFile) {
        ::close(fd);
        return damaged(tooLarge);
    }
    std::string text;
    const bool whole = readOpenFile(fd, &text);
    // errno is kept before close runs, because close could change it.
    const int err = errno;
    ::close(fd);
    if (!whole) {
        logWarning(file_ + " could not be read (" + std::strerror(err) +
                   "): no workstation of a user is remembered, and until the server stops only its log-ins "
                   "from now on make one; the file is left as it is");
        return;
    }
    size_t badLine = 0;
    std::map<Key, Stamp> read;
    if (text.size() > kLargestFile) return damaged(tooLarge);  // it grew since
    if (!decode(text, &read, &badLine)) return damaged("line " + std::to_string(badLine));
    if (read.size() > kTotal) return damaged("more than " + std::to_string(kTotal) + " workstations");
    saving_ = true;
    for (auto &[key, stamp] : read) {
        // Each future stamp becomes now before the lapse test, so it counts as a log-in made at
        // load time.
        if (stamp > now) stamp = now;
        if (!lapsed(stamp, now)) all_.emplace(key, stamp);
    }
    keepNewestOfEachUser(&all_);
}

void Workstations::keepNewestOfEachUser(std::map<Key, Stamp> *all) {
    using It = std::map<Key, Stamp>::iterator;
    std::vector<It> own;
    for (auto it = all->begin(); it != all->end();) {
        own.clear();
        // Keys sort by user first, so a user's entries lie next to each other. This loop stops on
        // the next user's first entry, and that entry is never erased.
        for (const std::string &user = it->first.first; it != all->end() && it->first.first == user; ++it)
            own.push_back(it);
        if (own.size() <= kPerUser) continue;
        const auto excess = static_cast<std::ptrdiff_t>(own.size() - kPerUser);
        // Orders the group so the `excess` oldest come first. With 1026 entries, excess is 2, and
        // the two oldest are erased, leaving 1024.
        std::nth_element(own.begin(), own.begin() + excess, own.end(), [](It a, It b) { return a->second < b->second; });
        for (auto gone = own.begin(); gone != own.begin() + excess; ++gone) all->erase(*gone);
    }
}

bool Workstations::holds(const std::string &peer, const std::string &user, Stamp now) const {
    std::lock_guard<std::mutex> lock(m_);
    auto it = all_.find({user, peer});
    return it != all_.end() && !lapsed(it->second, now);
}

size_t Workstations::size() const {
    std::lock_guard<std::mutex> lock(m_);
    return all_.size();
}

uint64_t Workstations::loggedIn(const std::string &peer, const std::string &user, Stamp now) {
    std::lock_guard<std::mutex> lock(m_);
    auto it = all_.find({user, peer});
    bool made = it == all_.end();
    if (made) {
        if (!makeRoomFor(user, now)) return 0;
        all_.emplace(Key{user, peer}, now);
    } else {
        // At 10:30 with a stamp of 10:00, the stamp is put back and nothing is written. At 11:00
        // the difference is not below one hour, so the stamp becomes 11:00 and a write is counted.
        // If the clock went back, the earlier time is kept and written.
        const Stamp before = std::exchange(it->second, now);
        made = lapsed(before, now);
        // Moved in memory only, until the stamp on file would be an hour
        // behind (or the clock went back).
        if (!made && now >= before && now - before < kRefreshAfter) {
            it->second = before;
            return 0;
        }
    }
    if (!saving_) return 0;
    ++wanted_;
    changed_.notify_all();
    // Only a new or lapsed entry returns its change number, so only that reply waits. A refresh is
    // written but returns 0.
    return made ? wanted_ : 0;
}

bool Workstations::waitSaved(uint64_t save) {
    if (save == 0) return true;
    std::unique_lock<std::mutex> lock(m_);
    // Whether the wait timed out or the write failed, savedUpTo_ stays below save and the result
    // is false.
    tried_.wait_for(lock, kSaveWait, [&] { return triedUpTo_ >= save; });
    return savedUpTo_ >= save;
}

bool Workstations::makeRoomFor(const std::string &user, Stamp now) {
    // The user's own: its entries lie together, keyed by (user, address).
    auto oldest = all_.end();
    size_t own = 0;
    // An empty address sorts first, so this finds the user's first entry.
    for (auto it = all_.lower_bound(Key{user, std::string()}); it != all_.end() && it->first.first == user; ++it) {
        ++own;
        if (oldest == all_.end() || it->second < oldest->second) oldest = it;
    }
    // The user's oldest entry is erased to make room for the new one, so the total stays the same.
    if (own >= kPerUser) {
        all_.erase(oldest);
        return true;
    }
    if (all_.size() >= kTotal && now >= nextSweep_) {
        nextSweep_ = now + kRefreshAfter;
        std::erase_if(all_, [&](const auto &entry) { return lapsed(entry.second, now); });
    }
    // Clearing fullTold_ lets the next time the set is full be logged again.
    if (all_.size() < kTotal) {
        fullTold_ = false;
        return true;
    }
    if (!fullTold_)
        logWarning("The print server remembers " + std::to_string(kTotal) +
                   " users' workstations, as many as it keeps: an address where a user logs in for the first time "
                   "is not remembered as its workstation (failed log-ins from elsewhere slow that user there) until "
                   "some lapse; " + user + " from a new address is the first");
    fullTold_ = true;
    return false;
}

// Writes every change made while the last write ran as one; ends, once
// nothing is pending, when this is being destroyed.
void Workstations::writer() {
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
        changed_.wait(lock, [&] { return stop_ || wanted_ > triedUpTo_; });
        // On stop with nothing pending it returns; with changes pending, one more write is made
        // first.
        if (wanted_ == triedUpTo_) return;
        const uint64_t upTo = wanted_;
        const std::string text = encode(all_);
        lock.unlock();
        const bool ok = writeFileAtomic(file_, text, 0600);
        const int error = errno;
        lock.lock();
        // One write covers every change up to upTo. Changes made during the write raise wanted_
        // again and cause another loop.
        triedUpTo_ = upTo;
        if (ok) savedUpTo_ = upTo;
        if (!ok && !failing_)
            logWarning(file_ + " could not be written (" + std::strerror(error) +
                       "): users' workstations made since are remembered only until the server stops");
        if (ok && failing_) logWarning(file_ + " is written again: every workstation remembered is in it");
        // failing_ only changes on a transition, so each failure, and each recovery after it, is
        // logged once.
        failing_ = !ok;
        tried_.notify_all();
    }
}

}  // namespace cv::server
