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
// The accepted "@Admin" log-ins are told the same way, as notices
// (TemplateLogInLog): "Template user @Admin logged in from 10.1.2.3", then
// "Template user @Admin logged in from 10.1.2.3 49 more times in the
// minute 14:03".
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
    TemplateLogInLog();
    TemplateLogInLog(const TemplateLogInLog &) = delete;
    TemplateLogInLog &operator=(const TemplateLogInLog &) = delete;

    // user's template session began from address.
    void loggedIn(const std::string &user, const std::string &address);
    // Writes the counts of the minutes that have ended.
    void flush();

private:
    OnceAMinute minutes_;  // by address
};

}  // namespace cv::server
