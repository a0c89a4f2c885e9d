#pragma once
// Who may use the settings program, widget-free.
//
// Outside an installation only an administrator (security level "3") of the
// print server's user file may edit the settings, with at most three tries.
// An installation skips the log-on, but only when the installation file
// that says so is root's (readInstallation has taken it: writable by root
// alone, in a folder only root writes) and this program runs as root.
// Otherwise anyone could create an "Installing" line and walk past the
// log-on.
#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/installation.h"

namespace cv::settings {

// True when installation says "Installing", its file is root's and euid is
// root.
bool installingTrusted(const Installation &installation, uid_t euid);

// True when userId names a user of folder's "paswrd.dat" whose stored
// verifier matches password and whose security level begins with "3".
// IDs are compared exactly; texts are Windows-1252 bytes.
bool isAdministrator(const std::string &folder, std::string_view userId, std::string_view password);

class LogOnRule {
public:
    static constexpr int kMaxFailures = 3;
    static constexpr const char *kNotFound = "Corvanta Print Server Administrator UserID/Password Not Found";
    enum class Outcome { kLoggedOn, kTryAgain, kGiveUp };

    explicit LogOnRule(std::string folder) : folder_(std::move(folder)) {}
    // One attempt.  IDs and passwords outside 4-10 characters fail at once.
    Outcome attempt(std::string_view userId, std::string_view password);
    bool loggedOn() const { return loggedOn_; }
    int failures() const { return failures_; }

private:
    std::string folder_;
    int failures_ = 0;
    bool loggedOn_ = false;
};

}  // namespace cv::settings
