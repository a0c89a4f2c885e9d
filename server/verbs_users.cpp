// Users: log-in and log-out, reading and maintaining the user file.
//
// Rules beyond the verb table (failing closed):
//   - user maintenance is for administrators, except that any logged-in user
//     may create a missing template user exactly as the client creates it
//     (level "0", the template's default rights, the template password of
//     the server's settings), and may change their own password without
//     touching any other field;
//   - a password verifier ("$" + 9 characters) is accepted from
//     administrators only (the synchronisation sends stored values back);
//   - user replies carry the password and its history to administrators
//     only.
#include <cstring>

#include "protocol/wire.h"
#include "server/dispatcher.h"
#include "server/library_api.h"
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

uint16_t timeoutMinutes(const Call &call) {
    return static_cast<uint16_t>(std::max(1, call.server.settings().sessionTimeoutSeconds / 60));
}

// The stored record of id, active or not; its index in *index.
int findStored(const std::string &id, UserRecStruct *rec, int32_t *index) {
    std::memset(rec, 0, sizeof *rec);
    if (!put(rec->UserID, sizeof rec->UserID, id)) return 136;
    *index = -1;
    int rc = libraryApi().userFind(rec, index);
    if (rc == 0 && text(rec->UserID, sizeof rec->UserID) != id) return 136;
    return rc;
}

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

std::string lgi(Call &call) {
    const std::string &id = call.fields[0];
    const std::string &pw = call.fields[1];
    Dispatcher &s = call.server;
    bool ok = false;
    // No stored password begins with "$": such a text can only be an
    // attempt to log in with a verifier.
    if (!id.empty() && id.size() <= 10 && !pw.empty() && pw.size() <= 10 && pw[0] != '$') {
        uint16_t level = 0;
        char rights[129] = {};
        ok = libraryApi().userLogIn(id.c_str(), pw.c_str(), timeoutMinutes(call), &level, rights) == 0;
    }
    if (!ok) {
        s.throttle().failed(call.caller.peer);
        return serverError(kLogInFailed);
    }
    s.throttle().succeeded(call.caller.peer);
    s.sessions().logIn(id, call.caller.peer);
    call.setLogText(id);
    return wire::ackReply();
}

std::string lgo(Call &call) {
    std::string target = call.fields.empty() || call.fields[0].empty() ? call.caller.user : call.fields[0];
    if (target != call.caller.user && !call.actor.admin) return serverError(kNotAllowed);
    if (target == call.caller.user)
        call.server.sessions().logOut(target, call.caller.peer);
    else
        call.server.sessions().logOutEverywhere(target);
    libraryApi().userLogOut(target.c_str(), timeoutMinutes(call));
    call.setLogText(target);
    return wire::ackReply();
}

std::string ugt(Call &call) {
    UserRecStruct u;
    int32_t index = 0;
    int rc = findStored(call.fields[0], &u, &index);
    if (rc != 0) return libraryError(rc);
    return wire::dataReply(userFields(u, call.actor.admin), true);
}

std::string ufr(Call &call) {
    long n = 0;
    if (!parseNumber(call.fields[0], 1, INT32_MAX, &n)) return serverError(kBadField);
    UserRecStruct u{};
    int rc = libraryApi().userGetRec(&u, static_cast<int32_t>(n));
    if (rc != 0) return libraryError(rc);
    std::vector<std::string> f = userFields(u, call.actor.admin);
    f.insert(f.begin(), std::to_string(n));
    return wire::dataReply(f, true);
}

// The eight fields of "UAD" and "UCH" onto rec.
bool fill(UserRecStruct *rec, const std::vector<std::string> &f) {
    const std::string &level = f[6];
    if (f[0].empty() || level.size() != 1 || level[0] < '0' || level[0] > '3') return false;
    return put(rec->UserID, sizeof rec->UserID, f[0]) && put(rec->Paswrd, sizeof rec->Paswrd, f[1]) &&
           put(rec->LastName, sizeof rec->LastName, f[2]) && put(rec->FirstName, sizeof rec->FirstName, f[3]) &&
           put(rec->MiddleInitial, sizeof rec->MiddleInitial, f[4]) &&
           put(rec->UniqueID, sizeof rec->UniqueID, f[5]) && put(rec->SecLevel, sizeof rec->SecLevel, level) &&
           put(rec->CustMenuSet, sizeof rec->CustMenuSet, f[7]);
}

// Logged without the password.
std::string userLogText(const std::vector<std::string> &f) {
    return f[2] + ", " + f[3] + ", " + f[4] + ", " + f[0] + ", " + f[5] + ", " + f[6] + ", " + f[7];
}

std::string uad(Call &call) {
    const auto &f = call.fields;
    const Actor &a = call.actor;
    if (isVerifier(f[1]) && !a.admin) return serverError(kNotAllowed);
    if (!a.admin) {
        UserRecStruct existing;
        int32_t index = 0;
        bool templateCreation = isTemplateUser(f[0]) && findStored(f[0], &existing, &index) != 0 &&
                                f[1] == call.server.settings().templatePassword && f[6] == "0" &&
                                f[7] == defaultTemplateRights(f[0]);
        if (!templateCreation) return serverError(kNotAllowed);
    }
    UserRecStruct rec{};
    if (!fill(&rec, f)) return serverError(kBadField);
    int rc = libraryApi().userAdd(rec);
    if (rc != 0) return libraryError(rc);
    call.setLogText(userLogText(f));
    return wire::ackReply();
}

std::string uch(Call &call) {
    const auto &f = call.fields;
    const Actor &a = call.actor;
    UserRecStruct stored;
    int32_t index = 0;
    int rc = findStored(f[0], &stored, &index);
    if (rc != 0) return libraryError(rc);
    if (isVerifier(f[1]) && !a.admin) return serverError(kNotAllowed);
    if (!a.admin) {
        // Only one's own password; every other field as stored.
        std::vector<std::string> s = userFields(stored, true);
        bool ownPassword = f[0] == call.caller.user && f[2] == s[2] && f[3] == s[3] && f[4] == s[4] &&
                           f[5] == s[5] && f[6] == s[6] && f[7] == s[12];
        if (!ownPassword) return serverError(kNotAllowed);
    }
    // The new record keeps the stored dates, memo and password history; the
    // library decides what a password change does to them.
    UserRecStruct rec = stored;
    if (!fill(&rec, f)) return serverError(kBadField);
    rc = libraryApi().userChg(stored, rec, index);
    if (rc != 0) return libraryError(rc);
    call.setLogText(userLogText(f));
    return wire::ackReply();
}

std::string disableOrReactivate(Call &call, bool disable) {
    const std::string &id = call.fields[0];
    if (disable && id == call.caller.user) return serverError(kNotAllowed);
    UserRecStruct stored;
    int32_t index = 0;
    int rc = findStored(id, &stored, &index);
    if (rc != 0) return libraryError(rc);
    rc = disable ? libraryApi().userDel(stored, index) : libraryApi().userRst(stored, index);
    if (rc != 0) return libraryError(rc);
    call.setLogText(id);
    return wire::ackReply();
}
std::string ude(Call &call) { return disableOrReactivate(call, true); }
std::string ure(Call &call) { return disableOrReactivate(call, false); }

VerbSpec spec(const char *verb, size_t minF, size_t maxF, Permission perm, Handler h, const char *logCode,
              bool available) {
    VerbSpec s = verbSpec(verb, minF, maxF, perm, h, logCode);
    s.available = available;
    return s;
}

}  // namespace

void addUserVerbs(VerbTable &t) {
    const LibraryApi &api = libraryApi();
    const Permission any{Permission::kAnyUser}, admin{Permission::kAdmin}, own{Permission::kHandler};
    VerbSpec login = spec("LGI", 2, 2, any, lgi, "001", api.userLogIn != nullptr);
    login.needsSession = false;
    t.add(login);
    t.add(spec("LGO", 0, 1, own, lgo, "003", api.userLogOut != nullptr));
    t.add(spec("UGT", 1, 1, any, ugt, nullptr, api.userFind != nullptr));
    t.add(spec("UFR", 1, 1, any, ufr, nullptr, api.userGetRec != nullptr));
    t.add(spec("UAD", 8, 8, own, uad, "015", api.userAdd && api.userFind));
    t.add(spec("UCH", 8, 8, own, uch, "032", api.userChg && api.userFind));
    t.add(spec("UDE", 1, 1, admin, ude, "023", api.userDel && api.userFind));
    t.add(spec("URE", 1, 1, admin, ure, "034", api.userRst && api.userFind));
}

}  // namespace cv::server
