#include "client/model/startup.h"

#include <charconv>

#include "client/link/session.h"
#include "common/cipher.h"
#include "common/prot_ini.h"
#include "platform/cp1252.h"
#include "platform/paths.h"

namespace cv::client {

std::u16string gTemplatePassword;
std::string gClientSettingsError;
std::string gServerSettingsError;

bool usesRemoteLogIn(const std::u16string &serverType) {
    return serverType == u"Client" || serverType == u"Server";
}

std::u16string noInstallationMessage(const std::string &file) {
    return u"The installation settings could not be read from \"" + cp1252ToUtf16(file) +
           u"\" (the file $CORVANTA_INSTALLATION names, else /etc/corvanta/installation.ini).";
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

std::u16string badMaxIdleMessage() {
    return u"MaxIdle of \"Config/CVPrintServer.ini\" is not a valid integer value.";
}

ConfigResult loadConfiguration(const std::optional<Installation> &installation) {
    gLocalMode = false;
    gClientSettingsError.clear();
    gServerSettingsError.clear();
    gReservedChars = reservedChars();
    if (!installation) return ConfigResult::kNoInstallation;
    auto text = [&](const char *name) { return cp1252ToUtf16(installation->value(name)); };
    gPatchNumber = text("PatchNumber");
    gBuildNumber = text("BuildNumber");
    gDataPath = text("DataPath");
    gPath = text("Path");

    std::string data = installation->value("DataPath");
    loadCipherTables(data);
    std::string config = resolvePath(data, "Config");
    {
        TProtIniFile ini(resolvePath(config, "CVPrintServer.ini"));
        gServerSettingsError = ini.LoadError();
        if (!gServerSettingsError.empty()) return ConfigResult::kServerSettingsUnreadable;
        gPort = cp1252ToUtf16(ini.ReadString("CVPrtSrvr", "Port", ""));
        std::string idle = ini.ReadString("CVPrtSrvr", "MaxIdle", "");
        int minutes = 0;
        auto r = std::from_chars(idle.data(), idle.data() + idle.size(), minutes);
        if (idle.empty() || r.ec != std::errc() || r.ptr != idle.data() + idle.size())
            return ConfigResult::kBadMaxIdle;
        gMaxIdle = minutes;
    }
    gServerType = text("ServerType");
    TProtIniFile client(resolvePath(config, "CVClient.ini"));
    gClientSettingsError = usesRemoteLogIn(gServerType) ? client.LoadError() : std::string();
    // Only the synchronisation of a "Client" installation logs in as a template.
    gTemplatePassword = gServerType == u"Client"
                            ? cp1252ToUtf16(client.ReadString("CVPrtSrvr", "TemplatePassword", ""))
                            : std::u16string();
    if (usesRemoteLogIn(gServerType)) {
        gRemoteIP = cp1252ToUtf16(client.ReadString("CVPrtSrvr", "RemoteIP", ""));
        gRemotePort = cp1252ToUtf16(client.ReadString("CVPrtSrvr", "RemotePort", ""));
    } else {
        gRemoteIP = u"127.000.000.001";
        gRemotePort = gPort;
    }
    return ConfigResult::kOk;
}

}  // namespace cv::client
