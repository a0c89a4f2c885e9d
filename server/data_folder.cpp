#include "server/data_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "common/prot_ini.h"
#include "platform/event_log.h"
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
    std::string conf = "# Settings of the print server that CVPrintServer.ini does not hold.\n";
    for (const auto &[k, v] : o.conf) conf += k + "=" + v + "\n";
    if (!writeFileAtomic(joinPath(dir, "Config/cvprintserver.conf"), conf, kServerConfMode))
        return fail("cannot write cvprintserver.conf");
    std::string dnr = joinPath(dir, "Data/DnrTyp.txt");
    if (!fileExists(dnr) && !writeFileAtomic(dnr, o.donationTypes)) return fail("cannot write DnrTyp.txt");
    return true;
}

namespace {
void put(char *dest, size_t size, const std::string &v) {
    std::memset(dest, 0, size);
    std::memcpy(dest, v.data(), std::min(v.size(), size - 1));
}

constexpr const char *kTemplatePasswordKey = "TemplatePassword";

std::string clientIniPath(const std::string &dir) { return resolvePath(dir, "Config/CVClient.ini"); }

std::string serverConfPath(const std::string &dir) { return resolvePath(dir, "Config/cvprintserver.conf"); }

// Appends one Name=Value line to cvprintserver.conf, keeping its other lines.
// Empty, or why it could not.
std::string appendConfLine(const std::string &dir, const std::string &name, const std::string &value) {
    const std::string path = serverConfPath(dir);
    std::string text, why;
    int err = 0;
    if (!readFile(path, &text, &err) && err != ENOENT)
        return path + " cannot be read: " + std::strerror(err) + "; it was left as it is";
    if (!text.empty() && text.back() != '\n') text += '\n';
    if (writeFileAtomic(path, text + name + "=" + value + "\n", FileSharing{kServerConfMode, {}}, &why)) return {};
    return path + " " + why + "; it was left as it is";
}

// A folder made before the file held a secret, or by a program that wrote
// it with the default mode, may have it readable by others.  A file this
// process may not change is reported, not fatal: the server runs on as it
// did.  A missing file is left missing.
void keepPrivate(const std::string &path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || (st.st_mode & 077) == 0 || chmod(path.c_str(), kServerConfMode) == 0) return;
    logWarning(path + " holds the template password and could not be made readable by its owner alone: " +
               std::strerror(errno));
}

// The client settings of a "Client" installation are shared by this
// server's account and the workstation's operators through the data
// folder's group, by no other account: a file an older program made for
// its owner alone (which the operators' client could not read), readable
// by all, or of another group, is set so where this process may.  It is
// given the group's access only once it has that group.
void keepShared(const std::string &path, const std::string &dir) {
    struct stat st, folder;
    if (stat(path.c_str(), &st) != 0 || stat(dir.c_str(), &folder) != 0) return;
    auto warn = [&](const char *what) {
        logWarning(path + " holds the template password and could not be " + what + ": " + std::strerror(errno));
    };
    bool grouped = st.st_gid == folder.st_gid;
    if (!grouped) {
        grouped = chown(path.c_str(), static_cast<uid_t>(-1), folder.st_gid) == 0;
        if (!grouped) warn("given the data folder's group");
    }
    const mode_t mode = grouped ? kSharedIniMode : st.st_mode & kSharedIniMode;
    if ((st.st_mode & 0777) != mode && chmod(path.c_str(), mode) != 0)
        warn(grouped ? "made readable and writable by the data folder's group alone" : "made unreadable by others");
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

std::string settleTemplatePassword(const std::string &dir, bool clientInstallation, std::string *error) {
    auto fail = [&](const std::string &what) {
        if (error) *error = what;
        return std::string();
    };
    if (!makeDirs(resolvePath(dir, "Config"))) return fail("cannot create Config");
    std::string password = ServerConf::load(dir).text(kTemplatePasswordKey);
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
        password = clientValue.empty() ? makeTemplatePassword() : clientValue;
        if (std::string why = appendConfLine(dir, kTemplatePasswordKey, password); !why.empty()) return fail(why);
    }
    keepPrivate(serverConfPath(dir));
    if (clientInstallation && clientValue != password) {
        client.WriteString(kIniSection, kTemplatePasswordKey, password);
        if (!client.UpdateFile()) return fail(client.Error());
    } else if (!clientInstallation && !clientValue.empty()) {
        client.DeleteKey(kIniSection, kTemplatePasswordKey);
        if (!client.UpdateFile()) return fail(client.Error());
    }
    if (clientInstallation) keepShared(clientIniPath(dir), dir);
    return password;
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
