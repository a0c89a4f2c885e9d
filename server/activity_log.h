#pragma once
// The server's writes to the activity log (the library's monthly logs,
// CVLogWrite), and what the server guarantees of them.
//
// Guarantee: a print answered ACK or 707 ("Label may have printed") has its
// record in the activity log's files before its reply leaves the server,
// stamped when it is written: once the print function has returned, or on
// the early reply no later than kPrintReplyAfterAnswerMs after the answer
// deadline; unless the log's files are held by others (a reader, other
// writers) past the reply's deadline.  So a server killed at
// any moment (SIGKILL) loses no record of a label that an operator was
// told went out: the label audit holds every such label.  (The files are
// not flushed to the disk: a crash of the machine itself may still lose
// the last records, as it may the label's other traces.)
//
// Both roads of a print keep it:
//   the usual road      the record is written under the library lock once
//                       the print function has returned, then the reply
//                       is sent;
//   the early reply     when another request holds the library lock past
//                       the print's reply deadline less the record's share
//                       of it (kPrintRecordShareMs, library_lock.h), the
//                       record is written first, without the lock (the
//                       log's writes alone the library allows so,
//                       cv_log.h), and
//                       the reply follows; the print's handler writes
//                       nothing more once it has the lock.
// On either road the record's write waits for the log's files only until
// the reply's deadline (writeBy): a reply is never late for its record.
// When the files are still held then, nothing has been written; the reply
// goes, and the record is written right after it, waiting for the files
// as any write does (write): on the early road at once, on the usual road
// once the library lock has been let go.  Each print has one record.
// A print's record follows the reply actually sent, whichever road sent it.
//
// A write the log refuses is told in the event log, naming the verb and
// the user: "The activity log did not take the record of PAB for ADMIN: 45
// Log index file create failed"; further refusals of the same verb and
// user within that minute are counted into one line once it has ended
// (once_a_minute.h).  The request's reply stays what its work made it: a
// print that went to its printer is still answered from the printer.
//
// No label goes to its printer while the log is known not to take records.
// The log is checked when this is made (CVLogCanWrite: the write's own
// steps short of the record); after that, a refused write tells it, and a
// record taken tells that the log is sound again.  While it is not, each
// print first checks it again (takesRecords), and is refused, unsent, with
// 709 when the log still cannot take records: so prints resume by
// themselves once the log is repaired.  While it is sound, a print costs
// nothing more.  The event log says so:
//   at start    "The activity log cannot take records: prints are refused
//               until it can (45 Log index file create failed)"
//   a refusal   "The activity log cannot take records: print PAB for ADMIN
//               refused, nothing printed (45 Log index file create
//               failed)", by verb and user once a minute, then the count
//   repaired    "The activity log takes records again: prints go to their
//               printers" (a notice)
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "server/once_a_minute.h"

namespace cv::server {

// How long a print's check of a log that refused records waits for the
// log's files, at most.
inline constexpr int kLogCheckWaitMs = 1000;

class ActivityLog {
public:
    using Clock = std::chrono::steady_clock;

    // Checks whether the log takes records: call with the library open.
    ActivityLog();
    ActivityLog(const ActivityLog &) = delete;
    ActivityLog &operator=(const ActivityLog &) = delete;

    // One record of `verb` by `user` under the activity code; true when the
    // log took it.  Needs no library lock.
    bool write(std::string_view verb, const std::string &user, const char *code, const std::string &text);

    enum class Written { kTaken, kRefused, kNotInTime };
    // The same, waiting for the log's files only until `by` (one try when it
    // has passed; Clock::time_point::max(): as write).  kNotInTime when they
    // were still held then: nothing was written, nor told.
    Written writeBy(std::string_view verb, const std::string &user, const char *code, const std::string &text,
                    Clock::time_point by);

    // Whether a print of `verb` by `user` may go to its printer: at once
    // while the log is sound; otherwise after a check that it takes records
    // again, waiting for its files until `by` and kLogCheckWaitMs at most.
    // A refusal is told in the event log.  Needs no library lock.
    bool takesRecords(std::string_view verb, const std::string &user, Clock::time_point by);

    // Writes the counts of refusals of the minutes that have ended.
    void flush() {
        refusedRecords_.flush();
        refusedPrints_.flush();
    }

private:
    // The log took a record, or a check found that it would.
    void sound();

    OnceAMinute refusedRecords_;  // by verb and user
    OnceAMinute refusedPrints_;   // by verb and user
    // The log refused the last record asked of it, or the last check.
    std::atomic<bool> refusing_{false};
};

}  // namespace cv::server
