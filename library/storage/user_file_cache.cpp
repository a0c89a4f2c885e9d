#include "library/storage/user_file_cache.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "common/cipher.h"
#include "library/storage/user_file.h"
#include "platform/file_io.h"

namespace cv {
namespace {

constexpr size_t kFoldersKept = 4;

long long nanoseconds(const timespec &t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    long long modified = 0, changed = 0;
    bool operator==(const FileIdentity &) const = default;
};

FileIdentity identityOf(const struct stat &st) {
    return {st.st_dev, st.st_ino, st.st_size, nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

struct Snapshot {
    std::string path;
    FileIdentity identity;
    // True when every later write must show in the identity (see the header).
    bool settled = false;
    CipherTables tables;
    std::string bytes;  // the whole lines the records were decoded from
    std::shared_ptr<const UsersOnFile> users;
    unsigned long lastUse = 0;
};

std::atomic<long long> gClockOffsetNs{0};

std::mutex gMutex;
std::vector<Snapshot> gSnapshots;  // under gMutex
unsigned long gUses = 0;           // under gMutex

Snapshot &snapshotFor(const std::string &path) {
    for (Snapshot &s : gSnapshots)
        if (s.path == path) return s;
    if (gSnapshots.size() >= kFoldersKept) {
        auto oldest = std::min_element(gSnapshots.begin(), gSnapshots.end(),
                                       [](const Snapshot &a, const Snapshot &b) { return a.lastUse < b.lastUse; });
        gSnapshots.erase(oldest);
    }
    gSnapshots.push_back(Snapshot{});
    gSnapshots.back().path = path;
    return gSnapshots.back();
}

// The users of bytes (whole lines), reusing the records of the lines that
// are the same in `was` (decoded under the same tables).
std::shared_ptr<const UsersOnFile> decodeLines(const std::string &bytes, const Snapshot *was) {
    auto users = std::make_shared<UsersOnFile>();
    const size_t lines = bytes.size() / kUserLineSize;
    users->records.resize(lines);
    users->firstLine.reserve(lines);
    const size_t reusable = was && was->users ? std::min(lines, was->users->records.size()) : 0;
    for (size_t i = 0; i < lines; ++i) {
        const std::string_view line(bytes.data() + i * kUserLineSize, kUserLineSize);
        if (i < reusable && line == std::string_view(was->bytes).substr(i * kUserLineSize, kUserLineSize))
            users->records[i] = was->users->records[i];
        else
            decodeUserLine(line, &users->records[i]);
        users->firstLine.try_emplace(CV_FIELD(users->records[i], UserID), static_cast<int>(i));
    }
    return users;
}

}  // namespace

void setUsersClockOffsetForTesting(long long offsetNs) { gClockOffsetNs = offsetNs; }

int UsersOnFile::find(std::string_view userId) const {
    auto it = firstLine.find(std::string(userId));
    return it == firstLine.end() ? -1 : it->second;
}

std::shared_ptr<const UsersOnFile> usersOnFile(const std::string &path, int fd) {
    // Taken before the file is looked at: a write after this moment bears a
    // time no earlier than it, less the clock's granularity.
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct stat st;
    if (fstat(fd, &st) != 0) return nullptr;
    const FileIdentity identity = identityOf(st);

    std::lock_guard<std::mutex> lock(gMutex);
    Snapshot &snap = snapshotFor(path);
    snap.lastUse = ++gUses;
    const bool sameTables = snap.users && snap.tables.t == cipherTables().t;
    if (sameTables && snap.settled && snap.identity == identity) return snap.users;

    std::string bytes(static_cast<size_t>(st.st_size) / kUserLineSize * kUserLineSize, '\0');
    if (!readAllAt(fd, bytes.data(), bytes.size(), 0)) {
        snap.users.reset();
        return nullptr;
    }
    if (!sameTables || bytes != snap.bytes) {
        snap.users = decodeLines(bytes, sameTables ? &snap : nullptr);
        snap.bytes = std::move(bytes);
        snap.tables = cipherTables();
    }
    snap.identity = identity;
    const long long before = nanoseconds(now) + gClockOffsetNs - kSettledMarginNs;
    snap.settled = identity.modified < before && identity.changed < before;
    return snap.users;
}

std::shared_ptr<const UsersOnFile> settledUsersOnFile(const std::string &path, int fd) {
    // Taken before the file is looked at, as usersOnFile takes it.
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct stat st;
    if (fstat(fd, &st) != 0) return nullptr;
    const FileIdentity identity = identityOf(st);
    std::lock_guard<std::mutex> lock(gMutex);
    for (Snapshot &snap : gSnapshots) {
        if (snap.path != path) continue;
        const bool sameTables = snap.users && snap.tables.t == cipherTables().t;
        if (!sameTables || !(snap.identity == identity)) return nullptr;
        if (!snap.settled) {
            // Read just after a write: a write since, in the same tick of the
            // file system's clock, may have left the times as they were.
            // Once they lie kSettledMargin behind now, any write from now on
            // bears a later time, so the bytes read now, unchanged while they
            // are read and the same as the snapshot's, settle it.
            const long long before = nanoseconds(now) + gClockOffsetNs - kSettledMarginNs;
            if (!(identity.modified < before && identity.changed < before)) return nullptr;
            std::string bytes(snap.bytes.size(), '\0');
            struct stat after;
            if (!readAllAt(fd, bytes.data(), bytes.size(), 0) || bytes != snap.bytes || fstat(fd, &after) != 0 ||
                !(identityOf(after) == identity))
                return nullptr;
            snap.settled = true;
        }
        snap.lastUse = ++gUses;
        return snap.users;
    }
    return nullptr;
}

}  // namespace cv
