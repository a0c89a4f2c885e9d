// What the operator's client shows when the server cannot take a print or a
// connection: "printer busy" arrives before the client stops waiting for the
// reply, and a refused connection says "server busy" rather than failing
// without a word.
#include "client/link/print_requests.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "testsupport/print_server_fixture.h"

using namespace cv::server;
using namespace cv::server::testing;

namespace {

::testing::Environment *const kPrinter = ::testing::AddGlobalTestEnvironment(new JammedPrinterEnvironment);
::testing::Environment *const kLibrary = ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

class ClientBusyTest : public ServerTest {
protected:
    void adjust(ServerSettings &s) override {
        s.printWaitMs = 1500;
        s.maxConnections = 2;
        s.evictIdleSeconds = 60;
    }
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
    cv::client::PrintABORhStruct abo;
    abo.PortNmbr = u"1";
    abo.BloodTypeCode = u"2";
    abo.DonCode = u"V";
    abo.KellTestCode = abo.AntiCcCode = abo.AntiEeCode = abo.MiltTestCode = u"0";
    abo.NmbrOfLbls = u"1";
    EXPECT_EQ(cv::client::SendPrintABORh(abo), u"ERR(705) Printer busy: port 1 (127.0.0.1)");
    EXPECT_EQ(gJammedPrinter->dataBegun.load(), 0);
}

// A connection refused at the caps tells the operator why.
TEST_F(ClientBusyTest, RefusedConnectionSaysServerBusy) {
    WireClient a, b;
    ASSERT_TRUE(a.connect(port));
    ASSERT_TRUE(b.connect(port));
    cv::client::TStringArray r = cv::client::LogInUser(u16(kAdmin), u16(kAdminPassword));
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0], cv::client::kError);
    EXPECT_EQ(r[1], u"ERR(706) Server busy");
    a.close();
    b.close();
}

}  // namespace
