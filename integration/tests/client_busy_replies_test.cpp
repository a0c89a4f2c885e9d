// What the operator's client shows when the server cannot take a print or a
// connection: "printer busy" arrives before the client stops waiting for the
// reply, and a refused connection says "server busy" rather than failing
// without a word, once tried again after a short pause (which a place that
// has come free by then serves).  A label that may have printed is told as such, and is in
// the label audit as such.
#include <algorithm>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "client/admin/core/log_reports.h"
#include "client/admin/core/report_layout.h"
#include "client/link/list_requests.h"
#include "client/link/print_requests.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "testsupport/fixed_metrics.h"
#include "testsupport/lpd_queue.h"
#include "testsupport/print_server_fixture.h"
#include "testsupport/wait.h"

using namespace cv::server;
using namespace cv::server::testing;
using Drop = cv::test::QueueBehaviour::DataDrop;

namespace {

::testing::Environment *const kPrinter = ::testing::AddGlobalTestEnvironment(new JammedPrinterEnvironment);
::testing::Environment *const kLibrary = ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

// One O Pos label of a volunteer donation on `port`.
cv::client::PrintABORhStruct aboLabelOn(const std::u16string &port) {
    cv::client::PrintABORhStruct abo;
    abo.PortNmbr = port;
    abo.BloodTypeCode = u"2";
    abo.DonCode = u"V";
    abo.KellTestCode = abo.AntiCcCode = abo.AntiEeCode = abo.MiltTestCode = u"0";
    abo.NmbrOfLbls = u"1";
    return abo;
}

// The lines of a report's column, top to bottom over its pages.
std::vector<std::string> columnOf(const std::vector<cv::client::ReportPage> &pages, const std::u16string &caption) {
    std::vector<std::string> out;
    for (const auto &page : pages) {
        auto head = std::find_if(page.texts.begin(), page.texts.end(),
                                 [&](const cv::client::ReportText &t) { return t.text == caption; });
        if (head == page.texts.end()) continue;
        std::map<double, std::string> lines;
        for (const auto &t : page.texts)
            if (t.x == head->x && t.y > head->y) lines[t.y] = bytes(t.text);
        for (const auto &[y, text] : lines) out.push_back(text);
    }
    return out;
}

// The client's requests go to the server on port, as ADMIN.
void pointClientAt(int port) {
    cv::client::gRemoteIP = u"127.000.000.001";
    cv::client::gRemotePort = u16(std::to_string(port));
    cv::client::gUserID = u16(kAdmin);
    cv::client::gUserPassword = u16(kAdminPassword);
}

class ClientBusyTest : public ServerTest {
protected:
    void adjust(ServerSettings &s) override {
        s.printWaitMs = 1500;
        s.printAnswerWaitMs = 3000;
        s.maxConnections = 2;
        // A request begun holds its place for the whole test.
        s.requestWaitSeconds = 600;
        s.requestReadSeconds = 600;
    }
    void adjustListener(ListenerOptions &o) override { o.placeWaitMs = 1000; }
    void SetUp() override {
        ServerTest::SetUp();
        pointClientAt(port);
    }
};

// However the server's wait for a printer is set, the client waits longer
// for the reply, so it hears how the print ended.
TEST_F(ClientBusyTest, ClientHearsPrinterBusyBeforeItStopsWaiting) {
    EXPECT_GT(cv::client::gReplyTimeoutMs, kMaxPrintWaitMs);
    ASSERT_EQ(cv::client::LogInUser(u16(kAdmin), u16(kAdminPassword))[0], u"ACK");
    ASSERT_EQ(ask(kAdmin, "SPT,\"1\",\"127.0.0.1\",\"jammed\",\"3\",\"9600\",\"0\",\"2\""), "ACK");
    EXPECT_EQ(cv::client::SendPrintABORh(aboLabelOn(u"1")), u"ERR(705) Printer busy: port 1 (127.0.0.1)");
    EXPECT_EQ(gJammedPrinter->dataBegun.load(), 0);
}

// A printer that takes the whole label and never confirms it: the operator
// is told the label may have printed and to look at the printer, not that
// the print failed.
TEST_F(ClientBusyTest, ClientHearsALabelMayHavePrinted) {
    cv::test::LoopbackQueue silent({.address = "127.0.0.5",
                                    .port = gJammedPrinter->port,
                                    .dataAnswerAfter = std::chrono::milliseconds(cv::test::kGenerousWaitMs)});
    ASSERT_EQ(cv::client::LogInUser(u16(kAdmin), u16(kAdminPassword))[0], u"ACK");
    ASSERT_EQ(ask(kAdmin, "SPT,\"2\",\"127.0.0.5\",\"silent\",\"3\",\"9600\",\"0\",\"2\""), "ACK");
    const std::u16string result = cv::client::SendPrintABORh(aboLabelOn(u"2"));
    EXPECT_EQ(result, u"ERR(707) Label may have printed: port 2 (127.0.0.5) took the label without confirming it; "
                      u"look at the printer before printing it again");
    EXPECT_TRUE(cv::client::mayHavePrinted(result));
    EXPECT_EQ(silent.jobs.load(), 1);
    for (const char16_t *other : {u"ACK", u"ERR(705) Printer busy: port 1 (127.0.0.1)", u"ERR(125) LPD data record ack timeout"})
        EXPECT_FALSE(cv::client::mayHavePrinted(other));
}

// A connection refused at the caps tells the operator why.
TEST_F(ClientBusyTest, RefusedConnectionSaysServerBusy) {
    // Both places are held by requests under way, which no one may close.
    WireClient a, b;
    ASSERT_TRUE(a.connect(port));
    ASSERT_TRUE(b.connect(port));
    ASSERT_TRUE(a.sendRaw("Z"));
    ASSERT_TRUE(b.sendRaw("Z"));
    cv::client::TStringArray r = cv::client::LogInUser(u16(kAdmin), u16(kAdminPassword));
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0], cv::client::kError);
    EXPECT_EQ(r[1], u"ERR(706) Server busy");
    a.close();
    b.close();
}

// A server turning the client's address away at its own cap: the client
// holds every place of loopback itself, as a workstation's other programs
// might, and gives one up when the test says.
class BusyRetryTest : public ServerTest {
protected:
    static constexpr int kPlacesPerAddress = 2;
    void adjust(ServerSettings &s) override {
        s.maxConnectionsPerPeer = kPlacesPerAddress;
        // Held connections stay held for as long as the test needs them.
        s.requestWaitSeconds = 600;
    }
    void SetUp() override {
        ServerTest::SetUp();
        pointClientAt(port);
        ASSERT_EQ(cv::client::LogInUser(u16(kAdmin), u16(kAdminPassword))[0], u"ACK");
        realPause = cv::client::RequestChannel::busyPause;
        realClock = cv::client::RequestChannel::busyClock;
        // The pauses take no real time: the clock of the retries' bound
        // moves by them alone.
        cv::client::RequestChannel::busyPause = [this](std::chrono::milliseconds pause) {
            pauses.push_back(pause);
            now += pause;
            if (placeFrees) freeOnePlace();
        };
        cv::client::RequestChannel::busyClock = [this] { return now; };
    }
    void TearDown() override {
        if (realPause) cv::client::RequestChannel::busyPause = realPause;
        if (realClock) cv::client::RequestChannel::busyClock = realClock;
        while (!holders.empty()) freeOnePlace();
        ServerTest::TearDown();
    }

    // Every place of loopback taken, once the connections the client has
    // closed have given theirs up.
    void takeEveryPlace() {
        ASSERT_TRUE(cv::test::waitUntil([&] { return listener->activeConnections() == 0; }));
        for (int i = 0; i < kPlacesPerAddress; ++i) {
            holders.push_back(std::make_unique<WireClient>());
            ASSERT_TRUE(holders.back()->connect(port)) << holders.back()->refusal;
        }
    }
    // A holder leaves, and the server gives its place up (the count falls
    // in the same step that frees the place).
    void freeOnePlace() {
        ASSERT_FALSE(holders.empty());
        const int before = listener->activeConnections();
        holders.back()->endSending();
        EXPECT_TRUE(cv::test::waitUntil([&] { return listener->activeConnections() < before; }));
        holders.pop_back();
    }

    std::vector<std::unique_ptr<WireClient>> holders;
    std::vector<std::chrono::milliseconds> pauses;
    bool placeFrees = false;
    std::chrono::steady_clock::time_point now{};
    // The client's own pause and clock, given back once the test is done.
    std::function<void(std::chrono::milliseconds)> realPause;
    std::function<std::chrono::steady_clock::time_point()> realClock;
};

// A request turned away "Server busy" in place of the greeting, before
// anything was sent, is tried again after a pause of 200 to 500 ms: it is
// served when a place has come free by then, and told "Server busy" when
// none comes free within the retries' bound.  A print so turned away prints
// once, or not at all.
TEST_F(BusyRetryTest, ARequestTurnedAwayBusyIsTriedAgain) {
    cv::test::LoopbackQueue printer({.address = "127.0.0.8", .port = gJammedPrinter->port});
    ASSERT_EQ(ask(kAdmin, "SPT,\"4\",\"127.0.0.8\",\"healthy\",\"3\",\"9600\",\"0\",\"2\""), "ACK");
    // "listed", or the list's failure.
    auto portList = []() -> std::u16string {
        const cv::client::TStringArray2D rows = cv::client::GetPortList();
        return rows[0][0] == cv::client::kError ? rows[0][1] : u"listed";
    };
    struct Case {
        const char *what;
        std::u16string (*request)();
        bool placeFrees;
        std::u16string result;
        long jobs;  // labels the printer took
    } cases[] = {
        {"version, a place frees", [] { return cv::client::GetServerVersion().substr(0, 8); }, true, u"Corvanta", 0},
        {"version, none frees", [] { return cv::client::GetServerVersion(); }, false, u"ERR(706) Server busy", 0},
        {"log-in, a place frees",
         [] { return cv::client::LogInUser(u16(kAdmin), u16(kAdminPassword))[0]; }, true, u"ACK", 0},
        {"port list, a place frees", portList, true, u"listed", 0},
        {"port list, none frees", portList, false, u"ERR(706) Server busy", 0},
        {"print, a place frees", [] { return cv::client::SendPrintABORh(aboLabelOn(u"4")); }, true, u"ACK", 1},
        {"print, none frees", [] { return cv::client::SendPrintABORh(aboLabelOn(u"4")); }, false,
         u"ERR(706) Server busy", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        pauses.clear();
        placeFrees = c.placeFrees;
        takeEveryPlace();
        const long jobsBefore = printer.jobs;
        EXPECT_EQ(bytes(c.request()), bytes(c.result));
        ASSERT_FALSE(pauses.empty());
        EXPECT_GE(pauses[0], cv::client::RequestChannel::kBusyPauseMin);
        EXPECT_LE(pauses[0], cv::client::RequestChannel::kBusyPauseMax);
        std::chrono::milliseconds waited{0};
        for (auto p : pauses) waited += p;
        // Served at the first try after a place freed; else tried until
        // the bound.
        if (c.placeFrees) {
            EXPECT_EQ(pauses.size(), 1u);
        } else {
            EXPECT_EQ(waited, cv::client::RequestChannel::kBusyRetryBound);
        }
        // A label is the printer's job by the time of its ACK.
        EXPECT_EQ(printer.jobs - jobsBefore, c.jobs);
        while (!holders.empty()) freeOnePlace();
    }
    // Nothing turned away: no pause.
    pauses.clear();
    EXPECT_EQ(bytes(cv::client::GetServerVersion().substr(0, 8)), "Corvanta");
    EXPECT_TRUE(pauses.empty());
}

// The label audit of today's ABO/Rh labels, as its window searches.
cv::client::LogSearchResult todaysAboLabels() {
    std::time_t now = std::time(nullptr);
    const std::tm *local = std::localtime(&now);
    const cv::client::Day today{local->tm_year + 1900, local->tm_mon + 1, local->tm_mday};
    return cv::client::searchLogs({today, today, u"009"}, [](const cv::client::TStringArray2D &months) {
        return cv::client::ReadServerLogs(months);
    });
}

// A label its printer took and never confirmed is in the label audit, read
// through the server's log verbs, as one that may have printed, beside the
// labels that printed; its report says so too.  (The program's other tests
// print such labels as well: the rows this one adds are those after the
// ones already there.)
TEST_F(ClientBusyTest, ALabelThatMayHavePrintedIsAuditedAsSuch) {
    ASSERT_EQ(cv::client::LogInUser(u16(kAdmin), u16(kAdminPassword))[0], u"ACK");
    // Port 2: a printer that takes the whole label, then resets the
    // connection instead of confirming it; port 3: one that confirms it.
    cv::test::LoopbackQueue dropping({.address = "127.0.0.6",
                            .port = gJammedPrinter->port,
                            .dropInData = Drop{.where = Drop::kAfterZeroByte, .reset = true}});
    cv::test::LoopbackQueue healthy({.address = "127.0.0.7", .port = gJammedPrinter->port});
    ASSERT_EQ(ask(kAdmin, "SPT,\"2\",\"127.0.0.6\",\"dropping\",\"3\",\"9600\",\"0\",\"2\""), "ACK");
    ASSERT_EQ(ask(kAdmin, "SPT,\"3\",\"127.0.0.7\",\"healthy\",\"3\",\"9600\",\"0\",\"2\""), "ACK");
    const cv::client::LogSearchResult before = todaysAboLabels();
    const size_t rowsBefore = before.outcome == cv::client::LogSearchResult::Outcome::kFound ? before.rows.size() : 0;
    EXPECT_TRUE(cv::client::mayHavePrinted(cv::client::SendPrintABORh(aboLabelOn(u"2"))));
    EXPECT_EQ(cv::client::SendPrintABORh(aboLabelOn(u"3")), u"ACK");
    EXPECT_EQ(dropping.jobs.load(), 1);
    EXPECT_EQ(healthy.jobs.load(), 1);

    const auto found = todaysAboLabels();
    ASSERT_EQ(found.outcome, cv::client::LogSearchResult::Outcome::kFound) << bytes(found.message);
    ASSERT_GE(found.rows.size(), rowsBefore);
    const cv::client::TStringArray2D added(found.rows.begin() + static_cast<long>(rowsBefore), found.rows.end());
    // Each with its fields as every print's, the port last.
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto &row : added) rows.emplace_back(bytes(row[5]), bytes(row[4]));
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::string>>{
                        {"Print ABO-Rh (may have printed)", "2, V, 0, 0, 0, 0, 1, 2"},
                        {"Print ABO-Rh", "2, V, 0, 0, 0, 0, 1, 3"}}));

    // Their report, as the report layer lays it out.
    const auto pages = cv::client::layOutReport(*cv::client::reportDefinition(u"AuditReportNoKey"),
                                                cv::client::logReportData(true, added, found.keyUsed, u"today",
                                                                          u"today"),
                                                cv::test::FixedMetrics());
    EXPECT_EQ(columnOf(pages, u"Activity"), (std::vector<std::string>{"Print ABO-Rh (may have printed)", "Print ABO-Rh"}));
}

}  // namespace
