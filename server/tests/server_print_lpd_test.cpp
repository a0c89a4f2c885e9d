// Prints through the server into a real LPD queue.
#include <sys/stat.h>

#include "protocol/wire.h"
#include "server/tests/lpd_environment.h"
#include "server/tests/server_fixture.h"

using namespace cv::server;
using namespace cv::server::testing;

namespace {

const char *kPab = "PAB,\"1\",\"2\",\"V\",\"0\",\"0\",\"0\",\"0\",\"\"";

TEST_F(ServerTest, AboLabelReachesTheQueue) {
    needUsers();
    ASSERT_EQ(logIn(kAdmin, kAdminPassword), "ACK");
    ASSERT_EQ(logIn(kClerk, kClerkPassword), "ACK");
    // Port 1: a Zebra printer behind the LPD queue, ABO/Rh stock (form 2).
    ASSERT_EQ(ask(kAdmin, "SPT,\"1\",\"127.0.0.1\",\"LPD \\\\ test\",\"3\",\"9600\",\"0\",\"2\""), "ACK");
    auto port = cv::wire::splitDataReply(ask(kClerk, "GPT,\"1\""), true);
    ASSERT_EQ(port.size(), 7u);
    EXPECT_EQ(port[2], "LPD \\ test");
    EXPECT_EQ(port[3], "3") << "model before baud rate";
    EXPECT_EQ(port[4], "9600");
    ASSERT_EQ(ask(kAdmin, "SXY,\"1\",\"1.5\",\"-2.25\""), "ACK");
    EXPECT_EQ(cv::wire::splitDataReply(ask(kClerk, "GXY,\"1\""), true),
              (std::vector<std::string>{"1", "1.5", "-2.25"}));

    if (!dispatcher->verbs().find("PAB")->available) GTEST_SKIP() << "no CVPrintABO yet";
    // An empty label count prints one label.
    ASSERT_EQ(ask(kClerk, kPab), "ACK");
    std::string job = gLpd->output("CVPRINTER", 10);
    EXPECT_NE(job.find("^XA"), std::string::npos);
    EXPECT_NE(job.find("^PQ1"), std::string::npos) << job;
    EXPECT_EQ(job.substr(job.size() - 3), "\r\n\f");
    // An undefined port and a wrong form code come back as library errors.
    EXPECT_EQ(ask(kClerk, "PAB,\"9\",\"2\",\"V\",\"0\",\"0\",\"0\",\"0\",\"1\"").rfind("ERR,\"0", 0), 0u);
    EXPECT_EQ(ask(kClerk, "PAB,\"1\",\"2\",\"V\",\"0\",\"0\",\"0\",\"X\",\"1\""),
              "ERR,\"702\",\"Bad field value\"");
}

TEST_F(ServerTest, PrintIsLoggedUnderTheActingUser) {
    needUsers();
    if (!dispatcher->verbs().find("PAB")->available) GTEST_SKIP() << "no CVPrintABO yet";
    ASSERT_EQ(logIn(kAdmin, kAdminPassword), "ACK");
    ASSERT_EQ(logIn(kClerk, kClerkPassword), "ACK");
    ASSERT_EQ(ask(kAdmin, "SPT,\"1\",\"127.0.0.1\",\"LPD\",\"3\",\"9600\",\"0\",\"2\""), "ACK");
    ASSERT_EQ(ask(kClerk, "PAB,\"1\",\"2\",\"V\",\"0\",\"0\",\"0\",\"0\",\"3\""), "ACK");
    char month[8];
    std::time_t now = std::time(nullptr);
    std::strftime(month, sizeof month, "%Y%m", std::localtime(&now));
    std::string last;
    for (int n = 1; n < 10000; ++n) {
        std::string r = ask(kClerk, "LFR,\"" + std::string(month) + "\",\"" + std::to_string(n) + "\"");
        if (r.rfind("ERR", 0) == 0) break;
        last = r;
    }
    ASSERT_GE(last.size(), 46u);
    EXPECT_EQ(last.substr(38, 4), " 009");
    EXPECT_EQ(last.substr(45, last.size() - 46), "2, V, 0, 0, 0, 0, 3, 1") << "fields, then the port";
}

}  // namespace
