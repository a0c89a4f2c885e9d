/*
 * Carries out user maintenance on the user file through UserFile, and reports the outcome as
 * library result codes. Each public operation first checks its input and turns passwords into
 * verifiers before it opens the file, so the slow hashing never lengthens the hold. Under one open
 * for writing it then reads the stored record, checks that the stored line still holds the same
 * ID, builds the new record and writes it. The helpers compare fields, split and rotate the
 * password history, and compose the memo that records what changed.
 */
#include "library/storage/users.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "library/storage/password.h"
#include "library/storage/result_codes.h"
#include "library/storage/user_file.h"
#include "library/storage/wait_gate.h"
#include "platform/clock.h"

namespace cv {
namespace {

// Only spaces are stripped, not tabs: "  ab " gives "ab", and a field of blanks alone gives "".
std::string trimBoth(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    return std::string(s.substr(b, e - b));
}

// How user maintenance compares texts: the printable start of the field,
// trimmed of blanks on both sides.
std::string clean(const char *field, size_t size) {
    std::string t = fieldText(field, size);
    // Stops at the first character below 32, so "AB\tCD " compares as "AB": a control character
    // ends the text.
    size_t n = 0;
    while (n < t.size() && static_cast<unsigned char>(t[n]) >= 32) ++n;
    return trimBoth(std::string_view(t).substr(0, n));
}
#define CV_CLEAN(rec, name) clean((rec).name, sizeof((rec).name))

// A field as it reads back from the file.
std::string stored(const char *field, size_t size) {
    // Keeps leading blanks and control characters, so changeNote can see a difference that clean
    // would ignore.
    std::string t = fieldText(field, size);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}
#define CV_STORED(rec, name) stored((rec).name, sizeof((rec).name))

// Splits on '|', trims each entry and drops empty ones. For "a| |b|", starts 0, 2, 4 and 6 give
// "a", "", "b" and "", so the result is {"a","b"}. The `<=` test reads the last segment, and an
// empty history gives no entries.
std::vector<std::string> historyEntries(std::string_view history) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= history.size()) {
        size_t bar = history.find('|', start);
        if (bar == std::string_view::npos) bar = history.size();
        std::string e = trimBoth(history.substr(start, bar - start));
        if (!e.empty()) out.push_back(e);
        start = bar + 1;
    }
    return out;
}

bool namesDiffer(const UserRecStruct &a, const UserRecStruct &b) {
    return CV_CLEAN(a, LastName) != CV_CLEAN(b, LastName) || CV_CLEAN(a, FirstName) != CV_CLEAN(b, FirstName) ||
           CV_CLEAN(a, MiddleInitial) != CV_CLEAN(b, MiddleInitial);
}

// The upper-case note that records which parts of a user changed.
std::string changeNote(const UserRecStruct &was, const UserRecStruct &now) {
    // The first change gives "CHANGED X" and each later one appends ",X". A changed name and
    // security level give "CHANGED NAME,SEC.LVL.". The password is tested first, so its empty
    // `more` text is never used.
    std::string note;
    auto add = [&note](const char *first, const char *more) { note += note.empty() ? first : more; };
    if (CV_STORED(was, Paswrd) != CV_STORED(now, Paswrd)) add("CHANGED PASSWORD", "");
    if (CV_STORED(was, LastName) != CV_STORED(now, LastName) || CV_STORED(was, FirstName) != CV_STORED(now, FirstName) ||
        CV_STORED(was, MiddleInitial) != CV_STORED(now, MiddleInitial))
        add("CHANGED NAME", ",NAME");
    if (CV_STORED(was, UniqueID) != CV_STORED(now, UniqueID)) add("CHANGED UNIQUE ID", ",UNIQUE ID");
    if (CV_STORED(was, SecLevel) != CV_STORED(now, SecLevel)) add("CHANGED SEC.LVL.", ",SEC.LVL.");
    if (CV_STORED(was, CustMenuSet) != CV_STORED(now, CustMenuSet)) add("CHANGED MENU Set", ",MENU SET");
    return note;
}

// A verifier is never too short; "abc" is refused and "abcd" passes.
bool passwordTooShort(const std::string &pw) { return !isVerifier(pw) && pw.size() <= 3; }

// The verifier of a password (or the verifier given), computed before the
// file is held: it is slow on purpose.
std::string verifierOffTheLock(const std::string &userId, const std::string &passwordOrVerifier) {
    // With an empty resource the gate reports the hashing to the enter and leave hooks, if they
    // are set, but never to the result hook, which only a named resource takes.
    WaitGate wait("");
    return toVerifier(userId, passwordOrVerifier);
}

// The verifier to store for a stored value that may predate verifiers.
std::string storedVerifier(const std::string &userId, const std::string &value) {
    // An empty stored value stays empty, so rotateHistory adds no history entry for a user that
    // had no password.
    if (value.empty()) return value;
    return toVerifier(userId, value);
}

// Notes the changed fields of the user's own data in the memo ("Changed user
// name, unique ID"); true when any of them changed.
bool noteFieldChanges(const UserRecStruct &was, const UserRecStruct &rec, std::string &memo) {
    // Appends to the memo it is given: after "Changed password", a changed name makes it "Changed
    // password, user name".
    const struct {
        bool differs;
        const char *first, *more;
    } fields[] = {
        {namesDiffer(was, rec), "Changed user name", ", user name"},
        {CV_CLEAN(was, UniqueID) != CV_CLEAN(rec, UniqueID), "Changed unique ID", ", unique ID"},
        {CV_CLEAN(was, SecLevel) != CV_CLEAN(rec, SecLevel), "Changed security level", ", security level"},
        // The rights string alone is a change too.
        {CV_CLEAN(was, CustMenuSet) != CV_CLEAN(rec, CustMenuSet), "Changed rights", ", rights"},
    };
    bool changed = false;
    for (const auto &f : fields) {
        if (!f.differs) continue;
        memo = memo.empty() ? f.first : memo + f.more;
        changed = true;
    }
    return changed;
}

}  // namespace

bool isInactiveMemo(std::string_view memo) { return CVUserMemoInactive(std::string(memo).c_str()) != 0; }

// Drops entries from the left (the oldest) until history, '|' and the old verifier fit within
// kHistoryMax. An old verifier that alone fills the limit empties the history and is kept alone.
std::string rotateHistory(std::string_view history, std::string_view oldVerifier) {
    std::string h = trimBoth(history);
    if (oldVerifier.empty()) return h;
    while (!h.empty() && h.size() + oldVerifier.size() + 1 > kHistoryMax) {
        size_t bar = h.find('|');
        h = bar == std::string::npos ? std::string() : h.substr(bar + 1);
    }
    if (h.empty()) return std::string(oldVerifier);
    return h + "|" + std::string(oldVerifier);
}

std::string todayText() {
    LocalTime t = localNow();
    char buf[16];
    // The modulos keep each number within its width so the text always fits buf: year 5, month 3,
    // day 7 give "00050307".
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", t.year % 10000, t.month % 100, t.day % 100);
    return buf;
}

int userAdd(const std::string &folder, UserRecStruct user, bool *written) {
    *written = false;
    std::string id = CV_CLEAN(user, UserID);
    std::string pw = CV_CLEAN(user, Paswrd);
    if (id.empty() || pw.empty()) return kUserOrPasswordMissing;
    if (isRefusedPassword(pw) || passwordTooShort(pw)) return kPasswordShort;
    if (!isValidUserId(CV_FIELD(user, UserID))) return kUserAddFailed;
    // An empty verifier is taken as failure before the file is opened.
    const std::string verifier = verifierOffTheLock(id, pw);
    if (verifier.empty()) return kUserAddFailed;

    // A new user always starts with today's three dates, no history and "User added", whatever the
    // caller gave.
    std::string today = todayText();
    CV_SET_FIELD(user, UserID, id);
    CV_SET_FIELD(user, Paswrd, verifier);
    CV_SET_FIELD(user, StartDate, today);
    CV_SET_FIELD(user, ChangeDate, today);
    CV_SET_FIELD(user, PassChgDate, today);
    CV_SET_FIELD(user, Memo, "User added");
    CV_SET_FIELD(user, OldPaswrds, "");

    // The uniqueness test and the append happen under one exclusive hold.
    auto file = UserFile::open(folder, UserFile::Access::kWrite, true);
    if (!file) return kUserAddFailed;
    // The ID test and the append happen in the same open, so no writer can add that ID between
    // them.
    if (file->find(id) >= 0) return kUserExists;
    if (!file->write(file->count(), user)) return kUserAddFailed;
    *written = true;
    return kOk;
}

int userChange(const std::string &folder, const UserRecStruct &oldUser, UserRecStruct newUser, int index,
               bool *written) {
    *written = false;
    std::string id = CV_CLEAN(newUser, UserID);
    // A change never renames: the ID must match the old record's.
    if (CV_CLEAN(oldUser, UserID) != id) return kUserIdChange;
    std::string pw = CV_CLEAN(newUser, Paswrd);
    if (id.empty() || pw.empty()) return kUserOrPasswordMissing;
    if (isRefusedPassword(pw) || passwordTooShort(pw)) return kPasswordShort;
    const std::string newVerifier = verifierOffTheLock(id, pw);
    if (newVerifier.empty()) return kUserChangeFailed;

    auto file = UserFile::open(folder, UserFile::Access::kWrite);
    if (!file) return kUserChangeFailed;
    // The stored record is the truth for the password, the history and the
    // dates; it must be the same user.
    UserRecStruct was;
    // The stored line must still hold this ID, so a stale index fails rather than overwriting
    // another user.
    if (index < 0 || !file->read(index, &was) || CV_CLEAN(was, UserID) != id) return kUserChangeFailed;

    // Editable fields come from newUser; the ID, the dates and the history come from the stored
    // record.
    UserRecStruct rec = newUser;
    CV_SET_FIELD(rec, UserID, CV_FIELD(was, UserID));
    CV_SET_FIELD(rec, StartDate, CV_FIELD(was, StartDate));
    CV_SET_FIELD(rec, ChangeDate, CV_FIELD(was, ChangeDate));
    CV_SET_FIELD(rec, PassChgDate, CV_FIELD(was, PassChgDate));
    CV_SET_FIELD(rec, OldPaswrds, CV_FIELD(was, OldPaswrds));
    CV_SET_FIELD(rec, Paswrd, newVerifier);

    const std::string today = todayText();
    bool changed = false;
    // A caller's memo is kept only when it marks the user inactive, and that alone counts as a
    // change; otherwise the memo is rebuilt below.
    std::string memo = CV_FIELD(newUser, Memo);
    if (isInactiveMemo(memo))
        changed = true;
    else
        memo.clear();

    std::string wasVerifier = CV_STORED(was, Paswrd);
    // A new verifier counts as a password change, and one already in the history is refused with
    // kPasswordUsed.
    if (newVerifier != wasVerifier) {
        for (const std::string &e : historyEntries(CV_FIELD(was, OldPaswrds)))
            if (e == newVerifier) return kPasswordUsed;
        CV_SET_FIELD(rec, ChangeDate, today);
        CV_SET_FIELD(rec, PassChgDate, today);
        memo = "Changed password";
        // The old value is passed through storedVerifier before it enters the history, since the
        // stored value may predate verifiers.
        CV_SET_FIELD(rec, OldPaswrds, rotateHistory(CV_FIELD(was, OldPaswrds), storedVerifier(id, wasVerifier)));
        changed = true;
    }
    if (noteFieldChanges(was, rec, memo)) {
        CV_SET_FIELD(rec, ChangeDate, today);
        changed = true;
    }
    // A stored memo of "REACTIVATED" against the cleared "" differs, so even a change with
    // identical fields writes the record and stamps ChangeDate.
    if (memo != CV_FIELD(was, Memo)) {
        CV_SET_FIELD(rec, ChangeDate, today);
        changed = true;
    }
    // Nothing is written and *written stays false.
    if (!changed) return kOk;

    std::string upper = changeNote(was, rec);
    // The upper-case note replaces the mixed-case memo whenever a stored field differs; a password
    // change is stored as "CHANGED PASSWORD".
    CV_SET_FIELD(rec, Memo, upper.empty() ? memo : upper);
    if (!file->write(index, rec)) return kUserChangeFailed;
    *written = true;
    return kOk;
}

// Deactivation is an ordinary change with an inactive memo; every failure of userChange becomes
// kUserDeactivateFailed.
int userDelete(const std::string &folder, const UserRecStruct &user, int index, bool *written) {
    UserRecStruct inactive = user;
    CV_SET_FIELD(inactive, Memo, "Inactive deleted");
    return userChange(folder, user, inactive, index, written) == kOk ? kOk : kUserDeactivateFailed;
}

int userReactivate(const std::string &folder, UserRecStruct user, int index, bool *written) {
    *written = false;
    std::string id = CV_CLEAN(user, UserID);
    std::string pw = CV_CLEAN(user, Paswrd);
    if (id.empty() || isRefusedPassword(pw)) return kUserReactivateFailed;
    // Hashed before the file is opened; an empty password leaves verifier empty, and the stored
    // verifier is then kept.
    std::string verifier = pw.empty() ? std::string() : toVerifier(id, pw);

    auto file = UserFile::open(folder, UserFile::Access::kWrite);
    if (!file) return kUserReactivateFailed;
    UserRecStruct was;
    if (index < 0 || !file->read(index, &was) || CV_CLEAN(was, UserID) != id) return kUserReactivateFailed;

    std::string wasVerifier = CV_STORED(was, Paswrd);
    if (verifier.empty()) verifier = wasVerifier;  // no password given: keep the stored one
    CV_SET_FIELD(user, UserID, CV_FIELD(was, UserID));
    CV_SET_FIELD(user, Paswrd, verifier);
    CV_SET_FIELD(user, ChangeDate, todayText());
    CV_SET_FIELD(user, OldPaswrds, CV_FIELD(was, OldPaswrds));
    // A new verifier must not be in the history; it stamps PassChgDate and pushes the old verifier
    // into the history.
    if (verifier != wasVerifier) {
        for (const std::string &e : historyEntries(CV_FIELD(was, OldPaswrds)))
            if (e == verifier) return kUserReactivateFailed;
        CV_SET_FIELD(user, PassChgDate, todayText());
        CV_SET_FIELD(user, OldPaswrds,
                     rotateHistory(CV_FIELD(was, OldPaswrds), storedVerifier(id, wasVerifier)));
    }
    std::string upper = changeNote(was, user);
    // The record is always written, with "REACTIVATED" unless a stored field differs, and
    // ChangeDate always becomes today.
    CV_SET_FIELD(user, Memo, upper.empty() ? std::string("REACTIVATED") : upper);
    if (!file->write(index, user)) return kUserReactivateFailed;
    *written = true;
    return kOk;
}

int userWrite(const std::string &folder, UserRecStruct user, int number, bool *written) {
    *written = false;
    // number counts from 1; index may equal count(), which appends.
    int index = number - 1;
    std::string id = CV_CLEAN(user, UserID);
    std::string pw = CV_CLEAN(user, Paswrd);
    if (index < 0 || id.empty() || !isValidUserId(CV_FIELD(user, UserID)) || isRefusedPassword(pw))
        return kUserWriteFailed;
    // Nothing reaches the file in clear: the password and every history
    // entry become verifiers (before the file is held: this is slow).
    std::string history;
    for (const std::string &e : historyEntries(CV_FIELD(user, OldPaswrds))) {
        if (isRefusedPassword(e)) return kUserWriteFailed;
        // Each entry is refused if it is a refused password, then hashed in order, with
        // rotateHistory enforcing kHistoryMax as entries are added.
        history = rotateHistory(history, toVerifier(id, e));
    }
    CV_SET_FIELD(user, UserID, id);
    CV_SET_FIELD(user, Paswrd, pw.empty() ? std::string() : toVerifier(id, pw));
    CV_SET_FIELD(user, OldPaswrds, history);

    auto file = UserFile::open(folder, UserFile::Access::kWrite, true);
    if (!file) return kUserWriteFailed;
    if (index > file->count()) return kUserWriteFailed;
    int other = file->find(id);
    // Refuses to give an ID a second line.
    if (other >= 0 && other != index) return kUserWriteFailed;  // would make a second user of that ID
    if (!file->write(index, user)) return kUserWriteFailed;
    *written = true;
    return kOk;
}

int userCopy(const std::string &folder, UserRecStruct user, bool *written) {
    *written = false;
    std::string id = CV_CLEAN(user, UserID);
    if (id.empty()) return kUserOrPasswordMissing;
    if (!isValidUserId(CV_FIELD(user, UserID))) return kUserAddFailed;
    CV_SET_FIELD(user, UserID, id);

    auto file = UserFile::open(folder, UserFile::Access::kWrite, true);
    if (!file) return kUserChangeFailed;
    UserRecStruct was;
    const int index = file->find(id, &was);
    // A user new here is appended with no verifier and no history.
    if (index < 0) {
        CV_SET_FIELD(user, Paswrd, "");
        CV_SET_FIELD(user, OldPaswrds, "");
        if (!file->write(file->count(), user)) return kUserAddFailed;
        *written = true;
        return kOk;
    }
    CV_SET_FIELD(user, Paswrd, CV_FIELD(was, Paswrd));
    CV_SET_FIELD(user, OldPaswrds, CV_FIELD(was, OldPaswrds));
    // Nothing is written when the record would read back the same.
    if (userRecordText(user) == userRecordText(was)) return kOk;
    if (!file->write(index, user)) return kUserChangeFailed;
    *written = true;
    return kOk;
}

int userCachePassword(const std::string &folder, std::string_view userId, std::string_view password,
                      bool *written) {
    *written = false;
    std::string id = trimBoth(userId);
    std::string pw(password);
    if (id.empty() || pw.empty()) return kUserOrPasswordMissing;
    // A verifier is never a password: the stored value is made here only.
    if (isVerifier(pw) || isRefusedPassword(pw) || passwordTooShort(pw)) return kPasswordShort;
    const std::string verifier = verifierOffTheLock(id, pw);
    if (verifier.empty()) return kUserChangeFailed;

    auto file = UserFile::open(folder, UserFile::Access::kWrite);
    if (!file) return kUserChangeFailed;
    UserRecStruct rec;
    const int index = file->find(id, &rec);
    if (index < 0) return kUserFindFailed;
    // An unchanged verifier is not written again.
    if (CV_STORED(rec, Paswrd) == verifier) return kOk;
    CV_SET_FIELD(rec, Paswrd, verifier);
    if (!file->write(index, rec)) return kUserChangeFailed;
    *written = true;
    return kOk;
}

int userFind(const std::string &folder, UserRecStruct *user, int *index) {
    *index = -1;
    // The ID is taken as stored, untrimmed.
    std::string id = CV_FIELD(*user, UserID);
    // A lookup goes on from the file as last read whole while another
    // process holds it unchanged; one that could not be read is told so,
    // never taken for a user not on file.
    auto file = UserFile::openToFind(folder);
    // A missing file answers kUserFindFailed; a file that exists but could not be opened answers
    // kUserFileUnreadable.
    if (!file) return userFileMissing(folder) ? kUserFindFailed : kUserFileUnreadable;
    UserRecStruct found;
    int i = file->find(id, &found);
    if (i < 0) return kUserFindFailed;
    *user = found;
    *index = i;
    return kOk;
}

// 137 only where the list of users is known to end before number: a
// reader that walks the records takes it as the list's end, so a file that
// could not be read answers 218, never 137.
int userGetRec(const std::string &folder, UserRecStruct *user, int number) {
    UserRecStruct rec;
    // The caller gets a zeroed record on every failure path.
    std::memset(&rec, 0, sizeof rec);
    *user = rec;
    if (number < 1) return kUserRecordRead;
    auto file = UserFile::open(folder, UserFile::Access::kRead);
    if (!file) return userFileMissing(folder) ? kUserRecordRead : kUserFileUnreadable;
    const int count = file->count();
    // A negative count means the file could not be read.
    if (count < 0) return kUserFileUnreadable;
    if (number > count) return kUserRecordRead;
    if (!file->read(number - 1, &rec)) return kUserFileUnreadable;
    *user = rec;
    return kOk;
}

}  // namespace cv
