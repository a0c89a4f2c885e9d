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
//
// Failed log-ins (FailedLogInLog: a wrong password, or an attempt refused
// unchecked by the slow-down) go to the event log the same way, per user ID
// and per address and minute, so that an administrator learns of guessing
// hosts and of the accounts they guess at:
//
//   the first of a user ID in a minute
//                       "Failed log-in at user ID ADMIN from 10.1.2.3"
//   the first of an address
//                       "Failed log-in from 10.1.2.3 at user ID ADMIN"
//   the others of that minute, as one each once it has ended
//                       "Failed log-in at user ID ADMIN 49 more times in
//                       the minute 14:03 (the last from 10.1.2.4)"
//                       "Failed log-in from 10.1.2.3 49 more times in the
//                       minute 14:03 (the last at user ID ADMIN)"
//
// A user ID not on file is never named (it may be a password typed in the
// wrong box): all of them are one key, "a user ID not on file".  Addresses
// are named only while the slow-down keeps a count of their own, and at
// most kNamedAddresses a minute; the others are one key, "other addresses".
// So the lines of a minute are bounded by the site's users and that bound,
// whatever a flood sends.
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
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

class FailedLogInLog {
public:
    static constexpr size_t kNamedAddresses = 64;
    FailedLogInLog();
    FailedLogInLog(const FailedLogInLog &) = delete;
    FailedLogInLog &operator=(const FailedLogInLog &) = delete;

    // A log-in from address at user failed.  userOnFile: the user ID is a
    // site's user; addressCounted: the slow-down keeps a count of the
    // address's own.
    void failed(const std::string &address, const std::string &user, bool userOnFile, bool addressCounted);
    // Writes the counts of the minutes that have ended.
    void flush();
    // Writes every count, the minute under way's too.
    void finish();

private:
    OnceAMinute users_, addresses_;
    std::mutex m_;
    int64_t minute_ = 0;         // of named_
    std::set<std::string> named_;  // the addresses named in that minute
};

}  // namespace cv::server
