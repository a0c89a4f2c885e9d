#include "server/dispatcher.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>

#include "CorvantaLIB.h"
#include "cv_log.h"
#include "cv_users.h"
#include "common/str_funcs.h"
#include "platform/event_log.h"
#include "platform/own_files.h"
#include "platform/paths.h"
#include "protocol/wire.h"
#include "server/library_lock.h"
#include "server/rights.h"

namespace cv::server {

std::string Reply::wireText() const {
    switch (kind) {
    case Kind::kAck: return wire::ackReply();
    case Kind::kData: return text;
    case Kind::kError: break;
    }
    return wire::errorReply(code, text);
}

Reply serverError(int code) {
    const char *text = "Request refused";
    switch (code) {
    case kMalformed: text = "Malformed request"; break;
    case kUnknownVerb: text = "Unknown verb"; break;
    case kBadField: text = "Bad field value"; break;
    case kLogInFailed: text = "Log in failed"; break;
    case kNotAllowed: text = "Not allowed"; break;
    case kPrinterBusy: text = "Printer busy"; break;
    case kServerBusy: text = "Server busy"; break;
    case kNoLocalPassword: text = "No password here yet: log in once while the central server is up"; break;
    case kMayHavePrinted: text = "Label may have printed"; break;
    case kActivityLogDown:
        text = "Nothing was printed: the activity log cannot take records; the administrator must repair the "
               "activity log";
        break;
    case kActivityLogBusy: text = "Nothing was printed: the activity log is busy; try again"; break;
    case kNotLoggedIn: text = "User not logged in"; break;
    }
    return Reply::error(code, text);
}

Reply logInSlowedDown(Clock::time_point turn, Clock::time_point now) {
    const long seconds = std::max<long>(1, std::chrono::ceil<std::chrono::seconds>(turn - now).count());
    return Reply::error(kLogInFailed, "Too many failed log-ins just now; try again in " + std::to_string(seconds) +
                                          (seconds == 1 ? " second" : " seconds"));
}

Reply libraryError(int code) {
    const char *text = CVGetErrDesc(static_cast<uint16_t>(code));
    return Reply::error(code, text ? text : "");
}

Reply libraryResult(int code) { return code == 0 ? Reply::ack() : libraryError(code); }

const std::string &Call::field(std::string_view name) const {
    static const std::string kLeftOff;
    auto i = table.indexOf(name);
    if (!i) throw std::logic_error("verb " + std::string(table.verb) + " has no field " + std::string(name));
    return *i < fields.size() ? fields[*i] : kLeftOff;
}

int64_t Call::number(std::string_view name) const {
    const wire::FieldSpec *spec = table.find(name);
    int64_t v = 0;
    if (!spec || spec->limit.kind != wire::FieldLimit::kNumber || !wire::fieldFits(spec->limit, field(name), &v))
        throw std::logic_error("verb " + std::string(table.verb) + ": " + std::string(name) + " is no checked number");
    return v;
}

std::vector<std::string> Call::fieldsNamed(std::initializer_list<std::string_view> names) const {
    std::vector<std::string> out;
    for (std::string_view n : names) out.push_back(field(n));
    return out;
}

bool parseNumber(std::string_view text, long lo, long hi, long *value) {
    long v = 0;
    if (text.empty()) return false;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || v < lo || v > hi) return false;
    *value = v;
    return true;
}

std::string joinFields(const std::vector<std::string> &fields, size_t from) {
    std::string out;
    for (size_t i = from; i < fields.size(); ++i) {
        if (i > from) out += ", ";
        out += fields[i];
    }
    return out;
}

std::vector<std::string> splitRowText(std::string_view text) {
    std::vector<std::string> out;
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return out;
    std::string_view s = text.substr(1, text.size() - 2);
    size_t start = 0;
    while (true) {
        size_t p = s.find("\",\"", start);
        out.emplace_back(s.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
        if (p == std::string_view::npos) break;
        start = p + 3;
    }
    return out;
}

std::string rowText(const std::vector<std::string> &items) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) out += (i ? ",\"" : "\"") + items[i] + "\"";
    return out;
}

bool fitsRowText(const std::vector<std::string> &fields) {
    for (const std::string &f : fields)
        if (f.find('"') != std::string::npos || f.find('\0') != std::string::npos) return false;
    return true;
}

void VerbTable::add(VerbSpec spec) {
    spec.table = wire::verbFields(spec.verb);
    if (!spec.table || !spec.handler) throw std::logic_error(std::string("verb without table or handler: ") + spec.verb);
    std::string key = spec.verb;
    verbs_[key] = spec;
}

const VerbSpec *VerbTable::find(std::string_view verb) const {
    auto it = verbs_.find(verb);
    return it == verbs_.end() ? nullptr : &it->second;
}

std::vector<const VerbSpec *> VerbTable::all() const {
    std::vector<const VerbSpec *> out;
    for (const auto &[k, v] : verbs_) out.push_back(&v);
    return out;
}

Dispatcher::Dispatcher(ServerSettings settings)
    : settings_(std::move(settings)),
      sessions_(std::chrono::seconds(settings_.sessionTimeoutSeconds), settings_.bindSessionToPeer),
      workstations_(settings_.dataPath.empty() ? std::string() : Workstations::fileIn(settings_.dataPath),
                    std::chrono::hours(24) * settings_.workstationLapseDays),
      throttle_(std::chrono::milliseconds(settings_.logInFailDelayMs), workstations_,
                [this](const std::string &user) { return userOnFile(user); },
                std::chrono::milliseconds(settings_.logInLongestWaitMs),
                settings_.logInCountsRemembered),
      activityLog_(settings_.dataPath.empty() ? std::string() : pendingRecordsFileIn(settings_.dataPath)),
      templateAdminLogIns_(kTemplateAdmin, [this](const std::string &user, const std::string &text) {
          const VerbSpec *logIn = verbs_.find("LGI");
          activityLog_.owe(logIn->verb, user, logIn->logCode, text);
      }) {
    // Said at every start while it holds: the setting is easy to leave
    // behind after a test, and it opens every session to every host.
    if (!settings_.bindSessionToPeer)
        logWarning(std::string(kSessionsUnboundWarning));
    installWaitHooks();
    CVSetUserFileWait(kUserFileWaitMs);
    addBaseVerbs(verbs_);
    addUserVerbs(verbs_);
    addTableVerbs(verbs_);
    addProductVerbs(verbs_);
    addPrintVerbs(verbs_);
}

// A session that has timed out gives up its user's place in the library's
// logged-in table now, as a log-out does, before a log-in may need it.
void Dispatcher::releaseTimedOut() {
    for (const std::string &user : sessions_.takeTimedOut()) CVUserLogOut(user.c_str(), loggedInTimeoutMinutes());
}

uint16_t Dispatcher::loggedInTimeoutMinutes() const {
    return static_cast<uint16_t>(std::clamp(settings_.sessionTimeoutSeconds / 60, 1, 0xFFFF));
}

namespace {
bool isPortField(std::string_view name) { return name == "PortNmbr" || name == "PortNumber"; }

// The printer port a print request names (its field limits are checked).
uint16_t printPort(const Call &call) {
    for (const wire::FieldSpec &f : call.table.fields)
        if (isPortField(f.name)) return static_cast<uint16_t>(call.number(f.name));
    return 0;
}

std::string field(const char *p, size_t size) { return std::string(p, strnlen(p, size)); }

std::string trimmed(const std::string &s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
    return s.substr(b, e - b);
}

// The stored record of id, when it exists and is active; *unreadable
// when the user file could not be read.
bool findUser(const std::string &id, UserRecStruct *rec, bool *unreadable) {
    if (id.empty() || id.size() >= sizeof rec->UserID) return false;
    std::memset(rec, 0, sizeof *rec);
    std::memcpy(rec->UserID, id.data(), id.size());
    int32_t index = -1;
    const uint16_t rc = CVUserFind(rec, &index);
    if (rc == kUserFileUnreadable) *unreadable = true;
    if (rc != 0) return false;
    return field(rec->UserID, sizeof rec->UserID) == id && !CVUserMemoInactive(field(rec->Memo, sizeof rec->Memo).c_str());
}
// The user ID a log-in names; "" for any other verb.
const std::string &logInUserId(const VerbSpec &spec, const std::vector<std::string> &fields) {
    static const std::string kNone;
    if (std::string_view(spec.verb) != "LGI") return kNone;
    const auto i = spec.table->indexOf("UserID");
    return i && *i < fields.size() ? fields[*i] : kNone;
}
}  // namespace

bool Dispatcher::userOnFile(const std::string &userId) {
    LibraryLock lock(libraryMutex());
    UserRecStruct rec;
    bool unreadable = false;
    return findUser(userId, &rec, &unreadable);
}

Actor Dispatcher::lookUpActor(const std::string &userId) {
    Actor a;
    UserRecStruct rec;
    if (!findUser(userId, &rec, &a.unreadable)) return a;
    a.found = true;
    a.id = userId;
    a.level = field(rec.SecLevel, sizeof rec.SecLevel);
    a.admin = isAdministrator(a.id, a.level);
    if (auto tmpl = templateForLevel(a.level)) {
        UserRecStruct t;
        // A missing template leaves the level without rights.
        if (findUser(*tmpl, &t, &a.unreadable)) a.rights = field(t.CustMenuSet, sizeof t.CustMenuSet);
    } else {
        a.rights = field(rec.CustMenuSet, sizeof rec.CustMenuSet);
    }
    return a;
}

bool Dispatcher::permitted(const VerbSpec &spec, const Call &call) const {
    if (!spec.needsSession) return true;
    const Actor &a = call.actor;
    if (!a.found) return false;
    if (isTemplateUser(a.id)) {
        // A view of the request's own field, which outlives this check.
        const auto table = spec.table->indexOf("TableName");
        std::string_view tableName;
        if (table && *table < call.fields.size()) tableName = call.fields[*table];
        if (!templateSessionMay(spec.verb, tableName, call.caller.peer, settings_.clientInstallation)) return false;
    }
    switch (spec.permission.kind) {
    case Permission::kAnyUser:
    case Permission::kHandler: return true;
    case Permission::kAdmin: return a.admin;
    case Permission::kRight:
        return rightAllowed(a.rights, spec.permission.a) ||
               (spec.permission.b != 0 && rightAllowed(a.rights, spec.permission.b));
    case Permission::kTableRight: {
        if (a.admin) return true;
        auto pos = tableRight(call.field("TableName"));
        return pos && rightAllowed(a.rights, *pos);
    }
    }
    return false;
}

ActivityLog::Ticket Dispatcher::writeLog(const VerbSpec &spec, const Call &call, bool mayHavePrinted) {
    if (!spec.logCode) return 0;
    std::string user = call.verb() == "LGI" ? call.field("UserID") : call.caller.user;
    std::string text;
    if (call.logTextSet) {
        text = call.logText;
    } else if (spec.printVerb) {
        // Print entries name the port last.
        std::vector<std::string> logged;
        std::string port;
        for (const wire::FieldSpec &f : call.table.fields)
            (isPortField(f.name) ? port : logged.emplace_back()) = call.field(f.name);
        logged.push_back(port);
        text = joinFields(logged);
    } else {
        text = joinFields(call.fields);
    }
    for (char &c : text)
        if (c == '\r' || c == '\n') c = ' ';
    if (mayHavePrinted) text.insert(0, wire::kMayHavePrintedLogMark);
    return activityLog_.owe(spec.verb, user, spec.logCode, text);
}

std::optional<Reply> Dispatcher::refusal(const VerbSpec &spec, const Caller &caller,
                                         const std::vector<std::string> &fields) {
    const wire::VerbFields &table = *spec.table;
    if (fields.size() < table.minFields || fields.size() > table.fields.size()) return serverError(kMalformed);
    if (spec.printVerb) {
        for (const auto &f : fields)
            if (f.find('~') != std::string::npos) return serverError(kBadField);
    }
    if (spec.needsSession && !sessions_.active(caller.user, caller.peer)) return serverError(kNotLoggedIn);
    return std::nullopt;
}

void Dispatcher::finish() {
    templateAdminLogIns_.finish();
    failedLogIns_.finish();
    activityLog_.finish();
}

void Dispatcher::tellWhatStandsForTheUsersFile(bool unreadable) {
    if (!unreadable && !usersFileNotAFileTold_) return;
    const std::string path = resolvePath(settings_.dataPath, "Config/paswrd.dat");
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) {
        usersFileNotAFileTold_ = false;
        return;
    }
    if (!unreadable || usersFileNotAFileTold_.exchange(true)) return;
    logWarning("The users file " + path + " " + notOwnBecause(st, false) + ": every request that needs a user " +
               "is refused (218) until the site's users file, a regular file of the print server's account, is " +
               "put back in its place");
}

Reply Dispatcher::dispatch(const Caller &caller, std::string_view requestText, uint64_t *workstationSave) {
    refusals_.flush();
    activityLog_.flush();
    templateAdminLogIns_.flush();
    failedLogIns_.flush();
    wire::RequestText req;
    if (!wire::parseRequestText(requestText, &req)) return serverError(kMalformed);
    const VerbSpec *spec = verbs_.find(req.verb);
    if (!spec) return serverError(kUnknownVerb);
    // Past here a user ID is a text the library reads whole.
    if (!isValidUserId(caller.user) || !isValidUserId(logInUserId(*spec, req.fields))) return serverError(kBadField);
    if (auto refused = refusal(*spec, caller, req.fields)) {
        // The refusal may have found the caller's session timed out.
        // Not worth waiting for: the next request that has the lock does it.
        if (sessions_.timedOutWaiting()) {
            LibraryLock lock(libraryMutex(), Clock::now());
            if (lock.held()) releaseTimedOut();
        }
        return *refused;
    }
    // A logged-in workstation's request: password checks begin only on the
    // cores it leaves (password_checks.h) until it is answered.
    std::optional<PasswordChecks::Serving> serving;
    if (spec->needsSession) serving.emplace(checks_.serving());
    // A log-in whose slow-down runs is answered at once, off the library
    // lock: it holds no connection while it waits; a newcomer at the user
    // ID waits for the delay's end holding no place (login_throttle.h).
    // One that is checked counts as failed unless its handler answers ACK.
    std::optional<LogInThrottle::Attempt> attempt;
    std::optional<PasswordChecks::Turn> check;
    if (req.verb == "LGI") {
        const std::string &user = logInUserId(*spec, req.fields);
        LogInThrottle::Waiting waiting;
        waiting.waitsOut = [&caller] {
            if (caller.place) caller.place->holdNone(true);
        };
        waiting.connection = caller.connection;
        attempt.emplace(throttle_.admit(caller.peer, user, waiting));
        // Its password is checked in its turn (password_checks.h), which it
        // waits for holding no connection place.
        if (attempt->admitted()) {
            const auto standing = throttle_.isWorkstation(caller.peer, user) ? PasswordChecks::Standing::kWorkstation
                                  : attempt->userOnFile()                     ? PasswordChecks::Standing::kOnFile
                                                                              : PasswordChecks::Standing::kOther;
            // Nor after it, until answered (handle): the check turns bound
            // the log-ins past their wait.
            if (caller.place) caller.place->holdNone(true);
            const auto checkBy = caller.arrived + std::chrono::milliseconds(settings_.logInCheckWaitMs);
            check.emplace(checks_.take(standing, checkBy));
            if (!check->had()) attempt->guessedNothing();
        }
        if (!check || !check->had()) {
            // Slowed down: a failed log-in to tell; a check that found no
            // turn, or an attempt held up by others' checks until the
            // slow-down's longest wait, was no one's failure, and is told
            // that the server is busy.
            const bool busy = check || attempt->busy();
            if (!busy) failedLogIns_.failed(caller.peer, user, attempt->userOnFile(), attempt->peerCounted());
            // Nor does it keep its place: it is answered and its connection
            // closed (the client makes each log-in on a connection of its
            // own), so that a host guessing in a loop on one connection
            // queues for a place again with every guess.
            const Reply slowed = busy ? Reply::error(kServerBusy, std::string(wire::kLogInsBusyText))
                                      : logInSlowedDown(attempt->turn(), LogInThrottle::clockNow());
            if (!caller.replyNow || caller.connection < 0) return slowed;
            caller.replyNow(slowed.wireText());
            ::shutdown(caller.connection, SHUT_RDWR);
            if (caller.ended) *caller.ended = true;
            return slowed;
        }
    }
    // A print waits for the library no longer than for its printer: past its
    // deadline nothing of it has gone, and its client hears so in time,
    // whatever other request holds the library.
    const Clock::time_point printDeadline = caller.arrived + std::chrono::milliseconds(settings_.printWaitMs);
    // No label goes to its printer unless the log takes its record, found
    // before the library is waited for: nothing waits for the log's files
    // under the library lock.
    const uint16_t logRefusal = spec->printVerb ? activityLog_.check(printDeadline) : 0;
    LibraryLock lock(libraryMutex(), spec->printVerb ? printDeadline : Clock::time_point::max());
    if (!lock.held()) return serverError(kPrinterBusy);
    releaseTimedOut();
    Call call{*this, caller, *spec->table, req.fields, Actor{}, false, std::string()};
    if (spec->needsSession) call.actor = lookUpActor(caller.user);
    // Not known to be refused: told so, as the library tells it.
    if (call.actor.unreadable) return libraryError(kUserFileUnreadable);
    // The template password is known to every workstation of a client site:
    // a template session asking for more than the synchronisation does is
    // worth an entry in the event log.
    auto notAllowed = [&] {
        if (isTemplateUser(caller.user)) refusals_.refused(caller.user, caller.peer, req.verb);
        return serverError(kNotAllowed);
    };
    if (!permitted(*spec, call)) return notAllowed();
    for (size_t i = 0; i < req.fields.size(); ++i)
        if (!wire::fieldFits(spec->table->fields[i].limit, req.fields[i])) return serverError(kBadField);
    if (logRefusal != 0) {
        activityLog_.refusePrint(spec->verb, caller.user, logRefusal);
        return serverError(ActivityLog::busy(logRefusal) ? kActivityLogBusy : kActivityLogDown);
    }
    // A print's reply goes as soon as it is known (once), through the
    // caller's connection, off the library lock, its activity-log record
    // taken first, as long as the reply can wait for it, which is until
    // here; otherwise the record is owed, kept, and follows the reply
    // (activity_log.h): a label that may have printed belongs in the print
    // audit as much as one that did.  Without a connection of its own a
    // print's reply can only be the handler's result.
    const Clock::time_point recordBy = caller.arrived + std::chrono::milliseconds(settings_.printAnswerWaitMs) +
                                       std::chrono::milliseconds(kPrintReplyAfterAnswerMs);
    bool answered = false;
    auto answerPrint = [&](const Reply &r) {
        if (answered) return;
        answered = true;
        const bool mayHavePrinted = r.code == kMayHavePrinted;
        // The printer has answered: the record is waited for as briefly as
        // any other verb's, then kept, and the reply goes.
        if (!r.failed() || mayHavePrinted)
            activityLog_.takenWithin(writeLog(*spec, call, mayHavePrinted), recordBy);
        if (caller.replyNow) caller.replyNow(r.wireText());
    };
    Reply reply = [&] {
        PrintWait wait{printDeadline, caller.arrived + std::chrono::milliseconds(settings_.printAnswerWaitMs),
                       caller.connection, static_cast<size_t>(settings_.printQueueLength), caller.place};
        if (spec->printVerb && caller.replyNow) {
            wait.replyDeadline = recordBy - std::chrono::milliseconds(kPrintRecordShareMs);
            wait.replyEarly = [&answerPrint, port = printPort(call)](const PrinterOutcome &o) {
                answerPrint(printReply(port, o.printer, o.code, o.text));
            };
        }
        PrintWaitScope printWait(wait);
        return spec->handler(call);
    }();
    // The password has been checked: the next check may run.
    check.reset();
    if (reply.failed() && reply.code == kNotAllowed) reply = notAllowed();
    // Owed here, in the order of the library's work; the reply waits for
    // it off the library lock.  A handler that had its record written
    // itself waits for the last owed.
    ActivityLog::Ticket record = 0;
    if (!spec->printVerb && spec->logCode && !reply.failed())
        record = call.logTaken ? activityLog_.lastTicket() : writeLog(*spec, call);
    if (attempt && !reply.failed()) {
        attempt->succeeded();
        *workstationSave = attempt->workstationSave();
    }
    if (attempt && call.notAGuess) attempt->guessedNothing();
    if (attempt && reply.code == kLogInFailed && !call.notAGuess)
        failedLogIns_.failed(caller.peer, logInUserId(*spec, req.fields), attempt->userOnFile(),
                             attempt->peerCounted());
    // Reads of sessions that ended (log-out, time-out) are finished here,
    // where the library may be called.
    for (int32_t handle : sessions_.takeOrphanReads()) CVFRFinish(handle);
    lock.release();
    // The copy of the settings a log-in read whole is written (and synced)
    // here, never under the library lock.
    if (req.verb == "PSS" && settings_.logInSettings) settings_.logInSettings->keepRead();
    if (spec->printVerb) answerPrint(reply);
    else activityLog_.takenWithin(record);
    // The client trims a reply before it checks the digits, so they are
    // computed over the trimmed text; the frame's own CR LF ends the last
    // line.  File blocks are read untrimmed.
    if (reply.kind == Reply::Kind::kData && req.verb != "FRD") reply.text = trimmed(reply.text);
    return reply;
}

std::string Dispatcher::handle(const Caller &caller, std::string_view requestText) {
    if (caller.ofUse) *caller.ofUse = false;
    try {
        uint64_t workstationSave = 0;
        const Reply reply = dispatch(caller, requestText, &workstationSave);
        tellWhatStandsForTheUsersFile(reply.failed() && reply.code == kUserFileUnreadable);
        // A log-in that made its address a workstation is answered once
        // that is on file (or kSaveWait has passed), off the library lock:
        // a server stopped or killed right after the reply still has it.
        // A log-in checked holds no connection place until here (dispatch).
        workstations_.waitSaved(workstationSave);
        if (caller.place) caller.place->holdNone(false);
        if (caller.ofUse) *caller.ofUse = wasOfUse(caller, requestText, reply);
        return reply.wireText();
    } catch (const std::exception &) {
        if (caller.place) caller.place->holdNone(false);
        return serverError(kMalformed).wireText();
    }
}

bool Dispatcher::wasOfUse(const Caller &caller, std::string_view requestText, const Reply &reply) const {
    if (reply.failed()) {
        switch (reply.code) {
        case kMalformed:
        case kUnknownVerb:
        case kBadField:
        case kLogInFailed:
        case kNotAllowed:
        case kNoLocalPassword:
        case kNotLoggedIn: return false;
        default: break;
        }
    }
    // A log-in accepted has made a session of the user it names.
    wire::RequestText req;
    if (!reply.failed() && wire::parseRequestText(requestText, &req) && req.verb == "LGI") return true;
    return sessions_.holds(caller.user, caller.peer);
}

}  // namespace cv::server
