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
// flush() (the dispatcher calls it for every request) or when the log ends.
//
// Other events that one address may repeat without bound are logged the
// same way with texts of their own (Lines): the accepted "@Admin" log-ins.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace cv::server {

class RefusalLog {
public:
    // The texts of a log and how they are written.
    struct Lines {
        // The first event of an address's minute.
        std::string (*first)(const std::string &user, const std::string &address, std::string_view what);
        // The count of the others (minute: "hh:mm"), with the last one's
        // user and what.
        std::string (*more)(const std::string &address, long count, const std::string &minute,
                            const std::string &lastUser, const std::string &lastWhat);
        void (*write)(const std::string &line);
    };
    static const Lines kTemplateRefusals;  // the texts above, as warnings
    static const Lines kTemplateAdminLogIns;

    explicit RefusalLog(const Lines &lines = kTemplateRefusals) : lines_(lines) {}
    ~RefusalLog();
    RefusalLog(const RefusalLog &) = delete;
    RefusalLog &operator=(const RefusalLog &) = delete;

    // A request of user's template session from address refused (with
    // other Lines: the event they name; what is the verb, or "").
    void refused(const std::string &user, const std::string &address, std::string_view verb);
    // Writes the counts of the minutes that have ended.
    void flush();

private:
    struct Minute {
        int64_t minute = 0;  // yyyymmddhhmm
        long more = 0;       // refusals after the one written
        std::string lastUser, lastVerb;
    };
    std::string summary(const std::string &address, const Minute &m) const;
    void write(const std::vector<std::string> &lines) const;

    const Lines lines_;
    std::mutex m_;
    std::map<std::string, Minute> minutes_;  // by address, while their minute lasts
};

}  // namespace cv::server
