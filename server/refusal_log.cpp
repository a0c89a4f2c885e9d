/*
 * Words the server's event log lines for refused template users, template log-ins and failed
 * log-ins. Each note passes a key, a full line and a last detail to a per-key member; the summary
 * functions below, handed to those members, word the line for the further times a key was noted in
 * a minute from the count, the minute and the last detail. Template log-ins go two ways at once:
 * to logNotice and to the record callback with the user. Failed log-ins are noted under the user
 * and under the address, and only a bounded number of addresses a minute are named.
 */
#include "server/refusal_log.h"

#include <utility>

#include "platform/event_log.h"

namespace cv::server {
namespace {

// Singular or plural from the count: 1 gives " 1 more time in the minute ", 3 gives " 3 more times
// in the minute ".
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

std::string failedAtUser(const std::string &user, long more, const std::string &at, const std::string &last) {
    return "Failed log-in at " + user + moreTimes(more, at) + " (the last from " + last + ")";
}

std::string failedFrom(const std::string &address, long more, const std::string &at, const std::string &last) {
    return "Failed log-in from " + address + moreTimes(more, at) + " (the last at " + last + ")";
}

}  // namespace

RefusalLog::RefusalLog() : minutes_(summary) {}

void RefusalLog::refused(const std::string &user, const std::string &address, std::string_view verb) {
    // Keyed by address alone, so a run of refusals from one host sums into one line whatever users
    // and verbs it tries.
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

namespace cv::server {

FailedLogInLog::FailedLogInLog() : users_(failedAtUser), addresses_(failedFrom) {}

void FailedLogInLog::failed(const std::string &address, const std::string &user, bool userOnFile,
                            bool addressCounted) {
    // An ID not on file is not written out, so every such failure shares one key.
    const std::string who = userOnFile ? "user ID " + user : std::string("a user ID not on file");
    bool named = addressCounted;
    // Only an address the caller counts may be named; the rest fall under "other addresses".
    if (named) {
        std::lock_guard<std::mutex> lock(m_);
        const int64_t now = OnceAMinute::minuteNow();
        // A new minute clears the set, so each minute names up to kNamedAddresses addresses
        // afresh.
        if (now != minute_) {
            minute_ = now;
            named_.clear();
        }
        // An address already named this minute stays named; a new one is named only while the set
        // has room.
        named = named_.count(address) != 0 || named_.size() < kNamedAddresses;
        if (named) named_.insert(address);
    }
    const std::string from = named ? address : std::string("other addresses");
    // Noted twice, by user with the address as detail and by address with the user as detail, so
    // many users tried from one address and one user tried from many both show.
    users_.note(who, "Failed log-in at " + who + " from " + from, from);
    addresses_.note(from, "Failed log-in from " + from + " at " + who, who);
}

void FailedLogInLog::flush() {
    users_.flush();
    addresses_.flush();
}

void FailedLogInLog::finish() {
    users_.finish();
    addresses_.finish();
}

}  // namespace cv::server
