// No label an operator was told went out is missing from the label audit,
// however the print server ends: the real server on the demo data folder is
// killed outright (SIGKILL) the moment each print's reply has arrived, and
// started again on the folder; once all are done, every print answered ACK,
// or 707 "Label may have printed", has its record in the activity log, once.
// The printers are LPD queues of the test's own that answer at once: the
// demo's port 1 one that confirms every label, port 9 one that resets the
// connection instead of confirming it (707).
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "protocol/wire.h"
#include "testsupport/demo_site.h"
#include "testsupport/lpd_queue.h"
#include "testsupport/wire_client.h"

namespace {

using cv::test::DemoSite;
using cv::test::LoopbackQueue;
using cv::test::WireClient;
using Drop = cv::test::QueueBehaviour::DataDrop;

constexpr const char *kAdmin = "ADMIN";
constexpr const char *kPassword = "Demo2025";

// One exchange on a connection of its own, as ADMIN.
std::string ask(const DemoSite &site, const std::string &request) {
    WireClient c;
    if (!c.connect(site.serverPort)) return "<no connection>";
    return c.request(kAdmin, request);
}

// This month's activity-log records, read through "LFR".
std::vector<std::string> thisMonthsLog(const DemoSite &site) {
    char month[8];
    std::time_t now = std::time(nullptr);
    std::strftime(month, sizeof month, "%Y%m", std::localtime(&now));
    std::vector<std::string> records;
    for (int n = 1; n < 100000; ++n) {
        std::string r = ask(site, "LFR,\"" + std::string(month) + "\",\"" + std::to_string(n) + "\"");
        if (r.rfind("ERR", 0) == 0) break;
        records.push_back(r);
    }
    return records;
}

TEST(PrintAuditSurvivesKill, EveryAnsweredPrintIsLoggedWhenTheServerDiesRightAfterItsReply) {
    const cv::test::PortReservation printerPort;
    DemoSite site;
    site.printerPort = printerPort.port();
    LoopbackQueue confirming({.address = "127.0.0.1", .port = site.printerPort});
    LoopbackQueue dropping({.address = "127.0.0.2",
                            .port = site.printerPort,
                            .dropInData = Drop{.where = Drop::kAfterZeroByte, .reset = true}});
    ASSERT_TRUE(site.start("audit", "", false));
    ASSERT_EQ(ask(site, cv::test::logInRequest(kAdmin, kPassword)), "ACK");
    ASSERT_EQ(ask(site, "SPT,\"9\",\"127.0.0.2\",\"dropping\",\"3\",\"9600\",\"0\",\"2\""), "ACK");

    // Each print its own label count, so that each record is told apart.
    struct Print {
        int port;
        int count;
        std::string reply;
    };
    std::vector<Print> prints;
    constexpr int kRounds = 20;
    for (int i = 0; i < kRounds; ++i) {
        if (i > 0) {
            ASSERT_TRUE(site.runServer()) << i;
            ASSERT_EQ(ask(site, cv::test::logInRequest(kAdmin, kPassword)), "ACK") << i;
        }
        Print p{i % 2 == 0 ? 1 : 9, 100 + i, ""};
        WireClient c;
        ASSERT_TRUE(c.connect(site.serverPort)) << i;
        p.reply = c.request(kAdmin, "PAB,\"" + std::to_string(p.port) + "\",\"2\",\"V\",\"0\",\"0\",\"0\",\"0\",\"" +
                                        std::to_string(p.count) + "\"");
        site.killServer();
        prints.push_back(p);
    }
    EXPECT_EQ(confirming.jobs.load(), kRounds / 2);
    EXPECT_EQ(dropping.jobs.load(), kRounds / 2);

    ASSERT_TRUE(site.runServer());
    ASSERT_EQ(ask(site, cv::test::logInRequest(kAdmin, kPassword)), "ACK");
    const std::vector<std::string> logged = thisMonthsLog(site);
    int missing = 0;
    for (const Print &p : prints) {
        const bool confirmed = p.port == 1;
        EXPECT_EQ(p.reply.substr(0, 9), confirmed ? std::string("ACK") : std::string("ERR,\"707\"")) << p.count;
        const std::string record = "\" 009\",\"" + std::string(confirmed ? "" : cv::wire::kMayHavePrintedLogMark) +
                                   "2, V, 0, 0, 0, 0, " + std::to_string(p.count) + ", " + std::to_string(p.port) + "\"";
        const auto n = std::count_if(logged.begin(), logged.end(),
                                     [&](const std::string &r) { return r.ends_with(record); });
        EXPECT_EQ(n, 1) << record;
        if (n == 0) ++missing;
    }
    EXPECT_EQ(missing, 0) << "of " << kRounds << " answered prints";
}

}  // namespace
