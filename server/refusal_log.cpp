#include "server/refusal_log.h"

#include <utility>

#include "platform/event_log.h"

namespace cv::server {
namespace {

std::string moreTimes(long more, const std::string &at) {
    return " " + std::to_string(more) + (more == 1 ? " more time" : " more times") + " in the minute " + at;
}

std::string summary(const std::string &address, long more, const std::string &at, const std::string &last) {
    return "Template users from " + address + " refused" + moreTimes(more, at) + " (the last: " + last + ")";
}

// `last`: the user.
std::string logInSummary(const std::string &address, long more, const std::string &at, const std::string &last) {
    return "Template user " + last + " logged in from " + address + moreTimes(more, at);
}

std::string logInRecordSummary(const std::string &address, long more, const std::string &at, const std::string &last) {
    return last + " from " + address + moreTimes(more, at);
}

}  // namespace

RefusalLog::RefusalLog() : minutes_(summary) {}

void RefusalLog::refused(const std::string &user, const std::string &address, std::string_view verb) {
    minutes_.note(address, "Template user " + user + " from " + address + " refused: " + std::string(verb),
                  user + ", " + std::string(verb));
}

void RefusalLog::flush() { minutes_.flush(); }

TemplateLogInLog::TemplateLogInLog(std::string user, Record record)
    : user_(std::move(user)),
      record_(std::move(record)),
      lines_(logInSummary, [](const std::string &line) { logNotice(line); }),
      records_(logInRecordSummary, [this](const std::string &text) { record_(user_, text); }) {}

void TemplateLogInLog::loggedIn(const std::string &address) {
    lines_.note(address, "Template user " + user_ + " logged in from " + address, user_);
    records_.note(address, user_ + " from " + address, user_);
}

void TemplateLogInLog::flush() {
    lines_.flush();
    records_.flush();
}

void TemplateLogInLog::finish() {
    lines_.finish();
    records_.finish();
}

}  // namespace cv::server
