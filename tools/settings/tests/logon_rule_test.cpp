// The administrator log-on and when an installation may skip it.
#include "tools/settings/logon_rule.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/settings/tests/settings_fixture.h"

namespace cv::settings {
namespace {

using testing::kPassword;
using testing::SettingsFolder;

// Each test gets a fresh temporary data folder whose user file holds ADMIN1 at level 3 and SUPER1
// at level 2, both with kPassword; SetUp stops the test if those users cannot be written.
class LogOnTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.addUsers()); }
    SettingsFolder folder;
};

// Only the level-3 user with the password exactly as stored passes; a change of case in the ID or
// the password, an unknown ID or an empty password is refused.
TEST_F(LogOnTest, OnlyAnAdministratorWithTheExactPassword) {
    struct Case {
        const char *id, *password;
        bool admin;
    } const cases[] = {
        {"ADMIN1", kPassword, true},
        {"SUPER1", kPassword, false},   // level 2
        {"ADMIN1", "SECRET7", false},   // password in another case
        {"admin1", kPassword, false},   // IDs compare exactly
        {"NOBODY", kPassword, false},
        {"ADMIN1", "", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isAdministrator(folder.config(), c.id, c.password), c.admin) << c.id << "/" << c.password;
}

// The record's Paswrd field holds what makeVerifier made of ID and password, so typing that field
// as the password must be refused.
TEST_F(LogOnTest, StoredVerifierIsNotAPassword) {
    UserRecStruct u{};
    auto file = UserFile::open(folder.config(), UserFile::Access::kRead);
    ASSERT_TRUE(file && file->find("ADMIN1", &u) >= 0);
    EXPECT_FALSE(isAdministrator(folder.config(), "ADMIN1", CV_FIELD(u, Paswrd)));
}

// The first two failures give kTryAgain and the third gives kGiveUp, whatever the cause;
// failures() counts all three and the rule stays logged off.
TEST_F(LogOnTest, ThirdFailureGivesUp) {
    LogOnRule rule(folder.config());
    EXPECT_EQ(rule.attempt("SUPER1", kPassword), LogOnRule::Outcome::kTryAgain);
    EXPECT_EQ(rule.attempt("ADM", kPassword), LogOnRule::Outcome::kTryAgain);  // too short: fails at once
    EXPECT_EQ(rule.attempt("ADMIN1", "SECRET7"), LogOnRule::Outcome::kGiveUp);
    EXPECT_FALSE(rule.loggedOn());
    EXPECT_EQ(rule.failures(), 3);
}

TEST_F(LogOnTest, SuccessAfterAFailure) {
    LogOnRule rule(folder.config());
    EXPECT_EQ(rule.attempt("ADMIN1", "wrong77"), LogOnRule::Outcome::kTryAgain);
    EXPECT_EQ(rule.attempt("ADMIN1", kPassword), LogOnRule::Outcome::kLoggedOn);
    EXPECT_TRUE(rule.loggedOn());
}

// Both texts are refused for length: "Secret7Secret7" has 14 characters and "ADMIN1ADMIN1" has 12,
// above the limit of ten.
TEST_F(LogOnTest, LengthsOutsideFourToTenFail) {
    LogOnRule rule(folder.config());
    EXPECT_EQ(rule.attempt("ADMIN1", "Secret7Secret7"), LogOnRule::Outcome::kTryAgain);
    EXPECT_EQ(rule.attempt("ADMIN1ADMIN1", kPassword), LogOnRule::Outcome::kTryAgain);
}

// addUsers is not called here, so there is no user file and every log-on is refused.
TEST(LogOnMissingFile, NoUserFileNoAdministrator) {
    SettingsFolder folder;
    EXPECT_FALSE(isAdministrator(folder.config(), "ADMIN1", kPassword));
}

// Trust needs all of these: the Installing key, a file owned by root that group and others cannot
// write, and a program running as root (euid 0).
TEST(InstallingTrusted, OnlyARootFileNobodyElseWritesAndRoot) {
    SettingsFolder folder("Installing=\n");
    const std::string file = folder.installation();
    struct Case {
        const char *what;
        mode_t mode;
        uid_t owner, euid;
        bool installing, trusted;
    } const cases[] = {
        {"root file, root program", 0644, 0, 0, true, true},
        {"not installing", 0644, 0, 0, false, false},
        {"group-writable", 0664, 0, 0, true, false},
        {"world-writable", 0646, 0, 0, true, false},
        {"user-owned", 0644, 65534, 0, true, false},
        {"program not root", 0644, 0, 1000, true, false},
    };
    for (const Case &c : cases) {
        // Only root can change the file's owner. Other accounts own the file themselves, so they
        // skip the cases that need a root-owned file and run only "user-owned".
        if (geteuid() == 0) {
            // A group of -1 leaves the file's group unchanged.
            ASSERT_EQ(chown(file.c_str(), c.owner, static_cast<gid_t>(-1)), 0);
        } else if (c.owner == 0) {
            continue;  // only root can give the file to root
        }
        ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
        std::optional<Installation> inst = readInstallation(file);
        // The "not installing" case drops the key from the read values instead of rewriting the
        // file.
        if (inst && !c.installing) inst->values.erase("Installing");
        EXPECT_EQ(inst && installingTrusted(*inst, c.euid), c.trusted) << c.what;
    }
    EXPECT_FALSE(readInstallation(folder.data() + "/missing.ini").has_value());
}

}  // namespace
}  // namespace cv::settings
