// Another process holding the user file's lock: a lookup (find, log-in)
// goes on at once from the file as last read whole while it has not changed
// since; anything else waits a bounded time, off the host's lock (in a
// WaitGate), and tells a file it could not read (218) from a user not on
// file (136) or the end of the users (137).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "library/storage/result_codes.h"
#include "library/storage/user_file.h"
#include "library/storage/user_file_cache.h"
#include "library/storage/users.h"
#include "library/storage/wait_gate.h"
#include "testsupport/flock_held.h"
#include "testsupport/test_dirs.h"

namespace cv {
namespace {

UserRecStruct makeUser(const std::string &id) {
    UserRecStruct u;
    std::memset(&u, 0, sizeof u);
    CV_SET_FIELD(u, UserID, id);
    CV_SET_FIELD(u, Paswrd, "$AAAAAAAAB");
    CV_SET_FIELD(u, SecLevel, "1");
    return u;
}

// What the host's wait hooks saw: gates entered and left.
std::atomic<int> gEntered{0}, gLeft{0};
int32_t entered(const char *, void *) {
    ++gEntered;
    return -1;
}
void left(const char *, void *) { ++gLeft; }

class UserFileWait : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = dir_.sub("Config");
        setUserFileRetryForTesting({5, 10});
        // Snapshots taken now count as long settled (the file's last write
        // lies an hour before them).
        setUsersClockOffsetForTesting(3600LL * 1'000'000'000);
        auto file = UserFile::open(folder_, UserFile::Access::kWrite, true);
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->write(0, makeUser("ANNA")));
        ASSERT_TRUE(file->write(1, makeUser("BERT")));
        setWaitHooks(entered, left, nullptr);
        gEntered = gLeft = 0;
    }
    void TearDown() override {
        setWaitHooks(nullptr, nullptr, nullptr);
        setUsersClockOffsetForTesting(0);
        setUserFileRetryForTesting({});
    }
    int find(const std::string &id) {
        UserRecStruct u = makeUser(id);
        int index = -1;
        const int rc = userFind(folder_, &u, &index);
        return rc == kOk ? index : -rc;
    }
    std::string path() const { return folder_ + "paswrd.dat"; }
    cv::testing::TempDir dir_;
    std::string folder_;
};

TEST_F(UserFileWait, ALookupGoesOnFromTheFileAsLastReadWhileItIsUnchanged) {
    ASSERT_EQ(find("BERT"), 1);  // the file read whole
    const test::FlockHeld holder(path(), LOCK_EX);
    ASSERT_TRUE(holder.held());
    const struct {
        const char *what;
        std::string id;
        int found;  // index, or minus the result
    } cases[] = {
        {"a user on file", "BERT", 1},
        {"the first user", "ANNA", 0},
        {"a user not on file", "CARL", -kUserFindFailed},
    };
    for (const auto &c : cases) EXPECT_EQ(find(c.id), c.found) << c.what;
    EXPECT_EQ(gEntered.load(), 0) << "a lookup waited for the holder";
    // A record read needs the file itself: it waits, off the host's lock,
    // and says the file could not be read.
    UserRecStruct u;
    EXPECT_EQ(userGetRec(folder_, &u, 1), kUserFileUnreadable);
    EXPECT_EQ(gEntered.load(), 1);
    EXPECT_EQ(gLeft.load(), 1);
}

TEST_F(UserFileWait, AFileChangedOrNeverReadWholeIsWaitedForAndToldUnreadable) {
    const struct {
        const char *what;
        bool readBefore;   // the file read whole before the holder came
        bool changedSince; // its times changed since
    } cases[] = {
        {"never read whole", false, false},
        {"changed since it was read whole", true, true},
    };
    for (const auto &c : cases) {
        if (c.readBefore) {
            ASSERT_EQ(find("BERT"), 1) << c.what;
        }
        const test::FlockHeld holder(path(), LOCK_EX);
        ASSERT_TRUE(holder.held()) << c.what;
        if (c.changedSince) {
            struct stat was;
            ASSERT_EQ(::stat(path().c_str(), &was), 0);
            // A later change time than the snapshot's, whatever the clock's
            // granularity.
            timespec later[2] = {was.st_atim, was.st_mtim};
            later[1].tv_sec += 1;
            ASSERT_EQ(utimensat(AT_FDCWD, path().c_str(), later, 0), 0) << c.what;
        }
        gEntered = gLeft = 0;
        EXPECT_EQ(find("BERT"), -kUserFileUnreadable) << c.what << ": not told apart from a user not on file";
        EXPECT_EQ(gEntered.load(), 1) << c.what << ": the wait held the host's lock";
        EXPECT_EQ(gLeft.load(), 1) << c.what;
    }
    // No user file at all is no users, not a file that could not be read.
    folder_ = dir_.sub("NoUsers");
    EXPECT_EQ(find("BERT"), -kUserFindFailed);
}

// A holder that takes the file just after a write, before the margin in
// which two writes may bear the same times has passed (a backup started
// right after a user was changed): the file as last read whole is used once
// the margin has passed, however long the hold lasts; a lookup that comes
// before then waits at most until it has passed.  Nothing changed the file
// since it was read, so none is told it cannot be read.
TEST_F(UserFileWait, AFileReadJustAfterAWriteIsUsedOnceItsMarginHasPassed) {
    const struct {
        const char *what;
        bool passedBeforeTheLookup;  // the margin passed before the lookup came
        bool passesInTheWait;        // ... or while it waits
        int found;                   // BERT's index, or minus the result
    } cases[] = {
        {"the margin passed before the lookup", true, false, 1},
        {"the margin passes while the lookup waits", false, true, 1},
        {"the margin not passed by the wait's end", false, false, -kUserFileUnreadable},
    };
    constexpr long long kHour = 3600LL * 1'000'000'000;
    static std::atomic<bool> passInTheWait{false};
    for (const auto &c : cases) {
        // The snapshot's moment an hour back: taken just after the write,
        // however slow the machine, until a test moves the clock on.
        setUsersClockOffsetForTesting(-kHour);
        {
            auto file = UserFile::open(folder_, UserFile::Access::kWrite);
            ASSERT_TRUE(file) << c.what;
            ASSERT_TRUE(file->write(2, makeUser("CARL"))) << c.what;
        }
        ASSERT_EQ(find("BERT"), 1) << c.what;  // read whole within the margin
        const test::FlockHeld holder(path(), LOCK_EX);
        ASSERT_TRUE(holder.held()) << c.what;
        if (c.passedBeforeTheLookup) setUsersClockOffsetForTesting(kHour);
        passInTheWait = c.passesInTheWait;
        setUserFileRetryForTesting({50, 10});
        setWaitHooks(
            [](const char *, void *) -> int32_t {
                if (passInTheWait) setUsersClockOffsetForTesting(kHour);
                return -1;
            },
            left, nullptr);
        EXPECT_EQ(find("BERT"), c.found) << c.what;
        setWaitHooks(nullptr, nullptr, nullptr);
    }
}

// The host's bound on the wait: attempts of the pause that fit in it.
TEST_F(UserFileWait, TheHostBoundsTheWait) {
    const struct {
        int waitMs;
        int attempts;  // at a pause of 10 ms
    } cases[] = {{0, 1}, {9, 1}, {30, 4}, {3000, 301}, {-1, 250}};
    for (const auto &c : cases) {
        setUserFileWaitMs(c.waitMs);
        EXPECT_EQ(userFileRetry().attempts, c.attempts) << c.waitMs;
    }
}

}  // namespace
}  // namespace cv
