// The client's connection (client/link) against the print server in this
// program: the greeting, framing and the re-log-in after 824.
#include "CorvantaLIB.h"
#include "client/link/connection.h"
#include "client/link/session.h"
#include "testsupport/print_server_fixture.h"

using namespace cv::server;
using namespace cv::server::testing;

::testing::Environment *const kLibrary = ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

namespace {

const std::string kNotLoggedIn = "ERR,\"824\",\"User not logged in\"";

TEST_F(ServerTest, VersionThroughTheClientLink) {
    cv::client::gRemoteIP = u"127.000.000.001";
    cv::client::gRemotePort = u16(std::to_string(port));
    cv::client::gUserID = u"";
    cv::client::Connection c;
    ASSERT_TRUE(c.connectToServer());
    ASSERT_GT(c.sendRequest(u"VER"), 0u);
    std::string v = bytes(c.receiveReply());
    c.closeConnection();
    // Four lines: "...Version <lib>[<build>]", then "label: value" lines.
    std::string first = v.substr(0, v.find("\r\n"));
    EXPECT_EQ(first.rfind("Corvanta Print Server: Version " + std::string(CVLibVersion()) + "[", 0), 0u) << v;
    EXPECT_EQ(first.back(), ']');
    EXPECT_NE(v.find("\r\nProduct Code Table Release: "), std::string::npos) << v;
    size_t lines = 0;
    for (size_t p = 0; (p = v.find("\r\n", p)) != std::string::npos; p += 2) ++lines;
    EXPECT_EQ(lines, 3u) << "the fourth line's CR LF is trimmed by the client";
}

TEST_F(ServerTest, ClientLinkLogsInAgainAfter824) {
    cv::client::gRemoteIP = u"127.0.0.1";
    cv::client::gRemotePort = u16(std::to_string(port));
    cv::client::gUserID = u16(kClerk);
    cv::client::Connection c;
    ASSERT_TRUE(c.connectToServer());
    ASSERT_GT(c.sendRequest(u"PSS"), 0u);
    EXPECT_EQ(bytes(c.receiveReply()), kNotLoggedIn);
    // What the request layer does on 824: log in on a connection of its own,
    // reconnect and send the same request once more.
    cv::client::Connection login;
    ASSERT_TRUE(login.connectToServer());
    login.sendRequest(u16("LGI,\"" + std::string(kClerk) + "\",\"" + kClerkPassword + "\""));
    EXPECT_EQ(bytes(login.receiveReply()), "ACK");
    login.closeConnection();
    c.closeConnection();
    ASSERT_TRUE(c.connectToServer());
    ASSERT_GT(c.sendRequest(u"PSS"), 0u);
    EXPECT_NE(bytes(c.receiveReply()).rfind("ERR", 0), 0u);
}

}  // namespace
