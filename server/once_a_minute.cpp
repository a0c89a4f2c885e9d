/*
 * Limits lines about a key and cause to the first in each clock minute plus one summary line of
 * the rest, which carries the count and the last `last` given. note() finds the (key, cause) entry
 * under the mutex: an entry new or of an earlier minute writes its pending summary and the new
 * line, while one of this minute only counts. flush() summarizes and drops entries of ended
 * minutes, and finish() drops every entry. Lines are gathered under the lock and handed to the
 * writer after it is released.
 */
#include "server/once_a_minute.h"

#include <cstdio>
#include <utility>

#include "platform/clock.h"
#include "platform/event_log.h"

namespace cv::server {

int64_t OnceAMinute::minuteNow() {
    const LocalTime t = localNow();
    // Decimal digits packed by field: 2026/12/15 22:40 gives 202612152240, so equal values mean
    // the same minute.
    return (((int64_t{t.year} * 100 + t.month) * 100 + t.day) * 100 + t.hour) * 100 + t.minute;
}

OnceAMinute::OnceAMinute(Summary summary, Writer writer)
    : summary_(summary), writer_(writer ? std::move(writer) : [](const std::string &line) { logWarning(line); }) {}

void OnceAMinute::write(const std::vector<std::string> &lines) const {
    for (const std::string &line : lines) writer_(line);
}

OnceAMinute::~OnceAMinute() { finish(); }

void OnceAMinute::finish() {
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(m_);
        for (const auto &[key, m] : minutes_)
            if (m.more > 0) lines.push_back(summary(key.first, m));
        minutes_.clear();
    }
    write(lines);
}

std::string OnceAMinute::summary(const std::string &key, const Minute &m) const {
    char at[8];
    // From 202612152240, /100%100 gives 22 and %100 gives 40: "22:40".
    std::snprintf(at, sizeof at, "%02d:%02d", static_cast<int>(m.minute / 100 % 100), static_cast<int>(m.minute % 100));
    return summary_(key, m.more, at, m.last);
}

void OnceAMinute::note(const std::string &key, const std::string &line, const std::string &last,
                       const std::string &cause) {
    const int64_t now = minuteNow();
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(m_);
        auto [it, fresh] = minutes_.try_emplace({key, cause});
        Minute &m = it->second;
        if (!fresh && m.minute == now) {
            ++m.more;
            m.last = last;
            return;
        }
        if (m.more > 0) lines.push_back(summary(key, m));
        // Starts the minute afresh with no count; this event's line is written itself.
        m = Minute{now, 0, last};
        lines.push_back(line);
    }
    write(lines);
}

void OnceAMinute::flush() {
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(m_);
        if (minutes_.empty()) return;
        const int64_t now = minuteNow();
        for (auto it = minutes_.begin(); it != minutes_.end();) {
            // Entries of the minute under way are kept so their counts keep growing.
            if (it->second.minute == now) {
                ++it;
                continue;
            }
            if (it->second.more > 0) lines.push_back(summary(it->first.first, it->second));
            it = minutes_.erase(it);
        }
    }
    write(lines);
}

}  // namespace cv::server
