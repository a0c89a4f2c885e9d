/*
 * Keeps the shared table of logged-in users and carries a log-in from the user file into it.
 * LoggedInUsers reads and writes the raw bytes of the mapped table through a few offset helpers.
 * Each public call holds the named mutex while it touches the map, returns kUserMutexFailed when
 * it cannot take it within waitMs, and clears expired entries along the way. userLogIn reads the
 * user record and derives the password key with no lock held, then hands the checked user to
 * enter. Session times are minutes of the week, compared across the week's wrap by sessionExpired.
 */
#include "library/storage/logged_in.h"

#include <cstring>

#include "library/storage/password.h"
#include "library/storage/result_codes.h"
#include "library/storage/user_file.h"
#include "library/storage/users.h"
#include "library/storage/wait_gate.h"
#include "platform/clock.h"

namespace cv {
namespace {

// Field sizes including the NUL, so an ID keeps at most 10 characters and a name at most 30.
constexpr size_t kIdSize = 11;
constexpr size_t kNameSize = 31;
constexpr size_t kNameMax = 30;

std::string_view trimBoth(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

int nowMinute() { return minuteOfWeek(localNow()); }

}  // namespace

// Wraps around the week: set at minute 10070 with time-out 30, the expiry is 10100 mod 10080 = 20.
int sessionExpiry(int now, int timeout) { return (now + timeout) % kMinutesPerWeek; }

bool sessionExpired(int expiry, int now, int timeout) {
    if (timeout == 0) return false;
    // Forward distance from now to the expiry, kept in 0..10079 because % of a negative number is
    // negative in C++. With expiry 20 and time-out 30, now 10075 gives d = 25 (alive) and now 25
    // gives d = 10075 (expired).
    int d = ((expiry - now) % kMinutesPerWeek + kMinutesPerWeek) % kMinutesPerWeek;
    return d > timeout;
}

std::string displayName(const UserRecStruct &user) {
    std::string name = CV_FIELD(user, FirstName);
    std::string initial = CV_FIELD(user, MiddleInitial);
    if (!initial.empty()) name += " " + initial + ".";
    name += " " + CV_FIELD(user, LastName);
    // Cut to 30 so the name and its NUL fit the 31-byte field.
    if (name.size() > kNameMax) name.resize(kNameMax);
    return name;
}

LoggedInUsers::LoggedInUsers(unsigned char *map, NamedMutex &mutex, int waitMs)
    : map_(map), mutex_(mutex), waitMs_(waitMs) {}

int LoggedInUsers::count() const { return map_[0] | (map_[1] << 8); }

void LoggedInUsers::setCount(int n) {
    map_[0] = static_cast<unsigned char>(n & 0xFF);
    map_[1] = static_cast<unsigned char>((n >> 8) & 0xFF);
}

std::string LoggedInUsers::entryId(int i) const {
    // Reads at most 10 bytes, so an ID field without a NUL still stops inside its 11 bytes.
    const char *p = reinterpret_cast<const char *>(map_ + 2 + kLoggedInEntrySize * static_cast<size_t>(i));
    return std::string(p, strnlen(p, kIdSize - 1));
}

uint16_t LoggedInUsers::entryExpiry(int i) const {
    // The expiry sits at byte 42 of entry i, which begins at 2 + 44*i.
    const unsigned char *p = map_ + 44 + kLoggedInEntrySize * static_cast<size_t>(i);
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void LoggedInUsers::setEntry(int i, std::string_view id, std::string_view name, uint16_t expiry) {
    unsigned char *p = map_ + 2 + kLoggedInEntrySize * static_cast<size_t>(i);
    setField(reinterpret_cast<char *>(p), kIdSize, id);
    setField(reinterpret_cast<char *>(p + kIdSize), kNameSize, name);
    p[42] = static_cast<unsigned char>(expiry & 0xFF);
    p[43] = static_cast<unsigned char>(expiry >> 8);
}

void LoggedInUsers::clearEntry(int i) {
    // The guard keeps a count of 0 from wrapping to 65535 in its two bytes.
    std::memset(map_ + 2 + kLoggedInEntrySize * static_cast<size_t>(i), 0, kLoggedInEntrySize);
    if (count() > 0) setCount(count() - 1);
}

int LoggedInUsers::findEntry(std::string_view id) const {
    // Scans all 256 slots, not only count of them, because free slots (first ID byte 0) can lie
    // between used ones.
    for (int i = 0; i < kMaxLoggedIn; ++i)
        if (map_[2 + kLoggedInEntrySize * static_cast<size_t>(i)] != 0 && entryId(i) == id) return i;
    return -1;
}

void LoggedInUsers::clearExpired(int now, int timeout) {
    if (timeout == 0) return;
    for (int i = 0; i < kMaxLoggedIn; ++i)
        if (map_[2 + kLoggedInEntrySize * static_cast<size_t>(i)] != 0 && sessionExpired(entryExpiry(i), now, timeout))
            clearEntry(i);
}

int LoggedInUsers::enter(std::string_view userId, std::string_view name, int timeout) {
    // Cut to the 10 characters that entryId reads back, so that findEntry can match the stored ID.
    userId = userId.substr(0, kIdSize - 1);
    NamedLock lock(mutex_, waitMs_);
    if (!lock.locked()) return kUserMutexFailed;
    int now = nowMinute();
    clearExpired(now, timeout);
    // Looked up again under the lock: two log-ins of one user racing in two
    // processes still make one entry.
    if (findEntry(userId) >= 0) return kOk;
    if (count() >= kMaxLoggedIn) return kMaxUsersLoggedOn;
    for (int i = 0; i < kMaxLoggedIn; ++i) {
        if (map_[2 + kLoggedInEntrySize * static_cast<size_t>(i)] != 0) continue;
        setCount(count() + 1);
        setEntry(i, userId, name, static_cast<uint16_t>(sessionExpiry(now, timeout)));
        return kOk;
    }
    return kUserMutexFailed;
}

int LoggedInUsers::check(std::string_view userId, int timeout) {
    userId = trimBoth(userId);
    if (userId.empty()) return kUserOrPasswordMissing;
    NamedLock lock(mutex_, waitMs_);
    if (!lock.locked()) return kUserMutexFailed;
    clearExpired(nowMinute(), timeout);
    return findEntry(userId) >= 0 ? kOk : kUserMutexFailed;
}

int LoggedInUsers::touch(std::string_view userId, int timeout) {
    userId = trimBoth(userId);
    if (userId.empty()) return kUserOrPasswordMissing;
    NamedLock lock(mutex_, waitMs_);
    if (!lock.locked()) return kUserMutexFailed;
    int now = nowMinute();
    clearExpired(now, timeout);
    int i = findEntry(userId);
    if (i < 0) return kUserTouchFailed;
    // With time-out 0 the expiry is left as it was, because such entries never expire.
    if (timeout != 0) {
        unsigned char *p = map_ + 44 + kLoggedInEntrySize * static_cast<size_t>(i);
        int e = sessionExpiry(now, timeout);
        p[0] = static_cast<unsigned char>(e & 0xFF);
        p[1] = static_cast<unsigned char>(e >> 8);
    }
    return kOk;
}

int LoggedInUsers::next(uint16_t *index, std::string *userId, std::string *name, uint16_t *expiry, int timeout) {
    *expiry = 0;
    // *expiry is zeroed first so it reads 0 on every result but 0. An index past the table ends
    // the walk before the mutex is taken.
    if (*index >= kMaxLoggedIn) return kEndOfUserList;
    NamedLock lock(mutex_, waitMs_);
    if (!lock.locked()) return kUserMutexFailed;
    if (count() == 0) return kNoUsersLoggedOn;
    clearExpired(nowMinute(), timeout);
    // The walk starts at *index itself and writes back the slot it found, so a caller passes that
    // index plus one to get the following entry.
    for (int i = *index; i < kMaxLoggedIn; ++i) {
        const unsigned char *p = map_ + 2 + kLoggedInEntrySize * static_cast<size_t>(i);
        if (*p == 0) continue;
        *index = static_cast<uint16_t>(i);
        *userId = entryId(i);
        const char *n = reinterpret_cast<const char *>(p + kIdSize);
        *name = std::string(n, strnlen(n, kNameSize - 1));
        *expiry = entryExpiry(i);
        return kOk;
    }
    return kEndOfUserList;
}

int LoggedInUsers::logOut(std::string_view userId, int timeout) {
    NamedLock lock(mutex_, waitMs_);
    if (!lock.locked()) return kUserMutexFailed;
    if (count() == 0) return kNoUsersLoggedOn;
    // The named entry is cleared before the expired ones, so an entry that had already expired
    // still counts as logged out here.
    int result = kUserNotFound;
    int i = findEntry(userId);
    if (i >= 0) {
        clearEntry(i);
        result = kOk;
    }
    clearExpired(nowMinute(), timeout);
    return result;
}

int userLogIn(LoggedInUsers &table, const std::string &folder, std::string_view userId, std::string_view password,
              int timeout, uint16_t *level, std::string *rights) {
    *level = 0;
    rights->clear();
    if (userId.empty() || password.empty()) return kUserOrPasswordMissing;
    userId = userId.substr(0, kIdSize - 1);
    UserRecStruct user;
    bool found = false;
    {
        // A file that could not be read refuses the log-in as such: no
        // password was compared, so no guess was made.
        auto file = UserFile::openToFind(folder);
        // A missing user file is no error: the user is simply not found and still costs a key
        // derivation below.
        if (!file && !userFileMissing(folder)) return kUserFileUnreadable;
        found = file && file->find(userId, &user) >= 0;
    }
    bool verified = false;
    {
        // The key derivation is slow on purpose and works on copies only.
        WaitGate wait("");
        if (!found || isInactiveMemo(CV_FIELD(user, Memo))) {
            // The same work as a wrong password, so that the time taken does
            // not tell which user IDs exist.
            makeVerifier(userId, password);
        } else {
            verified = verifyPassword(CV_FIELD(user, UserID), password, CV_FIELD(user, Paswrd));
        }
    }
    if (!verified) return kUserNotFound;
    std::string levelText = CV_FIELD(user, SecLevel);
    *level = 0;
    // Only an all-digit level is parsed; any other text leaves the level at 0.
    if (!levelText.empty() && levelText.find_first_not_of("0123456789") == std::string::npos)
        *level = static_cast<uint16_t>(std::stoi(levelText));
    *rights = CV_FIELD(user, CustMenuSet);
    // The mutex is taken only here, after the slow derivation, so other processes wait for the
    // table only as long as its update.
    return table.enter(userId, displayName(user), timeout);
}

}  // namespace cv
