#pragma once
// The client's configuration at start-up, Log Out and idle time-out: the
// installation settings, "Config/CVPrintServer.ini" (MaxIdle) and, on
// "Client" installations, the TemplatePassword of "Config/CVClient.ini".
// Where a log-in goes (this machine's print server, the central one) comes
// from the installation file alone (common/server_addresses.h): the Port,
// RemoteIP and RemotePort the operators' group writes in those two files
// are compared with it and told where they differ, never used.
// Widget-free: the main window calls it, tests drive it.
#include <optional>
#include <string>
#include <vector>

#include "platform/installation.h"

namespace cv::client {

enum class ConfigResult {
    kOk,
    kNoInstallation,  // no installation settings, or none naming a data folder (gInstallationError)
    kBadMaxIdle,      // MaxIdle missing or not an integer
    kServerSettingsUnreadable,  // "CVPrintServer.ini" is there and cannot be read
    kBadAddress,      // the installation file names a server address that is none
};

// Reads the configuration into the session state.  With kNoInstallation
// nothing is read (gInstallationError says why); with kBadMaxIdle or
// kServerSettingsUnreadable the server type and the client settings are
// not read; with kBadAddress no address is set (gAddressError says why).
ConfigResult loadConfiguration(const std::optional<Installation> &installation);
// The same with the installation file as every program reads it
// (readInstallation: one another account could change gives nothing).
ConfigResult loadConfiguration();

// Why the last loadConfiguration found no installation settings naming a
// data folder: no file, one refused (naming the mend), an empty one or one
// without DataPath, each naming the file.
extern std::string gInstallationError;

// The template users' password, for the synchronisation: TemplatePassword
// of "CVClient.ini" on a "Client" installation (no other installation's
// file holds it), generated for each site when its data folder is made.
extern std::u16string gTemplatePassword;

// Why "CVClient.ini" could not be read by the last loadConfiguration of a
// "Client" or "Server" installation (naming it), empty when it was read or
// is missing: the workstation then knows no central server, and a "Client"
// one no template password for its synchronisation.
extern std::string gClientSettingsError;

// Why "CVPrintServer.ini" could not be read by the last loadConfiguration
// (naming it: held by another program, a symbolic link, ...), empty when
// it was read or is missing.
extern std::string gServerSettingsError;
std::u16string serverSettingsUnreadableMessage(const std::string &error);

// Why the last loadConfiguration set no server address (kBadAddress),
// naming the installation file and the key.
extern std::string gAddressError;
std::u16string badAddressMessage(const std::string &error);

// What the last loadConfiguration found of the server addresses for the
// administrator: a Port, RemoteIP or RemotePort of the shared files that is
// not used, the keys the administrator has to set for the central server;
// each names its file and key.  Empty when there is nothing to tell.
extern std::vector<std::string> gAddressNotices;
// Writes the notices to the event log and stderr, and returns what the
// operator is told of them: which can neither read nor change those files,
// so the box says what it means for the work and to let the administrator
// know.  Empty when there are none.
std::u16string tellAddressNotices(const std::vector<std::string> &notices);

// The message shown when the client settings cannot be read.
std::u16string clientSettingsUnreadableMessage(const std::string &error);

// True for the installation types that log in through the remote dialog.
bool usesRemoteLogIn(const std::u16string &serverType);

// The message shown when the installation settings cannot be taken (why:
// gInstallationError, or what readInstallation said).
std::u16string noInstallationMessage(const std::string &why);

// The message shown when MaxIdle cannot be read.
std::u16string badMaxIdleMessage();

}  // namespace cv::client
