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
// that file: one that cannot be read is never taken as its defaults.  The
// start then goes on with the text it last read whole from it, kept in
// "Config/cvprintserver.lastsettings" (the server's own, 0600, rewritten
// whenever a start or a log-in reads a text of it whole that differs), and
// says so in the event log;
// without one it serves nothing and tries again until it reads the file.
// Our own settings live in "Config/cvprintserver.conf":
//
//   Port=5500                  the TCP port the server listens on (1 to
//                              65535; anything else stops the start, named);
//                              without it ServerPort of the installation
//                              file, else 5500 (listenPort)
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
// read, the text last read whole (at the start or at an earlier log-in),
// told in the event log once until it is read again.  A text read whole
// that differs from the server's kept copy (keptPath; startText is what the
// copy holds when startKept, else the copy is written at the first whole
// read) is kept there, so that a start on the copy never goes back past
// what the server last read.  text() is called under the library lock:
// the copy is written (and synced) only by keepRead(), after it.
class LogInSettings {
public:
    LogInSettings(std::string path, std::string keptPath, std::string startText, bool startKept = true);
    std::string text();
    // Writes the copy when the last whole read differs from it; called off
    // the library lock.
    void keepRead();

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

std::string iniFilePath(const std::string &dataPath);
std::string keptSettingsPath(const std::string &dataPath);
std::string serverConfPath(const std::string &dataPath);
std::string keptServerConfPath(const std::string &dataPath);

// "Config/cvprintserver.conf" as a start takes it, after settleOwnFiles
// and before the template password is settled.  The file is never
// replaced by built-in values: when it is not there, or cannot be read
// (settleOwnFiles set aside what stood there, or it is of the server's and
// unreadable: then it is set aside here), the kept copy is written back in
// its place and the start goes on with it; with no copy the start stops
// (ready false).  Only a site's very first start goes on without one (the
// template password then makes it): neither the file nor a copy nor
// anything set aside in its name, and none of the files an existing site
// has (kSiteFiles: its users, its workstations, the copy of its ini).
// text: the file's text the start checked (read whole, or written back
// from the copy; "" on a first start): every later read of the start (the
// template password, loadSettings) takes it, never the file read again,
// which could fail and leave built-in values.  told: what the event log is to say,
// naming the files, why and the copy's time.  The server's own file, no
// other account's lock in the way: nothing but an administrator changes
// it, so a start without it ends (its service manager starts it again)
// rather than waiting.
struct StartConf {
    bool ready = false;
    std::string text;
    std::vector<std::string> told;
};
StartConf settleServerConf(const std::string &dataPath);
// The files whose presence tells an existing site from a first start.
inline constexpr const char *kSiteFiles[] = {"Config/paswrd.dat", "Config/cvprintserver.workstations",
                                             kKeptSettingsFile};
// Once the start has settled the file (and the template password in it):
// its text, as the start settled it, kept in the copy where the copy
// differs.  "" or what the event log is to say.
std::string keepServerConf(const std::string &dataPath, const std::string &text);

// The ini as a start reads it: the file's text (then kept), or, when the
// file is there and cannot be read, the kept text.  ready false: neither.
// told: what the event log is to say, naming the files.
struct StartSettings {
    bool ready = false;
    std::string text;
    bool kept = false;  // the copy holds text
    std::vector<std::string> told;
};
StartSettings readStartSettings(const std::string &dataPath);
// Reads as readStartSettings does until it is ready, telling each line of
// told once (a line not told before), and pausing a lock wait between
// tries: the text the start goes on with.
StartSettings waitForStartSettings(const std::string &dataPath,
                                   const std::function<void(const std::string &)> &tell);

// The port the server listens on, from its own settings alone: Port of
// "Config/cvprintserver.conf" (confText: its text as the start settled it),
// else ServerPort of the installation file (root's, where this machine's
// clients look for the server: common/server_addresses.h), else 5500.  The
// command line's --port goes before both (the unit may pass it).  Port of
// "CVPrintServer.ini", which the operators' group writes, is never read
// for it.  A value that is no port number (1 to 65535, digits only) is
// refused: error names the file and the key, and the start stops.
struct ListenPort {
    int port = kDefaultServerPort;
    std::string source;  // where it came from, as told
    std::string error;
};
ListenPort listenPort(const std::string &dataPath, const std::string &confText,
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
