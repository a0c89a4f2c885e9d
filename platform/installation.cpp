/*
 * Reads and vets the installation settings file before any of it is used. readChecked opens the
 * file's folder, then opens the name relative to that folder without following a link. It refuses
 * anything that is not a regular file, or whose owner, mode or folder lets another account change
 * it, and the refusal names the chown and chmod commands that mend it. A file that passes is read
 * up to 64 KiB and parsed by parseNameValueLines into an Installation. readInstallation accepts
 * null out-pointers.
 */
#include "platform/installation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "platform/own_files.h"
#include "platform/paths.h"

namespace cv {
namespace {
// Strips spaces, tabs, CR and LF at both ends; an all-blank string gives an empty one.
std::string trim(const std::string &s) {
    auto a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    auto b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// No installation file is anywhere near this; a larger one is no
// installation file.
constexpr size_t kMaxInstallationBytes = 64 * 1024;

// Root's, or the program's own account's (a test's file, a user's trial).
bool trustedOwner(uid_t uid) { return uid == 0 || uid == ::geteuid(); }

// "its group", "other accounts", "its group and other accounts", "" for a
// mode neither may write.
std::string writersOf(mode_t mode) {
    // For mode 0100664 only the group bit is set, and 0664 prints as 664, giving "its group (mode
    // 664)".
    const bool group = (mode & S_IWGRP) != 0, others = (mode & S_IWOTH) != 0;
    if (!group && !others) return {};
    char octal[8];
    std::snprintf(octal, sizeof octal, "%o", static_cast<unsigned>(mode & 07777));
    return std::string(group && others ? "its group and other accounts" : group ? "its group" : "other accounts") +
           " (mode " + octal + ")";
}

// Why the file st, found in the folder dir, is not taken, with the mend;
// "" when it is the administrator's.
std::string untrustedBecause(const std::string &file, const std::string &folder, const struct stat &st,
                             const struct stat &dir) {
    // The file's checks add one entry to each list, but a bad folder adds one entry to wrong and
    // up to two to mend, so the lists can differ in length.
    std::vector<std::string> wrong, mend;
    if (!trustedOwner(st.st_uid)) {
        wrong.push_back("belongs to " + accountName(st.st_uid) + ", not to root");
        mend.push_back("chown root:root " + file);
    }
    if (std::string writers = writersOf(st.st_mode); !writers.empty()) {
        wrong.push_back("may be written by " + writers);
        mend.push_back("chmod 644 " + file);
    }
    const std::string folderWriters = writersOf(dir.st_mode);
    // A folder another account owns or may write lets the file be renamed over even when the file
    // itself passes.
    if (!trustedOwner(dir.st_uid) || !folderWriters.empty()) {
        std::string which = "lies in the folder " + folder + ", which ";
        if (!trustedOwner(dir.st_uid)) {
            which += "belongs to " + accountName(dir.st_uid);
            mend.push_back("chown root:root " + folder);
        }
        if (!folderWriters.empty()) {
            which += std::string(trustedOwner(dir.st_uid) ? "" : " and ") + "may be written by " + folderWriters;
            mend.push_back("chmod go-w " + folder);
        }
        wrong.push_back(which + ", so that the file could be replaced");
    }
    if (wrong.empty()) return {};
    std::string text = file;
    // Two entries give "F belongs to X, not to root, and may be written by its group (mode 664)";
    // with three entries, ", " follows the first and ", and " comes before the last.
    for (size_t i = 0; i < wrong.size(); ++i) text += (i == 0 ? " " : i + 1 == wrong.size() ? ", and " : ", ") + wrong[i];
    text += ": nothing is taken from it, since the account that could change it could send the log-ins elsewhere "
            "and move the data folder; the administrator mends it as root: ";
    // The mends are chained with && into one command line to run as root.
    for (size_t i = 0; i < mend.size(); ++i) text += (i ? " && " : "") + mend[i];
    return text;
}

// *why is set on every refusal, but *missing is set only when the folder or file is not found, so
// the caller must preset it.
std::optional<Installation> readChecked(const std::string &file, std::string *why, bool *missing) {
    auto refuse = [&](std::string reason) -> std::optional<Installation> {
        *why = std::move(reason);
        return std::nullopt;
    };
    auto none = [&] {
        *missing = true;
        return refuse("there is no installation file " + file);
    };
    const size_t slash = file.find_last_of('/');
    // For "/etc/a/b.ini" the folder is "/etc/a" and the name is "b.ini"; "/b.ini" gives "/", and a
    // bare name gives ".".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    // The file is opened relative to this descriptor, so the folder whose owner and mode are
    // judged is the one the name was looked up in.
    const int dir = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return none();
        return refuse(file + " cannot be read: its folder " + folder + " cannot be opened: " + std::strerror(errno));
    }
    int fd;
    // O_NOFOLLOW makes a symbolic link fail with ELOOP, and O_NONBLOCK keeps a named pipe from
    // stalling the open.
    do fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    // Saved at once, since the fstat and close below may overwrite errno.
    const int openError = errno;
    struct stat folderStat {};
    const bool folderSeen = ::fstat(dir, &folderStat) == 0;
    ::close(dir);
    if (fd < 0) {
        if (openError == ENOENT) return none();
        if (openError == ELOOP)
            return refuse(file + " is a symbolic link, which is never followed: nothing is taken from it; the "
                                 "administrator puts the file itself in its place, owned by root, mode 644");
        if (openError == EACCES)
            return refuse(file + " cannot be read: " + std::strerror(openError) +
                          "; the administrator lets every account read it: chmod 644 " + file);
        return refuse(file + " cannot be read: " + std::strerror(openError));
    }
    struct stat st {};
    std::string text;
    std::string problem;
    // The first failing check wins, and the contents are read only after the owner and mode checks
    // pass.
    if (::fstat(fd, &st) != 0 || !folderSeen)
        problem = file + " cannot be looked at: " + std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        problem = file + " is no regular file: nothing is taken from it; the administrator puts the installation "
                         "file itself in its place, owned by root, mode 644";
    else if (std::string untrusted = untrustedBecause(file, folder, st, folderStat); !untrusted.empty())
        problem = std::move(untrusted);
    else if (!readOpenFile(fd, &text, kMaxInstallationBytes))
        problem = file + (errno == EFBIG ? " is larger than " + std::to_string(kMaxInstallationBytes) +
                                               " bytes, which no installation file is"
                                         : " cannot be read: " + std::string(std::strerror(errno)));
    ::close(fd);
    if (!problem.empty()) return refuse(std::move(problem));
    Installation inst;
    inst.values = parseNameValueLines(text);
    inst.file = file;
    inst.owner = st.st_uid;
    return inst;
}
}  // namespace

std::optional<std::string> Installation::get(const std::string &name) const {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

// A name present with an empty value gives "", not def.
std::string Installation::value(const std::string &name, const std::string &def) const {
    auto v = get(name);
    return v ? *v : def;
}

// Each line splits at its first '=', so "Path = /a=b" gives Path and "/a=b". A repeated name keeps
// its last value, and a "#" after other text stays in the value.
std::map<std::string, std::string> parseNameValueLines(const std::string &text) {
    std::map<std::string, std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::string t = trim(line);
        if (t.empty() || t[0] == '#' || t[0] == ';') continue;
        auto eq = t.find('=');
        if (eq == std::string::npos) continue;
        std::string name = trim(t.substr(0, eq));
        if (name.empty()) continue;
        out[name] = trim(t.substr(eq + 1));
    }
    return out;
}

std::string installationFile() {
    // An unset or empty variable falls back to the fixed default path.
    const char *env = std::getenv("CORVANTA_INSTALLATION");
    return env && *env ? env : "/etc/corvanta/installation.ini";
}

// Checked in order: an absolute path gives "". A line "DataPath=" with no value leaves the path
// empty, so it reaches the last message when the file holds other names.
std::string Installation::noDataPathBecause() const {
    const std::string path = dataPath();
    if (path.starts_with('/')) return {};
    if (!path.empty())
        return "DataPath=" + path + " of " + file +
               " is no absolute path: each program would take it from the folder it was started in, and read the "
               "settings and serve the data of another folder; the administrator writes the data folder's whole "
               "path, starting with /, as DataPath";
    if (values.empty())
        return file + " is empty (it holds no Name=Value line): it names no data folder; the administrator writes "
                      "DataPath=<the data folder> and the other settings in it";
    return file + " names no DataPath: it names no data folder; the administrator adds DataPath=<the data folder>";
}

// Local out-values let either pointer be null; *missing stays false whenever a file was found,
// whether it was read or refused.
std::optional<Installation> readInstallation(const std::string &file, std::string *why, bool *missing) {
    std::string reason;
    bool none = false;
    std::optional<Installation> read = readChecked(file, &reason, &none);
    if (why) *why = reason;
    if (missing) *missing = none;
    return read;
}

std::optional<Installation> readInstallation(std::string *why, bool *missing) {
    return readInstallation(installationFile(), why, missing);
}

}  // namespace cv
