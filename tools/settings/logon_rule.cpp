/*
 * Decides who may use the settings program. installingTrusted lets a run skip the log-on only when
 * the file saying "Installing" is owned by root and the program runs as root. Otherwise
 * LogOnRule::attempt checks each ID and password through isAdministrator against the user file and
 * counts failures up to kMaxFailures.
 */
#include "tools/settings/logon_rule.h"

#include "cv_base.h"
#include "library/storage/password.h"
#include "library/storage/user_file.h"
#include "library/storage/users.h"

namespace cv::settings {

bool installingTrusted(const Installation &installation, uid_t euid) {
    return installation.has("Installing") && euid == 0 && installation.owner == 0;
}

bool isAdministrator(const std::string &folder, std::string_view userId, std::string_view password) {
    UserRecStruct user{};
    std::string id(userId);
    StrPCopy(user.UserID, id.c_str(), sizeof user.UserID - 1);
    int index = -1;
    // An unknown ID fails before any password is checked.
    if (userFind(folder, &user, &index) != 0) return false;
    // The stored value is a verifier; the typed password never leaves here.
    return verifyPassword(CV_FIELD(user, UserID), password, CV_FIELD(user, Paswrd)) &&
           CV_FIELD(user, SecLevel).substr(0, 1) == "3";
}

LogOnRule::Outcome LogOnRule::attempt(std::string_view userId, std::string_view password) {
    // Lengths are checked first, so a too-short or too-long text never reaches the user file.
    auto fits = [](std::string_view t) { return t.size() >= 4 && t.size() <= 10; };
    if (fits(userId) && fits(password) && isAdministrator(folder_, userId, password)) {
        loggedOn_ = true;
        return Outcome::kLoggedOn;
    }
    // Every failed attempt counts, length rejects included. The third failure and any later one
    // return kGiveUp because failures_ keeps rising.
    return ++failures_ >= kMaxFailures ? Outcome::kGiveUp : Outcome::kTryAgain;
}

}  // namespace cv::settings
