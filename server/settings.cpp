#include "server/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <set>
#include <thread>

#include "common/prot_ini.h"
#include "common/settings_file.h"
#include "platform/event_log.h"
#include "platform/file_io.h"
#include "platform/own_files.h"
#include "platform/paths.h"
#include "platform/server_conf.h"
#include "server/data_folder.h"

namespace cv::server {

std::string iniFilePath(const std::string &dataPath) {
    return resolvePath(dataPath, "Config/CVPrintServer.ini");
}

std::string keptSettingsPath(const std::string &dataPath) { return resolvePath(dataPath, kKeptSettingsFile); }

std::string serverConfPath(const std::string &dataPath) {
    return resolvePath(dataPath, "Config/cvprintserver.conf");
}

std::string keptServerConfPath(const std::string &dataPath) { return resolvePath(dataPath, kKeptServerConfFile); }

namespace {
// The kept text, only from a regular file of this account's that no other
// account may write; false with *why (without the file's name).
bool readKept(const std::string &path, std::string *text, std::string *why, std::string *when) {
    const int fd = openRegularFile(path, O_RDONLY, why);
    if (fd < 0) {
        if (errno == ENOENT) *why = "is not there yet";
        return false;
    }
    struct stat st;
    bool ok = false;
    if (fstat(fd, &st) != 0) {
        *why = "cannot be read: " + std::string(std::strerror(errno));
    } else if (st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        *why = "is not the print server's own (its owner's alone): it is not used";
    } else if (st.st_size > kMaxSettingsFileBytes) {
        *why = "is larger than any settings file: it is not used";
    } else {
        text->assign(static_cast<size_t>(st.st_size), '\0');
        ok = readUpToAt(fd, text->data(), text->size(), 0) == text->size();
        if (!ok) *why = "cannot be read: " + std::string(std::strerror(errno ? errno : EIO));
        char stamp[32];
        struct tm tm;
        localtime_r(&st.st_mtime, &tm);
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
        *when = stamp;
    }
    ::close(fd);
    return ok;
}

// Makes the copy at kept hold text, read whole from source, unless it does
// already: "" or what the event log is to say.
std::string keep(const std::string &kept, const std::string &text, const std::string &source) {
    std::string keptText, why, when;
    if (readKept(kept, &keptText, &why, &when) && keptText == text) return {};
    if (writeFileAtomic(kept, text, FileSharing{0600, {}}, &why)) return {};
    return kept + ", the print server's copy of the last settings it read whole from " + source + ", " + why +
           "; it keeps the copy it had";
}
}  // namespace

StartSettings readStartSettings(const std::string &dataPath) {
    StartSettings out;
    const std::string path = iniFilePath(dataPath), kept = keptSettingsPath(dataPath);
    std::string why;
    switch (readSettingsFile(path, &out.text, &why)) {
    case SettingsRead::kMissing:
        // A site without the file has no settings but the built-in ones.
        out.ready = out.kept = true;
        return out;
    case SettingsRead::kRead:
        out.ready = true;
        if (std::string told = keep(kept, out.text, path); !told.empty()) out.told.push_back(told);
        else out.kept = true;
        return out;
    case SettingsRead::kFailed: break;
    }
    std::string keptWhy, when;
    if (readKept(kept, &out.text, &keptWhy, &when)) {
        out.ready = out.kept = true;
        out.told.push_back(path + " " + why + "; the print server does not serve on built-in values: it goes on " +
                           "with the settings it last read whole from it, kept in " + kept + " (" + when +
                           "), until a start reads the file");
        return out;
    }
    out.text.clear();
    out.told.push_back(path + " " + why + "; the print server does not serve on built-in values, and its copy " +
                       "of the settings it last read whole, " + kept + ", " + keptWhy +
                       ": it serves nothing and tries again until it reads the file");
    return out;
}

StartSettings waitForStartSettings(const std::string &dataPath,
                                   const std::function<void(const std::string &)> &tell) {
    std::set<std::string> told;
    bool waited = false;
    for (;;) {
        StartSettings read = readStartSettings(dataPath);
        for (const std::string &line : read.told)
            if (told.insert(line).second) tell(line);
        if (read.ready) {
            if (waited) tell(iniFilePath(dataPath) + " was read; the print server starts");
            return read;
        }
        waited = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(settingsLockWaitMs()));
    }
}

StartConf settleServerConf(const std::string &dataPath) {
    StartConf out;
    const std::string path = serverConfPath(dataPath), kept = keptServerConfPath(dataPath);
    std::string text, why;
    int err = 0;
    if (readRegularFile(path, &text, &why, &err, kMaxSettingsFileBytes)) {
        out.ready = true;
        out.text = std::move(text);
        return out;
    }
    const bool missing = err == ENOENT;
    struct stat st;
    const std::string aside = path + ".untrusted";
    const bool setAside = ::lstat(aside.c_str(), &st) == 0;
    const std::string was = missing ? (setAside ? " is not there (what stood in its place was set aside as " +
                                                      aside + ")"
                                                : std::string(" is not there"))
                                    : " " + why;
    std::string keptText, keptWhy, when;
    if (!readKept(kept, &keptText, &keptWhy, &when)) {
        // The site's very first start: the template password makes it.
        // A folder with the site's users, workstations or settings' copy
        // is no first start (the settings and their copy lost, or a start
        // after an upgrade from a version that kept no copy).
        std::string site;
        for (const char *name : kSiteFiles)
            if (site.empty() && ::lstat(resolvePath(dataPath, name).c_str(), &st) == 0)
                site = resolvePath(dataPath, name);
        if (missing && !setAside && site.empty()) {
            out.ready = true;
            return out;
        }
        out.told.push_back(path + was + ", and the print server's copy of the settings it last read whole from " +
                           "it, " + kept + ", " + keptWhy + ": it does not serve on built-in values in place of " +
                           "the site's, and does not start" +
                           (site.empty() ? std::string() : " (" + site + " is there: this is no first start)") +
                           "; put the site's settings in " + path +
                           " (a regular file of this server's account, mode 0600, from a backup, or written anew " +
                           "with the site's TemplatePassword, BindAddress and other settings) and start it again");
        return out;
    }
    // An own file that cannot be read makes way for the copy, kept for
    // whoever looks into it.
    if (!missing) {
        bool moved = false;
        out.told.push_back(setAsideUntrusted(path, why, &moved));
        if (!moved) return out;
    }
    if (!writeFileAtomic(path, keptText, FileSharing{kServerConfMode, {}}, &why)) {
        out.told.push_back(path + was + ", and its copy, " + kept + ", could not be written back in its place: " +
                           path + " " + why + "; the print server does not serve on built-in values in place of " +
                           "the site's, and does not start");
        return out;
    }
    out.ready = true;
    out.text = std::move(keptText);
    out.told.push_back(path + was + "; the print server does not serve on built-in values in place of the " +
                       "site's: it starts on the settings it last read whole from it, kept in " + kept + " (" + when +
                       "), written back in its place");
    return out;
}

std::string keepServerConf(const std::string &dataPath, const std::string &text) {
    return keep(keptServerConfPath(dataPath), text, serverConfPath(dataPath));
}

LogInSettings::LogInSettings(std::string path, std::string keptPath, std::string startText, bool startKept)
    : path_(std::move(path)), keptPath_(std::move(keptPath)), last_(startText), kept_(std::move(startText)),
      keptKnown_(startKept) {}

std::string LogInSettings::text() {
    std::string text, why;
    const SettingsRead read = readSettingsFile(path_, &text, &why, 0);
    std::lock_guard<std::mutex> lock(m_);
    if (read != SettingsRead::kFailed) {
        if (told_) logWarning(path_ + " is read again at log-ins");
        told_ = false;
        last_ = text;
        // A file gone keeps the copy: a start without the file has only
        // built-in values, and one on the copy needs the site's.  Written
        // by keepRead, off the library lock.
        if (read == SettingsRead::kRead && (text != kept_ || !keptKnown_)) toKeep_ = text;
        return text;
    }
    if (!told_)
        logWarning(path_ + " " + why + "; log-ins are answered the idle time and the password time limit it " +
                   "held when last read whole, until it is read again");
    told_ = true;
    return last_;
}

void LogInSettings::keepRead() {
    std::lock_guard<std::mutex> writing(keepM_);
    std::string text;
    {
        std::lock_guard<std::mutex> lock(m_);
        if (!toKeep_) return;
        text = std::move(*toKeep_);
        toKeep_.reset();
        if (text == kept_ && keptKnown_) return;
    }
    const std::string problem = keep(keptPath_, text, path_);
    std::lock_guard<std::mutex> lock(m_);
    if (problem.empty()) {
        kept_ = std::move(text);
        keptKnown_ = true;
        keepTold_ = false;
    } else if (!keepTold_) {
        logWarning(problem);
        keepTold_ = true;
    }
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

ListenPort listenPort(const std::string &dataPath, const std::string &confText,
                      const std::optional<Installation> &installation, const std::string &installationFile) {
    ListenPort p;
    auto take = [&p](const std::string &file, const char *key, const std::string &value) {
        p.source = std::string(key) + " of " + file;
        if (const std::optional<int> port = portNumber(value)) p.port = *port;
        else p.error = badPortMessage(file, key, value);
        return p;
    };
    const ServerConf conf = ServerConf::ofText(confText);
    if (conf.has("Port")) return take(serverConfPath(dataPath), "Port", conf.text("Port"));
    if (installation && installation->has("ServerPort"))
        return take(installationFile, "ServerPort", installation->value("ServerPort"));
    p.source = "the default port: neither Port of " + serverConfPath(dataPath) + " nor ServerPort of " +
               (installationFile.empty() ? std::string("the installation file") : installationFile) + " names one";
    return p;
}

ServerSettings loadSettings(const std::string &dataPath) {
    return loadSettings(dataPath, readStartSettings(dataPath).text);
}

ServerSettings loadSettings(const std::string &dataPath, const std::string &iniText) {
    std::string confText;
    readRegularFile(serverConfPath(dataPath), &confText, nullptr, nullptr, kMaxSettingsFileBytes);
    return loadSettings(dataPath, iniText, confText, true);
}

ServerSettings loadSettings(const std::string &dataPath, const std::string &iniText, const std::string &confText,
                            bool iniKept) {
    ServerSettings s;
    s.dataPath = dataPath;
    s.iniText = iniText;
    s.logInSettings =
        std::make_shared<LogInSettings>(iniFilePath(dataPath), keptSettingsPath(dataPath), iniText, iniKept);
    s.port = listenPort(dataPath, confText, std::nullopt, "").port;
    const ServerConf conf = ServerConf::ofText(confText);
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
    bool atLogIn = false;  // read from the file at each log-in, not the library's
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
    {"PasswordLease", "PasswordLease", Kind::kText, "0", true},
    {"MaxIdle", "MaxIdle", Kind::kText, "0", true},
};

// A value is one line of the reply: line breaks inside it would start a
// new key.
std::string oneLine(std::string v) {
    for (char &c : v)
        if (c == '\r' || c == '\n') c = ' ';
    return v;
}
}  // namespace

std::vector<std::pair<std::string, std::string>> clientSettings(const std::string &libraryText,
                                                                const std::string &logInText) {
    const TProtIniFile library(TProtIniFile::OfText{}, libraryText), logIn(TProtIniFile::OfText{}, logInText);
    std::vector<std::pair<std::string, std::string>> out;
    for (const Key &k : kKeys) {
        const TProtIniFile &ini = k.atLogIn ? logIn : library;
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
