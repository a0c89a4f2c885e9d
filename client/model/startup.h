#pragma once
// The client's configuration at start-up, Log Out and idle time-out: the
// installation settings, "Config/CVPrintServer.ini" (Port, MaxIdle) and, on
// "Client" and "Server" installations, "Config/CVClient.ini" (RemoteIP,
// RemotePort) and, on "Client" installations, its TemplatePassword.
// Widget-free: the main window calls it, tests drive it.
#include <optional>
#include <string>

#include "platform/installation.h"

namespace cv::client {

enum class ConfigResult {
    kOk,
    kNoInstallation,  // the installation settings cannot be read
    kBadMaxIdle,      // MaxIdle missing or not an integer
    kServerSettingsUnreadable,  // "CVPrintServer.ini" is there and cannot be read
};

// Reads the configuration into the session state.  With kNoInstallation
// nothing is read; with kBadMaxIdle or kServerSettingsUnreadable the server
// type and the client settings are not read.
ConfigResult loadConfiguration(const std::optional<Installation> &installation);
inline ConfigResult loadConfiguration() { return loadConfiguration(readInstallation()); }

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

// The message shown when the client settings cannot be read.
std::u16string clientSettingsUnreadableMessage(const std::string &error);

// True for the installation types that log in through the remote dialog.
bool usesRemoteLogIn(const std::u16string &serverType);

// The message shown when the installation settings cannot be read from file.
std::u16string noInstallationMessage(const std::string &file);

// The message shown when MaxIdle cannot be read.
std::u16string badMaxIdleMessage();

}  // namespace cv::client
