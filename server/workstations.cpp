#include "server/workstations.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/str_funcs.h"
#include "platform/event_log.h"
#include "platform/paths.h"

namespace cv::server {
namespace {

// A file of kBound lines is far below this; a larger one is not ours.
constexpr off_t kLargestFile = 8 << 20;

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
        if (seconds.empty() || r.ec != std::errc() || r.ptr != seconds.data() + seconds.size() || s < 0 ||
            !plainField(peer) || !plainField(user) || !isValidUserId(user))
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
    struct stat st {};
    if (::stat(file_.c_str(), &st) != 0 && errno == ENOENT) {
        saving_ = true;
        return;
    }
    std::string text;
    if (!readFile(file_, &text)) {
        logWarning(file_ + " could not be read (" + std::strerror(errno) +
                   "): no workstation of a user is remembered, and until the server stops only its log-ins "
                   "from now on make one; the file is left as it is");
        return;
    }
    saving_ = true;
    size_t badLine = 0;
    std::map<Key, Stamp> read;
    if (text.size() > static_cast<size_t>(kLargestFile) || !decode(text, &read, &badLine)) {
        const std::string aside = file_ + ".damaged";
        const bool setAside = ::rename(file_.c_str(), aside.c_str()) == 0;
        logWarning(file_ + " is damaged (" +
                   (text.size() > static_cast<size_t>(kLargestFile) ? std::string("too large")
                                                                     : "line " + std::to_string(badLine)) +
                   "): no workstation of a user is remembered; " +
                   (setAside ? "the file is kept as " + aside : "it could not be set aside, and is replaced"));
        return;
    }
    for (auto &[key, stamp] : read) {
        if (stamp > now) stamp = now;
        if (!lapsed(stamp, now)) all_.emplace(key, stamp);
    }
    bound();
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
    auto [it, made] = all_.try_emplace({user, peer}, now);
    if (!made) {
        const Stamp before = std::exchange(it->second, now);
        made = lapsed(before, now);
        // Moved in memory only, until the stamp on file would be an hour
        // behind (or the clock went back).
        if (!made && now >= before && now - before < kRefreshAfter) {
            it->second = before;
            return 0;
        }
    }
    if (made) bound();
    if (!saving_) return 0;
    ++wanted_;
    changed_.notify_all();
    return made ? wanted_ : 0;
}

bool Workstations::waitSaved(uint64_t save) {
    if (save == 0) return true;
    std::unique_lock<std::mutex> lock(m_);
    tried_.wait_for(lock, kSaveWait, [&] { return triedUpTo_ >= save; });
    return savedUpTo_ >= save;
}

void Workstations::bound() {
    if (all_.size() <= kBound) return;
    using It = std::map<Key, Stamp>::iterator;
    std::vector<It> each;
    each.reserve(all_.size());
    for (auto it = all_.begin(); it != all_.end(); ++it) each.push_back(it);
    const size_t excess = all_.size() - kBound * 3 / 4;
    std::nth_element(each.begin(), each.begin() + static_cast<std::ptrdiff_t>(excess), each.end(),
                     [](It a, It b) { return a->second < b->second; });
    for (size_t i = 0; i < excess; ++i) all_.erase(each[i]);
}

// Writes every change made while the last write ran as one; ends, once
// nothing is pending, when this is being destroyed.
void Workstations::writer() {
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
        changed_.wait(lock, [&] { return stop_ || wanted_ > triedUpTo_; });
        if (wanted_ == triedUpTo_) return;
        const uint64_t upTo = wanted_;
        const std::string text = encode(all_);
        lock.unlock();
        const bool ok = writeFileAtomic(file_, text, 0600);
        const int error = errno;
        lock.lock();
        triedUpTo_ = upTo;
        if (ok) savedUpTo_ = upTo;
        if (!ok && !failing_)
            logWarning(file_ + " could not be written (" + std::strerror(error) +
                       "): users' workstations made since are remembered only until the server stops");
        if (ok && failing_) logWarning(file_ + " is written again: every workstation remembered is in it");
        failing_ = !ok;
        tried_.notify_all();
    }
}

}  // namespace cv::server
