#include "library/storage/stamps.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <strings.h>
#include <chrono>
#include <cstdio>
#include <thread>

#include "library/storage/result_codes.h"
#include "platform/clock.h"
#include "platform/paths.h"

namespace cv {
namespace {

// Locks bytes 0-1 of the stamp file, 100 tries 100 ms apart.
bool lockStamp(int fd, short type) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        struct flock fl {};
        fl.l_type = type;
        fl.l_whence = SEEK_SET;
        fl.l_start = 0;
        fl.l_len = 2;
        if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

void unlockStamp(int fd) {
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 2;
    fcntl(fd, F_OFD_SETLK, &fl);
}

// Where another account may change the folder (the format files' folder,
// which the operators' group writes), the stamp goes in as a file of its
// own renamed over the name: whatever an operator put there is replaced,
// a link itself and never what it leads to, a pipe, a file this account
// cannot read (none of them is a stamp, and a stamp's whole content is
// the one written here); only a folder in its place refuses the stamp.
// Nothing is written through what was there.  In a folder only this
// account writes (the tables', where a table keeps its stamp mapped) the
// stamp is written in place, under the writers' lock, in a regular file
// opened without following a link.
// A stamp put in such a folder is its group's to read: the print server
// runs with the umask 077, and a file of its own there that its group may
// not read is never trusted (platform/paths.h notTheFoldersOwn).
constexpr unsigned kSharedStampMode = 0640;

int writeStamp(const std::string &path, const std::string &bytes19, bool sync = true) {
    const std::string folder = path.substr(0, path.find_last_of('/') + 1);
    if (othersMayChange(folder))
        return writeFileAtomic(path, bytes19, FileSharing{kSharedStampMode, folder}, nullptr, Replaces::kAnyFile)
                   ? kOk
                   : kStampSetFailed;
    int fd = openRegularFile(path, O_WRONLY | O_CREAT, nullptr, 0664);
    if (fd < 0) return kStampSetFailed;
    if (!lockStamp(fd, F_WRLCK)) {
        close(fd);
        return kStampSetFailed;
    }
    bool ok = pwrite(fd, bytes19.data(), bytes19.size(), 0) == static_cast<ssize_t>(bytes19.size());
    if (sync) ok = fdatasync(fd) == 0 && ok;
    unlockStamp(fd);
    close(fd);
    return ok ? kOk : kStampSetFailed;
}

// The current local time as the 19 bytes of a stamp.
std::string nowStamp() {
    LocalTime t = localNow();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d%03d\r\n", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, t.ms);
    return std::string(buf, 19);
}

constexpr size_t kStampBytes = 19;

// The stamps the synchronisation compares and sets, by folder: each a
// stamp of a file of the folder with the extension given (the file must be
// there), or of the one name given.
struct SyncedStamps {
    const char *folder;
    const char *extension;
    const char *onlyName;
};
constexpr SyncedStamps kSyncedStamps[] = {
    {"Data", ".tbl", nullptr},    // a table, by its data file
    {"Format", ".fmt", nullptr},  // a format file
    {"Config", nullptr, "paswrd"},  // the users file
};

}  // namespace

std::string syncedStampFolder(const std::string &home, const std::string &folder, const std::string &fileName) {
    if (home.empty() || !isPlainName(fileName)) return {};
    std::string f = toSlashes(folder);
    while (!f.empty() && f.front() == '/') f.erase(0, 1);
    while (!f.empty() && f.back() == '/') f.pop_back();
    const std::string name = fileName.substr(0, fileName.find('.'));
    if (name.empty()) return {};
    for (const SyncedStamps &synced : kSyncedStamps) {
        if (strcasecmp(f.c_str(), synced.folder) != 0) continue;
        const std::string dir = resolvePath(home, f);
        if (!isBelow(home, dir)) return {};
        if (synced.onlyName) return strcasecmp(name.c_str(), synced.onlyName) == 0 ? dir : std::string();
        struct stat st {};
        const std::string file = joinPath(dir, resolveName(dir, name + synced.extension));
        return lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? dir : std::string();
    }
    return {};
}

std::string stampPath(const std::string &folder, const std::string &fileName) {
    std::string name = fileName.substr(0, fileName.find('.'));
    return joinPath(toSlashes(folder), resolveName(toSlashes(folder), name + ".dte"));
}

int setFileStamp(const std::string &folder, const std::string &fileName, bool sync) {
    return writeStamp(stampPath(folder, fileName), nowStamp(), sync);
}

void syncFileStamp(const std::string &folder, const std::string &fileName) {
    int fd = openRegularFile(stampPath(folder, fileName), O_RDONLY, nullptr);
    if (fd < 0) return;
    fdatasync(fd);
    close(fd);
}

int setFileLiteralStamp(const std::string &folder, const std::string &fileName, const std::string &stamp) {
    // The stamp and CR LF, cut to 19 bytes; a shorter stamp leaves zero bytes.
    std::string bytes = (stamp + "\r\n").substr(0, 19);
    bytes.resize(19, '\0');
    return writeStamp(stampPath(folder, fileName), bytes);
}

int getFileStamp(const std::string &folder, const std::string &fileName, std::string *stamp) {
    stamp->clear();
    // Opened once, no link followed, no pipe waited on, a regular file only.
    struct stat st {};
    const std::string path = stampPath(folder, fileName);
    int fd = openRegularFile(path, O_RDONLY, nullptr, 0, &st, Opens::kToServe);
    // An older stamp of this account's (platform/paths.h isOlderStamp) is
    // never served, as no private file of the account's is there: it counts
    // as none, and the synchronisation's next one replaces it by rename.
    if (fd < 0 && errno == EMLINK && isOlderStamp(path, st, geteuid())) return kNoStamp;
    if (fd < 0) return errno == ENOENT ? kNoStamp : kStampOpenFailed;
    char buf[17];
    ssize_t n = pread(fd, buf, sizeof buf, 0);
    close(fd);
    if (n != 17) return kStampReadFailed;
    stamp->assign(buf, 17);
    return kOk;
}

void removeFileStamp(const std::string &folder, const std::string &fileName) {
    unlink(stampPath(folder, fileName).c_str());
}

MappedStamp::MappedStamp(std::string folder, std::string fileName)
    : folder_(std::move(folder)), fileName_(std::move(fileName)) {}

MappedStamp::~MappedStamp() {
    if (map_) munmap(map_, kStampBytes);
    if (fd_ >= 0) close(fd_);
}

// Maps the stamp file, writing it first when it is missing or short.
bool MappedStamp::map() {
    const std::string path = stampPath(folder_, fileName_);
    struct stat st {};
    int fd = openRegularFile(path, O_RDWR, nullptr, 0, &st);
    if (fd < 0 && errno != ENOENT) return false;
    if (fd < 0 || st.st_size < static_cast<off_t>(kStampBytes)) {
        if (fd >= 0) close(fd);
        if (writeStamp(path, nowStamp(), false) != kOk) return false;
        fd = openRegularFile(path, O_RDWR, nullptr, 0, &st);
        if (fd < 0) return false;
        if (st.st_size < static_cast<off_t>(kStampBytes)) {
            close(fd);
            return false;
        }
    }
    void *m = mmap(nullptr, kStampBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (m == MAP_FAILED) {
        close(fd);
        return false;
    }
    fd_ = fd;
    map_ = static_cast<char *>(m);
    return true;
}

int MappedStamp::set() {
    // A stamp replaced meanwhile (a stamp set through a folder another
    // account may change is renamed into place) is mapped anew: the old
    // mapping would stamp a file no name leads to.
    if (map_) {
        struct stat named {}, mapped {};
        if (lstat(stampPath(folder_, fileName_).c_str(), &named) != 0 || fstat(fd_, &mapped) != 0 ||
            named.st_dev != mapped.st_dev || named.st_ino != mapped.st_ino) {
            munmap(map_, kStampBytes);
            close(fd_);
            map_ = nullptr;
            fd_ = -1;
        }
    }
    if (!map_ && !map()) return setFileStamp(folder_, fileName_, false);
    if (!lockStamp(fd_, F_WRLCK)) return kStampSetFailed;
    const std::string text = nowStamp();
    std::memcpy(map_, text.data(), kStampBytes);
    unlockStamp(fd_);
    return kOk;
}

void MappedStamp::sync() {
    if (fd_ >= 0) fdatasync(fd_);
    else syncFileStamp(folder_, fileName_);
}

}  // namespace cv
