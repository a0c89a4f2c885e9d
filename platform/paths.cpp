#include "platform/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <strings.h>
#include <vector>

#include "platform/file_io.h"

namespace cv {

std::string toSlashes(std::string_view path) {
    std::string s(path);
    for (auto &c : s)
        if (c == '\\') c = '/';
    return s;
}

std::string joinPath(std::string_view a, std::string_view b) {
    if (a.empty()) return std::string(b);
    std::string s(a);
    if (s.back() != '/') s += '/';
    while (!b.empty() && b.front() == '/') b.remove_prefix(1);
    s += b;
    return s;
}

std::string resolveName(const std::string &folder, std::string_view name) {
    std::string want(name);
    std::string path = joinPath(folder, want);
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) return want;
    DIR *d = opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return want;
    std::string found;
    int count = 0;
    while (dirent *e = readdir(d)) {
        if (strcasecmp(e->d_name, want.c_str()) == 0) {
            found = e->d_name;
            ++count;
        }
    }
    closedir(d);
    return count == 1 ? found : want;
}

std::string resolvePath(const std::string &base, std::string_view rel) {
    std::string r = toSlashes(rel);
    std::string cur = base;
    size_t pos = 0;
    while (pos <= r.size()) {
        size_t next = r.find('/', pos);
        if (next == std::string::npos) next = r.size();
        std::string comp = r.substr(pos, next - pos);
        if (!comp.empty() && comp != ".") {
            cur = comp == ".." ? joinPath(cur, comp) : joinPath(cur, resolveName(cur, comp));
        }
        pos = next + 1;
    }
    return cur;
}

bool isPlainName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
    }
    return true;
}

namespace {
// Canonical form of a path whose last parts may not exist yet.
std::string canonical(const std::string &path) {
    std::vector<std::string> tail;
    std::string p = path;
    while (!p.empty()) {
        char buf[PATH_MAX];
        if (realpath(p.c_str(), buf)) {
            std::string out(buf);
            for (auto it = tail.rbegin(); it != tail.rend(); ++it) {
                if (*it == "..") {
                    auto slash = out.find_last_of('/');
                    out = slash == 0 ? "/" : out.substr(0, slash);
                } else if (*it != "." && !it->empty()) {
                    out = joinPath(out, *it);
                }
            }
            return out;
        }
        auto slash = p.find_last_of('/');
        if (slash == std::string::npos) {
            tail.push_back(p);
            p = ".";
            continue;
        }
        tail.push_back(p.substr(slash + 1));
        p = slash == 0 ? "/" : p.substr(0, slash);
        if (p == "/" && tail.back().empty()) break;
    }
    return path;
}
}  // namespace

bool isBelow(const std::string &folder, const std::string &path) {
    std::string f = canonical(folder), p = canonical(path);
    if (f.empty() || p.size() <= f.size()) return false;
    if (p.compare(0, f.size(), f) != 0) return false;
    return f == "/" || p[f.size()] == '/';
}

std::string confinedPath(const std::string &folder, std::string_view name) {
    if (!isPlainName(name)) return {};
    std::string p = joinPath(folder, resolveName(folder, name));
    return isBelow(folder, p) ? p : std::string();
}

bool fileExists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool dirExists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool makeDirs(const std::string &path) {
    if (path.empty() || dirExists(path)) return !path.empty();
    auto slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) makeDirs(path.substr(0, slash));
    return mkdir(path.c_str(), 0775) == 0 || errno == EEXIST ? dirExists(path) : false;
}

namespace {
// The owner, group and mode the replacement of a file takes: the file's
// already there, else the sharing rule's for a new one.
struct Shape {
    uid_t owner = static_cast<uid_t>(-1);
    gid_t group = static_cast<gid_t>(-1);
    mode_t mode = 0;
    bool setMode = true;  // false: the new file's mode is left to the umask
    // The group the sharing rule names, taken when the file's own cannot be
    // kept (this process is not in it): the one its accounts share.
    gid_t sharedGroup = static_cast<gid_t>(-1);
};

std::string systemReason(int err) { return std::strerror(err); }

// Gives fd the shape; the owner only where this process may (root): any
// other writer becomes the owner, and the group and mode keep the file
// shared as it was.  A group the mode grants nothing need not be kept: the
// file is then its writer's group's, as any file it makes.
std::string giveShape(int fd, const Shape &shape) {
    constexpr gid_t kNone = static_cast<gid_t>(-1);
    if (shape.group != kNone) {
        if (fchown(fd, shape.owner, shape.group) != 0 && fchown(fd, static_cast<uid_t>(-1), shape.group) != 0 &&
            (shape.sharedGroup == kNone || fchown(fd, static_cast<uid_t>(-1), shape.sharedGroup) != 0) &&
            !(shape.setMode && (shape.mode & 070) == 0)) {
            const int err = errno;
            group g, *found = nullptr;
            char names[4096];
            getgrgid_r(shape.group, &g, names, sizeof names, &found);
            return "its group " + (found ? std::string(found->gr_name) : std::to_string(shape.group)) +
                   " cannot be kept: " + systemReason(err);
        }
    }
    if (shape.setMode && fchmod(fd, shape.mode) != 0) return "its mode cannot be set: " + systemReason(errno);
    return {};
}

// Every temporary file of this process has a name of its own.
std::atomic<unsigned> tempCounter{0};
}  // namespace

int openRegularFile(const std::string &path, int flags, std::string *why, unsigned createMode, struct stat *st,
                    Opens opens) {
    const bool writes = (flags & (O_WRONLY | O_RDWR)) != 0;
    int fd;
    do fd = open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, static_cast<mode_t>(createMode));
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int err = errno;
        struct stat there;
        if (err == ELOOP && lstat(path.c_str(), &there) == 0 && S_ISLNK(there.st_mode)) {
            if (why) *why = "is a symbolic link, which is never followed: only a regular file is read or written there";
        } else if (err == EISDIR || err == ENXIO || err == ENODEV || err == EOPNOTSUPP) {
            // A directory, a pipe without a reader opened for writing, a
            // socket, a device without its driver.
            if (why) *why = "is not a regular file: only a regular file is read or written there";
        } else if (why) {
            *why = std::string(writes ? "cannot be written: " : "cannot be read: ") + systemReason(err);
        }
        errno = err;
        return -1;
    }
    struct stat own;
    if (!st) st = &own;
    if (fstat(fd, st) != 0) {
        const int err = errno;
        close(fd);
        if (why) *why = "cannot be read: " + systemReason(err);
        errno = err;
        return -1;
    }
    if (!S_ISREG(st->st_mode)) {
        close(fd);
        if (why) *why = "is not a regular file: only a regular file is read or written there";
        errno = EINVAL;
        return -1;
    }
    if (std::string notOwn = notTheFoldersOwn(path, *st, !writes && opens == Opens::kToServe);
        !notOwn.empty()) {
        close(fd);
        if (why) *why = std::move(notOwn);
        errno = EMLINK;
        return -1;
    }
    // Reads and writes of a regular file never block on O_NONBLOCK; it was
    // only there so that opening a pipe put in the file's place returns.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool readOpenFile(int fd, std::string *content, size_t maxBytes) {
    content->clear();
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        if (static_cast<size_t>(n) > maxBytes - content->size()) {
            errno = EFBIG;
            return false;
        }
        content->append(buf, static_cast<size_t>(n));
    }
}

bool readRegularFile(const std::string &path, std::string *content, std::string *why, int *error,
                     size_t maxBytes, Opens opens) {
    auto fail = [&](int err, const std::string &reason) {
        if (why) *why = reason;
        if (error) *error = err;
        return false;
    };
    std::string reason;
    struct stat st;
    int fd = openRegularFile(path, O_RDONLY, &reason, 0, &st, opens);
    if (fd < 0) return fail(errno, reason);
    const auto tooLarge = [&] { return fail(EFBIG, "is larger than " + std::to_string(maxBytes) + " bytes"); };
    if (static_cast<uintmax_t>(st.st_size) > maxBytes) {
        close(fd);
        return tooLarge();
    }
    const bool read = readOpenFile(fd, content, maxBytes);
    const int err = errno;
    close(fd);
    if (!read) return err == EFBIG ? tooLarge() : fail(err, "cannot be read: " + systemReason(err));
    return true;
}

bool othersMayChange(const std::string &folder) {
    struct stat st;
    if (stat(folder.empty() ? "." : folder.c_str(), &st) != 0) return true;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 || st.st_uid != geteuid();
}

bool hasForeignNames(const std::string &path, const struct stat &st) {
    if (!S_ISREG(st.st_mode) || st.st_nlink <= 1) return false;
    const size_t slash = path.find_last_of('/');
    return othersMayChange(slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash));
}

std::string notTheFoldersOwn(const std::string &path, const struct stat &st, bool toServe) {
    if (!S_ISREG(st.st_mode)) return {};
    const bool oneName = st.st_nlink <= 1, groupReads = (st.st_mode & S_IRGRP) != 0;
    if (oneName && (!toServe || groupReads || st.st_uid != geteuid())) return {};
    const size_t slash = path.find_last_of('/');
    if (!othersMayChange(slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash))) return {};
    if (!oneName)
        return "has more than one name (a hard link), which is never trusted: only a file of one name is read or "
               "written there";
    return "is a file of this account's that its group may not read, which is never trusted there: a private file "
           "of its own is never served from a folder other accounts change";
}

bool isOlderStamp(const std::string &path, const struct stat &st, uid_t account) {
    constexpr off_t kStampBytes = 19;
    constexpr std::string_view kStampExtension = ".dte";
    return S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == account && (st.st_mode & S_IRGRP) == 0 &&
           st.st_size == kStampBytes && path.size() > kStampExtension.size() &&
           strcasecmp(path.c_str() + path.size() - kStampExtension.size(), kStampExtension.data()) == 0;
}

int createBeside(const std::string &path, const FileSharing &sharing, const struct stat *model, std::string *name,
                 std::string *why) {
    auto fail = [&](const std::string &reason) {
        if (why) *why = reason;
        return -1;
    };
    const bool exact = (sharing.mode & 07) == 0;
    Shape shape;
    if (!sharing.groupOf.empty()) {
        struct stat folder;
        if (stat(sharing.groupOf.c_str(), &folder) != 0)
            return fail("the group of " + sharing.groupOf + " cannot be read: " + systemReason(errno));
        shape.sharedGroup = folder.st_gid;
    }
    if (model) {
        shape.owner = model->st_uid;
        shape.group = model->st_gid;
        shape.mode = static_cast<mode_t>(model->st_mode & 0777);
        if (exact) shape.mode &= static_cast<mode_t>(sharing.mode);
    } else {
        shape.group = shape.sharedGroup;
        shape.mode = static_cast<mode_t>(sharing.mode);
        shape.setMode = exact;
    }
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        *name = path + "." + std::to_string(getpid()) + "." + std::to_string(tempCounter++) + ".tmp~";
        fd = open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, shape.setMode ? 0600 : shape.mode);
        if (fd < 0 && (errno != EEXIST || attempt >= 100)) return fail("cannot be written: " + systemReason(errno));
    }
    if (std::string reason = giveShape(fd, shape); !reason.empty()) {
        close(fd);
        unlink(name->c_str());
        return fail(reason);
    }
    return fd;
}

bool writeFileAtomic(const std::string &path, std::string_view content, const FileSharing &sharing,
                     std::string *error, Replaces replaces) {
    auto fail = [&](const std::string &why) {
        if (error) *error = why;
        return false;
    };
    // The file there is opened, not just looked at: what it is and that it
    // can be read come from the same file.
    std::string why;
    struct stat st;
    bool there = false;
    // A private file of this account's where the folder's files are served
    // from is replaced as a name without a file, as a hard link is: the
    // replacement takes a new file's shape, never the private one's.
    if (int old = openRegularFile(path, O_RDONLY, &why, 0, nullptr, Opens::kToServe); old >= 0) {
        there = fstat(old, &st) == 0;
        const int err = errno;
        close(old);
        if (!there) return fail("cannot be read: " + systemReason(err));
    } else if (errno != ENOENT && errno != EMLINK && replaces == Replaces::kReadableFile) {
        // A hard link is replaced as a name without a file: the rename
        // puts a file of its own there and leaves what the link shares its
        // inode with, and that file's owner and mode, alone.
        return fail(why);
    }
    std::string tmp;
    int fd = createBeside(path, sharing, there ? &st : nullptr, &tmp, &why);
    if (fd < 0) return fail(why);
    auto drop = [&](const std::string &reason) {
        close(fd);
        unlink(tmp.c_str());
        return fail(reason);
    };
    if (!writeAllAt(fd, content.data(), content.size(), 0)) return drop("cannot be written: " + systemReason(errno));
    if (fdatasync(fd) != 0) return drop("cannot be written: " + systemReason(errno));
    if (close(fd) != 0) {
        unlink(tmp.c_str());
        return fail("cannot be written: " + systemReason(errno));
    }
    if (rename(tmp.c_str(), path.c_str()) != 0) {
        int err = errno;
        unlink(tmp.c_str());
        return fail("cannot be replaced: " + systemReason(err));
    }
    return true;
}

bool writeFileAtomic(const std::string &path, std::string_view content, unsigned mode) {
    return writeFileAtomic(path, content, FileSharing{mode, {}}, nullptr);
}

bool readFile(const std::string &path, std::string *content, int *error) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = errno;
        return false;
    }
    const bool read = readOpenFile(fd, content);
    const int err = errno;
    close(fd);
    if (!read && error) *error = err;
    return read;
}

}  // namespace cv
