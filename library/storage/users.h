#pragma once
// User maintenance over the user file (user_file.h): unique IDs, minimum
// password length, password history, change dates and the memo that says
// what happened last.  Results are library result codes.  folder is the
// "Config" folder below the data folder.
//
// Every rule that depends on the stored record runs inside one exclusive
// open of the file, so two processes can never interleave a read and a
// write.  Passwords reach the file only as verifiers (password.h); the
// history holds the verifiers of earlier passwords, oldest first, within
// 132 characters.
//
// A change, deletion or reactivation names the user by index and by ID: the
// line at that index must hold the same ID, so a stale or wrong index never
// overwrites another user.
#include <string>
#include <string_view>

#include "common/str_funcs.h"  // isValidUserId
#include "library/interface/public/cv_users.h"

namespace cv {

constexpr size_t kHistoryMax = 132;

// True when the memo contains "delete" or "deactivated" anywhere, in any
// case (CVUserMemoInactive of the public header: the one rule).
bool isInactiveMemo(std::string_view memo);
// The history after a password change: old appended, oldest entries dropped
// while the result would exceed kHistoryMax.
std::string rotateHistory(std::string_view history, std::string_view oldVerifier);
// Today as YYYYMMDD (local clock).
std::string todayText();

// Each sets *written when the file changed (the caller re-stamps it then).
int userAdd(const std::string &folder, UserRecStruct user, bool *written);                 // 0 143 140 151 134
int userChange(const std::string &folder, const UserRecStruct &oldUser, UserRecStruct newUser, int index,
               bool *written);                                                               // 0 150 143 140 139 135
int userDelete(const std::string &folder, const UserRecStruct &user, int index, bool *written);      // 0 141
int userReactivate(const std::string &folder, UserRecStruct user, int index, bool *written);         // 0 142
int userWrite(const std::string &folder, UserRecStruct user, int number, bool *written);             // 0 153
int userFind(const std::string &folder, UserRecStruct *user, int *index);                            // 0 136
// A user of another print server (the central one of a "Client"
// installation) put in place here: every field as given but the password
// verifier and its history, which stay as stored.  A user new here is
// appended without either and cannot log in until userCachePassword gives
// it a verifier.  No rule of a password change applies: no password
// changes.
int userCopy(const std::string &folder, UserRecStruct user, bool *written);                          // 0 143 134 135
// The verifier of password becomes the user's, as a log-in that the user's
// central server accepted made it known.  This is no password change: the
// history, the dates and the memo stay as stored, so no history or age
// rule applies.
int userCachePassword(const std::string &folder, std::string_view userId, std::string_view password,
                      bool *written);                                                                 // 0 143 140 136 135
// Record number (from 1): 137 past the file's end (or no user file), 218
// when the file could not be read.
int userGetRec(const std::string &folder, UserRecStruct *user, int number);                          // 0 137 218

}  // namespace cv
