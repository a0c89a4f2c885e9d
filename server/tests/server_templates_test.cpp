// Template users and the site's template password: the server makes both,
// and no request from a user who is not an administrator creates or changes
// a template.  The data folder starts without template users.
#include <filesystem>
#include <fstream>

#include "common/cipher.h"
#include "common/prot_ini.h"
#include "common/str_funcs.h"
#include "platform/clock.h"
#include "platform/event_log.h"
#include "platform/paths.h"
#include "platform/server_conf.h"
#include "protocol/wire.h"
#include "server/library_lock.h"
#include "testsupport/clock_held.h"
#include "testsupport/event_capture.h"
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

// The template users the server makes at its start, those still missing.
void addTemplateUsers() {
    std::string error;
    addMissingTemplateUsers(kTemplatePassword, &error);
    ASSERT_EQ(error, "");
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

// A user ID the rights editor would show as a template's, or one of the
// templates' own kind, is never given to a new user, not even by an
// administrator.
TEST_F(TemplateTest, ReservedUserIdsAreRefusedAtAdd) {
    ASSERT_EQ(logIn(kAdmin, kAdminPassword), "ACK");
    const std::string rights(kRightsLength, '1');
    struct Case {
        const char *id;
        bool refused;
    } cases[] = {{"_User", true},  {"_USER", true},  {"_user", true}, {"@Spare", true}, {"@Admin", true},
                 // Judged as stored: the library trims the blanks.
                 {" @X", true}, {" _User", true}, {"_User ", true}, {"  @Spare2 ", true},
                 {"_Users", false}, {"User_", false}, {"A@b1", false}, {" Blank1", false}};
    for (const Case &c : cases) {
        const std::string reply = ask(kAdmin, addUserRequest(c.id, "Passw0rd1", "0", rights));
        if (c.refused) {
            EXPECT_EQ(reply, "ERR,\"702\",\"Bad field value\"") << c.id;
            // Nothing was stored, not even trimmed.
            const std::string stored = cv::trimBoth(c.id);
            EXPECT_TRUE(isError(ask(kAdmin, "UGT,\"" + stored + "\""), "136")) << c.id;
        } else {
            EXPECT_EQ(reply, "ACK") << c.id;
        }
    }
}

// No one but an administrator changes a template, and a template user
// cannot change its own password: it is the site's.
TEST_F(TemplateTest, TemplatesAreChangedByAdministratorsOnly) {
    ASSERT_NO_FATAL_FAILURE(addTemplateUsers());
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

// In the activity log and in the event log.
TEST_F(TemplateTest, AdminTemplateLogInsNameTheirPeer) {
    ASSERT_NO_FATAL_FAILURE(addTemplateUsers());
    std::vector<std::string> events;
    cv::setEventSinkForTesting([&events](const std::string &text) { events.push_back(text); });
    WireClient w;
    w.sourceAddress = "127.0.0.9";
    ASSERT_TRUE(w.connect(port));
    ASSERT_EQ(w.request(kTemplateAdmin, logInRequest(kTemplateAdmin, kTemplatePassword)), "ACK");
    ASSERT_EQ(logIn(kAdmin, kAdminPassword), "ACK");
    cv::setEventSinkForTesting(nullptr);
    EXPECT_EQ(events, std::vector<std::string>{"Template user @Admin logged in from 127.0.0.9"});
    std::vector<std::string> log = thisMonthsLog(kAdmin);
    ASSERT_GE(log.size(), 2u);
    // "@Admin"'s log-in, then the administrator's own.
    const std::string &admin = log[log.size() - 2];
    ASSERT_GE(admin.size(), 46u) << admin;
    EXPECT_EQ(admin.substr(38, 4), " 001") << admin;
    EXPECT_EQ(admin.substr(45, admin.size() - 46), "@Admin from 127.0.0.9");
    EXPECT_EQ(log.back().substr(45, log.back().size() - 46), kAdmin) << "other log-ins name only the user";
}

// The site's password: the server's settings win, a "Client" installation's
// site without one takes its client settings' value, told, else a new one.
// Only a "Client" installation keeps it in its client settings, which every
// workstation reads; elsewhere it is taken out of them, and never taken:
// there every operator of the group may have written it.  The server's
// file is its owner's alone, also when an older one was not.
TEST(TemplatePassword, KeptInTheClientSettingsOfClientInstallationsOnly) {
    struct Case {
        const char *what;
        bool clientInstallation;
        std::string conf, client;  // "" = not there
        std::string expected;      // "" = a new one
        std::string told;          // the start's line on where it came from, "" = none
    } cases[] = {
        {"new client site", true, "", "", "", ""},
        {"older client site: the client's value", true, "", "Older1pass", "Older1pass",
         "held no TemplatePassword: the site's template password is taken from TemplatePassword of "},
        {"client settings missing it", true, "Conf2value", "", "Conf2value", ""},
        {"the server's value wins", true, "Conf2value", "Other3pass", "Conf2value", ""},
        {"new server site", false, "", "", "", ""},
        {"server site: an operator's value in the client settings is not taken", false, "", "Older1pass", "",
         "held no TemplatePassword: a new template password is made for the site's very first start and written "
         "there; TemplatePassword of "},
        {"server site, both settings", false, "Conf2value", "Other3pass", "Conf2value", ""},
    };
    std::string previousNew;
    for (const Case &c : cases) {
        const std::string dir = LibraryEnvironment::dir + "/site";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir + "/Config");
        cv::loadCipherTables(dir);
        const std::string confPath = dir + "/Config/cvprintserver.conf";
        if (!c.conf.empty()) {
            std::ofstream(confPath) << "Port=1\nTemplatePassword=" << c.conf << "\n";
            std::filesystem::permissions(confPath, std::filesystem::perms(0644));
        }
        const std::string clientPath = dir + "/Config/CVClient.ini";
        {
            cv::TProtIniFile client(clientPath);
            client.WriteString(kIniSection, "RemoteIP", "010.000.000.001");
            if (!c.client.empty()) client.WriteString(kIniSection, "TemplatePassword", c.client);
        }
        // As an older program left it: readable by all, writable by the group.
        std::filesystem::permissions(clientPath, std::filesystem::perms(0664));
        std::string error;
        std::vector<std::string> told;
        std::string pw = settleTemplatePassword(dir, c.clientInstallation, &error, nullptr, true, &told);
        EXPECT_EQ(error, "") << c.what;
        if (c.expected.empty()) {
            EXPECT_EQ(pw.size(), 10u) << c.what;
            EXPECT_NE(pw, previousNew) << c.what;
            EXPECT_NE(pw, c.client) << c.what;
            previousNew = pw;
        } else {
            EXPECT_EQ(pw, c.expected) << c.what;
        }
        if (c.told.empty()) {
            EXPECT_EQ(told, std::vector<std::string>{}) << c.what;
        } else {
            ASSERT_EQ(told.size(), 1u) << c.what;
            EXPECT_EQ(told[0].rfind(confPath + " " + c.told, 0), 0u) << told[0];
        }
        EXPECT_EQ(cv::ServerConf::load(dir).text("TemplatePassword"), pw) << c.what;
        EXPECT_EQ(std::filesystem::status(confPath).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << c.what;
        // Written with the password, or holding it already: shared with the
        // data folder's group alone (the server's account and the operators).
        if (c.clientInstallation) {
            EXPECT_EQ(std::filesystem::status(clientPath).permissions() & std::filesystem::perms::all,
                      std::filesystem::perms(0660))
                << c.what;
        }
        {
            cv::TProtIniFile client(dir + "/Config/CVClient.ini");
            EXPECT_EQ(client.ReadString(kIniSection, "TemplatePassword", ""), c.clientInstallation ? pw : "")
                << c.what;
            EXPECT_EQ(client.ReadString(kIniSection, "RemoteIP", ""), "010.000.000.001") << c.what;
        }
        EXPECT_EQ(settleTemplatePassword(dir, c.clientInstallation, &error), pw) << c.what << ": settled once, kept";
        if (!c.conf.empty()) {
            EXPECT_EQ(cv::ServerConf::load(dir).text("Port"), "1") << c.what << ": other lines kept";
        }
    }
    // Two new sites never share a password.
    EXPECT_NE(makeTemplatePassword(), makeTemplatePassword());
}

// A central user as the synchronisation copies it: no password field.
std::string copyRequest(const std::string &id, const std::string &last, const std::string &memo = "User added") {
    return "USY,\"" + id + "\",\"" + last + "\",\"Carl\",\"\",\"U-7\",\"1\",\"20240101\",\"20240202\",\"" + memo +
           "\",\"20240101\",\"" + std::string(kRightsLength, '1') + "\"";
}

// A template session, whose password every workstation of a client site
// can read, may read what the synchronisation reads on any server, and
// write what it writes only on a "Client" installation's own server from
// that machine.  The dispatcher is driven directly, so that a peer need not
// be a real address of this machine.
class TemplateSessionTest : public TemplateTest {
protected:
    void SetUp() override {
        TemplateTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(addTemplateUsers());
        cv::setEventSinkForTesting([this](const std::string &text) { events_.push_back(text); });
    }
    void TearDown() override {
        cv::setEventSinkForTesting(nullptr);
        TemplateTest::TearDown();
    }
    // One request of user from peer to a server of the installation kind.
    std::string send(Dispatcher &d, const std::string &user, const std::string &peer, const std::string &request) {
        return d.handle(Caller{user, peer}, request);
    }
    std::unique_ptr<Dispatcher> server(bool clientInstallation) {
        ServerSettings s = loadSettings(LibraryEnvironment::dir);
        s.clientInstallation = clientInstallation;
        return std::make_unique<Dispatcher>(s);
    }
    // The synchronisation of this machine's own server ("Client"
    // installation) copies the user `id`, without a password.
    void copyUserHere(const std::string &id) {
        std::unique_ptr<Dispatcher> d = server(true);
        ASSERT_EQ(send(*d, kTemplateAdmin, "127.0.0.1", logInRequest(kTemplateAdmin, kTemplatePassword)), "ACK");
        ASSERT_EQ(send(*d, kTemplateAdmin, "127.0.0.1", copyRequest(id, "Copied")), "ACK");
    }
    std::vector<std::string> events_;
};

const std::string kCopy = copyRequest("COPY1", "Copied");

TEST_F(TemplateSessionTest, ReadsEverywhereWritesOnlyOnAClientInstallationFromLoopback) {
    const std::string level3 = addUserRequest("INTRUDER", "Intrud3r1", "3", std::string(kRightsLength, '1'));
    const std::string allowed = "allowed", refused = "refused";
    struct Case {
        const char *what;
        std::string request;
        bool clientInstallation;
        const char *peer;
        std::string expected;  // allowed: answered as an administrator's would be
    } cases[] = {
        // The synchronisation's reads, on every server.
        {"listing", "DIR,\"Data\"", false, "10.1.2.3", allowed},
        {"stamps", "GDT,\"Config\",\"paswrd\"", false, "10.1.2.3", allowed},
        {"definition", "TDF,\"Facility\"", false, "10.1.2.3", allowed},
        {"users", "UFR,\"1\"", false, "10.1.2.3", allowed},
        {"settings", "PSS", false, "10.1.2.3", allowed},
        // The attack: a level-3 user made at the central server.
        {"user added at a central server", level3, false, "10.1.2.3", refused},
        {"user added at a central server from its own machine", level3, false, "127.0.0.1", refused},
        {"user added at a client's server from elsewhere", level3, true, "10.1.2.3", refused},
        {"table made at a central server", "TCR,\"Evil\",\"Evil:|A,C,2;|K: A;\"", false, "10.1.2.3", refused},
        {"stamp set at a central server", "SDT,\"Data\",\"Facility\",\"20250101120000000\"", false,
         "127.0.0.1", refused},
        // Never, not even on a client's server: what the synchronisation
        // does not do.
        {"port changed", "SPT,\"9\",\"COM1\",\"x\",\"3\",\"9600\",\"F\",\"2\"", true, "127.0.0.1", refused},
        {"label printed", "PAB,\"1\",\"51\",\"\",\"\",\"\",\"\",\"\",\"1\"", true, "127.0.0.1", refused},
        {"log read", "LFR,\"202501\",\"1\"", true, "127.0.0.1", refused},
        {"another user logged out", "LGO,\"ADMIN\"", true, "127.0.0.1", refused},
        // Tables and rows only in the side table a copy fills; a table
        // itself changes only by being replaced whole.
        {"a table dropped on a client's server", "TRM,\"Facility\"", true, "127.0.0.1", refused},
        {"a table made on a client's server", "TCR,\"Evil\",\"Evil:|A,C,2;|K: A;\"", true, "127.0.0.1", refused},
        {"a row added on a client's server", "RAD,\"ProcMsg\",\"Item_No|Processing_Message\",\"09|x\"", true,
         "127.0.0.1", refused},
        {"a row deleted on a client's server", "RDE,\"ProcMsg\",\"Item_No\",\"09\"", true, "127.0.0.1", refused},
        {"the side table dropped at a central server", "TRM,\"_SyncCopy\"", false, "127.0.0.1", refused},
        // The synchronisation's writes on this machine's own server.
        {"the side table dropped by the synchronisation", "TRM,\"_SyncCopy\"", true, "127.0.0.1", allowed},
        // Users only as the synchronisation copies them, without a
        // password, and the password of the operator's central log-in.
        {"user added on a client's server", level3, true, "127.0.0.1", refused},
        {"user copied at a central server", kCopy, false, "127.0.0.1", refused},
        {"user copied on a client's server from elsewhere", kCopy, true, "10.1.2.3", refused},
        {"password handed over at a central server", "UPC,\"CLERK\",\"Clerk123\"", false, "127.0.0.1", refused},
        {"password handed over from elsewhere", "UPC,\"CLERK\",\"Clerk123\"", true, "10.1.2.3", refused},
        {"user copied by the synchronisation", kCopy, true, "127.0.0.1", "ACK"},
        {"the operator's password handed over", "UPC,\"CLERK\",\"Clerk123\"", true, "127.0.0.1", "ACK"},
        {"stamp set by the synchronisation", "SDT,\"Data\",\"Facility\",\"20250101120000000\"", true,
         "127.0.0.1", "ACK"},
    };
    for (const Case &c : cases) {
        std::unique_ptr<Dispatcher> d = server(c.clientInstallation);
        ASSERT_EQ(send(*d, kTemplateAdmin, c.peer, logInRequest(kTemplateAdmin, kTemplatePassword)), "ACK") << c.what;
        events_.clear();
        const std::string reply = send(*d, kTemplateAdmin, c.peer, c.request);
        if (c.expected == refused) {
            EXPECT_TRUE(isError(reply, "704")) << c.what << ": " << reply;
            EXPECT_EQ(events_, std::vector<std::string>{"Template user @Admin from " + std::string(c.peer) +
                                                        " refused: " + c.request.substr(0, 3)})
                << c.what;
        } else if (c.expected == allowed) {
            EXPECT_FALSE(isError(reply, "704")) << c.what << ": " << reply;
            EXPECT_TRUE(events_.empty()) << c.what;
        } else {
            EXPECT_EQ(reply, c.expected) << c.what;
        }
    }
    // "@Super" and "@User" are held to the same rule.
    for (const char *id : {kTemplateSuper, kTemplateUser}) {
        std::unique_ptr<Dispatcher> d = server(false);
        ASSERT_EQ(send(*d, id, "10.1.2.3", logInRequest(id, kTemplatePassword)), "ACK");
        EXPECT_FALSE(isError(send(*d, id, "10.1.2.3", "UFR,\"1\""), "704")) << id;
        EXPECT_TRUE(isError(send(*d, id, "10.1.2.3", "PAB,\"1\",\"51\",\"\",\"\",\"\",\"\",\"\",\"1\""), "704"))
            << id;
    }
}

// No reply to a template session carries a password verifier or a
// password history, on any server; an administrator who is a person still
// reads them (user maintenance sends them back).
TEST_F(TemplateSessionTest, UserRepliesCarryNoPasswordToATemplateSession) {
    struct Case {
        const char *who;
        const char *password;
        bool clientInstallation;
        bool readsPasswords;
    } cases[] = {
        {kTemplateAdmin, kTemplatePassword, true, false},
        {kTemplateAdmin, kTemplatePassword, false, false},
        {kTemplateSuper, kTemplatePassword, false, false},
        {kAdmin, kAdminPassword, false, true},
    };
    for (const Case &c : cases) {
        std::unique_ptr<Dispatcher> d = server(c.clientInstallation);
        const std::string peer = "127.0.0.1";
        ASSERT_EQ(send(*d, c.who, peer, logInRequest(c.who, c.password)), "ACK") << c.who;
        int users = 0, verifiers = 0;
        for (int n = 1;; ++n) {
            const std::string reply = send(*d, c.who, peer, "UFR,\"" + std::to_string(n) + "\"");
            if (isError(reply, "137")) break;
            ASSERT_NE(reply.rfind("ERR", 0), 0u) << c.who << ": " << reply;
            const std::vector<std::string> f = cv::wire::splitDataReply(reply, true);
            ASSERT_EQ(f.size(), 14u) << reply;
            ++users;
            verifiers += !f[2].empty();
            if (!c.readsPasswords) {
                EXPECT_EQ(f[2], "") << c.who << " reads the password of " << f[1];
                EXPECT_EQ(f[12], "") << c.who << " reads the history of " << f[1];
            }
        }
        EXPECT_GE(users, 6) << c.who;
        EXPECT_EQ(verifiers, c.readsPasswords ? users : 0) << c.who;
        const std::string one = send(*d, c.who, peer, "UGT,\"ADMIN\"");
        if (c.readsPasswords) {
            EXPECT_EQ(cv::wire::splitDataReply(one, true)[1].size(), 10u) << one;
        } else {
            EXPECT_TRUE(isError(one, "704")) << c.who << ": " << one;
        }
    }
}

// A user the synchronisation copied has no password on the workstation's
// own server until the client hands over the password of a central log-in;
// till then the log-in says what to do.  The handed-over password needs no
// password rule: one in the history is taken.
TEST_F(TemplateSessionTest, ACopiedUserLogsInOnceACentralLogInMadeItsPasswordKnown) {
    std::unique_ptr<Dispatcher> client = server(true), central = server(false);
    const std::string here = "127.0.0.1";
    auto sync = [&](const std::string &request) { return send(*client, kTemplateAdmin, here, request); };
    ASSERT_EQ(sync(logInRequest(kTemplateAdmin, kTemplatePassword)), "ACK");
    auto logIn = [&](Dispatcher &d, const std::string &id, const std::string &password) {
        return send(d, id, here, logInRequest(id, password));
    };
    const std::string noPassword =
        "ERR,\"708\",\"No password here yet: log in once while the central server is up\"";
    struct Step {
        const char *what;
        std::string request;  // sent by the synchronisation's session; "" for none
        std::string reply;
        const char *password;  // then COPY2 logs in with it ...
        std::string logIn;     // ... and gets this
    } steps[] = {
        {"a new user copied", copyRequest("COPY2", "Copied"), "ACK", "Copy2pass", noPassword},
        {"its password handed over", "UPC,\"COPY2\",\"Copy2pass\"", "ACK", "Copy2pass", "ACK"},
        {"copied again, renamed", copyRequest("COPY2", "Renamed"), "ACK", "Copy2pass", "ACK"},
        {"a password changed centrally", "UPC,\"COPY2\",\"Copy2new1\"", "ACK", "Copy2pass",
         "ERR,\"703\",\"Log in failed\""},
        {"and its new one", "", "", "Copy2new1", "ACK"},
        {"the first one again, though in the history", "UPC,\"COPY2\",\"Copy2pass\"", "ACK", "Copy2pass", "ACK"},
        {"a template's password", "UPC,\"@Super\",\"Other1234\"", "ERR,\"704\",\"Not allowed\"", "Copy2pass",
         "ACK"},
        {"a verifier for a password", "UPC,\"COPY2\",\"$AAAAAAAAB\"", "ERR,\"140\",\"Password too short\"",
         "Copy2pass", "ACK"},
        {"a user unknown here", "UPC,\"NOBODY1\",\"Copy2pass\"", "ERR,\"136\",\"User find failed\"",
         "Copy2pass", "ACK"},
        {"a new user named as a template is shown", copyRequest("_User", "Older"),
         "ERR,\"702\",\"User ID reserved for the template users\"", "Copy2pass", "ACK"},
        {"a template disabled", copyRequest("@User", "Defaults", "Inactive deleted"),
         "ERR,\"702\",\"Template users stay active\"", "Copy2pass", "ACK"},
        {"disabled centrally", copyRequest("COPY2", "Renamed", "Inactive deleted"), "ACK", "Copy2pass",
         "ERR,\"703\",\"Log in failed\""},
    };
    for (const Step &s : steps) {
        if (!s.request.empty()) {
            EXPECT_EQ(sync(s.request), s.reply) << s.what;
        }
        EXPECT_EQ(logIn(*client, "COPY2", s.password), s.logIn) << s.what;
    }
    // The stored record is the copy: the central fields, this machine's
    // password.
    std::vector<std::string> f;
    for (int n = 1; f.empty() || f[1] != "COPY2"; ++n) {
        const std::string reply = sync("UFR,\"" + std::to_string(n) + "\"");
        ASSERT_NE(reply.rfind("ERR", 0), 0u) << reply;
        f = cv::wire::splitDataReply(reply, true);
    }
    EXPECT_EQ(f[2], "") << "no password to a template session";
    EXPECT_EQ(f[3], "Renamed");
    EXPECT_EQ(f[8], "20240101");
    EXPECT_EQ(f[9], "20240202");
    EXPECT_EQ(f[10], "Inactive deleted");
    // Only a workstation's own server copies users and says what to do.
    ASSERT_EQ(send(*central, kAdmin, here, logInRequest(kAdmin, kAdminPassword)), "ACK");
    EXPECT_TRUE(isError(send(*central, kAdmin, here, copyRequest("COPY3", "Central")), "704"));
    EXPECT_TRUE(isError(send(*central, kAdmin, here, "UPC,\"CLERK\",\"Clerk123\""), "704"));
    ASSERT_EQ(sync(copyRequest("COPY3", "Copied")), "ACK");
    EXPECT_EQ(logIn(*central, "COPY3", "Copy3pass"), "ERR,\"703\",\"Log in failed\"");
    EXPECT_EQ(logIn(*client, "COPY3", "Copy3pass"), noPassword);
}

// A password handed over for a user disabled here is refused: the
// synchronisation that enables the user again must not bring it to life.
TEST_F(TemplateSessionTest, ADisabledUserIsGivenNoPassword) {
    std::unique_ptr<Dispatcher> client = server(true);
    const std::string here = "127.0.0.1";
    auto sync = [&](const std::string &request) { return send(*client, kTemplateAdmin, here, request); };
    ASSERT_EQ(sync(logInRequest(kTemplateAdmin, kTemplatePassword)), "ACK");
    const std::string refused = "ERR,\"704\",\"Not allowed\"", failed = "ERR,\"703\",\"Log in failed\"";
    const struct {
        const char *what;
        std::string request, reply;
    } steps[] = {
        {"copied, active", copyRequest("COPY4", "Copied"), "ACK"},
        {"its password handed over", "UPC,\"COPY4\",\"Copy4pass\"", "ACK"},
        {"disabled centrally", copyRequest("COPY4", "Copied", "Inactive deleted"), "ACK"},
        {"a password handed over while disabled", "UPC,\"COPY4\",\"Copy4late\"", refused},
        {"enabled again centrally", copyRequest("COPY4", "Copied"), "ACK"},
    };
    for (const auto &st : steps) EXPECT_EQ(sync(st.request), st.reply) << st.what;
    EXPECT_EQ(send(*client, "COPY4", here, logInRequest("COPY4", "Copy4late")), failed);
    EXPECT_EQ(send(*client, "COPY4", here, logInRequest("COPY4", "Copy4pass")), "ACK");
}

// "USY" and "UPC" are the synchronisation's alone: "@Admin" on a "Client"
// installation's own server, from that machine.  A person is refused them
// whatever their level and wherever they log in from: an administrator who
// could set another user's password here, free of every password rule and
// unseen, could log in as that user.  A refused password never arrives.
TEST_F(TemplateSessionTest, OnlyTheLocalSynchronisationCopiesUsersAndHandsOverPasswords) {
    ASSERT_NO_FATAL_FAILURE(copyUserHere("COPY5"));
    struct Case {
        const char *who, *password;
        bool clientInstallation;
        const char *peer;
        bool allowed;
    } cases[] = {
        {kAdmin, kAdminPassword, true, "127.0.0.2", false},
        {kAdmin, kAdminPassword, true, "127.0.0.1", false},
        {kAdmin, kAdminPassword, true, "10.1.2.3", false},
        {kAdmin, kAdminPassword, false, "127.0.0.1", false},
        {kTemplateSuper, kTemplatePassword, true, "127.0.0.1", false},
        {kTemplateAdmin, kTemplatePassword, true, "10.1.2.3", false},
        {kTemplateAdmin, kTemplatePassword, false, "127.0.0.1", false},
        {kTemplateAdmin, kTemplatePassword, true, "127.0.0.1", true},
    };
    int n = 0;
    for (const Case &c : cases) {
        const std::string what =
            std::string(c.who) + " from " + c.peer + (c.clientInstallation ? " on a Client" : " on a Server");
        const std::string handedOver = "Handed" + std::to_string(++n) + "x";
        std::unique_ptr<Dispatcher> d = server(c.clientInstallation);
        ASSERT_EQ(send(*d, c.who, c.peer, logInRequest(c.who, c.password)), "ACK") << what;
        const std::string copy = send(*d, c.who, c.peer, copyRequest("COPY5", "Renamed" + std::to_string(n)));
        const std::string password = send(*d, c.who, c.peer, "UPC,\"COPY5\",\"" + handedOver + "\"");
        EXPECT_EQ(copy, c.allowed ? "ACK" : "ERR,\"704\",\"Not allowed\"") << what;
        EXPECT_EQ(password, c.allowed ? "ACK" : "ERR,\"704\",\"Not allowed\"") << what;
        std::unique_ptr<Dispatcher> here = server(true);
        EXPECT_EQ(send(*here, "COPY5", "127.0.0.1", logInRequest("COPY5", handedOver)) == "ACK", c.allowed) << what;
    }
}

// Every password handed over is in the activity log under "@Admin", as the
// change of a user it is, with the user and the peer it came from; the
// password itself is in no line.
TEST_F(TemplateSessionTest, AHandedOverPasswordIsLoggedWithoutIt) {
    std::unique_ptr<Dispatcher> d = server(true);
    ASSERT_EQ(send(*d, kTemplateAdmin, "127.0.0.3", logInRequest(kTemplateAdmin, kTemplatePassword)), "ACK");
    ASSERT_EQ(send(*d, kTemplateAdmin, "127.0.0.3", "UPC,\"CHANGER\",\"Secret9pw\""), "ACK");
    ASSERT_EQ(logIn(kAdmin, kAdminPassword), "ACK");
    const std::vector<std::string> log = thisMonthsLog(kAdmin);
    ASSERT_GE(log.size(), 2u);
    const std::string &line = log[log.size() - 2];  // then the administrator's log-in
    ASSERT_GE(line.size(), 46u) << line;
    EXPECT_EQ(line.substr(0, 13), "\"    @Admin\",") << line;
    EXPECT_EQ(line.substr(38, 4), " 032") << line;
    EXPECT_EQ(line.substr(45, line.size() - 46), "Password of CHANGER from 127.0.0.3");
    for (const std::string &l : log) EXPECT_EQ(l.find("Secret9pw"), std::string::npos) << l;
}

// The synchronisation disables ("UDE") a user of a "Client" installation's
// server whom the central server lacks: "@Admin" there, from that machine,
// and no one else as a template; never a template user, and never the way
// back ("URE").  A copied user without a password here is disabled too;
// the disabling is logged under "@Admin" as any disabling (023), once.
TEST_F(TemplateSessionTest, OnlyTheLocalSynchronisationDisablesAsATemplate) {
    ASSERT_NO_FATAL_FAILURE(copyUserHere("GONE1"));  // no password here
    const std::string refused = "ERR,\"704\",\"Not allowed\"";
    struct Case {
        const char *who, *password;
        bool clientInstallation;
        const char *peer;
        std::string request, reply;
    } cases[] = {
        {kTemplateAdmin, kTemplatePassword, false, "127.0.0.1", "UDE,\"GONE1\"", refused},
        {kTemplateAdmin, kTemplatePassword, true, "10.1.2.3", "UDE,\"GONE1\"", refused},
        {kTemplateSuper, kTemplatePassword, true, "127.0.0.1", "UDE,\"GONE1\"", refused},
        {kTemplateAdmin, kTemplatePassword, true, "127.0.0.1", "UDE,\"@Super\"",
         "ERR,\"702\",\"Template users stay active\""},
        {kTemplateAdmin, kTemplatePassword, true, "127.0.0.1", "UDE,\"NOBODY1\"", "ERR,\"136\",\"User find failed\""},
        {kTemplateAdmin, kTemplatePassword, true, "127.0.0.1", "UDE,\"GONE1\"", "ACK"},
        {kTemplateAdmin, kTemplatePassword, true, "127.0.0.1", "URE,\"GONE1\"", refused},
    };
    for (const Case &c : cases) {
        const std::string what = std::string(c.who) + " from " + c.peer +
                                 (c.clientInstallation ? " on a Client: " : " on a Server: ") + c.request;
        std::unique_ptr<Dispatcher> d = server(c.clientInstallation);
        ASSERT_EQ(send(*d, c.who, c.peer, logInRequest(c.who, c.password)), "ACK") << what;
        EXPECT_EQ(send(*d, c.who, c.peer, c.request), c.reply) << what;
    }
    std::unique_ptr<Dispatcher> d = server(true);
    ASSERT_EQ(send(*d, kTemplateAdmin, "127.0.0.1", logInRequest(kTemplateAdmin, kTemplatePassword)), "ACK");
    std::vector<std::string> f;
    for (int n = 1; f.empty() || f[1] != "GONE1"; ++n) {
        const std::string reply = send(*d, kTemplateAdmin, "127.0.0.1", "UFR,\"" + std::to_string(n) + "\"");
        ASSERT_NE(reply.rfind("ERR", 0), 0u) << reply;
        f = cv::wire::splitDataReply(reply, true);
    }
    EXPECT_EQ(f[3], "Copied") << "the other fields as stored";
    EXPECT_EQ(f[8], "20240101");
    EXPECT_EQ(f[10], "Inactive deleted");
    // The template still logs in; the user cannot be handed a password.
    EXPECT_EQ(send(*d, kTemplateAdmin, "127.0.0.1", "UPC,\"GONE1\",\"Gone1pass\""), refused);
    ASSERT_EQ(logIn(kAdmin, kAdminPassword), "ACK");
    int disablings = 0;
    for (const std::string &line : thisMonthsLog(kAdmin)) {
        if (line.size() < 46 || line.substr(38, 4) != " 023") continue;
        ++disablings;
        EXPECT_EQ(line.substr(0, 13), "\"    @Admin\",") << line;
        EXPECT_EQ(line.substr(45, line.size() - 46), "GONE1") << line;
    }
    EXPECT_EQ(disablings, 1);
}

// A log-in at a user without a password on this workstation's server is
// told to log in once centrally (708) only at this machine; from anywhere
// else it is a failed log-in like a wrong password, so that no one
// elsewhere learns which user IDs exist here.  Either way the password's
// key is derived, as for a wrong password (counted by the library's wait
// hook, which it calls around every derivation of a log-in).
int gDerivations = 0;
int32_t countDerivation(const char *resource, void *) {
    if (*resource == 0) ++gDerivations;
    return -1;
}
void noLeave(const char *, void *) {}

TEST_F(TemplateSessionTest, NoPasswordHereIsToldOnlyAtThisMachine) {
    ASSERT_NO_FATAL_FAILURE(copyUserHere("COPY6"));
    const std::string noPassword =
        "ERR,\"708\",\"No password here yet: log in once while the central server is up\"";
    const std::string failed = "ERR,\"703\",\"Log in failed\"";
    struct Case {
        const char *what, *user, *password, *peer;
        std::string reply;
    } cases[] = {
        {"no password here, at this machine", "COPY6", "Copy6pass", "127.0.0.1", noPassword},
        {"no password here, at this machine over IPv6", "COPY6", "Copy6pass", "::1", noPassword},
        {"no password here, from elsewhere", "COPY6", "Copy6pass", "10.1.2.3", failed},
        {"a wrong password, from elsewhere", kClerk, "Wrong1234", "10.1.2.4", failed},
        {"an unknown user, from elsewhere", "NOBODY6", "Copy6pass", "10.1.2.5", failed},
    };
    for (const Case &c : cases) {
        std::unique_ptr<Dispatcher> d = server(true);
        // After the server's own hooks, which the dispatcher has set.
        CVSetWaitHooks(countDerivation, noLeave, nullptr);
        gDerivations = 0;
        EXPECT_EQ(send(*d, c.user, c.peer, logInRequest(c.user, c.password)), c.reply) << c.what;
        EXPECT_EQ(gDerivations, 1) << c.what;
        installWaitHooks();
    }
}

// What the synchronisation does to copy a table whole on a "Client"
// installation's own server, step by step as a template session: only the
// side table is made, filled and dropped, and it replaces only tables a copy
// may replace.
TEST_F(TemplateSessionTest, ATableCopyOnAClientInstallationTouchesOnlyTheSideTable) {
    std::unique_ptr<Dispatcher> d = server(true);
    ASSERT_EQ(send(*d, kTemplateAdmin, "127.0.0.1", logInRequest(kTemplateAdmin, kTemplatePassword)), "ACK");
    std::string def = send(*d, kTemplateAdmin, "127.0.0.1", "TDF,\"Facility\"");
    ASSERT_EQ(def.front(), '"') << def;
    const std::string facility = def;
    def.replace(def.find("Facility"), 8, "_SyncCopy");
    const std::string row = "\"CollFacWrldCode|PrimaryFacilityName\",\"W0042|Copied\"";
    const std::string allowed = "allowed";
    struct Step {
        const char *what;
        std::string request;
        std::string expected;  // allowed: anything but a refusal
    } steps[] = {
        {"the side table dropped", "TRM,\"_SyncCopy\"", allowed},
        {"a table named past the side table's own", "TCR,\"_SyncCopyOfTheFacilityTable\"," + def, "704"},
        {"the side table made", "TCR,\"_SyncCopy\"," + def, "ACK"},
        {"the table itself made", "TCR,\"Facility\"," + facility, "704"},
        {"a row of the side table", "RAD,\"_SyncCopy\"," + row, "ACK"},
        {"a row of the table itself", "RAD,\"Facility\"," + row, "704"},
        {"a work table replaced", "TRP,\"Verification\",\"1\"", "704"},
        {"the table replaced by the side table", "TRP,\"Facility\",\"1\"", "ACK"},
        {"the table itself dropped", "TRM,\"Facility\"", "704"},
    };
    for (const Step &st : steps) {
        const std::string reply = send(*d, kTemplateAdmin, "127.0.0.1", st.request);
        if (st.expected == allowed)
            EXPECT_FALSE(isError(reply, "704")) << st.what << ": " << reply;
        else if (st.expected == "704")
            EXPECT_TRUE(isError(reply, "704")) << st.what << ": " << reply;
        else
            EXPECT_EQ(reply, st.expected) << st.what;
    }
    const std::string copied = send(*d, kTemplateAdmin, "127.0.0.1", "RGE,\"Facility\",\"CollFacWrldCode\",\"0\"");
    EXPECT_NE(copied.find("W0042"), std::string::npos) << copied;
}

TEST(TemplateSessionRule, LoopbackPeers) {
    struct Case {
        const char *peer;
        bool loopback;
    } cases[] = {{"127.0.0.1", true},  {"127.255.0.9", true}, {"::1", true},         {"::ffff:127.0.0.1", true},
                 {"10.0.0.1", false},  {"128.0.0.1", false},  {"::ffff:10.0.0.1", false}, {"::2", false},
                 {"", false},          {"localhost", false}};
    for (const Case &c : cases) EXPECT_EQ(isLoopbackPeer(c.peer), c.loopback) << c.peer;
}

std::vector<std::string> refusalLines(const std::vector<std::string> &lines) {
    std::vector<std::string> out;
    for (const std::string &l : lines)
        if (l.find(" refused") != std::string::npos) out.push_back(l);
    return out;
}

// The first refusal of an address in a minute is written at once, the others
// of that minute as one line with their count once the minute has ended.
TEST(RefusalLogTest, OneLineAndACountPerAddressAndMinute) {
    cv::test::ClockHeld clock(cv::LocalTime{2025, 3, 14, 9, 26, 0, 0, 5});
    cv::test::EventCapture events;
    struct Step {
        int minute;           // 09:mm
        const char *address;  // nullptr: flush
        const char *user;
        const char *verb;
        std::vector<std::string> lines;  // written by this step
    } steps[] = {
        {26, "10.0.0.1", "@User", "UAD", {"Template user @User from 10.0.0.1 refused: UAD"}},
        {26, "10.0.0.1", "@User", "RGE", {}},
        {26, "10.0.0.2", "@Admin", "TRM", {"Template user @Admin from 10.0.0.2 refused: TRM"}},
        {26, "10.0.0.1", "@Super", "TCR", {}},
        {26, nullptr, "", "", {}},  // the minute goes on
        {27, "10.0.0.1", "@User", "UAD",
         {"Template users from 10.0.0.1 refused 2 more times in the minute 09:26 (the last: @Super, TCR)",
          "Template user @User from 10.0.0.1 refused: UAD"}},
        {27, nullptr, "", "", {}},  // 10.0.0.2 was refused once in 09:26
        {27, "10.0.0.1", "@User", "PAB", {}},
        {28, nullptr, "", "",
         {"Template users from 10.0.0.1 refused 1 more time in the minute 09:27 (the last: @User, PAB)"}},
        {28, "10.0.0.2", "@Admin", "TRM", {"Template user @Admin from 10.0.0.2 refused: TRM"}},
        {28, "10.0.0.2", "@Admin", "SPT", {}},
    };
    {
        RefusalLog log;
        size_t seen = 0;
        for (const Step &st : steps) {
            clock.at.minute = st.minute;
            if (st.address)
                log.refused(st.user, st.address, st.verb);
            else
                log.flush();
            const std::vector<std::string> lines = events.lines();
            EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(seen), lines.end()), st.lines)
                << "09:" << st.minute << " " << (st.address ? st.address : "flush") << " " << st.verb;
            seen = lines.size();
        }
    }
    // What was counted when the log ends.
    ASSERT_FALSE(events.lines().empty());
    EXPECT_EQ(events.lines().back(),
              "Template users from 10.0.0.2 refused 1 more time in the minute 09:28 (the last: @Admin, SPT)");
}

// One client asking for what a template session may not, again and again:
// two lines in the event log for the minute, however many refusals.
TEST_F(TemplateTest, RepeatedRefusalsFromOneAddressAreCounted) {
    ASSERT_NO_FATAL_FAILURE(addTemplateUsers());
    cv::test::ClockHeld clock(cv::LocalTime{2025, 3, 14, 9, 26, 0, 0, 5});
    cv::test::EventCapture events;
    const Caller from{kTemplateUser, "10.1.2.3"};
    ASSERT_EQ(dispatcher->handle(from, logInRequest(kTemplateUser, kTemplatePassword)), "ACK");
    const std::string print = "PAB,\"1\",\"51\",\"\",\"\",\"\",\"\",\"\",\"1\"";
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(isError(dispatcher->handle(from, print), "704")) << i;
    EXPECT_EQ(refusalLines(events.lines()), std::vector<std::string>{"Template user @User from 10.1.2.3 refused: PAB"});
    // Any request once the minute has ended writes its count.
    clock.at.minute = 27;
    EXPECT_EQ(dispatcher->handle(from, "VER").rfind("Corvanta", 0), 0u);
    EXPECT_EQ(refusalLines(events.lines()),
              (std::vector<std::string>{
                  "Template user @User from 10.1.2.3 refused: PAB",
                  "Template users from 10.1.2.3 refused 199 more times in the minute 09:26 (the last: @User, PAB)"}));
}

}  // namespace
