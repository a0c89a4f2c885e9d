#pragma once
// From one request text to one reply text: the verb table, the session and
// rights checks, the library lock and the activity log.
//
// Order of checks for a request (each failure is the reply):
//   grammar                       700 malformed request
//   verb known and its exports    701 unknown verb
//     loaded
//   field count                   700
//   session (all but LGI, VER)    824 "User not logged in"
//   permission of the verb        704 not allowed
//   field values (handler)        702 bad field value, or the library's code
// A handler that succeeds and whose verb has an activity code writes one
// log record under the acting user; passwords never reach the log.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "server/sessions.h"
#include "server/settings.h"

namespace cv::server {

// Server-own result codes.
inline constexpr int kMalformed = 700;
inline constexpr int kUnknownVerb = 701;
inline constexpr int kBadField = 702;
inline constexpr int kLogInFailed = 703;
inline constexpr int kNotAllowed = 704;
inline constexpr int kNotLoggedIn = 824;

std::string serverError(int code);  // ERR,"ccc","text" with the server's text
std::string libraryError(int code); // ERR,"ccc",CVGetErrDesc(code); call under the lock

struct Caller {
    std::string user;  // the frame's user field, padding removed
    std::string peer;  // the peer's address
};

// The acting user as stored (looked up under the library lock).
struct Actor {
    bool found = false;
    std::string id;
    std::string level;
    std::string rights;  // effective: the template's for levels 1-3
    bool admin = false;
};

class Dispatcher;
struct Call {
    Dispatcher &server;
    const Caller &caller;
    const std::string &verb;
    const std::vector<std::string> &fields;
    Actor actor;
    // Set by a handler when the logged text is not the fields as sent.
    bool logTextSet = false;
    std::string logText;
    void setLogText(std::string text) {
        logTextSet = true;
        logText = std::move(text);
    }
};
using Handler = std::string (*)(Call &);

struct Permission {
    enum Kind {
        kAnyUser,     // a logged-in user
        kRight,       // position a allowed (or b, when b is not 0)
        kAdmin,       // administrators only
        kTableRight,  // field 0 names a table: its right, or administrators
        kHandler,     // the handler decides (users)
    } kind = kAnyUser;
    int a = 0, b = 0;
};

struct VerbSpec {
    std::string verb;
    size_t minFields = 0, maxFields = 0;
    bool needsSession = true;
    Permission permission;
    const char *logCode = nullptr;  // activity code, or null: not logged
    Handler handler = nullptr;
    bool available = true;          // its exports are loaded
    bool printVerb = false;         // "~" refused in every field
};

// A verb's entry; it is available when it has a handler and every export it
// calls is loaded.
VerbSpec verbSpec(const char *verb, size_t minFields, size_t maxFields, Permission permission, Handler handler,
                  const char *logCode, std::initializer_list<const char *> exports = {});

class VerbTable {
public:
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
    // One request; never throws.
    std::string handle(const Caller &caller, std::string_view requestText);

    const ServerSettings &settings() const { return settings_; }
    SessionTable &sessions() { return sessions_; }
    LogInThrottle &throttle() { return throttle_; }
    const VerbTable &verbs() const { return verbs_; }

    // Looks the acting user up; call under the library lock.
    Actor lookUpActor(const std::string &userId);

private:
    bool permitted(const VerbSpec &spec, const Call &call) const;
    void writeLog(const VerbSpec &spec, const Call &call);

    ServerSettings settings_;
    SessionTable sessions_;
    LogInThrottle throttle_;
    VerbTable verbs_;
};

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
