/*
 * Tells the event log why a file of "Format" is withheld, once per file state and cause. notServed
 * and refused each build a warning with the mend in words or as a shell command; lookAt stats a
 * path and passes only a regular file its folder refuses on to notServed. listingCut goes through
 * an OnceAMinute keyed by address, whose summary line comes from cutSummary. The shared gate is
 * first(): a set of keys behind a mutex, each key the file's device, inode and status change time
 * followed by the cause.
 */
#include "server/format_notices.h"

#include <unistd.h>

#include <cstdio>

#include "common/set_format.h"
#include "platform/event_log.h"
#include "platform/paths.h"

namespace cv::server {
namespace {

// A path as a shell takes it whole, in single quotes.
std::string quotedPath(const std::string &path) {
    // Each single quote closes the quoting, adds an escaped quote and reopens it, so a'b becomes
    // 'a'\''b' and the whole path stays one shell word.
    std::string out = "'";
    for (char c : path) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The summary line the OnceAMinute is built with; its fourth argument is not used here.
std::string cutSummary(const std::string &address, long more, const std::string &at, const std::string &) {
    return "Listings cut to their first page for the client at " + address + " " + std::to_string(more) +
           " more times in the minute " + at;
}

}  // namespace

FormatNotices::FormatNotices() : cuts_(cutSummary) {}

bool FormatNotices::first(const struct stat &st, const std::string &cause) {
    // Three 64-bit numbers, nine digits of nanoseconds and the colons need under 80 characters, so
    // the key fits.
    char key[160];
    // The status change time: a write changes it, and so does the chmod that
    // mends or breaks a private file, which leaves the modification time.
    std::snprintf(key, sizeof key, "%llu:%llu:%lld.%ld:", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino), static_cast<long long>(st.st_ctim.tv_sec),
                  static_cast<long>(st.st_ctim.tv_nsec));
    std::lock_guard<std::mutex> lock(m_);
    // Clearing the whole set caps its size at kKeptFiles; every file is forgotten at once and may
    // be told again.
    if (told_.size() >= kKeptFiles) told_.clear();
    // insert reports false for a key already present, so a repeat of the same file, state and
    // cause stays silent.
    return told_.insert(key + cause).second;
}

void FormatNotices::notServed(const std::string &path, const struct stat &st, const std::string &why) {
    if (isOlderStamp(path, st, geteuid())) return;
    // More than one link picks the cause "names", otherwise "private"; since the cause is part of
    // the key, each is told on its own.
    const bool linked = st.st_nlink > 1;
    if (!first(st, linked ? "names" : "private")) return;
    char mode[8];
    // The permission and special bits as four octal digits, such as 0600.
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    const std::string q = quotedPath(path), copy = quotedPath(path + ".copy");
    // Copying and then renaming the copy onto the name leaves the path as a file with one name of
    // its own.
    const std::string mend =
        linked ? "if it is a format file, give it one name of its own: cp " + q + " " + copy + " && mv " + copy +
                     " " + q
               : "if it is a format file (one copied in under the print server's account, whose umask 077 left it "
                 "mode " + std::string(mode) + "), let the group read it: chmod g+r " + q;
    logWarning("The file " + path + " is not served (listings leave it out, a read of it is answered 158, a print "
               "by it 066): it " + why + "; " + mend);
}

void FormatNotices::lookAt(const std::string &path) {
    struct stat st;
    // lstat does not follow a symbolic link, so a link, a folder, or a path that is gone tells
    // nothing.
    if (path.empty() || lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (const std::string why = notTheFoldersOwn(path, st); !why.empty()) notServed(path, st, why);
}

void FormatNotices::refused(const std::string &path, int code) {
    struct stat st;
    // The code is the cause, so a file refused both 230 and 231 is told once for each.
    if (path.empty() || lstat(path.c_str(), &st) != 0 || !first(st, std::to_string(code))) return;
    // Any code but 230 gets the text for a byte a read cannot hand out.
    const std::string why =
        code == 230 ? "it is larger than 4 MiB (" + std::to_string(st.st_size) +
                          " bytes, more than " + std::to_string(kMaxFormatFileBytes) + "): keep it under 4 MiB"
                    : "it holds a NUL, an ETX, or a CR or LF outside a CR LF line end, which no read hands out "
                      "whole: save it as text with CR LF line ends";
    logWarning("The format file " + path + " is refused to every workstation's synchronisation and print (" +
               std::to_string(code) + "): " + why + "; once it is, it is served again");
}

void FormatNotices::listingCut(const std::string &address, const std::string &folder, size_t listed, size_t total) {
    cuts_.note(address,
               "The listing of " + folder + " for the client at " + address + " held its first " +
                   std::to_string(listed) + " of " + std::to_string(total) +
                   " names: that client asks for a listing in one reply, and one reply holds no more; a client of "
                   "this version lists them all",
               "");
}

}  // namespace cv::server
