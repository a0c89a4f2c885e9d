// The request layer against a scripted server on loopback: every verb's
// request text and reply handling, the messages, the re-log-in, and the
// transport's bounds.
#include "client/link/requests.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <set>

#include "client/link/connection.h"
#include "testsupport/scripted_server.h"
#include "testsupport/wait.h"
#include "protocol/wire.h"

namespace cv::client {
namespace {

using test::ScriptedServer;

// Renders results as text for comparison. A single text is shown as it is. An array shows each
// element in brackets, so {"ACK",""} becomes "[ACK][]" and an empty element stays visible. A table
// shows one row per line.
std::string show(const std::u16string &s) { return toWire(s); }
std::string show(const TStringArray &a) {
    std::string out;
    for (const auto &c : a) out += "[" + toWire(c) + "]";
    return out;
}
std::string show(const TStringArray2D &t) {
    std::string out;
    for (size_t i = 0; i < t.size(); ++i) out += (i ? "\n" : "") + show(t[i]);
    return out;
}

// The exact reply that triggers one re-log-in. The same words with a trailing full stop do not
// trigger it.
const std::string kNotLoggedIn = "ERR,\"824\",\"User not logged in\"";

// Fixture shared by most tests below. SetUp shortens the connect wait to 2000 ms so connection
// failures end quickly.
class LinkRequests : public ::testing::Test {
protected:
    void SetUp() override {
        server_.useFromClient();
        gReplyTimeoutMs = cv::test::kGenerousWaitMs;  // the server here answers
        gConnectTimeoutMs = 2000;
    }
    // Both waits are globals, so their values are restored for whatever runs next.
    void TearDown() override {
        gReplyTimeoutMs = 20000;
        gConnectTimeoutMs = 10000;
    }
    // A port nothing listens on.
    static std::u16string deadPort() {
        // Binding with sin_port left at zero lets the system choose a free loopback port. The port
        // is read back with getsockname and the socket closed, leaving a port that nothing listens
        // on at that moment.
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
        ::close(fd);
        // ntohs turns the port from network byte order into the number that is written out.
        return fromWire(std::to_string(ntohs(a.sin_port)));
    }
    ScriptedServer server_;
};

// The pipe in PortDesc shows escaping, and the offsets show signed and decimal text.
// SetPortDefinition sends seven fields: number, interface, description, Prtr, BaudRate, CRC,
// FormCode. The offsets go only through SetPortOffsets.
PortStruct samplePort() {
    PortStruct p;
    p.PortNmbr = u"1";
    p.PortIntrfc = u"COM1";
    p.PortDesc = u"desk|left";
    p.BaudRate = u"9600";
    p.Prtr = u"3";
    p.CRC = u"0";
    p.XOffset = u"1.5";
    p.YOffset = u"-2";
    p.FormCode = u"1";
    return p;
}

// LastName holds a pipe and FirstName a backslash. AddUser and ChangeUser send them escaped, as \|
// and \\.
UserRecStruct sampleUser() {
    UserRecStruct u;
    u.UserID = u"JDOE";
    u.UserPassword = u"pw12";
    u.LastName = u"Smith|Jones";
    u.FirstName = u"A\\B";
    u.MiddleInit = u"Q";
    u.UniqueID = u"U1";
    u.SecurityLvl = u"2";
    u.MenuSet = u"0101";
    return u;
}

// One verb's case: a call that returns the shown result, the reply scripted for it, and the
// request and result expected.
struct VerbCase {
    const char *name;
    std::function<std::string()> call;
    std::string reply;
    std::string request;  // the request text the server must see
    std::string result;
};

// Each case runs against its own server. It must send exactly one request, carrying user ADMIN.
TEST_F(LinkRequests, EachVerbsRequestTextAndReplyParsing) {
    // Array-result verbs answer [ACK][] or [ERROR][message]. The others return the reply text or
    // an empty text. FindProductCodes pads "A1" with ten '?' to twelve characters.
    // GetDirectoryList sends an empty second field on its first page.
    const VerbCase cases[] = {
        {"DeleteProduct", [] { return show(DeleteProduct(u"E0001")); }, "ACK", "DPR,\"E0001\"", "[ACK][]"},
        {"DeleteProduct error", [] { return show(DeleteProduct(u"E0001")); },
         "ERR,\"211\",\"ISAM - Read past end of file\"", "DPR,\"E0001\"",
         "[ERROR][ERR(211) ISAM - Read past end of file]"},
        {"FileReadBegin", [] { return show(FileReadBegin(u"format\\Unit.fmt")); },
         "\"17\",\"20240101120000000\"", "FRB,\"format\\Unit.fmt\"", "[17][20240101120000000]"},
        {"FileReadFinish", [] { return show(FileReadFinish(u"17")); }, "ACK", "FRF,\"17\"", "[ACK][]"},
        {"GetDirectoryList", [] { return show(GetDirectoryList(u"format")); },
         "\"a.fmt|b.fmt|c.fmt\"", "DIR,\"format\",\"\"", "[a.fmt][b.fmt][c.fmt]"},
        {"FindProductCodes", [] { return show(FindProductCodes(u"A1")); },
         "\"E0001\",\"E0\\\"02\",\">MORE\"", "FPM,\"A1??????????\"", "[E0001][]\n[E0\"02][]\n[>MORE][]"},
        {"GetUser", [] { return show(GetUser(u"JDOE")); },
         "\"JDOE\",\"\",\"Smith\\|Jones\",\"A\\\\B\"", "UGT,\"JDOE\"", "[JDOE][][Smith|Jones][A\\B]"},
        {"LogInUser", [] { return show(LogInUser(u"ADMIN", u"secret1")); }, "ACK",
         "LGI,\"ADMIN\",\"secret1\"", "[ACK][]"},
        {"LogInUser ten and ten", [] { return show(LogInUser(u"ABCDEFGHIJ", u"0123456789")); },
         "ACK", "LGI,\"ABCDEFGHIJ\",\"0123456789\"", "[ACK][]"},
        {"LogInUser refused", [] { return show(LogInUser(u"ADMIN", u"wrong")); },
         "ERR,\"703\",\"Log in failed\"", "LGI,\"ADMIN\",\"wrong\"", "[ERROR][ERR(703) Log in failed]"},
        {"LogInUserUnchecked", [] { return show(LogInUserUnchecked(u"AB", u"x")); }, "ACK",
         "LGI,\"AB\",\"x\"", "[ACK][]"},
        {"LogOutUser", [] { return show(LogOutUser()); }, "ACK", "LGO,\"ADMIN\"", "ACK"},
        {"LogOutUser other", [] { return show(LogOutUser()); }, "BYE", "LGO,\"ADMIN\"", ""},
        {"SetFileDateTime", [] { return show(SetFileDateTime(u"Data", u"AltPCode", u"20240101")); },
         "ACK", "SDT,\"Data\",\"AltPCode\",\"20240101\"", "ACK"},
        {"SetPortDefinition", [] { return show(SetPortDefinition(samplePort())); }, "ACK",
         "SPT,\"1\",\"COM1\",\"desk\\|left\",\"3\",\"9600\",\"0\",\"1\"", ""},
        {"SetPortDefinition refused", [] { return show(SetPortDefinition(samplePort())); },
         "ERR,\"702\",\"Bad field value\"", "SPT,\"1\",\"COM1\",\"desk\\|left\",\"3\",\"9600\",\"0\",\"1\"",
         "ERR(702) Bad field value"},
        {"SetPortOffsets", [] { return show(SetPortOffsets(samplePort())); }, "ACK",
         "SXY,\"1\",\"1.5\",\"-2\"", ""},
        {"SetProduct", [] { return show(SetProduct({u"E0001", u"x|y", u""})); }, "ACK",
         "SPD,\"E0001\",\"x|y\",\"\"", "[ACK][]"},
        {"GetServerSettings", [] { return show(GetServerSettings()); }, "AltRhEnabled=1\rAltRhNeg=neg",
         "PSS", "AltRhEnabled=1\rAltRhNeg=neg"},
        {"GetServerVersion", [] { return show(GetServerVersion()); }, "1.0.0.12", "VER", "1.0.0.12"},
        {"CreateTable", [] { return show(CreateTable(u"T", u"\"T:|A,C,5;\"")); }, "ACK",
         "TCR,\"T\",\"T:|A,C,5;\"", "ACK"},
        {"GetTableDefinition", [] { return show(GetTableDefinition(u"T")); }, "\"T:|A,C,5;\"",
         "TDF,\"T\"", "\"T:|A,C,5;\""},
        {"GetTableDefinition none", [] { return show(GetTableDefinition(u"T")); },
         "ERR,\"221\",\"No definition\"", "TDF,\"T\"", "ERR(221) No definition"},
        {"DropTable", [] { return show(DropTable(u"T")); }, "ACK", "TRM,\"T\"", "ACK"},
        {"AddUser", [] { return show(AddUser(sampleUser())); }, "ACK",
         "UAD,\"JDOE\",\"pw12\",\"Smith\\|Jones\",\"A\\\\B\",\"Q\",\"U1\",\"2\",\"0101\"", "ACK"},
        {"AddUser other reply", [] { return show(AddUser(sampleUser())); }, "DONE",
         "UAD,\"JDOE\",\"pw12\",\"Smith\\|Jones\",\"A\\\\B\",\"Q\",\"U1\",\"2\",\"0101\"", ""},
        {"ChangeUser", [] { return show(ChangeUser(sampleUser())); }, "ERR,\"704\",\"Not allowed\"",
         "UCH,\"JDOE\",\"pw12\",\"Smith\\|Jones\",\"A\\\\B\",\"Q\",\"U1\",\"2\",\"0101\"",
         "ERR(704) Not allowed"},
        {"DisableUser", [] { return show(DisableUser(sampleUser())); }, "ACK", "UDE,\"JDOE\"", "ACK"},
        {"ActivateUser", [] { return show(ActivateUser(sampleUser())); }, "ACK", "URE,\"JDOE\"", "ACK"},
        {"AddTableRow", [] { return show(AddTableRow(u"T", {u"A|B", u"C"}, {u"1", u"2\""})); }, "ACK",
         "RAD,\"T\",\"A\\|B|C\",\"1|2\\\"\"", "[ACK][]"},
        {"ChangeTableRow", [] { return show(ChangeTableRow(u"T", {u"A"}, {u"x\\y"})); }, "ACK",
         "RCH,\"T\",\"A\",\"x\\\\y\"", "[ACK][]"},
        {"DeleteTableRow", [] { return show(DeleteTableRow(u"T", {u"A"}, {u"1"})); }, "ACK",
         "RDE,\"T\",\"A\",\"1\"", "[ACK][]"},
        {"GetTableRow",
         [] { return show(GetTableRow(u"ProcMsg", {u"Item_No"}, {u"01"})); },
         wire::recordReply("2", "Item_No|Processing_Message", {"01", "Irradiated | cold"}),
         "RGE,\"ProcMsg\",\"Item_No\",\"01\"", "[01][Irradiated | cold]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server;
        server.useFromClient();
        server.script({c.reply});
        // The result is checked before the requests, so a wrong result and a wrong request are
        // reported apart.
        EXPECT_EQ(c.call(), c.result);
        auto seen = server.requests();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text, c.request);
        // The user travels with every request, not only with log-in.
        EXPECT_EQ(seen[0].user, "ADMIN");
    }
}

// A listing of several pages is asked for page after page on one
// connection, each after the last name of the one before (escaped as the
// field travels); a server of an older version, which refuses the field
// (700), is asked once more the old way and its one reply is the list.
// The files the server left out of the list, told behind its last page,
// are counted and named as it names them.
TEST_F(LinkRequests, AListingIsReadPageAfterPage) {
    // Each case scripts the server's pages and checks three things: the listing, the files left
    // out, and every request sent.
    const struct {
        // A refusal on a later page replaces the whole listing with the error, not just the pages
        // read so far.
        const char *what;
        std::vector<std::string> replies, requests;
        std::string result;
        // Written as the count followed by show() of the names. "3[b\\c.fmt][x?y.fmt]" means three
        // files left out, with two names given.
        std::string unlisted = "0";  // how many files were left out, then the names sent
    } cases[] = {
        {"three pages",
         {"\"a.fmt|b\\|c.fmt\",\">MORE\"", "\"d.fmt\",\">MORE\"", "\"e.fmt\""},
         {"DIR,\"format\",\"\"", "DIR,\"format\",\"b\\|c.fmt\"", "DIR,\"format\",\"d.fmt\""},
         "[a.fmt][b|c.fmt][d.fmt][e.fmt]"},
        {"files left out, told on the last page",
         {"\"a.fmt\",\">MORE\"", "\"d.fmt\",\">UNLISTED\",\"3\",\"b\\\\c.fmt|x?y.fmt\""},
         {"DIR,\"format\",\"\"", "DIR,\"format\",\"a.fmt\""},
         "[a.fmt][d.fmt]",
         "3[b\\c.fmt][x?y.fmt]"},
        {"files left out of an empty listing",
         {"\"\",\">UNLISTED\",\"1\",\"b\\\\c.fmt\""},
         {"DIR,\"format\",\"\""},
         "[]",
         "1[b\\c.fmt]"},
        {"an older server",
         {"ERR,\"700\",\"Malformed request\"", "\"a.fmt|b.fmt\""},
         {"DIR,\"format\",\"\"", "DIR,\"format\""},
         "[a.fmt][b.fmt]"},
        {"an empty folder", {"\"\""}, {"DIR,\"format\",\"\""}, "[]"},
        {"a refusal on a later page",
         {"\"a.fmt\",\">MORE\"", "ERR,\"702\",\"Bad field value\""},
         {"DIR,\"format\",\"\"", "DIR,\"format\",\"a.fmt\""},
         "[ERROR][ERR(702) Bad field value]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServer server;
        server.useFromClient();
        server.script(c.replies);
        UnlistedFiles unlisted;
        EXPECT_EQ(show(GetDirectoryList(u"format", &unlisted)), c.result);
        // The count and the names are joined into one text, so either going wrong fails the same
        // check.
        EXPECT_EQ(std::to_string(unlisted.count) + show(unlisted.names), c.unlisted);
        std::vector<std::string> seen;
        for (const auto &r : server.requests()) seen.push_back(r.text);
        EXPECT_EQ(seen, c.requests);
    }
}

// Argument checks that refuse before anything is sent. Names and passwords of three or eleven
// characters are refused; ten is accepted, as in the case above. The user name is checked before
// the password. A search key of thirteen characters is refused.
TEST_F(LinkRequests, ArgumentChecksSendNothing) {
    struct Case {
        std::function<std::string()> call;
        std::string result;
    } cases[] = {
        {[] { return show(LogInUser(u"ABC", u"secret")); },
         "[ERROR][The supplied user name is too short. It must be at least 4 characters long]"},
        {[] { return show(LogInUser(u"ABC", u"x")); },  // the user check comes first
         "[ERROR][The supplied user name is too short. It must be at least 4 characters long]"},
        {[] { return show(LogInUser(u"ADMIN", u"abc")); },
         "[ERROR][The supplied password is too short. It must be at least 4 characters long]"},
        {[] { return show(LogInUser(u"ABCDEFGHIJK", u"secret")); },
         "[ERROR][The supplied user name is too long. It must be less than 10 characters in length]"},
        {[] { return show(LogInUser(u"ADMIN", u"0123456789A")); },
         "[ERROR][The supplied password is too long. It must be less than 10 characters in length]"},
        {[] { return show(GetUser(u"ABC")); },
         "[ERROR][The supplied user name is too short. It must be at least 4 characters long]"},
        {[] { return show(GetUser(u"ABCDEFGHIJK")); },
         "[ERROR][The supplied user name is too long. It must be less than 10 characters in length]"},
        {[] { return show(FindProductCodes(u"ABCDEFGHIJKLM")); }, "[ERROR][Corvanta search key too long.]"},
    };
    for (const auto &c : cases) EXPECT_EQ(c.call(), c.result);
    // No case opened a connection.
    EXPECT_EQ(server_.connections(), 0);
}

// The three failure messages, per kind of result and for the verbs with
// texts of their own.
TEST_F(LinkRequests, FailureMessages) {
    // The three failure messages for each verb. Array verbs wrap theirs in [ERROR][...].
    // GetServerSettings prefixes "ERR, ". Some verbs word the text in their own way.
    struct Case {
        std::function<std::string()> call;
        std::string transmission, noResponse;
    } cases[] = {
        {[] { return show(DeleteProduct(u"E1")); }, "[ERROR][DPR transmission to print server failed.]",
         "[ERROR][No DPR response from the print server.]"},
        {[] { return show(GetTableDefinition(u"T")); }, "TDF transmission to print server failed.",
         "No TDF response from the print server."},
        {[] { return show(GetDirectoryList(u"Data")); }, "[ERROR][DIR transmission to print server failed.]",
         "[ERROR][No DIR response from the print server.]"},
        {[] { return show(GetServerSettings()); }, "ERR, Transmission to the print server failed.",
         "ERR, No response from the print server."},
        {[] { return show(GetServerVersion()); }, "Transmission to the print server failed.",
         "No response from the print server."},
        {[] { return show(SetPortOffsets(samplePort())); }, "Set XY transmission to print server failed.",
         "No \"Set XY\" response from the print server."},
        {[] { return show(LogOutUser()); }, "LGO transmission to print server failed.",
         "No LGO response from the print server."},
        {[] { return show(AddUser(sampleUser())); }, "UAD transmission to print server failed.",
         "No UAD response from the print server."},
    };
    for (const auto &c : cases) {
        // Connection: nothing listens.
        gRemotePort = deadPort();
        std::string connection = c.call();
        EXPECT_NE(connection.find("Connection to Corvanta Print Server failed."), std::string::npos)
            << connection;
        // Transmission: a frame that cannot be sent whole (a user ID too long
        // for its field) is reported, never sent in part.
        server_.useFromClient(u"ABCDEFGHIJK");
        EXPECT_EQ(c.call(), c.transmission);
        // No response: the server hangs up.
        server_.useFromClient();
        // The empty reply closes the connection, which gives the no-response message.
        server_.script({""});
        EXPECT_EQ(c.call(), c.noResponse);
    }
}

// The greeting is trimmed of surrounding spaces and line ends, then compared exactly. Case and
// version must match. A refused greeting yields kConnectionFailed from GetServerVersion.
TEST_F(LinkRequests, GreetingIsCheckedExactlyAfterTrimming) {
    struct Case {
        std::string greeting;
        bool accepted;
    } cases[] = {
        {"Corvanta Print Server ready 1.0\r\n", true},
        {"  Corvanta Print Server ready 1.0 \r\n", true},
        {"Corvanta Print Server ready 1.0\n", true},
        {"corvanta print server ready 1.0\r\n", false},
        {"Corvanta Print Server ready 2.0\r\n", false},
        {"\r\n", false},
    };
    for (const auto &c : cases) {
        ScriptedServer server;
        server.useFromClient();
        server.greeting = c.greeting;
        server.script({"1.0.0.12"});
        EXPECT_EQ(GetServerVersion(), c.accepted ? u"1.0.0.12" : kConnectionFailed) << c.greeting;
    }
}

// The request, the log-in and the repeated request go out in that order.
TEST_F(LinkRequests, LogsInAgainOnceOnTheExact824Reply) {
    server_.script({kNotLoggedIn, "ACK", "ACK"});
    EXPECT_EQ(show(DeleteProduct(u"E0001")), "[ACK][]");
    auto seen = server_.requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].text, "DPR,\"E0001\"");
    EXPECT_EQ(seen[1].text, "LGI,\"ADMIN\",\"secret1\"");
    EXPECT_EQ(seen[2].text, "DPR,\"E0001\"");
    // Each on its own connection.
    EXPECT_EQ(seen[0].connection, 0);
    EXPECT_EQ(seen[1].connection, 1);
    EXPECT_EQ(seen[2].connection, 2);
}

// The log-in is refused with 703, yet the request is still sent once more. Its second 824 is
// returned as the error, after three requests in all.
TEST_F(LinkRequests, SecondNotLoggedInIsAnError) {
    server_.script({kNotLoggedIn, "ERR,\"703\",\"Log in failed\"", kNotLoggedIn});
    EXPECT_EQ(show(DeleteProduct(u"E0001")), "[ERROR][ERR(824) User not logged in]");
    EXPECT_EQ(server_.requests().size(), 3u);
}

TEST_F(LinkRequests, OnlyTheExact824ReplyLogsInAgain) {
    server_.script({"ERR,\"824\",\"User not logged in.\""});
    EXPECT_EQ(show(DeleteProduct(u"E0001")), "[ERROR][ERR(824) User not logged in.]");
    EXPECT_EQ(server_.requests().size(), 1u);
}

// Log-in and log-out pass 824 straight back and never retry. One request each reaches the server.
TEST_F(LinkRequests, LogInAndLogOutNeverLogInAgain) {
    server_.script({kNotLoggedIn, kNotLoggedIn});
    EXPECT_EQ(show(LogInUser(u"ADMIN", u"secret1")), "[ERROR][ERR(824) User not logged in]");
    EXPECT_EQ(show(LogOutUser()), "ERR(824) User not logged in");
    EXPECT_EQ(server_.texts(), (std::vector<std::string>{"LGI,\"ADMIN\",\"secret1\"", "LGO,\"ADMIN\""}));
}

// The greeting depends on the connection's index. The first two are greeted properly and the third
// is not, so the repeated request cannot connect and the connection message is returned.
TEST_F(LinkRequests, ReloginThatCannotReconnectReportsTheConnection) {
    // 824, the log-in is accepted, then the reconnection meets a stranger.
    server_.greetingFor = [](int connection) {
        return connection < 2 ? wire::greetingLine() : std::string("Some other service\r\n");
    };
    server_.script({kNotLoggedIn, "ACK"});
    EXPECT_EQ(show(DeleteProduct(u"E0001")), "[ERROR][Connection to Corvanta Print Server failed.]");
    EXPECT_EQ(server_.texts(), (std::vector<std::string>{"DPR,\"E0001\"", "LGI,\"ADMIN\",\"secret1\""}));
}

// A server at its caps turns the client away "Server busy" in place of the
// greeting, having taken nothing.  The client tries again after pauses that
// grow, for a bounded time: it gets through when the server greets within
// it, and tells the operator "Server busy" when the server stays busy past
// it.  The pauses take no real time: the clock the bound is measured on
// moves by them alone.
class BusyGreeting : public LinkRequests {
protected:
    // Replaces RequestChannel's static pause and clock with fakes. The fake pause records each
    // pause and advances now_ by it, and the clock returns now_, so the retry bound is measured
    // with no real waiting.
    void SetUp() override {
        LinkRequests::SetUp();
        realPause_ = RequestChannel::busyPause;
        realClock_ = RequestChannel::busyClock;
        RequestChannel::busyPause = [this](std::chrono::milliseconds pause) {
            pauses_.push_back(pause);
            now_ += pause;
        };
        RequestChannel::busyClock = [this] { return now_; };
        // fetch_sub returns the value before the decrement. With busyLeft_ at 2, two greetings say
        // "Server busy" and the third greets.
        server_.greetingFor = [this](int) {
            return busyLeft_.fetch_sub(1) > 0 ? *wire::frameReply("ERR,\"706\",\"Server busy\"", "ab")
                                              : wire::greetingLine();
        };
    }
    // The hooks are static and shared with every test, so the real ones go back first.
    void TearDown() override {
        RequestChannel::busyPause = realPause_;
        RequestChannel::busyClock = realClock_;
        LinkRequests::TearDown();
    }
    std::atomic<int> busyLeft_{0};
    std::vector<std::chrono::milliseconds> pauses_;
    // Starts at the clock's epoch and moves only by recorded pauses.
    std::chrono::steady_clock::time_point now_{};
    std::function<void(std::chrono::milliseconds)> realPause_;
    std::function<std::chrono::steady_clock::time_point()> realClock_;
};

// Each case sets how many busy greetings come before the real one, and checks the pauses taken and
// the result.
TEST_F(BusyGreeting, TriedAgainWithGrowingPausesForABoundedTime) {
    const struct {
        const char *what;
        int busy;  // greetings "Server busy" before the server greets
        const char *result;
    } cases[] = {
        {"greeted at once", 0, "1.0.0.12"},
        {"busy once", 1, "1.0.0.12"},
        {"busy twice, as a crowd of log-ins meets the caps", 2, "1.0.0.12"},
        {"busy four times", 4, "1.0.0.12"},
        {"busy past the bound", 1000, "ERR(706) Server busy"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        pauses_.clear();
        busyLeft_ = c.busy;
        const size_t sentBefore = server_.texts().size();
        // A count of 1000 stands for a server that stays busy past the bound.
        const bool greets = c.busy < 1000;
        if (greets) server_.script({"1.0.0.12"});
        EXPECT_EQ(show(GetServerVersion()), c.result);
        std::chrono::milliseconds waited{0};
        for (auto p : pauses_) waited += p;
        EXPECT_LE(waited, RequestChannel::kBusyRetryBound);
        if (greets) {
            // One pause per busy greeting, and exactly one request sent once greeted.
            EXPECT_EQ(pauses_.size(), size_t(c.busy));
            EXPECT_EQ(server_.texts().size(), sentBefore + 1);
        } else {
            // The last try comes at the bound, and none after it; nothing
            // was sent.
            EXPECT_EQ(waited, RequestChannel::kBusyRetryBound);
            EXPECT_EQ(server_.texts().size(), sentBefore);
            EXPECT_GE(pauses_.size(), 5u);
            // Each try meets one busy greeting, and there is one more try than pauses. Five pauses
            // leave 1000 - 1 - 5 = 994.
            EXPECT_EQ(busyLeft_.load(), 1000 - 1 - int(pauses_.size()));
        }
        // The first pause is short, and the pauses grow: the third is longer
        // than any first one.
        if (!pauses_.empty()) {
            // The first pause lies between kBusyPauseMin and kBusyPauseMax. A third pause above
            // kBusyPauseMax shows that the pauses grow.
            EXPECT_GE(pauses_[0], RequestChannel::kBusyPauseMin);
            EXPECT_LE(pauses_[0], RequestChannel::kBusyPauseMax);
        }
        if (pauses_.size() >= 3) {
            EXPECT_GT(pauses_[2], RequestChannel::kBusyPauseMax);
        }
    }
}

TEST_F(LinkRequests, CheckDigitMismatchIsReportedAsCrcError) {
    std::string framed = *wire::frameReply("ACK", "ab");
    // The byte at index 4 becomes whichever of 'x' and 'y' it was not, so the check value no
    // longer matches.
    framed[4] = framed[4] == 'x' ? 'y' : 'x';
    server_.setHandler([framed](const ScriptedServer::Request &) {
        ScriptedServer::Reply r{framed};
        r.raw = true;
        return r;
    });
    // Reported without waiting out the whole reply time.
    gReplyTimeoutMs = 120000;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(show(DeleteProduct(u"E0001")), "[ERROR][ERR(CRC) CRC mismatch]");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

// Each reply arrives in 60 pieces 1 ms apart, so the reader must join pieces until the frame is
// whole. The second reply's escapes must survive the joining.
TEST_F(LinkRequests, RepliesInManySmallPiecesAreReadWhole) {
    server_.pieces = 60;
    server_.pauseMs = 1;
    std::string data = wire::dataReply({"1", "COM1", "a long description | with escapes \\ in it"}, true);
    server_.script({"1.0.0.12", data});
    EXPECT_EQ(GetServerVersion(), u"1.0.0.12");
    EXPECT_EQ(show(GetUser(u"JDOE")), "[1][COM1][a long description | with escapes \\ in it]");
}

// A plain, unframed reply in five pieces is read up to its CRLF, and the CRLF is not part of the
// result.
TEST_F(LinkRequests, PlainRepliesInPiecesAreReadToTheirLineEnd) {
    server_.pieces = 5;
    server_.setHandler([](const ScriptedServer::Request &) {
        ScriptedServer::Reply r{"1.0.0.12 build 7\r\n"};
        r.raw = true;
        return r;
    });
    EXPECT_EQ(GetServerVersion(), u"1.0.0.12 build 7");
}

// The server reads the request but never answers. The 300 ms wait, not the default, must end the
// call.
TEST_F(LinkRequests, ReplyAfterTheWaitCountsAsNone) {
    gReplyTimeoutMs = 300;
    server_.setHandler([](const ScriptedServer::Request &) {
        ScriptedServer::Reply r;
        r.silent = true;
        return r;
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(GetServerVersion(), u"No response from the print server.");
    // Ended by the wait set here, not the 20 s of the default.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
}

// 40000 bytes with no line end. The read stops at wire::kMaxMessageBytes, and the result has
// exactly that length.
TEST_F(LinkRequests, ReplyReadIsBoundedInSize) {
    server_.setHandler([](const ScriptedServer::Request &) {
        ScriptedServer::Reply r{std::string(40000, 'x')};  // plain, no line end
        r.raw = true;
        return r;
    });
    server_.pieces = 10;
    // Stops at the size bound rather than waiting out the reply time.
    gReplyTimeoutMs = 120000;
    auto start = std::chrono::steady_clock::now();
    std::u16string v = GetServerVersion();
    EXPECT_EQ(v.size(), wire::kMaxMessageBytes);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

// normaliseAddress accepts four dot-separated groups of digits, each 0 to 255, and drops leading
// zeros. Anything else is refused, including a trailing space or an empty group. A long run of
// leading zeros is still accepted, because the value is what counts.
TEST(LinkAddress, NormalisedOrRefused) {
    struct Case {
        std::u16string in;
        const char *out;  // nullptr: refused
    } cases[] = {
        {u"127.000.000.001", "127.0.0.1"}, {u"192.168.001.010", "192.168.1.10"},
        {u"000.000.000.000", "0.0.0.0"},   {u"010.001.000.005", "10.1.0.5"},
        {u"255.255.255.255", "255.255.255.255"},
        {u"256.0.0.1", nullptr},           {u"1.2.3.999", nullptr},
        {u"1.2.3", nullptr},               {u"1.2.3.4.5", nullptr},
        {u"1..2.3", nullptr},              {u"a.b.c.d", nullptr},
        {u"", nullptr},                    {u"1.2.3.4 ", nullptr},
        {u"0000000000000000000001.2.3.4", "1.2.3.4"},
    };
    for (const auto &c : cases) {
        auto got = normaliseAddress(c.in);
        if (c.out) {
            ASSERT_TRUE(got.has_value()) << toWire(c.in);
            EXPECT_EQ(*got, c.out);
        } else {
            EXPECT_FALSE(got.has_value()) << toWire(c.in);
        }
    }
}

// parsePort accepts only digits with a value from 1 to 65535. Here 0 stands for refused.
TEST(LinkAddress, PortsOutsideTheRangeAreRefused) {
    struct Case {
        std::u16string in;
        int out;  // 0: refused
    } cases[] = {{u"1", 1},     {u"65535", 65535}, {u"9100", 9100}, {u"0", 0},  {u"65536", 0},
                 {u"99999", 0}, {u"-1", 0},        {u"", 0},        {u"80a", 0}, {u"123456", 0}};
    for (const auto &c : cases) {
        auto got = parsePort(c.in);
        EXPECT_EQ(got ? *got : 0, c.out) << toWire(c.in);
    }
    // openConnection refuses a bad port or address and leaves the connection closed.
    Connection conn;
    EXPECT_FALSE(conn.openConnection(u"127.0.0.1", u"0"));
    EXPECT_FALSE(conn.openConnection(u"127.0.0.1", u"70000"));
    EXPECT_FALSE(conn.openConnection(u"127.0.0.300", u"80"));
    EXPECT_FALSE(conn.isOpen());
}

// A backlog of 0 plus four non-blocking connects fills the listener's queue.
TEST(LinkConnect, ConnectTimeIsBounded) {
    // A listener whose queue is full drops further SYNs: a connect to it
    // waits until the client gives up.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len);
    ASSERT_EQ(::listen(listener, 0), 0);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(f, reinterpret_cast<sockaddr *>(&a), sizeof a);
        fillers.push_back(f);
    }
    // Reset to 10000 as soon as the call returns, before any expectation, because the global is
    // shared.
    gConnectTimeoutMs = 300;
    Connection conn;
    auto start = std::chrono::steady_clock::now();
    bool opened = conn.openConnection(u"127.0.0.1", fromWire(std::to_string(ntohs(a.sin_port))));
    auto took = std::chrono::steady_clock::now() - start;
    gConnectTimeoutMs = 10000;
    EXPECT_FALSE(opened);
    // Ended by the wait set here, not the system's own connect time-out.
    EXPECT_LT(took, std::chrono::seconds(60));
    for (int f : fillers) ::close(f);
    ::close(listener);
}

// A non-blocking socketpair with a 4096-byte send buffer forces partial sends. The 1 MiB payload
// is patterned with i*7, so a lost or reordered chunk would show.
TEST(LinkSend, LoopsOverPartialSendsUntilEveryByteIsOut) {
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, sv), 0);
    int small = 4096;
    ::setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    std::string payload(1 << 20, '\0');
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7);
    std::string received;
    std::thread reader([&] {
        char buf[1000];
        while (received.size() < payload.size()) {
            pollfd p{sv[1], POLLIN, 0};
            // The reader gives up on a poll timeout or on end of stream, so join() cannot wait
            // forever if sendAll stops early.
            if (::poll(&p, 1, cv::test::kGenerousWaitMs) <= 0) break;
            ssize_t n = ::recv(sv[1], buf, sizeof buf, 0);
            if (n <= 0) break;
            received.append(buf, static_cast<size_t>(n));
        }
    });
    EXPECT_TRUE(sendAll(sv[0], payload, cv::test::kGenerousWaitMs));
    reader.join();
    EXPECT_EQ(received, payload);
    ::close(sv[0]);
    ::close(sv[1]);
}

TEST(LinkSend, PeerGoneIsAFailureNotASignal) {
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    ::close(sv[1]);
    // The peer is already closed, so the send must fail and return false.
    EXPECT_FALSE(sendAll(sv[0], "Zab0123456789", 1000));  // EPIPE, and the test lives on
    ::close(sv[0]);
}

TEST(LinkSend, RequestFrameOnTheWireIsTheFrameBuilt) {
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    // What sendAll puts on the wire must be exactly the frame buildRequestFrame produced.
    std::string frame = *wire::buildRequestFrame("ADMIN", "PSS", "#k");
    ASSERT_TRUE(sendAll(sv[0], frame, 1000));
    char buf[64];
    ssize_t n = ::recv(sv[1], buf, sizeof buf, 0);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), frame);
    ::close(sv[0]);
    ::close(sv[1]);
}

// Fifty draws must each be two characters from 32 to 126, and they must not all be the same key.
TEST(LinkFrameKey, TwoPrintableCharactersDrawnAnew) {
    std::set<std::u16string> keys;
    for (int i = 0; i < 50; ++i) {
        auto k = MakeFrameKey();
        ASSERT_EQ(k.size(), 2u);
        for (char16_t c : k) EXPECT_TRUE(c >= 32 && c <= 126);
        keys.insert(k);
    }
    EXPECT_GT(keys.size(), 1u);
}

TEST(LinkSession, ReservedChars) {
    // Order matters here: backslash, pipe, double quote.
    EXPECT_EQ(gReservedChars, (TStringArray{u"\\", u"|", u"\""}));
}

// Checks each record's field count from fieldsOf.
TEST(LinkSession, RecordsCarryTheirFieldsInOrder) {
    struct Case {
        const char *name;
        size_t count;
        size_t got;
    } cases[] = {
        {"PrintABORhStruct", 8, fieldsOf(PrintABORhStruct{}).size()},
        {"PrintABORhDateTimeStruct", 24, fieldsOf(PrintABORhDateTimeStruct{}).size()},
        {"PrintDateStruct", 18, fieldsOf(PrintDateStruct{}).size()},
        {"PrintFacilityStruct", 8, fieldsOf(PrintFacilityStruct{}).size()},
        {"PrintFacilityProdStruct", 30, fieldsOf(PrintFacilityProdStruct{}).size()},
        {"PrintFullFaceStruct", 52, fieldsOf(PrintFullFaceStruct{}).size()},
        {"Print2DFullFaceStruct", 54, fieldsOf(Print2DFullFaceStruct{}).size()},
        {"PrintProductStruct", 18, fieldsOf(PrintProductStruct{}).size()},
        {"PrintProductDateStruct", 33, fieldsOf(PrintProductDateStruct{}).size()},
        {"PrintCBABORhStruct", 16, fieldsOf(PrintCBABORhStruct{}).size()},
        {"PrintCBABORhDateStruct", 16, fieldsOf(PrintCBABORhDateStruct{}).size()},
        {"PrintCBAutologousStruct", 20, fieldsOf(PrintCBAutologousStruct{}).size()},
        {"PrintCBDonationIDStruct", 4, fieldsOf(PrintCBDonationIDStruct{}).size()},
        {"PrintCBExpirationDateStruct", 4, fieldsOf(PrintCBExpirationDateStruct{}).size()},
        {"PrintCBProductStruct", 12, fieldsOf(PrintCBProductStruct{}).size()},
        {"PrintInstrctLblStruct", 14, fieldsOf(PrintInstrctLblStruct{}).size()},
        {"PrintIntendedRecStruct", 13, fieldsOf(PrintIntendedRecStruct{}).size()},
        {"PrintMatchUnitIntendedRecStruct", 12, fieldsOf(PrintMatchUnitIntendedRecStruct{}).size()},
        {"PrintUnitIDStruct", 7, fieldsOf(PrintUnitIDStruct{}).size()},
        {"PrintWBStruct", 3, fieldsOf(PrintWBStruct{}).size()},
        {"PrintCustLblStruct", 3, fieldsOf(PrintCustLblStruct{}).size()},
        {"PrintWalletIDStruct", 19, fieldsOf(PrintWalletIDStruct{}).size()},
        {"PortStruct", 9, fieldsOf(PortStruct{}).size()},
        {"UserRecStruct", 8, fieldsOf(UserRecStruct{}).size()},
    };
    for (const auto &c : cases) EXPECT_EQ(c.got, c.count) << c.name;
    // Fills ten fields of PrintFullFaceStruct with marks and checks where each lands in fieldsOf.
    // NmbrOfLbls at index 51 is the last of its 52 fields.
    PrintFullFaceStruct r;
    r.PortNmbr = u"P";
    r.UnitNumber = u"U";
    r.FacilityName1 = u"F";
    r.CollMonth = u"C";
    r.ICCBBAProdCode = u"I";
    r.BloodTypeCode = u"B";
    r.ExpMonth = u"E";
    r.TestCode = u"T";
    r.FacilityName2 = u"G";
    r.NmbrOfLbls = u"N";
    auto f = fieldsOf(r);
    EXPECT_EQ(f[0], u"P");
    EXPECT_EQ(f[1], u"U");
    EXPECT_EQ(f[2], u"F");
    EXPECT_EQ(f[8], u"C");
    EXPECT_EQ(f[14], u"I");
    EXPECT_EQ(f[30], u"B");
    EXPECT_EQ(f[36], u"E");
    EXPECT_EQ(f[42], u"T");
    EXPECT_EQ(f[45], u"G");
    EXPECT_EQ(f[51], u"N");
}

}  // namespace
}  // namespace cv::client
