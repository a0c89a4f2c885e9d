#pragma once
// From one request text to one reply text: the verb table, the session and
// rights checks, the library lock and the activity log.
//
// Order of checks for a request (each failure is the reply):
//   grammar                       700 malformed request
//   verb known                    701 unknown verb
//   field count (verb's table)    700
//   "~" in a print verb's field   702 bad field value
//   session (all but LGI, VER)    824 "User not logged in"
//   a user ID no user can have    702 bad field value (the frame's user
//   (a control character, NUL     field, and LGI's UserID): the slow-down,
//   included, or | " \)           the sessions and the library never see
//                                 it (common/str_funcs.h isValidUserId)
//   log-in's turn (LGI)           703 at once, unchecked, while its
//                                 slow-down runs (login_throttle.h), and
//                                 its connection closed (a newcomer at
//                                 the user ID waits for the delay's end
//                                 holding no place; one held up by
//                                 others' checks past the slow-down's
//                                 longest wait: 706 as below); admitted, it
//                                 waits for its password check's turn
//                                 holding no connection place
//                                 (password_checks.h; none by kCheckWaitMs:
//                                 706 "Server busy: too many log-ins at
//                                 once", counted as nothing);
//                                 a failure goes to the event log, per
//                                 user ID and address a minute
//                                 (refusal_log.h);
//                                 a right password with every place of the
//                                 library's logged-in table taken is 148
//                                 "Maximum users logged on", not a guess
//   permission of the verb        704 not allowed (a template session:
//                                 only what the synchronisation does,
//                                 see server/rights.h; its refusals go
//                                 to the event log, at most two lines
//                                 per address and minute: refusal_log.h)
//   field limits (verb's table)   702 bad field value
//   the acting user, while the    218 "User file could not be read" (the
//   user file cannot be read      file held past kUserFileWaitMs)
//   a print while the activity    709, nothing sent (activity_log.h: every
//   log cannot take records       print checks, before the library lock);
//                                 710 while its files are only held by
//                                 another reader or writer (busy)
//   field values (handler)        702, or the library's code
// A print whose job got no turn at its printer within the print's wait
// (PrintWaitMs), or whose client had gone, is answered 705 "Printer busy";
// one whose label went out and was not confirmed by the printer within the
// answer wait (PrintAnswerWaitMs) 707 "Label may have printed".
// A handler that succeeds and whose verb has an activity code owes one log
// record under the acting user; passwords never reach the log.  A print
// answered 707 owes its record too, its text marked
// (wire::kMayHavePrintedLogMark): the label may be on a unit.  The reply
// waits for its record off the library lock (activity_log.h).
//
// A print's reply goes out as soon as it is known, after its log record,
// and never later than kPrintReplyAfterAnswerMs after its answer wait:
// when another request holds the library lock then, the reply is made from
// the printer's outcome alone (library_lock.h), its record taken first,
// and the library's return follows once the lock is had.  The record is
// waited for only until the reply's deadline; one not taken then is kept
// and follows the reply (activity_log.h: the guarantee).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/verbs.h"
#include "server/activity_log.h"
#include "server/connection_place.h"
#include "server/format_notices.h"
#include "server/login_throttle.h"
#include "server/password_checks.h"
#include "server/refusal_log.h"
#include "server/sessions.h"
#include "server/settings.h"

namespace cv::server {

// The event log's warning at a start with BindSessionToPeer=false.
inline constexpr std::string_view kSessionsUnboundWarning =
    "BindSessionToPeer=false in Config/cvprintserver.conf: sessions are not bound to the address they logged in "
    "from, so whoever reaches this server can act in any open session, as its user and with its rights, from any "
    "host; set BindSessionToPeer=true unless every host that reaches the server is trusted";

// Server-own result codes.
inline constexpr int kMalformed = 700;
inline constexpr int kUnknownVerb = 701;
inline constexpr int kBadField = 702;
inline constexpr int kLogInFailed = 703;
inline constexpr int kNotAllowed = 704;
inline constexpr int kPrinterBusy = 705;  // the printer took no job within the print's wait
// A connection refused at the caps (in place of the greeting), and a log-in
// that found no turn for its password check in time (wire::kLogInsBusyText).
inline constexpr int kServerBusy = wire::kServerBusyCode;
// A label went to its printer, which did not confirm it within the print's
// answer wait (PrintAnswerWaitMs): it may have printed.
inline constexpr int kMayHavePrinted = wire::kMayHavePrintedCode;
// A log-in at a "Client" installation's own server by a user whose password
// it has not learnt yet (from a central log-in through this workstation).
inline constexpr int kNoLocalPassword = 708;
// A print refused, unsent, while the activity log cannot take its record
// (activity_log.h).
inline constexpr int kActivityLogDown = wire::kActivityLogDownCode;
// ... or while its files are held by another reader or writer (busy, not
// broken: ActivityLog::busy).
inline constexpr int kActivityLogBusy = wire::kActivityLogBusyCode;
// The library's "User file could not be read": the user file stayed held
// by another process past kUserFileWaitMs (or could not be opened).
inline constexpr int kUserFileUnreadable = 218;
// How long any access to the user file waits for another process of the
// server's account (a backup, the table tool) that holds it: well inside
// the client's reply wait, a print's wait included.  The wait lets go of
// the library lock (CVSetUserFileWait), and finding the acting user goes
// on at once from the file as last read whole while it has not changed,
// so only requests whose own work reads or writes the file wait for it.
inline constexpr int kUserFileWaitMs = 3000;
inline constexpr int kNotLoggedIn = 824;

// What a handler answers: "ACK", data, or an error code with its text.
struct Reply {
    enum class Kind { kAck, kData, kError };
    Kind kind = Kind::kAck;
    int code = 0;      // kError: the result code
    std::string text;  // kData: the reply text; kError: the error text

    static Reply ack() { return {}; }
    static Reply data(std::string text) { return {Kind::kData, 0, std::move(text)}; }
    static Reply error(int code, std::string text) { return {Kind::kError, code, std::move(text)}; }
    bool failed() const { return kind == Kind::kError; }
    // ACK, the data as it stands, or ERR,"ccc","text".
    std::string wireText() const;
};

Reply serverError(int code);   // the server's own code and text
// A log-in the slow-down answers unchecked: code 703 as a failed one, with a
// text of its own, so that the operator does not look for a wrong password,
// and the same for every user ID, known or not.  turn: when the attempt's
// password would have been checked.
Reply logInSlowedDown(Clock::time_point turn, Clock::time_point now = Clock::now());
Reply libraryError(int code);  // the code and CVGetErrDesc(code); call under the lock
Reply libraryResult(int code); // "ACK" for 0, else libraryError(code)

struct Caller {
    std::string user;  // the frame's user field, padding removed
    std::string peer;  // the peer's address
    // The time the request had arrived whole: the start of its print's wait
    // (a caller without a connection is made as its request arrives).
    std::chrono::steady_clock::time_point arrived = std::chrono::steady_clock::now();
    // The request's connection, when it came over one: its socket (a job
    // whose client has closed it is dropped), and its place at the
    // listener's caps, given up while the request waits on a printer or for
    // a password check's turn.
    int connection = -1;
    ConnectionPlace *place = nullptr;
    // Sends a reply text on the request's connection before handle()
    // returns (a print's, as soon as it is known); the caller then sends
    // nothing more for the request.  Unset: replies go only through
    // handle()'s result.
    std::function<void(const std::string &replyText)> replyNow = nullptr;
    // Set by handle() to whether the request was of use to its address: a
    // reply to a peer with a session here (an accepted log-in included),
    // and not to a malformed, unknown, not-logged-in or refused request
    // (700-704, 708, 824).  The listener's placement ranks addresses by it.
    bool *ofUse = nullptr;
    // Set by handle() when it has ended the connection after its reply (a
    // log-in slowed down): the caller reads no further request from it, so
    // that a request sent behind the reply is never served unanswered.
    bool *ended = nullptr;
};

// The acting user as stored (looked up under the library lock).
struct Actor {
    bool found = false;
    std::string id;
    std::string level;
    std::string rights;  // effective: the template's for levels 1-3
    bool admin = false;
    // The user file could not be read: whether the user is on file is
    // not known (kUserFileUnreadable).
    bool unreadable = false;
};

class Dispatcher;
struct Call {
    Dispatcher &server;
    const Caller &caller;
    const wire::VerbFields &table;  // the verb's fields, in wire order
    const std::vector<std::string> &fields;
    Actor actor;
    // Set by a handler when the logged text is not the fields as sent; a
    // print's handler sets it before its library call, since the record may
    // be written as the printer's outcome comes (activity_log.h).
    bool logTextSet = false;
    std::string logText;
    // Set by a handler that has had its record written, or counted, itself
    // (the template administrator's log-in: refusal_log.h).
    bool logTaken = false;
    // Set by the log-in's handler when its refusal was no wrong guess (the
    // password was right, but the library's logged-in table is full; or the
    // user has no password here that any password could match): the log-in
    // slow-down does not count it.
    bool notAGuess = false;
    void setLogText(std::string text) {
        logTextSet = true;
        logText = std::move(text);
    }
    std::string_view verb() const { return table.verb; }
    // The field the verb's table names; "" for an optional field left off.
    const std::string &field(std::string_view name) const;
    // A number field's value; the dispatcher has checked it against its
    // table limits before the handler runs.
    int64_t number(std::string_view name) const;
    // The fields named, in the order given (for logged texts).
    std::vector<std::string> fieldsNamed(std::initializer_list<std::string_view> names) const;
};
using Handler = Reply (*)(Call &);

struct Permission {
    enum Kind {
        kAnyUser,     // a logged-in user
        kRight,       // position a allowed (or b, when b is not 0)
        kAdmin,       // administrators only
        kTableRight,  // the request names a table: its right (rows), or administrators
        kHandler,     // the handler decides (users)
    } kind = kAnyUser;
    int a = 0, b = 0;
};

// One verb of the server: its fields come from the verb's table in
// protocol/verbs.h.
struct VerbSpec {
    const char *verb = nullptr;
    Permission permission;
    Handler handler = nullptr;
    const char *logCode = nullptr;  // activity code, or null: not logged
    bool needsSession = true;
    bool printVerb = false;  // "~" refused in every field; the port is logged last
    const wire::VerbFields *table = nullptr;  // filled by VerbTable::add
};

class VerbTable {
public:
    // Adds a verb; its fields are those of the verb's table.  Throws
    // std::logic_error for a verb the protocol does not know.
    void add(VerbSpec spec);
    const VerbSpec *find(std::string_view verb) const;
    std::vector<const VerbSpec *> all() const;

private:
    std::map<std::string, VerbSpec, std::less<>> verbs_;
};

// Verb groups (one file each).
void addBaseVerbs(VerbTable &t);
void addUserVerbs(VerbTable &t);
void addTableVerbs(VerbTable &t);
void addProductVerbs(VerbTable &t);
void addPrintVerbs(VerbTable &t);

class Dispatcher {
public:
    explicit Dispatcher(ServerSettings settings);
    // One request; never throws.  The reply text as sent.
    std::string handle(const Caller &caller, std::string_view requestText);
    // Writes what waits for a later moment: the counts of template log-ins
    // of the minute under way.  Call before the library closes.
    void finish();

    const ServerSettings &settings() const { return settings_; }
    // The time-out handed to the library's logged-in table: the session
    // time-out in whole minutes, at least one.
    uint16_t loggedInTimeoutMinutes() const;
    SessionTable &sessions() { return sessions_; }
    // The event log's lines and the activity log's records of accepted
    // "@Admin" log-ins, per address and minute.
    TemplateLogInLog &templateAdminLogIns() { return templateAdminLogIns_; }
    const VerbTable &verbs() const { return verbs_; }
    ActivityLog &activityLog() { return activityLog_; }
    // The event log's words for the files of "Format" not served.
    FormatNotices &formatNotices() { return formatNotices_; }
    // The password checks' turns (a test holds them all).
    PasswordChecks &passwordChecks() { return checks_; }
    // The log-in slow-down (a test looks for the newcomers waiting).
    const LogInThrottle &logInThrottle() const { return throttle_; }

    // Looks the acting user up; call under the library lock.
    Actor lookUpActor(const std::string &userId);

private:
    // Whether userId is an active user on file; takes the library lock.
    bool userOnFile(const std::string &userId);
    // *workstationSave: the save of a workstation the request's log-in
    // made, which its reply waits for once the library lock is let go.
    Reply dispatch(const Caller &caller, std::string_view requestText, uint64_t *workstationSave);
    // Whether reply, the answer to caller's request, was of use (Caller::ofUse).
    bool wasOfUse(const Caller &caller, std::string_view requestText, const Reply &reply) const;
    // The checks before the handler; the refusal, or nullopt.
    std::optional<Reply> refusal(const VerbSpec &spec, const Caller &caller,
                                 const std::vector<std::string> &fields);
    bool permitted(const VerbSpec &spec, const Call &call) const;
    // Gives up the places in the library's logged-in table of the users
    // whose last session has timed out; call under the library lock.
    void releaseTimedOut();
    // Owes the request's record (activity_log.h): its ticket, 0 for a verb
    // not logged.  mayHavePrinted: the print was answered 707; its text is
    // marked.
    ActivityLog::Ticket writeLog(const VerbSpec &spec, const Call &call, bool mayHavePrinted = false);
    // After a reply, off the library lock: a users file that could not be
    // read (unreadable) because something else stands in its place (a
    // link, a pipe, a folder put there while the server runs: every user is
    // refused while it does) is told in the event log once, until a
    // regular file is there again.
    void tellWhatStandsForTheUsersFile(bool unreadable);

    ServerSettings settings_;
    std::atomic<bool> usersFileNotAFileTold_{false};
    SessionTable sessions_;
    Workstations workstations_;
    LogInThrottle throttle_;
    PasswordChecks checks_;
    VerbTable verbs_;
    RefusalLog refusals_;
    FailedLogInLog failedLogIns_;
    ActivityLog activityLog_;
    TemplateLogInLog templateAdminLogIns_;
    FormatNotices formatNotices_;
};

// The reply to a print on `port`, whose printer is `printer` (the port's
// interface text), of which the print function reported rc with the
// message cause.  Calls nothing of the library.
Reply printReply(uint16_t port, const std::string &printer, int rc, const std::string &cause);

// Helpers for handlers.
bool parseNumber(std::string_view text, long lo, long hi, long *value);
std::string joinFields(const std::vector<std::string> &fields, size_t from = 0);
// The library's row texts: "a","b",... with no escapes, so no item can hold
// a double quote.  splitRowText gives no item for a text that is not quoted.
std::vector<std::string> splitRowText(std::string_view text);
std::string rowText(const std::vector<std::string> &items);
// True when every field can cross into a library row text: no double quote
// (it would end the item) and no NUL (it would end the text).
bool fitsRowText(const std::vector<std::string> &fields);

}  // namespace cv::server
