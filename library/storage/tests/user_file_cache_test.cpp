// The decoded user file kept between finds: whatever another program (here
// a child process) or another handle does to "paswrd.dat", the next find
// answers as a fresh read of every line would.
#include "library/storage/user_file_cache.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/cipher.h"
#include "library/storage/user_file.h"
#include "platform/file_io.h"
#include "testsupport/test_dirs.h"
#include "testsupport/wait.h"

namespace cv {
namespace {

UserRecStruct user(const std::string &id, const std::string &level = "1", const std::string &memo = "User added") {
    UserRecStruct u;
    std::memset(&u, 0, sizeof u);
    CV_SET_FIELD(u, UserID, id);
    CV_SET_FIELD(u, Paswrd, "$AAAAAAAAA");
    CV_SET_FIELD(u, LastName, "Smith");
    CV_SET_FIELD(u, SecLevel, level);
    CV_SET_FIELD(u, Memo, memo);
    return u;
}

std::string lines(const std::vector<UserRecStruct> &users) {
    std::string text;
    for (const UserRecStruct &u : users) text += encodeUserLine(u);
    return text;
}

// Runs change in a child process, as another program of the data folder
// would change the file; whether it succeeded.
bool inAnotherProcess(const std::function<bool()> &change) {
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) _exit(change() ? 0 : 1);
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What another program does: its own exclusive hold and write.
bool writeLine(const std::string &folder, int index, const UserRecStruct &u) {
    auto file = UserFile::open(folder, UserFile::Access::kWrite);
    return file && file->write(index, u);
}

// A change that bypasses the library's write: the line's bytes put in place
// and the file's access and modification times put back as they were.
bool rewriteKeepingTimes(const std::string &folder, int index, const UserRecStruct &u) {
    int fd = ::open(userFilePath(folder).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    const std::string line = encodeUserLine(u);
    bool ok = flock(fd, LOCK_EX) == 0 && fstat(fd, &st) == 0 &&
              writeAllAt(fd, line.data(), line.size(), static_cast<off_t>(index) * kUserLineSize);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ok = ok && futimens(fd, times) == 0;
    ::close(fd);
    return ok;
}

// The file put in place whole, as a restore or a copy from another folder.
bool replaceFile(const std::string &folder, const std::vector<UserRecStruct> &users) {
    const std::string path = userFilePath(folder), fresh = path + ".new";
    int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
    if (fd < 0) return false;
    const std::string text = lines(users);
    bool ok = writeAllAt(fd, text.data(), text.size(), 0);
    ::close(fd);
    return ok && ::rename(fresh.c_str(), path.c_str()) == 0;
}

bool cutTo(const std::string &folder, int users) {
    int fd = ::open(userFilePath(folder).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = flock(fd, LOCK_EX) == 0 && ftruncate(fd, static_cast<off_t>(users) * kUserLineSize) == 0;
    ::close(fd);
    return ok;
}

bool appendTornTail(const std::string &folder) {
    int fd = ::open(userFilePath(folder).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return false;
    const std::string tail = encodeUserLine(user("TORN")).substr(0, 100);
    bool ok = ::write(fd, tail.data(), tail.size()) == static_cast<ssize_t>(tail.size());
    ::close(fd);
    return ok;
}

struct Found {
    int index;
    std::string level, memo;
    bool operator==(const Found &) const = default;
};
void PrintTo(const Found &f, std::ostream *os) {
    *os << f.index << " level '" << f.level << "' memo '" << f.memo << "'";
}

Found find(const std::string &folder, const std::string &id) {
    auto file = UserFile::open(folder, UserFile::Access::kRead);
    if (!file) return {-2, "", ""};
    UserRecStruct u;
    std::memset(&u, 0, sizeof u);
    int index = file->find(id, &u);
    return {index, CV_FIELD(u, SecLevel), CV_FIELD(u, Memo)};
}

const std::vector<UserRecStruct> kOnFile = {user("USER0"), user("USER1"), user("USER2"), user("USER3"),
                                            user("USER4")};

struct Change {
    const char *what;
    std::function<bool(const std::string &folder)> change;
    std::string id;
    Found expected;
};

const Change kChanges[] = {
    {"a user added", [](const std::string &f) { return writeLine(f, 5, user("NEWBIE", "2")); }, "NEWBIE",
     {5, "2", "User added"}},
    {"a user changed", [](const std::string &f) { return writeLine(f, 2, user("USER2", "3")); }, "USER2",
     {2, "3", "User added"}},
    {"a user deleted (marked inactive)",
     [](const std::string &f) { return writeLine(f, 3, user("USER3", "1", "Inactive deleted")); }, "USER3",
     {3, "1", "Inactive deleted"}},
    {"the whole file replaced, users in another order",
     [](const std::string &f) { return replaceFile(f, {user("USER4", "5"), user("USER0"), user("USER9")}); },
     "USER4", {0, "5", "User added"}},
    {"the whole file replaced, a user gone",
     [](const std::string &f) { return replaceFile(f, {user("USER4", "5"), user("USER0"), user("USER9")}); },
     "USER1", {-1, "", ""}},
    {"a line rewritten in place, same size, times put back",
     [](const std::string &f) { return rewriteKeepingTimes(f, 1, user("USER1", "7")); }, "USER1",
     {1, "7", "User added"}},
    {"the file cut back to two users", [](const std::string &f) { return cutTo(f, 2); }, "USER3", {-1, "", ""}},
    {"a torn tail appended: no user, the others stay",
     [](const std::string &f) { return appendTornTail(f); }, "USER4", {4, "1", "User added"}},
    {"a torn tail appended: the torn user is not found",
     [](const std::string &f) { return appendTornTail(f); }, "TORN", {-1, "", ""}},
};

// The moment of a snapshot: now (the file just written, so its bytes are
// compared on every use), or an hour on (long settled, so its identity
// alone is checked).
class UserFileCache : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        folder_ = dir_.sub("Config");
        setUserFileRetryForTesting({5, 10});
        setUsersClockOffsetForTesting(settled() ? 3600LL * 1'000'000'000 : 0);
    }
    void TearDown() override {
        setUsersClockOffsetForTesting(0);
        setUserFileRetryForTesting({});
    }
    bool settled() const { return GetParam(); }
    void writeFile(const std::vector<UserRecStruct> &users) {
        auto file = UserFile::open(folder_, UserFile::Access::kWrite, true);
        ASSERT_TRUE(file);
        for (size_t i = 0; i < users.size(); ++i) ASSERT_TRUE(file->write(static_cast<int>(i), users[i]));
    }
    // A later write bears a later time than the file's last one (a write
    // within the same tick is what the settled margin is for).
    void waitForTheNextTick() {
        struct stat st;
        ASSERT_EQ(::stat(userFilePath(folder_).c_str(), &st), 0);
        ASSERT_TRUE(test::waitUntil([&] {
            timespec now;
            clock_gettime(CLOCK_REALTIME_COARSE, &now);
            return now.tv_sec > st.st_ctim.tv_sec ||
                   (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec > st.st_ctim.tv_nsec);
        }));
    }
    cv::testing::TempDir dir_;
    std::string folder_;
};

TEST_P(UserFileCache, TheNextFindSeesWhatAnotherProgramChanged) {
    for (const Change &c : kChanges) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(userFilePath(folder_));
        writeFile(kOnFile);
        for (const UserRecStruct &u : kOnFile) find(folder_, CV_FIELD(u, UserID));  // the snapshot made and used
        ASSERT_EQ(find(folder_, "USER2"), (Found{2, "1", "User added"}));
        if (settled()) waitForTheNextTick();
        ASSERT_TRUE(inAnotherProcess([&] { return c.change(folder_); }));
        EXPECT_EQ(find(folder_, c.id), c.expected);
    }
}

TEST_P(UserFileCache, ReadsByNumberSeeTheChangeToo) {
    writeFile(kOnFile);
    auto before = UserFile::open(folder_, UserFile::Access::kRead);
    UserRecStruct u;
    ASSERT_TRUE(before->read(3, &u));
    before.reset();
    if (settled()) waitForTheNextTick();
    ASSERT_TRUE(inAnotherProcess([&] { return writeLine(folder_, 3, user("USER3", "9")); }));
    auto after = UserFile::open(folder_, UserFile::Access::kRead);
    ASSERT_TRUE(after->read(3, &u));
    EXPECT_EQ(CV_FIELD(u, SecLevel), "9");
    EXPECT_FALSE(after->read(5, &u)) << "no line 5";
}

INSTANTIATE_TEST_SUITE_P(Snapshot, UserFileCache, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "LongSettled" : "JustWritten"; });

// Writes in quick succession share a tick of the file system's clock, so
// that size and times stay the same from one to the next: each find still
// sees the latest.
TEST(UserFileCacheRewrites, ALineRewrittenAgainAndAgainIsReadFreshEachTime) {
    cv::testing::TempDir dir;
    const std::string folder = dir.sub("Config");
    {
        auto file = UserFile::open(folder, UserFile::Access::kWrite, true);
        ASSERT_TRUE(file);
        for (size_t i = 0; i < kOnFile.size(); ++i) ASSERT_TRUE(file->write(static_cast<int>(i), kOnFile[i]));
    }
    for (int round = 0; round < 300; ++round) {
        const std::string level = std::to_string(round % 10);
        ASSERT_TRUE(rewriteKeepingTimes(folder, 4, user("USER4", level, "Round " + std::to_string(round))));
        ASSERT_EQ(find(folder, "USER4"), (Found{4, level, "Round " + std::to_string(round)})) << "round " << round;
    }
}

// Another data folder's cipher tables decode the same bytes otherwise.
TEST(UserFileCacheTables, NewCipherTablesDecodeTheFileAgain) {
    cv::testing::TempDir dir;
    const std::string folder = dir.sub("Config");
    const CipherTables builtIn = cipherTables();
    {
        auto file = UserFile::open(folder, UserFile::Access::kWrite, true);
        ASSERT_TRUE(file && file->write(0, user("USER0")));
    }
    ASSERT_EQ(find(folder, "USER0").index, 0);
    CipherTables other = builtIn;
    for (int i = 0; i < 95; ++i) other.t[2][i] = builtIn.t[2][(i + 1) % 95];  // every character turns otherwise
    for (int i = 0; i < 95; ++i) {
        other.t[0][other.t[2][i]] = static_cast<uint8_t>(i);
        other.t[1][other.t[3][i]] = static_cast<uint8_t>(i);
    }
    std::string line(kUserLineSize, '\0');
    const int fd = ::open(userFilePath(folder).c_str(), O_RDONLY | O_CLOEXEC);
    const bool read = readAllAt(fd, line.data(), line.size(), 0);
    ::close(fd);
    ASSERT_TRUE(read);
    setCipherTables(other);
    UserRecStruct expected;
    decodeUserLine(line, &expected);
    const Found underOther = find(folder, CV_FIELD(expected, UserID));
    const Found user0 = find(folder, "USER0");
    setCipherTables(builtIn);
    ASSERT_NE(CV_FIELD(expected, UserID), "USER0") << "the tables must tell the bytes otherwise";
    EXPECT_EQ(underOther.index, 0);
    EXPECT_EQ(user0.index, -1);
    EXPECT_EQ(find(folder, "USER0").index, 0) << "back under the built-in tables";
}

}  // namespace
}  // namespace cv
