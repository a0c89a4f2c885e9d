/*
 * Exercises the user-file calls (add, find, read by number, change, delete and reactivate, write,
 * copy, cached password) on "paswrd.dat" in a temporary Config folder, checking result codes and
 * the file's exact bytes. The fixture pins the library's clock, so every stored date is
 * predictable. Tests build the file through userAdd and read it back with get. userGetRec numbers
 * records from 1, while userFind, userChange, userDelete and userReactivate use the 0-based line
 * index. Several tests fork a child to hold the file's lock or to run under a lowered resource
 * limit, so the parent's limits and locks stay untouched.
 */
#include "library/storage/users.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "common/cipher.h"
#include "library/storage/result_codes.h"
#include "testsupport/test_dirs.h"
#include "library/storage/user_file.h"
#include "platform/clock.h"

namespace cv {
namespace {

// Cheap stand-ins for passwords: well-formed verifiers need no key
// derivation.
std::string verifier(int i) {
    // Gives ten characters: "$", seven 'A's, then two characters from the 64-character alphabet
    // for i / 64 and i % 64. For example, verifier(1) is "$AAAAAAAAB" and verifier(65) is
    // "$AAAAAAABB", so indexes below 4096 give distinct values.
    std::string v = "$AAAAAAA";
    v += "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"[i / 64 % 64];
    v += "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"[i % 64];
    return v;
}

// The record is zeroed first, so every field not set here reads as empty.
UserRecStruct makeUser(const std::string &id, const std::string &password, const std::string &level = "1") {
    UserRecStruct u;
    std::memset(&u, 0, sizeof u);
    CV_SET_FIELD(u, UserID, id);
    CV_SET_FIELD(u, Paswrd, password);
    CV_SET_FIELD(u, LastName, "Smith");
    CV_SET_FIELD(u, FirstName, "Anna");
    CV_SET_FIELD(u, MiddleInitial, "K");
    CV_SET_FIELD(u, UniqueID, "U-1");
    CV_SET_FIELD(u, SecLevel, level);
    CV_SET_FIELD(u, CustMenuSet, "0000");
    return u;
}

std::string readAll(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Each test starts from an empty Config folder; nothing is written until a test adds a user.
class Users : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = dir_.sub("Config");
        // now_ is read on each call, so a test can assign now_ between calls to move the dates the
        // library stamps.
        setClockForTesting([this] { return now_; });
        // A small retry setting keeps the tests that hold the file's lock from waiting long before
        // they fail.
        setUserFileRetryForTesting({5, 10});
    }
    void TearDown() override {
        // Restores the library's own clock and retry bound, so later tests are not affected by
        // this fixture.
        setClockForTesting(nullptr);
        setUserFileRetryForTesting({});
    }
    std::string file() const { return readAll(folder_ + "paswrd.dat"); }
    // Drops the written flag; tests that check whether anything reached the file call the library
    // directly or use change.
    int add(UserRecStruct u) {
        bool w = false;
        return userAdd(folder_, u, &w);
    }
    // w starts false and is copied out only when the caller asks for it.
    int change(const UserRecStruct &o, const UserRecStruct &n, int index, bool *written = nullptr) {
        bool w = false;
        int r = userChange(folder_, o, n, index, &w);
        if (written) *written = w;
        return r;
    }
    // A failed read is recorded as a test failure, but the record is still returned, whatever it
    // then holds.
    UserRecStruct get(int number) {
        UserRecStruct u;
        EXPECT_EQ(userGetRec(folder_, &u, number), kOk);
        return u;
    }

    testing::TempDir dir_;
    std::string folder_;
    // Stamps added records with the date 20240305, the string the layout and history tests expect.
    LocalTime now_{2024, 3, 5, 10, 20, 30, 0, 2};
};

TEST_F(Users, RecordLayoutAfterDeciphering) {
    UserRecStruct u = makeUser("ABCD", "secret1", "3");
    CV_SET_FIELD(u, OldPaswrds, "ignored on add");
    ASSERT_EQ(add(u), kOk);
    // Each user is one 414-byte line: 2 leading bytes, 410 ciphered bytes and a CRLF.
    std::string raw = file();
    ASSERT_EQ(raw.size(), 414u);
    EXPECT_EQ(raw.substr(412), "\r\n");
    // The first two bytes are passed to decrypt together with the 410 that follow.
    std::string plain = decrypt(raw.substr(0, 2), raw.substr(2, 410));
    auto pad = [](std::string s, size_t n) {
        s.resize(n, ' ');
        return s;
    };
    // Field widths 11+11+15+13+2+13+2+9+9+55+9+133+128 add up to 410. The 133 blank characters
    // show that the OldPaswrds set above does not reach the file on add, and the clear password is
    // stored as a 10-character verifier padded to 11.
    std::string expected = pad("ABCD", 11) + pad("$sjP6KxaZ2", 11) + pad("Smith", 15) + pad("Anna", 13) +
                           pad("K", 2) + pad("U-1", 13) + pad("3", 2) + pad("20240305", 9) + pad("20240305", 9) +
                           pad("User added", 55) + pad("20240305", 9) + pad("", 133) + pad("0000", 128);
    ASSERT_EQ(expected.size(), 410u);
    EXPECT_EQ(plain, expected);
    EXPECT_EQ(plain.substr(11, 10), "$sjP6KxaZ2") << "verifier at the password offset";
    EXPECT_EQ(raw.find("secret1"), std::string::npos);
}

TEST_F(Users, AddResults) {
    // ABCD is added first, so the kUserExists case below has a user to collide with.
    ASSERT_EQ(add(makeUser("ABCD", verifier(1))), kOk);
    struct Case {
        const char *id;
        std::string password;
        int result;
    } cases[] = {
        {"", "secret", kUserOrPasswordMissing},
        {"EFGH", "", kUserOrPasswordMissing},
        {"EFGH", "abc", kPasswordShort},
        {"EFGH", "$abc", kPasswordShort},
        {"EFGH", "$abcdefgh!", kPasswordShort},
        {"EF|GH", "secret", kUserAddFailed},
        {"EF\"GH", "secret", kUserAddFailed},
        {"EF\\GH", "secret", kUserAddFailed},
        {"EF\tGH", "secret", kUserAddFailed},
        {"ABCD", verifier(2), kUserExists},
        {"EFGH", "abcd", kOk},
        {"abcd", verifier(3), kOk},  // IDs are case-sensitive
    };
    // Refused cases append nothing, so only ABCD, EFGH and abcd end up on file.
    for (const Case &c : cases) EXPECT_EQ(add(makeUser(c.id, c.password)), c.result) << c.id << " " << c.password;
    // Three users at 414 bytes each; no refused add left a partial line.
    EXPECT_EQ(file().size(), 3 * 414u);
    // Record 2 is EFGH, added with the clear password "abcd", which is stored as its verifier.
    EXPECT_EQ(CV_FIELD(get(2), Paswrd), "$CNzspYHoR");  // the verifier of EFGH and abcd
    EXPECT_EQ(CV_FIELD(get(3), Paswrd), verifier(3)) << "a verifier is stored as given";
}

TEST_F(Users, FindAndGetRec) {
    UserRecStruct u;
    int index = 7;
    CV_SET_FIELD(u, UserID, "ABCD");
    // With no file at all, a find fails and sets index to -1, overwriting the 7 set above.
    EXPECT_EQ(userFind(folder_, &u, &index), kUserFindFailed) << "no file yet";
    EXPECT_EQ(index, -1);
    // Reading record 1 of a missing file answers the end of the users, not an unreadable file.
    EXPECT_EQ(userGetRec(folder_, &u, 1), kUserRecordRead);

    ASSERT_EQ(add(makeUser("ABCD", verifier(1))), kOk);
    ASSERT_EQ(add(makeUser("EFGH", verifier(2))), kOk);
    EXPECT_EQ(CV_FIELD(get(1), UserID), "ABCD");
    std::memset(&u, 0, sizeof u);
    CV_SET_FIELD(u, UserID, "EFGH");
    // A successful find fills the whole record and the 0-based index, so EFGH, the second user,
    // gives 1.
    EXPECT_EQ(userFind(folder_, &u, &index), kOk);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(CV_FIELD(u, LastName), "Smith");
    // IDs compare case-sensitively, so "efgh" is not EFGH.
    CV_SET_FIELD(u, UserID, "efgh");
    EXPECT_EQ(userFind(folder_, &u, &index), kUserFindFailed);
    // Number 0 and a number past the last user both answer the end of the users.
    EXPECT_EQ(userGetRec(folder_, &u, 0), kUserRecordRead);
    EXPECT_EQ(userGetRec(folder_, &u, 3), kUserRecordRead);
}

TEST_F(Users, ChangeResultsWriteNothingOnRefusal) {
    ASSERT_EQ(add(makeUser("ABCD", verifier(1))), kOk);
    ASSERT_EQ(add(makeUser("EFGH", verifier(2))), kOk);
    UserRecStruct a = get(1);
    // Move the password on once so that verifier(1) is in the history.
    UserRecStruct n = a;
    CV_SET_FIELD(n, Paswrd, verifier(5));
    // Index 0 is ABCD; after this change, verifier(1) sits in the history and verifier(5) is
    // current.
    ASSERT_EQ(change(a, n, 0), kOk);
    a = get(1);
    const std::string before = file();

    struct Case {
        const char *what;
        std::string newId, password;
        int index, result;
    } cases[] = {
        {"ID changed", "ABCX", verifier(6), 0, kUserIdChange},
        {"no password", "ABCD", "", 0, kUserOrPasswordMissing},
        {"short password", "ABCD", "abc", 0, kPasswordShort},
        {"plain $ password", "ABCD", "$secret", 0, kPasswordShort},
        {"used password", "ABCD", verifier(1), 0, kPasswordUsed},
        {"index of another user", "ABCD", verifier(6), 1, kUserChangeFailed},
        {"index past the end", "ABCD", verifier(6), 2, kUserChangeFailed},
        {"negative index", "ABCD", verifier(6), -1, kUserChangeFailed},
    };
    for (const Case &c : cases) {
        UserRecStruct m = a;
        CV_SET_FIELD(m, UserID, c.newId);
        CV_SET_FIELD(m, Paswrd, c.password);
        CV_SET_FIELD(m, LastName, "Changed");
        // written starts true, so each refusal has to clear it.
        bool written = true;
        EXPECT_EQ(change(a, m, c.index, &written), c.result) << c.what;
        EXPECT_FALSE(written) << c.what;
        EXPECT_EQ(file(), before) << c.what;
    }
}

TEST_F(Users, PasswordChangeKeepsHistoryAndDates) {
    UserRecStruct u = makeUser("ABCD", "secret1");
    ASSERT_EQ(add(u), kOk);
    now_ = {2024, 4, 1, 9, 0, 0, 0, 1};
    UserRecStruct a = get(1);
    UserRecStruct n = a;
    CV_SET_FIELD(n, Paswrd, "secret2");
    CV_SET_FIELD(n, StartDate, "19990101");  // dates come from the stored record
    CV_SET_FIELD(n, OldPaswrds, "");          // and the history cannot be wiped
    // StartDate and OldPaswrds changed in n are ignored; the stored record's values are kept.
    ASSERT_EQ(change(a, n, 0), kOk);
    UserRecStruct s = get(1);
    // The same clear password gives a different verifier for IJKL in WriteResults, so a verifier
    // depends on the user ID as well as on the password.
    EXPECT_EQ(CV_FIELD(s, Paswrd), "$iUMLkctK2");      // ABCD, secret2
    EXPECT_EQ(CV_FIELD(s, OldPaswrds), "$sjP6KxaZ2");  // ABCD, secret1
    EXPECT_EQ(CV_FIELD(s, StartDate), "20240305");
    EXPECT_EQ(CV_FIELD(s, ChangeDate), "20240401");
    EXPECT_EQ(CV_FIELD(s, PassChgDate), "20240401");
    EXPECT_EQ(CV_FIELD(s, Memo), "CHANGED PASSWORD");

    // Back to the first password, given in clear: refused by the history.
    n = s;
    CV_SET_FIELD(n, Paswrd, "secret1");
    // The clear "secret1" is turned into ABCD's verifier before the history is checked, so it
    // matches the older entry.
    EXPECT_EQ(change(s, n, 0), kPasswordUsed);
}

TEST_F(Users, HistoryRotatesWithin132Characters) {
    ASSERT_EQ(add(makeUser("ABCD", verifier(0))), kOk);
    // Starts at verifier(0) and moves the password on 14 times; after round i, the history holds
    // the verifiers that came before verifier(i).
    for (int i = 1; i <= 14; ++i) {
        UserRecStruct a = get(1);
        UserRecStruct n = a;
        CV_SET_FIELD(n, Paswrd, verifier(i));
        ASSERT_EQ(change(a, n, 0), kOk) << i;
        std::string h = CV_FIELD(get(1), OldPaswrds);
        EXPECT_LE(h.size(), kHistoryMax);
        // Twelve verifiers fit (131 characters); then the oldest goes.
        int first = i <= 12 ? 0 : i - 12;
        std::string expected;
        // For example, at i = 13 first is 1: twelve entries of 10 characters and 11 separators
        // make 131, and verifier(0) has been dropped. After round 14, verifier(2) through
        // verifier(13) remain.
        for (int k = first; k < i; ++k) expected += (expected.empty() ? "" : "|") + verifier(k);
        EXPECT_EQ(h, expected) << i;
    }
    // verifier(1) has left the history and may be used again; verifier(2)
    // is still there.
    UserRecStruct a = get(1);
    UserRecStruct n = a;
    CV_SET_FIELD(n, Paswrd, verifier(2));
    EXPECT_EQ(change(a, n, 0), kPasswordUsed);
    CV_SET_FIELD(n, Paswrd, verifier(1));
    EXPECT_EQ(change(a, n, 0), kOk);
}

TEST_F(Users, ChangeNotes) {
    ASSERT_EQ(add(makeUser("ABCD", verifier(1))), kOk);
    struct Case {
        const char *what;
        void (*edit)(UserRecStruct &);
        const char *memo;
    } cases[] = {
        {"name and level", [](UserRecStruct &u) { CV_SET_FIELD(u, LastName, "Jones"); CV_SET_FIELD(u, SecLevel, "2"); },
         "CHANGED NAME,SEC.LVL."},
        {"unique ID", [](UserRecStruct &u) { CV_SET_FIELD(u, UniqueID, "U-2"); }, "CHANGED UNIQUE ID"},
        {"rights only", [](UserRecStruct &u) { CV_SET_FIELD(u, CustMenuSet, "0101"); }, "CHANGED MENU Set"},
        {"initial and rights", [](UserRecStruct &u) { CV_SET_FIELD(u, MiddleInitial, "Q"); CV_SET_FIELD(u, CustMenuSet, "1"); },
         "CHANGED NAME,MENU SET"},
    };
    for (const Case &c : cases) {
        // Start each case from a record whose stored memo is empty, where a
        // rights-only change used to be lost.
        UserRecStruct a = get(1);
        UserRecStruct n = a;
        CV_SET_FIELD(n, Memo, "");
        // Blanking the memo is itself a change; its result is not checked, only the empty memo
        // that follows.
        change(a, n, 0);
        ASSERT_EQ(CV_FIELD(get(1), Memo), "") << c.what;
        a = get(1);
        n = a;
        // Each edit touches one or two field groups, and the memo names them in the exact text and
        // case the table expects.
        c.edit(n);
        bool written = false;
        ASSERT_EQ(change(a, n, 0, &written), kOk) << c.what;
        EXPECT_TRUE(written) << c.what;
        UserRecStruct s = get(1);
        EXPECT_EQ(CV_FIELD(s, Memo), c.memo) << c.what;
        // The menu set given in n is stored as given, including the shorter "1".
        EXPECT_EQ(CV_FIELD(s, CustMenuSet), CV_FIELD(n, CustMenuSet)) << c.what;
    }
    // Nothing different and an empty memo on both sides: nothing written.
    UserRecStruct a = get(1);
    UserRecStruct n = a;
    CV_SET_FIELD(n, Memo, "");
    change(a, n, 0);
    const std::string before = file();
    bool written = true;
    // Old and new are both the stored record, with an empty memo: no difference, so nothing is
    // written.
    EXPECT_EQ(change(get(1), get(1), 0, &written), kOk);
    EXPECT_FALSE(written);
    EXPECT_EQ(file(), before);
}

TEST_F(Users, DeleteAndReactivateKeepThePlace) {
    ASSERT_EQ(add(makeUser("ABCD", verifier(1))), kOk);
    ASSERT_EQ(add(makeUser("EFGH", verifier(2))), kOk);
    bool w = false;
    // An index pointing at another user's line is refused by both calls, and ABCD's memo stays as
    // it was.
    EXPECT_EQ(userDelete(folder_, get(2), 0, &w), kUserDeactivateFailed) << "index of another user";
    EXPECT_EQ(userReactivate(folder_, get(2), 0, &w), kUserReactivateFailed) << "index of another user";
    EXPECT_EQ(CV_FIELD(get(1), Memo), "User added");

    // Deleting keeps EFGH at index 1 and only marks its memo inactive.
    ASSERT_EQ(userDelete(folder_, get(2), 1, &w), kOk);
    UserRecStruct u;
    CV_SET_FIELD(u, UserID, "EFGH");
    int index = -1;
    ASSERT_EQ(userFind(folder_, &u, &index), kOk);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(CV_FIELD(u, Memo), "Inactive deleted");
    EXPECT_TRUE(isInactiveMemo(CV_FIELD(u, Memo)));

    now_ = {2024, 3, 9, 8, 0, 0, 0, 6};
    // Reactivation stamps the new now_ as ChangeDate and keeps the password verifier it had.
    ASSERT_EQ(userReactivate(folder_, u, 1, &w), kOk);
    UserRecStruct s = get(2);
    EXPECT_EQ(CV_FIELD(s, Memo), "REACTIVATED");
    EXPECT_EQ(CV_FIELD(s, ChangeDate), "20240309");
    EXPECT_EQ(CV_FIELD(s, Paswrd), verifier(2));
    EXPECT_FALSE(isInactiveMemo(CV_FIELD(s, Memo)));
}

TEST_F(Users, InactiveMemos) {
    struct Case {
        const char *memo;
        bool inactive;
    } cases[] = {{"Inactive deleted", true}, {"DELETED by admin", true}, {"DEACTIVATED", true},
                 {"deactivated", true},      {"REACTIVATED", false},     {"User added", false},
                 {"", false},                {"CHANGED PASSWORD", false}};
    // "deactivated" in lower case counts as inactive, while "REACTIVATED" and an empty memo do
    // not.
    for (const Case &c : cases) EXPECT_EQ(isInactiveMemo(c.memo), c.inactive) << c.memo;
}

TEST_F(Users, WriteResults) {
    ASSERT_EQ(add(makeUser("ABCD", verifier(1))), kOk);
    ASSERT_EQ(add(makeUser("EFGH", verifier(2))), kOk);
    bool w = false;
    // userWrite takes 1-based numbers: 0 is refused, and with two users on file, 3 appends and 4
    // is past count + 1.
    EXPECT_EQ(userWrite(folder_, makeUser("IJKL", verifier(3)), 0, &w), kUserWriteFailed);
    EXPECT_EQ(userWrite(folder_, makeUser("IJKL", verifier(3)), 4, &w), kUserWriteFailed) << "beyond count + 1";
    // Number 1 holds ABCD, so writing EFGH there would put EFGH on file twice.
    EXPECT_EQ(userWrite(folder_, makeUser("EFGH", verifier(3)), 1, &w), kUserWriteFailed) << "a second EFGH";
    EXPECT_EQ(userWrite(folder_, makeUser("IJ|KL", verifier(3)), 3, &w), kUserWriteFailed);
    // "$plain" starts with "$" but is no well-formed verifier, so it is refused rather than
    // stored.
    EXPECT_EQ(userWrite(folder_, makeUser("IJKL", "$plain"), 3, &w), kUserWriteFailed);
    EXPECT_EQ(file().size(), 2 * 414u);

    UserRecStruct u = makeUser("IJKL", "secret1");
    CV_SET_FIELD(u, OldPaswrds, std::string("old1|") + verifier(9));
    CV_SET_FIELD(u, Memo, "kept as given");
    // Number 3 appends IJKL. The clear password and the clear history entry "old1" are turned into
    // verifiers, while the verifier already in the history and the given memo are kept.
    ASSERT_EQ(userWrite(folder_, u, 3, &w), kOk);
    EXPECT_TRUE(w);
    UserRecStruct s = get(3);
    EXPECT_EQ(CV_FIELD(s, Paswrd), "$GR7kFg0o7") << "nothing reaches the file in clear";  // IJKL, secret1
    EXPECT_EQ(CV_FIELD(s, OldPaswrds), "$BDx_A44SS|" + verifier(9));  // IJKL, old1
    EXPECT_EQ(CV_FIELD(s, Memo), "kept as given");
    // Writing EFGH over its own line at 2 replaces it in place, the verifier given included.
    ASSERT_EQ(userWrite(folder_, makeUser("EFGH", verifier(4)), 2, &w), kOk) << "same user in place";
    EXPECT_EQ(CV_FIELD(get(2), Paswrd), verifier(4));
}

// The copy of a central user: every field as the central server holds it,
// the password and its history as this machine holds them (none for a user
// new here, whatever the copy carries).
TEST_F(Users, ACopyBringsEveryFieldButThePasswordAndItsHistory) {
    UserRecStruct here = makeUser("ABCD", "secret1");
    ASSERT_EQ(add(here), kOk);
    // After the change, ABCD's history holds the verifier of secret1 and its current password is
    // that of secret2.
    UserRecStruct a = get(1), n = a;
    CV_SET_FIELD(n, Paswrd, "secret2");
    ASSERT_EQ(change(a, n, 0), kOk);  // history "$sjP6KxaZ2"
    const UserRecStruct stored = get(1);

    auto central = [](const std::string &id) {
        UserRecStruct u = makeUser(id, "$AAAAAAAAB", "2");
        CV_SET_FIELD(u, LastName, "Central");
        CV_SET_FIELD(u, StartDate, "20200101");
        CV_SET_FIELD(u, ChangeDate, "20230607");
        CV_SET_FIELD(u, PassChgDate, "20230101");
        CV_SET_FIELD(u, Memo, "Inactive deleted");
        CV_SET_FIELD(u, OldPaswrds, "$AAAAAAAAC|$AAAAAAAAD");
        CV_SET_FIELD(u, CustMenuSet, "0101");
        return u;
    };
    bool w = false;
    // The existing user ABCD is overwritten with every central field except the password and
    // history.
    ASSERT_EQ(userCopy(folder_, central("ABCD"), &w), kOk);
    EXPECT_TRUE(w);
    // NEW1 is new here, so it is appended with an empty password and history, even though the
    // central copy carries both.
    ASSERT_EQ(userCopy(folder_, central("NEW1"), &w), kOk);
    EXPECT_TRUE(w);
    struct Case {
        int number;
        std::string password, history;
    } cases[] = {{1, CV_FIELD(stored, Paswrd), CV_FIELD(stored, OldPaswrds)}, {2, "", ""}};
    for (const Case &c : cases) {
        UserRecStruct s = get(c.number);
        EXPECT_EQ(CV_FIELD(s, Paswrd), c.password) << c.number;
        EXPECT_EQ(CV_FIELD(s, OldPaswrds), c.history) << c.number;
        UserRecStruct expected = central(CV_FIELD(s, UserID));
        CV_SET_FIELD(expected, Paswrd, c.password);
        CV_SET_FIELD(expected, OldPaswrds, c.history);
        // Comparing whole record texts checks every other field, dates and the inactive memo
        // included, against the central values.
        EXPECT_EQ(userRecordText(s), userRecordText(expected)) << c.number;
        EXPECT_TRUE(isInactiveMemo(CV_FIELD(s, Memo))) << c.number;
    }
    const std::string before = file();
    // Copying the same record again finds nothing different and leaves written false.
    EXPECT_EQ(userCopy(folder_, central("ABCD"), &w), kOk);
    EXPECT_FALSE(w) << "the same copy again writes nothing";
    // An empty ID or one holding "|" is refused, and the file is compared to confirm nothing was
    // written.
    EXPECT_EQ(userCopy(folder_, makeUser("", ""), &w), kUserOrPasswordMissing);
    EXPECT_EQ(userCopy(folder_, makeUser("IJ|KL", ""), &w), kUserAddFailed);
    EXPECT_EQ(file(), before);
}

// A password a central log-in proved becomes the user's verifier here even
// when this machine's history holds it: it is no password change.
TEST_F(Users, ACachedPasswordIsNoPasswordChange) {
    ASSERT_EQ(add(makeUser("ABCD", "secret1")), kOk);
    now_ = {2024, 4, 1, 9, 0, 0, 0, 1};
    UserRecStruct a = get(1), n = a;
    CV_SET_FIELD(n, Paswrd, "secret2");
    ASSERT_EQ(change(a, n, 0), kOk);
    const UserRecStruct changed = get(1);
    ASSERT_EQ(CV_FIELD(changed, OldPaswrds), "$sjP6KxaZ2");  // ABCD, secret1
    now_ = {2024, 5, 1, 9, 0, 0, 0, 3};

    struct Case {
        const char *what, *id, *password;
        int result;
        bool written;
    } cases[] = {
        {"a password in the history", "ABCD", "secret1", kOk, true},
        {"the same again", "ABCD", "secret1", kOk, false},
        {"unknown here", "WXYZ", "secret1", kUserFindFailed, false},
        {"no password", "ABCD", "", kUserOrPasswordMissing, false},
        {"no user", "", "secret1", kUserOrPasswordMissing, false},
        {"a verifier in place of the password", "ABCD", "$iUMLkctK2", kPasswordShort, false},
        {"too short", "ABCD", "abc", kPasswordShort, false},
    };
    for (const Case &c : cases) {
        // w starts opposite to the expected value, so each call must set it.
        bool w = !c.written;
        // A clear password already in the history is accepted here. A second identical call writes
        // nothing, a verifier passed in place of a password is refused as short, and an unknown ID
        // is a find failure.
        EXPECT_EQ(userCachePassword(folder_, c.id, c.password, &w), c.result) << c.what;
        EXPECT_EQ(w, c.written) << c.what;
    }
    // Only Paswrd differs from the record before caching: the history, the April dates and the
    // memo stay, although now_ is in May.
    UserRecStruct s = get(1), expected = changed;
    CV_SET_FIELD(expected, Paswrd, "$sjP6KxaZ2");
    EXPECT_EQ(userRecordText(s), userRecordText(expected)) << "history, dates and memo stay";
}

TEST_F(Users, AddAfterATornWriteUsesTheLastWholeLine) {
    ASSERT_EQ(add(makeUser("ABCD", verifier(1))), kOk);
    ASSERT_EQ(add(makeUser("EFGH", verifier(2))), kOk);
    {
        std::ofstream f(folder_ + "paswrd.dat", std::ios::binary | std::ios::app);
        // Appends 100 bytes that are not a whole 414-byte line.
        f << std::string(100, 'x');
    }
    UserRecStruct u;
    // A tail shorter than a line is not counted as a third user.
    EXPECT_EQ(userGetRec(folder_, &u, 3), kUserRecordRead) << "a torn tail is no user";
    // The add overwrites the torn tail, so the file ends exactly at three whole lines.
    ASSERT_EQ(add(makeUser("IJKL", verifier(3))), kOk);
    EXPECT_EQ(file().size(), 3 * 414u);
    EXPECT_EQ(CV_FIELD(get(3), UserID), "IJKL");
    EXPECT_EQ(CV_FIELD(get(2), UserID), "EFGH");
}

TEST_F(Users, FileHeldByAnotherProcessFailsAfterTheRetries) {
    ASSERT_EQ(add(makeUser("ABCD", verifier(1))), kOk);
    const std::string before = file();
    int ready[2];
    // The child writes to the pipe only after it holds the lock, so the parent's calls never run
    // before the hold begins.
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int fd = ::open((folder_ + "paswrd.dat").c_str(), O_RDWR);
        if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
        if (write(ready[1], "r", 1) != 1) _exit(1);
        pause();  // held until the test ends this process
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    bool w = true;
    // Each writer gives up after the retries and reports its own failure code, with written left
    // false.
    EXPECT_EQ(userAdd(folder_, makeUser("EFGH", verifier(2)), &w), kUserAddFailed);
    EXPECT_FALSE(w);
    UserRecStruct n = makeUser("ABCD", verifier(3));
    EXPECT_EQ(userChange(folder_, n, n, 0, &w), kUserChangeFailed);
    EXPECT_EQ(userWrite(folder_, makeUser("EFGH", verifier(2)), 2, &w), kUserWriteFailed);
    UserRecStruct r;
    // A held file is told apart from the end of the users, although record 1 exists.
    EXPECT_EQ(userGetRec(folder_, &r, 1), kUserFileUnreadable) << "no end of the users";
    // Killing the child closes its descriptor, which releases the flock.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(file(), before) << "nothing written";
    EXPECT_EQ(add(makeUser("EFGH", verifier(2))), kOk) << "free again once the holder is gone";
}

// A reader walking the records 1, 2, ... takes 137 as the end of the users:
// it is answered only where the list is known to end there, and a file that
// could not be read is 218, whatever the number asked for.
TEST_F(Users, TheEndOfTheUsersIsToldApartFromAFileThatCouldNotBeRead) {
    ASSERT_EQ(add(makeUser("ABCD", verifier(1))), kOk);
    ASSERT_EQ(add(makeUser("EFGH", verifier(2))), kOk);
    enum class Fault { kNone, kNoFile, kHeld, kNoDescriptor, kFolder };
    const struct Case {
        const char *what;
        Fault fault;
        int number;
        int result;
    } cases[] = {
        {"the first", Fault::kNone, 1, kOk},
        {"the last", Fault::kNone, 2, kOk},
        {"past the last", Fault::kNone, 3, kUserRecordRead},
        {"number 0", Fault::kNone, 0, kUserRecordRead},
        {"no user file: no users", Fault::kNoFile, 1, kUserRecordRead},
        {"held by a writer past the retries", Fault::kHeld, 2, kUserFileUnreadable},
        {"held, a number past the last: its end is not known", Fault::kHeld, 3, kUserFileUnreadable},
        {"no file descriptor left (EMFILE)", Fault::kNoDescriptor, 2, kUserFileUnreadable},
        {"a folder in the file's place", Fault::kFolder, 1, kUserFileUnreadable},
    };
    for (const Case &c : cases) {
        std::string folder = folder_;
        int holder = -1;
        switch (c.fault) {
        case Fault::kNone:
        case Fault::kNoDescriptor: break;
        case Fault::kNoFile: folder = dir_.sub("NoUsers"); break;
        case Fault::kFolder:
            folder = dir_.sub("FolderUsers");
            // A directory named paswrd.dat makes the path exist but unreadable as a file.
            ASSERT_EQ(::mkdir((folder + "paswrd.dat").c_str(), 0700), 0);
            break;
        case Fault::kHeld:
            // A lock of another open of the file, as another process holds it.
            holder = ::open((folder_ + "paswrd.dat").c_str(), O_RDWR | O_CLOEXEC);
            ASSERT_GE(holder, 0);
            // flock locks belong to each open file description, so this open conflicts with the
            // library's own open even in the same process.
            ASSERT_EQ(flock(holder, LOCK_EX), 0);
            break;
        }
        int result = -1;
        UserRecStruct u{};
        if (c.fault == Fault::kNoDescriptor) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // With the descriptor limit at 32, the loop opens /dev/null until no descriptor is
                // left, so the library cannot open the user file.
                struct rlimit lim = {32, 32};
                setrlimit(RLIMIT_NOFILE, &lim);
                while (::open("/dev/null", O_RDONLY) >= 0) {
                }
                // The result code travels back as the exit status; 255 marks a setup that did not
                // end with EMFILE, which no case expects.
                _exit(errno == EMFILE ? userGetRec(folder, &u, c.number) : 255);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status)) << c.what;
            result = WEXITSTATUS(status);
        } else {
            result = userGetRec(folder, &u, c.number);
        }
        if (holder >= 0) ::close(holder);
        EXPECT_EQ(result, c.result) << c.what;
        if (result != kOk) {
            // u starts zeroed, so an empty UserID shows the failed read wrote no record into it.
            EXPECT_EQ(CV_FIELD(u, UserID), "") << c.what << ": no record handed out";
        }
    }
}

// A write that fails part-way (here: the file-size limit) leaves the file as
// it was: no partial line at the end, the old users readable.
TEST_F(Users, FailedAppendLeavesTheFileAsItWas) {
    ASSERT_EQ(add(makeUser("ABCD", verifier(1))), kOk);
    const std::string before = file();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ignoring SIGXFSZ makes a write past the size limit fail with an error instead of killing
        // the child.
        signal(SIGXFSZ, SIG_IGN);
        // 514 bytes leave room for the existing 414-byte line plus only 100 bytes of the next one,
        // so the second line cannot be written whole.
        struct rlimit lim = {414 + 100, 414 + 100};
        setrlimit(RLIMIT_FSIZE, &lim);
        bool w;
        _exit(userAdd(folder_, makeUser("EFGH", verifier(2)), &w) == kUserAddFailed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The file's bytes match exactly: no part of EFGH's line remains.
    EXPECT_EQ(file(), before);
    EXPECT_EQ(CV_FIELD(get(1), UserID), "ABCD");
    // The limit applied only to the child, so the same add succeeds here.
    EXPECT_EQ(add(makeUser("EFGH", verifier(2))), kOk);
}

}  // namespace
}  // namespace cv
