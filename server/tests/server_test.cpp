// The print server over loopback: framing, sessions, rights and the verbs
// it answers.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "protocol/wire.h"
#include "testsupport/print_server_fixture.h"

using namespace cv::server;
using namespace cv::server::testing;

::testing::Environment *const kLibrary = ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

namespace {

const std::string kNotLoggedIn = "ERR,\"824\",\"User not logged in\"";
const std::string kLogInFailed = "ERR,\"703\",\"Log in failed\"";

bool isError(const std::string &reply, const std::string &code) {
    return reply.rfind("ERR,\"" + code + "\"", 0) == 0;
}

TEST_F(ServerTest, MalformedAndUnknownRequests) {
    struct Case {
        std::string request;
        std::string code;
    } cases[] = {
        {"XYZ,\"1\"", "701"},        // no such verb
        {"VER,\"1\"", "700"},        // wrong field count
        {"GPT,\"1", "700"},          // unterminated field
        {"", "700"},
    };
    for (const Case &c : cases) EXPECT_TRUE(isError(ask("", c.request), c.code)) << c.request;

    WireClient raw;
    ASSERT_TRUE(raw.connect(port));
    ASSERT_TRUE(raw.sendRaw("hello\r\n"));
    EXPECT_TRUE(isError(raw.readReply(), "700"));
}

TEST_F(ServerTest, EverySessionVerbNeedsALogIn) {
    for (const VerbSpec *v : dispatcher->verbs().all()) {
        if (!v->needsSession) continue;
        std::string req = v->verb;
        for (size_t i = 0; i < v->table->minFields; ++i) req += ",\"1\"";
        EXPECT_EQ(ask("NOBODY", req), kNotLoggedIn) << v->verb;
    }
}

TEST_F(ServerTest, EveryVerbOfTheTableIsAnswered) {
    // Every verb has its handler and its table, so none answers "unknown
    // verb"; only a verb outside the table does.
    for (const VerbSpec *v : dispatcher->verbs().all()) {
        EXPECT_TRUE(v->handler && v->table) << v->verb;
        std::string req = v->verb;
        for (size_t i = 0; i < v->table->minFields; ++i) req += ",\"1\"";
        std::string reply = ask("NOBODY", req);
        EXPECT_FALSE(isError(reply, "701")) << v->verb << " " << reply;
    }
    // The server answers every verb of the protocol's tables.
    for (const cv::wire::VerbFields &v : cv::wire::allVerbFields())
        EXPECT_NE(dispatcher->verbs().find(v.verb), nullptr) << v.verb;
}

TEST_F(ServerTest, OversizedFrameClosesTheConnection) {
    WireClient c;
    ASSERT_TRUE(c.connect(port));
    ASSERT_TRUE(c.sendRaw("Z  " + std::string(kMaxRequestFrame, 'a')));
    EXPECT_TRUE(c.closedByPeer(cv::test::kGenerousWaitMs));
}

class ShortIdleTest : public ServerTest {
    void adjust(ServerSettings &s) override {
        s.idleSeconds = 1;
        s.maxConnections = 2;
        // A request under way holds its place however slowly the test goes.
        s.requestReadSeconds = 600;
    }
};

TEST_F(ShortIdleTest, IdleConnectionIsClosed) {
    WireClient c;
    ASSERT_TRUE(c.connect(port));
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(c.closedByPeer(cv::test::kGenerousWaitMs));
    // Closed by the idle time set here, not the default minute.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30));
}

TEST_F(ShortIdleTest, ConnectionsOverTheMaximumAreClosed) {
    // Both places are held by connections with a request under way.
    WireClient a, b, c;
    ASSERT_TRUE(a.connect(port));
    ASSERT_TRUE(b.connect(port));
    ASSERT_TRUE(a.sendRaw("Z"));
    ASSERT_TRUE(b.sendRaw("Z"));
    EXPECT_FALSE(c.connect(port));
    EXPECT_EQ(c.refusal, "ERR,\"706\",\"Server busy\"");
    a.close();
    // A place frees up once a connection ends.
    EXPECT_TRUE(cv::test::waitUntil([&] {
        WireClient d;
        return d.connect(port);
    }));
}

const std::string kServerBusy = "ERR,\"706\",\"Server busy\"";

// What a connection holding a place does: nothing since its greeting, or
// half a request.
struct Holder {
    const char *what;
    const char *sends;
};
const Holder kHolders[] = {{"just greeted", ""}, {"half a request", "Z"}};

// Opens a connection from `from` that then sends `sends`.
std::unique_ptr<WireClient> holdPlace(int port, const char *from, const char *sends) {
    auto c = std::make_unique<WireClient>();
    c->sourceAddress = from;
    if (!c->connect(port)) return nullptr;
    if (*sends && !c->sendRaw(sends)) return nullptr;
    return c;
}

class ConnectionCapTest : public ServerTest {
protected:
    // Waits for the server to have seen every connection end.
    bool allConnectionsEnded() {
        return cv::test::waitUntil([&] { return listener->activeConnections() == 0; });
    }
    void adjust(ServerSettings &s) override {
        s.idleSeconds = 30;
        s.maxConnections = 5;
        s.maxConnectionsPerPeer = 3;
        // Half a request holds its place however slowly the test goes.
        s.requestReadSeconds = 600;
    }
};

// At the caps an address gets no more than its share, and room is made from
// the address that holds the most connections -- its newest connection
// without a session first -- for a connection whose address holds fewer,
// however fresh or busy the connections closed are.
TEST_F(ConnectionCapTest, RoomIsMadeFromTheAddressHoldingTheMost) {
    const std::string logIn = "LGI,\"" + std::string(kAdmin) + "\",\"" + kAdminPassword + "\"";
    for (const Holder &h : kHolders) {
        ASSERT_TRUE(allConnectionsEnded()) << h.what;
        // .12 holds three: the oldest and the newest without a session, the
        // middle one with one; .13 and .16 one each: every place is taken.
        auto first = holdPlace(port, "127.0.0.12", "");
        auto withSession = holdPlace(port, "127.0.0.12", "");
        ASSERT_TRUE(first && withSession) << h.what;
        ASSERT_EQ(withSession->request(kAdmin, logIn), "ACK") << h.what;
        ASSERT_TRUE(first->sendRaw(h.sends));
        auto newest = holdPlace(port, "127.0.0.12", h.sends);
        auto other = holdPlace(port, "127.0.0.13", h.sends);
        auto third = holdPlace(port, "127.0.0.16", h.sends);
        ASSERT_TRUE(newest && other && third) << h.what;
        std::vector<std::unique_ptr<WireClient>> admitted;
        struct Step {
            const char *from;
            WireClient *closes;  // nullptr: the new connection is refused
        } steps[] = {
            {"127.0.0.12", nullptr},      // its share is full
            {"127.0.0.14", newest.get()},  // .12 holds the most
            {"127.0.0.15", first.get()},  // .12 still holds the most; its session is kept
            {"127.0.0.17", nullptr},      // every address holds one
        };
        for (const Step &st : steps) {
            SCOPED_TRACE(std::string(h.what) + ", from " + st.from);
            auto c = std::make_unique<WireClient>();
            c->sourceAddress = st.from;
            const bool in = c->connect(port, cv::test::kGenerousWaitMs);
            if (!st.closes) {
                EXPECT_FALSE(in);
                EXPECT_EQ(c->refusal, kServerBusy);
                continue;
            }
            ASSERT_TRUE(in) << c->refusal;
            EXPECT_TRUE(st.closes->closedByPeer(cv::test::kGenerousWaitMs));
            admitted.push_back(std::move(c));
        }
        // Whatever the server closed to decide on them it closed before it
        // answered them: now, after the last refusal, these are still open.
        EXPECT_FALSE(withSession->closedByPeer(0));
        EXPECT_FALSE(other->closedByPeer(0));
        EXPECT_FALSE(third->closedByPeer(0));
        // The workstation with a session is served on its connection.
        EXPECT_EQ(withSession->request(kAdmin, "PSS").rfind("ERR", 0), std::string::npos) << h.what;
        for (auto *c : {first.get(), withSession.get(), newest.get(), other.get(), third.get()}) c->close();
        for (auto &c : admitted) c->close();
    }
}

// Connections from two hosts that hold every place: each sends a byte now
// and then, never a whole request, and opens again at once when the server
// closes it.
class Flood {
public:
    Flood(int port, std::vector<std::string> from, int each) : port_(port) {
        for (const std::string &address : from)
            for (int i = 0; i < each; ++i) {
                slots_.push_back(std::make_unique<WireClient>());
                slots_.back()->sourceAddress = address;
            }
        thread_ = std::thread([this] { run(); });
    }
    ~Flood() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    std::atomic<long> opened{0}, refused{0};

private:
    void run() {
        using Clock = std::chrono::steady_clock;
        std::vector<Clock::time_point> lastByte(slots_.size());
        while (!stop_) {
            for (size_t i = 0; i < slots_.size() && !stop_; ++i) {
                WireClient &c = *slots_[i];
                if (c.isOpen() && c.closedByPeer(0)) c.close();
                if (!c.isOpen()) {
                    if (c.connect(port_, 2000)) {
                        ++opened;
                        lastByte[i] = Clock::now();
                    } else {
                        ++refused;
                    }
                    continue;
                }
                // A byte a second: a request that never ends.
                if (Clock::now() - lastByte[i] >= std::chrono::seconds(1)) {
                    c.sendRaw("Z");
                    lastByte[i] = Clock::now();
                }
            }
            // The flood's own pace, a round every 20 ms; the test never
            // waits on it.
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait_for(lock, std::chrono::milliseconds(20), [this] { return stop_.load(); });
        }
    }
    int port_;
    std::vector<std::unique_ptr<WireClient>> slots_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class FloodTest : public ServerTest {
protected:
    // The shipped caps: 64 connections, 32 per address.
    void adjust(ServerSettings &s) override {
        s.maxConnections = 64;
        s.maxConnectionsPerPeer = 32;
    }
};

// While two hosts hold all 64 places with slow or re-opened connections, a
// workstation at a third address logs in and reads, and every one of its
// requests is answered.
TEST_F(FloodTest, AWorkstationIsServedWhileTwoHostsFlood) {
    Flood flood(port, {"127.0.0.21", "127.0.0.22"}, 32);
    ASSERT_TRUE(cv::test::waitUntil([&] { return listener->activeConnections() >= 64; }))
        << "the flood never held every place";
    auto exchange = [&](const std::string &user, const std::string &request) {
        WireClient c;
        c.sourceAddress = "127.0.0.23";
        if (!c.connect(port, cv::test::kGenerousWaitMs)) return "<refused: " + c.refusal + ">";
        return c.request(user, request);
    };
    ASSERT_EQ(exchange(kClerk, "LGI,\"" + std::string(kClerk) + "\",\"" + kClerkPassword + "\""), "ACK");
    for (int i = 0; i < 30; ++i) {
        const std::string request = i % 2 ? "PSS" : "TDF,\"ProcMsg\"";
        const std::string reply = exchange(kClerk, request);
        EXPECT_FALSE(reply.empty() || reply.rfind("ERR", 0) == 0 || reply.rfind("<refused", 0) == 0)
            << request << ": " << reply;
    }
    EXPECT_GE(flood.opened.load(), 64);
}

class ShortReadTest : public ServerTest {
    void adjust(ServerSettings &s) override {
        s.idleSeconds = 30;
        s.requestReadSeconds = 1;
    }
};

// A request, once begun, must arrive whole within the read time, however
// long the idle time is and however often its bytes trickle in.
TEST_F(ShortReadTest, RequestMustArriveWholeWithinTheReadTime) {
    const std::string frame = *cv::wire::buildRequestFrame("", "VER", "Ab");
    const size_t half = frame.size() / 2;
    struct Case {
        const char *what;
        size_t bytesAtOnce;
    } cases[] = {{"half a frame, then nothing", half}, {"a byte now and then", 1}};
    for (const Case &c : cases) {
        WireClient w;
        ASSERT_TRUE(w.connect(port)) << c.what;
        const auto t0 = std::chrono::steady_clock::now();
        bool closed = false;
        for (size_t sent = 0; !closed && sent < half;) {
            const size_t n = std::min(c.bytesAtOnce, half - sent);
            if (!w.sendRaw(frame.substr(sent, n))) break;
            sent += n;
            closed = w.closedByPeer(300);
        }
        if (!closed) closed = w.closedByPeer(cv::test::kGenerousWaitMs);
        EXPECT_TRUE(closed) << c.what;
        // The idle time is 30 s.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(25)) << c.what << ": not the read time";
    }
    // A whole request in good time is answered.
    WireClient w;
    ASSERT_TRUE(w.connect(port));
    EXPECT_EQ(w.request("", "VER").rfind("Corvanta", 0), 0u);
}

TEST_F(ServerTest, LogInAndSessionBoundToPeer) {
    EXPECT_EQ(logIn(kAdmin, "wrong"), kLogInFailed);
    EXPECT_EQ(logIn("NOSUCHUSER", "whatever"), kLogInFailed);
    EXPECT_EQ(logIn(kAdmin, "$abcdefghi"), kLogInFailed) << "a verifier is no password";
    EXPECT_EQ(ask(kAdmin, "PSS"), kNotLoggedIn);
    ASSERT_EQ(logIn(kAdmin, kAdminPassword), "ACK");
    EXPECT_NE(ask(kAdmin, "PSS").rfind("ERR", 0), 0u);
    // The same user from another address is not logged in there.
    WireClient other;
    other.sourceAddress = "127.0.0.2";
    ASSERT_TRUE(other.connect(port));
    EXPECT_EQ(other.request(kAdmin, "PSS"), kNotLoggedIn);
    // Another user's frame on the logged-in peer is not logged in either.
    EXPECT_EQ(ask(kClerk, "PSS"), kNotLoggedIn);
}

TEST_F(ServerTest, SettingsReplyUsesTheClientsKeys) {
    ASSERT_EQ(logIn(kClerk, kClerkPassword), "ACK");
    auto settings = cv::wire::parseSettingsReply(ask(kClerk, "PSS"));
    std::map<std::string, std::string> m(settings.begin(), settings.end());
    EXPECT_EQ(m["FDAComplianceAuthority"], "True");
    EXPECT_EQ(m["NotRxOnlyPrint"], "False");
    EXPECT_EQ(m["USDateTimeFormat"], "True");
    EXPECT_EQ(m["MaxIdle"], "0");
    EXPECT_EQ(m["PasswordLease"], "0");
    EXPECT_TRUE(m.count("AltPIIRSeeCircularLine6"));
    EXPECT_FALSE(m.count("FDACompliance"));
    EXPECT_FALSE(m.count("Port"));
}

TEST_F(ServerTest, LogOutOnlyOneselfUnlessAdministrator) {
    ASSERT_EQ(logIn(kAdmin, kAdminPassword), "ACK");
    ASSERT_EQ(logIn(kClerk, kClerkPassword), "ACK");
    EXPECT_TRUE(isError(ask(kClerk, "LGO,\"" + std::string(kAdmin) + "\""), "704"));
    EXPECT_NE(ask(kAdmin, "PSS").rfind("ERR", 0), 0u);
    EXPECT_EQ(ask(kAdmin, "LGO,\"" + std::string(kClerk) + "\""), "ACK");
    EXPECT_EQ(ask(kClerk, "PSS"), kNotLoggedIn);
    EXPECT_EQ(ask(kAdmin, "LGO,\"" + std::string(kAdmin) + "\""), "ACK");
    EXPECT_EQ(ask(kAdmin, "PSS"), kNotLoggedIn);
}

TEST_F(ServerTest, RightsAreCheckedOnTheServer) {
    ASSERT_EQ(logIn(kClerk, kClerkPassword), "ACK");
    ASSERT_EQ(logIn(kAdmin, kAdminPassword), "ACK");
    // The clerk's own rights string allows everything, but level 1 takes
    // "@User"'s, which denies all this.
    const std::string refused[] = {
        "SPT,\"1\",\"127.0.0.1\",\"desc\",\"0\",\"9600\",\"0\",\"2\"",
        "SXY,\"1\",\"1.5\",\"2\"",
        "SDT,\"Data\",\"AltPCode\",\"20250101120000000\"",
        "UAD,\"NEWUSER\",\"Passw0rd\",\"Last\",\"First\",\"\",\"\",\"3\",\"0\"",
        "UDE,\"" + std::string(kAdmin) + "\"",
        "URE,\"" + std::string(kAdmin) + "\"",
        "UCH,\"" + std::string(kAdmin) + "\",\"Other123\",\"Demo\",\"User\",\"\",\"\",\"3\",\"1\"",
    };
    for (const std::string &r : refused) EXPECT_TRUE(isError(ask(kClerk, r), "704")) << r;
    // A print the level allows passes the rights check (and then meets the
    // port); one it does not is refused.
    EXPECT_FALSE(isError(ask(kClerk, "PAB,\"1\",\"1\",\"\",\"0\",\"0\",\"0\",\"0\",\"1\""), "704"));
    EXPECT_TRUE(isError(ask(kClerk, "PCE,\"1\",\"a\",\"b\",\"1\""), "704"));
    // "~" never reaches a printer.
    EXPECT_TRUE(isError(ask(kAdmin, "PAB,\"1\",\"1\",\"~\",\"0\",\"0\",\"0\",\"0\",\"1\""), "702"));
}

// The port window sends the CRC flag as "T"/"F", older senders as "0"/"1";
// the port list answers "0"/"1" either way.
TEST_F(ServerTest, PortCrcFlagAsLettersOrDigits) {
    ASSERT_EQ(logIn(kAdmin, kAdminPassword), "ACK");
    const struct {
        const char *sent, *listed;
    } cases[] = {{"T", "1"}, {"F", "0"}, {"1", "1"}, {"0", "0"}, {"true", "1"}};
    for (const auto &c : cases) {
        ASSERT_EQ(ask(kAdmin, std::string("SPT,\"7\",\"COM1\",\"crc\",\"3\",\"9600\",\"") + c.sent + "\",\"2\""),
                  "ACK")
            << c.sent;
        auto port = cv::wire::splitDataReply(ask(kAdmin, "GPT,\"7\""), true);
        ASSERT_EQ(port.size(), 7u);
        EXPECT_EQ(port[5], c.listed) << c.sent;
    }
    EXPECT_TRUE(isError(ask(kAdmin, "SPT,\"7\",\"COM1\",\"crc\",\"3\",\"9600\",\"Y\",\"2\""), "702"));
    EXPECT_EQ(ask(kAdmin, "SPT,\"7\",\"\",\"\",\"0\",\"0\",\"0\",\"0\""), "ACK");
}

TEST_F(ServerTest, PasswordsOnlyForAdministrators) {
    ASSERT_EQ(logIn(kClerk, kClerkPassword), "ACK");
    ASSERT_EQ(logIn(kAdmin, kAdminPassword), "ACK");
    auto clerkView = cv::wire::splitDataReply(ask(kClerk, "UGT,\"" + std::string(kAdmin) + "\""), true);
    auto adminView = cv::wire::splitDataReply(ask(kAdmin, "UGT,\"" + std::string(kAdmin) + "\""), true);
    ASSERT_EQ(clerkView.size(), 13u);
    ASSERT_EQ(adminView.size(), 13u);
    EXPECT_EQ(clerkView[1], "");
    EXPECT_EQ(clerkView[11], "");
    EXPECT_EQ(adminView[1].size(), 10u);
    EXPECT_EQ(adminView[1][0], '$') << "the file holds verifiers";
    EXPECT_EQ(clerkView[12], adminView[12]) << "rights strings stay visible";
    auto row = cv::wire::splitDataReply(ask(kClerk, "UFR,\"1\""), true);
    ASSERT_EQ(row.size(), 14u);
    EXPECT_EQ(row[0], "1");
    EXPECT_EQ(row[2], "");
    EXPECT_TRUE(isError(ask(kClerk, "UFR,\"999\""), "137"));
}

TEST_F(ServerTest, OwnPasswordChangeOnlyAndNoVerifiersFromUsers) {
    ASSERT_EQ(logIn(kChanger, kChangerPassword), "ACK");
    ASSERT_EQ(logIn(kAdmin, kAdminPassword), "ACK");
    auto stored = cv::wire::splitDataReply(ask(kAdmin, "UGT,\"" + std::string(kChanger) + "\""), true);
    ASSERT_EQ(stored.size(), 13u);
    auto uch = [&](const std::string &id, const std::string &pw, const std::string &level) {
        return "UCH,\"" + id + "\",\"" + pw + "\",\"" + stored[2] + "\",\"" + stored[3] + "\",\"" +
               stored[4] + "\",\"" + stored[5] + "\",\"" + level + "\",\"" + stored[12] + "\"";
    };
    EXPECT_TRUE(isError(ask(kChanger, uch(kChanger, stored[1], stored[6])), "704")) << "verifier from a user";
    EXPECT_TRUE(isError(ask(kChanger, uch(kChanger, "NewPass1", "3")), "704")) << "own level";
    EXPECT_TRUE(isError(ask(kChanger, uch(kClerk, "NewPass1", stored[6])), "704")) << "someone else";
    EXPECT_EQ(ask(kChanger, uch(kChanger, "NewPass1", stored[6])), "ACK");
    auto after = cv::wire::splitDataReply(ask(kAdmin, "UGT,\"" + std::string(kChanger) + "\""), true);
    ASSERT_EQ(after.size(), 13u);
    EXPECT_EQ(after[7], stored[7]) << "start date kept";
    EXPECT_NE(after[1], stored[1]);
    EXPECT_NE(after[11].find(stored[1]), std::string::npos) << "the old verifier went into the history";
    // The history is enforced on the server: the old password is refused.
    EXPECT_TRUE(isError(ask(kChanger, uch(kChanger, kChangerPassword, stored[6])), "139"));
    EXPECT_EQ(logIn(kChanger, "NewPass1"), "ACK");
    // An administrator sends stored verifiers back unchanged (user maintenance).
    EXPECT_EQ(ask(kAdmin, uch(kChanger, after[1], stored[6])), "ACK");
    EXPECT_EQ(logIn(kChanger, "NewPass1"), "ACK");
}

TEST_F(ServerTest, RepeatedLogInFailuresAreSlowed) {
    auto attempt = [&] {
        WireClient w;
        w.sourceAddress = "127.0.0.3";
        EXPECT_TRUE(w.connect(port));
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(w.request(kAdmin, "LGI,\"ADMIN\",\"nope\""), kLogInFailed);
        return std::chrono::steady_clock::now() - t0;
    };
    for (int i = 0; i < LogInThrottle::kFreeFailures; ++i) attempt();
    auto third = attempt();
    auto fourth = attempt();
    EXPECT_GE(third, std::chrono::milliseconds(300));
    EXPECT_GE(fourth, std::chrono::milliseconds(600));
    // Other peers are not slowed at other user IDs: their log-in costs what
    // a log-in costs, less than a slowed failure (a busy machine makes
    // both slower).
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(logIn(kClerk, kClerkPassword), "ACK");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, fourth);
}

// An attacker's log-in to an account of its own does not clear its guesses
// at another; guesses spread over several addresses still slow the account.
TEST_F(ServerTest, LogInSlowDownPerPeerAndPerUser) {
    auto attempt = [&](const std::string &from, const std::string &user, const std::string &password) {
        WireClient w;
        w.sourceAddress = from;
        EXPECT_TRUE(w.connect(port));
        auto t0 = std::chrono::steady_clock::now();
        std::string reply = w.request(user, "LGI,\"" + user + "\",\"" + password + "\"");
        return std::make_pair(reply, std::chrono::steady_clock::now() - t0);
    };
    for (int i = 0; i < LogInThrottle::kFreeFailures; ++i)
        EXPECT_EQ(attempt("127.0.0.4", kAdmin, "nope").first, kLogInFailed);
    EXPECT_EQ(attempt("127.0.0.4", kClerk, kClerkPassword).first, "ACK");
    auto guess = attempt("127.0.0.4", kAdmin, "nope");
    EXPECT_EQ(guess.first, kLogInFailed);
    EXPECT_GE(guess.second, std::chrono::milliseconds(300));
    for (const char *from : {"127.0.0.5", "127.0.0.6"})
        EXPECT_EQ(attempt(from, kChanger, "nope").first, kLogInFailed);
    guess = attempt("127.0.0.7", kChanger, "nope");
    EXPECT_EQ(guess.first, kLogInFailed);
    EXPECT_GE(guess.second, std::chrono::milliseconds(300));
}

// Guesses sent at once gain nothing over guesses sent one after the other:
// each waits its turn behind the one before it.  A lower bound on the time
// taken, which a busy machine only makes longer.
class QuickThrottleTest : public ServerTest {
protected:
    void adjust(ServerSettings &s) override { s.logInFailDelayMs = 20; }
};

TEST_F(QuickThrottleTest, ParallelGuessesTakeAsLongAsSequentialOnes) {
    constexpr int kGuesses = 8;
    // The waits of the same guesses sent one after the other.
    std::chrono::milliseconds sequential{0}, wait{20};
    for (int i = LogInThrottle::kFreeFailures; i < kGuesses; ++i, wait *= 2) sequential += wait;
    ASSERT_LT(wait, LogInThrottle::kMaxDelay);
    std::vector<std::string> replies(kGuesses);
    std::vector<std::thread> guessers;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kGuesses; ++i)
        guessers.emplace_back([&, i] {
            WireClient w;
            w.sourceAddress = "127.0.0.8";
            replies[i] = w.connect(port) ? w.request(kAdmin, "LGI,\"ADMIN\",\"guess" + std::to_string(i) + "\"")
                                         : "<no connection>";
        });
    for (std::thread &g : guessers) g.join();
    const auto took = std::chrono::steady_clock::now() - t0;
    for (const std::string &r : replies) EXPECT_EQ(r, kLogInFailed);
    EXPECT_GE(took, sequential);
}

// A log-in the slow-down answers unchecked says so, and how long to wait,
// in the same words for a user ID that exists and one that does not.  After
// the free failures two guesses go together: one is checked after its delay
// and fails; the other, behind it, would be checked beyond the longest wait
// and is refused.  Each user ID from an address of its own, both at once.
class SlowThrottleTest : public ServerTest {
protected:
    void adjust(ServerSettings &s) override { s.logInFailDelayMs = 5000; }
};

TEST_F(SlowThrottleTest, ALogInRefusedUncheckedSaysSoForKnownAndUnknownUserIDs) {
    // The delay after three failures: twice the first, at most the cap.
    const std::string slowedDown = "ERR,\"703\",\"Too many failed log-ins just now; try again in 8 seconds\"";
    ASSERT_EQ(LogInThrottle::kMaxDelay, std::chrono::milliseconds(8000));
    auto guess = [this](const std::string &from, const std::string &user) {
        WireClient w;
        w.sourceAddress = from;
        return w.connect(port) ? w.request(user, "LGI,\"" + user + "\",\"nope\"") : std::string("<no connection>");
    };
    const struct {
        const char *what, *from, *user;
    } cases[] = {{"a known user ID", "127.0.0.21", kAdmin}, {"an unknown user ID", "127.0.0.22", "NOBODY"}};
    std::vector<std::future<std::multiset<std::string>>> rounds;
    for (const auto &c : cases)
        rounds.push_back(std::async(std::launch::async, [&guess, c] {
            std::multiset<std::string> replies;
            for (int i = 0; i < LogInThrottle::kFreeFailures; ++i) replies.insert(guess(c.from, c.user));
            auto first = std::async(std::launch::async, guess, c.from, c.user);
            auto second = std::async(std::launch::async, guess, c.from, c.user);
            replies.insert(first.get());
            replies.insert(second.get());
            return replies;
        }));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(rounds[i].get(), (std::multiset<std::string>{kLogInFailed, kLogInFailed, kLogInFailed, slowedDown}))
            << cases[i].what;
}

TEST_F(ServerTest, NamesThatBecomePathsAreConfined) {
    ASSERT_EQ(logIn(kAdmin, kAdminPassword), "ACK");
    EXPECT_NE(ask(kAdmin, "DIR,\"Data\"").find("DnrTyp.txt"), std::string::npos);
    EXPECT_TRUE(isError(ask(kAdmin, "DIR,\"..\""), "702"));
    EXPECT_TRUE(isError(ask(kAdmin, "DIR,\"Config\""), "702"));
    EXPECT_TRUE(isError(ask(kAdmin, "GDT,\"..\",\"passwd\""), "224"));
    EXPECT_TRUE(isError(ask(kAdmin, "GDT,\"Data\",\"../../etc/passwd\""), "224"));
    EXPECT_TRUE(isError(ask(kAdmin, "FRB,\"format\\\\..\\\\..\\\\Config\\\\paswrd.dat\""), "158"));
    EXPECT_TRUE(isError(ask(kAdmin, "FRB,\"Config\\\\paswrd.dat\""), "158"));
    EXPECT_TRUE(isError(ask(kAdmin, "SDT,\"Data\",\"..\",\"20250101120000000\""), "702"));
    EXPECT_TRUE(isError(ask(kAdmin, "LFR,\"../x\",\"1\""), "702"));
}

TEST_F(ServerTest, ActivityLogRecordsWithoutPasswords) {
    ASSERT_EQ(logIn(kClerk, kClerkPassword), "ACK");
    char month[8];
    std::time_t now = std::time(nullptr);
    std::strftime(month, sizeof month, "%Y%m", std::localtime(&now));
    // Find the last record: it is the clerk's log-in.
    std::string last;
    for (int n = 1; n < 10000; ++n) {
        std::string r = ask(kClerk, "LFR,\"" + std::string(month) + "\",\"" + std::to_string(n) + "\"");
        if (isError(r, "055")) break;
        ASSERT_FALSE(isError(r, "041")) << r;
        EXPECT_EQ(r.find(kClerkPassword), std::string::npos) << r;
        EXPECT_EQ(r.find(kAdminPassword), std::string::npos) << r;
        last = r;
    }
    ASSERT_GE(last.size(), 47u) << last;
    // Fixed columns as the client cuts them (counting from 1).
    EXPECT_EQ(last.substr(1, 10), std::string(10 - std::strlen(kClerk), ' ') + kClerk);
    EXPECT_EQ(last.substr(14, 4), std::string(month, 4));
    EXPECT_EQ(last.substr(19, 2), std::string(month + 4, 2));
    EXPECT_EQ(last.substr(38, 4), " 001");
    EXPECT_EQ(last.substr(45, last.size() - 46), kClerk);
}

}  // namespace

namespace {

TEST_F(ServerTest, TableRowsRoundTrip) {
    ASSERT_EQ(logIn(kAdmin, kAdminPassword), "ACK");
    ASSERT_EQ(logIn(kClerk, kClerkPassword), "ACK");
    using cv::wire::joinEscaped;
    const std::vector<std::string> cols = {"CollFacWrldCode", "PrimaryFacilityName", "PrimaryCityStateZip",
                                           "LicHldrName",     "LicHldrCityStateZip", "RegistrationNo",
                                           "LicenseNo"};
    auto row = [&](const std::string &verb, const std::vector<std::string> &values) {
        return verb + ",\"Facility\",\"" + joinEscaped(cols) + "\",\"" + joinEscaped(values) + "\"";
    };
    const std::vector<std::string> a = {"W0001", "North | \\ Blood", "Town", "Lic", "Town", "123", "456"};
    const std::vector<std::string> b = {"W0002", "South", "City", "Lic2", "City", "789", "012"};
    // "@User" has no facility right.
    EXPECT_TRUE(isError(ask(kClerk, row("RAD", a)), "704"));
    ASSERT_EQ(ask(kAdmin, row("RAD", a)), "ACK");
    ASSERT_EQ(ask(kAdmin, row("RAD", b)), "ACK");
    // Read the table as the client does: RGE from "0", then RNX from the key.
    std::string first = ask(kClerk, "RGE,\"Facility\",\"CollFacWrldCode\",\"0\"");
    EXPECT_EQ(cv::wire::parseRecordReply(first, 3), a);
    std::string second = ask(kClerk, "RNX,\"Facility\",\"CollFacWrldCode\",\"W0001\"");
    EXPECT_EQ(cv::wire::parseRecordReply(second, 3), b);
    EXPECT_EQ(ask(kClerk, "RNX,\"Facility\",\"CollFacWrldCode\",\"W0002\"").rfind("ERR,\"211\"", 0), 0u);
    auto changed = b;
    changed[1] = "South Centre";
    EXPECT_EQ(ask(kAdmin, row("RCH", changed)), "ACK");
    EXPECT_EQ(cv::wire::parseRecordReply(ask(kClerk, "RGE,\"Facility\",\"CollFacWrldCode\",\"W0002\""), 3), changed);
    EXPECT_EQ(ask(kAdmin, row("RDE", a)), "ACK");
    EXPECT_EQ(ask(kAdmin, row("RDE", changed)), "ACK");
    EXPECT_EQ(ask(kClerk, "RGE,\"Facility\",\"CollFacWrldCode\",\"0\"").rfind("ERR,\"211\"", 0), 0u);
    // A value with a double quote cannot be stored.
    auto quoted = a;
    quoted[1] = "say \"hi\"";
    EXPECT_TRUE(isError(ask(kAdmin, row("RAD", quoted)), "702"));
    EXPECT_TRUE(isError(ask(kAdmin, "RGE,\"../Facility\",\"CollFacWrldCode\",\"0\""), "222"));
}

// Tables whose columns have names of one or two letters: what TCR makes,
// RAD fills and RGE and RNX read back like any other.
TEST_F(ServerTest, ShortColumnNamesAreReadBack) {
    ASSERT_EQ(logIn(kAdmin, kAdminPassword), "ACK");
    struct Case {
        const char *table, *key, *value;
    } cases[] = {{"OneLetter", "k", "v"}, {"TwoLetters", "kk", "vv"}};
    for (const Case &c : cases) {
        const std::string t = c.table, k = c.key, v = c.value;
        ASSERT_EQ(ask(kAdmin, "TCR,\"" + t + "\",\"" + t + ":|" + k + ",C,4,|" + v + ",C,10;|KeyIdx: " + k + ";\""),
                  "ACK")
            << t;
        for (const char *row : {"a1|x1", "a2|x2"})
            ASSERT_EQ(ask(kAdmin, "RAD,\"" + t + "\",\"" + k + "|" + v + "\",\"" + row + "\""), "ACK") << t;
        const struct {
            const char *verb, *from;
            std::vector<std::string> row;
        } reads[] = {{"RGE", "0", {"a1", "x1"}}, {"RNX", "a1", {"a2", "x2"}}, {"RGE", "a2", {"a2", "x2"}}};
        for (const auto &r : reads) {
            const std::string reply = ask(kAdmin, std::string(r.verb) + ",\"" + t + "\",\"" + k + "\",\"" + r.from + "\"");
            EXPECT_EQ(cv::wire::parseRecordReply(reply, 3), r.row) << t << " " << r.verb << " " << r.from << ": " << reply;
        }
        EXPECT_TRUE(isError(ask(kAdmin, "RNX,\"" + t + "\",\"" + k + "\",\"a2\""), "211")) << t;
        EXPECT_EQ(ask(kAdmin, "TRM,\"" + t + "\""), "ACK") << t;
    }
}

TEST_F(ServerTest, TableDefinitionsCreateAndDrop) {
    ASSERT_EQ(logIn(kAdmin, kAdminPassword), "ACK");
    ASSERT_EQ(logIn(kClerk, kClerkPassword), "ACK");
    std::string def = ask(kClerk, "TDF,\"License\"");
    ASSERT_EQ(def.front(), '"') << def;
    EXPECT_NE(def.find("FacWrldCode"), std::string::npos);
    EXPECT_TRUE(isError(ask(kClerk, "TDF,\"NoSuchTable\""), "221"));
    // A table made from a copy of the definition under a new name, and dropped.
    std::string copy = def;
    copy.replace(copy.find("License"), 7, "Lic2");
    EXPECT_TRUE(isError(ask(kClerk, "TCR,\"Lic2\"," + copy), "704"));
    EXPECT_EQ(ask(kAdmin, "TCR,\"Lic2\"," + copy), "ACK");
    EXPECT_TRUE(isError(ask(kAdmin, "TCR,\"Lic2\"," + copy), "220"));
    EXPECT_TRUE(isError(ask(kClerk, "TRM,\"Lic2\""), "704"));
    EXPECT_EQ(ask(kAdmin, "TRM,\"Lic2\""), "ACK");
    EXPECT_TRUE(isError(ask(kAdmin, "TDF,\"Lic2\""), "221"));
}

// A table replaced whole: the side table, filled by an administrator, takes
// the table's place only with exactly the rows announced; work tables and
// the side table itself are never replaced.
TEST_F(ServerTest, ATableIsReplacedWholeFromTheSideTable) {
    ASSERT_EQ(logIn(kAdmin, kAdminPassword), "ACK");
    ASSERT_EQ(logIn(kClerk, kClerkPassword), "ACK");
    const std::string original = ask(kAdmin, "TDF,\"License\"");
    ASSERT_EQ(original.front(), '"') << original;
    std::string def = original;
    def.replace(def.find("License"), 7, "_SyncCopy");
    ASSERT_EQ(ask(kAdmin, "TRM,\"_SyncCopy\""), "ACK");
    EXPECT_TRUE(isError(ask(kAdmin, "TRP,\"License\",\"0\""), "222"));
    ASSERT_EQ(ask(kAdmin, "TCR,\"_SyncCopy\"," + def), "ACK");
    for (const char *row : {"W0001|E0001", "W0002|E0002"})
        ASSERT_EQ(ask(kAdmin, std::string("RAD,\"_SyncCopy\",\"FacWrldCode|ProdCode\",\"") + row + "\""), "ACK");
    struct Refusal {
        const char *user, *request, *code;
    } refusals[] = {
        {kClerk, "TRP,\"License\",\"2\"", "704"},        // administrators only
        {kAdmin, "TRP,\"Verification\",\"2\"", "704"},   // a work table
        {kAdmin, "TRP,\"_SYNCCOPY\",\"2\"", "704"},      // the side table itself
        {kAdmin, "TRP,\"License\",\"3\"", "217"},        // a row short
        {kAdmin, "TRP,\"License\",\"\"", "702"},
        {kAdmin, "TRP,\"License\",\"-1\"", "702"},
        {kAdmin, "TRP,\"../License\",\"2\"", "222"},
    };
    for (const Refusal &r : refusals) EXPECT_TRUE(isError(ask(r.user, r.request), r.code)) << r.request;
    EXPECT_TRUE(isError(ask(kClerk, "RGE,\"License\",\"FacWrldCode|ProdCode\",\"0|0\""), "211"));
    ASSERT_EQ(ask(kAdmin, "TRP,\"License\",\"2\""), "ACK");
    EXPECT_EQ(cv::wire::parseRecordReply(ask(kClerk, "RGE,\"License\",\"FacWrldCode|ProdCode\",\"0|0\""), 3),
              (std::vector<std::string>{"W0001", "E0001"}));
    EXPECT_TRUE(isError(ask(kAdmin, "TDF,\"_SyncCopy\""), "221"));
    EXPECT_EQ(ask(kClerk, "TDF,\"License\""), original);
}

}  // namespace

namespace {

// A user whose own rights string opens the facility window: it may change the
// table's rows, but neither drop nor create the table.
TEST_F(ServerTest, TableRightsCoverRowsOnly) {
    ASSERT_EQ(logIn(kAdmin, kAdminPassword), "ACK");
    std::string rights(kRightsLength, '1');
    rights[right::kFacilityInfo - 1] = '0';
    ASSERT_EQ(ask(kAdmin, "UAD,\"FACUSER\",\"Fac1lity9\",\"Last\",\"First\",\"\",\"\",\"0\",\"" + rights + "\""),
              "ACK");
    ASSERT_EQ(logIn("FACUSER", "Fac1lity9"), "ACK");
    const std::string row = "\"Facility\",\"CollFacWrldCode|PrimaryFacilityName\",\"W0009|Nine\"";
    EXPECT_EQ(ask("FACUSER", "RAD," + row), "ACK");
    EXPECT_EQ(ask("FACUSER", "RDE," + row), "ACK");
    std::string def = ask("FACUSER", "TDF,\"Facility\"");
    ASSERT_EQ(def.front(), '"') << def;
    EXPECT_TRUE(isError(ask("FACUSER", "TRM,\"Facility\""), "704"));
    EXPECT_TRUE(isError(ask("FACUSER", "TCR,\"Facility\"," + def), "704"));
    EXPECT_EQ(ask("FACUSER", "TDF,\"Facility\""), def) << "the table is still there";
    EXPECT_EQ(ask(kAdmin, "UDE,\"FACUSER\""), "ACK");
}

}  // namespace

namespace {

// File reads belong to the session that opened them.
TEST_F(ServerTest, FileReadsBelongToTheirSession) {
    {
        std::ofstream f(LibraryEnvironment::dir + "/Format/FRTEST.fmt");
        f << "^XA\r\n^FO10,10^FDline^FS\r\n^XZ\r\n";
    }
    ASSERT_EQ(logIn(kAdmin, kAdminPassword), "ACK");
    ASSERT_EQ(logIn(kClerk, kClerkPassword), "ACK");
    auto begin = [&](const std::string &user) {
        std::string raw = ask(user, "FRB,\"format\\FRTEST.fmt\"");
        auto r = cv::wire::splitDataReply(raw, false);
        if (r.size() != 2) ADD_FAILURE() << raw;
        return r.size() == 2 ? r[0] : std::string();
    };
    const std::string h = begin(kClerk);
    ASSERT_FALSE(h.empty());
    // Another user's read is a handle the server does not know.
    EXPECT_TRUE(isError(ask(kAdmin, "FRD,\"" + h + "\""), "158"));
    EXPECT_TRUE(isError(ask(kAdmin, "FRF,\"" + h + "\""), "158"));
    EXPECT_FALSE(isError(ask(kClerk, "FRD,\"" + h + "\""), "158")) << "the owner still reads it";
    // A session holds a few reads at most; others are not affected.
    std::vector<std::string> held{h};
    while (held.size() < SessionTable::kMaxReads) {
        held.push_back(begin(kClerk));
        ASSERT_FALSE(held.back().empty());
    }
    EXPECT_TRUE(isError(ask(kClerk, "FRB,\"format\\FRTEST.fmt\""), "157"));
    const std::string a = begin(kAdmin);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(ask(kAdmin, "FRF,\"" + a + "\""), "ACK");
    // Finishing one frees its place.
    EXPECT_EQ(ask(kClerk, "FRF,\"" + held.back() + "\""), "ACK");
    held.back() = begin(kClerk);
    ASSERT_FALSE(held.back().empty());
    // Log-out frees every read of the session in the library too.
    ASSERT_EQ(ask(kClerk, "LGO,\"\""), "ACK");
    {
        LibraryLock lock(libraryMutex());
        char piece[16] = {};
        for (const std::string &r : held) EXPECT_EQ(CVFRData(std::stoi(r), piece, 8), 158) << r;
    }
    ASSERT_EQ(logIn(kClerk, kClerkPassword), "ACK");
    EXPECT_FALSE(begin(kClerk).empty());
}

}  // namespace
