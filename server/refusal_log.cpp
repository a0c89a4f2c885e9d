#include "server/refusal_log.h"

#include "platform/event_log.h"

namespace cv::server {
namespace {

std::string summary(const std::string &address, long more, const std::string &at, const std::string &last) {
    return "Template users from " + address + " refused " + std::to_string(more) +
           (more == 1 ? " more time" : " more times") + " in the minute " + at + " (the last: " + last + ")";
}

std::string logInSummary(const std::string &address, long more, const std::string &at, const std::string &last) {
    return "Template user " + last + " logged in from " + address + " " + std::to_string(more) +
           (more == 1 ? " more time" : " more times") + " in the minute " + at;
}

}  // namespace

RefusalLog::RefusalLog() : minutes_(summary) {}

void RefusalLog::refused(const std::string &user, const std::string &address, std::string_view verb) {
    minutes_.note(address, "Template user " + user + " from " + address + " refused: " + std::string(verb),
                  user + ", " + std::string(verb));
}

void RefusalLog::flush() { minutes_.flush(); }

TemplateLogInLog::TemplateLogInLog() : minutes_(logInSummary, [](const std::string &line) { logNotice(line); }) {}

void TemplateLogInLog::loggedIn(const std::string &user, const std::string &address) {
    minutes_.note(address, "Template user " + user + " logged in from " + address, user);
}

void TemplateLogInLog::flush() { minutes_.flush(); }

}  // namespace cv::server
