#pragma once
// The table of logged-in users, shared by every process of one data folder
// in the map "CVPSUsers" and guarded by the named mutex "UserIDMutex".
//
//   offset        size  field
//   0             2     number of occupied entries (little-endian)
//   2 + 44*i      11    entry i (0..255): user ID, NUL-terminated; "" = free
//   13 + 44*i     31    entry i: display name, NUL-terminated
//   44 + 44*i     2     entry i: expiry, minute of the week (little-endian)
//
// Minute of the week: Sunday 00:00 is 0, Saturday 23:59 is 10079.  An entry
// set at minute T with time-out M expires at (T + M) mod 10080.  The test
// for expiry works on the distance from now to the expiry around the week:
// with d = (E - T) mod 10080 the entry is alive while d <= M.  So a session
// that spans the end of the week neither expires at once nor lives on once
// its time is up.  Time-out 0: entries never expire.
//
// Every call with a time-out first clears every expired entry, so that an
// expired session is gone for good instead of waiting for a week to wrap it
// back into its window (and a touch can never revive one).  Every read and
// write of the map happens while holding the mutex.
#include <cstdint>
#include <string>
#include <string_view>

#include "library/interface/public/cv_users.h"
#include "platform/shared_map.h"

namespace cv {

constexpr int kMaxLoggedIn = 256;
constexpr int kMinutesPerWeek = 10080;
constexpr size_t kLoggedInEntrySize = 44;

// Expiry of a session set at minute now.
int sessionExpiry(int now, int timeout);
bool sessionExpired(int expiry, int now, int timeout);
// First name, " " initial "." when there is one, " ", last name; at most 30.
std::string displayName(const UserRecStruct &user);

class LoggedInUsers {
public:
    // map: the 11,266 bytes of "CVPSUsers"; mutex: "UserIDMutex".
    LoggedInUsers(unsigned char *map, NamedMutex &mutex, int waitMs);

    // Enters a user whose password has been checked: 0, 144, 148.  A user
    // already logged in stays as he is (no second entry, same expiry).
    int enter(std::string_view userId, std::string_view name, int timeout);
    // 0 (logged in, not expired), 143, 144.
    int check(std::string_view userId, int timeout);
    // 0, 143, 144, 147.
    int touch(std::string_view userId, int timeout);
    // The first live entry from *index on: 0, 144, 145, 146.
    int next(uint16_t *index, std::string *userId, std::string *name, uint16_t *expiry, int timeout);
    // 0, 144, 145, 149.
    int logOut(std::string_view userId, int timeout);

private:
    int count() const;
    void setCount(int n);
    std::string entryId(int i) const;
    uint16_t entryExpiry(int i) const;
    void setEntry(int i, std::string_view id, std::string_view name, uint16_t expiry);
    void clearEntry(int i);
    int findEntry(std::string_view id) const;
    void clearExpired(int now, int timeout);

    unsigned char *map_;
    NamedMutex &mutex_;
    int waitMs_;
};

// The whole log-in: the user file (folder: "Config") is read before the
// table is locked.  0, 143, 144, 148, 149; *level and *rights are set when
// the password is right.
int userLogIn(LoggedInUsers &table, const std::string &folder, std::string_view userId, std::string_view password,
              int timeout, uint16_t *level, std::string *rights);

}  // namespace cv
