#include "library/storage/stamps.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

int writeStamp(const std::string &path, const std::string &bytes19, bool sync = true) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0664);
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

}  // namespace

std::string stampPath(const std::string &folder, const std::string &fileName) {
    std::string name = fileName.substr(0, fileName.find('.'));
    return joinPath(toSlashes(folder), resolveName(toSlashes(folder), name + ".dte"));
}

int setFileStamp(const std::string &folder, const std::string &fileName, bool sync) {
    return writeStamp(stampPath(folder, fileName), nowStamp(), sync);
}

void syncFileStamp(const std::string &folder, const std::string &fileName) {
    int fd = ::open(stampPath(folder, fileName).c_str(), O_RDONLY | O_CLOEXEC);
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
    std::string path = stampPath(folder, fileName);
    if (!fileExists(path)) return kNoStamp;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return kStampOpenFailed;
    if (lseek(fd, 0, SEEK_SET) != 0) {
        close(fd);
        return kStampSeekFailed;
    }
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
    if (stat(path.c_str(), &st) != 0 || st.st_size < static_cast<off_t>(kStampBytes)) {
        if (writeStamp(path, nowStamp(), false) != kOk) return false;
    }
    fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) return false;
    void *m = mmap(nullptr, kStampBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (m == MAP_FAILED) {
        close(fd_);
        fd_ = -1;
        return false;
    }
    map_ = static_cast<char *>(m);
    return true;
}

int MappedStamp::set() {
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
