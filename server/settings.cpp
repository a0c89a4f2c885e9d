#include "server/settings.h"

#include <algorithm>

#include "common/prot_ini.h"
#include "platform/event_log.h"
#include "platform/paths.h"
#include "platform/server_conf.h"

namespace cv::server {

std::string iniFilePath(const std::string &dataPath) {
    return resolvePath(dataPath, "Config/CVPrintServer.ini");
}

namespace {
// A site that set ConnectionIdleSeconds before it was renamed
// RequestWaitSeconds keeps its value, and is told of the new name.
const char *requestWaitName(const ServerConf &conf) {
    if (conf.has("RequestWaitSeconds") || !conf.has("ConnectionIdleSeconds")) return "RequestWaitSeconds";
    logWarning("Config/cvprintserver.conf: ConnectionIdleSeconds=" + conf.text("ConnectionIdleSeconds") +
               " is read as RequestWaitSeconds, its name now; rename it there");
    return "ConnectionIdleSeconds";
}
}  // namespace

ServerSettings loadSettings(const std::string &dataPath) {
    ServerSettings s;
    s.dataPath = dataPath;
    {
        TProtIniFile ini(iniFilePath(dataPath));
        s.port = ini.ReadInteger(kIniSection, "Port", 5500);
    }
    ServerConf conf = ServerConf::load(dataPath);
    long minutes = conf.number("SessionTimeout", 60);
    s.sessionTimeoutSeconds = static_cast<int>(minutes > 0 ? minutes * 60 : 60 * 60);
    s.bindSessionToPeer = conf.flag("BindSessionToPeer", true);
    s.bindAddress = conf.text("BindAddress", "0.0.0.0");
    s.requestWaitSeconds = static_cast<int>(std::max(1L, conf.number(requestWaitName(conf), 10)));
    s.requestReadSeconds = static_cast<int>(std::max(1L, conf.number("RequestReadSeconds", 5)));
    s.maxConnections = static_cast<int>(std::max(1L, conf.number("MaxConnections", 64)));
    s.maxConnectionsPerPeer = static_cast<int>(std::max(1L, conf.number("MaxConnectionsPerAddress", 32)));
    s.printWaitMs = static_cast<int>(std::clamp(conf.number("PrintWaitMs", 12000), 1L, long{kMaxPrintWaitMs}));
    s.printAnswerWaitMs = static_cast<int>(std::clamp(conf.number("PrintAnswerWaitMs", kMaxPrintAnswerWaitMs),
                                                      long{s.printWaitMs}, long{kMaxPrintAnswerWaitMs}));
    s.printQueueLength = static_cast<int>(std::clamp(conf.number("PrintQueueLength", 64), 0L, 1024L));
    s.logInFailDelayMs = static_cast<int>(std::max(0L, conf.number("LogInFailDelayMs", 500)));
    s.workstationLapseDays = static_cast<int>(std::clamp(conf.number("WorkstationLapseDays", 30), 1L, 3650L));
    s.templatePassword = conf.text("TemplatePassword");
    s.exportFiles = conf.flag("ExportFiles", false);
    return s;
}

namespace {
enum class Kind { kBool, kText };
struct Key {
    const char *reply;  // the key the client reads
    const char *ini;    // the key the settings program writes
    Kind kind;
    const char *def;
};
// In the order the client reads them.
constexpr Key kKeys[] = {
    {"AutologousDonor", "AutologousDonor", Kind::kBool, "False"},
    {"NotRegNmbrPrint", "NotRegNmbrPrint", Kind::kBool, "False"},
    {"NotLicNmbrPrint", "NotLicNmbrPrint", Kind::kBool, "False"},
    {"NotRxOnlyPrint", "NotRxPrint", Kind::kBool, "False"},
    {"FDAComplianceAuthority", "FDACompliance", Kind::kBool, "True"},
    {"USDateTimeFormat", "USDateTimeFormat", Kind::kBool, "True"},
    {"CheckExpDate", "CheckExpDate", Kind::kBool, "False"},
    {"ReversePrint", "ReversePrint", Kind::kBool, "False"},
    {"CheckAimSpot", "CheckAimSpot", Kind::kBool, "False"},
    {"AltRhEnabled", "AltRhEnabled", Kind::kBool, "False"},
    {"AltRhNeg", "AltRhNeg", Kind::kText, ""},
    {"AltRhPos", "AltRhPos", Kind::kText, ""},
    {"AltPIIRSeeCircularEnabled", "AltPIIRSeeCircularEnabled", Kind::kBool, "False"},
    {"AltPIIRSeeCircularLine1", "Line1", Kind::kText, ""},
    {"AltPIIRSeeCircularLine2", "Line2", Kind::kText, ""},
    {"AltPIIRSeeCircularLine3", "Line3", Kind::kText, ""},
    {"AltPIIRSeeCircularLine4", "Line4", Kind::kText, ""},
    {"AltPIIRSeeCircularLine5", "Line5", Kind::kText, ""},
    {"AltPIIRSeeCircularLine6", "Line6", Kind::kText, ""},
    {"PasswordLease", "PasswordLease", Kind::kText, "0"},
    {"MaxIdle", "MaxIdle", Kind::kText, "0"},
};

// A value is one line of the reply: line breaks inside it would start a
// new key.
std::string oneLine(std::string v) {
    for (char &c : v)
        if (c == '\r' || c == '\n') c = ' ';
    return v;
}
}  // namespace

std::vector<std::pair<std::string, std::string>> clientSettings(const std::string &dataPath) {
    TProtIniFile ini(iniFilePath(dataPath));
    std::vector<std::pair<std::string, std::string>> out;
    for (const Key &k : kKeys) {
        std::string v;
        if (k.kind == Kind::kBool)
            v = ini.ReadBool(kIniSection, k.ini, std::string(k.def) == "True") ? "True" : "False";
        else
            v = oneLine(ini.ReadString(kIniSection, k.ini, k.def));
        out.emplace_back(k.reply, v);
    }
    return out;
}

}  // namespace cv::server
