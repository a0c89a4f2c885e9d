// The print senders against a scripted server: verb, every field in order,
// the results and the messages.
#include "client/link/print_requests.h"

#include <gtest/gtest.h>

#include <functional>

#include "testsupport/scripted_server.h"
#include "testsupport/wait.h"

namespace cv::client {
namespace {

using test::ScriptedServer;

// Fills each field with its own name and builds the request the server
// must see: the verb and every field in declaration order.
#define CV_FILL(name, ...) r.name = u"" #name;
// Each expansion appends one field name in quotes after a comma. For a list naming PortNmbr and
// FormatFile under verb "PAB", the expected request is PAB,"PortNmbr","FormatFile". CV_FILL puts
// those same names into the fields, so a match proves every field went out in its own place, none
// dropped or repeated.
#define CV_EXPECT(name, ...) want += ",\"" #name "\"";

// One sender under test: its verb, a call that fills a fresh record and sends it, and the exact
// request text the server must receive.
struct PrintCase {
    const char *verb;
    std::function<std::u16string()> send;
    // Built once when the case is made, by the immediately invoked lambda in CV_PRINT_CASE.
    std::string request;
};

// Expands the record's field-list macro twice. CV_FILL runs inside the sending lambda, and
// CV_EXPECT runs inside a lambda called at once to yield the expected text. Because the list is
// shared, adding a field to a record changes both sides together.
#define CV_PRINT_CASE(verb, Sender, Type, LIST)        \
    PrintCase {                                         \
        verb,                                           \
        [] {                                            \
            Type r;                                     \
            LIST(CV_FILL)                               \
            return Sender(r);                           \
        },                                              \
        [] {                                            \
            std::string want = verb;                    \
            LIST(CV_EXPECT)                             \
            return want;                                \
        }()                                             \
    }

// The verb comes from the sender, not the record. The PFF and PFT senders share
// PrintFullFaceStruct, and the PWB verb serves both PrintWBStruct and PrintCustLblStruct.
std::vector<PrintCase> printCases() {
    return {
        CV_PRINT_CASE("PCA", SendPrintCBABORh, PrintCBABORhStruct, CV_REC_CB_ABORH),
        CV_PRINT_CASE("LCA", SendPrintCBABORhDate, PrintCBABORhDateStruct, CV_REC_CB_ABORH_DATE),
        CV_PRINT_CASE("CAL", SendPrintCBAutologous, PrintCBAutologousStruct, CV_REC_CB_AUTOLOGOUS),
        CV_PRINT_CASE("PCD", SendPrintCBDonationID, PrintCBDonationIDStruct, CV_REC_CB_DONATION_ID),
        CV_PRINT_CASE("PCE", SendPrintCBExpirationDate, PrintCBExpirationDateStruct, CV_REC_CB_EXPIRATION),
        CV_PRINT_CASE("PCP", SendPrintCBProduct, PrintCBProductStruct, CV_REC_CB_PRODUCT),
        CV_PRINT_CASE("PAB", SendPrintABORh, PrintABORhStruct, CV_REC_ABORH),
        CV_PRINT_CASE("PAT", SendPrintABORhDateTime, PrintABORhDateTimeStruct, CV_REC_ABORH_DATETIME),
        CV_PRINT_CASE("PDL", SendPrintDate, PrintDateStruct, CV_REC_DATE),
        CV_PRINT_CASE("PFC", SendPrintFacility, PrintFacilityStruct, CV_REC_FACILITY),
        CV_PRINT_CASE("PFP", SendPrintFacilityProd, PrintFacilityProdStruct, CV_REC_FACILITY_PROD),
        CV_PRINT_CASE("PFF", SendPrintFullFace, PrintFullFaceStruct, CV_REC_FULL_FACE),
        CV_PRINT_CASE("PF2", SendPrint2DFullFace, Print2DFullFaceStruct, CV_REC_2D_FULL_FACE),
        CV_PRINT_CASE("PFT", SendPrintFullFace2DTrans, PrintFullFaceStruct, CV_REC_FULL_FACE),
        CV_PRINT_CASE("PPR", SendPrintProduct, PrintProductStruct, CV_REC_PRODUCT),
        CV_PRINT_CASE("PPD", SendPrintProductDate, PrintProductDateStruct, CV_REC_PRODUCT_DATE),
        CV_PRINT_CASE("PIN", SendPrintInstrctLbl, PrintInstrctLblStruct, CV_REC_INSTRUCTION),
        CV_PRINT_CASE("PIR", SendPrintIntendedRec, PrintIntendedRecStruct, CV_REC_INTENDED_REC),
        CV_PRINT_CASE("MUR", SendPrintMatchUnitIntendedRec, PrintMatchUnitIntendedRecStruct, CV_REC_MATCH_UNIT),
        CV_PRINT_CASE("PWB", SendPrintWB, PrintWBStruct, CV_REC_WB),
        CV_PRINT_CASE("PWB", SendPrintCustLbl, PrintCustLblStruct, CV_REC_WB),
        CV_PRINT_CASE("PWC", SendPrintWalletID, PrintWalletIDStruct, CV_REC_WALLET),
        // The unit-ID set leaves FlagCharacters out.
        PrintCase{"PUN",
                  [] {
                      // The expected text for this case is written out by hand. It carries six
                      // fields after the verb, while the record holds seven. FlagCharacters is the
                      // field that is not sent.
                      PrintUnitIDStruct r;
                      CV_REC_UNIT_ID(CV_FILL)
                      return SendPrintUnitID(r);
                  },
                  "PUN,\"PortNmbr\",\"FormatFile\",\"FacilityCode\",\"CollectionYear\",\"SequenceNmbr\","
                  "\"CheckDigit\""},
    };
}

// Every test in this fixture talks to server_. SetUp prepares the client through useFromClient and
// lengthens the reply wait, since this server does answer.
class LinkPrintRequests : public ::testing::Test {
protected:
    void SetUp() override {
        server_.useFromClient();
        // gReplyTimeoutMs is a global read by every sender. It stays changed until TearDown.
        gReplyTimeoutMs = cv::test::kGenerousWaitMs;  // the server here answers
    }
    // Puts back 20000 ms, so a later test does not inherit the lengthened wait.
    void TearDown() override { gReplyTimeoutMs = 20000; }
    ScriptedServer server_;
};

// Every sender is sent through once and answered ACK.
TEST_F(LinkPrintRequests, EverySenderSendsItsVerbAndEveryField) {
    for (const auto &c : printCases()) {
        // SCOPED_TRACE adds the expected request to any failure inside this pass of the loop.
        SCOPED_TRACE(c.request);
        // Each case gets its own server with one scripted ACK, so the texts it saw belong to that
        // sender alone.
        ScriptedServer server;
        server.useFromClient();
        server.script({"ACK"});
        EXPECT_EQ(c.send(), u"ACK");
        EXPECT_EQ(server.texts(), std::vector<std::string>{c.request});
    }
}

// Shows how non-ACK replies map to results.
TEST_F(LinkPrintRequests, ResultsOtherThanAck) {
    // An ERR reply with a code and a text comes back as "ERR(code) text". A reply that is neither
    // ACK nor ERR comes back empty, and callers must not read an empty result as printed.
    struct Case {
        std::string reply;
        std::u16string result;
    } cases[] = {
        {"ERR,\"071\",\"Port not defined\"", u"ERR(071) Port not defined"},
        {"ERR,\"704\",\"Not allowed\"", u"ERR(704) Not allowed"},
        {"PRINTED", u""},  // neither ACK nor an error: nothing counts as printed
    };
    for (const auto &c : cases) {
        server_.script({c.reply});
        EXPECT_EQ(SendPrintABORh(PrintABORhStruct{}), c.result);
    }
}

// Fields travel without escaping. The pipe and backslash in WBData reach the server exactly as
// typed.
TEST_F(LinkPrintRequests, FieldsTravelAsTheyStand) {
    PrintWBStruct r;
    r.PortNmbr = u"1";
    r.FormatFile = u"WB.FMT";
    r.WBData = u"DOE|JOHN\\01";
    server_.script({"ACK"});
    EXPECT_EQ(SendPrintWB(r), u"ACK");
    // Only PortNmbr is set, so the request is the port followed by seven empty quoted fields. That
    // gives eight fields, the count PrintABORhStruct has.
    PrintABORhStruct empty;  // an empty number of labels goes as an empty field
    empty.PortNmbr = u"2";
    server_.script({"ACK"});
    EXPECT_EQ(SendPrintABORh(empty), u"ACK");
    // Both requests are checked together, in the order sent.
    EXPECT_EQ(server_.texts(), (std::vector<std::string>{"PWB,\"1\",\"WB.FMT\",\"DOE|JOHN\\01\"",
                                                         "PAB,\"2\",\"\",\"\",\"\",\"\",\"\",\"\",\"\""}));
}

// A double quote would end its field early, and the print server refuses
// a tilde in any print field with a bare 702: either, in a field the verb
// sends, is named and nothing is sent.
TEST_F(LinkPrintRequests, AReservedCharacterInAFieldTheVerbSendsSendsNothing) {
    // These refusal texts are what the operator reads, so they are checked word for word.
    EXPECT_EQ(kQuoteRefused, u"The double quote (\") is a reserved character and is not permitted.");
    EXPECT_EQ(kTildeRefused, u"The tilde (~) is a reserved character and is not permitted.");
    // Each row puts its reserved character in three places on three senders: inside a text field,
    // inside a count field (and TestMessage), and alone in the port field. All three sends must
    // return that row's refusal.
    const struct {
        std::u16string_view refusal;
        std::u16string inText, inCount, alone;
    } cases[] = {
        {kQuoteRefused, u"DOE \"JD\" JOHN", u"1\"", u"\""},
        {kTildeRefused, u"DOE~JOHN", u"~JA", u"~"},
    };
    for (const auto &c : cases) {
        PrintWBStruct wb;
        wb.WBData = c.inText;
        PrintFullFaceStruct ff;
        ff.NmbrOfLbls = c.inCount;
        ff.TestMessage = c.inCount;
        PrintCBProductStruct cb;
        cb.PortNumber = c.alone;
        EXPECT_EQ(SendPrintWB(wb), c.refusal);
        EXPECT_EQ(SendPrintFullFace(ff), c.refusal);
        EXPECT_EQ(SendPrintCBProduct(cb), c.refusal);
    }
    // After six refused sends the server saw no text and accepted no connection. The field check
    // happens before any connection is opened.
    EXPECT_TRUE(server_.texts().empty());
    EXPECT_EQ(server_.connections(), 0);
    // FlagCharacters is not sent: its tilde harms nothing.
    PrintUnitIDStruct unit;
    unit.PortNmbr = u"2";
    unit.FlagCharacters = u"~";
    server_.script({"ACK"});
    EXPECT_EQ(SendPrintUnitID(unit), u"ACK");
}

// Checks the three failure messages for two senders. PCA messages use the bare verb. The
// custom-label sender calls itself "Custom Label (PWB)", which sets its texts apart from
// SendPrintWB even though both send PWB.
TEST_F(LinkPrintRequests, SenderMessages) {
    PrintCBABORhStruct pca;
    PrintCustLblStruct cust;
    struct Case {
        std::function<std::u16string()> send;
        std::u16string transmission, noResponse;
    } cases[] = {
        {[&] { return SendPrintCBABORh(pca); }, u"PCA transmission to print server failed.",
         u"No PCA response from the print server."},
        {[&] { return SendPrintCustLbl(cust); },
         u"Custom Label (PWB) transmission to print server failed.",
         u"No Custom Label (PWB) response from the print server."},
    };
    for (const auto &c : cases) {
        // An eleven-character user ID leaves no whole frame to build. That yields the transmission
        // message, not a partial send.
        server_.useFromClient(u"ABCDEFGHIJK");  // no whole frame can be built
        EXPECT_EQ(c.send(), c.transmission);
        server_.useFromClient();
        // An empty scripted reply makes the server close the connection without answering.
        server_.script({""});  // hangs up
        EXPECT_EQ(c.send(), c.noResponse);
        // This is set last in each round, so the first two checks of the round still reach
        // server_.
        gRemotePort = u"1";  // nothing listens on a privileged port here
        EXPECT_EQ(c.send(), u"Connection to Corvanta Print Server failed.");
    }
}

// On the exact 824 reply, the sender logs in once and repeats the same request: texts[0] equals
// texts[2]. In the second script, a further 824 after the re-log-in becomes the result, with no
// third try.
TEST_F(LinkPrintRequests, LogsInAgainOnceThenReportsTheSecond824) {
    const std::string notIn = "ERR,\"824\",\"User not logged in\"";
    server_.script({notIn, "ACK", "ACK"});
    EXPECT_EQ(SendPrintDate(PrintDateStruct{}), u"ACK");
    auto texts = server_.texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1], "LGI,\"ADMIN\",\"secret1\"");
    EXPECT_EQ(texts[0], texts[2]);
    server_.script({notIn, "ACK", notIn});
    EXPECT_EQ(SendPrintDate(PrintDateStruct{}), u"ERR(824) User not logged in");
}

// A damaged frame must not count as printed.
TEST_F(LinkPrintRequests, DamagedReplyIsNoPrint) {
    std::string framed = *wire::frameReply("ACK", "zz");
    // The byte at index 3 is set to whichever of 'a' and 'b' it is not, so the frame always
    // changes.
    framed[3] = framed[3] == 'a' ? 'b' : 'a';
    server_.setHandler([framed](const ScriptedServer::Request &) {
        // raw sends these bytes exactly as given, so the damage reaches the client. The expected
        // result is a CRC error, not ACK.
        ScriptedServer::Reply r{framed};
        r.raw = true;
        return r;
    });
    EXPECT_EQ(SendPrintFacility(PrintFacilityStruct{}), u"ERR(CRC) CRC mismatch");
}

}  // namespace
}  // namespace cv::client
