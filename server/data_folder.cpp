#include "server/data_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <pwd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <set>
#include <tuple>

#include "common/prot_ini.h"
#include "common/settings_file.h"
#include "platform/data_folder_lock.h"
#include "platform/event_log.h"
#include "platform/installation.h"
#include "platform/own_files.h"
#include "platform/paths.h"
#include "platform/server_conf.h"
#include "cv_tables.h"
#include "cv_users.h"
#include "protocol/work_tables.h"
#include "server/library_lock.h"
#include "server/rights.h"
#include "server/settings.h"

namespace cv::server {

bool writeDataFolder(const std::string &dir, const DataFolderOptions &o, std::string *error) {
    auto fail = [&](const std::string &what) {
        if (error) *error = what;
        return false;
    };
    for (const char *sub : {"Config", "Data", "Data/Old", "Format", "Log", "Quenmar"})
        if (!makeDirs(joinPath(dir, sub))) return fail(std::string("cannot create ") + sub);
    {
        TProtIniFile ini(iniFilePath(dir));
        ini.WriteInteger(kIniSection, "Port", o.port);
        for (const auto &[k, v] : o.ini) ini.WriteString(kIniSection, k, v);
        if (!ini.UpdateFile()) return fail("cannot write CVPrintServer.ini");
    }
    // The port is the server's own setting; the ini keeps the same value
    // for the settings program, which shows it.
    std::string conf = "# Settings of the print server that CVPrintServer.ini does not hold.\n";
    if (!o.conf.count("Port")) conf += "Port=" + std::to_string(o.port) + "\n";
    for (const auto &[k, v] : o.conf) conf += k + "=" + v + "\n";
    if (!writeFileAtomic(joinPath(dir, "Config/cvprintserver.conf"), conf, kServerConfMode))
        return fail("cannot write cvprintserver.conf");
    std::string dnr = joinPath(dir, "Data/DnrTyp.txt");
    if (!fileExists(dnr) && !writeFileAtomic(dnr, o.donationTypes)) return fail("cannot write DnrTyp.txt");
    return true;
}

std::string setConfLines(const std::string &dir, const std::map<std::string, std::string> &values,
                         std::string *known) {
    const std::string path = serverConfPath(dir);
    std::string text, why;
    int err = 0;
    if (known) text = *known;
    else if (!readRegularFile(path, &text, &why, &err, kMaxSettingsFileBytes) && err != ENOENT)
        return path + " " + why + "; it was left as it is";
    std::string out;
    std::set<std::string> set;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        // The line's name as the server reads it (comments and lines
        // without "=" have none).
        const auto read = parseNameValueLines(line);
        if (read.size() == 1)
            if (const auto v = values.find(read.begin()->first); v != values.end()) {
                line = v->first + "=" + v->second;
                set.insert(v->first);
            }
        out += line + "\n";
    }
    for (const auto &[name, value] : values)
        if (!set.count(name)) out += name + "=" + value + "\n";
    if (!writeFileAtomic(path, out, FileSharing{kServerConfMode, {}}, &why))
        return path + " " + why + "; it was left as it is";
    if (known) *known = std::move(out);
    return {};
}

namespace {
void put(char *dest, size_t size, const std::string &v) {
    std::memset(dest, 0, size);
    std::memcpy(dest, v.data(), std::min(v.size(), size - 1));
}

constexpr const char *kTemplatePasswordKey = "TemplatePassword";

std::string clientIniPath(const std::string &dir) { return resolvePath(dir, "Config/CVClient.ini"); }

// The server's own file or folder at path, opened without following a
// link (a link or anything else put in its place is told, never followed);
// -1 when there is none.
int openOwn(const std::string &path, bool folder, std::string *why) {
    if (!folder) return openRegularFile(path, O_RDONLY, why);
    int fd;
    do fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) *why = "cannot be opened: " + std::string(std::strerror(errno));
    return fd;
}

// Takes from the group and from every other account what mode gives them
// (the owner's own access is kept), acting on the descriptor opened; a
// missing file is left missing.  Empty, or what was done or could not be.
std::string narrowOwn(const std::string &path, bool folder, mode_t keep, const char *holds) {
    std::string why;
    const int fd = openOwn(path, folder, &why);
    if (fd < 0) return errno == ENOENT ? std::string() : path + " " + why;
    struct stat st;
    std::string told;
    // Only access counts: a folder's setgid bit (what is made in it takes
    // its group) gives no account anything; alone it is left as it is.
    if (fstat(fd, &st) == 0 && (st.st_mode & 0777 & ~keep) != 0) {
        const mode_t mode = st.st_mode & keep;
        if (fchmod(fd, mode) == 0)
            told = path + " " + holds + "; other accounts than its owner" + ((keep & 070) ? " and its group" : "") +
                   " had access to it, which was taken from them";
        else
            told = path + " " + holds + " and could not be made its owner's alone: " + std::strerror(errno);
    }
    ::close(fd);
    return told;
}

// A folder made before the file held a secret, or by a program that wrote
// it with the default mode, may have it readable by others.  A file this
// process may not change is reported, not fatal: the server runs on as it
// did.  A missing file is left missing.
void keepPrivate(const std::string &path) {
    if (std::string told = narrowOwn(path, false, 0700, "holds the template password"); !told.empty())
        logWarning(told);
}

// The shared settings of a "Client" installation: the operators' client
// reads and writes them through the data folder's group (common/
// settings_file.h); each and its journal are made where missing and given
// that group and mode, where this process may.
void keepShared(const std::string &dir) {
    for (const char *name : {"Config/CVClient.ini", "Config/CVPrintServer.ini"})
        for (const std::string &problem : settleSharedFile(resolvePath(dir, name), sharedWithDataFolder(dir)))
            logWarning(problem);
}
}  // namespace

std::string makeTemplatePassword() {
    static constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    std::random_device rd;
    std::uniform_int_distribution<size_t> pick(0, sizeof kAlphabet - 2);
    std::string pw;
    for (int i = 0; i < 10; ++i) pw += kAlphabet[pick(rd)];
    return pw;
}

std::string settleTemplatePassword(const std::string &dir, bool clientInstallation, std::string *error,
                                   std::string *confText, bool firstStart, std::vector<std::string> *told) {
    auto fail = [&](const std::string &what) {
        if (error) *error = what;
        return std::string();
    };
    if (!makeDirs(resolvePath(dir, "Config"))) return fail("cannot create Config");
    std::string password =
        (confText ? ServerConf::ofText(*confText) : ServerConf::load(dir)).text(kTemplatePasswordKey);
    TProtIniFile client(clientIniPath(dir), sharedWithDataFolder(dir));
    // Client settings that cannot be read are never replaced: they may name
    // the central server.  Without them a site that has no password yet
    // cannot know the one its template users were made with.
    if (!client.LoadError().empty()) {
        if (password.empty())
            return fail(client.LoadError() + "; it was left as it is, and without it the template password " +
                        "cannot be settled");
        logWarning(client.LoadError() + "; it was left as it is" +
                   (clientInstallation ? " (the start-up synchronisation needs it readable by this workstation's "
                                         "operators and this server's account, through the data folder's group)"
                                       : ""));
        keepPrivate(serverConfPath(dir));
        return password;
    }
    const std::string clientValue = client.ReadString(kIniSection, kTemplatePasswordKey, "");
    if (password.empty()) {
        const std::string clientIni = clientIniPath(dir);
        // Only where the start itself keeps the site's password there: any
        // other installation's operators may have written what that file
        // names.
        const bool takesClients = clientInstallation && !clientValue.empty();
        const std::string notTaken =
            clientValue.empty() || clientInstallation
                ? std::string()
                : "; TemplatePassword of " + clientIni + " is not taken: only a \"Client\" installation keeps " +
                      "the site's there, and on any other every operator of the data folder's group may write it";
        // A new one only at a site's very first start: on a site that has
        // run, it would match none of the site's template users.
        if (!takesClients && !firstStart)
            return fail(serverConfPath(dir) + " holds no TemplatePassword, and this is no first start: the print " +
                        "server makes a template password only at a site's very first start; put the site's " +
                        "TemplatePassword back in " + serverConfPath(dir) + " (from a backup of it)" + notTaken);
        password = takesClients ? clientValue : makeTemplatePassword();
        if (std::string why = setConfLines(dir, {{kTemplatePasswordKey, password}}, confText); !why.empty())
            return fail(why);
        std::string line;
        if (takesClients)
            line = serverConfPath(dir) + " held no TemplatePassword: the site's template password is taken from " +
                   "TemplatePassword of " + clientIni + ", where this \"Client\" installation keeps it, and " +
                   "written there";
        else if (!notTaken.empty())
            line = serverConfPath(dir) + " held no TemplatePassword: a new template password is made for the " +
                   "site's very first start and written there" + notTaken + " (it is removed from that file)";
        if (!line.empty()) {
            if (told) told->push_back(line);
            else logWarning(line);
        }
    }
    keepPrivate(serverConfPath(dir));
    if (clientInstallation && clientValue != password) {
        client.WriteString(kIniSection, kTemplatePasswordKey, password);
        if (!client.UpdateFile()) return fail(client.Error());
    } else if (!clientInstallation && !clientValue.empty()) {
        client.DeleteKey(kIniSection, kTemplatePasswordKey);
        if (!client.UpdateFile()) return fail(client.Error());
    }
    if (clientInstallation) keepShared(dir);
    return password;
}

namespace {
// Neither the group nor other accounts may write a folder of the server's
// own (what the start checks there could be undone at once), and other
// accounts may not read or search it; the group reads and searches it (the
// operators' "Format" and shared settings lie in it).
constexpr mode_t kOwnFolderKeep = 02750;

std::string modeText(mode_t mode) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%o", static_cast<unsigned>(mode & 07777));
    return buf;
}

// "belongs to another account (root, user 0) than this server's (cvprint,
// user 998)".
std::string anotherAccount(uid_t owner) {
    return "belongs to another account (" + accountName(owner) + ", user " + std::to_string(owner) +
           ") than this server's (" + accountName(::geteuid()) + ", user " + std::to_string(::geteuid()) + ")";
}

constexpr const char *kFolderStops =
    ": the print server does not start where another account could undo what the start checks";

// A folder of the server's own: this account's, its group and other
// accounts' writing taken from it here (told in *told).  "" when so; else
// why the start stops, with the command that mends it.  The data folder is
// opened through a link its path may hold (the administrator chose it);
// "Config" never.
std::string settleOwnFolder(const std::string &path, bool followLink, const char *holds, bool narrow,
                            std::vector<std::string> *told) {
    int fd;
    do fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ENOENT) return {};  // made by this start, its own
        return path + " " + holds + " and cannot be opened as a folder of its own (" +
               (errno == ELOOP ? std::string("it is a symbolic link, which is never followed")
                               : std::string(std::strerror(errno))) +
               ")" + kFolderStops + "; put the folder back in its place";
    }
    struct stat st;
    std::string stop;
    if (fstat(fd, &st) != 0) {
        stop = path + " " + holds + " and cannot be looked at (" + std::strerror(errno) + ")" + kFolderStops;
    } else if (st.st_uid != ::geteuid()) {
        const mode_t now = st.st_mode & 07777, narrowed = now & kOwnFolderKeep;
        stop = path + " " + holds + " and " + anotherAccount(st.st_uid) + ", with mode " + modeText(now) +
               kFolderStops + "; mend it as root: chown " + accountName(::geteuid()) + ": " + path +
               " && chmod " + modeText(narrowed) + " " + path;
    } else if (narrow && (st.st_mode & 0777 & ~kOwnFolderKeep) != 0) {
        const mode_t now = st.st_mode & 07777, narrowed = now & kOwnFolderKeep;
        if (fchmod(fd, narrowed) == 0)
            told->push_back(path + " " + holds +
                            "; other accounts than its owner had access to it, which was taken from them");
        else
            stop = path + " " + holds + " and could not be made its owner's alone (" + std::strerror(errno) +
                   "), with mode " + modeText(now) + kFolderStops + "; mend it as root: chmod " +
                   modeText(narrowed) + " " + path;
    }
    ::close(fd);
    return stop;
}
}  // namespace

std::vector<std::string> settleOwnFolders(const std::string &dir, std::vector<std::string> *stops, bool narrow) {
    std::vector<std::string> told;
    stops->clear();
    // The data folder first: while another account may rename "Config",
    // nothing found in it stays what was checked.
    for (const auto &[name, followLink, holds] :
         {std::tuple{".", true, "is the print server's data folder"},
          std::tuple{"Config", false, "holds the server's own files"}})
        if (std::string stop = settleOwnFolder(resolvePath(dir, name), followLink, holds, narrow, &told);
            !stop.empty())
            stops->push_back(std::move(stop));
    return told;
}

std::vector<std::string> settleOwnFiles(const std::string &dir, std::vector<std::string> *stops) {
    return settleOwnFiles(dir, SiteFiles::lookAt(dir), stops);
}

std::vector<std::string> settleOwnFiles(const std::string &dir, const SiteFiles &site,
                                        std::vector<std::string> *stops) {
    struct Own {
        const char *name;
        bool folder;
        mode_t keep;  // what is left of the mode
        const char *holds;
    };
    static constexpr Own kOwn[] = {
        {"Config/paswrd.dat", false, 0700, "holds the users' password verifiers"},
        {"Config/cvprintserver.conf", false, 0700, "holds the template password"},
        {"Config/cvprintserver.workstations", false, 0700, "holds the users' workstations"},
        {kDataFolderLockFile, false, 0700, "is the data folder's lock"},
        {"Config/Portcfg.bin", false, 0770, "holds the printers' ports"},
        {"Data", true, 0700, "holds the tables"},
        {"Log", true, 0700, "holds the activity log"},
    };
    // The files the start reads that an older set-up let the operators'
    // group replace.  (The lock's file was settled as its lock was taken,
    // the records owed are as the activity log reads them: ActivityLog.)
    // A regular file of another account where the site's users or settings
    // belong is the site's own put back by another account (a backup
    // restored as root): set aside, every user would be refused, or the
    // server would serve on built-in values; the start stops instead.
    // Only the copies the server keeps for itself are set aside then.
    // Whatever else stands in the users file's place (a link, a pipe, a
    // folder) stops the start too: set aside, the library would make a
    // users file of template users alone, every user of the site refused
    // and whoever holds the template password its administrator.
    static constexpr struct {
        const char *name;
        const char *holds;  // nullptr: a copy of the server's, set aside whatever stands there
        bool privateOnly;
        bool onlyItsOwn;  // anything but a regular file of this account stops the start
    } kTrusted[] = {
        {"Config/paswrd.dat", "holds the users' password verifiers", false, true},
        {"Config/cvprintserver.conf", "holds the server's settings", false, false},
        {"Config/cvprintserver.workstations", "holds the users' workstations", false, false},
        {kKeptSettingsFile, nullptr, true, false},
        {kKeptServerConfFile, nullptr, true, false},
        {kKeptUsersFile, nullptr, true, false},
        {kFirstStartFile, nullptr, true, false},
    };
    std::vector<std::string> ignored;
    if (!stops) stops = &ignored;
    std::vector<std::string> told = settleOwnFolders(dir, stops, true);
    for (const auto &file : kTrusted) {
        const std::string path = resolvePath(dir, file.name);
        struct stat st;
        if (!file.holds || ::lstat(path.c_str(), &st) != 0) continue;
        if (S_ISREG(st.st_mode) && st.st_uid != ::geteuid())
            stops->push_back(path + " " + file.holds + " and " + anotherAccount(st.st_uid) +
                             ": the print server does not start on a file of the site's it cannot take back; " +
                             "mend it as root: chown " + accountName(::geteuid()) + ": " + path);
        else if (file.onlyItsOwn && !S_ISREG(st.st_mode))
            stops->push_back(path + " " + file.holds + " and " + notOwnBecause(st, false) +
                             ": the print server does not start on template users in place of the site's; " +
                             "mend it as root: mv " + path + " " + path + ".untrusted, and put the site's users " +
                             "file back in its place as a regular file of this server's account (chown " +
                             accountName(::geteuid()) + ": " + path + ")");
    }
    // The users file missing, empty, cut short, short of records or
    // unreadable on a site that has run: the start's one rule, on what it
    // saw before anything here changed (server/settings.h SiteFiles).
    if (std::string stop = site.usersFileStop(accountName(::geteuid())); !stop.empty())
        stops->push_back(std::move(stop));
    // Nothing is set aside or changed on a start that does not go on.
    if (!stops->empty()) return told;
    auto tell = [&](std::string line) {
        if (!line.empty()) told.push_back(std::move(line));
    };
    for (const auto &file : kTrusted) {
        bool failed = false;
        std::string line = settleOwnFile(resolvePath(dir, file.name), file.privateOnly, &failed);
        if (failed) stops->push_back(line);
        tell(std::move(line));
    }
    for (const Own &own : kOwn) tell(narrowOwn(resolvePath(dir, own.name), own.folder, own.keep, own.holds));
    const std::string log = resolvePath(dir, "Log");
    if (DIR *d = opendir(log.c_str())) {
        while (const dirent *e = readdir(d)) {
            if (e->d_type != DT_REG) continue;
            tell(narrowOwn(joinPath(log, e->d_name), false, 0700, "is a file of the activity log"));
        }
        closedir(d);
    }
    return told;
}

std::vector<std::string> addMissingTemplateUsers(const std::string &password, std::string *error) {
    struct Template {
        const char *id, *firstName;
    };
    static constexpr Template kTemplates[] = {
        {kTemplateAdmin, "Admin"}, {kTemplateSuper, "Supervisor"}, {kTemplateUser, "User"}};
    std::vector<std::string> added;
    for (const Template &t : kTemplates) {
        UserRecStruct found{};
        put(found.UserID, sizeof found.UserID, t.id);
        int32_t index = -1;
        {
            LibraryLock lock(libraryMutex());
            // The find is by key: an exact match only.
            if (CVUserFind(&found, &index) == 0 && std::strncmp(found.UserID, t.id, sizeof found.UserID) == 0)
                continue;
        }
        int rc = addUser(t.id, password, "0", defaultTemplateRights(t.id), "Defaults", t.firstName);
        if (rc != 0) {
            if (error) *error = std::string("template user ") + t.id + " not added (" + std::to_string(rc) + ")";
            continue;
        }
        added.push_back(t.id);
    }
    return added;
}

UsersRead usersOnFile(std::vector<std::string> known) {
    constexpr uint16_t kPastTheLastUser = 137;
    UsersRead read;
    UserRecStruct user{};
    // No request removes a record: the last one known must still be there.
    if (!known.empty()) {
        const uint16_t rc = CVUserGetRec(&user, static_cast<int32_t>(known.size()));
        read.lost = rc == kPastTheLastUser;
        if (rc != 0) return read;
    }
    for (auto number = static_cast<int32_t>(known.size()) + 1;; ++number) {
        const uint16_t rc = CVUserGetRec(&user, number);
        if (rc == kPastTheLastUser) break;
        if (rc != 0) return read;
        known.emplace_back(user.UserID, strnlen(user.UserID, sizeof user.UserID));
    }
    read.ids = std::move(known);
    return read;
}

std::string keepUsersOnFile(const std::string &dataPath, const std::vector<std::string> *startRead) {
    if (dataPath.empty()) return {};
    std::string why;
    const std::optional<std::vector<std::string>> kept = SiteFiles::readKeptUsers(dataPath, &why);
    // Without a record a request leaves it to the start, which writes one
    // once it listens.
    if (!kept && !startRead) return {};
    const std::vector<std::string> &known = kept ? *kept : *startRead;
    const UsersRead read = usersOnFile(known);
    if (read.lost)
        return usersFilePath(dataPath) + " holds fewer records than the " +
               std::to_string(known.size()) + " the print server last read there (" +
               resolvePath(dataPath, kKeptUsersFile) + "), though no request of its removes one: its next start " +
               "stops, naming the users lost, until the users file is put back from a backup";
    // A read that failed (the file held, unreadable) is no whole read: the
    // record stays as it is.
    if (!read.ids || (kept && read.ids->size() == kept->size())) return {};
    return SiteFiles::keepUsers(dataPath, *read.ids);
}

std::vector<std::string> addMissingWorkTables(std::string *error) {
    constexpr int kTableExists = 220;
    std::vector<std::string> added;
    const std::string name(wire::kVerificationTable), definition(wire::kVerificationDefinition);
    LibraryLock lock(libraryMutex());
    int rc = CVTableCreate(name.c_str(), definition.c_str());
    if (rc == 0)
        added.push_back(name);
    else if (rc != kTableExists && error)
        *error = "table " + name + " not made (" + std::to_string(rc) + ")";
    return added;
}

int addUser(const std::string &id, const std::string &password, const std::string &level,
            const std::string &rights, const std::string &lastName, const std::string &firstName) {
    UserRecStruct u{};
    put(u.UserID, sizeof u.UserID, id);
    put(u.Paswrd, sizeof u.Paswrd, password);
    put(u.LastName, sizeof u.LastName, lastName);
    put(u.FirstName, sizeof u.FirstName, firstName);
    put(u.SecLevel, sizeof u.SecLevel, level);
    put(u.CustMenuSet, sizeof u.CustMenuSet, rights);
    LibraryLock lock(libraryMutex());
    return CVUserAdd(u);
}

}  // namespace cv::server
