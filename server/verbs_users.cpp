// Users: log-in and log-out, reading and maintaining the user file.
//
// Rules beyond the verb table (failing closed):
//   - user maintenance is for administrators, except that a logged-in user
//     may change their own password without touching any other field; the
//     template users are the server's own (it makes them at start, with the
//     site's template password), so no one but an administrator creates or
//     changes one, not even a template user itself;
//   - a password verifier ("$" + 9 characters) is accepted from
//     administrators only (user maintenance sends stored values back);
//   - user replies carry the password and its history to administrators
//     only, never to a template session: every workstation of a client
//     site can read the template password, and a verifier is worth an
//     offline guess at the password;
//   - the synchronisation copies a central user with "USY", which carries
//     no password: the copy keeps the verifier stored here (a user new
//     here gets none).  It gives a "Client" installation's server a
//     verifier only through "UPC", the password of a log-in the central
//     server has just accepted, which no password rule refuses (it is no
//     password change), and only for an active user.  Both are the
//     synchronisation's alone: the template administrator on a "Client"
//     installation's server, from that machine; no person, however high
//     their level, and no other address.  Every "UPC" is in the activity log with the user and the
//     peer, never the password;
//   - the synchronisation disables ("UDE") a user of a "Client"
//     installation's server whom the central server lacks, so that a user
//     made here (in local mode, or with the template password) does not
//     outlive the next central log-in.  That is the only user write of a
//     template session beside the two above: never a template user, never
//     a re-activation, and it needs no password (a copied user may have
//     none here);
//   - a user without a password here is told at log-in to log in once
//     while the central server is up (708), but only at this machine
//     (loopback) and only after the same key derivation as a wrong
//     password: to anyone else, and to the clock, it is a failed log-in,
//     so the reply tells no one elsewhere which user IDs exist here;
//   - a new user's ID is never a template's, nor anything that begins
//     with "@", nor a template's shown name ("_Administrator", ...);
//   - "UFR" relays the library's result: 137 only past the last user, 218
//     for a record within the file that could not be read now, so that a
//     reader walking the list (the synchronisation, which disables the
//     users the central list lacks) never takes a failed read for its end;
//   - every "@Admin" log-in is logged in the activity log with the peer
//     it came from, and in the event log the first of each peer and
//     minute, the others as one count (refusal_log.h).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/event_log.h"
#include "protocol/wire.h"
#include "server/data_folder.h"
#include "server/dispatcher.h"
#include "cv_users.h"
#include "server/rights.h"

namespace cv::server {
namespace {

std::string text(const char *p, size_t size) { return std::string(p, strnlen(p, size)); }

bool put(char *dest, size_t size, const std::string &value) {
    if (value.size() >= size || value.find('\0') != std::string::npos) return false;
    std::memset(dest, 0, size);
    std::memcpy(dest, value.data(), value.size());
    return true;
}

bool isVerifier(const std::string &pw) { return pw.size() == 10 && pw[0] == '$'; }

uint16_t timeoutMinutes(const Call &call) { return call.server.loggedInTimeoutMinutes(); }

// The stored record of id, active or not; its index in *index.
int findStored(const std::string &id, UserRecStruct *rec, int32_t *index) {
    std::memset(rec, 0, sizeof *rec);
    if (!put(rec->UserID, sizeof rec->UserID, id)) return 136;
    *index = -1;
    int rc = CVUserFind(rec, index);
    if (rc == 0 && text(rec->UserID, sizeof rec->UserID) != id) return 136;
    return rc;
}

// Whether the acting user reads passwords and histories: an administrator
// who is a person, not a template.
bool readsPasswords(const Call &call) { return call.actor.admin && !isTemplateUser(call.actor.id); }

std::vector<std::string> userFields(const UserRecStruct &u, bool admin) {
    return {text(u.UserID, sizeof u.UserID),
            admin ? text(u.Paswrd, sizeof u.Paswrd) : std::string(),
            text(u.LastName, sizeof u.LastName),
            text(u.FirstName, sizeof u.FirstName),
            text(u.MiddleInitial, sizeof u.MiddleInitial),
            text(u.UniqueID, sizeof u.UniqueID),
            text(u.SecLevel, sizeof u.SecLevel),
            text(u.StartDate, sizeof u.StartDate),
            text(u.ChangeDate, sizeof u.ChangeDate),
            text(u.Memo, sizeof u.Memo),
            text(u.PassChgDate, sizeof u.PassChgDate),
            admin ? text(u.OldPaswrds, sizeof u.OldPaswrds) : std::string(),
            text(u.CustMenuSet, sizeof u.CustMenuSet)};
}

// On a workstation's own server: an active user the synchronisation copied
// whose password no central log-in through this workstation has made known.
bool lacksLocalPassword(const Call &call, const std::string &id) {
    if (!call.server.settings().clientInstallation) return false;
    UserRecStruct u;
    int32_t index = 0;
    return findStored(id, &u, &index) == 0 && !CVUserMemoInactive(text(u.Memo, sizeof u.Memo).c_str()) &&
           text(u.Paswrd, sizeof u.Paswrd).empty();
}

Reply lgi(Call &call) {
    const std::string &id = call.field("UserID");
    const std::string &pw = call.field("UserPassword");
    Dispatcher &s = call.server;
    int rc = -1;
    // No stored password begins with "$": such a text can only be an
    // attempt to log in with a verifier.
    if (!id.empty() && id.size() <= 10 && !pw.empty() && pw.size() <= 10 && pw[0] != '$') {
        uint16_t level = 0;
        char rights[129] = {};
        rc = CVUserLogIn(id.c_str(), pw.c_str(), timeoutMinutes(call), &level, rights);
    }
    // The library checks the password before it looks for a place: this
    // user may log in once another has logged out, and has guessed nothing.
    constexpr int kMaxUsersLoggedOn = 148;
    if (rc == kMaxUsersLoggedOn) {
        call.notAGuess = true;
        return Reply::error(rc, libraryError(rc).text + ": every place is taken; log in again once a user has "
                                                        "logged out");
    }
    // A user file held past its wait compared no password: told as it is,
    // and no guess.
    if (rc == kUserFileUnreadable) {
        call.notAGuess = true;
        return libraryError(rc);
    }
    if (rc != 0) {
        // The library has derived the key of this password whether or not
        // the user has one here to compare it with.
        // A user with no password here cannot be let in by any password:
        // its operator, at this machine, is told so and slowed by nothing.
        if (isLoopbackPeer(call.caller.peer) && lacksLocalPassword(call, id)) {
            call.notAGuess = true;
            return serverError(kNoLocalPassword);
        }
        return serverError(kLogInFailed);
    }
    s.sessions().logIn(id, call.caller.peer);
    // Every workstation of a client site can read the template password:
    // the activity log and the event log name each address that logs in as
    // "@Admin", every minute it does, and how many times.
    if (id == kTemplateAdmin) {
        call.logTaken = true;
        s.templateAdminLogIns().loggedIn(call.caller.peer);
    } else {
        call.setLogText(id);
    }
    return Reply::ack();
}

Reply lgo(Call &call) {
    std::string target = call.field("UserID").empty() ? call.caller.user : call.field("UserID");
    // A template session logs out itself only.
    if (target != call.caller.user && (!call.actor.admin || isTemplateUser(call.caller.user)))
        return serverError(kNotAllowed);
    if (target == call.caller.user)
        call.server.sessions().logOut(target, call.caller.peer);
    else
        call.server.sessions().logOutEverywhere(target);
    CVUserLogOut(target.c_str(), timeoutMinutes(call));
    call.setLogText(target);
    return Reply::ack();
}

Reply ugt(Call &call) {
    UserRecStruct u;
    int32_t index = 0;
    int rc = findStored(call.field("UserID"), &u, &index);
    if (rc != 0) return libraryError(rc);
    return Reply::data(wire::dataReply(userFields(u, readsPasswords(call)), true));
}

Reply ufr(Call &call) {
    const auto n = static_cast<int32_t>(call.number("RecordNmbr"));
    UserRecStruct u{};
    int rc = CVUserGetRec(&u, n);
    if (rc != 0) return libraryError(rc);
    std::vector<std::string> f = userFields(u, readsPasswords(call));
    f.insert(f.begin(), std::to_string(n));
    return Reply::data(wire::dataReply(f, true));
}

// A user added: the server's record of the users file names it, so that a
// start never takes a file that lost it (server/settings.h SiteFiles).
void keepUsersAdded(const Call &call) {
    if (std::string line = keepUsersOnFile(call.server.settings().dataPath); !line.empty()) logWarning(line);
}

// The user record fields of "UAD" and "UCH" onto rec.
bool fill(UserRecStruct *rec, const Call &call) {
    const std::string &level = call.field("SecurityLvl");
    if (call.field("UserID").empty() || level.size() != 1 || level[0] < '0' || level[0] > '3') return false;
    return put(rec->UserID, sizeof rec->UserID, call.field("UserID")) &&
           put(rec->Paswrd, sizeof rec->Paswrd, call.field("UserPassword")) &&
           put(rec->LastName, sizeof rec->LastName, call.field("LastName")) &&
           put(rec->FirstName, sizeof rec->FirstName, call.field("FirstName")) &&
           put(rec->MiddleInitial, sizeof rec->MiddleInitial, call.field("MiddleInit")) &&
           put(rec->UniqueID, sizeof rec->UniqueID, call.field("UniqueID")) &&
           put(rec->SecLevel, sizeof rec->SecLevel, level) &&
           put(rec->CustMenuSet, sizeof rec->CustMenuSet, call.field("MenuSet"));
}

// Logged without the password.
std::string userLogText(const Call &call) {
    return joinFields(
        call.fieldsNamed({"LastName", "FirstName", "MiddleInit", "UserID", "UniqueID", "SecurityLvl", "MenuSet"}));
}

Reply uad(Call &call) {
    UserRecStruct rec{};
    // The template users are the server's own, and a user named as the rights
    // editor shows a template would be taken for it.
    if (isReservedUserId(call.field("UserID"))) return serverError(kBadField);
    if (!fill(&rec, call)) return serverError(kBadField);
    int rc = CVUserAdd(rec);
    if (rc != 0) return libraryError(rc);
    keepUsersAdded(call);
    call.setLogText(userLogText(call));
    return Reply::ack();
}

// Only one's own password; every other field as stored.  A template user's
// password is the site's, never its own.
bool isOwnPasswordChange(const Call &call, const UserRecStruct &stored) {
    std::vector<std::string> s = userFields(stored, true);
    return call.field("UserID") == call.caller.user && !isTemplateUser(call.caller.user) &&
           call.field("LastName") == s[2] &&
           call.field("FirstName") == s[3] && call.field("MiddleInit") == s[4] && call.field("UniqueID") == s[5] &&
           call.field("SecurityLvl") == s[6] && call.field("MenuSet") == s[12];
}

Reply uch(Call &call) {
    const Actor &a = call.actor;
    UserRecStruct stored;
    int32_t index = 0;
    int rc = findStored(call.field("UserID"), &stored, &index);
    if (rc != 0) return libraryError(rc);
    if (isVerifier(call.field("UserPassword")) && !a.admin) return serverError(kNotAllowed);
    if (!a.admin && !isOwnPasswordChange(call, stored)) return serverError(kNotAllowed);
    // The new record keeps the stored dates, memo and password history; the
    // library decides what a password change does to them.
    UserRecStruct rec = stored;
    if (!fill(&rec, call)) return serverError(kBadField);
    rc = CVUserChg(stored, rec, index);
    if (rc != 0) return libraryError(rc);
    call.setLogText(userLogText(call));
    return Reply::ack();
}

bool isDate(const std::string &t) {
    return t.empty() || (t.size() == 8 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

// Whether the request comes from the synchronisation of this workstation:
// "@Admin" on a "Client" installation's server, from this machine.
bool isLocalSynchronisation(const Call &call) {
    return call.actor.id == kTemplateAdmin && call.server.settings().clientInstallation &&
           isLoopbackPeer(call.caller.peer);
}

// The synchronisation's copy of a central user on a workstation's own
// server.  A user new here is refused an ID no new user may have; the
// template users stay active, for the synchronisation logs in as one.
Reply usy(Call &call) {
    if (!isLocalSynchronisation(call)) return serverError(kNotAllowed);
    const std::string &id = call.field("UserID");
    UserRecStruct stored;
    int32_t index = 0;
    const bool known = findStored(id, &stored, &index) == 0;
    if (!known && isReservedUserId(id)) return Reply::error(kBadField, "User ID reserved for the template users");
    if (isTemplateUser(id) && CVUserMemoInactive(call.field("Memo").c_str()))
        return Reply::error(kBadField, "Template users stay active");
    UserRecStruct rec{};
    const std::string &level = call.field("SecurityLvl");
    if (level.size() != 1 || level[0] < '0' || level[0] > '3' || !isDate(call.field("StartDate")) ||
        !isDate(call.field("ChangeDate")) || !isDate(call.field("PassChgDate")) ||
        !put(rec.UserID, sizeof rec.UserID, id) || !put(rec.LastName, sizeof rec.LastName, call.field("LastName")) ||
        !put(rec.FirstName, sizeof rec.FirstName, call.field("FirstName")) ||
        !put(rec.MiddleInitial, sizeof rec.MiddleInitial, call.field("MiddleInit")) ||
        !put(rec.UniqueID, sizeof rec.UniqueID, call.field("UniqueID")) ||
        !put(rec.SecLevel, sizeof rec.SecLevel, level) ||
        !put(rec.StartDate, sizeof rec.StartDate, call.field("StartDate")) ||
        !put(rec.ChangeDate, sizeof rec.ChangeDate, call.field("ChangeDate")) ||
        !put(rec.Memo, sizeof rec.Memo, call.field("Memo")) ||
        !put(rec.PassChgDate, sizeof rec.PassChgDate, call.field("PassChgDate")) ||
        !put(rec.CustMenuSet, sizeof rec.CustMenuSet, call.field("MenuSet")))
        return serverError(kBadField);
    const int rc = CVUserCopy(rec);
    if (rc != 0) return libraryError(rc);
    if (!known) keepUsersAdded(call);
    call.setLogText(userLogText(call));
    return Reply::ack();
}

// The password of a log-in that the central server has just accepted, from
// the client of this workstation: its verifier becomes the user's here.
// The activity log names the user and the peer; the password stays out.
Reply upc(Call &call) {
    if (!isLocalSynchronisation(call)) return serverError(kNotAllowed);
    const std::string &id = call.field("UserID");
    // A template's password is the site's, kept by the server itself.
    if (isReservedUserId(id)) return serverError(kNotAllowed);
    const std::string &pw = call.field("UserPassword");
    if (id.empty() || id.size() > 10 || pw.size() > 10) return serverError(kBadField);
    // A disabled user gets no password here: the synchronisation that
    // enables it again would make that password live.
    // A user whose record cannot be read now is not known to be active.
    UserRecStruct stored;
    int32_t index = 0;
    if (const int found = findStored(id, &stored, &index); found != 0) return libraryError(found);
    if (CVUserMemoInactive(text(stored.Memo, sizeof stored.Memo).c_str())) return serverError(kNotAllowed);
    const int rc = CVUserCachePassword(id.c_str(), pw.c_str());
    if (rc != 0) return libraryError(rc);
    call.setLogText("Password of " + id + " from " + call.caller.peer);
    return Reply::ack();
}

Reply disableOrReactivate(Call &call, bool disable) {
    const std::string &id = call.field("UserID");
    if (disable && id == call.caller.user) return serverError(kNotAllowed);
    UserRecStruct stored;
    int32_t index = 0;
    int rc = findStored(id, &stored, &index);
    if (rc != 0) return libraryError(rc);
    rc = disable ? CVUserDel(stored, index) : CVUserRst(stored, index);
    if (rc != 0) return libraryError(rc);
    call.setLogText(id);
    return Reply::ack();
}
// The synchronisation's disabling of a user whom the central server lacks:
// the stored record, marked as CVUserDel marks it, written as a copy is,
// keeping the password and history stored here (CVUserDel would want a
// password, which a copied user may not have here).  Logged as any
// disabling.
Reply disableForSynchronisation(Call &call) {
    if (!isLocalSynchronisation(call)) return serverError(kNotAllowed);
    const std::string &id = call.field("UserID");
    if (isTemplateUser(id)) return Reply::error(kBadField, "Template users stay active");
    UserRecStruct rec;
    int32_t index = 0;
    if (const int rc = findStored(id, &rec, &index); rc != 0) return libraryError(rc);
    if (!CVUserMemoInactive(text(rec.Memo, sizeof rec.Memo).c_str())) {
        const LocalTime t = localNow();
        char today[16];
        std::snprintf(today, sizeof today, "%04d%02d%02d", t.year % 10000, t.month % 100, t.day % 100);
        put(rec.Memo, sizeof rec.Memo, "Inactive deleted");
        put(rec.ChangeDate, sizeof rec.ChangeDate, today);
        if (const int rc = CVUserCopy(rec); rc != 0) return libraryError(rc);
    }
    call.setLogText(id);
    return Reply::ack();
}

Reply ude(Call &call) {
    if (isTemplateUser(call.actor.id)) return disableForSynchronisation(call);
    return disableOrReactivate(call, true);
}
Reply ure(Call &call) { return disableOrReactivate(call, false); }

}  // namespace

void addUserVerbs(VerbTable &t) {
    const Permission any{Permission::kAnyUser}, admin{Permission::kAdmin}, own{Permission::kHandler};
    t.add({.verb = "LGI", .permission = any, .handler = lgi, .logCode = "001", .needsSession = false});
    t.add({.verb = "LGO", .permission = own, .handler = lgo, .logCode = "003"});
    t.add({.verb = "UGT", .permission = any, .handler = ugt});
    t.add({.verb = "UFR", .permission = any, .handler = ufr});
    t.add({.verb = "UAD", .permission = admin, .handler = uad, .logCode = "015"});
    t.add({.verb = "UCH", .permission = own, .handler = uch, .logCode = "032"});
    t.add({.verb = "UDE", .permission = admin, .handler = ude, .logCode = "023"});
    t.add({.verb = "URE", .permission = admin, .handler = ure, .logCode = "034"});
    // A copy, and a password handed over, are logged as the change of a
    // user they are.
    t.add({.verb = "USY", .permission = admin, .handler = usy, .logCode = "032"});
    t.add({.verb = "UPC", .permission = admin, .handler = upc, .logCode = "032"});
}

}  // namespace cv::server
