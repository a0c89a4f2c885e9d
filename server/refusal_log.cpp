#include "server/refusal_log.h"

#include <cstdio>
#include <vector>

#include "platform/clock.h"
#include "platform/event_log.h"

namespace cv::server {
namespace {

int64_t minuteNow() {
    const LocalTime t = localNow();
    return (((int64_t{t.year} * 100 + t.month) * 100 + t.day) * 100 + t.hour) * 100 + t.minute;
}

void write(const std::vector<std::string> &lines) {
    for (const std::string &line : lines) logWarning(line);
}

}  // namespace

RefusalLog::~RefusalLog() {
    std::vector<std::string> lines;
    for (const auto &[address, m] : minutes_)
        if (m.more > 0) lines.push_back(summary(address, m));
    write(lines);
}

std::string RefusalLog::summary(const std::string &address, const Minute &m) {
    char at[8];
    std::snprintf(at, sizeof at, "%02d:%02d", static_cast<int>(m.minute / 100 % 100), static_cast<int>(m.minute % 100));
    return "Template users from " + address + " refused " + std::to_string(m.more) +
           (m.more == 1 ? " more time" : " more times") + " in the minute " + at + " (the last: " + m.lastUser +
           ", " + m.lastVerb + ")";
}

void RefusalLog::refused(const std::string &user, const std::string &address, std::string_view verb) {
    const int64_t now = minuteNow();
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(m_);
        auto [it, fresh] = minutes_.try_emplace(address);
        Minute &m = it->second;
        if (!fresh && m.minute == now) {
            ++m.more;
            m.lastUser = user;
            m.lastVerb = verb;
            return;
        }
        if (m.more > 0) lines.push_back(summary(address, m));
        m = Minute{now, 0, user, std::string(verb)};
        lines.push_back("Template user " + user + " from " + address + " refused: " + std::string(verb));
    }
    write(lines);
}

void RefusalLog::flush() {
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(m_);
        if (minutes_.empty()) return;
        const int64_t now = minuteNow();
        for (auto it = minutes_.begin(); it != minutes_.end();) {
            if (it->second.minute == now) {
                ++it;
                continue;
            }
            if (it->second.more > 0) lines.push_back(summary(it->first, it->second));
            it = minutes_.erase(it);
        }
    }
    write(lines);
}

}  // namespace cv::server
