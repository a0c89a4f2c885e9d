// The client settings of a "Client" installation, as the print server's
// account settles the template password at its start: the server runs as
// one account ("daemon"), the workstation's operator as another who joined
// the data folder's group.  Whatever an older program left, the file ends
// readable and writable by that group alone, and keeps the central
// server's address the operator's connection settings wrote; one the
// server cannot read is left byte for byte as it is, told in the event
// log, and stops the start only when the server has no password of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/cipher.h"
#include "common/prot_ini.h"
#include "platform/event_log.h"
#include "platform/paths.h"
#include "platform/server_conf.h"
#include "server/data_folder.h"
#include "server/settings.h"
#include "testsupport/accounts.h"
#include "testsupport/test_dirs.h"

namespace cv::server {
namespace {

constexpr const char *kPassword = "Tmpl4site7";

std::string bytesOf(const std::string &path) {
    std::string text;
    return readFile(path, &text) ? text : std::string("(unreadable)");
}

// The server's account settles the template password of a "Client"
// installation: the password, the error, and the event log's lines.
std::string settledAsTheServer(const std::string &dir) {
    return test::asAccount(test::kServerAccount, [&] {
        std::string events, error;
        setEventSinkForTesting([&](const std::string &line) { events += line + "\n"; });
        loadCipherTables(dir);
        const std::string pw = settleTemplatePassword(dir, true, &error);
        return pw + "|" + error + "|" + events;
    });
}

TEST(SharedClientSettings, TheServersAccountSettlesThemForItsOperators) {
    const uid_t server = test::userId("daemon"), op = test::userId("nobody");
    const gid_t shared = test::groupId("daemon"), other = test::groupId("nogroup");
    const struct Case {
        const char *what;
        bool confHasPassword;
        bool before;            // a file is there, holding RemoteIP and RemotePort
        uid_t owner;
        gid_t group;
        unsigned mode;
        bool readable;          // by the server's account
        unsigned after;         // mode
        const char *passwordAfter;
    } cases[] = {
        {"none yet", true, false, 0, 0, 0, true, 0660, kPassword},
        {"an older server's, for itself alone", true, true, server, shared, 0600, true, 0660, kPassword},
        {"the operator's, written through the group", true, true, op, shared, 0660, true, 0660, kPassword},
        {"readable by all, of another group", true, true, server, other, 0664, true, 0660, kPassword},
        {"another account's, for itself alone", true, true, 0, 0, 0600, false, 0600, ""},
        {"unreadable, and no password of the server's", false, true, 0, 0, 0600, false, 0600, ""},
    };
    for (const Case &c : cases) {
        cv::testing::TempDir root;
        const std::string dir = root.path(), clientPath = dir + "/Config/CVClient.ini",
                          confPath = dir + "/Config/cvprintserver.conf";
        std::filesystem::create_directories(dir + "/Config");
        if (c.confHasPassword) std::ofstream(confPath) << "Port=1\nTemplatePassword=" << kPassword << "\n";
        if (c.before) {
            loadCipherTables(dir);
            TProtIniFile client(clientPath);
            client.WriteString(kIniSection, "RemoteIP", "010.000.000.001");
            client.WriteString(kIniSection, "RemotePort", "6001");
            if (!c.readable) client.WriteString(kIniSection, "TemplatePassword", "Other6pass");
        }
        ASSERT_TRUE(test::giveFolder(dir, test::kServerAccount, "daemon")) << c.what;
        if (c.confHasPassword) {
            ASSERT_EQ(chmod(confPath.c_str(), 0600), 0) << c.what;
        }
        if (c.before) {
            ASSERT_EQ(chown(clientPath.c_str(), c.owner, c.group), 0) << c.what;
            ASSERT_EQ(chmod(clientPath.c_str(), c.mode), 0) << c.what;
        }
        const std::string before = bytesOf(clientPath);

        const std::string out = settledAsTheServer(dir);
        const std::string expectedEvents =
            c.readable || !c.confHasPassword
                ? ""
                : clientPath + " cannot be read: Permission denied; it was left as it is (the start-up "
                               "synchronisation needs it readable by this workstation's operators and this "
                               "server's account, through the data folder's group)\n";
        const std::string expectedError =
            c.confHasPassword ? ""
                              : clientPath + " cannot be read: Permission denied; it was left as it is, and "
                                             "without it the template password cannot be settled";
        EXPECT_EQ(out, std::string(c.confHasPassword ? kPassword : "") + "|" + expectedError + "|" + expectedEvents)
            << c.what;

        struct stat st;
        ASSERT_EQ(stat(clientPath.c_str(), &st), 0) << c.what;
        EXPECT_EQ(st.st_mode & 0777, c.after) << c.what;
        if (!c.readable) {
            EXPECT_EQ(bytesOf(clientPath), before) << c.what;
            EXPECT_EQ(st.st_uid, 0u) << c.what;
            continue;
        }
        EXPECT_EQ(st.st_gid, shared) << c.what;
        loadCipherTables(dir);
        TProtIniFile client(clientPath);
        EXPECT_EQ(client.ReadString(kIniSection, "TemplatePassword", ""), c.passwordAfter) << c.what;
        EXPECT_EQ(client.ReadString(kIniSection, "RemoteIP", ""), c.before ? "010.000.000.001" : "") << c.what;
        EXPECT_EQ(client.ReadString(kIniSection, "RemotePort", ""), c.before ? "6001" : "") << c.what;
        // The operator reads it.
        EXPECT_EQ(test::asAccount(test::kOperatorAccount,
                                  [&] {
                                      TProtIniFile seen(clientPath);
                                      return seen.LoadError().empty()
                                                 ? seen.ReadString(kIniSection, "TemplatePassword", "")
                                                 : seen.LoadError();
                                  }),
                  kPassword)
            << c.what;
        // The server's settings stay its own.
        ASSERT_EQ(stat(confPath.c_str(), &st), 0) << c.what;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << c.what;
    }
}

// An operator links the client settings to a file only the server's
// account may read (its own settings, the users file), or puts a pipe in
// their place: the server's start neither follows nor copies it, says so in
// the event log naming it, and goes on with its own password.
TEST(SharedClientSettings, TheServersStartFollowsNoLinkInTheirPlace) {
    const struct {
        const char *what;
        const char *target;  // below Config; empty: a named pipe
        const char *why;
    } cases[] = {
        {"a link to the server's settings", "cvprintserver.conf",
         "is a symbolic link, which is never followed: only a regular file is read or written there"},
        {"a link to the users file", "paswrd.dat",
         "is a symbolic link, which is never followed: only a regular file is read or written there"},
        {"a named pipe", "", "is not a regular file: only a regular file is read or written there"},
    };
    for (const auto &c : cases) {
        cv::testing::TempDir root;
        const std::string dir = root.path(), clientPath = dir + "/Config/CVClient.ini",
                          confPath = dir + "/Config/cvprintserver.conf";
        std::filesystem::create_directories(dir + "/Config");
        std::ofstream(confPath) << "Port=1\nTemplatePassword=" << kPassword << "\n";
        std::ofstream(dir + "/Config/paswrd.dat") << "verifiers\n";
        ASSERT_TRUE(test::giveFolder(dir, test::kServerAccount, "daemon"));
        for (const char *own : {"cvprintserver.conf", "paswrd.dat"}) {
            ASSERT_EQ(chmod((dir + "/Config/" + own).c_str(), 0600), 0) << c.what;
        }
        if (*c.target) {
            std::filesystem::create_symlink(dir + "/Config/" + c.target, clientPath);
        } else {
            ASSERT_EQ(mkfifo(clientPath.c_str(), 0660), 0) << c.what;
        }
        const std::string targetBefore = *c.target ? bytesOf(dir + "/Config/" + c.target) : "";
        const std::string out = settledAsTheServer(dir);
        EXPECT_EQ(out, std::string(kPassword) + "||" + clientPath + " " + c.why +
                           "; it was left as it is (the start-up synchronisation needs it readable by this "
                           "workstation's operators and this server's account, through the data folder's group)\n")
            << c.what;
        struct stat st;
        ASSERT_EQ(lstat(clientPath.c_str(), &st), 0) << c.what;
        EXPECT_TRUE(*c.target ? S_ISLNK(st.st_mode) : S_ISFIFO(st.st_mode)) << c.what;
        if (*c.target) {
            const std::string target = dir + "/Config/" + c.target;
            EXPECT_EQ(bytesOf(target), targetBefore) << c.what;
            ASSERT_EQ(stat(target.c_str(), &st), 0) << c.what;
            EXPECT_EQ(st.st_mode & 0777, 0600u) << c.what;
        }
    }
}

// A data folder an older set-up left open to the operators' group: the
// server's start takes from the group and from others what they had of its
// own files, acting on what it opened, and tells each in the event log; a
// file already its owner's alone is not named, a link is not followed.
TEST(SharedClientSettings, TheServersStartKeepsItsOwnFilesToItself) {
    cv::testing::TempDir root;
    const std::string dir = root.path();
    for (const char *folder : {"Config", "Data", "Log", "Format"}) std::filesystem::create_directories(dir + "/" + folder);
    const std::string outside = dir + "/Format/outside.fmt";
    std::ofstream(outside) << "x\r\n";
    const struct {
        const char *name;
        bool folder;
        unsigned before, after;
        const char *told;  // empty: nothing to tell
    } cases[] = {
        {"Config", true, 02770, 02750, "holds the server's own files"},
        {"Config/paswrd.dat", false, 0660, 0600, "holds the users' password verifiers"},
        {"Config/cvprintserver.conf", false, 0644, 0600, "holds the template password"},
        {"Config/cvprintserver.workstations", false, 0600, 0600, ""},
        {"Config/cvprintserver.lck", false, 0644, 0600, "is the data folder's lock"},
        {"Data", true, 02770, 0700, "holds the tables"},
        {"Log", true, 0755, 0700, "holds the activity log"},
        {"Log/Log2026_12.idx", false, 0660, 0600, "is a file of the activity log"},
        {"Log/Log2026_12.dat", false, 0640, 0600, "is a file of the activity log"},
        {"Format", true, 02770, 02770, ""},
        {"Format/outside.fmt", false, 0640, 0640, ""},
    };
    for (const auto &c : cases) {
        const std::string path = dir + "/" + c.name;
        // The users file as whole records (one), as the start takes it.
        if (!c.folder && !std::filesystem::exists(path))
            std::ofstream(path) << (std::string(c.name) == "Config/paswrd.dat" ? std::string(414, 'u') : "own\n");
    }
    ASSERT_TRUE(test::giveFolder(dir, test::kServerAccount, "daemon"));
    for (const auto &c : cases) {
        ASSERT_EQ(chmod((dir + "/" + c.name).c_str(), c.before), 0) << c.name;
    }
    const std::string out = test::asAccount(test::kServerAccount, [&] {
        std::string lines;
        for (const std::string &line : settleOwnFiles(dir)) lines += line + "\n";
        return lines;
    });
    for (const auto &c : cases) {
        struct stat st;
        const std::string path = dir + "/" + c.name;
        ASSERT_EQ(stat(path.c_str(), &st), 0) << c.name;
        EXPECT_EQ(st.st_mode & 07777, c.after) << c.name;
        const std::string line = path + " " + c.told +
                                 "; other accounts than its owner had access to it, which was taken from them\n";
        EXPECT_EQ(out.find(line) != std::string::npos, *c.told != 0) << c.name << "\n" << out;
    }
    // A link in the users file's place is named and stops the start (set
    // aside, template users alone would take the site's place), and what
    // it leads to is left as it was (server_own_files_test.cpp: every file).
    const std::string users = dir + "/Config/paswrd.dat";
    std::filesystem::remove(users);
    std::filesystem::create_symlink(outside, users);
    EXPECT_EQ(test::asAccount(test::kServerAccount,
                              [&] {
                                  std::vector<std::string> stops;
                                  std::string lines;
                                  for (const std::string &line : settleOwnFiles(dir, &stops)) lines += line + "\n";
                                  for (const std::string &stop : stops) lines += "stop: " + stop + "\n";
                                  return lines;
                              })
                  .rfind("stop: " + users + " holds the users' password verifiers and is a symbolic link, which is " +
                             "never followed: the print server does not start on template users in place of the " +
                             "site's; mend it as root: mv " + users + " " + users + ".untrusted",
                         0),
              0u);
    EXPECT_TRUE(std::filesystem::is_symlink(users));
    struct stat st;
    ASSERT_EQ(stat(outside.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

}  // namespace
}  // namespace cv::server
