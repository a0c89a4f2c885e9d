#pragma once
// The user file "Config/paswrd.dat": one line per user, in the order of
// creation, never removed, never moved.
//
//   line n (n from 0) at byte n * 414:
//     0    2    cipher key (two characters 32..126, fresh for every write)
//     2  410    the record text enciphered under that key
//   412    2    CR LF
//
//   record text: the 13 fields of UserRecStruct in order, each padded on the
//   right with blanks to its full size (11 11 15 13 2 13 2 9 9 55 9 133 128);
//   a field reads back as its first size - 1 characters without trailing
//   blanks.
//
// Every open of the file, the look-ups' too, goes through the one open rule
// (platform/paths.h openRegularFile): a link in its place is never
// followed, nor a pipe waited on; anything but a regular file there is a
// users file that cannot be read (218), never a missing one.
//
// Whole lines only count: a shorter tail left by a torn write is not a
// user, and the next append overwrites it.  Every access holds the file
// with flock: exclusive for writing, shared for reading, retrying a bounded
// number of times while another process holds it.  That wait holds nothing
// of the library's (only its own descriptor), so it runs in a WaitGate: a
// host that serialises its calls lets others go on meanwhile.  Reads and
// finds are served from the decoded file kept between calls
// (user_file_cache.h), checked against the file on each use; a lookup
// (openToFind) while another process holds the file reads it as last read
// whole, when it has not changed since, without waiting (or, read just
// after a write, once the margin after it has passed).
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "library/interface/public/cv_users.h"

namespace cv {

struct UsersOnFile;

constexpr size_t kUserRecordSize = 410;
constexpr size_t kUserLineSize = 414;
constexpr const char *kUserFileName = "paswrd.dat";

// Attempts and pause of an open while another process holds the file (250 x
// 100 ms unless the host sets a shorter wait; tests shorten them).
struct UserFileRetry {
    int attempts = 250;
    int waitMs = 100;
};
void setUserFileRetryForTesting(UserFileRetry retry);
UserFileRetry userFileRetry();
// The host's bound on that wait (CVSetUserFileWait): attempts at the pause
// that fit in waitMs, at least one; less than 0: the 25 s of old.
void setUserFileWaitMs(int waitMs);

// Field access that never runs past a field, even one lacking its NUL.
std::string fieldText(const char *field, size_t size);
void setField(char *field, size_t size, std::string_view text);
#define CV_FIELD(rec, name) ::cv::fieldText((rec).name, sizeof((rec).name))
#define CV_SET_FIELD(rec, name, text) ::cv::setField((rec).name, sizeof((rec).name), (text))

// The 410-character record text and its reading.
std::string userRecordText(const UserRecStruct &user);
void userRecordFromText(std::string_view text, UserRecStruct *user);
// A whole 414-byte line under a fresh key, and back.
std::string encodeUserLine(const UserRecStruct &user);
bool decodeUserLine(std::string_view line, UserRecStruct *user);

// One open of the user file, held until destruction.
class UserFile {
public:
    enum class Access { kRead, kWrite };
    ~UserFile();
    UserFile(const UserFile &) = delete;
    UserFile &operator=(const UserFile &) = delete;

    // Opens folder's "paswrd.dat" (created when kWrite and create).  nullptr
    // when the file is missing or stays held by another process past the
    // retries.
    static std::unique_ptr<UserFile> open(const std::string &folder, Access access, bool create = false);
    // For finding users: open(kRead), except that while another process
    // holds the file, one that has not changed since it was last read whole
    // is read as it was then (settledUsersOnFile): at once, or, read just
    // after a write, as soon as the margin after it has passed, within the
    // wait.  Such a handle holds no lock.
    static std::unique_ptr<UserFile> openToFind(const std::string &folder);

    // Number of whole lines; -1 when the file's size cannot be had or it is
    // no regular file.
    int count() const;
    bool read(int index, UserRecStruct *user) const;
    // Index of the first user with exactly that ID (out: the record), or -1.
    int find(std::string_view userId, UserRecStruct *user = nullptr) const;
    // Writes line index (0 <= index <= count(); count() appends).  On failure
    // the line's old content (or the old end of the file) is put back.
    bool write(int index, const UserRecStruct &user);

private:
    UserFile(int fd, std::string path, std::shared_ptr<const UsersOnFile> asLastRead = nullptr)
        : fd_(fd), path_(std::move(path)), asLastRead_(std::move(asLastRead)) {}
    // The users as read now, or as last read whole (openToFind).
    std::shared_ptr<const UsersOnFile> users() const;
    int fd_;
    std::string path_;
    std::shared_ptr<const UsersOnFile> asLastRead_;
};

// Whether a user file that could not be opened is there at all: 137/136
// (no users) for a missing one, 218 for one there that could not be read
// (held past the wait, no descriptor, not a file).
bool userFileMissing(const std::string &folder);

// The user file's path in folder (case-insensitive name).
std::string userFilePath(const std::string &folder);

}  // namespace cv
