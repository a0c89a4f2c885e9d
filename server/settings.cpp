/*
 * Reads, checks and keeps the print server's site files in its data folder: the settings ini, the
 * server conf and the users file. Each text read whole is copied to a kept file of the server's
 * own (keep(), keepUsers()). At start, readStartSettings() and settleServerConf() use that copy in
 * place of a file that is missing, unreadable or lacks keys the copy holds (lacks()), and
 * SiteFiles tells a first start from a folder that has run before by its marks. LogInSettings
 * rereads the ini at each log-in. loadSettings(), listenPort() and clientSettings() turn the texts
 * into values.
 */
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
#include <vector>
#include <thread>

#include "common/prot_ini.h"
#include "common/settings_file.h"
#include "library/storage/user_file.h"
#include "platform/event_log.h"
#include "platform/file_io.h"
#include "platform/installation.h"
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
    // A missing copy gets its own reason, "is not there yet", which callers append after the
    // copy's name in their messages.
    const int fd = openRegularFile(path, O_RDONLY, why);
    if (fd < 0) {
        if (errno == ENOENT) *why = "is not there yet";
        return false;
    }
    // The checks use fstat on the open descriptor, so they judge the very file that is read. Its
    // owner must be the effective user and no group or other permission bit (077) may be set: e.g.
    // mode 0640 is refused and 0600 accepted.
    struct stat st;
    bool ok = false;
    if (fstat(fd, &st) != 0) {
        *why = "cannot be read: " + std::string(std::strerror(errno));
    } else if (st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        *why = "is not the print server's own (its owner's alone): it is not used";
    } else if (st.st_size > kMaxSettingsFileBytes) {
        *why = "is larger than any settings file: it is not used";
    } else {
        // The whole size is read at offset 0. A short read, e.g. when the file shrank after fstat,
        // fails, with errno's text, or EIO's when errno is 0.
        text->assign(static_cast<size_t>(st.st_size), '\0');
        ok = readUpToAt(fd, text->data(), text->size(), 0) == text->size();
        if (!ok) *why = "cannot be read: " + std::string(std::strerror(errno ? errno : EIO));
        char stamp[32];
        struct tm tm;
        // The modification time, in local time, is the date the messages give for the copy. It is
        // set even after a short read, but callers use it only when the read succeeded.
        localtime_r(&st.st_mtime, &tm);
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
        *when = stamp;
    }
    ::close(fd);
    return ok;
}

// Makes the copy at kept hold text, read whole from source, unless it does
// already or text lacks what it holds: "" or what the event log is to say.
std::string keep(const std::string &kept, const std::string &text, const std::string &source, SiteFiles::Kind kind) {
    // A copy already equal to text is left alone. A copy whose keys text lacks is not overwritten,
    // so a file cut short never replaces the last whole one. A copy that cannot be read (missing,
    // not the server's own, too large) is simply replaced. The write is atomic, with mode 0600,
    // which readKept() accepts.
    std::string keptText, why, when;
    if (readKept(kept, &keptText, &why, &when)) {
        if (keptText == text) return {};
        if (std::string lack = SiteFiles::lacks(kind, text, keptText); !lack.empty())
            return kept + ", the print server's copy of the last settings it read whole from " + source +
                   ", is not replaced by a text that " + lack + "; it keeps the copy it had";
    }
    if (writeFileAtomic(kept, text, FileSharing{0600, {}}, &why)) return {};
    return kept + ", the print server's copy of the last settings it read whole from " + source + ", " + why +
           "; it keeps the copy it had";
}

constexpr const char *kUsersFile = "Config/paswrd.dat";
// The files that show a start succeeded on the folder, in the order named.
constexpr const char *kUsedMarks[] = {kUsersFile, "Config/cvprintserver.workstations", kKeptSettingsFile,
                                      kKeptServerConfFile, kKeptUsersFile};

// The line that comes before the IDs in the kept users list; its digits say how many ID lines
// follow.
constexpr const char *kKeptUsersCount = "Records=";

// "SUPER, CLERK and EXPIRED"; past a dozen, the count says the rest.
std::string namesOf(const std::vector<std::string> &ids, size_t from) {
    // from is the index of the first name shown and must not exceed ids.size(), as the subtraction
    // is unsigned. " and " goes before the last name only when all fit: three names give "A, B and
    // C"; fifteen give twelve joined by commas, then " and 3 more".
    constexpr size_t kNamed = 12;
    std::string names;
    const size_t named = std::min(ids.size() - from, kNamed);
    for (size_t i = 0; i < named; ++i)
        names += (i == 0 ? "" : i + 1 == named && ids.size() - from <= kNamed ? " and " : ", ") + ids[from + i];
    if (ids.size() - from > kNamed) names += " and " + std::to_string(ids.size() - from - kNamed) + " more";
    return names;
}

// The names (conf) or "[section]key"s (ini) of a text.
std::set<std::string> keysOf(SiteFiles::Kind kind, const std::string &text) {
    // Only key sets are compared, so a value may change freely without a file counting as cut
    // short.
    std::set<std::string> keys;
    if (kind == SiteFiles::Kind::kServerConf) {
        // A key renamed since counts as its new name: a file that renamed
        // it, as the event log asks, lacks nothing.
        for (const auto &entry : parseNameValueLines(text))
            keys.insert(entry.first == "ConnectionIdleSeconds" ? std::string("RequestWaitSeconds") : entry.first);
    } else {
        // An entry without '=' counts whole as its key, since find() then gives npos.
        for (const std::string &entry : TProtIniFile::Decipher(text)) keys.insert(entry.substr(0, entry.find('=')));
    }
    return keys;
}
}  // namespace

std::string usersFilePath(const std::string &dataPath) { return resolvePath(dataPath, kUsersFile); }

SiteFiles SiteFiles::lookAt(const std::string &dataPath) {
    SiteFiles site;
    site.dataPath_ = dataPath;
    // Only a regular file of the server's own shows that it ran here,
    // whatever its mode: no other account can make one (an older set-up
    // let the group write some of them, which this start takes back after
    // it has looked).
    struct stat st;
    // lstat keeps a symbolic link from ever counting as a mark, and st is left filled for the size
    // test below.
    auto own = [&](const char *name) {
        return ::lstat(resolvePath(dataPath, name).c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
               st.st_uid == ::geteuid();
    };
    // The mark that beginFirstStart() writes and endFirstStart() removes.
    site.firstStartUnderWay_ = own(kFirstStartFile);
    for (const char *name : kUsedMarks) {
        // The users file only with something in it.
        const bool users = std::string(name) == kUsersFile;
        // used_ is set by any mark except the users file, so a lone non-empty users file gives one
        // mark but used_ stays false.
        if (own(name) && (!users || st.st_size > 0)) {
            site.marks_.push_back(resolvePath(dataPath, name));
            site.used_ = site.used_ || !users;
        }
    }
    // A users file that a very first start under way made holds its
    // template users alone.
    if (site.firstStartUnderWay_ && !site.used_) site.marks_.clear();
    // The reason a kept users list is unusable is dropped here. keptUsers_ is then nullopt, and
    // usersFileStop() skips the comparison of record counts.
    std::string why;
    site.keptUsers_ = readKeptUsers(dataPath, &why);
    return site;
}

std::optional<std::vector<std::string>> SiteFiles::readKeptUsers(const std::string &dataPath, std::string *why) {
    std::string text, when;
    if (!readKept(resolvePath(dataPath, kKeptUsersFile), &text, why, &when)) return std::nullopt;
    std::vector<std::string> ids;
    std::optional<size_t> count;
    // Before the count, only '#' lines may appear. The first Records= line with 1 to 9 digits sets
    // the count (nine digits keep stoul in range), and every later line is an ID, even one that
    // begins with '#'. Any other line ends the read early, which leaves the count unset or
    // unmatched.
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) break;  // a last line without its end: counted short below
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (count) {
            ids.push_back(std::move(line));
        } else if (line.starts_with(kKeptUsersCount)) {
            const std::string digits = line.substr(std::strlen(kKeptUsersCount));
            if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
                break;
            count = std::stoul(digits);
        } else if (!line.starts_with("#")) {
            break;
        }
    }
    // E.g. Records=3 followed by two ID lines, or by a third line without its line end, is
    // damaged, and the list is not used.
    if (!count || *count != ids.size()) {
        *why = "is damaged: it is not used";
        return std::nullopt;
    }
    return ids;
}

std::string SiteFiles::keepUsers(const std::string &dataPath, const std::vector<std::string> &ids) {
    // readKeptUsers() skips the '#' header and needs the Records= line before the IDs, in this
    // order.
    std::string text = std::string("# The users of ") + kUsersFile + " as the print server last read it whole, " +
                       "in its order: a start stops where it holds fewer\n" + kKeptUsersCount +
                       std::to_string(ids.size()) + "\n";
    for (std::string id : ids) {
        // Control characters become '?' so that an ID can never span two lines and throw the count
        // off. A name shown may then differ, but the count stays true.
        for (char &c : id)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
        text += id + "\n";
    }
    const std::string path = resolvePath(dataPath, kKeptUsersFile);
    std::string why;
    if (writeFileAtomic(path, text, FileSharing{0600, {}}, &why)) return {};
    return path + ", the print server's record of the users it last read whole in " + usersFilePath(dataPath) +
           ", " + why + "; it keeps the record it had";
}

std::string SiteFiles::beginFirstStart() const {
    // Only a folder that holds no site and has no first start under way is marked. why stays empty
    // when makeDirs() fails, because the write is then not tried.
    if (holdsSite() || firstStartUnderWay_) return {};
    const std::string path = resolvePath(dataPath_, kFirstStartFile);
    std::string why;
    if (makeDirs(resolvePath(dataPath_, "Config")) && writeFileAtomic(path, "", FileSharing{0600, {}}, &why))
        return {};
    return path + " " + (why.empty() ? std::string("cannot be made: its folder cannot be made") : why) +
           ": a very first start marks the folder before it writes anything, so that one that fails leaves it " +
           "new; make " + resolvePath(dataPath_, "Config") + " this server's account's to write";
}

std::string SiteFiles::endFirstStart(const std::string &dataPath) {
    const std::string path = resolvePath(dataPath, kFirstStartFile);
    // A mark already gone counts as removed.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return {};
    return path + ", the mark of a very first start under way, cannot be removed (" + std::strerror(errno) +
           "), though this start listens; remove it";
}

// Returns why the start must stop over the users file, or empty to go on; each stop message names
// the remedy.
std::string SiteFiles::usersFileStop(const std::string &account) const {
    const std::string users = usersFilePath(dataPath_);
    std::string there;
    // there lists every mark except the users file: the evidence named when the users file is
    // missing or empty.
    for (const std::string &mark : marks_)
        if (mark != users) there += (there.empty() ? "" : ", ") + mark;
    const std::string own = " as a regular file of this server's account (chown " + account + ": " + users +
                            "; chmod 0600 " + users + ")";
    struct stat st;
    // A missing users file stops the start only when other marks exist; with none this is a first
    // start. Any other lstat failure gives no stop here.
    if (::lstat(users.c_str(), &st) != 0) {
        if (errno != ENOENT || there.empty()) return {};
        // Made anew, it would hold template users alone, every user of the
        // site refused and whoever holds the template password its
        // administrator.
        return users + " holds the users' password verifiers and is not there, though " + there +
               " is: this is no first start, and the print server does not start on template users in place of " +
               "the site's; put the site's users file back from a backup" + own + ", or, to make the site's " +
               "users anew from the template users, remove " + there + " first";
    }
    // A file that is not a regular one of this account's gives no stop here.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return {};
    if (st.st_size == 0) {
        // An empty users file stops only a folder used before (used_). Otherwise the empty file
        // belongs to a first start.
        if (!used_) return {};
        return users + " holds the users' password verifiers and is empty, though " + there +
               " is: this is no first start, and the print server does not start on template users in place of " +
               "the site's; put the site's users file back from a backup" + own + ", or, to make the site's " +
               "users anew from the template users, remove " + users + " and " + there + " first";
    }
    // Records have a fixed size: e.g. with L-byte records, a file of 10·L + 5 bytes holds 10 whole
    // records and is torn, and cutAt truncates it to 10·L bytes.
    const auto size = static_cast<unsigned long long>(st.st_size);
    const unsigned long long whole = size / kUserLineSize;
    const bool torn = size % kUserLineSize != 0;
    const std::string cutAt = "truncate -s " + std::to_string(whole * kUserLineSize) + " " + users;
    const std::string tornText = " is cut short: its " + std::to_string(size) + " bytes are no whole number of its " +
                                 std::to_string(kUserLineSize) + "-byte records (a write cut off, or a copy cut short)";
    // The kept list is in file order, so the lost records are its last ones: namesOf() names them
    // from index whole on. E.g. 12 kept and 10 whole names the 11th and 12th.
    if (keptUsers_ && whole < keptUsers_->size()) {
        // No request removes a record, and the server read these whole:
        // whoever cut them off, a user whose record is gone would be
        // refused as if the password were wrong, a template user made anew.
        const std::string kept = resolvePath(dataPath_, kKeptUsersFile);
        const bool one = keptUsers_->size() - whole == 1;
        // The remedy that keeps the file truncates it first when it is torn, then removes the kept
        // list, so that the next start does not compare against the larger count.
        return users + " holds the users' password verifiers and" + (torn ? tornText + ", and its" : "") + " " +
               std::to_string(whole) + " whole records, though the print server last read " +
               std::to_string(keptUsers_->size()) + " there (" + kept + "): the record" + (one ? " of " : "s of ") +
               namesOf(*keptUsers_, whole) + (one ? " is" : " are") +
               " gone (no request of the print server's removes a record), and " +
               (one ? "that user's log-ins" : "those users' log-ins") +
               " would be refused as if the password were wrong; put the site's users file back from a backup " +
               "that holds " + (one ? "it" : "them") + own + ", or, to go on with the " + std::to_string(whole) +
               " users it holds: " + (torn ? cutAt + " && " : "") + "rm " + kept;
    }
    // A very first start under way may have been cut off inside its
    // template users: the library overwrites a torn last line.
    if (torn && !(firstStartUnderWay_ && !used_))
        return users + " holds the users' password verifiers and" + tornText +
               ", and a user whose record is lost would be refused, a template user made anew; put the site's " +
               "users file back from a backup" + own + ", or keep its " + std::to_string(whole) +
               " whole records (a user added last, cut off, is lost): " + cutAt;
    std::string why;
    // Last, the file must open for reading. Once opened it is closed at once, since only its
    // readability is tested here.
    const int fd = openRegularFile(users, O_RDONLY, &why);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    if (errno == ENOENT || errno == ELOOP || errno == ENXIO) return {};  // replaced meanwhile: told by its readers
    return users + " holds the users' password verifiers and " + why +
           ": the print server does not start without the site's users; mend it: chmod 0600 " + users;
}

// Returns what text lacks of kept, worded to follow the file's name in a sentence, or empty when
// it lacks nothing.
std::string SiteFiles::lacks(Kind kind, const std::string &text, const std::string &kept) {
    // A copy with no keys, e.g. an empty one, can never make text lack anything.
    const std::set<std::string> keptKeys = keysOf(kind, kept);
    if (keptKeys.empty()) return {};
    const std::set<std::string> keys = keysOf(kind, text);
    if (keys.empty()) return "holds no settings, though the print server's copy of it does";
    // Every writer ends each line: a last value without its end may be
    // cut inside.
    if (text.back() != '\n') return "is cut short: its last line has no line end";
    std::string lacking;
    size_t count = 0;
    // Keys come out of the set in sorted order, so the four named are the first missing ones in
    // that order. E.g. six missing give "A, B, C, D and 2 more".
    for (const std::string &key : keptKeys)
        if (!keys.count(key)) {
            // A few named: the count says the rest.
            if (++count <= 4) lacking += (lacking.empty() ? "" : ", ") + key;
        }
    if (count == 0) return {};
    if (count > 4) lacking += " and " + std::to_string(count - 4) + " more";
    return "is cut short: it lacks " + lacking + ", which the print server's copy of it holds";
}

StartSettings readStartSettings(const std::string &dataPath, const SiteFiles &site) {
    // ready means serve on text, stop means end the start, and neither means read again
    // (waitForStartSettings). kept says that text is already the kept copy, so nothing needs to be
    // written.
    StartSettings out;
    const std::string path = iniFilePath(dataPath), kept = keptSettingsPath(dataPath);
    std::string why;
    const SettingsRead read = readSettingsFile(path, &out.text, &why);
    std::string keptText, keptWhy, when;
    const bool haveKept = readKept(kept, &keptText, &keptWhy, &when);
    if (read != SettingsRead::kFailed) {
        // The file as it is, when it lacks nothing of the copy: a site
        // without one has only the built-in settings, and a first start
        // keeps that ("") once it listens.
        const std::string lack = haveKept ? SiteFiles::lacks(SiteFiles::Kind::kIni, out.text, keptText)
                                          : std::string();
        const bool none = read == SettingsRead::kMissing || TProtIniFile::Decipher(out.text).empty();
        // The file is taken when it lacks nothing of the copy and either a copy exists or the file
        // holds settings. A file lacking keys of the copy is never taken, and a missing file with
        // no copy falls to the site test below.
        if (lack.empty() && (haveKept || !none)) {
            out.ready = true;
            out.kept = haveKept && keptText == out.text;
            return out;
        }
        const std::string was = read == SettingsRead::kMissing ? std::string("is not there")
                                : lack.empty()                 ? std::string("holds no settings")
                                                               : lack;
        // The copy replaces the file's text in what is served; the file on disk is not touched.
        if (haveKept) {
            out.text = std::move(keptText);
            out.ready = out.kept = true;
            out.told.push_back(path + " " + was + "; the print server does not serve on built-in values in " +
                               "place of the site's: it goes on with the settings it last read whole from it, " +
                               "kept in " + kept + " (" + when + "), until a start reads the file whole; the file " +
                               "is left as it is");
            return out;
        }
        // With no copy and no sign that the folder has run before, the file as read is served,
        // even one with no settings (built-in values).
        if (!site.holdsSite()) {
            out.ready = true;
            return out;
        }
        out.text.clear();
        out.stop = true;
        out.told.push_back(path + " " + was + ", and the print server's copy of the settings it last read whole " +
                           "from it, " + kept + ", " + keptWhy + ": it does not serve on built-in values in place " +
                           "of the site's, and does not start (" + site.marks().front() + " is there: this is no " +
                           "first start); put the site's " + path + " back from a backup, or save the site's " +
                           "settings with the settings program, and start it again");
        return out;
    }
    // The file could not be read at all, so there is nothing to compare: the copy is served if
    // there is one.
    if (haveKept) {
        out.text = std::move(keptText);
        out.ready = out.kept = true;
        out.told.push_back(path + " " + why + "; the print server does not serve on built-in values: it goes on " +
                           "with the settings it last read whole from it, kept in " + kept + " (" + when +
                           "), until a start reads the file");
        return out;
    }
    // Without a copy the start neither serves nor stops: ready and stop both stay false, so the
    // caller reads again.
    out.text.clear();
    out.told.push_back(path + " " + why + "; the print server does not serve on built-in values, and its copy " +
                       "of the settings it last read whole, " + kept + ", " + keptWhy +
                       ": it serves nothing and tries again until it reads the file");
    return out;
}

StartSettings waitForStartSettings(const std::string &dataPath, const SiteFiles &site,
                                   const std::function<void(const std::string &)> &tell) {
    // told holds every line already passed to tell, so a reason repeated on each try is logged
    // once, and a new reason when it first appears.
    std::set<std::string> told;
    bool waited = false;
    for (;;) {
        StartSettings read = readStartSettings(dataPath, site);
        if (read.stop) return read;  // told by the caller, as the start stops
        for (const std::string &line : read.told)
            if (told.insert(line).second) tell(line);
        if (read.ready) {
            if (waited) tell(iniFilePath(dataPath) + " was read; the print server starts");
            return read;
        }
        waited = true;
        // The tries have no limit: the loop ends only on ready or stop, settingsLockWaitMs()
        // apart.
        std::this_thread::sleep_for(std::chrono::milliseconds(settingsLockWaitMs()));
    }
}

StartConf settleServerConf(const std::string &dataPath, const SiteFiles &site) {
    // Like readStartSettings(), but a bad conf is not just passed over: what stood there is set
    // aside and the kept copy written back in its place, so the file on disk holds what the server
    // runs on.
    StartConf out;
    const std::string path = serverConfPath(dataPath), kept = keptServerConfPath(dataPath);
    std::string text, why;
    int err = 0;
    const bool read = readRegularFile(path, &text, &why, &err, kMaxSettingsFileBytes);
    std::string keptText, keptWhy, when;
    const bool haveKept = readKept(kept, &keptText, &keptWhy, &when);
    std::string was;  // what is wrong with the file, after its name
    if (read) {
        // With a copy, the file must lack none of its keys. Without one, a file of blanks alone is
        // wrong only on a folder that has run before: e.g. "  \n" on a new folder is taken as it
        // is.
        if (haveKept) was = SiteFiles::lacks(SiteFiles::Kind::kServerConf, text, keptText);
        else if (text.find_first_not_of(" \t\r\n") == std::string::npos && site.holdsSite())
            was = "is empty";
        if (was.empty()) {
            out.ready = true;
            out.text = std::move(text);
            return out;
        }
        // The leading space lets was follow the path directly in every message below.
        was = " " + was;
    }
    const bool missing = !read && err == ENOENT;
    struct stat st;
    const std::string aside = path + ".untrusted";
    // An existing path.untrusted shows that what stood here was set aside before, so a missing
    // file is then no first start.
    const bool setAside = ::lstat(aside.c_str(), &st) == 0;
    if (!read)
        was = missing ? (setAside ? " is not there (what stood in its place was set aside as " + aside + ")"
                                  : std::string(" is not there"))
                      : " " + why;
    if (!haveKept) {
        // The site's very first start: the template password makes it.
        // A folder that shows a start succeeded is no first start (the
        // settings and their copy lost, or a start after an upgrade from a
        // version that kept no copy).
        if (missing && !setAside && !site.holdsSite()) {
            out.ready = true;
            return out;
        }
        out.told.push_back(path + was + ", and the print server's copy of the settings it last read whole from " +
                           "it, " + kept + ", " + keptWhy + ": it does not serve on built-in values in place of " +
                           "the site's, and does not start" +
                           (site.holdsSite() ? " (" + site.marks().front() + " is there: this is no first start)"
                                        : std::string()) +
                           "; put the site's settings in " + path +
                           " (a regular file of this server's account, mode 0600, from a backup, or written anew " +
                           "with the site's TemplatePassword, BindAddress and other settings) and start it again");
        return out;
    }
    // What stood there makes way for the copy, kept for whoever looks into
    // it: a text cut short beside it, an own file that cannot be read as
    // untrusted.
    if (read) {
        // An empty name means the text could not be moved, and the copy is then not written over
        // it.
        const std::string shortAside = setAsideAs(path, ".short");
        if (shortAside.empty()) {
            out.told.push_back(path + was + ", and could not be set aside (" + std::strerror(errno) +
                               ") for its copy, " + kept + ", to be written back: the print server does not " +
                               "serve on built-in values in place of the site's, and does not start");
            return out;
        }
        was += " (the text it held is kept as " + shortAside + ")";
    } else if (!missing) {
        bool moved = false;
        // A file that is present but unreadable is set aside as untrusted. When it cannot be
        // moved, the start is not ready and gets only that message.
        out.told.push_back(setAsideUntrusted(path, why, &moved));
        if (!moved) return out;
    }
    // Written with kServerConfMode; on failure the start is not ready.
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
    return keep(keptServerConfPath(dataPath), text, serverConfPath(dataPath), SiteFiles::Kind::kServerConf);
}

// With startKept false, keptKnown_ stays false, so keepRead() calls keep() even for a text equal
// to kept_. keep() itself writes only when the copy differs.
LogInSettings::LogInSettings(std::string path, std::string keptPath, std::string startText, bool startKept)
    : path_(std::move(path)), keptPath_(std::move(keptPath)), last_(startText), kept_(std::move(startText)),
      keptKnown_(startKept) {
    // The start's text is kept once the start listens (keepRead).
    if (!startKept) toKeep_ = kept_;
}

// The ini text a log-in is answered from: the file when read whole, else the last whole text.
std::string LogInSettings::text() {
    std::string text, why;
    // The file is read before m_ is taken, so m_ is not held during the file read.
    const SettingsRead read = readSettingsFile(path_, &text, &why, 0);
    std::lock_guard<std::mutex> lock(m_);
    // A file gone or cut short is no whole read: its built-in values are
    // never served in place of what it held.
    if (read == SettingsRead::kMissing) why = "is not there";
    else if (read == SettingsRead::kRead) why = SiteFiles::lacks(SiteFiles::Kind::kIni, text, kept_);
    // Taken only when read whole and lacking none of kept_'s keys: e.g. a file cut to half its
    // lines is refused, and last_ served.
    if (read == SettingsRead::kRead && why.empty()) {
        if (told_) logWarning(path_ + " is read again at log-ins");
        told_ = false;
        last_ = text;
        // Written by keepRead, off the library lock.
        if (text != kept_ || !keptKnown_) toKeep_ = text;
        return text;
    }
    // With no copy kept (kept_ empty), a missing file is how the site runs, and no warning is
    // given.
    if (read == SettingsRead::kMissing && kept_.empty()) return last_;  // a site on built-in values
    // told_ makes this warn once: later failures are silent until a whole read clears it and says
    // the file is read again.
    if (!told_)
        logWarning(path_ + " " + why + "; log-ins are answered the idle time and the password time limit it " +
                   "held when last read whole, until it is read again");
    told_ = true;
    return last_;
}

std::string LogInSettings::keepRead() {
    // keepM_ lets one write run at a time. m_ is held only to take the text and to record the
    // result, never during keep()'s file write.
    std::lock_guard<std::mutex> writing(keepM_);
    std::string text;
    {
        std::lock_guard<std::mutex> lock(m_);
        if (!toKeep_) return {};
        text = std::move(*toKeep_);
        toKeep_.reset();
        // Nothing is written when the text already is the known copy.
        if (text == kept_ && keptKnown_) return {};
    }
    // A failed write leaves kept_ unchanged, so the next whole read of a text that differs from it
    // queues it again. The warning is logged once until a write succeeds.
    std::string problem = keep(keptPath_, text, path_, SiteFiles::Kind::kIni);
    std::lock_guard<std::mutex> lock(m_);
    if (problem.empty()) {
        kept_ = std::move(text);
        keptKnown_ = true;
        keepTold_ = false;
    } else if (!keepTold_) {
        logWarning(problem);
        keepTold_ = true;
    }
    return problem;
}

namespace {
// A site that set ConnectionIdleSeconds before it was renamed
// RequestWaitSeconds keeps its value, and is told of the new name.
const char *requestWaitName(const ServerConf &conf) {
    // The old name's value is used only when the new name is absent: ConnectionIdleSeconds=20
    // alone gives 20 and a warning, and with RequestWaitSeconds=15 also set, the old one is
    // ignored.
    if (conf.has("RequestWaitSeconds") || !conf.has("ConnectionIdleSeconds")) return "RequestWaitSeconds";
    logWarning("Config/cvprintserver.conf: ConnectionIdleSeconds=" + conf.text("ConnectionIdleSeconds") +
               " is read as RequestWaitSeconds, its name now; rename it there");
    return "ConnectionIdleSeconds";
}
}  // namespace

ListenPort listenPort(const std::string &dataPath, const std::string &confText, std::optional<int> commandLine,
                      const std::optional<Installation> &installation, const std::string &installationFile) {
    // A non-empty p.error means the start must not listen; p.source says where the port came from.
    ListenPort p;
    const std::string confFile = serverConfPath(dataPath);
    const ServerConf conf = ServerConf::ofText(confText);
    std::optional<int> confPort;
    if (conf.has("Port")) {
        confPort = portNumber(conf.text("Port"));
        // An invalid Port is an error before any other source is looked at.
        if (!confPort) {
            p.error = badPortMessage(confFile, "Port", conf.text("Port"));
            return p;
        }
    }
    // This machine's clients and cvsync start only on an installation file
    // that names a data folder: without one, none looks for this server.
    if (!installation || !installation->noDataPathBecause().empty()) {
        // --port comes before Port; with neither, p.port keeps its initial value.
        if (commandLine) {
            p.port = *commandLine;
            p.source = "--port";
        } else if (confPort) {
            p.port = *confPort;
            p.source = "Port of " + confFile;
        } else {
            p.source = "the default port: neither --port nor Port of " + confFile + " names one";
        }
        return p;
    }
    // serverPort changes only the wording of the source; localServerPort() gives the port and
    // fills p.error when it gives none.
    const bool serverPort = installation->has("ServerPort");
    const std::optional<int> clients = localServerPort(*installation, installationFile, &p.error);
    if (!clients) return p;
    p.port = *clients;
    p.source = serverPort ? "ServerPort of " + installationFile
                          : "the default port: ServerPort of " + installationFile + " names none";
    // Whatever else names a port names this one, or the start stops: a
    // server listening elsewhere would leave the port its clients look at
    // to any local account.
    const std::string here = std::to_string(p.port);
    // differ and keep get one entry for each other source that names a different port, at most two
    // and in the same order, so that the message pairs them.
    std::vector<std::string> differ, keep;
    if (commandLine && *commandLine != p.port) {
        differ.push_back("--port " + std::to_string(*commandLine) + " of the print server's command line");
        keep.push_back("takes --port " + std::to_string(*commandLine) +
                       " off the print server's command line (systemctl edit cvprintserver)");
    }
    if (confPort && *confPort != p.port) {
        differ.push_back("Port=" + conf.text("Port") + " of " + confFile);
        keep.push_back("sets Port=" + here + " in " + confFile);
    }
    if (differ.empty()) return p;
    // Or the clients move to the port the first one names, and every other
    // name of the server's port with them.
    const int wanted = commandLine && *commandLine != p.port ? *commandLine : *confPort;
    std::string move = "sets ServerPort=" + std::to_string(wanted) + " in " + installationFile;
    if (confPort && *confPort != wanted) move += " and Port=" + std::to_string(wanted) + " in " + confFile;
    if (commandLine && *commandLine != wanted)
        move += " and --port " + std::to_string(wanted) + " (or none) on the print server's command line";
    // p.port stays the installation's port even with the error set.
    p.error = differ[0] + (differ.size() > 1 ? " and " + differ[1] + " are not" : std::string(" is not")) +
              " the port of this machine's print server, " + here + " (" +
              (serverPort ? "ServerPort of " + installationFile
                          : "the default: " + installationFile + " names no ServerPort") +
              "), where this machine's clients and cvsync look for it: a server listening elsewhere would leave " +
              here + " to any local account, to receive their log-ins; the administrator " + keep[0] +
              (keep.size() > 1 ? " and " + keep[1] : std::string()) + ", or " + move +
              " (this machine's clients and cvsync then connect there)";
    return p;
}

ServerSettings loadSettings(const std::string &dataPath) {
    // The start's ini is read once, without waiting: a file the start would wait for, or stop on,
    // gives empty text.
    return loadSettings(dataPath, readStartSettings(dataPath, SiteFiles::lookAt(dataPath)).text);
}

ServerSettings loadSettings(const std::string &dataPath, const std::string &iniText) {
    std::string confText;
    // The result of the read is not checked; whatever confText then holds is used.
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
    // Only the port is taken: no command line or installation is passed, and any error message is
    // dropped.
    s.port = listenPort(dataPath, confText, std::nullopt, std::nullopt, "").port;
    const ServerConf conf = ServerConf::ofText(confText);
    long minutes = conf.number("SessionTimeout", 60);
    // Minutes become seconds: e.g. 30 gives 1800, and zero or a negative number gives 3600.
    s.sessionTimeoutSeconds = static_cast<int>(minutes > 0 ? minutes * 60 : 60 * 60);
    s.bindSessionToPeer = conf.flag("BindSessionToPeer", true);
    s.bindAddress = conf.text("BindAddress", "0.0.0.0");
    s.requestWaitSeconds = static_cast<int>(std::max(1L, conf.number(requestWaitName(conf), 10)));
    s.requestReadSeconds = static_cast<int>(std::max(1L, conf.number("RequestReadSeconds", 5)));
    s.maxConnections = static_cast<int>(std::max(1L, conf.number("MaxConnections", 64)));
    s.maxConnectionsPerPeer = static_cast<int>(std::max(1L, conf.number("MaxConnectionsPerAddress", 32)));
    s.printWaitMs = static_cast<int>(std::clamp(conf.number("PrintWaitMs", 12000), 1L, long{kMaxPrintWaitMs}));
    // The answer wait is clamped between printWaitMs and kMaxPrintAnswerWaitMs, so it is never
    // shorter than the print wait: e.g. PrintWaitMs=12000 with PrintAnswerWaitMs=5000 gives 12000.
    s.printAnswerWaitMs = static_cast<int>(std::clamp(conf.number("PrintAnswerWaitMs", kMaxPrintAnswerWaitMs),
                                                      long{s.printWaitMs}, long{kMaxPrintAnswerWaitMs}));
    // Zero is allowed here, unlike the counts above, which are at least 1.
    s.printQueueLength = static_cast<int>(std::clamp(conf.number("PrintQueueLength", 64), 0L, 1024L));
    s.logInFailDelayMs = static_cast<int>(std::max(0L, conf.number("LogInFailDelayMs", 500)));
    s.workstationLapseDays = static_cast<int>(std::clamp(conf.number("WorkstationLapseDays", 30), 1L, 3650L));
    s.templatePassword = conf.text("TemplatePassword");
    s.exportFiles = conf.flag("ExportFiles", false);
    return s;
}

namespace {
enum class Kind { kBool, kText };
// reply and ini differ for some keys: e.g. the reply's NotRxOnlyPrint is read from NotRxPrint, and
// AltPIIRSeeCircularLine1 from Line1.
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
    // Each key takes its value from the log-in text when atLogIn is set, and from the library's
    // text otherwise, in the order of kKeys.
    const TProtIniFile library(TProtIniFile::OfText{}, libraryText), logIn(TProtIniFile::OfText{}, logInText);
    std::vector<std::pair<std::string, std::string>> out;
    for (const Key &k : kKeys) {
        const TProtIniFile &ini = k.atLogIn ? logIn : library;
        std::string v;
        // A bool is parsed with its default and sent back as exactly "True" or "False", however
        // the file spelled it. A def of "True" is the only true default.
        if (k.kind == Kind::kBool)
            v = ini.ReadBool(kIniSection, k.ini, std::string(k.def) == "True") ? "True" : "False";
        else
            v = oneLine(ini.ReadString(kIniSection, k.ini, k.def));
        out.emplace_back(k.reply, v);
    }
    return out;
}

}  // namespace cv::server
