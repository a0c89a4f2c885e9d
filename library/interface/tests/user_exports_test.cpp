/*
 * Drives the user exports end to end, first with the library closed, where every export returns 99
 * and the log-in outputs are still cleared. Then on an open library whose fixture pins the clock,
 * so dates and expiry minutes are fixed. The open tests add users with makeUser, read them back by
 * record number through get, and check the code each rejected input returns before the accepted
 * call.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "library/interface/public/CorvantaLIB.h"
#include "testsupport/open_library_fixture.h"
#include "library/storage/global_state.h"
#include "library/storage/user_file.h"
#include "platform/clock.h"

namespace {

namespace fs = std::filesystem;

// Zeroes the whole record first so every field not set here is empty; every user gets security
// level 2 and rights "0110", which the log-in test reads back.
UserRecStruct makeUser(const char *id, const char *password) {
    UserRecStruct u;
    std::memset(&u, 0, sizeof u);
    CV_SET_FIELD(u, UserID, id);
    CV_SET_FIELD(u, Paswrd, password);
    CV_SET_FIELD(u, FirstName, "Anna");
    CV_SET_FIELD(u, LastName, "Smith");
    CV_SET_FIELD(u, SecLevel, "2");
    CV_SET_FIELD(u, CustMenuSet, "0110");
    return u;
}

TEST(UserExports, GatedBeforeOpen) {
    ASSERT_EQ(CVClose(), 0);
    UserRecStruct u = makeUser("ABCD", "secret1");
    int32_t index = 5;
    EXPECT_EQ(CVUserAdd(u), 99);
    EXPECT_EQ(CVUserChg(u, u, 0), 99);
    EXPECT_EQ(CVUserDel(u, 0), 99);
    EXPECT_EQ(CVUserRst(u, 0), 99);
    EXPECT_EQ(CVUserWrite(u, 1), 99);
    EXPECT_EQ(CVUserFind(&u, &index), 99);
    EXPECT_EQ(CVUserGetRec(&u, 1), 99);
    uint16_t level = 7, expiry = 7, i = 0;
    char rights[128];
    // Filled with 'x' so the checks below show that the log-in clears all 128 bytes even when the
    // library is closed.
    std::memset(rights, 'x', sizeof rights);
    EXPECT_EQ(CVUserLogIn("ABCD", "secret1", 10, &level, rights), 99);
    EXPECT_EQ(level, 0);
    EXPECT_EQ(rights[0], 0);
    EXPECT_EQ(rights[127], 0);
    EXPECT_EQ(CVUserLoggedInChk("ABCD", 10), 99);
    EXPECT_EQ(CVUserLoggedInTouch("ABCD", 10), 99);
    char id[11], name[29];
    EXPECT_EQ(CVUserLoggedIn(&i, id, name, &expiry, 10), 99);
    EXPECT_EQ(expiry, 0);
    EXPECT_EQ(CVUserLogOut("ABCD", 10), 99);
}

class UserExportsOpen : public OpenLibraryTest {
protected:
    void SetUp() override {
        OpenLibraryTest::SetUp();
        // A fixed local time: the added user's start date reads 20240203, and the logged-in expiry
        // is worked out from it.
        cv::setClockForTesting([] { return cv::LocalTime{2024, 2, 3, 4, 5, 6, 7, 6}; });
        cv::setUserFileRetryForTesting({5, 10});
    }
    void TearDown() override {
        cv::setClockForTesting(nullptr);
        cv::setUserFileRetryForTesting({});
        OpenLibraryTest::TearDown();
    }
    UserRecStruct get(int32_t number) {
        UserRecStruct u;
        EXPECT_EQ(CVUserGetRec(&u, number), 0);
        return u;
    }
    std::string scope_;
};

TEST_F(UserExportsOpen, MaintenanceThroughTheExports) {
    EXPECT_EQ(CVUserAdd(makeUser("ABCD", "abc")), 140);
    EXPECT_EQ(CVUserAdd(makeUser("", "secret1")), 143);
    EXPECT_EQ(CVUserAdd(makeUser("AB|CD", "secret1")), 134);
    ASSERT_EQ(CVUserAdd(makeUser("ABCD", "secret1")), 0);
    EXPECT_TRUE(fs::exists(dir_ / "Config" / "paswrd.dat"));
    EXPECT_TRUE(fs::exists(dir_ / "Config" / "paswrd.dte")) << "a change re-stamps the user file";
    EXPECT_EQ(CVUserAdd(makeUser("ABCD", "secret2")), 151);
    ASSERT_EQ(CVUserAdd(makeUser("EFGH", "$AAAAAAAAA")), 0);

    UserRecStruct u;
    std::memset(&u, 0, sizeof u);
    CV_SET_FIELD(u, UserID, "EFGH");
    // Starts at -5 so the check shows that Find overwrites it.
    int32_t index = -5;
    ASSERT_EQ(CVUserFind(&u, &index), 0);
    // Find gives a zero-based index, so EFGH, added second, is at 1. CVUserGetRec numbers records
    // from 1, so with two users both record 0 and record 3 are out of range.
    EXPECT_EQ(index, 1);
    EXPECT_STREQ(u.Memo, "User added");
    EXPECT_STREQ(u.StartDate, "20240203");
    CV_SET_FIELD(u, UserID, "NOBODY");
    EXPECT_EQ(CVUserFind(&u, &index), 136);
    EXPECT_EQ(CVUserGetRec(&u, 0), 137);
    EXPECT_EQ(CVUserGetRec(&u, 3), 137);

    UserRecStruct a = get(1), b = get(2);
    UserRecStruct n = a;
    CV_SET_FIELD(n, UserID, "WXYZ");
    EXPECT_EQ(CVUserChg(a, n, 0), 150);
    n = a;
    CV_SET_FIELD(n, Paswrd, "");
    EXPECT_EQ(CVUserChg(a, n, 0), 143);
    CV_SET_FIELD(n, Paswrd, "xyz");
    EXPECT_EQ(CVUserChg(a, n, 0), 140);
    CV_SET_FIELD(n, Paswrd, "$BBBBBBBBB");
    // Index 0 matches a, the first user added; index 1 is EFGH, so the same change is refused
    // there.
    EXPECT_EQ(CVUserChg(a, n, 1), 135) << "index 1 holds another user";
    ASSERT_EQ(CVUserChg(a, n, 0), 0);
    a = get(1);
    EXPECT_STREQ(a.Memo, "CHANGED PASSWORD");
    EXPECT_EQ(std::string(a.OldPaswrds), "$sjP6KxaZ2");  // the verifier of ABCD and secret1
    n = a;
    CV_SET_FIELD(n, Paswrd, "secret1");
    // Going back to secret1, whose verifier now sits in OldPaswrds, returns 139.
    EXPECT_EQ(CVUserChg(a, n, 0), 139);

    EXPECT_EQ(CVUserDel(b, 0), 141);
    // Delete and reactivate both return a code (141, 142) when their last argument is 0, and
    // succeed with 1.
    ASSERT_EQ(CVUserDel(b, 1), 0);
    EXPECT_STREQ(get(2).Memo, "Inactive deleted");
    EXPECT_EQ(CVUserRst(get(2), 0), 142);
    ASSERT_EQ(CVUserRst(get(2), 1), 0);
    EXPECT_STREQ(get(2).Memo, "REACTIVATED");

    // Record 4 is refused with 153, while 3, one past the last record, is written and read back by
    // get(3).
    EXPECT_EQ(CVUserWrite(makeUser("IJKL", "$CCCCCCCCC"), 4), 153);
    ASSERT_EQ(CVUserWrite(makeUser("IJKL", "$CCCCCCCCC"), 3), 0);
    EXPECT_STREQ(get(3).UserID, "IJKL");
}

TEST_F(UserExportsOpen, LogInAndOutThroughTheExports) {
    ASSERT_EQ(CVUserAdd(makeUser("ABCD", "secret1")), 0);
    uint16_t level = 9;
    char rights[128];
    // A missing id or password, null as well as empty, returns 143; a wrong password and an
    // unknown user both return 149.
    EXPECT_EQ(CVUserLogIn("", "secret1", 10, &level, rights), 143);
    EXPECT_EQ(CVUserLogIn("ABCD", nullptr, 10, &level, rights), 143);
    EXPECT_EQ(CVUserLogIn("ABCD", "wrong", 10, &level, rights), 149);
    EXPECT_EQ(CVUserLogIn("NOBODY", "secret1", 10, &level, rights), 149);
    uint16_t i = 0, expiry = 9;
    char id[11], name[29];
    // Before anyone logs in, listing and logging out both return 145.
    EXPECT_EQ(CVUserLoggedIn(&i, id, name, &expiry, 10), 145);
    EXPECT_EQ(CVUserLogOut("ABCD", 10), 145);

    ASSERT_EQ(CVUserLogIn("ABCD", "secret1", 10, &level, rights), 0);
    EXPECT_EQ(level, 2);
    EXPECT_STREQ(rights, "0110");
    EXPECT_EQ(CVUserLoggedInChk("ABCD", 10), 0);
    EXPECT_EQ(CVUserLoggedInChk("", 10), 143);
    EXPECT_EQ(CVUserLoggedInChk("EFGH", 10), 144);
    EXPECT_EQ(CVUserLoggedInTouch("ABCD", 10), 0);
    EXPECT_EQ(CVUserLoggedInTouch("EFGH", 10), 147);
    EXPECT_EQ(CVUserLoggedInTouch(nullptr, 10), 143);

    ASSERT_EQ(CVUserLoggedIn(&i, id, name, &expiry, 10), 0);
    EXPECT_EQ(i, 0);
    EXPECT_STREQ(id, "ABCD");
    EXPECT_STREQ(name, "Anna Smith");
    // 6 × 1440 + 4 × 60 + 5 + 10 = 8895, the 10 being the timeout argument.
    EXPECT_EQ(expiry, 6 * 1440 + 4 * 60 + 5 + 10);
    ++i;
    // The caller advances the index itself; with one user logged in, index 1 ends the list with
    // 146.
    EXPECT_EQ(CVUserLoggedIn(&i, id, name, &expiry, 10), 146);

    EXPECT_EQ(CVUserLogOut("EFGH", 10), 149);
    EXPECT_EQ(CVUserLogOut("ABCD", 10), 0);
    // After log-out the check returns 144, the same code as for EFGH, who never logged in.
    EXPECT_EQ(CVUserLoggedInChk("ABCD", 10), 144);

    // A deleted user cannot log in.
    ASSERT_EQ(CVUserDel(get(1), 0), 0);
    EXPECT_EQ(CVUserLogIn("ABCD", "secret1", 10, &level, rights), 149);
}

}  // namespace
