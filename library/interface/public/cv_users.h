#ifndef CV_USERS_H
#define CV_USERS_H
/* Users of "Config/paswrd.dat", user maintenance and the logged-in users
   shared by every process of one data folder. */
#include <stdint.h>

#include "cv_export.h"

#pragma pack(push, 1)

/* One user (410 bytes).  Every field holds NUL-terminated Windows-1252 text,
   so it carries one character less than its size.
     0  UserID        [11]  exact, case-sensitive key
    11  Paswrd        [11]  password verifier ("$" + 9 characters); a plain
                            password is accepted only when adding or changing
    22  LastName      [15]
    37  FirstName     [13]
    50  MiddleInitial [2]
    52  UniqueID      [13]
    65  SecLevel      [2]   one digit
    67  StartDate     [9]   YYYYMMDD
    76  ChangeDate    [9]   YYYYMMDD
    85  Memo          [55]  what happened last; see CVUserMemoInactive
   140  PassChgDate   [9]   YYYYMMDD
   149  OldPaswrds    [133] earlier verifiers, "|"-separated, oldest first
   282  CustMenuSet   [128] rights string */
typedef struct UserRecStruct {
    char UserID[11];
    char Paswrd[11];
    char LastName[15];
    char FirstName[13];
    char MiddleInitial[2];
    char UniqueID[13];
    char SecLevel[2];
    char StartDate[9];
    char ChangeDate[9];
    char Memo[55];
    char PassChgDate[9];
    char OldPaswrds[133];
    char CustMenuSet[128];
} UserRecStruct;
CV_STATIC_SIZE(UserRecStruct, 410);

#pragma pack(pop)

/* True (1) when a user's memo marks the user inactive: the memo contains
   "delete" or "deactivated" anywhere, in any mix of upper and lower case
   ("Inactive deleted", "DELETED by admin", "Deactivated").  An inactive user
   cannot log in and acts as no user.  The library and its callers apply
   this one rule. */
static inline int CVUserMemoInactive(const char *memo) {
    static const char *const marks[] = {"delete", "deactivated"};
    if (!memo) return 0;
    for (unsigned m = 0; m < 2; ++m) {
        for (const char *start = memo; *start; ++start) {
            const char *a = start, *b = marks[m];
            while (*a && *b && (*a == *b || (*a >= 'A' && *a <= 'Z' && *a - 'A' + 'a' == *b))) ++a, ++b;
            if (!*b) return 1;
        }
    }
    return 0;
}

/* How long an access to the user file waits, at most, while another
   process (a backup, the table tool) holds it: waitMs milliseconds; less
   than 0 restores the default of about 25 s.  The wait runs between the
   wait hooks (cv_base.h), so a host's other calls go on meanwhile.  An
   access that gives up answers 218 where its export names it, and a find
   or log-in (CVUserFind, CVUserLogIn) goes on at once from the file as
   last read whole while it has not changed since (read within 2 s of a
   change to it: as soon as those 2 s have passed). */
CV_API void CVSetUserFileWait(int32_t waitMs);

/* User maintenance.  Indexes count from 0, record numbers from 1. */
CV_API uint16_t CVUserAdd(UserRecStruct user);
CV_API uint16_t CVUserChg(UserRecStruct oldUser, UserRecStruct newUser, int32_t index);
CV_API uint16_t CVUserDel(UserRecStruct user, int32_t index);
CV_API uint16_t CVUserRst(UserRecStruct user, int32_t index);
CV_API uint16_t CVUserWrite(UserRecStruct user, int32_t number);
/* 0; 136 for a user not on file; 218 when the user file could not be
   read. */
CV_API uint16_t CVUserFind(UserRecStruct *user, int32_t *index);
/* Record number (from 1).  0; 137 past the last user (no user file: no
   users); 218 when the user file could not be read (held past the retries,
   no descriptor, an I/O error), which tells no end of the users. */
CV_API uint16_t CVUserGetRec(UserRecStruct *user, int32_t number);
/* The copy of another print server's user (a "Client" installation's
   central one): every field of user but the password and its history,
   which stay as stored here; a user new here gets neither (it cannot log in
   until CVUserCachePassword gives it one).  0, 143, 134, 135. */
CV_API uint16_t CVUserCopy(UserRecStruct user);
/* The password of a log-in that the user's central server accepted becomes
   the user's here, as a verifier; no password change (history, dates and
   memo stay) and no new stamp.  0, 143, 140 (too short, or a "$" text),
   136, 135. */
CV_API uint16_t CVUserCachePassword(const char *userId, const char *password);

/* Logged-in users.  timeoutMinutes 0 means entries never expire.  Buffers:
   rights at least 128 bytes, userId at least 11, displayName at least 29.
   A log-in is 218, no password compared, when the user file could not be
   read. */
CV_API uint16_t CVUserLogIn(const char *userId, const char *password, uint16_t timeoutMinutes,
                            uint16_t *secLevel, char *rights);
CV_API uint16_t CVUserLoggedInChk(const char *userId, uint16_t timeoutMinutes);
CV_API uint16_t CVUserLoggedInTouch(const char *userId, uint16_t timeoutMinutes);
CV_API uint16_t CVUserLoggedIn(uint16_t *index, char *userId, char *displayName, uint16_t *expiry,
                               uint16_t timeoutMinutes);
CV_API uint16_t CVUserLogOut(const char *userId, uint16_t timeoutMinutes);

#endif
