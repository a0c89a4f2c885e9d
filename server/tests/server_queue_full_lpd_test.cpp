// A printer queue that is full refuses the next label: the operator is told
// so in words, not by the name of the protocol step that failed.
#include "testsupport/print_server_lpd.h"
#include "testsupport/print_server_fixture.h"

using namespace cv::server;
using namespace cv::server::testing;

namespace {

TEST_F(ServerTest, AFullQueueIsNamedToTheOperator) {
    // The queue keeps every job; LPRng holds 1,000 of them.
    ASSERT_TRUE(gLpd->stall("CVPRINTER"));
    ASSERT_EQ(logIn(kAdmin, kAdminPassword), "ACK");
    ASSERT_EQ(logIn(kClerk, kClerkPassword), "ACK");
    ASSERT_EQ(ask(kAdmin, "SPT,\"1\",\"127.0.0.1\",\"LPD\",\"3\",\"9600\",\"0\",\"2\""), "ACK");
    const std::string pab = "PAB,\"1\",\"2\",\"V\",\"0\",\"0\",\"0\",\"0\",\"1\"";
    // A print that found no time at its printer on a loaded machine (705:
    // nothing of it reached the queue) is printed again, as the operator
    // told "Printer busy" would.
    int printed = 0;
    int busy = 0;
    std::string reply;
    while (printed < 1100 && busy < 100) {
        reply = ask(kClerk, pab);
        if (reply == "ACK")
            ++printed;
        else if (reply.rfind("ERR,\"705\"", 0) == 0)
            ++busy;
        else
            break;
    }
    EXPECT_EQ(printed, 1000);
    EXPECT_EQ(reply,
              "ERR,\"118\",\"The printer's queue refused the label; it may be full: print again once its waiting "
              "labels have printed (LPD host-user ack invalid)\"");
}

}  // namespace
