#pragma once
// The event log's entries for the requests of template sessions refused by
// the rights check.  Their password is known to every workstation of a
// client site, so such a refusal is worth an entry; but one client asking
// again and again must not flood the log.  So per address and minute of the
// clock (platform/clock.h):
//
//   the first refusal   "Template user @User from 10.1.2.3 refused: UAD",
//                       written at once
//   the others          counted, and written as one line once the minute
//                       has ended: "Template users from 10.1.2.3 refused
//                       41 more times in the minute 14:03 (the last:
//                       @User, RGE)"
//
// A minute's count is written by the next refusal from its address, by
// flush() (the dispatcher calls it for every request) or when the log ends
// (once_a_minute.h).
//
// The accepted log-ins of the template user "@Admin" are told the same way
// (TemplateLogInLog), in the event log as notices and in the activity log
// as records of the log-in (its code, under the user), so that whoever
// holds the template password cannot grow either without bound:
//
//   the first of an address in a minute
//     event log      "Template user @Admin logged in from 10.1.2.3"
//     activity log   "@Admin from 10.1.2.3"
//   the others of that minute, as one once it has ended
//     event log      "Template user @Admin logged in from 10.1.2.3 49 more
//                    times in the minute 14:03"
//     activity log   "@Admin from 10.1.2.3 49 more times in the minute 14:03"
//
// A count is written by the address's next log-in, by flush() (the
// dispatcher calls it for every request), and at the server's stop by
// finish(), the minute under way's too, while the library is still open.
#include <functional>
#include <string>
#include <string_view>

#include "server/once_a_minute.h"

namespace cv::server {

class RefusalLog {
public:
    RefusalLog();
    RefusalLog(const RefusalLog &) = delete;
    RefusalLog &operator=(const RefusalLog &) = delete;

    // A request of user's template session from address refused.
    void refused(const std::string &user, const std::string &address, std::string_view verb);
    // Writes the counts of the minutes that have ended.
    void flush();

private:
    OnceAMinute minutes_;  // by address
};

class TemplateLogInLog {
public:
    // Writes one activity-log record of user's log-in, with the text given.
    using Record = std::function<void(const std::string &user, const std::string &text)>;
    TemplateLogInLog(std::string user, Record record);
    TemplateLogInLog(const TemplateLogInLog &) = delete;
    TemplateLogInLog &operator=(const TemplateLogInLog &) = delete;

    // The user's template session began from address.
    void loggedIn(const std::string &address);
    // Writes the counts of the minutes that have ended.
    void flush();
    // Writes every count, the minute under way's too.
    void finish();

private:
    std::string user_;
    Record record_;
    OnceAMinute lines_;    // the event log's, by address
    OnceAMinute records_;  // the activity log's, by address
};

}  // namespace cv::server
