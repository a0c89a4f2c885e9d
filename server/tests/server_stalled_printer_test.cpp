// A printer that accepts a job's connection and never answers holds up only
// jobs to itself: the library lock is not held through a printer's waits, so
// every other session's requests go on while the print waits.
#include <future>

#include "testsupport/print_server_fixture.h"
#include "testsupport/wait.h"

using namespace cv::server;
using namespace cv::server::testing;

namespace {

::testing::Environment *const kPrinter = ::testing::AddGlobalTestEnvironment(new JammedPrinterEnvironment);
::testing::Environment *const kLibrary = ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

class StalledPrinterTest : public ServerTest {
    // Longer than the test: the print ends only when the printer answers.
    void adjust(ServerSettings &s) override { s.printWaitMs = 60000; }
};

TEST_F(StalledPrinterTest, StalledPrinterHoldsUpOnlyItsOwnJobs) {
    ASSERT_EQ(logIn(kAdmin, kAdminPassword), "ACK");
    ASSERT_EQ(ask(kAdmin, "SPT,\"1\",\"127.0.0.1\",\"silent\",\"3\",\"9600\",\"0\",\"2\""), "ACK");
    const std::string pab = "PAB,\"1\",\"2\",\"V\",\"0\",\"0\",\"0\",\"0\",\"1\"";
    auto first = std::async(std::launch::async, [&] { return ask(kAdmin, pab); });
    ASSERT_TRUE(cv::test::waitUntil([] { return gJammedPrinter->connections >= 1; })) << "the job never reached the printer";
    // A second job to the same printer waits for the first.
    auto second = std::async(std::launch::async, [&] { return ask(kAdmin, pab); });

    // Meanwhile other sessions are answered: the version, a log-in (its key
    // derivation too is off the lock), a table read, a port read.
    struct Case {
        const char *what;
        std::string user, request, reply;  // reply: its start
    } cases[] = {
        {"version", "", "VER", "Corvanta"},
        {"log-in", kClerk, std::string("LGI,\"") + kClerk + "\",\"" + kClerkPassword + "\"", "ACK"},
        {"table row", kClerk, "RGE,\"Facility\",\"CollFacWrldCode\",\"0\"", ""},
        {"port", kClerk, "GPT,\"1\"", "\"1\""},
    };
    for (const Case &c : cases) {
        cv::test::WireClient w;
        w.timeoutMs = 10000;
        ASSERT_TRUE(w.connect(port)) << c.what;
        std::string reply = w.request(c.user, c.request);
        EXPECT_FALSE(reply.empty()) << c.what << ": no answer while the printer stalls";
        EXPECT_EQ(reply.rfind(c.reply, 0), 0u) << c.what << ": " << reply;
    }
    EXPECT_EQ(first.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "the print did not wait for its printer";
    EXPECT_EQ(second.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    // The printer comes back: the first job prints, then the second.
    gJammedPrinter->release();
    EXPECT_EQ(first.get(), "ACK");
    EXPECT_EQ(second.get(), "ACK");
    EXPECT_EQ(gJammedPrinter->connections.load(), 2);
    EXPECT_EQ(gJammedPrinter->jobs.load(), 2);
    EXPECT_EQ(ask(kAdmin, "VER").rfind("Corvanta", 0), 0u);
}

}  // namespace
