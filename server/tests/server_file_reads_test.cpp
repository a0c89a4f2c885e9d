// The library's 256 file reads held by one user's sessions from 32
// addresses, 8 each: another user's begin closes the last read begun of the
// session furthest above its share (server/read_share.h), whose owner is
// told at its next block of it, once; finishing it is answered as done.  A
// session at its share asking for more is refused.
//
// A program of its own: its data folder's table of reads starts empty.
#include <fstream>
#include <string>
#include <vector>

#include "protocol/wire.h"
#include "testsupport/print_server_fixture.h"

using namespace cv::server;
using namespace cv::server::testing;

namespace {

// The library's own rule, which closes a read idle FileReadReclaimSeconds,
// would take the reads begun first however slowly the table fills: here it
// waits as long as a read lives (a minute), so that only the share decides.
class NoIdleReclaim : public ::testing::Environment {
public:
    void SetUp() override { LibraryEnvironment::extraConf["FileReadReclaimSeconds"] = "60"; }
};
::testing::Environment *const kNoIdleReclaim = ::testing::AddGlobalTestEnvironment(new NoIdleReclaim);
::testing::Environment *const kLibrary = ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

std::string askFrom(int port, const std::string &from, const std::string &user, const std::string &request) {
    WireClient c;
    c.sourceAddress = from;
    if (!c.connect(port)) return "<no connection: " + c.refusal + ">";
    return c.request(user, request);
}

TEST_F(ServerTest, AFullTableOfReadsMakesRoomFromTheOwnerFurthestAboveItsShare) {
    {
        std::ofstream f(LibraryEnvironment::dir + "/Format/SHARE.fmt");
        for (int i = 0; i < 20; ++i) f << "^FO10," << i * 10 << "^FDline " << i << "^FS\r\n";
    }
    const std::string begin = "FRB,\"format\\SHARE.fmt\"";
    auto handleOf = [](const std::string &reply) {
        const std::vector<std::string> r = cv::wire::splitDataReply(reply, false);
        return reply.rfind("ERR", 0) != 0 && r.size() == 2 ? r[0] : std::string();
    };
    auto address = [](int i) { return "127.0.7." + std::to_string(i); };
    std::vector<std::vector<std::string>> held(33);  // by address 127.0.7.1..32
    // Every log-in (a password's check takes the machine's time) before the
    // first read, so the reads are all begun within their life (a read
    // untouched for a minute ends) however slow the machine.
    for (int a = 1; a <= 32; ++a)
        ASSERT_EQ(askFrom(port, address(a), kClerk, logInRequest(kClerk, kClerkPassword)), "ACK");
    ASSERT_EQ(logIn(kAdmin, kAdminPassword), "ACK");
    for (int a = 1; a <= 32; ++a) {
        for (int n = 0; n < 8; ++n) {
            held[a].push_back(handleOf(askFrom(port, address(a), kClerk, begin)));
            ASSERT_FALSE(held[a].back().empty()) << address(a) << " read " << n;
        }
    }
    // Every CLERK session holds 8 of 256, CLERK all of them: of equals, the
    // one holding the most, then the first by address; its last read.
    std::vector<std::string> admins;
    for (int n = 0; n < 3; ++n) {
        admins.push_back(handleOf(ask(kAdmin, begin)));
        ASSERT_FALSE(admins.back().empty()) << n;
    }
    const std::string closed = "ERR,\"229\",\"FR read closed to make room for another\"";
    auto block = [&](int a, const std::string &handle) {
        return askFrom(port, address(a), kClerk, "FRD,\"" + handle + "\"");
    };
    EXPECT_EQ(block(1, held[1][7]), closed);
    EXPECT_EQ(block(1, held[1][7]).rfind("ERR,\"158\"", 0), 0u) << "told once";
    EXPECT_EQ(block(10, held[10][7]), closed);
    EXPECT_EQ(askFrom(port, address(11), kClerk, "FRF,\"" + held[11][7] + "\""), "ACK") << "finished already";
    EXPECT_EQ(block(11, held[11][7]).rfind("ERR,\"158\"", 0), 0u);
    EXPECT_EQ(block(1, held[1][6]).rfind("ERR", 0), std::string::npos) << "its other reads go on";
    EXPECT_EQ(block(2, held[2][7]).rfind("ERR", 0), std::string::npos);
    for (const std::string &h : admins) EXPECT_EQ(ask(kAdmin, "FRD,\"" + h + "\"").rfind("ERR", 0), std::string::npos);
    // 127.0.7.1 holds 7, a share of 33 addresses is 7.8: no read below it.
    EXPECT_EQ(askFrom(port, address(1), kClerk, begin).rfind("ERR,\"157\"", 0), 0u);
}

}  // namespace
