#pragma once
// What the print server reads at start and on "PSS".
//
// "Config/CVPrintServer.ini" (enciphered, section "CVPrtSrvr") belongs to
// the settings program; the server reads its Port and answers "PSS" from it.
// Our own settings live in "Config/cvprintserver.conf":
//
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
#include <string>
#include <utility>
#include <vector>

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
    int workstationLapseDays = 30;
    std::string templatePassword;  // empty until the site's is settled
    bool exportFiles = false;
    std::string buildNumber;  // from the installation settings, may be empty
    // The installation's ServerType is "Client": this is a workstation's own
    // server, which the synchronisation fills as "@Admin" from loopback.
    bool clientInstallation = false;
};

std::string iniFilePath(const std::string &dataPath);
// Reads the ini's Port and the conf file below dataPath.
ServerSettings loadSettings(const std::string &dataPath);

// The "PSS" answer: every key the client reads, from the ini (defaults where
// a key is missing), Booleans as "True"/"False".
std::vector<std::pair<std::string, std::string>> clientSettings(const std::string &dataPath);

}  // namespace cv::server
