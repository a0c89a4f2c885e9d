/*
 * Checks the table of logged-in users kept in a shared memory map behind a named mutex, and the
 * log-in that checks a user file before entering a user there. The fixture opens a fresh map and
 * mutex in a temporary folder for each test and drives time through gMinute. atMinute turns that
 * minute into a date and time, so 1440 minutes make a day and 10080 a week. Entries are read back
 * through next() or straight from the map bytes, whose first two bytes hold the live count. Forked
 * children show two processes sharing one map.
 */
#include "library/storage/logged_in.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <set>

#include "library/storage/global_state.h"
#include "library/storage/password.h"
#include "library/storage/result_codes.h"
#include "testsupport/test_dirs.h"
#include "library/storage/user_file.h"
#include "library/storage/users.h"
#include "platform/clock.h"

namespace cv {
namespace {

// The minute the test clock reports; the clock hook reads it on every call, so tests move time by
// assigning it.
std::atomic<int> gMinute{0};

// Minute m falls on day 3 + m/1440 at hour (m%1440)/60 and minute m%60; 10075 gives day 9 at
// 23:55.
LocalTime atMinute(int m) {
    return LocalTime{2024, 3, 3 + m / 1440, (m % 1440) / 60, m % 60, 0, 0, m / 1440};
}

// A map and mutex of their own for each test, in a folder removed afterwards.
class LoggedIn : public ::testing::Test {
protected:
    void SetUp() override {
        map_ = SharedMap::open(scope_, "CVPSUsers", kUsersMapSize);
        ASSERT_TRUE(map_);
        mutex_ = std::make_unique<NamedMutex>(scope_, "UserIDMutex");
        // The table works on the map's bytes and the mutex by reference; its third argument bounds
        // the wait for the mutex, as the table built with 50 in a later test shows.
        table_ = std::make_unique<LoggedInUsers>(map_->data(), *mutex_, 2000);
        // Minute 3000 is mid-week, away from the week's wrap.
        gMinute = 3000;
        setClockForTesting([] { return atMinute(gMinute); });
    }
    void TearDown() override {
        setClockForTesting(nullptr);
        // The table refers to the map and mutex, so it is destroyed before them.
        table_.reset();
        mutex_.reset();
        map_.reset();
    }
    // The live count, little-endian, in the map's first two bytes.
    int count() const { return map_->data()[0] | (map_->data()[1] << 8); }
    std::set<std::string> listed(int timeout) {
        std::set<std::string> ids;
        uint16_t index = 0, expiry = 0;
        std::string id, name;
        // next() moves index to the live entry it returns, so stepping one past it continues the
        // scan.
        while (table_->next(&index, &id, &name, &expiry, timeout) == kOk) {
            ids.insert(id);
            ++index;
        }
        return ids;
    }

    cv::testing::TempDir dir_;
    const std::string scope_ = dir_.path() + "/run";
    std::unique_ptr<SharedMap> map_;
    std::unique_ptr<NamedMutex> mutex_;
    std::unique_ptr<LoggedInUsers> table_;
};

TEST_F(LoggedIn, EntryLayout) {
    ASSERT_EQ(table_->enter("ABCD", "Anna K. Smith", 30), kOk);
    ASSERT_EQ(table_->enter("EFGH", "Bo Lind", 30), kOk);
    // Entries are 44 bytes from offset 2: the ID at +0, the name at +11 and the expiry,
    // little-endian, at +42; 3000 + 30 gives 3030.
    const unsigned char *m = map_->data();
    EXPECT_EQ(count(), 2);
    EXPECT_STREQ(reinterpret_cast<const char *>(m + 2), "ABCD");
    EXPECT_STREQ(reinterpret_cast<const char *>(m + 13), "Anna K. Smith");
    EXPECT_EQ(m[44] | (m[45] << 8), 3030);
    EXPECT_STREQ(reinterpret_cast<const char *>(m + 2 + 44), "EFGH");
    EXPECT_EQ(m[44 + 44] | (m[45 + 44] << 8), 3030);
}

TEST_F(LoggedIn, DisplayName) {
    UserRecStruct u;
    std::memset(&u, 0, sizeof u);
    CV_SET_FIELD(u, FirstName, "Anna");
    CV_SET_FIELD(u, LastName, "Smith");
    EXPECT_EQ(displayName(u), "Anna Smith");
    CV_SET_FIELD(u, MiddleInitial, "K");
    EXPECT_EQ(displayName(u), "Anna K. Smith");
    // The longest fields just fill the 30 characters.
    CV_SET_FIELD(u, FirstName, "Maximilianaa");
    CV_SET_FIELD(u, LastName, "Vandermeersche");
    EXPECT_EQ(displayName(u), "Maximilianaa K. Vandermeersche");
}

TEST_F(LoggedIn, ExpiryAcrossTheWeekWrap) {
    struct Case {
        const char *what;
        int loginAt, timeout, checkAt;
        bool alive;
    } cases[] = {
        {"Saturday 23:55 + 10, Sunday 00:03", 10075, 10, 3, true},
        {"Saturday 23:55 + 10, Sunday 00:05 (the last minute)", 10075, 10, 5, true},
        {"Saturday 23:55 + 10, Sunday 00:07", 10075, 10, 7, false},
        {"Saturday 23:55 + 10, still Saturday 23:59", 10075, 10, 10079, true},
        {"log-in in the week's last minute, checked at once", 10079, 10, 10079, true},
        {"log-in in the week's last minute, Sunday 00:09", 10079, 10, 9, true},
        {"log-in in the week's last minute, Sunday 00:10", 10079, 10, 10, false},
        {"long time-out spanning the wrap, checked before it", 9000, 1500, 10000, true},
        {"long time-out spanning the wrap, checked after it", 9000, 1500, 400, true},
        {"long time-out, expired days ago", 9000, 1500, 8600, false},
        {"mid-week, inside", 3000, 60, 3060, true},
        {"mid-week, one minute late", 3000, 60, 3061, false},
        {"time-out 0 never expires", 3000, 0, 2999, true},
    };
    // A session lives through its end minute: 10075 + 10 = 10085, which wraps to 5, so it is alive
    // at 5 and gone at 7. A check that finds it expired returns kUserMutexFailed and removes the
    // entry, and each case logs out so the next starts empty.
    for (const Case &c : cases) {
        gMinute = c.loginAt;
        ASSERT_EQ(table_->enter("ABCD", "A", c.timeout), kOk) << c.what;
        gMinute = c.checkAt;
        EXPECT_EQ(table_->check("ABCD", c.timeout), c.alive ? kOk : kUserMutexFailed) << c.what;
        EXPECT_EQ(count(), c.alive ? 1 : 0) << c.what;
        table_->logOut("ABCD", 0);
    }
    // The stored expiry is the minute of the week at which the session ends.
    gMinute = 10075;
    // 10075 + 10 = 10085, which wraps past 10080 to 5.
    ASSERT_EQ(table_->enter("ABCD", "A", 10), kOk);
    uint16_t index = 0, expiry = 0;
    std::string id, name;
    ASSERT_EQ(table_->next(&index, &id, &name, &expiry, 10), kOk);
    EXPECT_EQ(expiry, 5);
}

TEST_F(LoggedIn, AnExpiredSessionStaysGone) {
    gMinute = 10075;
    ASSERT_EQ(table_->enter("ABCD", "A", 10), kOk);
    ASSERT_EQ(table_->enter("EFGH", "E", 10), kOk);
    gMinute = 7;  // both expired at Sunday 00:05
    // A touch does not revive an expired session.
    EXPECT_EQ(table_->touch("ABCD", 10), kUserTouchFailed);
    // Nor does the clock come round again: the check that saw EFGH expired
    // (any call with a time-out) removed it.
    gMinute = 10070;
    EXPECT_EQ(table_->check("EFGH", 10), kUserMutexFailed);
    EXPECT_EQ(count(), 0);
}

TEST_F(LoggedIn, TouchPushesTheExpiry) {
    gMinute = 100;
    ASSERT_EQ(table_->enter("ABCD", "A", 10), kOk);
    // At 108 the touch moves the end to 118, so the check at 115 still finds ABCD, past its first
    // end at 110.
    gMinute = 108;
    EXPECT_EQ(table_->touch("  ABCD ", 10), kOk) << "the touch trims";
    gMinute = 115;
    EXPECT_EQ(table_->check("ABCD ", 10), kOk) << "the check trims";
    EXPECT_EQ(table_->touch("ABCD", 0), kOk) << "time-out 0 changes nothing";
    EXPECT_EQ(table_->touch("WXYZ", 10), kUserTouchFailed);
    EXPECT_EQ(table_->touch("  ", 10), kUserOrPasswordMissing);
    EXPECT_EQ(table_->check("", 10), kUserOrPasswordMissing);
    EXPECT_EQ(table_->logOut("ABCD ", 0), kUserNotFound) << "the log-out is exact";
    EXPECT_EQ(table_->logOut("ABCD", 0), kOk);
    EXPECT_EQ(table_->logOut("ABCD", 0), kNoUsersLoggedOn);
}

TEST_F(LoggedIn, SecondLogInKeepsOneEntryAndItsExpiry) {
    gMinute = 100;
    ASSERT_EQ(table_->enter("ABCD", "A", 10), kOk);
    gMinute = 105;
    // The re-entry at 105 keeps one entry and its end at 110, so by 111 it has expired.
    ASSERT_EQ(table_->enter("ABCD", "A", 10), kOk);
    EXPECT_EQ(count(), 1);
    gMinute = 111;
    EXPECT_EQ(table_->check("ABCD", 10), kUserMutexFailed);
}

TEST_F(LoggedIn, EnumerationAndLimits) {
    uint16_t index = 0, expiry = 9;
    std::string id, name;
    // On an empty table next() reports no users and sets expiry to 0.
    EXPECT_EQ(table_->next(&index, &id, &name, &expiry, 0), kNoUsersLoggedOn);
    EXPECT_EQ(expiry, 0);
    // Time-out 0 keeps every entry alive, so the kMaxLoggedIn entries fill the table and one more
    // is refused.
    for (int i = 0; i < kMaxLoggedIn; ++i) ASSERT_EQ(table_->enter("U" + std::to_string(i), "N", 0), kOk) << i;
    EXPECT_EQ(table_->enter("ONEMORE", "N", 0), kMaxUsersLoggedOn);
    EXPECT_EQ(count(), 256);
    EXPECT_EQ(listed(0).size(), 256u);
    // An index at the table's size reports the end of the list.
    index = 256;
    EXPECT_EQ(table_->next(&index, &id, &name, &expiry, 0), kEndOfUserList);

    // Free entries are skipped; the index lands on the live entry.
    for (int i = 0; i < 255; ++i) ASSERT_EQ(table_->logOut("U" + std::to_string(i), 0), kOk);
    index = 0;
    ASSERT_EQ(table_->next(&index, &id, &name, &expiry, 0), kOk);
    EXPECT_EQ(index, 255);
    EXPECT_EQ(id, "U255");
    ++index;
    EXPECT_EQ(table_->next(&index, &id, &name, &expiry, 0), kEndOfUserList);
    EXPECT_EQ(table_->enter("NEW", "N", 0), kOk) << "the first free entry is reused";
    // Offset 2 is the first entry's ID, freed by the first log-out.
    EXPECT_STREQ(reinterpret_cast<const char *>(map_->data() + 2), "NEW");
}

TEST_F(LoggedIn, LogOutWithATimeOutClearsExpiredEntries) {
    gMinute = 100;
    ASSERT_EQ(table_->enter("OLD1", "N", 10), kOk);
    ASSERT_EQ(table_->enter("OLD2", "N", 10), kOk);
    gMinute = 105;
    ASSERT_EQ(table_->enter("NEW1", "N", 10), kOk);
    ASSERT_EQ(table_->enter("NEW2", "N", 10), kOk);
    // At 112 OLD1 and OLD2 are past their end at 110, while NEW1 and NEW2 last until 115.
    gMinute = 112;
    EXPECT_EQ(table_->logOut("NEW1", 0), kOk);
    EXPECT_EQ(count(), 3) << "time-out 0 removes only the named user";
    // A log-out with a time-out first clears the expired OLD1 and OLD2, and still reports the
    // unknown name as not found.
    EXPECT_EQ(table_->logOut("NOBODY", 10), kUserNotFound);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(listed(0), std::set<std::string>{"NEW2"});
}

TEST_F(LoggedIn, MutexHeldElsewhereGives144) {
    // A second handle on the same named mutex holds it, so the table that waits only 50 cannot
    // take it in any call.
    NamedMutex other(scope_, "UserIDMutex");
    ASSERT_TRUE(other.lock(1000));
    LoggedInUsers impatient(map_->data(), *mutex_, 50);
    EXPECT_EQ(impatient.enter("ABCD", "A", 10), kUserMutexFailed);
    EXPECT_EQ(impatient.check("ABCD", 10), kUserMutexFailed);
    EXPECT_EQ(impatient.touch("ABCD", 10), kUserMutexFailed);
    EXPECT_EQ(impatient.logOut("ABCD", 10), kUserMutexFailed);
    uint16_t index = 0, expiry;
    std::string id, name;
    EXPECT_EQ(impatient.next(&index, &id, &name, &expiry, 10), kUserMutexFailed);
    other.unlock();
}

// Two processes log users in and out at once through the shared map.
TEST_F(LoggedIn, TwoProcessesAtOnceLoseNothing) {
    constexpr int kPerProcess = 120;
    setClockForTesting(nullptr);  // children use the real clock, time-out 0
    pid_t kids[2];
    for (int k = 0; k < 2; ++k) {
        kids[k] = fork();
        ASSERT_GE(kids[k], 0);
        if (kids[k] == 0) {
            // Each process attaches for itself, as a library instance would.
            auto map = SharedMap::open(scope_, "CVPSUsers", kUsersMapSize);
            NamedMutex mutex(scope_, "UserIDMutex");
            if (!map) _exit(2);
            // A long wait lets each child wait out the other's turns at the mutex.
            LoggedInUsers table(map->data(), mutex, 20000);
            std::string prefix = k == 0 ? "P" : "Q";
            // The first two rounds log every ID out; the last logs out only the even ones, leaving
            // 60 odd IDs for each process, 120 entries.
            for (int round = 0; round < 3; ++round) {
                for (int i = 0; i < kPerProcess; ++i)
                    if (table.enter(prefix + std::to_string(i), "N", 0) != kOk) _exit(3);
                for (int i = 0; i < kPerProcess; i += 2)
                    if (table.logOut(prefix + std::to_string(i), 0) != kOk) _exit(4);
                if (round < 2)
                    for (int i = 1; i < kPerProcess; i += 2)
                        if (table.logOut(prefix + std::to_string(i), 0) != kOk) _exit(5);
            }
            _exit(0);
        }
    }
    for (pid_t kid : kids) {
        int status = 0;
        ASSERT_EQ(waitpid(kid, &status, 0), kid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    std::set<std::string> expected;
    for (int i = 1; i < kPerProcess; i += 2) {
        expected.insert("P" + std::to_string(i));
        expected.insert("Q" + std::to_string(i));
    }
    EXPECT_EQ(listed(0), expected);
    EXPECT_EQ(count(), static_cast<int>(expected.size()));
}

class LogIn : public LoggedIn {
protected:
    // Adds ABCD with password secret1, level 3 and rights 0010, then a second user, GONE, whose
    // level x is not a number.
    void SetUp() override {
        LoggedIn::SetUp();
        folder_ = dir_.sub("Config");
        UserRecStruct u;
        std::memset(&u, 0, sizeof u);
        CV_SET_FIELD(u, UserID, "ABCD");
        CV_SET_FIELD(u, Paswrd, "secret1");
        CV_SET_FIELD(u, FirstName, "Anna");
        CV_SET_FIELD(u, MiddleInitial, "K");
        CV_SET_FIELD(u, LastName, "Smith");
        CV_SET_FIELD(u, SecLevel, "3");
        CV_SET_FIELD(u, CustMenuSet, "0010");
        bool w;
        ASSERT_EQ(userAdd(folder_, u, &w), kOk);
        CV_SET_FIELD(u, UserID, "GONE");
        CV_SET_FIELD(u, SecLevel, "x");
        ASSERT_EQ(userAdd(folder_, u, &w), kOk);
    }
    // Hides LoggedIn's dir_, so the user folder lives in a TempDir of this fixture's own.
    testing::TempDir dir_;
    std::string folder_;
};

TEST_F(LogIn, ChecksTheUserFile) {
    uint16_t level = 9;
    std::string rights = "junk";
    EXPECT_EQ(userLogIn(*table_, folder_, "", "secret1", 10, &level, &rights), kUserOrPasswordMissing);
    EXPECT_EQ(userLogIn(*table_, folder_, "ABCD", "", 10, &level, &rights), kUserOrPasswordMissing);
    EXPECT_EQ(userLogIn(*table_, folder_, "WXYZ", "secret1", 10, &level, &rights), kUserNotFound);
    EXPECT_EQ(userLogIn(*table_, folder_, "ABCD", "secret2", 10, &level, &rights), kUserNotFound);
    // A refused log-in leaves level 0 and rights empty.
    EXPECT_EQ(level, 0);
    EXPECT_EQ(rights, "");
    UserRecStruct stored;
    CV_SET_FIELD(stored, UserID, "ABCD");
    int index;
    ASSERT_EQ(userFind(folder_, &stored, &index), kOk);
    EXPECT_EQ(userLogIn(*table_, folder_, "ABCD", CV_FIELD(stored, Paswrd), 10, &level, &rights), kUserNotFound)
        << "the stored verifier is not the password";
    // No refused log-in entered anyone into the table.
    EXPECT_EQ(count(), 0);

    ASSERT_EQ(userLogIn(*table_, folder_, "ABCD", "secret1", 10, &level, &rights), kOk);
    EXPECT_EQ(level, 3);
    EXPECT_EQ(rights, "0010");
    uint16_t i = 0, expiry;
    std::string id, name;
    ASSERT_EQ(table_->next(&i, &id, &name, &expiry, 10), kOk);
    EXPECT_EQ(id, "ABCD");
    EXPECT_EQ(name, "Anna K. Smith");

    // A level that is not a number reads as 0.
    ASSERT_EQ(userLogIn(*table_, folder_, "GONE", "secret1", 10, &level, &rights), kOk);
    EXPECT_EQ(level, 0);
}

// Every refused log-in derives the key of the password it was given, once,
// whatever it refuses: the work, and so the time taken, tells no caller
// which user IDs exist or which of them have a password here.
TEST_F(LogIn, EveryRefusalDerivesTheKeyOnce) {
    UserRecStruct copy;
    std::memset(&copy, 0, sizeof copy);
    CV_SET_FIELD(copy, UserID, "COPIED");
    CV_SET_FIELD(copy, SecLevel, "1");
    bool w;
    ASSERT_EQ(userCopy(folder_, copy, &w), kOk);  // a copied user: no verifier here yet
    UserRecStruct gone;
    CV_SET_FIELD(gone, UserID, "GONE");
    int index;
    ASSERT_EQ(userFind(folder_, &gone, &index), kOk);
    // Marks GONE inactive; userWrite takes the position one past the index userFind returns.
    CV_SET_FIELD(gone, Memo, "Inactive deleted");
    ASSERT_EQ(userWrite(folder_, gone, index + 1, &w), kOk);
    struct Case {
        const char *what, *id, *password;
    } cases[] = {
        {"unknown user", "WXYZ", "secret1"},
        {"wrong password", "ABCD", "secret2"},
        {"inactive user", "GONE", "secret1"},
        {"user without a password here", "COPIED", "secret1"},
    };
    for (const Case &c : cases) {
        // The key-derivation count before this refusal; each refusal must add exactly one.
        const unsigned long before = keyDerivationCount();
        uint16_t level;
        std::string rights;
        EXPECT_EQ(userLogIn(*table_, folder_, c.id, c.password, 10, &level, &rights), kUserNotFound) << c.what;
        EXPECT_EQ(keyDerivationCount() - before, 1u) << c.what;
    }
    EXPECT_EQ(count(), 0);
}

TEST_F(LogIn, InactiveUsersCannotLogIn) {
    // Each of these memos makes the log-in refuse GONE with kUserNotFound.
    for (const char *memo : {"Inactive deleted", "DEACTIVATED", "Deactivated by admin"}) {
        UserRecStruct u;
        CV_SET_FIELD(u, UserID, "GONE");
        int index;
        ASSERT_EQ(userFind(folder_, &u, &index), kOk);
        CV_SET_FIELD(u, Memo, memo);
        bool w;
        ASSERT_EQ(userWrite(folder_, u, index + 1, &w), kOk);
        uint16_t level;
        std::string rights;
        EXPECT_EQ(userLogIn(*table_, folder_, "GONE", "secret1", 10, &level, &rights), kUserNotFound) << memo;
    }
    EXPECT_EQ(count(), 0);
}

}  // namespace
}  // namespace cv
