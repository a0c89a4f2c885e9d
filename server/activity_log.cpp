#include "server/activity_log.h"

#include <algorithm>

#include "CorvantaLIB.h"
#include "cv_log.h"
#include "platform/event_log.h"

namespace cv::server {
namespace {

// The library's "Log index file locked": the month's files stayed held by
// other writers or readers.
constexpr uint16_t kLogFilesHeld = 42;

// The library's code and its text; its texts never change, so it may be
// asked without the lock as well.
std::string described(uint16_t rc) {
    const char *text = CVGetErrDesc(rc);
    return std::to_string(rc) + " " + (text ? text : "");
}

// A wait until `by` in the library's terms: -1 for none, else the
// milliseconds left (0: one try).
int32_t waitMsUntil(ActivityLog::Clock::time_point by) {
    if (by == ActivityLog::Clock::time_point::max()) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(by - ActivityLog::Clock::now()).count();
    return static_cast<int32_t>(std::clamp<int64_t>(left, 0, INT32_MAX));
}

std::string recordsSummary(const std::string &what, long more, const std::string &at, const std::string &last) {
    return "The activity log did not take " + std::to_string(more) + (more == 1 ? " more record of " : " more records of ") +
           what + " in the minute " + at + " (the last: " + last + ")";
}

std::string printsSummary(const std::string &what, long more, const std::string &at, const std::string &last) {
    return "The activity log cannot take records: " + std::to_string(more) +
           (more == 1 ? " more print of " : " more prints of ") + what + " refused in the minute " + at +
           " (the last: " + last + ")";
}

}  // namespace

ActivityLog::ActivityLog() : refusedRecords_(recordsSummary), refusedPrints_(printsSummary) {
    const uint16_t rc = CVLogCanWrite(kLogCheckWaitMs);
    if (rc == 0) return;
    refusing_ = true;
    logWarning("The activity log cannot take records: prints are refused until it can (" + described(rc) + ")");
}

void ActivityLog::sound() {
    if (refusing_.exchange(false)) logNotice("The activity log takes records again: prints go to their printers");
}

ActivityLog::Written ActivityLog::writeBy(std::string_view verb, const std::string &user, const char *code,
                                          const std::string &text, Clock::time_point by) {
    const int32_t waitMs = waitMsUntil(by);
    const uint16_t rc = CVLogWriteWithin(user.c_str(), code, text.c_str(), waitMs);
    if (rc == 0) {
        sound();
        return Written::kTaken;
    }
    if (rc == kLogFilesHeld && waitMs >= 0) return Written::kNotInTime;
    refusing_ = true;
    const std::string cause = described(rc);
    const std::string what = std::string(verb) + " for " + user;
    refusedRecords_.note(what, "The activity log did not take the record of " + what + ": " + cause, cause);
    return Written::kRefused;
}

bool ActivityLog::write(std::string_view verb, const std::string &user, const char *code, const std::string &text) {
    return writeBy(verb, user, code, text, Clock::time_point::max()) == Written::kTaken;
}

bool ActivityLog::takesRecords(std::string_view verb, const std::string &user, Clock::time_point by) {
    if (!refusing_) return true;
    const uint16_t rc = CVLogCanWrite(waitMsUntil(std::min(by, Clock::now() + std::chrono::milliseconds(kLogCheckWaitMs))));
    if (rc == 0) {
        sound();
        return true;
    }
    const std::string cause = described(rc);
    const std::string what = std::string(verb) + " for " + user;
    refusedPrints_.note(what,
                        "The activity log cannot take records: print " + what + " refused, nothing printed (" + cause +
                            ")",
                        cause);
    return false;
}

}  // namespace cv::server
