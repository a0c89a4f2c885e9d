#include "client/main/sync.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "client/link/list_requests.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "client/model/rights.h"
#include "client/model/startup.h"
#include "common/prot_ini.h"
#include "library/interface/public/cv_users.h"
#include "platform/paths.h"
#include "protocol/table_copy.h"
#include "protocol/verbs.h"
#include "protocol/wire.h"

namespace cv::client {

std::u16string tableSyncFailedMessage(std::u16string_view table) {
    return u"An error occured in the syncing process for the " + std::u16string(table) +
           u" table. Please rerun the client to complete the syncing processes "
           u"If the problem persists please contact a network administrator.";
}

std::u16string userSyncFailedMessage(std::u16string_view userId, std::u16string_view reason) {
    return u"An error occured in the syncing process for the user " + std::u16string(userId) + u": " +
           std::u16string(reason) +
           u". The other users were synchronized. Please rerun the client to complete the syncing process. If the "
           u"problem persists please contact a network administrator.";
}

std::u16string usersNotReadMessage(std::u16string_view list, std::u16string_view why) {
    return u"Users not synchronized: the " + std::u16string(list) + u" user list was not read whole (" +
           std::u16string(why) + u"); no user was changed.";
}

std::u16string disabledUserMessage(std::u16string_view userId) {
    return u"Disabled the user " + std::u16string(userId) + u": not on the central server.";
}

std::u16string formatSyncFailedMessage(std::u16string_view name, std::u16string_view error) {
    const std::u16string file = u"Format\\" + std::u16string(name) + u".fmt";
    const auto mendedCentrally = [&](std::u16string_view why, std::u16string_view mend) {
        return u"Nothing was synchronized for the " + std::u16string(name) + u".fmt file: " + std::u16string(why) +
               u". Running the synchronisation again does not help: at the central site, " + std::u16string(mend) +
               u"; the next synchronisation then copies it. This workstation keeps its copy as it was.";
    };
    const std::u16string refused =
        u"the central print server hands it out whole or not at all, and refuses it (" + std::u16string(error) + u")";
    if (error.starts_with(u"ERR(230)")) return mendedCentrally(refused, u"keep " + file + u" under 4 MiB");
    if (error.starts_with(u"ERR(231)"))
        return mendedCentrally(refused,
                               u"save " + file + u" as text with CR LF line ends, without NUL or ETX characters");
    if (error.starts_with(u"ERR(232)"))
        return mendedCentrally(u"its path there, the data folder's included, is longer than the central print server "
                               u"serves (" + std::u16string(error) + u")",
                               u"give " + file + u" a shorter name");
    if (error == kNameNotCarried)
        return mendedCentrally(kNameNotCarried, u"rename " + file + u" to a name without \",\"");
    if (error == kNameNotListed)
        return mendedCentrally(kNameNotListed, u"rename " + file + u" to a name without \\ or control characters");
    return u"An error occured in the syncing process for the " + std::u16string(name) +
           u".fmt file. Please rerun the client to complete the syncing processes. If the problem persists "
           u"please contact a network administrator.\n\rError type:\n\r" + std::u16string(error);
}

std::u16string strayStampMessage(std::u16string_view name) {
    return u"Passed over the stamp " + std::u16string(name) + u".dte: the central Data folder has no table " +
           std::u16string(name) + u".";
}

std::u16string formatStampReplacedMessage(std::u16string_view name) {
    return u"Replaced Format\\" + std::u16string(name) + u".dte, which was no stamp the print server could read (a "
           u"link, a pipe or another file in its place): " + std::u16string(name) + u".fmt was copied anew.";
}

std::u16string formatOlderStampReplacedMessage(std::u16string_view name) {
    return u"Replaced Format\\" + std::u16string(name) + u".dte, a stamp an older version of the print server wrote "
           u"for itself alone, which this one reads as none: " + std::u16string(name) + u".fmt was copied anew.";
}

std::u16string passedOverNamesMessage(const TStringArray &files, bool central, std::u16string_view why) {
    std::u16string named;
    for (const std::u16string &file : files) named += (named.empty() ? u"" : u", ") + file;
    return u"Passed over " + named + u" in the Format folder " +
           (central ? u"of the central print server" : u"of this workstation") + u": " + std::u16string(why) +
           u". If it is a format file, rename it" + (central ? u" at the central site." : u".");
}

std::u16string unnamedFilesMessage(size_t count, bool central) {
    const std::u16string files = fromWire(std::to_string(count)) + (count == 1 ? u" more file" : u" more files");
    if (!central)
        return u"Passed over " + files + u" in the Format folder of this workstation: " +
               std::u16string(kNameNotListed) + u".";
    return u"Passed over " + files + u" in the Format folder of the central print server: " +
           std::u16string(kNameNotListed) +
           u". Running the synchronisation again does not help: at the central site, rename each to a name without "
           u"\\ or control characters; the next synchronisation then copies the format files among them.";
}

std::u16string formatStampNotSetMessage(std::u16string_view name, std::u16string_view why) {
    return u"The stamp of " + std::u16string(name) + u".fmt was not written (" + std::u16string(why) +
           u"): remove what stands in the place of Format\\" + std::u16string(name) +
           u".dte; the file is copied again at the next synchronisation.";
}

bool isCopiedTable(std::u16string_view name) {
    return !name.empty() && upperCase(std::u16string(name)) != u"PCODE" && wire::mayReplaceWhole(toWire(name));
}

TStringArray baseNames(const TStringArray &fileNames) {
    TStringArray out;
    std::set<std::u16string> seen;
    for (const auto &file : fileNames) {
        std::u16string base = file.substr(0, file.find(u'.'));
        if (seen.insert(upperCase(base)).second) out.push_back(base);
    }
    return out;
}

TStringArray stampsWithoutTable(const TStringArray &fileNames) {
    std::set<std::u16string> tables;
    for (const auto &file : fileNames)
        if (upperCase(file).ends_with(u".TBL")) tables.insert(upperCase(file.substr(0, file.find(u'.'))));
    TStringArray out;
    for (const auto &base : baseNames(fileNames)) {
        const std::u16string key = upperCase(base);
        const bool stamped = std::any_of(fileNames.begin(), fileNames.end(),
                                         [&](const std::u16string &file) { return upperCase(file) == key + u".DTE"; });
        if (stamped && !tables.count(key)) out.push_back(base);
    }
    return out;
}

namespace {

std::u16string trimmed(std::u16string_view s) {
    size_t b = s.find_first_not_of(u' ');
    if (b == std::u16string_view::npos) return {};
    size_t e = s.find_last_not_of(u' ');
    return std::u16string(s.substr(b, e - b + 1));
}

std::vector<std::u16string> split(std::u16string_view s, char16_t sep) {
    std::vector<std::u16string> out;
    size_t start = 0;
    while (true) {
        size_t p = s.find(sep, start);
        out.emplace_back(s.substr(start, p == std::u16string_view::npos ? std::u16string_view::npos : p - start));
        if (p == std::u16string_view::npos) return out;
        start = p + 1;
    }
}

bool isError(const TStringArray &row) { return !row.empty() && row[0] == kError; }
bool isError(const TStringArray2D &table) { return !table.empty() && isError(table[0]); }
std::u16string errorText(const TStringArray &row) { return row.size() > 1 ? row[1] : std::u16string(); }

}  // namespace

std::optional<TableLayout> parseTableLayout(std::u16string_view definition) {
    std::vector<std::u16string> lines = split(definition, u'|');
    TableLayout layout;
    size_t i = 1;
    bool ended = false;
    for (; i < lines.size() && !ended; ++i) {
        ended = lines[i].find(u';') != std::u16string::npos;
        std::u16string name = trimmed(split(lines[i], u',')[0]);
        if (name.empty()) return std::nullopt;
        layout.columns.push_back(name);
    }
    if (!ended || i >= lines.size()) return std::nullopt;
    const std::u16string &index = lines[i];
    size_t colon = index.find(u':');
    size_t semi = index.find(u';', colon == std::u16string::npos ? 0 : colon);
    if (colon == std::u16string::npos || semi == std::u16string::npos) return std::nullopt;
    std::u16string keys = index.substr(colon + 1, semi - colon - 1);
    if (size_t dups = keys.find(u"[DUPS]"); dups != std::u16string::npos) keys.erase(dups, 6);
    for (const auto &key : split(keys, u',')) {
        std::u16string name = trimmed(key);
        int found = -1;
        for (size_t c = 0; c < layout.columns.size(); ++c)
            if (upperCase(layout.columns[c]) == upperCase(name)) found = static_cast<int>(c);
        if (found < 0) return std::nullopt;
        layout.keyColumns.push_back(found);
    }
    if (layout.keyColumns.empty()) return std::nullopt;
    return layout;
}

std::optional<std::u16string> presentSetting(std::u16string_view reply, std::u16string_view key) {
    for (const auto &line : split(reply, u'\r')) {
        std::u16string_view l = line;
        if (!l.empty() && l.front() == u'\n') l.remove_prefix(1);
        if (l.size() > key.size() && l.substr(0, key.size()) == key && l[key.size()] == u'=')
            return std::u16string(l.substr(key.size() + 1));
    }
    return std::nullopt;
}

bool writeSyncedSettings(const std::string &iniPath, std::u16string_view centralReply) {
    // Shared by the server's account and the operators through the group
    // of its folder (the data folder's), as the client settings are.
    const std::string config = iniPath.substr(0, iniPath.find_last_of('/') + 1);
    TProtIniFile ini(iniPath, FileSharing{kSharedIniMode, config.empty() ? "." : config});
    for (const SyncedSetting &s : kSyncedSettings)
        if (auto value = presentSetting(centralReply, s.replyKey))
            ini.WriteString("CVPrtSrvr", std::string(s.iniKey), toWire(*value));
    return ini.UpdateFile();
}

bool writeFormatFile(const std::string &formatFolder, std::u16string_view name, std::string_view bytes) {
    std::string file = toWire(name) + ".fmt";
    if (!isPlainName(toWire(name)) || !makeDirs(formatFolder)) return false;
    std::string target = confinedPath(formatFolder, file);
    if (target.empty()) return false;
    return writeFileAtomic(target, bytes, FileSharing{kFormatFileMode, formatFolder}, nullptr);
}

namespace {

// Gives the session back what the run replaced, and logs "@Admin" out of
// the central server, however the run ends.
class SessionGuard {
public:
    SessionGuard()
        : ip_(gRemoteIP), port_(gRemotePort), user_(gUserID), password_(gUserPassword) {}
    ~SessionGuard() {
        central();
        LogOutUser();
        gUserID = user_;
        gUserPassword = password_;
    }
    SessionGuard(const SessionGuard &) = delete;
    SessionGuard &operator=(const SessionGuard &) = delete;
    // The operator whose central log-in the run follows.
    const std::u16string &user() const { return user_; }
    const std::u16string &password() const { return password_; }
    void central() {
        gRemoteIP = ip_;
        gRemotePort = port_;
    }
    static void local() {
        gRemoteIP = std::u16string(kLocalServerIP);
        gRemotePort = gPort;
    }

private:
    std::u16string ip_, port_, user_, password_;
};

// Stamps by upper-cased name.
std::map<std::u16string, std::u16string> stampsOf(const TStringArray2D &rows) {
    std::map<std::u16string, std::u16string> out;
    for (const auto &row : rows)
        if (row.size() > 1 && !row[0].empty()) out[upperCase(row[0])] = row[1];
    return out;
}

TStringArray2D nameTable(const TStringArray &names) {
    TStringArray2D t;
    for (const auto &n : names) t.push_back({n, u""});
    return t;
}

class SyncRun {
public:
    explicit SyncRun(SyncUi &ui) : ui_(ui) {}

    void run() {
        SessionGuard guard;
        gUserID = u"@Admin";
        gUserPassword = gTemplatePassword;
        SessionGuard::local();
        TStringArray local = LogInUserUnchecked(gUserID, gUserPassword);
        if (isError(local) && errorText(local) == kConnectionFailed) {
            ui_.errorBox(std::u16string(kLocalServerDown));
            return;
        }
        guard.central();
        LogInUserUnchecked(gUserID, gUserPassword);
        tables(guard);
        users(guard);
        operatorPassword(guard);
        settings(guard);
        formats(guard);
    }

private:
    struct Listing {
        bool ok = false;
        TStringArray files, names;
        std::map<std::u16string, std::u16string> stamps;
        TStringArray notCarried;  // base names no request carries, not in stamps
        UnlistedFiles unlisted;   // files the listing left out
    };

    // passUnusable: a stamp its server could not read as one is listed as
    // kUnusableStamp (GetFileDateTimes), the others as usual.
    Listing listing(std::u16string_view dirFolder, std::u16string_view stampFolder, bool passUnusable = false) {
        Listing l;
        TStringArray2D dir = GetDirectoryList(dirFolder, &l.unlisted);
        if (isError(dir)) {
            ui_.errorBox(errorText(dir[0]));
            return l;
        }
        if (!dir.empty()) l.files = dir[0];
        l.names = baseNames(l.files);
        TStringArray2D stamps = GetFileDateTimes(stampFolder, nameTable(l.names), passUnusable);
        if (isError(stamps)) {
            ui_.errorBox(errorText(stamps[0]));
            return l;
        }
        std::erase_if(stamps, [&l](const TStringArray &row) {
            if (row.size() < 2 || row[1] != kNameNotCarried) return false;
            l.notCarried.push_back(row[0]);
            return true;
        });
        l.stamps = stampsOf(stamps);
        l.ok = true;
        return l;
    }

    // Names the files of a base name (baseNames) in a Format folder that
    // are passed over, why (kNameNotCarried, kNameNotListed): where a
    // central format file is among them in an error box that says where it
    // is mended, else in a status line.
    void passOver(const std::u16string &base, const TStringArray &files, std::u16string_view why, bool central) {
        const std::u16string formatFile = upperCase(base + u".fmt");
        if (central && std::any_of(files.begin(), files.end(),
                                   [&](const std::u16string &file) { return upperCase(file) == formatFile; }))
            ui_.errorBox(formatSyncFailedMessage(base, why));
        else
            ui_.status(passedOverNamesMessage(files, central, why));
    }

    // The files a Format folder's listing left out, each named by its base
    // name, and those it did not name counted.
    void passOverUnlisted(const UnlistedFiles &unlisted, bool central) {
        for (const std::u16string &base : baseNames(unlisted.names))
            passOver(base, filesOf(unlisted.names, base), kNameNotListed, central);
        if (unlisted.count <= unlisted.names.size()) return;
        const std::u16string unnamed = unnamedFilesMessage(unlisted.count - unlisted.names.size(), central);
        if (central)
            ui_.errorBox(unnamed);
        else
            ui_.status(unnamed);
    }

    // The listed files of a base name (baseNames), without regard to case.
    static TStringArray filesOf(const TStringArray &files, const std::u16string &base) {
        TStringArray out;
        for (const std::u16string &file : files)
            if (upperCase(file.substr(0, file.find(u'.'))) == upperCase(base)) out.push_back(file);
        return out;
    }

    // Whether the stamp of a format file here is one an older print server
    // wrote for itself alone; the server's account is the data folder's
    // owner (it starts on no other).
    static bool olderStampHere(const std::string &folder, const std::u16string &name) {
        struct stat data, st;
        const std::string path = resolvePath(folder, toWire(name) + ".dte");
        return stat(toWire(gDataPath).c_str(), &data) == 0 && lstat(path.c_str(), &st) == 0 &&
               isOlderStamp(path, st, data.st_uid);
    }

    void tables(SessionGuard &guard) {
        ui_.status(u"Checking the Data directory for updates.");
        Listing central = listing(u"Data", u"Data");
        SessionGuard::local();
        LogInUserUnchecked(gUserID, gUserPassword);
        Listing local = listing(u"Data", u"data");
        guard.central();
        if (!central.ok || !local.ok) return;
        std::vector<std::pair<std::u16string, std::u16string>> chosen;  // name, definition
        const TStringArray strays = stampsWithoutTable(central.files);
        for (const auto &name : central.names) {
            if (!isCopiedTable(name)) continue;
            if (std::find(strays.begin(), strays.end(), name) != strays.end()) {
                ui_.status(strayStampMessage(name));
                continue;
            }
            std::u16string key = upperCase(name);
            auto l = local.stamps.find(key);
            if (l != local.stamps.end() && upperCase(l->second) == upperCase(central.stamps[key])) continue;
            chosen.emplace_back(name, u"");
        }
        for (auto &[name, definition] : chosen) definition = GetTableDefinition(name);
        bool failed = false;
        for (const auto &[name, definition] : chosen) {
            ui_.status(u"Synchronizing: " + name + u".tbl");
            bool ok = copyTable(name, definition);
            guard.central();
            if (!ok) {
                failed = true;
                ui_.errorBox(tableSyncFailedMessage(name));
                continue;
            }
            if (failed) continue;
            SessionGuard::local();
            SetFileDateTime(u"data", name, central.stamps[upperCase(name)]);
            guard.central();
        }
    }

    // The layout of a definition that "TDF" answered whole.
    static std::optional<TableLayout> usableLayout(const std::u16string &definition) {
        if (!ReplyErrorText(definition).empty() || definition.size() >= kDefinitionLimit) return std::nullopt;
        return parseTableLayout(definition);
    }

    // Reads the central rows completely, then replaces the local table by
    // them in one step; the local table keeps its own definition (one
    // missing here is made from the central one).
    static bool copyTable(const std::u16string &name, const std::u16string &definition) {
        const std::optional<TableLayout> layout = usableLayout(definition);
        if (!layout) return false;
        TStringArray columns;
        TStringArray2D rows;
        if (upperCase(name) == u"ALTPCODE") {
            if (!centralProducts(&columns, &rows)) return false;
        } else {
            TStringArray keyNames;
            for (int c : layout->keyColumns) keyNames.push_back(layout->columns[static_cast<size_t>(c)]);
            rows = GetTableRows(name, keyNames, TStringArray(keyNames.size(), u""), layout->keyColumns);
            if (isError(rows)) return false;
            columns = layout->columns;
        }
        SessionGuard::local();
        std::u16string own = GetTableDefinition(name);
        if (own == kNoTableDefinition) own = definition;
        if (!usableLayout(own)) return false;
        return !isError(ReplaceWholeTable(name, own, columns, rows));
    }

    // The central product records, read through the product requests, and
    // their column names (the fields of "SPD").
    static bool centralProducts(TStringArray *columns, TStringArray2D *products) {
        for (const wire::FieldSpec &f : wire::verbFields("SPD")->fields)
            columns->push_back(fromWire(std::string(f.name)));
        TStringArray2D codes = GetAltPCodeList();
        if (isError(codes)) return false;
        if (codes.size() == 1 && codes[0][0].empty()) return true;
        *products = GetProductInfoList(codes);
        if (isError(*products) || products->size() != codes.size()) return false;
        std::set<std::u16string> seen;
        for (const auto &row : *products)
            if (row.size() != columns->size() || !seen.insert(row[0]).second) return false;
        return true;
    }

    void users(SessionGuard &guard) {
        ui_.status(u"Checking the Config files for updates.");
        TStringArray2D paswrd{{u"paswrd", u""}};
        TStringArray2D centralStamp = GetFileDateTimes(u"Config", paswrd);
        SessionGuard::local();
        TStringArray2D localStamp = GetFileDateTimes(u"Config", paswrd);
        guard.central();
        if (isError(centralStamp) || centralStamp[0].size() < 2) return;
        std::u16string stamp = centralStamp[0][1];
        if (!isError(localStamp) && localStamp[0].size() > 1 && localStamp[0][1] == stamp) return;
        ui_.status(u"Synchronizing the user data file.");
        TStringArray2D central = GetUserList();
        SessionGuard::local();
        TStringArray2D local = GetUserList();
        // Only 137 after the last user ends a list: one that ended early (a
        // record its server could not read, any other error reply, a
        // connection lost between two users) begins with its error row.  A
        // central list without "@Admin" or without the operator, both of whom
        // have just logged in there, ended before them all the same (a server
        // that answers 137 for a record it could not read): every server keeps
        // its template users, and no user leaves the file.  Disabling the
        // users such a list lacks would lock out those it never reached, so
        // no user changes here.
        if (const std::u16string why = unreadCentralList(central, guard.user()); !why.empty() || isError(local)) {
            ui_.status(why.empty() ? usersNotReadMessage(u"local", errorText(local[0]))
                                   : usersNotReadMessage(u"central", why));
            ui_.errorBox(std::u16string(kUsersSyncFailed));
            guard.central();
            return;
        }
        bool allCopied = true, anyDisabled = false;
        std::set<std::u16string> centralIds;
        for (const TStringArray &user : central) {
            if (!isUserRow(user)) continue;
            centralIds.insert(user[kColId]);
            if (sameUser(user, local)) continue;
            const std::u16string reply = CopyUser(copyOf(user));
            if (reply != u"ACK") {
                ui_.errorBox(userSyncFailedMessage(user[kColId], reply));
                allCopied = false;
            }
        }
        // A user made here (in local mode, or with the template password)
        // whom the central site lacks is disabled, never deleted, and named;
        // the local server logs the disabling.  The template users are each
        // server's own.
        for (const TStringArray &user : local) {
            if (!isUserRow(user) || centralIds.count(user[kColId]) || isTemplateUserId(user[kColId]) ||
                CVUserMemoInactive(toWire(user[kColMemo]).c_str()))
                continue;
            const std::u16string reply = DisableUser(recordOf(user));
            if (reply != u"ACK") {
                ui_.errorBox(userSyncFailedMessage(user[kColId], reply));
                allCopied = false;
                continue;
            }
            ui_.status(disabledUserMessage(user[kColId]));
            anyDisabled = true;
        }
        // Once every user is here as the central server holds it, also when
        // nothing had to be sent (the central file changed only in
        // passwords, which are not copied): the levelled stamps spare the
        // next run both lists.  Not before: a stamp set earlier would hide
        // the users still missing, or still to be disabled, from the next
        // run.  Nor after a disabling: the next run reads both lists again,
        // so that a user disabled because the central list ended early
        // (a server that could not read its user file past some record
        // answers as at the end) comes back with the central record.
        if (allCopied && !anyDisabled) SetFileDateTime(u"config", u"paswrd", stamp);
        guard.central();
    }

    // Columns of a user list row: the record number, then the record.
    static constexpr size_t kColId = 1, kColPassword = 2, kColMemo = 10, kColHistory = 12, kColRights = 13;

    static bool isUserRow(const TStringArray &row) { return row.size() > kColRights && !row[kColId].empty(); }

    static bool holdsUser(const TStringArray2D &users, std::u16string_view id) {
        return std::any_of(users.begin(), users.end(),
                           [id](const TStringArray &row) { return isUserRow(row) && row[kColId] == id; });
    }

    static bool isTemplateUserId(std::u16string_view id) {
        return id == kTemplateAdmin || id == kTemplateSuper || id == kTemplateUser;
    }

    // Why the central user list was not read whole, "" when it was.
    static std::u16string unreadCentralList(const TStringArray2D &central, const std::u16string &operatorId) {
        if (isError(central)) return errorText(central[0]);
        for (const std::u16string &id : {std::u16string(kTemplateAdmin), operatorId})
            if (!id.empty() && !holdsUser(central, id)) return u"it ends before " + id + u", who has just logged in";
        return {};
    }

    // Whether this machine holds the central user as it is: every column
    // but the password and its history.
    static bool sameUser(const TStringArray &user, const TStringArray2D &localUsers) {
        for (const auto &row : localUsers) {
            if (row.size() != user.size() || row[kColId] != user[kColId]) continue;
            for (size_t c = kColId; c < user.size(); ++c)
                if (c != kColPassword && c != kColHistory && row[c] != user[c]) return false;
            return true;
        }
        return false;
    }

    static UserCopyStruct copyOf(const TStringArray &u) {
        return {u[1], u[3], u[4], u[5], u[6], u[7], u[8], u[9], u[10], u[11], u[kColRights]};
    }

    // The request record of a listed user (the server disables by the ID).
    static UserRecStruct recordOf(const TStringArray &u) {
        return {u[1], u[2], u[3], u[4], u[5], u[6], u[7], u[kColRights]};
    }

    // The operator's central log-in has just succeeded: its password is
    // handed to this machine's server, which keeps its verifier for local
    // mode (a password changed centrally replaces the one kept here).  A
    // refusal is no error of the run: the operator then learns at a log-in
    // in local mode what to do.
    static void operatorPassword(SessionGuard &guard) {
        if (guard.user().empty() || guard.user()[0] == u'@' || guard.password().empty()) return;
        SessionGuard::local();
        CachePassword(guard.user(), guard.password());
        guard.central();
    }

    void settings(SessionGuard &guard) {
        ui_.status(u"Synchronizing the Print Server settings.");
        std::u16string central = GetServerSettings();
        SessionGuard::local();
        std::u16string local = GetServerSettings();
        guard.central();
        auto plausible = [](std::u16string_view reply) {
            std::u16string v = upperCase(presentSetting(reply, u"AutologousDonor").value_or(u""));
            return v == u"TRUE" || v == u"FALSE";
        };
        if (!plausible(central) || !plausible(local)) {
            ui_.errorBox(std::u16string(kSettingsSyncFailed));
            return;
        }
        std::string config = resolvePath(toWire(gDataPath), "Config");
        if (!writeSyncedSettings(resolvePath(config, "CVPrintServer.ini"), central))
            ui_.errorBox(std::u16string(kSettingsSyncFailed));
    }

    void formats(SessionGuard &guard) {
        ui_.status(u"Checking the Format files for updates.");
        UnlistedFiles unlisted;
        TStringArray2D dir = GetDirectoryList(u"format", &unlisted);
        if (isError(dir)) {
            ui_.errorBox(errorText(dir[0]));
            return;
        }
        const TStringArray files = dir.empty() ? TStringArray{} : dir[0];
        passOverUnlisted(unlisted, true);
        std::map<std::u16string, std::u16string> central;
        for (const auto &name : baseNames(files)) {
            if (name.empty()) continue;
            // Never sent: the server could only refuse the request whole.
            if (!wire::plainFieldCarries(toWire(name))) {
                passOver(name, filesOf(files, name), kNameNotCarried, true);
                continue;
            }
            TStringArray begin = FileReadBegin(u"format\\" + name + u".fmt");
            // A file gone since the listing is passed over; one the server
            // refuses to hand out whole (230, 231), cannot serve by its path
            // (232) or could not read is named.
            if (isError(begin) && errorText(begin).rfind(u"ERR(158)", 0) != 0)
                ui_.errorBox(formatSyncFailedMessage(name, errorText(begin)));
            if (isError(begin) || begin.size() < 2) continue;
            central[name] = begin[1] + u"000";
            FileReadFinish(begin[0]);
        }
        SessionGuard::local();
        Listing local = listing(u"format", u"format", true);
        guard.central();
        if (!local.ok) return;
        passOverUnlisted(local.unlisted, false);
        for (const std::u16string &name : local.notCarried)
            passOver(name, filesOf(local.files, name), kNameNotCarried, false);
        std::string folder = resolvePath(toWire(gDataPath), "Format");
        for (const auto &[name, stamp] : central) {
            auto l = local.stamps.find(upperCase(name));
            if ((l != local.stamps.end() && upperCase(l->second) == upperCase(stamp))) continue;
            // Why a file stamped here is copied anew, where its stamp is
            // none the server reads.
            std::u16string replaced;
            if (l != local.stamps.end() && l->second == kUnusableStamp) replaced = formatStampReplacedMessage(name);
            else if (l != local.stamps.end() && l->second == u"NA" && olderStampHere(folder, name))
                replaced = formatOlderStampReplacedMessage(name);
            copyFormat(name, stamp, folder, replaced);
            guard.central();
        }
    }

    // replaced: the status line once the stamp is set, where the stamp here
    // was none the server reads; the server's SDT puts the new one in its
    // place by rename.
    void copyFormat(const std::u16string &name, const std::u16string &stamp, const std::string &folder,
                    const std::u16string &replaced) {
        if (!isPlainName(toWire(name))) {
            ui_.errorBox(formatSyncFailedMessage(name, u"The name is not a plain file name."));
            return;
        }
        // The file's bytes as the central server holds them, or nothing: a
        // file its blocks cannot carry whole is refused there, named here,
        // and neither written nor stamped.
        const FileBytes central = FileReadBytes(u"format\\" + name + u".fmt");
        if (!central.error.empty()) {
            ui_.errorBox(formatSyncFailedMessage(name, central.error));
            return;
        }
        ui_.status(u"Synchronizing the " + name + u".fmt file.");
        if (!writeFormatFile(folder, name, central.bytes)) {
            ui_.errorBox(formatSyncFailedMessage(name, u"The file could not be written."));
            return;
        }
        SessionGuard::local();
        const std::u16string set = SetFileDateTime(u"Format", name, stamp);
        if (set != u"ACK") ui_.status(formatStampNotSetMessage(name, set));
        else if (!replaced.empty()) ui_.status(replaced);
    }

    SyncUi &ui_;
};

}  // namespace

void runLocalSync(SyncUi &ui) { SyncRun(ui).run(); }

}  // namespace cv::client
