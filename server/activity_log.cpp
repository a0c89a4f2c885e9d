#include "server/activity_log.h"

#include "CorvantaLIB.h"
#include "cv_log.h"

namespace cv::server {
namespace {

std::string summary(const std::string &what, long more, const std::string &at, const std::string &last) {
    return "The activity log did not take " + std::to_string(more) + (more == 1 ? " more record of " : " more records of ") +
           what + " in the minute " + at + " (the last: " + last + ")";
}

}  // namespace

ActivityLog::ActivityLog() : refused_(summary) {}

bool ActivityLog::write(std::string_view verb, const std::string &user, const char *code, const std::string &text) {
    const uint16_t rc = CVLogWrite(user.c_str(), code, text.c_str());
    if (rc == 0) return true;
    // Its texts never change: it may be asked without the lock as well.
    const char *described = CVGetErrDesc(rc);
    const std::string cause = std::to_string(rc) + " " + (described ? described : "");
    const std::string what = std::string(verb) + " for " + user;
    refused_.note(what, "The activity log did not take the record of " + what + ": " + cause, cause);
    return false;
}

}  // namespace cv::server
