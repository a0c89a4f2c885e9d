// 32 clients at once, each with the same fixed round of work: row reads, log
// reads and prints to an LPD queue, one connection per request as the client
// makes them.  No request may fail, every print must reach the queue and the
// log exactly once, and the process must not grow.
//
// The work is counted, not timed: a queue takes jobs faster than it writes
// them out, and LPRng refuses a job once it holds 1,000 (its job numbers run
// out), so a timed run would queue more on a faster machine.  The prints of
// one run stay well below that, however fast or slow the machine.
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <thread>

#include "cv_log.h"
#include "protocol/wire.h"
#include "testsupport/print_server_lpd.h"
#include "testsupport/print_server_fixture.h"

using namespace cv::server;
using namespace cv::server::testing;

namespace {

// A queue that kept its printed jobs would hold every job of the run, which
// LPRng both counts against its 1,000 and reads at every new job.
[[maybe_unused]] const bool kQueueKeepsNoPrintedJobs = (LpdEnvironment::keepJobs = false);

long residentKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

uint32_t logCount() {
    uint32_t n = 0;
    LibraryLock lock(libraryMutex());
    CVLogCheck("", &n);
    return n;
}

class LoadTest : public ServerTest {
    // The workstations all come from the loopback address here.
    void adjust(ServerSettings &s) override { s.maxConnections = s.maxConnectionsPerPeer = 128; }
};

TEST_F(LoadTest, ThirtyTwoClientsMixedWork) {
    ASSERT_EQ(logIn(kAdmin, kAdminPassword), "ACK");
    ASSERT_EQ(logIn(kClerk, kClerkPassword), "ACK");
    ASSERT_EQ(ask(kAdmin, "SPT,\"1\",\"127.0.0.1\",\"LPD\",\"3\",\"9600\",\"0\",\"2\""), "ACK");
    constexpr int kRows = 5;
    for (int i = 0; i < kRows; ++i)
        ASSERT_EQ(ask(kAdmin, "RAD,\"ProcMsg\",\"Item_No|Processing_Message\",\"0" + std::to_string(i) +
                                  "|Message " + std::to_string(i) + "\""),
                  "ACK");
    const std::string month = [] {
        char m[8];
        std::time_t now = std::time(nullptr);
        std::strftime(m, sizeof m, "%Y%m", std::localtime(&now));
        return std::string(m);
    }();
    const uint32_t logBefore = logCount();
    const size_t queueBefore = gLpd->output("CVPRINTER", 0).size();

    constexpr int kClients = 32;
    constexpr int kRequestsPerClient = 96;  // a quarter of them prints: 768 in all
    constexpr int kRequests = kClients * kRequestsPerClient;
    std::atomic<int> errors{0}, prints{0}, requests{0};
    std::mutex warmMutex;
    std::condition_variable warmed;
    std::mutex firstErrorMutex;
    std::string firstError;
    auto fail = [&](const std::string &what) {
        ++errors;
        std::lock_guard<std::mutex> lock(firstErrorMutex);
        if (firstError.empty()) firstError = what;
    };
    auto client = [&](int id) {
        for (int i = id; i < id + kRequestsPerClient; ++i) {
            WireClient c;
            if (!c.connect(port)) {
                fail("connect");
                continue;
            }
            if (++requests == kRequests / 4) {
                std::lock_guard<std::mutex> lock(warmMutex);
                warmed.notify_all();
            }
            switch (i % 4) {
            case 0: {  // the whole table, one RGE and RNX until the end
                std::string r = c.request(kClerk, "RGE,\"ProcMsg\",\"Item_No\",\"0\"");
                int rows = 0;
                while (r.rfind("ERR", 0) != 0 && !r.empty()) {
                    auto cells = cv::wire::parseRecordReply(r, 3);
                    if (cells.size() != 2 || cells[0] != "0" + std::to_string(rows)) {
                        fail("row " + r);
                        break;
                    }
                    ++rows;
                    WireClient next;
                    if (!next.connect(port)) break;
                    r = next.request(kClerk, "RNX,\"ProcMsg\",\"Item_No\",\"" + cells[0] + "\"");
                }
                if (rows != kRows || r.rfind("ERR,\"211\"", 0) != 0) fail("rows " + std::to_string(rows) + " " + r);
                break;
            }
            case 1: {
                std::string r = c.request(kClerk, "LFR,\"" + month + "\",\"1\"");
                if (r.size() < 46 || r.front() != '"') fail("log " + r);
                break;
            }
            case 2: {
                std::string r = c.request(kClerk, "PAB,\"1\",\"2\",\"V\",\"0\",\"0\",\"0\",\"0\",\"1\"");
                if (r == "ACK")
                    ++prints;
                else
                    fail("print " + r);
                break;
            }
            default: {
                auto f = cv::wire::splitDataReply(c.request(kClerk, "UFR,\"1\""), true);
                if (f.size() != 14) fail("user");
                break;
            }
            }
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i) threads.emplace_back(client, i);
    // Warm once a quarter of the work is done.
    {
        std::unique_lock<std::mutex> lock(warmMutex);
        warmed.wait_for(lock, std::chrono::minutes(5), [&] { return requests.load() >= kRequests / 4; });
    }
    const long rssWarm = residentKb();
    for (auto &t : threads) t.join();
    const long rssEnd = residentKb();
    EXPECT_EQ(requests.load(), kRequests);

    EXPECT_EQ(errors.load(), 0) << firstError;
    EXPECT_GT(prints.load(), 0);
    // Every print reached the queue once (each job ends with CR LF FF) ...
    // The queue writes out what it accepted in its own time, slowly on a
    // busy machine: wait for the count, up to five minutes.
    auto written = [&](const std::string &q) {
        return std::count(q.begin() + static_cast<long>(queueBefore), q.end(), '\f');
    };
    const std::string queue = gLpd->outputWhen(
        "CVPRINTER", [&](const std::string &q) { return written(q) >= prints.load(); }, std::chrono::minutes(5));
    EXPECT_EQ(written(queue), prints.load());
    // ... and the log once.
    EXPECT_EQ(logCount() - logBefore, static_cast<uint32_t>(prints.load()));
    // Memory stays flat once warm.  Not under AddressSanitizer, which keeps
    // freed memory in quarantine (its leak check stands in there).
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(rssEnd - rssWarm, 16 * 1024) << rssWarm << " kB -> " << rssEnd << " kB";
#endif
    std::printf("%d requests, %d prints, RSS %ld -> %ld kB\n", requests.load(), prints.load(), rssWarm, rssEnd);
}

}  // namespace
