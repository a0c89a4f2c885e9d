// User maintenance and the logged-in users: the gate, the folders and the
// stamp around the storage routines (library/storage/users.h, logged_in.h).
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "library/interface/public/cv_users.h"
#include "library/interface/export_guard.h"
#include "library/storage/global_state.h"
#include "library/storage/logged_in.h"
#include "library/storage/result_codes.h"
#include "library/storage/stamps.h"
#include "library/storage/user_file.h"
#include "library/storage/users.h"
#include "platform/paths.h"

using namespace cv;

namespace {

// Null becomes the empty string, so one empty check covers both; the log-in test relies on this
// when a null password returns 143.
std::string str(const char *p) { return p ? std::string(p) : std::string(); }

// Every user routine here works in the home directory's Config folder, where the test finds
// paswrd.dat and paswrd.dte.
std::string configFolder() { return homePath("Config"); }

// The user file changed: its stamp tells the start-up synchronisation.
uint16_t stamped(int result, bool written) {
    // Stamps only a successful write: a refused add, or a success that wrote nothing, leaves the
    // stamp as it was.
    if (result == kOk && written) setFileStamp(configFolder(), "paswrd");
    // The storage result becomes the export's code unchanged, narrowed to 16 bits.
    return static_cast<uint16_t>(result);
}

// Copies at most max characters and always ends them with a NUL (the
// caller's buffer holds max + 1 bytes).
void copyOut(char *dest, std::string_view text, size_t max) {
    if (!dest) return;
    // The logged-in listing copies 10 id and 28 name characters, so 11- and 29-byte buffers
    // suffice; a longer text is cut, not refused.
    size_t n = std::min(text.size(), max);
    std::memcpy(dest, text.data(), n);
    dest[n] = 0;
}

// The shared table of this library instance; nothing when the map or its
// mutex could not be had.  Made per call: CVClose and CVOpen replace the map.
std::unique_ptr<LoggedInUsers> sharedTable() {
    GlobalStruct &g = globals();
    // A missing map, a missing mutex or a mutex that is not valid all mean no table, which every
    // caller turns into kUserMutexFailed.
    if (!g.gpMemMapFile || !g.ghMutexUserID || !g.ghMutexUserID->valid()) return nullptr;
    return std::make_unique<LoggedInUsers>(g.gpMemMapFile->data(), *g.ghMutexUserID, kMapWaitMs);
}

}  // namespace

CV_API uint16_t CVUserAdd(UserRecStruct user) {
    return guarded(__func__, kUserAddFailed, [&]() -> uint16_t {
        if (!libraryOpen()) return kNotInitialized;
        // Add, write and copy make the folder first; change, delete and reactivate call their
        // storage routine without it.
        makeDirs(configFolder());
        bool written = false;
        // The storage routine sets written, and together with the result it decides whether
        // stamped touches the stamp.
        int r = userAdd(configFolder(), user, &written);
        return stamped(r, written);
    });
}

CV_API uint16_t CVUserChg(UserRecStruct oldUser, UserRecStruct newUser, int32_t index) {
    return guarded(__func__, kUserChangeFailed, [&]() -> uint16_t {
        if (!libraryOpen()) return kNotInitialized;
        bool written = false;
        int r = userChange(configFolder(), oldUser, newUser, index, &written);
        return stamped(r, written);
    });
}

CV_API uint16_t CVUserDel(UserRecStruct user, int32_t index) {
    return guarded(__func__, kUserDeactivateFailed, [&]() -> uint16_t {
        if (!libraryOpen()) return kNotInitialized;
        bool written = false;
        int r = userDelete(configFolder(), user, index, &written);
        return stamped(r, written);
    });
}

CV_API uint16_t CVUserRst(UserRecStruct user, int32_t index) {
    return guarded(__func__, kUserReactivateFailed, [&]() -> uint16_t {
        if (!libraryOpen()) return kNotInitialized;
        bool written = false;
        int r = userReactivate(configFolder(), user, index, &written);
        return stamped(r, written);
    });
}

CV_API uint16_t CVUserWrite(UserRecStruct user, int32_t number) {
    return guarded(__func__, kUserWriteFailed, [&]() -> uint16_t {
        if (!libraryOpen()) return kNotInitialized;
        makeDirs(configFolder());
        bool written = false;
        int r = userWrite(configFolder(), user, number, &written);
        return stamped(r, written);
    });
}

CV_API uint16_t CVUserCopy(UserRecStruct user) {
    return guarded(__func__, kUserChangeFailed, [&]() -> uint16_t {
        if (!libraryOpen()) return kNotInitialized;
        makeDirs(configFolder());
        bool written = false;
        int r = userCopy(configFolder(), user, &written);
        return stamped(r, written);
    });
}

// Not stamped: the stamp tells the synchronisation what was copied from the
// central server, and a verifier is this machine's own.
CV_API uint16_t CVUserCachePassword(const char *userId, const char *password) {
    return guarded(__func__, kUserChangeFailed, [&]() -> uint16_t {
        if (!libraryOpen()) return kNotInitialized;
        bool written = false;
        return static_cast<uint16_t>(userCachePassword(configFolder(), str(userId), str(password), &written));
    });
}

// Not gated: it sets the wait whether or not the library is open.
CV_API void CVSetUserFileWait(int32_t waitMs) { setUserFileWaitMs(waitMs); }

CV_API uint16_t CVUserFind(UserRecStruct *user, int32_t *index) {
    return guarded(__func__, kUserFindFailed, [&]() -> uint16_t {
        if (!libraryOpen()) return kNotInitialized;
        if (!user || !index) return kUserFindFailed;
        int i = -1;
        // i starts at -1 and is written back whatever userFind returns, so the caller's old value
        // never survives.
        int r = userFind(configFolder(), user, &i);
        *index = i;
        return static_cast<uint16_t>(r);
    });
}

// A failure of any kind is 218: 137 would tell a reader walking the
// records that the users end here.
CV_API uint16_t CVUserGetRec(UserRecStruct *user, int32_t number) {
    return guarded(__func__, kUserFileUnreadable, [&]() -> uint16_t {
        if (!libraryOpen()) return kNotInitialized;
        if (!user) return kUserRecordRead;
        return static_cast<uint16_t>(userGetRec(configFolder(), user, number));
    });
}

CV_API uint16_t CVUserLogIn(const char *userId, const char *password, uint16_t timeoutMinutes, uint16_t *secLevel,
                            char *rights) {
    return guarded(__func__, kUserMutexFailed, [&]() -> uint16_t {
        // Outputs are cleared before the gate, so a closed library or a missing argument still
        // leaves level 0 and 128 zero bytes. The rights buffer must therefore hold 128 bytes.
        if (secLevel) *secLevel = 0;
        if (rights) std::memset(rights, 0, 128);
        if (!libraryOpen()) return kNotInitialized;
        std::string id = str(userId), pw = str(password);
        // Checked before the shared table is taken, so a missing id or password never waits on the
        // mutex.
        if (id.empty() || pw.empty()) return kUserOrPasswordMissing;
        auto table = sharedTable();
        if (!table) return kUserMutexFailed;
        uint16_t level = 0;
        std::string rightsText;
        int r = userLogIn(*table, configFolder(), id, pw, timeoutMinutes, &level, &rightsText);
        // Level and rights are copied out whatever userLogIn returned.
        if (secLevel) *secLevel = level;
        // 127 characters and a NUL fit the 128 bytes cleared above.
        copyOut(rights, rightsText, 127);
        return static_cast<uint16_t>(r);
    });
}

CV_API uint16_t CVUserLoggedInChk(const char *userId, uint16_t timeoutMinutes) {
    return guarded(__func__, kUserMutexFailed, [&]() -> uint16_t {
        if (!libraryOpen()) return kNotInitialized;
        auto table = sharedTable();
        if (!table) return kUserMutexFailed;
        // A null id arrives here as empty; the tests show check and touch both answer an empty id
        // with 143.
        return static_cast<uint16_t>(table->check(str(userId), timeoutMinutes));
    });
}

CV_API uint16_t CVUserLoggedInTouch(const char *userId, uint16_t timeoutMinutes) {
    return guarded(__func__, kUserTouchFailed, [&]() -> uint16_t {
        if (!libraryOpen()) return kNotInitialized;
        auto table = sharedTable();
        if (!table) return kUserMutexFailed;
        return static_cast<uint16_t>(table->touch(str(userId), timeoutMinutes));
    });
}

CV_API uint16_t CVUserLoggedIn(uint16_t *index, char *userId, char *displayName, uint16_t *expiry,
                               uint16_t timeoutMinutes) {
    return guarded(__func__, kUserMutexFailed, [&]() -> uint16_t {
        // Cleared before the gate, and set again only on success, so expiry reads 0 after any
        // failing return.
        if (expiry) *expiry = 0;
        if (!libraryOpen()) return kNotInitialized;
        // Without an index there is no position to read, so the end-of-list code comes back at
        // once.
        if (!index) return kEndOfUserList;
        auto table = sharedTable();
        if (!table) return kUserMutexFailed;
        std::string id, name;
        uint16_t e = 0;
        // next takes its position from *index; the test advances it itself between calls.
        int r = table->next(index, &id, &name, &e, timeoutMinutes);
        // Id, name and expiry are copied only on success; otherwise the caller's buffers keep
        // their old contents.
        if (r == kOk) {
            copyOut(userId, id, 10);
            copyOut(displayName, name, 28);
            if (expiry) *expiry = e;
        }
        return static_cast<uint16_t>(r);
    });
}

CV_API uint16_t CVUserLogOut(const char *userId, uint16_t timeoutMinutes) {
    return guarded(__func__, kUserMutexFailed, [&]() -> uint16_t {
        if (!libraryOpen()) return kNotInitialized;
        auto table = sharedTable();
        if (!table) return kUserMutexFailed;
        // Logging out someone not logged in returns 149, as the test shows for EFGH.
        return static_cast<uint16_t>(table->logOut(str(userId), timeoutMinutes));
    });
}
