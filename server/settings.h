#pragma once
// What the print server reads at start and on "PSS".
//
// "Config/CVPrintServer.ini" (enciphered, section "CVPrtSrvr") belongs to
// the settings program; the server reads it once at its start (the library
// opens with that text and prints by it; its Port, which the operators'
// group may write, is never where the server listens: listenPort) and
// answers "PSS" with
// the printing controls the library prints by and the idle time and
// password time limit the file holds at that log-in.  The group may lock
// that file: one that cannot be read, or one missing or cut short on a
// site that has run, is never taken as its defaults.  The start then goes
// on with the text it last read whole from it, kept in
// "Config/cvprintserver.lastsettings" (the server's own, 0600, rewritten
// whenever a log-in, or a start once it listens, read a text of it whole
// that differs and lacks nothing of it), and says so in the event log;
// without one it serves nothing and tries again until it reads the file
// (held, unreadable) or stops (missing or empty on a site that has run):
// SiteFiles below.
// Our own settings live in "Config/cvprintserver.conf":
//
//   Port=5500                  the TCP port the server listens on (1 to
//                              65535; anything else stops the start, named).
//                              Where the installation file names a data
//                              folder, it may only repeat that file's
//                              ServerPort (else 5500), where the server
//                              listens; any other stops the start, named
//                              (listenPort)
//   SessionTimeout=60          minutes a log-in lasts without requests
//   BindSessionToPeer=true     a session is valid only from its peer address
//                              (false is told in the event log at every start)
//   BindAddress=0.0.0.0        listening address
//   RequestWaitSeconds=10      a request must arrive whole within this after
//                              the greeting or the last reply, or its
//                              connection closes (its former name,
//                              ConnectionIdleSeconds, is read in its
//                              absence, with a warning in the event log)
//   RequestReadSeconds=5       a request must arrive whole within this after
//                              its first byte, or its connection closes
//   MaxConnections=64          connections in total, not counting those
//                              waiting on a printer; over this one with no
//                              request under way is closed, or the new one
//                              waits for a place and at last is refused
//                              with "server busy" (listener.h)
//   MaxConnectionsPerAddress=32  connections of one peer address; over this
//                              the new one is refused with "server busy"
//   PrintWaitMs=12000          a print's whole wait for its printer, from its
//                              request's arrival: its turn, connecting and
//                              every exchange with the printer; a job with no
//                              turn by then is dropped unsent ("printer
//                              busy").  At most the client's reply wait less
//                              5 s, so that the client always hears the answer
//   PrintAnswerWaitMs=18000    once a label's data has gone to its printer,
//                              how long from the request's arrival the
//                              printer's answer to it is waited for: no less
//                              than PrintWaitMs, at most the client's reply
//                              wait less 2 s.  A label sent and not answered
//                              by then is answered "may have printed"; the
//                              reply goes no later than 1 s after this
//                              (kPrintReplyAfterAnswerMs)
//   PrintQueueLength=64        jobs that may wait for one printer's turn;
//                              more get "printer busy" at once
//   LogInFailDelayMs=500       first delay after repeated failed log-ins
//   WorkstationLapseDays=30    an address where a user logged in stops being
//                              its workstation (failures from elsewhere slow
//                              it there again) after this many days without
//                              a successful log-in of it there (1 to 3650)
//   TemplatePassword=...       the site's template users' password, made at
//                              the site's first start; a "Client"
//                              installation also keeps it in "CVClient.ini"
//                              for the synchronisation.  The file is the
//                              service user's alone (mode 0600).
//   ExportFiles=false          the export-file flag handed to CVOpen
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/server_addresses.h"
#include "platform/installation.h"
#include "protocol/wire.h"

namespace cv::server {

inline constexpr const char *kIniSection = "CVPrtSrvr";

// The longest PrintWaitMs: the client's reply wait less what answering takes
// besides the printer (the library lock, composing, the reply's way back).
inline constexpr int kMaxPrintWaitMs = wire::kReplyWaitMs - 5000;
// The longest PrintAnswerWaitMs: once the label has gone, only the reply is
// left to do.
inline constexpr int kMaxPrintAnswerWaitMs = wire::kReplyWaitMs - 2000;
// The longest a log-in waits for its password check's turn from its
// arrival (password_checks.h): within the client's wait for the reply,
// the slow-down's own wait included.
inline constexpr int kCheckWaitMs = wire::kReplyWaitMs * 3 / 4;
// Once a print's answer wait is over, its reply is on its way within this
// much (the library lock is waited for no longer): half of what the longest
// answer wait leaves of the client's wait; the other half is the reply's way
// back.
inline constexpr int kPrintReplyAfterAnswerMs = (wire::kReplyWaitMs - kMaxPrintAnswerWaitMs) / 2;
// Of that, the last this much is the print's activity-log record's: on the
// early reply the library lock is waited for only until the rest has passed
// (activity_log.h).
inline constexpr int kPrintRecordShareMs = kPrintReplyAfterAnswerMs / 2;

// The settings file as a log-in reads it: afresh, without waiting for its
// lock (a log-in is answered under the library lock); while it cannot be
// read, is not there or is cut short (SiteFiles::lacks against the copy),
// the text last taken (at the start or at an earlier log-in), told in the
// event log once until it is read whole again.  A text read whole that
// differs from the server's kept copy (keptPath; startText is what the
// copy holds when startKept, else keepRead writes it) is kept there, so
// that a start on the copy never goes back past what the server last read.
// text() is called under the library lock: the copy is written (and
// synced) only by keepRead(), after it, and by the start once it listens.
class LogInSettings {
public:
    LogInSettings(std::string path, std::string keptPath, std::string startText, bool startKept = true);
    std::string text();
    // Writes the copy when the last whole read differs from it; called off
    // the library lock.  What could not be done, for the event log (told
    // there once), or "".
    std::string keepRead();

private:
    std::mutex m_;
    std::mutex keepM_;  // one write of the copy at a time
    const std::string path_, keptPath_;
    std::string last_, kept_;
    std::optional<std::string> toKeep_;  // a whole read the copy is to take
    bool keptKnown_ = true;  // kept_ is what the copy holds
    bool told_ = false, keepTold_ = false;
};

struct ServerSettings {
    std::string dataPath;
    int port = 5500;
    std::string bindAddress = "0.0.0.0";
    int sessionTimeoutSeconds = 60 * 60;
    bool bindSessionToPeer = true;
    int requestWaitSeconds = 10;
    int requestReadSeconds = 5;
    int maxConnections = 64;
    int maxConnectionsPerPeer = 32;
    int printWaitMs = 12000;
    int printAnswerWaitMs = kMaxPrintAnswerWaitMs;
    int printQueueLength = 64;
    int logInFailDelayMs = 500;
    // The log-in slow-down's bound of counts per table (no setting; tests
    // take fewer: LogInThrottle::kRemembered).
    size_t logInCountsRemembered = 4096;
    // A log-in's wait for its password check's turn (no setting; tests
    // take less: kCheckWaitMs).
    int logInCheckWaitMs = kCheckWaitMs;
    // A log-in's longest wait at the slow-down (no setting; tests take
    // others: LogInThrottle::kLongestWait).
    int logInLongestWaitMs = 10000;
    int workstationLapseDays = 30;
    std::string templatePassword;  // empty until the site's is settled
    bool exportFiles = false;
    std::string buildNumber;  // from the installation settings, may be empty
    // The installation's ServerType is "Client": this is a workstation's own
    // server, which the synchronisation fills as "@Admin" from loopback.
    bool clientInstallation = false;
    // The text of "CVPrintServer.ini" the server started with (the library
    // opens with it), and the file as log-ins read it.
    std::string iniText;
    std::shared_ptr<LogInSettings> logInSettings;
};

// The server's own copies (0600) of the last text it read whole from the
// ini and from "Config/cvprintserver.conf": trusted only as a regular file
// of its account's that others can neither read nor write.
inline constexpr const char *kKeptSettingsFile = "Config/cvprintserver.lastsettings";
inline constexpr const char *kKeptServerConfFile = "Config/cvprintserver.conf.last";
// What the server last read whole of the users file, kept as those copies
// are: the IDs of its records, in the file's order (SiteFiles::keptUsers).
//
//   # <a comment line>
//   Records=<n>
//   <the n user IDs, one a line; a control character in one written as "?">
inline constexpr const char *kKeptUsersFile = "Config/cvprintserver.users";
// A very first start under way (empty; the server's own, 0600): made before
// that start writes anything, removed once it listens (SiteFiles).
inline constexpr const char *kFirstStartFile = "Config/cvprintserver.firststart";

std::string iniFilePath(const std::string &dataPath);
// "Config/paswrd.dat", the users file.
std::string usersFilePath(const std::string &dataPath);
std::string keptSettingsPath(const std::string &dataPath);
std::string serverConfPath(const std::string &dataPath);
std::string keptServerConfPath(const std::string &dataPath);

// The start's one rule for the files of a site (SiteFiles).
//
// Contract.  The start looks once, before it changes anything (the modes
// settleOwnFiles narrows included), and each of its steps takes that look.
// A folder is a used site once a start has succeeded on it: it then holds
// the server's workstations, the copy of either settings file or its
// record of the users file (each written only once a start listens), a
// regular file of the server's own account whatever its mode (an older
// set-up let the group write some; no other account can make one there).
// A folder without them is a very first start, and only there is a
// template password made (settleTemplatePassword) and a users file made
// with the template users.  A users file with something in it (a tool such
// as the demo-data maker may make one before any start) holds the site's
// users too, unless a very first start made it: that start marks the
// folder (kFirstStartFile) before it writes anything and removes the mark
// once it listens, so that one that fails at any step, or is killed,
// leaves a folder the next start takes as new, on the template password it
// settled (kept in the settings) and the template users made with it.
// With the site's users, or on a used site, each settings file the start
// reads is taken whole, or taken from the copy the server keeps of it and
// told (event log and standard error), or the start stops, naming the file
// and the mend: never built-in values or template users in place of the
// site's.  A copy is never replaced by a text that lacks what it holds
// (SiteFiles::lacks).  No request removes a user's record (library/
// storage/user_file.h): the server keeps the IDs its last whole read of
// the users file held (kKeptUsersFile: at each start once it listens, and
// after each user it adds, never fewer), and a users file with fewer whole
// records stops the start, naming the users lost.  A used site without that
// record (one of an older version, or one whose administrator removed it
// to take the file as it is) takes the file's records as the site's, told.
//
// "Cut short", for each file, as the start tells it:
//   users file   a size that is not a whole number of its 414-byte lines
//                (library/storage/user_file.h; on a very first start under
//                way, a torn last line is its own and is overwritten), or
//                fewer whole lines than the server's record of it names,
//                or, on a used site, none
//   conf         "Config/cvprintserver.conf": lacks a name its copy holds,
//                is empty where the copy is not, or its last line has no
//                line end (so a key is dropped from both files or set to
//                its default value, never from the file alone)
//   ini          "Config/CVPrintServer.ini": lacks a section's key its
//                copy holds, holds no entry where the copy holds some, or
//                its last line has no line end
//   workstations a line not as drawn in server/workstations.h (an empty
//                file has no first line)
//
//   file \ shape  missing      empty        cut short    unreadable   not a regular file of its own
//   users file    F: made      F: taken     STOP trunc   STOP chmod   STOP mv (a link, pipe, folder);
//                 U: STOP      U: STOP      STOP lost                 STOP chown (another account's)
//   conf          COPY back    COPY back    COPY back    COPY back    set aside, then COPY back;
//                 F: made                   (.short)     (.untrusted) STOP chown (another account's)
//   ini           COPY         COPY         COPY         COPY         as unreadable (the settings
//                 F: built-in  F: taken                  or WAIT      program's file, not its own)
//   workstations  NONE         DAMAGED      DAMAGED      MEMORY       set aside; STOP chown
//
//   F: at a very first start; U: on a used site.
//   COPY: the start goes on with the copy's text
//     ("cvprintserver.lastsettings" for the ini, "cvprintserver.conf.last"
//     for the conf) and says so; without a copy, a used site or one with
//     users STOPs (the conf: also when it is empty).  "back": the copy is
//     written back in the file's place, what stood there kept as
//     "<name>.short" (a text cut short) or "<name>.untrusted"
//     (platform/own_files.h); the ini is left as it is (its writers are the
//     settings program and the group's synchronisation), and every log-in
//     serves the copy's text while it is short.  WAIT: an ini that cannot
//     be read (held by the group, a link) and no copy: nothing is served
//     until it is read.
//   STOP: the start ends with 1, naming the file and the mend (the command,
//     or the backup to put back).  trunc: "truncate -s" to its whole lines
//     (a torn last write), or the backup.  lost: fewer whole records than
//     the server's record of the file names (the users lost named): the
//     backup, or "rm" of that record to take the file as it is.
//   NONE, DAMAGED, MEMORY: the workstations only exempt a user's own
//     addresses from the log-in slow-down; without them users are slowed
//     at their workstations too, never let in: the start goes on with none
//     remembered (DAMAGED: the file kept as ".damaged"; MEMORY: the file
//     left as it is, this run's kept in memory), told in the event log.
//   A conf without TemplatePassword on a used site, its copy lacking it
//     too, takes the site's from "CVClient.ini" on a "Client" installation
//     (where the start keeps it there), told; else the start stops: on any
//     other installation every operator of the group may have written
//     that file's.  A whole users file that lacks a template user (a site
//     from before it) still gets it.
class SiteFiles {
public:
    // Looks at the folder's files, before the start changes any of them.
    static SiteFiles lookAt(const std::string &dataPath);
    // A start has succeeded here.
    bool used() const { return used_; }
    // Used, or a users file with something in it that no very first start
    // under way made: the site's.
    bool holdsSite() const { return !marks_.empty(); }
    // The files that show it, in the order named (the users file first).
    const std::vector<std::string> &marks() const { return marks_; }
    // The user IDs the server's record of the users file names, in the
    // file's order; nullopt where it keeps none (or none it can trust).
    const std::optional<std::vector<std::string>> &keptUsers() const { return keptUsers_; }

    // Why the start stops on the users file, with the mend naming account
    // (the server's account), or "": missing or empty on a used site, cut
    // short, or one of its own that it cannot read.  Anything but its own
    // regular file there is settleOwnFiles' to tell.
    std::string usersFileStop(const std::string &account) const;

    // A very first start (no mark of the site's) marks the folder before it
    // writes anything; any other start leaves it as it is.  "" or why the
    // mark could not be made (the start stops).
    std::string beginFirstStart() const;
    // Once a start listens: no very first start is under way any more.  ""
    // or what the event log is to say.
    static std::string endFirstStart(const std::string &dataPath);
    // Keeps ids, the users file's records as a whole read of it holds them
    // now, as the server's record of it.  "" or what the event log is to
    // say.
    static std::string keepUsers(const std::string &dataPath, const std::vector<std::string> &ids);
    // The server's record of the users file; nullopt (with *why, after its
    // path) where there is none it can trust.
    static std::optional<std::vector<std::string>> readKeptUsers(const std::string &dataPath, std::string *why);

    enum class Kind { kServerConf, kIni };
    // What text lacks of what kept (a copy's text) holds, for the file's
    // event-log line after its name ("is empty, though ...", "is cut
    // short: it lacks ..."), or "" when it holds all of it.
    static std::string lacks(Kind kind, const std::string &text, const std::string &kept);

private:
    std::string dataPath_;
    std::vector<std::string> marks_;
    std::optional<std::vector<std::string>> keptUsers_;
    bool used_ = false;
    bool firstStartUnderWay_ = false;  // marked by a very first start that has not listened
};

// "Config/cvprintserver.conf" as a start takes it, after settleOwnFiles
// and before the template password is settled, by the rule above (site:
// the start's one look at the folder): the file's text read whole, or its copy's written back in its place and
// told, or ready false (the start stops, told naming the mend).  text:
// the text the start checked ("" on a first start without one): every
// later read of the start (the template password, loadSettings) takes it,
// never the file read again, which could fail and leave built-in values.
// The server's own file, no other account's lock in the way: nothing but
// an administrator changes it, so a start without it ends (its service
// manager starts it again) rather than waiting.
struct StartConf {
    bool ready = false;
    std::string text;
    std::vector<std::string> told;
};
StartConf settleServerConf(const std::string &dataPath, const SiteFiles &site);
// Once the start listens: its conf text kept in the copy where the copy
// differs and the text lacks nothing the copy holds.  "" or what the
// event log is to say.
std::string keepServerConf(const std::string &dataPath, const std::string &text);

// The ini as a start reads it, by the rule above (site: the start's look):
// the file's text, or the
// copy's, or ready false (stop: the start ends; else it waits for the
// file).  told: what the event log is to say, naming the files.  The copy
// is written only once the start listens (LogInSettings::keepRead).
struct StartSettings {
    bool ready = false;
    bool stop = false;
    std::string text;
    bool kept = false;  // the copy holds text
    std::vector<std::string> told;
};
StartSettings readStartSettings(const std::string &dataPath, const SiteFiles &site);
// Reads as readStartSettings does until it is ready or stops, telling
// each line of told once (a line not told before; a stop's are left in
// told for the caller), and pausing a lock wait between tries: the text
// the start goes on with.
StartSettings waitForStartSettings(const std::string &dataPath, const SiteFiles &site,
                                   const std::function<void(const std::string &)> &tell);

// The port the server listens on.  Where an installation file names a
// data folder (this machine's clients and cvsync start only on one), it is
// the port they look for this server at: ServerPort of that file (root's:
// common/server_addresses.h), else 5500, on every installation type.  The
// command line's --port (commandLine; the unit may be given one) and Port
// of "Config/cvprintserver.conf" (confText: its text as the start settled
// it) may name only that port: any other stops the start (error names each
// file, key and value, and the mend), since the server would leave the
// clients' port to any local account, which would receive their log-ins.
// Without such an installation file no client looks for it: --port, else
// Port, else 5500.  Port of "CVPrintServer.ini", which the operators'
// group writes, is never read for it.  A value that is no port number (1
// to 65535, digits only) is refused, naming the file and the key.
struct ListenPort {
    int port = kDefaultServerPort;
    std::string source;  // where it came from, as told
    std::string error;
};
ListenPort listenPort(const std::string &dataPath, const std::string &confText, std::optional<int> commandLine,
                      const std::optional<Installation> &installation, const std::string &installationFile);

// The port and the rest from iniText and the conf file below dataPath (confText:
// its text as the start checked it).  iniKept: the server's copy holds
// iniText already (else a log-in's whole read of the same text keeps it).
ServerSettings loadSettings(const std::string &dataPath, const std::string &iniText,
                            const std::string &confText, bool iniKept);
ServerSettings loadSettings(const std::string &dataPath, const std::string &iniText);
// The same with the ini as readStartSettings reads it once (for tests and
// tools on a folder whose ini can be read).
ServerSettings loadSettings(const std::string &dataPath);

// The "PSS" answer: every key the client reads, Booleans as "True"/
// "False", defaults where a key is missing: the idle time (MaxIdle) and the
// password time limit (PasswordLease) from logInText, the file as this
// log-in read it, every other key (the printing controls) from
// libraryText, the text the library opened with and prints by.
std::vector<std::pair<std::string, std::string>> clientSettings(const std::string &libraryText,
                                                                const std::string &logInText);

}  // namespace cv::server
