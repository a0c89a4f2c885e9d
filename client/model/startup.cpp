/*
 * Reads the installation settings, "CVPrintServer.ini" and "CVClient.ini" into the session
 * globals, and turns the error globals into the texts the operator is shown. loadConfiguration
 * first empties every error global, then stops at the first failure in a fixed order: the
 * installation and its data folder, the server file's readability, MaxIdle, and the server
 * addresses. Each failure returns its ConfigResult with its error global set. The no-argument
 * overload reads the installation file itself and puts readInstallation's reason in
 * gInstallationError.
 */
#include "client/model/startup.h"

#include <charconv>
#include <cstdio>

#include "client/link/session.h"
#include "common/cipher.h"
#include "common/prot_ini.h"
#include "common/server_addresses.h"
#include "platform/cp1252.h"
#include "platform/event_log.h"
#include "platform/paths.h"

namespace cv::client {

std::u16string gTemplatePassword;
std::string gClientSettingsError;
std::string gServerSettingsError;
std::string gAddressError;
std::vector<std::string> gAddressNotices;
std::string gInstallationError;

bool usesRemoteLogIn(const std::u16string &serverType) {
    return serverType == u"Client" || serverType == u"Server";
}

std::u16string noInstallationMessage(const std::string &why) {
    return u"The installation settings could not be read: " + cp1252ToUtf16(why) +
           u" (the file $CORVANTA_INSTALLATION names, else /etc/corvanta/installation.ini).";
}

std::u16string clientSettingsUnreadableMessage(const std::string &error) {
    return u"The connection settings could not be read: " + cp1252ToUtf16(error) +
           u".  Until the administrator lets this workstation's operators read them, the central print server "
           u"is unknown here and nothing is synchronised.";
}

std::u16string serverSettingsUnreadableMessage(const std::string &error) {
    return u"The print server's settings could not be read: " + cp1252ToUtf16(error) +
           u".  Nothing is done with built-in values in their place; try again once the file can be read.";
}

std::u16string badAddressMessage(const std::string &error) {
    return u"No print server can be reached: " + cp1252ToUtf16(error) +
           u".  Nothing is sent until the administrator mends it.";
}

std::u16string tellAddressNotices(const std::vector<std::string> &notices) {
    if (notices.empty()) return {};
    // The files and keys are the administrator's: they go to the event log
    // and stderr, and the operator is told what to do.
    for (const std::string &line : notices) {
        logWarning("CVSolvaneClient: " + line + ".");
        std::fprintf(stderr, "CVSolvaneClient: %s.\n", line.c_str());
    }
    // A "Client" or "Server" installation whose load set no central address: gRemoteIP stays empty
    // when serverAddresses gave no central port.
    const bool centralUnset = usesRemoteLogIn(gServerType) && gRemoteIP.empty();
    std::u16string text;
    if (centralUnset)
        text = u"The central print server's address is not set up on this workstation. Until your administrator "
               u"sets it up, type the central server's address and port in the log-in window if you know them.";
    // With the central address unset, a single notice gives only the first paragraph and two or
    // more give both. With it set, only the second paragraph is given, whatever the count.
    if (!centralUnset || notices.size() > 1)
        text += std::u16string(text.empty() ? u"" : u"\n\n") +
                u"The settings of this workstation name another print server than the one your administrator set "
                u"up. The administrator's is used, so you can work as usual.";
    return text + u"\n\nPlease let your administrator know; the details are in the system log (\"Corvanta\").";
}

std::u16string badMaxIdleMessage() {
    return u"MaxIdle of \"Config/CVPrintServer.ini\" is not a valid integer value.";
}

ConfigResult loadConfiguration(const std::optional<Installation> &installation) {
    // These are reset before anything can fail, so an early return never leaves an error or notice
    // from an earlier call.
    gLocalMode = false;
    gClientSettingsError.clear();
    gServerSettingsError.clear();
    gAddressError.clear();
    gAddressNotices.clear();
    gInstallationError.clear();
    gReservedChars = reservedChars();
    if (!installation) {
        gInstallationError = "there is no installation file " + installationFile();
        return ConfigResult::kNoInstallation;
    }
    // Never a data folder of wherever the program was started.
    gInstallationError = installation->noDataPathBecause();
    // A refused installation returns before any value of it is read.
    if (!gInstallationError.empty()) return ConfigResult::kNoInstallation;
    auto text = [&](const char *name) { return cp1252ToUtf16(installation->value(name)); };
    gPatchNumber = text("PatchNumber");
    gBuildNumber = text("BuildNumber");
    gDataPath = text("DataPath");
    gPath = text("Path");

    std::string data = installation->value("DataPath");
    loadCipherTables(data);
    std::string config = resolvePath(data, "Config");
    SharedAddressValues shared;
    // A key's value as a file the group writes holds it; nullopt where the
    // key is missing.
    auto sharedValue = [](const TProtIniFile &ini, const char *key) -> std::optional<std::string> {
        // The "\x01" default tells a missing key from an empty one, so an empty Port still reaches
        // serverAddresses as a value.
        std::string v = ini.ReadString("CVPrtSrvr", key, "\x01");
        return v == "\x01" ? std::nullopt : std::optional<std::string>(v);
    };
    {
        shared.serverIniFile = resolvePath(config, "CVPrintServer.ini");
        TProtIniFile ini(shared.serverIniFile);
        gServerSettingsError = ini.LoadError();
        if (!gServerSettingsError.empty()) return ConfigResult::kServerSettingsUnreadable;
        shared.serverIniPort = sharedValue(ini, "Port");
        std::string idle = ini.ReadString("CVPrtSrvr", "MaxIdle", "");
        int minutes = 0;
        // The whole text must parse: "30" gives 30, while "30m" stops at 'm' and "" is refused. A
        // value too large for int sets ec. Each of these returns kBadMaxIdle before gMaxIdle
        // changes.
        auto r = std::from_chars(idle.data(), idle.data() + idle.size(), minutes);
        if (idle.empty() || r.ec != std::errc() || r.ptr != idle.data() + idle.size())
            return ConfigResult::kBadMaxIdle;
        gMaxIdle = minutes;
    }
    gServerType = text("ServerType");
    shared.clientIniFile = resolvePath(config, "CVClient.ini");
    TProtIniFile client(shared.clientIniFile);
    // Other installation types never report this file as unreadable, since they take nothing from
    // it but the template password of "Client".
    gClientSettingsError = usesRemoteLogIn(gServerType) ? client.LoadError() : std::string();
    // Only the synchronisation of a "Client" installation logs in as a template.
    gTemplatePassword = gServerType == u"Client"
                            ? cp1252ToUtf16(client.ReadString("CVPrtSrvr", "TemplatePassword", ""))
                            : std::u16string();
    const bool central = usesRemoteLogIn(gServerType);
    // When the file could not be read, the shared values stay nullopt and so are not compared with
    // the installation's addresses.
    if (central && client.LoadError().empty()) {
        shared.remoteIP = sharedValue(client, "RemoteIP");
        shared.remotePort = sharedValue(client, "RemotePort");
    }
    const ServerAddresses addresses = serverAddresses(*installation, installation->file, shared, central);
    // The addresses are cleared only here, after both files were read, so kBadAddress leaves all
    // three empty.
    gRemoteIP.clear();
    gRemotePort.clear();
    gPort.clear();
    if (!addresses.error.empty()) {
        gAddressError = addresses.error;
        return ConfigResult::kBadAddress;
    }
    gAddressNotices = addresses.told;
    gPort = cp1252ToUtf16(std::to_string(addresses.localPort));
    if (central) {
        // A central port of zero leaves gRemoteIP empty, which tellAddressNotices treats as an
        // unset central server.
        if (addresses.centralPort) {
            gRemoteIP = cp1252ToUtf16(addresses.centralIP);
            gRemotePort = cp1252ToUtf16(std::to_string(addresses.centralPort));
        }
    } else {
        // Other installation types log in to this machine's own print server at its local port.
        gRemoteIP = u"127.000.000.001";
        gRemotePort = gPort;
    }
    return ConfigResult::kOk;
}

ConfigResult loadConfiguration() {
    std::string why;
    const std::optional<Installation> installation = readInstallation(&why);
    const ConfigResult result = loadConfiguration(installation);
    // The inner call knows only that there is no installation; readInstallation's reason replaces
    // its text.
    if (!installation) gInstallationError = why;
    return result;
}

}  // namespace cv::client
