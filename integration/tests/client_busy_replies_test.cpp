// What the operator's client shows when the server cannot take a print or a
// connection: "printer busy" arrives before the client stops waiting for the
// reply, and a refused connection says "server busy" rather than failing
// without a word.
#include "client/link/print_requests.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "testsupport/lpd_queue.h"
#include "testsupport/print_server_fixture.h"
#include "testsupport/wait.h"

using namespace cv::server;
using namespace cv::server::testing;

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
        cv::client::gRemoteIP = u"127.000.000.001";
        cv::client::gRemotePort = u16(std::to_string(port));
        cv::client::gUserID = u16(kAdmin);
        cv::client::gUserPassword = u16(kAdminPassword);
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

}  // namespace
