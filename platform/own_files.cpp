#include "platform/own_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/paths.h"

namespace cv {
namespace {

std::string octal(unsigned mode) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04o", mode & 07777);
    return buf;
}

}  // namespace

std::string accountName(uid_t uid) {
    struct passwd pw, *found = nullptr;
    char buf[4096];
    if (getpwuid_r(uid, &pw, buf, sizeof buf, &found) == 0 && found) return found->pw_name;
    return std::to_string(uid);
}

std::string notOwnBecause(const struct stat &st, bool privateOnly) {
    if (S_ISLNK(st.st_mode)) return "is a symbolic link, which is never followed";
    if (S_ISFIFO(st.st_mode)) return "is a named pipe, which is never opened";
    if (!S_ISREG(st.st_mode)) return "is not a regular file";
    if (st.st_uid != ::geteuid())
        return "belongs to another account (user " + std::to_string(st.st_uid) + ") than this server's (user " +
               std::to_string(::geteuid()) + ")";
    if (privateOnly && (st.st_mode & 077) != 0)
        return "can be read or written by other accounts than its owner (mode " + octal(st.st_mode) + ")";
    return {};
}

std::string setAsideAs(const std::string &path, const std::string &suffix) {
    // The first free name: an earlier file set aside is kept for whoever
    // looks into it.
    for (int n = 1; n <= 100; ++n) {
        const std::string aside = path + suffix + (n == 1 ? std::string() : "." + std::to_string(n));
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
        if (errno != EEXIST) return {};
    }
    return {};
}

std::string setAsideUntrusted(const std::string &path, const std::string &why, bool *setAside) {
    const std::string aside = setAsideAs(path, ".untrusted");
    *setAside = !aside.empty();
    if (*setAside) return path + " " + why + ": it is not trusted, and was set aside as " + aside;
    return path + " " + why + ": it is not trusted, and could not be set aside (" + std::strerror(errno) + ")";
}

int openOwnFile(const std::string &path, int flags, bool privateOnly, std::string *told, bool *stop) {
    told->clear();
    *stop = false;
    auto untrusted = [&](const std::string &why) {
        bool aside = false;
        *told = setAsideUntrusted(path, why, &aside);
        *stop = !aside;
        errno = EPERM;
        return -1;
    };
    auto failed = [&](int err) {
        if (err != ENOENT) *told = path + " cannot be read: " + std::strerror(err);
        errno = err;
        return -1;
    };
    // What is there is looked at before anything opens it, and again on
    // the descriptor; a file replaced in between is looked at anew.
    for (int tries = 0; tries < 3; ++tries) {
        struct stat seen;
        if (::lstat(path.c_str(), &seen) != 0) return failed(errno);
        if (std::string why = notOwnBecause(seen, privateOnly); !why.empty()) return untrusted(why);
        std::string why;
        struct stat st;
        const int fd = openRegularFile(path, flags | O_NOCTTY, &why, 0, &st);
        if (fd < 0) {
            // A link or anything but a regular file where lstat saw one:
            // replaced in between, looked at anew.
            if (errno == ELOOP || errno == ENXIO || errno == EINVAL) continue;
            return failed(errno);
        }
        if (st.st_dev != seen.st_dev || st.st_ino != seen.st_ino) {
            ::close(fd);
            continue;
        }
        if (std::string notOwn = notOwnBecause(st, privateOnly); !notOwn.empty()) {
            ::close(fd);
            return untrusted(notOwn);
        }
        return fd;
    }
    // Replaced again and again while it was looked at: what is there now
    // is set aside, whatever it is.
    return untrusted("was replaced while it was being opened");
}

std::string settleOwnFile(const std::string &path, bool privateOnly, bool *stop) {
    std::string told;
    const int fd = openOwnFile(path, O_RDONLY, privateOnly, &told, stop);
    if (fd >= 0) ::close(fd);
    // An own file this process cannot open is no stranger's: its readers
    // say so.
    return *stop || told.find(": it is not trusted") != std::string::npos ? told : std::string();
}

}  // namespace cv
