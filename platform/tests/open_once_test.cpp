// The one rule for what another account may change: opened once, no link
// followed, no pipe waited on, a regular file only, and read through that
// descriptor.  Each kind of thing an operator can put in a file's place,
// opened for reading and for writing; a file far larger than any the
// system keeps; which folders count as changed by others.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "platform/paths.h"
#include "testsupport/accounts.h"
#include "testsupport/pipe_trap.h"
#include "testsupport/test_dirs.h"

namespace cv {
namespace {

namespace fs = std::filesystem;

constexpr const char *kLink = "is a symbolic link, which is never followed: only a regular file is read or written there";
constexpr const char *kNotRegular = "is not a regular file: only a regular file is read or written there";
constexpr const char *kHardLink =
    "has more than one name (a hard link), which is never trusted: only a file of one name is read or written there";

std::string bytesOf(const std::string &path) {
    std::string text;
    return readFile(path, &text) ? text : std::string("(unreadable)");
}

TEST(OpenOnce, OnlyARegularFileIsOpenedAndNothingElseIsWaitedOn) {
    cv::testing::TempDir root;
    const std::string dir = root.path(), secret = dir + "/secret", name = dir + "/name";
    // A folder the operators' group writes, as "Format" is.
    ASSERT_EQ(chmod(dir.c_str(), 02770), 0);
    const struct Case {
        const char *what;
        std::function<bool()> put;  // what is at the name
        bool pipe;
        int flags;
        const char *why;  // empty: opened
        int error;
    } cases[] = {
        {"a regular file, read", [&] { return bool(std::ofstream(name) << "own"); }, false, O_RDONLY, "", 0},
        {"a regular file, written", [&] { return bool(std::ofstream(name) << "own"); }, false, O_RDWR, "", 0},
        {"a new file, made", [] { return true; }, false, O_WRONLY | O_CREAT, "", 0},
        {"a link to a secret, read", [&] { return symlink(secret.c_str(), name.c_str()) == 0; }, false, O_RDONLY,
         kLink, ELOOP},
        {"a link to a secret, written", [&] { return symlink(secret.c_str(), name.c_str()) == 0; }, false, O_RDWR,
         kLink, ELOOP},
        {"a link to nothing, made", [&] { return symlink((dir + "/made").c_str(), name.c_str()) == 0; }, false,
         O_WRONLY | O_CREAT, kLink, ELOOP},
        {"a hard link to a secret, read", [&] { return link(secret.c_str(), name.c_str()) == 0; }, false, O_RDONLY,
         kHardLink, EMLINK},
        {"a hard link to a secret, written", [&] { return link(secret.c_str(), name.c_str()) == 0; }, false, O_RDWR,
         kHardLink, EMLINK},
        {"a hard link to a secret, made", [&] { return link(secret.c_str(), name.c_str()) == 0; }, false,
         O_WRONLY | O_CREAT, kHardLink, EMLINK},
        {"a named pipe, read", [] { return true; }, true, O_RDONLY, kNotRegular, EINVAL},
        {"a named pipe, written", [] { return true; }, true, O_WRONLY, kNotRegular, ENXIO},
        {"a named pipe, made", [] { return true; }, true, O_WRONLY | O_CREAT, kNotRegular, ENXIO},
        {"a socket, read", [&] { return test::makeSocket(name); }, false, O_RDONLY, kNotRegular, ENXIO},
        {"a folder, read", [&] { return fs::create_directory(name); }, false, O_RDONLY, kNotRegular, EINVAL},
        {"a folder, written", [&] { return fs::create_directory(name); }, false, O_RDWR, kNotRegular, EISDIR},
        {"nothing, read", [] { return true; }, false, O_RDONLY, "cannot be read: No such file or directory",
         ENOENT},
    };
    for (const Case &c : cases) {
        fs::remove_all(name);
        fs::remove_all(dir + "/made");
        std::ofstream(secret, std::ios::trunc) << "TemplatePassword=secret\n";
        std::optional<test::PipeTrap> trap;
        if (c.pipe) {
            trap.emplace(name);
            ASSERT_TRUE(trap->made()) << c.what;
        }
        ASSERT_TRUE(c.put()) << c.what;
        int fd = -1, error = 0;
        std::string why;
        struct stat st {};
        auto open = [&] {
            fd = openRegularFile(name, c.flags, &why, 0600, &st);
            error = errno;
        };
        if (trap) {
            EXPECT_TRUE(trap->returns(open)) << c.what << ": waited on the pipe";
        } else {
            open();
        }
        if (!*c.why) {
            EXPECT_GE(fd, 0) << c.what << ": " << why;
            EXPECT_TRUE(S_ISREG(st.st_mode)) << c.what;
            // Used blocking, as any regular file.
            if (fd >= 0) {
                EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << c.what;
            }
        } else {
            EXPECT_EQ(fd, -1) << c.what;
            EXPECT_EQ(why, c.why) << c.what;
            EXPECT_EQ(error, c.error) << c.what;
        }
        if (fd >= 0) close(fd);
        EXPECT_EQ(bytesOf(secret), "TemplatePassword=secret\n") << c.what;
        EXPECT_FALSE(fs::exists(dir + "/made")) << c.what;
    }
}

// A hard link is refused where another account may have made it: in a
// folder others may change.  A file of a folder only this account changes
// (the server's "Config") is its own whatever other names it was given
// elsewhere: an operator's link to it from "Format" stops no read of it.
// A write that replaces the name puts a file of its own there and leaves
// the linked file, its content and its mode, alone.
TEST(OpenOnce, AHardLinkIsRefusedWhereOthersMayChangeTheFolder) {
    cv::testing::TempDir root;
    const std::string secret = root.path() + "/secret";
    const struct {
        const char *what;
        unsigned mode;
        bool refused;
    } cases[] = {
        {"in a folder its group writes", 02770, true},
        {"in a folder all may write", 0777, true},
        {"in a folder of this account alone", 0700, false},
    };
    for (const auto &c : cases) {
        const std::string folder = root.path() + "/f", name = folder + "/name";
        fs::remove_all(folder);
        ASSERT_TRUE(fs::create_directory(folder)) << c.what;
        ASSERT_EQ(chmod(folder.c_str(), c.mode), 0) << c.what;
        std::ofstream(secret, std::ios::trunc) << "TemplatePassword=secret\n";
        ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
        ASSERT_EQ(link(secret.c_str(), name.c_str()), 0) << c.what;
        struct stat st {};
        ASSERT_EQ(lstat(name.c_str(), &st), 0);
        EXPECT_EQ(hasForeignNames(name, st), c.refused) << c.what;
        std::string content, why;
        int error = 0;
        EXPECT_EQ(readRegularFile(name, &content, &why, &error), !c.refused) << c.what;
        EXPECT_EQ(content, c.refused ? "" : "TemplatePassword=secret\n") << c.what;
        if (c.refused) {
            EXPECT_EQ(why, kHardLink) << c.what;
            EXPECT_EQ(error, EMLINK) << c.what;
        }

        ASSERT_TRUE(writeFileAtomic(name, "stamp\r\n", FileSharing{0660, {}}, &why)) << c.what << ": " << why;
        EXPECT_EQ(bytesOf(name), "stamp\r\n") << c.what;
        EXPECT_EQ(bytesOf(secret), "TemplatePassword=secret\n") << c.what;
        ASSERT_EQ(stat(secret.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << c.what;
        EXPECT_EQ(st.st_nlink, 1u) << c.what;
        ASSERT_EQ(stat(name.c_str(), &st), 0);
        // Refused: a new file's mode; its own: the mode of the file replaced.
        EXPECT_EQ(st.st_mode & 0777, c.refused ? 0660u : 0600u) << c.what;
    }
}

// A group member can make a sparse file of any size in a folder the group
// writes: it is refused from its size, before a byte is read, and what
// fits the bound is read whole.
TEST(OpenOnce, AFileLargerThanTheBoundIsRefusedFromItsSize) {
    cv::testing::TempDir root;
    const std::string huge = root.path() + "/huge", small = root.path() + "/small";
    {
        const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, off_t(20) << 30), 0);  // 20 GB, none of it on disk
        close(fd);
    }
    std::ofstream(small) << "0123456789";
    std::string content = "left", why;
    int error = 0;
    EXPECT_FALSE(readRegularFile(huge, &content, &why, &error, 1 << 20));
    EXPECT_EQ(why, "is larger than 1048576 bytes");
    EXPECT_EQ(error, EFBIG);
    EXPECT_LE(content.size(), 1u << 20);
    EXPECT_TRUE(readRegularFile(small, &content, &why, &error, 10));
    EXPECT_EQ(content, "0123456789");
    EXPECT_FALSE(readRegularFile(small, &content, &why, &error, 9));
    EXPECT_EQ(why, "is larger than 9 bytes");
    // Through a link, not at all.
    ASSERT_EQ(symlink(small.c_str(), (root.path() + "/link").c_str()), 0);
    EXPECT_FALSE(readRegularFile(root.path() + "/link", &content, &why, &error));
    EXPECT_EQ(why, kLink);
}

// Whether another account may make, replace or remove names in a folder.
TEST(OpenOnce, AFolderIsOthersToChangeWhenItsModeOrOwnerSaysSo) {
    cv::testing::TempDir root;
    const struct {
        const char *what;
        unsigned mode;
        bool otherOwner;
        bool others;
    } cases[] = {
        {"its owner's alone", 0700, false, false},
        {"read by its group", 02750, false, false},
        {"written by its group (the format files')", 02770, false, true},
        {"written by all", 0757, false, true},
        {"another account's", 0700, true, true},
    };
    for (const auto &c : cases) {
        const std::string folder = root.path() + "/f";
        fs::remove_all(folder);
        ASSERT_TRUE(fs::create_directory(folder)) << c.what;
        ASSERT_EQ(chmod(folder.c_str(), c.mode), 0) << c.what;
        if (c.otherOwner) {
            ASSERT_EQ(geteuid(), 0u) << "giving a folder to another account needs root";
            ASSERT_EQ(chown(folder.c_str(), test::userId("nobody"), static_cast<gid_t>(-1)), 0) << c.what;
        }
        EXPECT_EQ(othersMayChange(folder), c.others) << c.what;
        EXPECT_EQ(othersMayChange(folder + "/"), c.others) << c.what;
    }
    EXPECT_TRUE(othersMayChange(root.path() + "/missing"));
}

}  // namespace
}  // namespace cv
