#pragma once
// The server's writes to the activity log (the library's monthly logs,
// CVLogWrite), and what the server guarantees of them.
//
// Guarantee: a print answered ACK or 707 ("Label may have printed") has its
// record in the activity log's files before its reply leaves the server,
// stamped when it is written: once the print function has returned, or on
// the early reply no later than kPrintReplyAfterAnswerMs after the answer
// deadline.  So a server killed at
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
//                       the print's reply deadline (library_lock.h), the
//                       record is written first, without the lock (the
//                       one export the library allows so, cv_log.h), and
//                       the reply follows; the print's handler writes
//                       nothing more once it has the lock.
// A print's record follows the reply actually sent, whichever road sent it.
//
// A write the log refuses is told in the event log, naming the verb and
// the user: "The activity log did not take the record of PAB for ADMIN: 45
// Log index file create failed"; further refusals of the same verb and
// user within that minute are counted into one line once it has ended
// (once_a_minute.h).  The request's reply stays what its work made it: a
// print that went to its printer is still answered from the printer.
#include <string>
#include <string_view>

#include "server/once_a_minute.h"

namespace cv::server {

class ActivityLog {
public:
    ActivityLog();
    ActivityLog(const ActivityLog &) = delete;
    ActivityLog &operator=(const ActivityLog &) = delete;

    // One record of `verb` by `user` under the activity code; true when the
    // log took it.  Needs no library lock.
    bool write(std::string_view verb, const std::string &user, const char *code, const std::string &text);
    // Writes the counts of refused writes of the minutes that have ended.
    void flush() { refused_.flush(); }

private:
    OnceAMinute refused_;  // by verb and user
};

}  // namespace cv::server
