// A printer that accepts a job's connection and never answers holds up only
// jobs to itself: the library lock is not held through a printer's waits, so
// every other session's requests go on while the print waits.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>

#include "testsupport/loopback.h"
#include "testsupport/print_server_fixture.h"

using namespace cv::server;
using namespace cv::server::testing;

namespace {

// An LPD "printer" that takes connections (the kernel completes them) and
// never says a word until release() closes them.
class SilentPrinter {
public:
    SilentPrinter() { fd_ = cv::test::listenOnLoopback(16, port); }
    ~SilentPrinter() { close(fd_); }
    // Waits until a job's connection arrives and keeps it, unanswered.
    bool takeJob(int timeoutMs) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) != 1) return false;
        int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) return false;
        held_.push_back(c);
        return true;
    }
    // Closes the jobs' connections: their prints fail at once.
    void release() {
        for (int c : held_) close(c);
        held_.clear();
    }
    int port = 0;

private:
    int fd_ = -1;
    std::vector<int> held_;
};

SilentPrinter *gPrinter = nullptr;

class SilentPrinterEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        gPrinter = new SilentPrinter;
        LibraryEnvironment::extraConf["LPDPort"] = std::to_string(gPrinter->port);
        // Longer than the test: the print ends only when the printer lets go.
        LibraryEnvironment::extraConf["LPDConnectTimeoutMs"] = "60000";
        LibraryEnvironment::extraConf["LPDAckTimeoutMs"] = "60000";
    }
    void TearDown() override { delete gPrinter; }
};
::testing::Environment *const kPrinter = ::testing::AddGlobalTestEnvironment(new SilentPrinterEnvironment);
::testing::Environment *const kLibrary = ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

TEST_F(ServerTest, StalledPrinterHoldsUpOnlyItsOwnJobs) {
    ASSERT_EQ(logIn(kAdmin, kAdminPassword), "ACK");
    ASSERT_EQ(ask(kAdmin, "SPT,\"1\",\"127.0.0.1\",\"silent\",\"3\",\"9600\",\"0\",\"2\""), "ACK");
    const std::string pab = "PAB,\"1\",\"2\",\"V\",\"0\",\"0\",\"0\",\"0\",\"1\"";
    auto first = std::async(std::launch::async, [&] { return ask(kAdmin, pab); });
    ASSERT_TRUE(gPrinter->takeJob(20000)) << "the job never reached the printer";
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

    // The printer gives up the first job; the second then reaches it.
    gPrinter->release();
    EXPECT_EQ(first.get().rfind("ERR", 0), 0u);
    ASSERT_TRUE(gPrinter->takeJob(20000)) << "the second job never reached the printer";
    gPrinter->release();
    EXPECT_EQ(second.get().rfind("ERR", 0), 0u);
    EXPECT_EQ(ask(kAdmin, "VER").rfind("Corvanta", 0), 0u);
}

}  // namespace
