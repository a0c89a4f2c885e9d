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

        // The password settled, the error, and the event log's lines.
        const std::string out = test::asAccount(test::kServerAccount, [&] {
            std::string events, error;
            setEventSinkForTesting([&](const std::string &line) { events += line + "\n"; });
            loadCipherTables(dir);
            const std::string pw = settleTemplatePassword(dir, true, &error);
            return pw + "|" + error + "|" + events;
        });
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

}  // namespace
}  // namespace cv::server
