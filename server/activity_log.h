#pragma once
// The server's writes to the activity log (the library's monthly logs), and
// what the server guarantees of them.
//
// Guarantee: no record of a request that was answered is ever dropped.
// Every record is owed from the moment its request has done its work
// (owe), and is kept until the log takes it: in memory, and, once it is
// late, in the pending file (pending_records.h), which the next start
// writes first.  Records reach the log in the order they were owed,
// written by this object's own writer thread, never by a request's
// thread: so nobody waits for the log's files under the library lock.  A
// record is stamped with the time it was owed, so that the label audit
// shows a label kept across a stop at the time it went out; before its
// first write, the records of its month are counted, and the count kept
// with it (pending_records.h): its write looks for it after them first
// (CVLogWriteOnceWithin), so that no record is written twice.  The server
// is its log's only writer: the writer counts a month once, after a start
// or when its records' month changes, then keeps the count each write
// tells back; a write that failed otherwise than on held files, or that
// told no count, leaves it unsure, and the next record counts again.
//
// A request waits for its own record off the library lock (taken), for
// Timing::recordWait at most: a print from its printer's answer on, and
// never past its reply's deadline (kPrintReplyAfterAnswerMs after its
// answer wait, or its early reply's, library_lock.h).  So a print answered
// ACK or 707 ("Label may have printed") has its record in the log's files
// before its reply leaves, unless the files are held by others (a reader,
// other writers) or refuse records past that wait; then its record is in
// the pending file before the reply leaves, and lands in the log once the
// log takes it: a reader holding the log's index delays a print's reply
// by that wait, never to the end of the client's.  A
// server killed at any moment (SIGKILL) thus loses no record of a label an
// operator was told went out.  A stop writes what is owed for at most
// Timing::stopWait and keeps the rest in the pending file.  (Files are not
// flushed to the disk: a crash of the machine itself may still lose the
// last records, as it may the label's other traces.)  A stop between a
// record's landing and the pending file's rewrite leaves it on file with
// its count: the next start finds it in the log and writes it no more.
//
// The pending file is taken only when it is the server's own, for its
// owner alone (mode 0600): anything else there (a link, a pipe, a file of
// another account or open to the group) is set aside unread as
// "cvprintserver.pendinglog.untrusted" and told (platform/own_files.h).
// One that cannot be read is told and left as it is; one that is damaged
// is set aside as "cvprintserver.pendinglog.damaged" and told, and its
// readable records are owed as before.  A record the log refuses for good
// (62 "Log malformed": a stamp of no date) is not tried again ahead of the
// others: it is kept in "cvprintserver.pendinglog.refused" (the same
// form) and told, and the records behind it go on.  It is moved once: as
// with the log, the records of the refused file are counted first and the
// count kept with the record in the pending file (a count of its own,
// apart from the month's: pending_records.h), and the record is added only
// when it is not among those after the count; so a stop between its
// setting aside and the pending file's rewrite neither keeps nor tells it
// twice, and of two records alike both are kept.  The next start finds
// such a record in the refused file, owes it no more and says where it is.
//
// No label goes to its printer unless the log takes records just before:
// every print first checks the month's files (check: CVLogCanWrite, the
// write's own steps short of the record, some 40 us against a label's
// seconds: bench/log_check_bench.cpp), before the library lock is waited
// for, and is refused,
// unsent, with 709 when they do not take one: a log folder broken while the
// server runs, or a new month whose files cannot be made, stops the first
// print already.  Prints resume by themselves once the log is repaired.
// A log whose files are only held by another reader or writer past the
// check's wait is busy, not broken (busy): such a print is refused with
// 710, which asks the operator to try again, not to call for a repair.
//
// The event log tells (by verb and user once a minute, then as a count,
// once_a_minute.h; a refusal by its cause too, so a changed cause is told
// at once):
//   at start    "The activity log cannot take records: prints are refused
//               until it can (45 Log index file create failed)"
//   late        "The activity log has not taken the record of PAB for ADMIN
//               (42 Log index file locked): it is kept until the log takes
//               it"
//   a refusal   "The activity log cannot take records: print PAB for ADMIN
//               refused, nothing printed (45 Log index file create
//               failed)"; while its files are held by another reader or
//               writer (busy), "The activity log is busy: ..." in its
//               place, at start too
//   repaired    "The activity log takes records again: prints go to their
//               printers" (a notice); a check started before the refusal it
//               would clear clears nothing
//   landed      "The activity log took the late record of PAB for ADMIN of
//               2026/12/15|22:40:01" (a notice, once no late record is
//               owed; or "took 3 late records, the first of ...")
//   for good    "The activity log refuses the record of PAB for ADMIN of
//               2026/1x/15|22:40:01 for good (62 Log malformed): it is kept
//               in .../cvprintserver.pendinglog.refused and not tried again"
//   set aside   "The activity log refuses the record of PAB for ADMIN of
//   before a    2026/11/20|25:00:00 for good: it was kept in
//   stop        .../cvprintserver.pendinglog.refused before the server
//               stopped, and is not tried again" (a notice, at start)
//   stop        "The activity log did not take 2 records before the server
//               stopped: they are kept in ... and written at its next start"
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "server/once_a_minute.h"
#include "server/pending_records.h"

namespace cv::server {

// How long a print's check of the log waits for the log's files, at most.
inline constexpr int kLogCheckWaitMs = 1000;
// The library's "Log index file locked": the month's files stayed held by
// other writers or readers.
inline constexpr uint16_t kLogFilesHeld = 42;

class ActivityLog {
public:
    using Clock = std::chrono::steady_clock;

    struct Timing {
        // The writer's one try waits for the log's files this long; it
        // tries again at once when they were held.
        std::chrono::milliseconds tryWait{250};
        // After a try the log refused (not for held files).
        std::chrono::milliseconds retryPause{500};
        // A reply of a verb other than a print waits for its record so long.
        std::chrono::milliseconds recordWait{2000};
        // A stop writes what is owed so long, and keeps the rest.
        std::chrono::milliseconds stopWait{2000};
    };
    // The timing of every ActivityLog made from now on (tests).
    static void setTimingForTesting(Timing timing);
    // Called by the writer right after the log took a record, or one the log
    // refuses for good was set aside, before the pending file is brought up
    // to date (a test stops the process there).
    enum class Landing { kTaken, kSetAside };
    static void setLandedHookForTesting(std::function<void(Landing)> hook);

    // The library's calls this makes (a test may stand in for them); each
    // left empty is the library's: CVLogCanWrite; for a record counted
    // (PendingRecord::after) CVLogWriteOnceWithin with the stamp it was
    // owed with, else CVLogWriteWithin, or for a record late
    // CVLogWriteStampedWithin with that stamp; CVLogCountWithin (only where
    // write is the library's too, or a stand-in's count is given).  A write
    // that took its record sets *monthCount, when it can, to the records
    // its month then holds.
    struct Calls {
        std::function<uint16_t(int32_t waitMs)> canWrite;
        std::function<uint16_t(const PendingRecord &record, int32_t waitMs, bool late, uint32_t *monthCount)> write;
        std::function<uint16_t(const std::string &month, int32_t waitMs, uint32_t *count)> count = nullptr;
    };

    // pendingFile: where records owed outlast a stop ("": nowhere); its
    // records are owed first.  Checks whether the log takes records: call
    // with the library open.
    ActivityLog(std::string pendingFile, Calls calls);
    explicit ActivityLog(std::string pendingFile) : ActivityLog(std::move(pendingFile), Calls()) {}
    // finish(), unless done.
    ~ActivityLog();
    ActivityLog(const ActivityLog &) = delete;
    ActivityLog &operator=(const ActivityLog &) = delete;

    using Ticket = uint64_t;  // 0: no record
    // Owes one record of `verb` by `user` under the activity code, stamped
    // now; never waits for the log's files.  Needs no library lock.
    Ticket owe(std::string_view verb, const std::string &user, const char *code, const std::string &text);
    // Waits until the log has taken the record, or until `by`: true when
    // taken.  A record not taken then is late: kept in the pending file
    // before this returns, and told.
    bool taken(Ticket ticket, Clock::time_point by);
    // The same until Timing::recordWait from now, or `latest` if sooner.
    bool takenWithin(Ticket ticket, Clock::time_point latest = Clock::time_point::max()) {
        return taken(ticket, std::min(latest, Clock::now() + timing_.recordWait));
    }

    // Whether a refusal of check or of a write (the library's code) is a
    // busy log, whose files another reader or writer held past the wait,
    // rather than a broken one: the files cannot be made or written.
    static bool busy(uint16_t rc) { return rc == kLogFilesHeld; }

    // Whether the month's files take a record now, waiting for them until
    // `by` and kLogCheckWaitMs at most: 0, or the library's code.  Needs no
    // library lock.
    uint16_t check(Clock::time_point by);
    // Tells that a print of `verb` by `user` was refused for check's rc.
    void refusePrint(std::string_view verb, const std::string &user, uint16_t rc);

    // Writes the counts of the minutes that have ended.
    void flush() {
        lateRecords_.flush();
        refusedPrints_.flush();
        busyPrints_.flush();
    }
    // Ends the writer, writes what is owed for Timing::stopWait and keeps
    // the rest in the pending file.  Call before the library closes.
    void finish();

    // The ticket of the last record owed so far.
    Ticket lastTicket() const;
    // Records owed and not taken yet (tests, benchmarks).
    size_t owed() const;

private:
    struct Owed {
        Ticket ticket;
        PendingRecord record;
        Clock::time_point owedAt;
        bool late = false;  // told, and wanted in the pending file
    };

    void load();
    void writer();
    // Makes the pending file hold what is owed (none: no file).
    void keep();
    // Under m_: the log took a record, or a check found it would, after
    // `startedAt` refusals.
    void soundLocked(uint64_t startedAt);
    void refusedLocked();
    // Under m_: r is late for `cause`; told once.
    void lateLocked(Owed &r, const std::string &cause);
    // Under m_: r was taken (took), or set aside; tells the late records
    // taken once none is owed.
    void landedLocked(const Owed &r, bool took = true);
    // Under m_ (let go meanwhile): the front record, refused by the log for
    // good (rc), is taken from those owed, kept in refusedFile_ and told.
    void refuseForGoodLocked(std::unique_lock<std::mutex> &lock, uint16_t rc);
    // Under m_ (let go meanwhile): counts the front record's month unless
    // done (calls_.count, or the count kept); 0, or the library's code.
    uint16_t countFrontLocked(std::unique_lock<std::mutex> &lock, int32_t waitMs);
    // Under m_ (let go meanwhile): writes the front record; on 0 it is taken
    // from those owed.
    uint16_t writeFrontLocked(std::unique_lock<std::mutex> &lock, int32_t waitMs);

    const std::string pendingFile_;
    const std::string refusedFile_;  // beside it, ".refused"
    const Calls calls_;
    const Timing timing_;
    OnceAMinute lateRecords_;    // by verb and user
    OnceAMinute refusedPrints_;  // by verb and user: the log broken
    OnceAMinute busyPrints_;     // ... and busy

    mutable std::mutex m_;
    std::condition_variable changed_;  // the writer's wake-up
    std::condition_variable landed_;   // a record was taken
    std::deque<Owed> owed_;            // in order of tickets
    Ticket lastTicket_ = 0;
    Ticket takenUpTo_ = 0;
    uint64_t version_ = 0;        // changes of owed_ and of what the pending file wants
    uint64_t triedVersion_ = 0;   // the last version keep() wrote, or failed to
    Clock::time_point retryAt_;   // the writer's next try, after a refusal
    bool fileWanted_ = false;     // the pending file holds, or must hold, records
    std::string lastCause_;       // of the writer's last try that failed
    long lateLanded_ = 0;         // late records taken since none was owed
    PendingRecord firstLateLanded_;
    bool refusing_ = false;       // the log refused the last record or check
    uint64_t refusals_ = 0;       // times it was found refusing
    bool stopping_ = false;
    bool finished_ = false;
    // The records of keptMonth_ in the log as of the writer's last write
    // ("": not known).  Only the writer uses them: its thread, then finish().
    std::string keptMonth_;
    uint32_t keptCount_ = 0;

    std::mutex fileMutex_;        // one writer of the pending file
    uint64_t keptVersion_ = 0;    // under fileMutex_
    bool fileFailing_ = false;    // under fileMutex_

    std::thread writer_;
};

}  // namespace cv::server
