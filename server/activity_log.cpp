#include "server/activity_log.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "CorvantaLIB.h"
#include "cv_log.h"
#include "platform/clock.h"
#include "platform/event_log.h"
#include "platform/own_files.h"
#include "platform/paths.h"

namespace cv::server {
namespace {

std::mutex gTimingMutex;
ActivityLog::Timing gTiming;
std::function<void(ActivityLog::Landing)> gLandedHook;  // under gTimingMutex

// The library's code and its text; its texts never change, so it may be
// asked without the lock as well.
std::string described(uint16_t rc) {
    const char *text = CVGetErrDesc(rc);
    return std::to_string(rc) + " " + (text ? text : "");
}

// A wait until `by` in the library's terms: -1 for none, else the
// milliseconds left (0: one try).
int32_t waitMsUntil(ActivityLog::Clock::time_point by) {
    if (by == ActivityLog::Clock::time_point::max()) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(by - ActivityLog::Clock::now()).count();
    return static_cast<int32_t>(std::clamp<int64_t>(left, 0, INT32_MAX));
}

// Now, as the log stamps a record.
std::string stampNow() {
    const LocalTime t = localNow();
    char buf[48];
    std::snprintf(buf, sizeof buf, "%4.4d/%2.2d/%2.2d|%2.2d:%2.2d:%2.2d", t.year % 10000, t.month % 100, t.day % 100,
                  t.hour % 100, t.minute % 100, t.second % 100);
    return buf;
}

std::string whatOf(const PendingRecord &r) { return r.verb + " for " + r.user; }

std::string lateSummary(const std::string &what, long more, const std::string &at, const std::string &last) {
    return "The activity log has not taken " + std::to_string(more) +
           (more == 1 ? " more record of " : " more records of ") + what + " of the minute " + at +
           " in time (the last: " + last + "): they are kept until the log takes them";
}

// How the event log names the log's state when it refuses a print: a log
// whose files another reader or writer holds is busy, not broken.
std::string refusingState(bool busy) {
    return busy ? "The activity log is busy: " : "The activity log cannot take records: ";
}

std::string prints(bool busy, const std::string &what, long more, const std::string &at, const std::string &last) {
    return refusingState(busy) + std::to_string(more) + (more == 1 ? " more print of " : " more prints of ") + what +
           " refused in the minute " + at + " (the last: " + last + ")";
}

std::string printsSummary(const std::string &what, long more, const std::string &at, const std::string &last) {
    return prints(false, what, more, at, last);
}

std::string busyPrintsSummary(const std::string &what, long more, const std::string &at, const std::string &last) {
    return prints(true, what, more, at, last);
}

ActivityLog::Calls libraryCallsFor(ActivityLog::Calls calls) {
    if (!calls.canWrite) calls.canWrite = CVLogCanWrite;
    if (!calls.write) {
        if (!calls.count)
            calls.count = [](const std::string &month, int32_t waitMs, uint32_t *count) {
                return CVLogCountWithin(month.c_str(), count, waitMs);
            };
        calls.write = [](const PendingRecord &r, int32_t waitMs, bool late, uint32_t *monthCount) {
            if (r.after)
                return CVLogWriteOnceWithin(r.user.c_str(), r.code.c_str(), r.text.c_str(), r.stamp.c_str(), *r.after,
                                            waitMs, monthCount);
            return late ? CVLogWriteStampedWithin(r.user.c_str(), r.code.c_str(), r.text.c_str(), r.stamp.c_str(), waitMs)
                        : CVLogWriteWithin(r.user.c_str(), r.code.c_str(), r.text.c_str(), waitMs);
        };
    }
    return calls;
}

// The library's "Log malformed": a record the log refuses whatever its
// files, for its stamp.
constexpr uint16_t kLogRefusesTheRecord = 62;

// A write's count of its month not told.
constexpr uint32_t kNoCount = UINT32_MAX;

// A record as the refused file keeps it: no count, of the log's month or
// of the file, is its own there.
PendingRecord asRefused(PendingRecord r) {
    r.after.reset();
    r.refusedAfter.reset();
    return r;
}

// Whether r was set aside already: it is among the refused file's records
// (kept) after the count taken before it joined them.
bool setAsideAlready(const PendingRecord &r, const std::vector<PendingRecord> &kept) {
    if (!r.refusedAfter) return false;
    const auto from = static_cast<std::ptrdiff_t>(std::min<size_t>(*r.refusedAfter, kept.size()));
    return std::find(kept.begin() + from, kept.end(), asRefused(r)) != kept.end();
}

// The records of the refused file at path into *kept (none when it is not
// there, or when what stood there, not the server's own, was set aside);
// false, with why, when they cannot be known.
bool readRefused(const std::string &path, std::vector<PendingRecord> *kept, std::string *why) {
    kept->clear();
    if (path.empty()) return false;
    std::string told;
    bool stuck = false;
    const int fd = openOwnFile(path, O_RDONLY, true, &told, &stuck);
    const int error = errno;
    if (!told.empty()) logWarning(told);
    if (fd >= 0) {
        std::string text;
        const bool read = readOpenFile(fd, &text);
        if (read) *kept = decodePendingRecords(text).records;
        else *why = std::strerror(errno);
        ::close(fd);
        return read;
    }
    if (stuck || (error != ENOENT && told.find(": it is not trusted") == std::string::npos)) {
        // What it keeps is not lost to a file of this record alone.
        *why = stuck ? "something not the server's own stands there" : std::strerror(error);
        return false;
    }
    return true;
}

void landing(ActivityLog::Landing what) {
    std::lock_guard<std::mutex> hookLock(gTimingMutex);
    if (gLandedHook) gLandedHook(what);
}

ActivityLog::Timing timingNow() {
    std::lock_guard<std::mutex> lock(gTimingMutex);
    return gTiming;
}

}  // namespace

void ActivityLog::setTimingForTesting(Timing timing) {
    std::lock_guard<std::mutex> lock(gTimingMutex);
    gTiming = timing;
}

void ActivityLog::setLandedHookForTesting(std::function<void(Landing)> hook) {
    std::lock_guard<std::mutex> lock(gTimingMutex);
    gLandedHook = std::move(hook);
}

ActivityLog::ActivityLog(std::string pendingFile, Calls calls)
    : pendingFile_(std::move(pendingFile)),
      refusedFile_(pendingFile_.empty() ? std::string() : pendingFile_ + ".refused"),
      calls_(libraryCallsFor(std::move(calls))),
      timing_(timingNow()),
      lateRecords_(lateSummary),
      refusedPrints_(printsSummary),
      busyPrints_(busyPrintsSummary) {
    load();
    const uint16_t rc = calls_.canWrite(kLogCheckWaitMs);
    if (rc != 0) {
        std::lock_guard<std::mutex> lock(m_);
        refusedLocked();
        logWarning(refusingState(busy(rc)) + "prints are refused until it can (" + described(rc) + ")");
    }
    writer_ = std::thread([this] { writer(); });
}

ActivityLog::~ActivityLog() { finish(); }

void ActivityLog::load() {
    if (pendingFile_.empty()) return;
    // Records owed are written into the log as this server's own, with the
    // stamps, users and texts they name: only a file the server wrote
    // itself, for itself alone, is taken; anything else there is set aside
    // unread (platform/own_files.h).
    std::string text, told;
    bool stuck = false;
    const int fd = openOwnFile(pendingFile_, O_RDONLY, true, &told, &stuck);
    if (fd < 0) {
        if (told.find(": it is not trusted") != std::string::npos)
            logWarning(told + "; the records it holds are not written");
        else if (errno != ENOENT)
            logWarning(pendingFile_ + " could not be read (" + std::strerror(errno) +
                       "): the records it keeps are not written; the file is left as it is");
        return;
    }
    const bool read = readOpenFile(fd, &text);
    const int error = errno;
    ::close(fd);
    if (!read) {
        logWarning(pendingFile_ + " could not be read (" + std::strerror(error) +
                   "): the records it keeps are not written; the file is left as it is");
        return;
    }
    const DecodedPendingRecords decoded = decodePendingRecords(text);
    // A record the log refused for good and that was set aside before the
    // stop, the pending file not rewritten after: it is owed no more.
    std::vector<PendingRecord> owed = decoded.records, setAsideBefore;
    if (std::any_of(owed.begin(), owed.end(), [](const PendingRecord &r) { return r.refusedAfter.has_value(); })) {
        std::vector<PendingRecord> kept;
        std::string why;
        if (readRefused(refusedFile_, &kept, &why)) {
            for (auto it = owed.begin(); it != owed.end();) {
                if (!setAsideAlready(*it, kept)) {
                    ++it;
                    continue;
                }
                setAsideBefore.push_back(*it);
                it = owed.erase(it);
            }
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_);
        for (const PendingRecord &r : owed)
            owed_.push_back(Owed{++lastTicket_, r, Clock::now(), true});
        // The file read is the file wanted: rewritten once it changes.
        fileWanted_ = true;
        ++version_;
    }
    if (!decoded.damagedLines.empty()) {
        const std::string aside = pendingFile_ + ".damaged";
        const bool setAside = ::rename(pendingFile_.c_str(), aside.c_str()) == 0;
        logWarning(pendingFile_ + " is damaged (line " + std::to_string(decoded.damagedLines.front()) +
                   (decoded.damagedLines.size() > 1
                        ? " and " + std::to_string(decoded.damagedLines.size() - 1) + " more"
                        : std::string()) +
                   "): its " + std::to_string(decoded.records.size()) +
                   (decoded.records.size() == 1 ? " readable record is" : " readable records are") +
                   " written as before; " +
                   (setAside ? "the file is kept as " + aside : "it could not be set aside, and is replaced"));
    }
    for (const PendingRecord &r : setAsideBefore)
        logNotice("The activity log refuses the record of " + whatOf(r) + " of " + r.stamp + " for good: it was kept in " +
                  refusedFile_ + " before the server stopped, and is not tried again");
    if (!owed.empty())
        logNotice("The activity log owes " + std::to_string(owed.size()) + (owed.size() == 1 ? " record" : " records") +
                  " kept in " + pendingFile_ + ": they are written before any other");
    keep();
}

ActivityLog::Ticket ActivityLog::owe(std::string_view verb, const std::string &user, const char *code,
                                     const std::string &text) {
    Owed r{0, PendingRecord{stampNow(), std::string(verb), user, code ? code : "", text, std::nullopt}, Clock::now(), false};
    std::unique_lock<std::mutex> lock(m_);
    const Ticket ticket = r.ticket = ++lastTicket_;
    // Once the writer has ended, a record owed goes straight to the file.
    r.late = finished_;
    fileWanted_ = fileWanted_ || finished_;
    owed_.push_back(std::move(r));
    ++version_;
    changed_.notify_all();
    if (!finished_) return ticket;
    lock.unlock();
    keep();
    return ticket;
}

ActivityLog::Ticket ActivityLog::lastTicket() const {
    std::lock_guard<std::mutex> lock(m_);
    return lastTicket_;
}

bool ActivityLog::taken(Ticket ticket, Clock::time_point by) {
    if (ticket == 0) return true;
    {
        std::unique_lock<std::mutex> lock(m_);
        auto done = [&] { return takenUpTo_ >= ticket; };
        if (by == Clock::time_point::max()) landed_.wait(lock, done);
        else if (landed_.wait_until(lock, by, done)) return true;
        if (done()) return true;
        for (Owed &r : owed_) {
            if (r.ticket == ticket) {
                lateLocked(r, lastCause_.empty() ? described(kLogFilesHeld) : lastCause_);
                break;
            }
        }
    }
    keep();
    return false;
}

size_t ActivityLog::owed() const {
    std::lock_guard<std::mutex> lock(m_);
    return owed_.size();
}

uint16_t ActivityLog::check(Clock::time_point by) {
    uint64_t startedAt = 0;
    {
        std::lock_guard<std::mutex> lock(m_);
        startedAt = refusals_;
    }
    const uint16_t rc =
        calls_.canWrite(waitMsUntil(std::min(by, Clock::now() + std::chrono::milliseconds(kLogCheckWaitMs))));
    std::lock_guard<std::mutex> lock(m_);
    if (rc != 0) {
        refusedLocked();
        return rc;
    }
    soundLocked(startedAt);
    // The writer need not wait out its pause to find so.
    retryAt_ = Clock::time_point();
    changed_.notify_all();
    return 0;
}

void ActivityLog::refusePrint(std::string_view verb, const std::string &user, uint16_t rc) {
    const std::string cause = described(rc);
    const std::string what = std::string(verb) + " for " + user;
    (busy(rc) ? busyPrints_ : refusedPrints_)
        .note(what, refusingState(busy(rc)) + "print " + what + " refused, nothing printed (" + cause + ")", cause,
              cause);
}

void ActivityLog::soundLocked(uint64_t startedAt) {
    // A refusal found since this check or write began stands: the log
    // refused after what found it sound.
    if (!refusing_ || refusals_ != startedAt) return;
    refusing_ = false;
    logNotice("The activity log takes records again: prints go to their printers");
}

void ActivityLog::refusedLocked() {
    refusing_ = true;
    ++refusals_;
}

void ActivityLog::lateLocked(Owed &r, const std::string &cause) {
    if (r.late) return;
    r.late = true;
    fileWanted_ = true;
    ++version_;
    const std::string what = whatOf(r.record);
    lateRecords_.note(what,
                      "The activity log has not taken the record of " + what + " (" + cause +
                          "): it is kept until the log takes it",
                      cause);
}

void ActivityLog::landedLocked(const Owed &r, bool took) {
    if (took && r.late) {
        if (lateLanded_ == 0) firstLateLanded_ = r.record;
        ++lateLanded_;
    }
    if (lateLanded_ == 0 || std::any_of(owed_.begin(), owed_.end(), [](const Owed &o) { return o.late; })) return;
    const std::string first = whatOf(firstLateLanded_) + " of " + firstLateLanded_.stamp;
    logNotice(lateLanded_ == 1 ? "The activity log took the late record of " + first
                               : "The activity log took " + std::to_string(lateLanded_) + " late records, the first of " +
                                     first);
    lateLanded_ = 0;
}

uint16_t ActivityLog::countFrontLocked(std::unique_lock<std::mutex> &lock, int32_t waitMs) {
    if (!calls_.count || owed_.front().record.after) return 0;
    const std::string month = monthOfStamp(owed_.front().record.stamp);
    uint32_t count = 0;
    if (!keptMonth_.empty() && month == keptMonth_) {
        count = keptCount_;
    } else {
        lock.unlock();
        uint16_t rc = calls_.count(month, waitMs, &count);
        lock.lock();
        if (rc == 0) {
            keptMonth_ = month;
            keptCount_ = count;
        }
        // The count only spares the write a look at the month's older
        // records: none (0) is always true, and a log that cannot be
        // counted is told by the write that follows.
        if (rc != 0 && rc != kLogFilesHeld && rc != kLogRefusesTheRecord) rc = 0, count = 0;
        if (rc != 0) return rc;
    }
    owed_.front().record.after = count;
    // The pending file holds the count before the write it guards.
    ++version_;
    return 0;
}

uint16_t ActivityLog::writeFrontLocked(std::unique_lock<std::mutex> &lock, int32_t waitMs) {
    const PendingRecord record = owed_.front().record;
    const bool late = owed_.front().late;
    uint32_t monthCount = kNoCount;
    lock.unlock();
    const uint16_t rc = calls_.write(record, waitMs, late, &monthCount);
    lock.lock();
    if (rc == 0 && record.after && monthCount != kNoCount) {
        // As of this write, under its hold of the month: the next record's
        // count, since no other writes the log.
        keptMonth_ = monthOfStamp(record.stamp);
        keptCount_ = monthCount;
    } else if (rc != kLogFilesHeld && rc != kLogRefusesTheRecord) {
        // A write that failed may have changed the month all the same
        // (held files and a refused stamp write nothing).
        keptMonth_.clear();
    }
    return rc;
}

void ActivityLog::refuseForGoodLocked(std::unique_lock<std::mutex> &lock, uint16_t rc) {
    // Kept beside the pending file, in its form, after those refused before.
    std::vector<PendingRecord> kept;
    std::string why;
    lock.unlock();
    const bool readable = readRefused(refusedFile_, &kept, &why);
    lock.lock();
    // The refused file is counted before the record joins it, and the
    // count is on file with the record first: a start after a stop before
    // the pending file's rewrite finds it there and adds it no more.  A
    // count of its own: the month's, taken before its write, is no count
    // of the refused file.
    if (readable && !owed_.front().record.refusedAfter) {
        owed_.front().record.refusedAfter = static_cast<uint32_t>(kept.size());
        ++version_;
        if (fileWanted_) {
            lock.unlock();
            keep();
            lock.lock();
        }
    }
    const Owed refused = std::move(owed_.front());
    owed_.pop_front();
    takenUpTo_ = refused.ticket;
    ++version_;
    landed_.notify_all();
    lock.unlock();
    const bool keptBefore = readable && setAsideAlready(refused.record, kept);
    bool ok = readable;
    if (readable && !keptBefore) {
        kept.push_back(asRefused(refused.record));
        ok = writeFileAtomic(refusedFile_, encodePendingRecords(kept), FileSharing{0600, {}}, &why);
    }
    const PendingRecord &r = refused.record;
    // Told when it was set aside, before a stop.
    if (!keptBefore)
        logWarning("The activity log refuses the record of " + whatOf(r) + " of " + r.stamp + " for good (" +
                   described(rc) + "): " +
                   (ok ? "it is kept in " + refusedFile_ + " and not tried again"
                       : "it is not tried again, and could not be kept" +
                             (why.empty() ? std::string() : " (" + why + ")") + ": code " + r.code + ", text \"" +
                             r.text + "\""));
    if (ok) landing(Landing::kSetAside);
    lock.lock();
    // Not taken: only the late records taken before it may now be told.
    landedLocked(refused, false);
}

// One record at a time, the oldest first; a record that the log did not
// take is tried again, at once when its files were held, after a pause
// when the log refused it, and never when it refused it for good.  Before
// its first try it takes its month's count (countFrontLocked: the count
// kept, or the month counted).  The pending file
// is brought up to date before each try while it is wanted.
void ActivityLog::writer() {
    std::unique_lock<std::mutex> lock(m_);
    // A try that failed with rc, begun at `tried`.
    auto failed = [&](uint16_t rc, Clock::time_point tried) {
        Owed &front = owed_.front();
        lastCause_ = described(rc);
        // Files held: tried again once the try's wait is over (at once, as
        // a try waits for them so long).
        retryAt_ = tried + timing_.tryWait;
        if (rc != kLogFilesHeld) {
            refusedLocked();
            retryAt_ = Clock::now() + timing_.retryPause;
        }
        if (rc != kLogFilesHeld || Clock::now() - front.owedAt >= timing_.recordWait) lateLocked(front, lastCause_);
    };
    for (;;) {
        if (stopping_) return;
        if (owed_.empty()) {
            changed_.wait(lock, [&] { return stopping_ || !owed_.empty(); });
            continue;
        }
        if (fileWanted_ && triedVersion_ != version_) {
            lock.unlock();
            keep();
            lock.lock();
            continue;
        }
        if (Clock::now() < retryAt_) {
            const Clock::time_point until = retryAt_;
            changed_.wait_until(lock, until, [&] { return stopping_ || retryAt_ != until; });
            continue;
        }
        if (calls_.count && !owed_.front().record.after) {
            const Clock::time_point tried = Clock::now();
            const uint16_t rc = countFrontLocked(lock, static_cast<int32_t>(timing_.tryWait.count()));
            if (rc == kLogRefusesTheRecord) refuseForGoodLocked(lock, rc);
            else if (rc != 0) failed(rc, tried);
            // Counted: the pending file takes the count first.
            continue;
        }
        const uint64_t startedAt = refusals_;
        const Clock::time_point tried = Clock::now();
        const uint16_t rc = writeFrontLocked(lock, static_cast<int32_t>(timing_.tryWait.count()));
        if (rc == kLogRefusesTheRecord) {
            refuseForGoodLocked(lock, rc);
            continue;
        }
        if (rc != 0) {
            failed(rc, tried);
            continue;
        }
        landing(Landing::kTaken);
        const Owed landed = std::move(owed_.front());
        owed_.pop_front();
        takenUpTo_ = landed.ticket;
        ++version_;
        lastCause_.clear();
        soundLocked(startedAt);
        landedLocked(landed);
        landed_.notify_all();
        if (fileWanted_) {
            lock.unlock();
            keep();
            lock.lock();
        }
    }
}

void ActivityLog::keep() {
    if (pendingFile_.empty()) {
        std::lock_guard<std::mutex> lock(m_);
        triedVersion_ = version_;
        return;
    }
    std::lock_guard<std::mutex> file(fileMutex_);
    std::vector<PendingRecord> records;
    uint64_t version = 0;
    {
        std::lock_guard<std::mutex> lock(m_);
        version = version_;
        if (!fileWanted_) {
            triedVersion_ = version;
            return;
        }
        for (const Owed &r : owed_) records.push_back(r.record);
    }
    if (version == keptVersion_ && !fileFailing_) return;
    bool ok = false;
    if (records.empty()) ok = ::unlink(pendingFile_.c_str()) == 0 || errno == ENOENT;
    else ok = writeFileAtomic(pendingFile_, encodePendingRecords(records), 0600);
    const int error = errno;
    keptVersion_ = version;
    {
        std::lock_guard<std::mutex> lock(m_);
        triedVersion_ = std::max(triedVersion_, version);
        if (ok && records.empty() && version_ == version) fileWanted_ = false;
    }
    if (!ok && !fileFailing_)
        logWarning(pendingFile_ + " could not be written (" + std::strerror(error) +
                   "): records owed are kept in memory only until the server stops");
    if (ok && fileFailing_) logNotice(pendingFile_ + " is written again: it holds every record owed");
    fileFailing_ = !ok;
}

void ActivityLog::finish() {
    {
        std::lock_guard<std::mutex> lock(m_);
        if (finished_) return;
        finished_ = true;
        stopping_ = true;
    }
    changed_.notify_all();
    if (writer_.joinable()) writer_.join();
    const Clock::time_point end = Clock::now() + timing_.stopWait;
    std::unique_lock<std::mutex> lock(m_);
    while (!owed_.empty()) {
        if (calls_.count && !owed_.front().record.after) {
            const uint16_t rc = countFrontLocked(lock, waitMsUntil(end));
            if (rc == kLogRefusesTheRecord) {
                refuseForGoodLocked(lock, rc);
                continue;
            }
            if (rc != 0) break;
            // A record on file holds its count there before its write.
            if (owed_.front().late && fileWanted_) {
                lock.unlock();
                keep();
                lock.lock();
            }
        }
        const uint16_t rc = writeFrontLocked(lock, waitMsUntil(end));
        if (rc == kLogRefusesTheRecord) {
            refuseForGoodLocked(lock, rc);
            continue;
        }
        if (rc != 0) break;
        const Owed landed = std::move(owed_.front());
        owed_.pop_front();
        takenUpTo_ = landed.ticket;
        ++version_;
        landedLocked(landed);
    }
    landed_.notify_all();
    const size_t left = owed_.size();
    if (left > 0) {
        for (Owed &r : owed_) r.late = true;
        fileWanted_ = true;
        ++version_;
    }
    lock.unlock();
    keep();
    lateRecords_.finish();
    refusedPrints_.finish();
    busyPrints_.finish();
    if (left == 0) return;
    const std::string records = std::to_string(left) + (left == 1 ? " record" : " records");
    logWarning("The activity log did not take " + records + " before the server stopped: " +
               (pendingFile_.empty() ? std::string("they are lost")
                                     : (left == 1 ? "it is kept in " : "they are kept in ") + pendingFile_ +
                                           " and written at its next start"));
}

}  // namespace cv::server
