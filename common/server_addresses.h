#pragma once
// Where a log-in goes: the address and port of the central print server and
// the port of this machine's print server, as the administrator set them in
// the installation file (platform/installation.h: root's, written at
// installation, which no operator writes; readInstallation takes nothing
// from one another account could change).
//
//   ServerPort=5500        this machine's print server (the server listens
//                          there and nowhere else: server/settings.h,
//                          listenPort)
//   RemoteIP=10.1.2.3      the central print server of a "Client" or
//   RemotePort=5500        "Server" installation (dotted IPv4, digits only)
//
// "Config/CVClient.ini" (RemoteIP, RemotePort) and "Config/CVPrintServer.ini"
// (Port) are written by every operator of a "Client" workstation, the
// data folder's group: what they say of an address never decides where a
// password goes.  A value there equal to the administrator's is the same
// address; one that differs is not used and told, naming the file and the
// key.  Where the installation file names no port of this machine's
// server, its clients and the server take 5500, so the two never part;
// where it names no central server, the clients
// have none (the log-in window shows empty fields, cvsync refuses) and the
// operators are told which keys the administrator has to set.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/installation.h"

namespace cv {

// The port a print server takes when nothing names one.
inline constexpr int kDefaultServerPort = 5500;

// The port a text names: decimal digits only (no sign, no spaces), 1 to
// 65535; nullopt for anything else.
std::optional<int> portNumber(std::string_view text);
// "KEY=VALUE of FILE is no port number (1 to 65535)".
std::string badPortMessage(const std::string &file, const std::string &key, const std::string &value);

// Where this machine's clients and cvsync look for its print server, where
// the server listens: ServerPort of the installation file, else
// kDefaultServerPort; nullopt, with *error naming the file and the key, for
// a value that is no port.
std::optional<int> localServerPort(const Installation &installation, const std::string &installationFile,
                                   std::string *error);

// An IPv4 address as four dotted decimal numbers of at most three digits,
// each up to 255, written with three digits each ("010.000.000.001", as the
// log-in window shows it); nullopt for anything else.
std::optional<std::string> paddedAddress(std::string_view text);

// What the files the operators' group writes say (nullopt where a key is
// missing or the file was not read).
struct SharedAddressValues {
    std::string serverIniFile, clientIniFile;  // their paths, as told
    std::optional<std::string> serverIniPort;  // Port of "CVPrintServer.ini"
    std::optional<std::string> remoteIP;       // RemoteIP of "CVClient.ini"
    std::optional<std::string> remotePort;     // RemotePort of "CVClient.ini"
};

struct ServerAddresses {
    int localPort = kDefaultServerPort;
    std::string centralIP;  // padded; empty where the administrator set none
    int centralPort = 0;    // 0 where the administrator set none
    // What the operator is told: a value of the shared files that is not
    // used, the keys to set where the central server is unknown.
    std::vector<std::string> told;
    // A value of the installation file that is no address or port: no
    // log-in is sent anywhere (naming the file and the key).
    std::string error;
};

// The one place the programs learn where a log-in goes.  central: the
// installation reaches a central server ("Client", "Server"); its address
// is looked for and told only then.
ServerAddresses serverAddresses(const Installation &installation, const std::string &installationFile,
                                const SharedAddressValues &shared, bool central);

}  // namespace cv
