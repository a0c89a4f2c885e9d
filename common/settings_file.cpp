#include "common/settings_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/crc32.h"
#include "platform/file_io.h"

namespace cv {
namespace {

constexpr char kMagic[4] = {'C', 'V', 'J', '1'};
constexpr size_t kHeaderSize = 12;
// A writer that finds the file replaced under it (by a program that renames
// over it) opens it again; this many times at most.
constexpr int kReopenAttempts = 100;

std::string reason(int err) { return std::strerror(err); }

void putU32(char *at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
uint32_t getU32(const char *at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(at[i])) << (8 * i);
    return v;
}

std::string heldText(int waitMs) {
    if (waitMs <= 0) return "is held by another program just now";
    return "is held by another program: its lock was not given up within " + settingsLockWaitText(waitMs);
}

// Refuses a file larger than any settings file or journal is: empty, or
// why (without the file's name).
std::string oversized(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return "cannot be read: " + reason(errno);
    if (st.st_size <= kMaxSettingsFileBytes) return {};
    return "is " + std::to_string(static_cast<long long>(st.st_size)) + " bytes long, more than any settings file (" +
           std::to_string(kMaxSettingsFileBytes) + " bytes at most): it is refused unread";
}

// The whole of fd's file; false with errno.
bool readWhole(int fd, std::string *out) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    if (st.st_size > kMaxSettingsFileBytes) {  // told by oversized() before
        errno = EFBIG;
        return false;
    }
    out->assign(static_cast<size_t>(st.st_size), '\0');
    const size_t got = readUpToAt(fd, out->data(), out->size(), 0);
    if (got != out->size()) {
        if (errno == 0) errno = EIO;
        return false;
    }
    return true;
}

// The content of a pending journal: nullopt for none (missing, empty or
// torn); false with *why when one there cannot be read.
bool pendingJournal(int jfd, std::optional<std::string> *content) {
    content->reset();
    std::string bytes;
    if (!readWhole(jfd, &bytes)) return false;
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, 4) != 0) return true;
    const uint32_t length = getU32(bytes.data() + 4);
    if (bytes.size() - kHeaderSize != length) return true;
    std::string text = bytes.substr(kHeaderSize);
    if (crc32(text) != getU32(bytes.data() + 8)) return true;
    *content = std::move(text);
    return true;
}

bool syncedTruncate(int fd, off_t size) { return ftruncate(fd, size) == 0 && fdatasync(fd) == 0; }

// Overwrites fd's file with text in place and syncs it.
bool overwrite(int fd, const std::string &text) {
    return writeAllAt(fd, text.data(), text.size(), 0) && syncedTruncate(fd, static_cast<off_t>(text.size()));
}

bool writeJournal(int jfd, const std::string &text) {
    std::string bytes(kHeaderSize, '\0');
    std::memcpy(bytes.data(), kMagic, 4);
    putU32(bytes.data() + 4, static_cast<uint32_t>(text.size()));
    putU32(bytes.data() + 8, crc32(text));
    bytes += text;
    return writeAllAt(jfd, bytes.data(), bytes.size(), 0) && syncedTruncate(jfd, static_cast<off_t>(bytes.size()));
}

// Puts the file tmp at path unless something is there already: renamed
// there, so that the file never has two names (a reader in a folder others
// may change refuses a file with two: platform/paths.h notTheFoldersOwn);
// linked and its own name removed where the file system cannot rename so.
bool putUnlessThere(const std::string &tmp, const std::string &path) {
    if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    return link(tmp.c_str(), path.c_str()) == 0;
}

// Makes path whole under a name of its own and puts it there; true also
// when another made it meanwhile (*made false then).
bool makeWhole(const std::string &path, const FileSharing &sharing, const struct stat *model, const std::string &text,
               bool *made, std::string *why) {
    std::string tmp;
    int fd = createBeside(path, sharing, model, &tmp, why);
    if (fd < 0) return false;
    bool ok = writeAllAt(fd, text.data(), text.size(), 0) && fdatasync(fd) == 0;
    int err = errno;
    ok = close(fd) == 0 && ok;
    if (ok) {
        *made = putUnlessThere(tmp, path);
        err = errno;
        ok = *made || err == EEXIST;
    }
    unlink(tmp.c_str());
    if (!ok && why) *why = "cannot be written: " + reason(err);
    return ok;
}

// The journal of the locked file fd (made with the file's owner, group and
// mode when missing), open for writing; -1 with *why.
int openJournal(const std::string &path, const FileSharing &sharing, const struct stat &file, std::string *why) {
    const std::string journal = journalPath(path);
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string failure;
        int jfd = openRegularFile(journal, O_RDWR, &failure);
        if (jfd >= 0) return jfd;
        if (errno != ENOENT) {
            *why = "its journal " + journal + " " + failure;
            return -1;
        }
        bool made = false;
        if (!makeWhole(journal, sharing, &file, "", &made, &failure)) {
            *why = "its journal " + journal + " cannot be made: " + failure;
            return -1;
        }
    }
    *why = "its journal " + journal + " cannot be opened";
    return -1;
}

}  // namespace

int settingsLockWaitMs() {
    const char *text = std::getenv("CORVANTA_SETTINGS_LOCK_WAIT_MS");
    if (!text || !*text) return kSettingsLockWaitMs;
    char *end = nullptr;
    const long ms = std::strtol(text, &end, 10);
    return *end == 0 && ms >= 1 && ms <= 600000 ? static_cast<int>(ms) : kSettingsLockWaitMs;
}

std::string settingsLockWaitText(int waitMs) {
    if (waitMs % 1000 == 0) return std::to_string(waitMs / 1000) + " s";
    std::string tenths = std::to_string((waitMs + 50) / 100);
    if (tenths.size() < 2) tenths.insert(0, 1, '0');
    return tenths.substr(0, tenths.size() - 1) + "." + tenths.back() + " s";
}

std::string journalPath(const std::string &path) { return path + ".journal"; }

SettingsRead readSettingsFile(const std::string &path, std::string *text, std::string *why) {
    return readSettingsFile(path, text, why, settingsLockWaitMs());
}

SettingsRead readSettingsFile(const std::string &path, std::string *text, std::string *why, int waitMs) {
    text->clear();
    int fd = openRegularFile(path, O_RDONLY, why);
    if (fd < 0) return errno == ENOENT ? SettingsRead::kMissing : SettingsRead::kFailed;
    auto fail = [&](const std::string &reasonText) {
        close(fd);
        *why = reasonText;
        return SettingsRead::kFailed;
    };
    if (std::string refused = oversized(fd); !refused.empty()) return fail(refused);
    if (!flockWait(fd, LOCK_SH, waitMs)) return fail(heldText(waitMs));
    // An empty or missing journal is the common case, told without reading
    // it (a reader need not be able to open it then).
    const std::string journal = journalPath(path);
    struct stat js;
    std::optional<std::string> pending;
    if (stat(journal.c_str(), &js) == 0 && js.st_size > 0) {
        std::string failure;
        int jfd = openRegularFile(journal, O_RDONLY, &failure);
        if (jfd < 0) return fail("has a journal " + journal + " that " + failure);
        if (std::string refused = oversized(jfd); !refused.empty()) {
            close(jfd);
            return fail("has a journal " + journal + " that " + refused);
        }
        const bool read = pendingJournal(jfd, &pending);
        const int err = errno;
        close(jfd);
        if (!read) return fail("has a journal " + journal + " that cannot be read: " + reason(err));
    }
    if (pending) {
        *text = std::move(*pending);
    } else if (!readWhole(fd, text)) {
        return fail("cannot be read: " + reason(errno));
    }
    close(fd);
    return SettingsRead::kRead;
}

bool updateSettingsFile(const std::string &path, const FileSharing &sharing, const SettingsChange &change,
                        std::string *why) {
    for (int attempt = 0; attempt < kReopenAttempts; ++attempt) {
        int fd = openRegularFile(path, O_RDWR, why);
        if (fd < 0) {
            if (errno != ENOENT) return false;
            std::optional<std::string> next = change("", false);
            if (!next) return true;
            bool made = false;
            if (!makeWhole(path, sharing, nullptr, *next, &made, why)) return false;
            if (made) return true;
            continue;  // another writer made it first: change what it wrote
        }
        auto fail = [&](const std::string &reasonText, int jfd = -1) {
            if (jfd >= 0) close(jfd);
            close(fd);
            *why = reasonText;
            return false;
        };
        if (std::string refused = oversized(fd); !refused.empty()) return fail(refused);
        if (!flockWait(fd, LOCK_EX, settingsLockWaitMs())) return fail(heldText(settingsLockWaitMs()));
        // A program that renames over the file leaves this one unlinked:
        // its lock guards nothing any more.
        if (!stillLinked(fd, path)) {
            close(fd);
            continue;
        }
        struct stat st;
        if (fstat(fd, &st) != 0) return fail("cannot be read: " + reason(errno));
        std::string failure;
        const int jfd = openJournal(path, sharing, st, &failure);
        if (jfd < 0) return fail("cannot be rewritten safely: " + failure);
        if (std::string refused = oversized(jfd); !refused.empty())
            return fail("has a journal " + journalPath(path) + " that " + refused, jfd);
        std::optional<std::string> pending;
        if (!pendingJournal(jfd, &pending))
            return fail("has a journal " + journalPath(path) + " that cannot be read: " + reason(errno), jfd);
        std::string current;
        if (pending) {
            // A writer ended before it was done: its text is the file's.
            if (!overwrite(fd, *pending) || !syncedTruncate(jfd, 0))
                return fail("cannot be written: " + reason(errno), jfd);
            current = std::move(*pending);
        } else if (!readWhole(fd, &current)) {
            return fail("cannot be read: " + reason(errno), jfd);
        }
        std::optional<std::string> next = change(current, true);
        if (!next) {
            close(jfd);
            close(fd);
            return true;
        }
        // A file that holds a secret never becomes readable by more than
        // the sharing allows.
        if ((sharing.mode & 07) == 0) {
            const mode_t narrowed = st.st_mode & sharing.mode & 0777;
            if ((st.st_mode & 0777) != narrowed && (fchmod(fd, narrowed) != 0 || fchmod(jfd, narrowed) != 0))
                return fail("its mode cannot be narrowed: " + reason(errno), jfd);
        }
        if (!writeJournal(jfd, *next)) {
            const int err = errno;
            syncedTruncate(jfd, 0);  // a journal not known whole must not be taken for one
            return fail("cannot be written: " + reason(err), jfd);
        }
        // From here the new text is the file's: were the steps below cut
        // short, every reader and the next writer take it from the journal.
        if (overwrite(fd, *next)) syncedTruncate(jfd, 0);
        const bool landed = stillLinked(fd, path);
        close(jfd);
        close(fd);
        if (!landed) {
            *why = "was replaced by another program while it was written";
            return false;
        }
        return true;
    }
    *why = "was replaced by other programs again and again while it was to be written";
    return false;
}

std::vector<std::string> settleSharedFile(const std::string &path, const FileSharing &sharing) {
    std::vector<std::string> problems;
    struct stat folder;
    if (stat(sharing.groupOf.c_str(), &folder) != 0) {
        problems.push_back(path + " could not be shared: the group of " + sharing.groupOf +
                           " cannot be read: " + reason(errno));
        return problems;
    }
    for (const std::string &target : {path, journalPath(path)}) {
        std::string why;
        int fd = openRegularFile(target, O_RDONLY, &why);
        if (fd < 0 && errno == ENOENT) {
            bool made = false;
            if (makeWhole(target, sharing, nullptr, "", &made, &why)) fd = openRegularFile(target, O_RDONLY, &why);
        }
        if (fd < 0) {
            problems.push_back(target + " " + why);
            continue;
        }
        struct stat st;
        if (fstat(fd, &st) != 0) {
            problems.push_back(target + " cannot be read: " + reason(errno));
            close(fd);
            continue;
        }
        bool grouped = st.st_gid == folder.st_gid;
        if (!grouped) {
            grouped = fchown(fd, static_cast<uid_t>(-1), folder.st_gid) == 0;
            if (!grouped)
                problems.push_back(target + " could not be given the data folder's group: " + reason(errno));
        }
        const mode_t mode = grouped ? sharing.mode : st.st_mode & sharing.mode & 0777;
        if ((st.st_mode & 0777) != mode && fchmod(fd, mode) != 0)
            problems.push_back(target + " could not be made " +
                               (grouped ? "readable and writable by the data folder's group alone"
                                        : "unreadable by others") +
                               ": " + reason(errno));
        close(fd);
    }
    return problems;
}

}  // namespace cv
