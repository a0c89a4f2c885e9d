#include "library/storage/user_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <functional>
#include <thread>

#include "common/cipher.h"
#include "library/storage/user_file_cache.h"
#include "library/storage/wait_gate.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace cv {
namespace {

struct FieldPlace {
    size_t offset, size;
};

// The record text follows the struct field by field.
constexpr FieldPlace kFields[] = {
    {offsetof(UserRecStruct, UserID), 11},      {offsetof(UserRecStruct, Paswrd), 11},
    {offsetof(UserRecStruct, LastName), 15},    {offsetof(UserRecStruct, FirstName), 13},
    {offsetof(UserRecStruct, MiddleInitial), 2}, {offsetof(UserRecStruct, UniqueID), 13},
    {offsetof(UserRecStruct, SecLevel), 2},     {offsetof(UserRecStruct, StartDate), 9},
    {offsetof(UserRecStruct, ChangeDate), 9},   {offsetof(UserRecStruct, Memo), 55},
    {offsetof(UserRecStruct, PassChgDate), 9},  {offsetof(UserRecStruct, OldPaswrds), 133},
    {offsetof(UserRecStruct, CustMenuSet), 128},
};

std::atomic<int> gAttempts{250};
std::atomic<int> gWaitMs{100};

}  // namespace

void setUserFileRetryForTesting(UserFileRetry retry) {
    gAttempts = retry.attempts;
    gWaitMs = retry.waitMs;
}

UserFileRetry userFileRetry() { return {gAttempts.load(), gWaitMs.load()}; }

void setUserFileWaitMs(int waitMs) {
    const int pause = std::max(1, gWaitMs.load());
    gAttempts = waitMs < 0 ? UserFileRetry{}.attempts : waitMs / pause + 1;
}

std::string fieldText(const char *field, size_t size) {
    if (size == 0) return std::string();
    return std::string(field, strnlen(field, size - 1));
}

void setField(char *field, size_t size, std::string_view text) {
    if (size == 0) return;
    size_t n = std::min(text.size(), size - 1);
    // Text ends at its first NUL, as it would in the C record.
    size_t nul = text.find('\0');
    if (nul != std::string_view::npos) n = std::min(n, nul);
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), n);
}

std::string userRecordText(const UserRecStruct &user) {
    const char *base = reinterpret_cast<const char *>(&user);
    std::string text;
    text.reserve(kUserRecordSize);
    for (const FieldPlace &f : kFields) {
        std::string v = fieldText(base + f.offset, f.size);
        v.resize(f.size, ' ');
        text += v;
    }
    return text;
}

void userRecordFromText(std::string_view text, UserRecStruct *user) {
    std::memset(user, 0, sizeof *user);
    char *base = reinterpret_cast<char *>(user);
    size_t at = 0;
    for (const FieldPlace &f : kFields) {
        std::string_view v = at < text.size() ? text.substr(at, f.size - 1) : std::string_view();
        while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
        setField(base + f.offset, f.size, v);
        at += f.size;
    }
}

std::string encodeUserLine(const UserRecStruct &user) {
    std::string key = newCipherKey();
    return key + encrypt(key, userRecordText(user)) + "\r\n";
}

bool decodeUserLine(std::string_view line, UserRecStruct *user) {
    if (line.size() < kUserLineSize) return false;
    userRecordFromText(decrypt(line.substr(0, 2), line.substr(2, kUserRecordSize)), user);
    return true;
}

std::string userFilePath(const std::string &folder) { return resolvePath(folder, kUserFileName); }

namespace {

// Every open of the users file: through the one open rule (platform/paths.h
// openRegularFile), so a link in its place is never followed, nor a pipe
// waited on (a look-up blocked there would hold every log-in and every
// request with a session): only a regular file holds users.  -1 with errno.
int openUsers(const std::string &path, int flags) { return openRegularFile(path, flags, nullptr, 0600); }

// Takes the flock on fd: at once, or else waiting for another process's
// hold (attempts and pause: userFileRetry) off the host's lock.  `instead`,
// asked after each pause, ends the wait without the lock when it is true.
bool holdFile(int fd, int op, const std::function<bool()> &instead = nullptr) {
    if (flock(fd, op | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    // Only this descriptor is ours meanwhile: the host may let other calls
    // into the library while this one waits.
    WaitGate wait("");
    const UserFileRetry retry = userFileRetry();
    for (int attempt = 2; attempt <= retry.attempts; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(retry.waitMs));
        if (flock(fd, op | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        if (instead && instead()) return false;
    }
    return false;
}

}  // namespace

std::unique_ptr<UserFile> UserFile::open(const std::string &folder, Access access, bool create) {
    std::string path = userFilePath(folder);
    int flags = (access == Access::kWrite ? O_RDWR : O_RDONLY) | O_NOCTTY;
    if (access == Access::kWrite && create) flags |= O_CREAT;
    int fd = openUsers(path, flags);
    if (fd < 0) return nullptr;
    // Readers share; a writer holds the file alone.  Any holder blocks a
    // writer, so a change always sees the latest lines.
    if (holdFile(fd, access == Access::kWrite ? LOCK_EX : LOCK_SH))
        return std::unique_ptr<UserFile>(new UserFile(fd, path));
    ::close(fd);
    return nullptr;
}

std::unique_ptr<UserFile> UserFile::openToFind(const std::string &folder) {
    std::string path = userFilePath(folder);
    int fd = openUsers(path, O_RDONLY | O_NOCTTY);
    if (fd < 0) return nullptr;
    if (flock(fd, LOCK_SH | LOCK_NB) == 0) return std::unique_ptr<UserFile>(new UserFile(fd, path));
    // Another process holds it: the file as last read whole, as soon as
    // that is settled (at once, or once the margin after a write has
    // passed: user_file_cache.h), or the file itself once it is let go.
    std::shared_ptr<const UsersOnFile> asLastRead;
    if (errno == EWOULDBLOCK) asLastRead = settledUsersOnFile(path, fd);
    if (!asLastRead && holdFile(fd, LOCK_SH, [&] { return (asLastRead = settledUsersOnFile(path, fd)) != nullptr; }))
        return std::unique_ptr<UserFile>(new UserFile(fd, path));
    if (asLastRead) return std::unique_ptr<UserFile>(new UserFile(fd, path, std::move(asLastRead)));
    ::close(fd);
    return nullptr;
}

bool userFileMissing(const std::string &folder) {
    // Missing only when nothing is there: a link (even to nothing), a pipe
    // or a folder in its place is a users file that cannot be read.
    const int fd = openUsers(userFilePath(folder), O_RDONLY | O_NOCTTY);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno == ENOENT;
}

std::shared_ptr<const UsersOnFile> UserFile::users() const {
    return asLastRead_ ? asLastRead_ : usersOnFile(path_, fd_);
}

UserFile::~UserFile() {
    if (fd_ >= 0) ::close(fd_);  // also releases the flock
}

int UserFile::count() const {
    struct stat st;
    // Anything but a regular file in its place holds no user we can count.
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<int>(static_cast<size_t>(st.st_size) / kUserLineSize);
}

bool UserFile::read(int index, UserRecStruct *user) const {
    std::memset(user, 0, sizeof *user);
    auto users = this->users();
    if (!users || index < 0 || static_cast<size_t>(index) >= users->records.size()) return false;
    *user = users->records[static_cast<size_t>(index)];
    return true;
}

int UserFile::find(std::string_view userId, UserRecStruct *user) const {
    auto users = this->users();
    const int index = users ? users->find(userId) : -1;
    if (index >= 0 && user) *user = users->records[static_cast<size_t>(index)];
    return index;
}

bool UserFile::write(int index, const UserRecStruct &user) {
    int n = count();
    if (index < 0 || index > n) return false;
    off_t at = static_cast<off_t>(index) * static_cast<off_t>(kUserLineSize);
    std::string line = encodeUserLine(user);
    if (index == n) {
        struct stat st;
        if (fstat(fd_, &st) != 0) return false;
        if (writeAllAt(fd_, line.data(), line.size(), at) && fdatasync(fd_) == 0) return true;
        // Give the file back its old end: no partial line stays behind.
        if (ftruncate(fd_, st.st_size) != 0) return false;
        return false;
    }
    char old[kUserLineSize];
    if (!readAllAt(fd_, old, sizeof old, at)) return false;
    if (writeAllAt(fd_, line.data(), line.size(), at) && fdatasync(fd_) == 0) return true;
    if (!writeAllAt(fd_, old, sizeof old, at)) return false;
    return false;
}

}  // namespace cv
