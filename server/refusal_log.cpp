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

std::string refusedFirst(const std::string &user, const std::string &address, std::string_view verb) {
    return "Template user " + user + " from " + address + " refused: " + std::string(verb);
}

std::string refusedMore(const std::string &address, long count, const std::string &minute,
                        const std::string &lastUser, const std::string &lastVerb) {
    return "Template users from " + address + " refused " + std::to_string(count) +
           (count == 1 ? " more time" : " more times") + " in the minute " + minute + " (the last: " + lastUser +
           ", " + lastVerb + ")";
}

std::string logInFirst(const std::string &user, const std::string &address, std::string_view) {
    return "Template user " + user + " logged in from " + address;
}

std::string logInMore(const std::string &address, long count, const std::string &minute, const std::string &lastUser,
                      const std::string &) {
    return "Template user " + lastUser + " logged in from " + address + " " + std::to_string(count) +
           (count == 1 ? " more time" : " more times") + " in the minute " + minute;
}

}  // namespace

const RefusalLog::Lines RefusalLog::kTemplateRefusals{refusedFirst, refusedMore, logWarning};
const RefusalLog::Lines RefusalLog::kTemplateAdminLogIns{logInFirst, logInMore, logNotice};

void RefusalLog::write(const std::vector<std::string> &lines) const {
    for (const std::string &line : lines) lines_.write(line);
}

RefusalLog::~RefusalLog() {
    std::vector<std::string> lines;
    for (const auto &[address, m] : minutes_)
        if (m.more > 0) lines.push_back(summary(address, m));
    write(lines);
}

std::string RefusalLog::summary(const std::string &address, const Minute &m) const {
    char at[8];
    std::snprintf(at, sizeof at, "%02d:%02d", static_cast<int>(m.minute / 100 % 100), static_cast<int>(m.minute % 100));
    return lines_.more(address, m.more, at, m.lastUser, m.lastVerb);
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
        lines.push_back(lines_.first(user, address, verb));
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
