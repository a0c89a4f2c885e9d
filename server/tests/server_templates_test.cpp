// Template users and the site's template password: the server makes both,
// and no request from a user who is not an administrator creates or changes
// a template.  The data folder starts without template users.
#include <filesystem>
#include <fstream>

#include "common/cipher.h"
#include "common/prot_ini.h"
#include "platform/paths.h"
#include "platform/server_conf.h"
#include "protocol/wire.h"
#include "testsupport/print_server_fixture.h"

using namespace cv::server;
using namespace cv::server::testing;

namespace {

struct WithoutTemplates {
    WithoutTemplates() { LibraryEnvironment::templates = false; }
} const kWithoutTemplates;
::testing::Environment *const kLibrary = ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

bool isError(const std::string &reply, const std::string &code) {
    return reply.rfind("ERR,\"" + code + "\"", 0) == 0;
}

std::string addUserRequest(const std::string &id, const std::string &password, const std::string &level,
                           const std::string &rights) {
    return "UAD,\"" + id + "\",\"" + password + "\",\"Defaults\",\"Admin\",\"\",\"\",\"" + level + "\",\"" +
           rights + "\"";
}

using TemplateTest = ServerTest;

// The attack this guards against: while no template existed, a clerk could
// create "@Admin" with the site's template password, log in as it and act as
// an administrator.  Now only the server makes templates.
TEST_F(TemplateTest, OnlyTheServerMakesTemplateUsers) {
    ASSERT_EQ(logIn(kClerk, kClerkPassword), "ACK");
    const std::string allowed(kRightsLength, '0');
    const std::string denied(kRightsLength, '1');
    struct Case {
        const char *what;
        std::string request;
    } refused[] = {
        {"@Admin as the client made it", addUserRequest(kTemplateAdmin, kTemplatePassword, "0", allowed)},
        {"@Super as the client made it", addUserRequest(kTemplateSuper, kTemplatePassword, "0", denied)},
        {"@User as the client made it", addUserRequest(kTemplateUser, kTemplatePassword, "0", denied)},
        {"@Admin with a password of the clerk's", addUserRequest(kTemplateAdmin, "Clerks0wn", "0", allowed)},
    };
    for (const Case &c : refused) EXPECT_TRUE(isError(ask(kClerk, c.request), "704")) << c.what;
    EXPECT_EQ(logIn(kTemplateAdmin, kTemplatePassword), "ERR,\"703\",\"Log in failed\"");

    // What the server does at its start.
    std::string error;
    EXPECT_EQ(addMissingTemplateUsers(kTemplatePassword, &error),
              (std::vector<std::string>{kTemplateAdmin, kTemplateSuper, kTemplateUser}));
    EXPECT_EQ(error, "");
    EXPECT_TRUE(addMissingTemplateUsers(kTemplatePassword, &error).empty()) << "present ones are kept";

    ASSERT_EQ(logIn(kAdmin, kAdminPassword), "ACK");
    struct Made {
        const char *id, *first;
        std::string rights;
    } made[] = {{kTemplateAdmin, "Admin", allowed}, {kTemplateSuper, "Supervisor", denied},
                {kTemplateUser, "User", denied}};
    for (const Made &m : made) {
        auto f = cv::wire::splitDataReply(ask(kAdmin, "UGT,\"" + std::string(m.id) + "\""), true);
        ASSERT_EQ(f.size(), 13u) << m.id;
        EXPECT_EQ(f[2], "Defaults") << m.id;
        EXPECT_EQ(f[3], m.first) << m.id;
        EXPECT_EQ(f[6], "0") << m.id;
        EXPECT_EQ(f[12], m.rights) << m.id;
    }
    // A level-1 user takes "@User"'s rights, which deny user maintenance.
    EXPECT_TRUE(isError(ask(kClerk, addUserRequest("NEWADMIN", "Passw0rd1", "3", denied)), "704"));
}

// No one but an administrator changes a template, and a template user
// cannot change its own password: it is the site's.
TEST_F(TemplateTest, TemplatesAreChangedByAdministratorsOnly) {
    std::string error;
    addMissingTemplateUsers(kTemplatePassword, &error);
    ASSERT_EQ(logIn(kClerk, kClerkPassword), "ACK");
    ASSERT_EQ(logIn(kTemplateSuper, kTemplatePassword), "ACK");
    ASSERT_EQ(logIn(kAdmin, kAdminPassword), "ACK");
    auto change = [](const std::string &id, const std::string &password) {
        return "UCH,\"" + id + "\",\"" + password + "\",\"Defaults\",\"Supervisor\",\"\",\"\",\"0\",\"" +
               std::string(kRightsLength, '1') + "\"";
    };
    struct Case {
        const char *who;
        std::string request;
    } refused[] = {
        {kClerk, change(kTemplateSuper, "Clerks0wn")},
        {kClerk, change(kTemplateAdmin, "Clerks0wn")},
        {kTemplateSuper, change(kTemplateSuper, "Super0wn1")},
        {kTemplateSuper, change(kTemplateAdmin, "Super0wn1")},
        {kTemplateSuper, addUserRequest("NEWUSER", "Passw0rd1", "0", std::string(kRightsLength, '0'))},
    };
    for (const Case &c : refused) EXPECT_TRUE(isError(ask(c.who, c.request), "704")) << c.who << ": " << c.request;
    EXPECT_EQ(logIn(kTemplateSuper, kTemplatePassword), "ACK") << "the site's password still holds";
    EXPECT_EQ(ask(kAdmin, change(kTemplateSuper, "Site2pass9")), "ACK") << "an administrator may";
    EXPECT_TRUE(isError(ask(kAdmin, change(kTemplateSuper, kTemplatePassword)), "139"))
        << "the password history holds for templates too";
}

TEST_F(TemplateTest, AdminTemplateLogInsNameTheirPeer) {
    std::string error;
    addMissingTemplateUsers(kTemplatePassword, &error);
    WireClient w;
    w.sourceAddress = "127.0.0.9";
    ASSERT_TRUE(w.connect(port));
    ASSERT_EQ(w.request(kTemplateAdmin, "LGI,\"@Admin\",\"" + std::string(kTemplatePassword) + "\""), "ACK");
    ASSERT_EQ(logIn(kAdmin, kAdminPassword), "ACK");
    std::vector<std::string> log = thisMonthsLog(kAdmin);
    ASSERT_GE(log.size(), 2u);
    // "@Admin"'s log-in, then the administrator's own.
    const std::string &admin = log[log.size() - 2];
    ASSERT_GE(admin.size(), 46u) << admin;
    EXPECT_EQ(admin.substr(38, 4), " 001") << admin;
    EXPECT_EQ(admin.substr(45, admin.size() - 46), "@Admin from 127.0.0.9");
    EXPECT_EQ(log.back().substr(45, log.back().size() - 46), kAdmin) << "other log-ins name only the user";
}

// The site's password: the server's settings win, a site without one takes
// its client settings' value, else a new one; afterwards both agree.
TEST(TemplatePassword, ServerAndClientSettingsAgree) {
    struct Case {
        const char *what;
        std::string conf, client;  // "" = not there
        std::string expected;      // "" = a new one
    } cases[] = {
        {"new site", "", "", ""},
        {"older site: the client's value", "", "Older1pass", "Older1pass"},
        {"client settings missing it", "Conf2value", "", "Conf2value"},
        {"the server's value wins", "Conf2value", "Other3pass", "Conf2value"},
    };
    std::string previousNew;
    for (const Case &c : cases) {
        const std::string dir = LibraryEnvironment::dir + "/site";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir + "/Config");
        cv::loadCipherTables(dir);
        if (!c.conf.empty())
            std::ofstream(dir + "/Config/cvprintserver.conf") << "Port=1\nTemplatePassword=" << c.conf << "\n";
        if (!c.client.empty()) {
            cv::TProtIniFile client(dir + "/Config/CVClient.ini");
            client.WriteString(kIniSection, "TemplatePassword", c.client);
        }
        std::string error;
        std::string pw = settleTemplatePassword(dir, &error);
        EXPECT_EQ(error, "") << c.what;
        if (c.expected.empty()) {
            EXPECT_EQ(pw.size(), 10u) << c.what;
            EXPECT_NE(pw, previousNew) << c.what;
            previousNew = pw;
        } else {
            EXPECT_EQ(pw, c.expected) << c.what;
        }
        EXPECT_EQ(cv::ServerConf::load(dir).text("TemplatePassword"), pw) << c.what;
        cv::TProtIniFile client(dir + "/Config/CVClient.ini");
        EXPECT_EQ(client.ReadString(kIniSection, "TemplatePassword", ""), pw) << c.what;
        EXPECT_EQ(settleTemplatePassword(dir, &error), pw) << c.what << ": settled once, kept";
        if (!c.conf.empty()) {
            EXPECT_EQ(cv::ServerConf::load(dir).text("Port"), "1") << c.what << ": other lines kept";
        }
    }
    // Two new sites never share a password.
    EXPECT_NE(makeTemplatePassword(), makeTemplatePassword());
}

}  // namespace
