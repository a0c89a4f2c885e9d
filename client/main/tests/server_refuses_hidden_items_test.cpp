// Hidden menu items are not the only rights check: what the printer port,
// user and table windows send is refused by the print server for a session
// whose level does not allow it, and not for an administrator.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "client/link/requests.h"
#include "client/link/session.h"
#include "testsupport/demo_site.h"

namespace cv::client {
namespace {

PortStruct port1() {
    PortStruct p{};
    p.PortNmbr = u"1";
    p.PortIntrfc = u"LPD";
    p.PortDesc = u"Menu audit printer";
    return p;
}

UserRecStruct newUser() {
    UserRecStruct u{};
    u.UserID = u"AUDIT1";
    u.UserPassword = u"Demo2025";
    u.LastName = u"Audit";
    u.FirstName = u"Menu";
    u.SecurityLvl = u"1";
    return u;
}

struct Case {
    const char *name;
    std::function<std::u16string()> request;
};

const Case kCases[] = {
    {"SPT", [] { return SetPortDefinition(port1()); }},
    {"UAD", [] { return AddUser(newUser()); }},
    // A new table shaped as the facility table.
    {"TCR", [] { return CreateTable(u"MenuAudit", GetTableDefinition(u"Facility")); }},
};

class ServerRefusesHiddenItems : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(site_.start("menurights")); }
    static void TearDownTestSuite() { site_.stop(); }
    static inline cv::test::DemoSite site_;
};

TEST_F(ServerRefusesHiddenItems, LevelOneIsRefusedWhatTheAdministratorsItemsSend) {
    ASSERT_TRUE(site_.logIn(u"CLERK"));
    for (const Case &c : kCases) {
        const std::string reply = toWire(c.request());
        EXPECT_NE(reply.find("ERR(704)"), std::string::npos) << c.name << ": " << reply;
    }
}

// The same requests are not refused for the administrator's level (the
// server may still judge their fields): the refusal above is the level's.
TEST_F(ServerRefusesHiddenItems, TheAdministratorIsNotRefused) {
    ASSERT_TRUE(site_.logIn(u"ADMIN"));
    for (const Case &c : kCases) {
        const std::string reply = toWire(c.request());
        EXPECT_EQ(reply.find("ERR(704)"), std::string::npos) << c.name << ": " << reply;
    }
}

}  // namespace
}  // namespace cv::client
