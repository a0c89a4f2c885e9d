// Prints through the server into a real LPD queue.
#include <sys/stat.h>

#include <map>

#include "platform/event_log.h"
#include "protocol/wire.h"
#include "testsupport/event_capture.h"
#include "testsupport/print_server_lpd.h"
#include "testsupport/print_server_fixture.h"
#include "testsupport/wire_client.h"

using namespace cv::server;
using namespace cv::server::testing;

namespace {

// An ABO/Rh label request for port 1 whose last field, the label count, is empty; the first test
// expects it to print one label.
const char *kPab = "PAB,\"1\",\"2\",\"V\",\"0\",\"0\",\"0\",\"0\",\"\"";

TEST_F(ServerTest, AboLabelReachesTheQueue) {
    ASSERT_EQ(logIn(kAdmin, kAdminPassword), "ACK");
    ASSERT_EQ(logIn(kClerk, kClerkPassword), "ACK");
    // Port 1: a Zebra printer behind the LPD queue, ABO/Rh stock (form 2).
    ASSERT_EQ(ask(kAdmin, "SPT,\"1\",\"127.0.0.1\",\"LPD \\\\ test\",\"3\",\"9600\",\"0\",\"2\""), "ACK");
    // The second argument of splitDataReply is true for each reply read here; GPT must give seven
    // fields, in the order SPT took them.
    auto port = cv::wire::splitDataReply(ask(kClerk, "GPT,\"1\""), true);
    ASSERT_EQ(port.size(), 7u);
    // The name sent with a doubled backslash on the wire comes back with a single one.
    EXPECT_EQ(port[2], "LPD \\ test");
    // In SPT the model "3" comes before the baud rate "9600", so the two fields must not come back
    // swapped.
    EXPECT_EQ(port[3], "3") << "model before baud rate";
    EXPECT_EQ(port[4], "9600");
    // The offsets must come back as the same text that was sent, with the sign and the decimals
    // kept.
    ASSERT_EQ(ask(kAdmin, "SXY,\"1\",\"1.5\",\"-2.25\""), "ACK");
    EXPECT_EQ(cv::wire::splitDataReply(ask(kClerk, "GXY,\"1\""), true),
              (std::vector<std::string>{"1", "1.5", "-2.25"}));

    // An empty label count prints one label.
    const size_t taken = gLpd->jobsTaken("CVPRINTER");
    // The queue's job count and output size are taken before printing, so the checks below see
    // only what this one print adds.
    const size_t written = gLpd->outputOfJobs("CVPRINTER", taken).size();
    ASSERT_EQ(ask(kClerk, kPab), "ACK");
    EXPECT_EQ(gLpd->jobsTaken("CVPRINTER"), taken + 1);
    std::string job = gLpd->jobAfter("CVPRINTER", written);
    // The job must start with ^XA, the ZPL label start, and carry ^PQ1, a quantity of one for the
    // empty count.
    EXPECT_EQ(job.rfind("^XA", 0), 0u) << job;
    EXPECT_NE(job.find("^PQ1"), std::string::npos) << job;
    // An undefined port and a bad field come back as errors, and print nothing.
    EXPECT_EQ(ask(kClerk, "PAB,\"9\",\"2\",\"V\",\"0\",\"0\",\"0\",\"0\",\"1\"").rfind("ERR,\"0", 0), 0u);
    // The "X" in a numeric field is refused with the exact 702 reply.
    EXPECT_EQ(ask(kClerk, "PAB,\"1\",\"2\",\"V\",\"0\",\"0\",\"0\",\"X\",\"1\""),
              "ERR,\"702\",\"Bad field value\"");
    // Still one job more than before: neither refused request reached the queue.
    EXPECT_EQ(gLpd->jobsTaken("CVPRINTER"), taken + 1);
}

TEST_F(ServerTest, PrintIsLoggedUnderTheActingUser) {
    ASSERT_EQ(logIn(kAdmin, kAdminPassword), "ACK");
    ASSERT_EQ(logIn(kClerk, kClerkPassword), "ACK");
    ASSERT_EQ(ask(kAdmin, "SPT,\"1\",\"127.0.0.1\",\"LPD\",\"3\",\"9600\",\"0\",\"2\""), "ACK");
    ASSERT_EQ(ask(kClerk, "PAB,\"1\",\"2\",\"V\",\"0\",\"0\",\"0\",\"0\",\"3\""), "ACK");
    // "%Y%m" gives six characters plus the terminator, which fits in eight.
    char month[8];
    std::time_t now = std::time(nullptr);
    std::strftime(month, sizeof month, "%Y%m", std::localtime(&now));
    std::string last;
    // LFR reads this month's log records by number from 1 until an error reply, so last holds the
    // newest record, the one this print wrote; the walk stops at 9999 records.
    for (int n = 1; n < 10000; ++n) {
        std::string r = ask(kClerk, "LFR,\"" + std::string(month) + "\",\"" + std::to_string(n) + "\"");
        if (r.rfind("ERR", 0) == 0) break;
        last = r;
    }
    // Forty-six characters keep both substr calls in range: for a 70-character record the fields
    // are taken from column 45 for 24 characters, dropping the final one.
    ASSERT_GE(last.size(), 46u);
    EXPECT_EQ(last.substr(38, 4), " 009");
    EXPECT_EQ(last.substr(45, last.size() - 46), "2, V, 0, 0, 0, 0, 3, 1") << "fields, then the port";
}

// Collects the event-log warnings for the length of a test.
class PrintFailureTest : public ServerTest {
protected:
    // Each test of this fixture starts with the administrator logged in, and events_ has collected
    // warnings since construction.
    void SetUp() override {
        ServerTest::SetUp();
        ASSERT_EQ(logIn(kAdmin, kAdminPassword), "ACK");
    }
    std::vector<std::string> warnings() { return events_.lines(); }
    cv::test::EventCapture events_;
};

// The exact reply for a field refused before printing; the tests tell refusals from other failures
// by it.
const std::string kBadField = "ERR,\"702\",\"Bad field value\"";

TEST_F(PrintFailureTest, DonationNumbersTheLibraryRejectsAreRefused) {
    // Full-face stock on port 1.
    ASSERT_EQ(ask(kAdmin, "SPT,\"1\",\"127.0.0.1\",\"LPD\",\"3\",\"9600\",\"0\",\"6\""), "ACK");
    struct Case {
        const char *din;
        bool refused;
    } cases[] = {
        {"W00012512345600M", false},  // facility, year, sequence, flags, check
        {"W000125123456M", false},    // without flags
        {"W00012512345600X", true},   // wrong check character
        {"O00012512345600M", true},   // "O" is no facility letter
        {"W0A012512345600M", true},   // facility number with a letter
        {"W00012512345600", true},    // flags but no check character
    };
    // Each number goes to all three full-face verbs; an accepted one need only avoid kBadField,
    // since it may still fail later at the printer.
    for (const Case &c : cases) {
        for (const char *verb : {"PFF", "PFT", "PF2"}) {
            std::string reply = ask(kAdmin, cv::test::requestOf(verb, {{"PortNmbr", "1"}, {"UnitNumber", c.din}}));
            if (c.refused)
                EXPECT_EQ(reply, kBadField) << verb << " " << c.din;
            else
                EXPECT_NE(reply, kBadField) << verb << " " << c.din;
        }
    }
    // The unit-ID set: facility, year, sequence and check character apart.
    std::map<std::string, std::string> set = {{"PortNmbr", "1"},     {"FormatFile", "none"},
                                              {"FacilityCode", "W1234"}, {"CollectionYear", "24"},
                                              {"SequenceNmbr", "123456"}, {"CheckDigit", "4"}};
    EXPECT_NE(ask(kAdmin, cv::test::requestOf("PUN", set)), kBadField);
    // Only the check character changes, so the refusal comes from it alone.
    set["CheckDigit"] = "A";
    EXPECT_EQ(ask(kAdmin, cv::test::requestOf("PUN", set)), kBadField);
}

TEST_F(PrintFailureTest, ParenthesesInATestCodeAreRefused) {
    ASSERT_EQ(ask(kAdmin, "SPT,\"1\",\"127.0.0.1\",\"LPD\",\"3\",\"9600\",\"0\",\"2\""), "ACK");
    for (const char *verb : {"PDL", "PAT", "PPD", "PFF"}) {
        // Each of these codes holds a parenthesis; the same verb with "N0001" below shows that the
        // parentheses, not the field, cause the refusal.
        for (const char *code : {"N0001(", ")", "A(B)"})
            EXPECT_EQ(ask(kAdmin, cv::test::requestOf(verb, {{"PortNmbr", "1"}, {"TestCode", code}})), kBadField)
                << verb << " " << code;
        EXPECT_NE(ask(kAdmin, cv::test::requestOf(verb, {{"PortNmbr", "1"}, {"TestCode", "N0001"}})), kBadField) << verb;
    }
}

TEST_F(PrintFailureTest, EveryFailedPrintIsLoggedWithPortAddressAndCause) {
    // Facility stock (form 1) where the ABO/Rh label needs form 2.
    ASSERT_EQ(ask(kAdmin, "SPT,\"1\",\"127.0.0.1\",\"LPD\",\"3\",\"9600\",\"0\",\"1\""), "ACK");
    // Form 1 stock against a label that needs form 2 gives error 088.
    std::string mismatch = ask(kAdmin, kPab);
    ASSERT_EQ(mismatch.rfind("ERR,\"088\"", 0), 0u) << mismatch;
    std::string undefined = ask(kAdmin, "PAB,\"9\",\"2\",\"V\",\"0\",\"0\",\"0\",\"0\",\"1\"");
    ASSERT_EQ(undefined.rfind("ERR,\"0", 0), 0u) << undefined;
    std::vector<std::string> w = warnings();
    // One warning for each failed print, in order.
    ASSERT_EQ(w.size(), 2u);
    // The warning names the verb, the user in capitals, the port, the printer address and the code
    // without its leading zero.
    EXPECT_EQ(w[0].rfind("Print PAB for ADMIN failed on port 1 (printer 127.0.0.1): 88 ", 0), 0u) << w[0];
    EXPECT_NE(w[0].find("mismatch"), std::string::npos) << w[0];
    // An undefined port has no address, so the warning says "printer unknown".
    EXPECT_EQ(w[1].rfind("Print PAB for ADMIN failed on port 9 (printer unknown): ", 0), 0u) << w[1];
    // A print refused before the library runs is no failed print.
    EXPECT_EQ(ask(kAdmin, "PAB,\"1\",\"2\",\"V\",\"0\",\"0\",\"0\",\"X\",\"1\""), kBadField);
    // The field refusal added no third warning.
    EXPECT_EQ(warnings().size(), 2u);
}

}  // namespace
