#pragma once
// Event-log lines of an event that may repeat without bound, held to two a
// key, cause and minute of the clock (platform/clock.h):
//
//   the key's first event of a cause in a minute   its own line, at once
//   the key's others of that cause in that minute  counted, and written as
//                                                  one line once the minute
//                                                  has ended: the owner's
//                                                  summary of the count and
//                                                  of the last of them
//
// So a cause that changes within a minute (a busy log, then a broken one)
// is told at once, and a cause told in a minute is told no more than twice
// in it however often the causes alternate.  Events noted without a cause
// share one.
//
// A minute's count is written by its key's next event, by flush(), or by
// finish() or when this ends (the minute under way's too).  Safe to use
// from any thread; lines are written outside its lock.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace cv::server {

class OnceAMinute {
public:
    // The line for `more` events of `key` after its first in the minute
    // `at` ("hh:mm"), `last` told of the last of them.
    using Summary = std::string (*)(const std::string &key, long more, const std::string &at, const std::string &last);

    // How a line is written: as an event-log warning unless the owner says
    // otherwise.
    using Writer = std::function<void(const std::string &line)>;

    explicit OnceAMinute(Summary summary, Writer writer = nullptr);
    ~OnceAMinute();
    OnceAMinute(const OnceAMinute &) = delete;
    OnceAMinute &operator=(const OnceAMinute &) = delete;

    // An event of key for cause: `line` is written when it is the key's
    // first of that cause in this minute; otherwise the event is counted and
    // `last` kept for the summary.
    void note(const std::string &key, const std::string &line, const std::string &last,
              const std::string &cause = std::string());
    // Writes the counts of the minutes that have ended.
    void flush();
    // Writes every count, the minute under way's too, and forgets them.
    void finish();
    // The minute of the clock now, as yyyymmddhhmm.
    static int64_t minuteNow();

private:
    struct Minute {
        int64_t minute = 0;  // yyyymmddhhmm
        long more = 0;       // events after the one written
        std::string last;
    };
    std::string summary(const std::string &key, const Minute &m) const;
    void write(const std::vector<std::string> &lines) const;

    Summary summary_;
    Writer writer_;
    std::mutex m_;
    // By key and cause, while their minute lasts.
    std::map<std::pair<std::string, std::string>, Minute> minutes_;
};

}  // namespace cv::server
