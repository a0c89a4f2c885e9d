// The print server over loopback: framing, sessions, rights and the verbs
// it answers.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <future>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "protocol/wire.h"
#include "testsupport/hostile_hosts.h"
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

// The fixture adds its users with verifiers worked out once: each is its
// user's password's, so that each logs in with the password.
TEST_F(ServerTest, TheFixtureUsersVerifiersAreThoseOfTheirPasswords) {
    for (const FixtureUser &u : kFixtureUsers)
        EXPECT_EQ(logIn(u.id, u.password), "ACK") << u.id << ": " << u.verifier << " is not its password's verifier";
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

const std::string kServerBusy = "ERR,\"706\",\"Server busy\"";

// A "VER" request's frame, to send in parts.
std::string versionFrame() { return *cv::wire::buildRequestFrame("", "VER", "Ab"); }
bool isVersion(const std::string &reply) { return reply.rfind("Corvanta", 0) == 0; }

// Sends `bytes` on w `piece` bytes at a time, each followed by a look for
// the server's close of up to paceMs, until all is sent or the server takes
// no more; then waits for the close.  Whether the server closed the
// connection.
bool closedWhileSending(WireClient &w, const std::string &bytes, size_t piece, int paceMs) {
    bool closed = false;
    for (size_t sent = 0; !closed && sent < bytes.size();) {
        const size_t n = std::min(piece, bytes.size() - sent);
        if (!w.sendRaw(bytes.substr(sent, n))) break;
        sent += n;
        closed = w.closedByPeer(paceMs);
    }
    return closed || w.closedByPeer(cv::test::kGenerousWaitMs);
}

class RequestWaitTest : public ServerTest {
    void adjust(ServerSettings &s) override {
        s.requestWaitSeconds = 1;
        // Only the wait ends a request under way here.
        s.requestReadSeconds = 600;
    }
};

// A connection on which no request arrives whole within the request wait of
// its greeting or of its last reply is closed, whatever it sends meanwhile.
TEST_F(RequestWaitTest, AConnectionWithoutAWholeRequestIsClosedAtTheWait) {
    const std::string frame = versionFrame();
    struct Case {
        const char *what;
        bool answeredFirst;  // a request answered on it before
        size_t bytes;        // of the next request, sent at once
        bool oneByOne;       // sent a byte now and then, until it is closed
    } cases[] = {
        {"nothing after the greeting", false, 0, false},
        {"nothing after a reply", true, 0, false},
        {"half a request", false, frame.size() / 2, false},
        {"half a request after a reply", true, frame.size() / 2, false},
        {"a byte now and then", false, frame.size() - 1, true},
    };
    for (const Case &c : cases) {
        WireClient w;
        ASSERT_TRUE(w.connect(port)) << c.what;
        if (c.answeredFirst) {
            ASSERT_TRUE(isVersion(w.request("", "VER"))) << c.what;
        }
        bool closed = false;
        if (c.oneByOne) {
            closed = closedWhileSending(w, frame.substr(0, c.bytes), 1, 200);
        } else {
            if (c.bytes > 0) {
                ASSERT_TRUE(w.sendRaw(frame.substr(0, c.bytes))) << c.what;
            }
            closed = w.closedByPeer(cv::test::kGenerousWaitMs);
        }
        // The read time is ten minutes.
        EXPECT_TRUE(closed) << c.what;
    }
}

// Opens a connection from `from`, greeted, that then sends `sends`.
std::unique_ptr<WireClient> holdPlace(int port, const char *from, const std::string &sends = "") {
    auto c = std::make_unique<WireClient>();
    c->sourceAddress = from;
    if (!c->connect(port)) return nullptr;
    if (!sends.empty() && !c->sendRaw(sends)) return nullptr;
    return c;
}

// A connection from `from` that waits for its place on a thread of its own.
struct Pending {
    WireClient client;
    std::future<bool> greeted;
    Pending(int port, const char *from) {
        client.sourceAddress = from;
        greeted = std::async(std::launch::async, [this, port] { return client.connect(port); });
    }
};

// Makes `from` a workstation: its user has logged in there on a connection
// that has ended, so that its address's last connection was of use.
void becomeWorkstation(int port, const Listener &listener, const char *from) {
    {
        WireClient in;
        in.sourceAddress = from;
        ASSERT_TRUE(in.connect(port)) << in.refusal;
        ASSERT_EQ(in.request(kClerk, logInRequest(kClerk, kClerkPassword)), "ACK");
    }
    ASSERT_TRUE(cv::test::waitUntil([&] { return listener.activeConnections() == 0; }));
}

class ConnectionCapTest : public ServerTest {
protected:
    void adjust(ServerSettings &s) override {
        s.maxConnections = 5;
        s.maxConnectionsPerPeer = 3;
        // Neither the wait nor the read time ends a connection here.
        s.requestWaitSeconds = 600;
        s.requestReadSeconds = 600;
    }
};

// At the caps an address gets no more than its share, and room is made from
// the connections without a request under way: first from the address that
// holds more than the new connection's would, then from any address, the
// quietest first.  A connection that gave its place up answers its next
// request "server busy".
TEST_F(ConnectionCapTest, RoomIsMadeFromTheQuietestIdleConnection) {
    // Every place taken, in this order: three of .12, one of .13 and .16.
    std::vector<std::unique_ptr<WireClient>> held;
    for (const char *from : {"127.0.0.12", "127.0.0.12", "127.0.0.12", "127.0.0.13", "127.0.0.16"}) {
        held.push_back(holdPlace(port, from));
        ASSERT_TRUE(held.back()) << from;
    }
    std::vector<std::unique_ptr<WireClient>> admitted;
    struct Step {
        const char *from;
        int closes;  // of held; -1: the new connection is refused
    } steps[] = {
        {"127.0.0.12", -1},  // its share is full
        {"127.0.0.14", 0},   // .12 holds the most: its quietest
        {"127.0.0.15", 1},   // .12 still holds more than .15 would
        {"127.0.0.17", 2},   // every address holds one: the quietest of all
        {"127.0.0.18", 3},
    };
    std::vector<bool> closed(held.size(), false);
    for (const Step &st : steps) {
        SCOPED_TRACE(std::string("from ") + st.from);
        auto c = std::make_unique<WireClient>();
        c->sourceAddress = st.from;
        const bool in = c->connect(port);
        if (st.closes < 0) {
            EXPECT_FALSE(in);
            EXPECT_EQ(c->refusal, kServerBusy);
            continue;
        }
        ASSERT_TRUE(in) << c->refusal;
        // Given up before the new connection was greeted: a request that
        // comes on it now is told so, and it closes.
        EXPECT_EQ(held[st.closes]->request("", "VER"), kServerBusy);
        EXPECT_TRUE(held[st.closes]->closedByPeer(cv::test::kGenerousWaitMs));
        closed[st.closes] = true;
        for (size_t i = 0; i < held.size(); ++i)
            if (!closed[i]) {
                EXPECT_FALSE(held[i]->closedByPeer(0)) << "connection " << i;
            }
        admitted.push_back(std::move(c));
    }
}

class ShortPlaceWaitTest : public ConnectionCapTest {
    void adjust(ServerSettings &s) override {
        ConnectionCapTest::adjust(s);
        s.maxConnections = 2;
    }
    void adjustListener(ListenerOptions &o) override { o.placeWaitMs = 1500; }
};

// A connection on which a byte of a request has come keeps its place at the
// total cap, whoever asks for one; a new connection waits for a place, and
// when none comes within the place wait it is refused with "server busy".
TEST_F(ShortPlaceWaitTest, ARequestUnderWayKeepsItsPlace) {
    const std::string frame = versionFrame();
    auto a = holdPlace(port, "127.0.0.12", frame.substr(0, 1));
    auto b = holdPlace(port, "127.0.0.12", frame.substr(0, 1));
    ASSERT_TRUE(a && b);
    for (const char *from : {"127.0.0.13", "127.0.0.12"}) {
        WireClient c;
        c.sourceAddress = from;
        EXPECT_FALSE(c.connect(port)) << from;
        EXPECT_EQ(c.refusal, kServerBusy) << from;
    }
    for (WireClient *w : {a.get(), b.get()}) {
        ASSERT_TRUE(w->sendRaw(frame.substr(1)));
        EXPECT_TRUE(isVersion(w->readReply()));
    }
}

class QueueTest : public ConnectionCapTest {
    void adjust(ServerSettings &s) override {
        ConnectionCapTest::adjust(s);
        s.maxConnections = 2;
    }
    // The queued connections outlast the test's steps, however slow.
    void adjustListener(ListenerOptions &o) override { o.placeWaitMs = cv::test::kGenerousWaitMs; }

protected:
    // Both places held by requests under way from one address, each begun
    // (`begun` sent) and to be ended (`rest`).
    const std::string frame = versionFrame();
    const std::string begun = frame.substr(0, 1), rest = frame.substr(1);
    std::vector<std::unique_ptr<WireClient>> holdBothPlaces() {
        std::vector<std::unique_ptr<WireClient>> held;
        for (int i = 0; i < 2; ++i) held.push_back(holdPlace(port, "127.0.0.12", begun));
        return held;
    }
    std::unique_ptr<Pending> queue(const char *from, int queuedThen) {
        auto p = std::make_unique<Pending>(port, from);
        EXPECT_TRUE(cv::test::waitUntil([&] { return listener->queuedConnections() == queuedThen; })) << from;
        return p;
    }
};

// While every place is taken by a request under way, new connections queue,
// at most twice as many as there are places: a place freed goes to the
// address holding the fewest, the one accepted first among equals, and a
// full queue gives way to a connection whose address holds fewer than the
// address with the most there.
TEST_F(QueueTest, NewConnectionsWaitForAPlaceFairly) {
    auto held = holdBothPlaces();
    auto &a = held[0], &b = held[1];
    ASSERT_TRUE(a && b);
    auto q = queue("127.0.0.12", 1);
    auto n = queue("127.0.0.14", 2);
    // a's place goes to .14, which holds none, before .12, which holds b.
    ASSERT_TRUE(a->sendRaw(rest));
    EXPECT_TRUE(isVersion(a->readReply()));
    a->close();
    ASSERT_TRUE(n->greeted.get()) << n->client.refusal;
    ASSERT_TRUE(n->client.sendRaw(begun));
    auto x = queue("127.0.0.15", 2);
    auto y = queue("127.0.0.16", 3);
    auto z = queue("127.0.0.17", 4);
    // The queue is full: .12 holds the most, its queued connection gives way.
    auto w = std::make_unique<Pending>(port, "127.0.0.18");
    EXPECT_FALSE(q->greeted.get());
    EXPECT_EQ(q->client.refusal, kServerBusy);
    ASSERT_TRUE(cv::test::waitUntil([&] { return listener->queuedConnections() == 4; }));
    // Every address in the queue holds one, as the new one would.
    WireClient v;
    v.sourceAddress = "127.0.0.19";
    EXPECT_FALSE(v.connect(port));
    EXPECT_EQ(v.refusal, kServerBusy);
    // Among equals the one accepted first.
    ASSERT_TRUE(b->sendRaw(rest));
    EXPECT_TRUE(isVersion(b->readReply()));
    b->close();
    ASSERT_TRUE(x->greeted.get()) << x->client.refusal;
    ASSERT_TRUE(n->client.sendRaw(rest));
    EXPECT_TRUE(isVersion(n->client.readReply()));
    n->client.close();
    ASSERT_TRUE(y->greeted.get()) << y->client.refusal;
    for (Pending *p : {x.get(), y.get()}) EXPECT_TRUE(isVersion(p->client.request("", "VER")));
}

// A connection of an address with a session (its last connection of use)
// is placed before one of an address new to the server, whichever came
// first; the first come only among equals.
TEST_F(QueueTest, AWorkstationIsPlacedBeforeAnAddressNewToTheServer) {
    const char *const workstation = "127.0.0.60";
    ASSERT_NO_FATAL_FAILURE(becomeWorkstation(port, *listener, workstation));
    auto held = holdBothPlaces();
    auto &a = held[0], &b = held[1];
    ASSERT_TRUE(a && b);
    auto newcomer = queue("127.0.0.61", 1);
    auto read = queue(workstation, 2);
    ASSERT_TRUE(a->sendRaw(rest));
    EXPECT_TRUE(isVersion(a->readReply()));
    a->close();
    ASSERT_TRUE(read->greeted.get()) << read->client.refusal;
    EXPECT_EQ(newcomer->greeted.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    EXPECT_EQ(read->client.request(kClerk, "PSS").rfind("ERR", 0), std::string::npos);
    read->client.close();
    ASSERT_TRUE(newcomer->greeted.get()) << newcomer->client.refusal;
    ASSERT_TRUE(b->sendRaw(rest));
    EXPECT_TRUE(isVersion(b->readReply()));
}


// A workstation's connection (its address's last connection of use) is a
// request under way at the password checks from its place to its end: a
// log-in's check leaves it a core from its greeting on, not only from its
// session's check; a connection of an address new to the server is not.
TEST_F(ServerTest, AWorkstationsConnectionLeavesItACoreFromItsPlaceToItsEnd) {
    PasswordChecks &checks = dispatcher->passwordChecks();
    // The turns had at once now, given back.
    auto turnsFree = [&] {
        std::vector<PasswordChecks::Turn> had;
        for (int i = 0; i < 1024; ++i) {
            PasswordChecks::Turn t = checks.take(PasswordChecks::Standing::kOnFile, PasswordChecks::Clock::now());
            if (!t.had()) break;
            had.push_back(std::move(t));
        }
        return had.size();
    };
    const size_t idle = turnsFree();
    if (idle <= static_cast<size_t>(PasswordChecks::defaultAtOnce())) GTEST_SKIP() << "one core: nothing to leave";
    const char *const workstation = "127.0.0.60";
    ASSERT_NO_FATAL_FAILURE(becomeWorkstation(port, *listener, workstation));
    EXPECT_EQ(turnsFree(), idle);
    WireClient read;
    read.sourceAddress = workstation;
    ASSERT_TRUE(read.connect(port)) << read.refusal;
    EXPECT_EQ(turnsFree(), idle - 1) << "greeted, no request yet";
    WireClient other;
    other.sourceAddress = "127.0.0.61";
    ASSERT_TRUE(other.connect(port)) << other.refusal;
    EXPECT_EQ(turnsFree(), idle - 1) << "a connection of an address new to the server";
    read.close();
    EXPECT_TRUE(cv::test::waitUntil([&] { return turnsFree() == idle; }));
}

class KeptPlacesTest : public ConnectionCapTest {
protected:
    void adjust(ServerSettings &s) override {
        ConnectionCapTest::adjust(s);
        s.maxConnections = 8;  // one of them kept
        s.maxConnectionsPerPeer = 8;
    }
    void adjustListener(ListenerOptions &o) override { o.placeWaitMs = cv::test::kGenerousWaitMs; }
};

// An address whose last connection ended with nothing of use answered on
// it (an unauthenticated "VER" is of none) gets no place of the last ones,
// which are kept for others; once a request of use of its own is answered
// (a log-in), it is one of the others again.
TEST_F(KeptPlacesTest, AnAddressOfNoUseLeavesTheLastPlacesToOthers) {
    const char *const useless = "127.0.0.30";
    {
        WireClient once;
        once.sourceAddress = useless;
        ASSERT_TRUE(once.connect(port));
        EXPECT_TRUE(isVersion(once.request("", "VER")));
    }
    ASSERT_TRUE(cv::test::waitUntil([&] { return listener->activeConnections() == 0; }));
    std::vector<std::unique_ptr<WireClient>> busy;
    for (int i = 0; i < 7; ++i) {
        busy.push_back(holdPlace(port, "127.0.0.31", versionFrame().substr(0, 1)));
        ASSERT_TRUE(busy.back());
    }
    Pending waiting(port, useless);
    auto greeted = [&] { return waiting.greeted.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    ASSERT_TRUE(cv::test::waitUntil([&] { return listener->queuedConnections() == 1 || greeted(); }));
    {
        WireClient other;
        other.sourceAddress = "127.0.0.40";
        ASSERT_TRUE(other.connect(port)) << other.refusal;
        EXPECT_TRUE(isVersion(other.request("", "VER")));
    }
    EXPECT_FALSE(greeted()) << "the address of no use took the last place";
    // Below the kept places again.
    busy.back()->close();
    ASSERT_TRUE(waiting.greeted.get()) << waiting.client.refusal;
    EXPECT_EQ(waiting.client.request(kClerk, logInRequest(kClerk, kClerkPassword)), "ACK");
    waiting.client.close();
    ASSERT_TRUE(cv::test::waitUntil([&] { return listener->activeConnections() == 6; }));
    busy.push_back(holdPlace(port, "127.0.0.31", versionFrame().substr(0, 1)));
    ASSERT_TRUE(busy.back());
    WireClient again;
    again.sourceAddress = useless;
    EXPECT_TRUE(again.connect(port)) << again.refusal;
}

class WorkstationPlacesTest : public KeptPlacesTest {
    void adjust(ServerSettings &s) override {
        KeptPlacesTest::adjust(s);
        s.maxConnections = 16;  // one free place kept for workstations, two from addresses of no use
        s.maxConnectionsPerPeer = 16;
    }
};

// However many connections of addresses new to the server come at once,
// the last free place is kept for a workstation's: it is placed at once,
// and the new one waits for a place that others leave.
TEST_F(WorkstationPlacesTest, TheLastFreePlaceIsKeptFromAddressesNewToTheServer) {
    const char *const workstation = "127.0.0.60";
    ASSERT_NO_FATAL_FAILURE(becomeWorkstation(port, *listener, workstation));
    std::vector<std::unique_ptr<WireClient>> crowd;
    for (int i = 0; i < 15; ++i) {
        crowd.push_back(holdPlace(port, "127.0.0.31", versionFrame().substr(0, 1)));
        ASSERT_TRUE(crowd.back()) << i;
    }
    Pending newcomer(port, "127.0.0.40");
    ASSERT_TRUE(cv::test::waitUntil([&] { return listener->queuedConnections() == 1; }));
    WireClient read;
    read.sourceAddress = workstation;
    ASSERT_TRUE(read.connect(port)) << read.refusal;
    EXPECT_EQ(read.request(kClerk, "PSS").rfind("ERR", 0), std::string::npos);
    EXPECT_EQ(newcomer.greeted.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    // Below the places kept again.
    read.close();
    crowd.back()->close();
    ASSERT_TRUE(newcomer.greeted.get()) << newcomer.client.refusal;
}

// Whether a request was of use to its address, as the dispatcher tells the
// listener: only a reply to an address with a session (a log-in accepted
// included), and never one to a malformed, unknown, not-logged-in or
// refused request.
TEST_F(ServerTest, OnlyRequestsOfALoggedInAddressAreOfUse) {
    const std::string peer = "127.0.0.50";
    struct Case {
        const char *what;
        std::string user, request;
        bool ofUse;
    } cases[] = {
        {"\"VER\" before a log-in", "", "VER", false},
        {"junk", "", "hello", false},
        {"an unknown verb", kClerk, "XYZ", false},
        {"a session verb before a log-in", kClerk, "PSS", false},
        {"a wrong password", kClerk, logInRequest(kClerk, "wrong"), false},
        {"a log-in", kClerk, logInRequest(kClerk, kClerkPassword), true},
        {"a read", kClerk, "PSS", true},
        {"\"VER\" of the logged-in user", kClerk, "VER", true},
        {"an unknown verb of the logged-in user", kClerk, "XYZ", false},
        {"junk of the logged-in user", kClerk, "PSS,\"1", false},
        {"a verb its rights refuse", kClerk, "PCE,\"1\",\"a\",\"b\",\"1\"", false},
        {"another user's session verb from its address", kAdmin, "PSS", false},
    };
    for (const Case &c : cases) {
        bool ofUse = !c.ofUse;
        Caller caller{c.user, peer};
        caller.ofUse = &ofUse;
        const std::string reply = dispatcher->handle(caller, c.request);
        EXPECT_EQ(ofUse, c.ofUse) << c.what << ": " << reply;
    }
}

class HostileHostsTest : public ServerTest {
protected:
    void adjust(ServerSettings &s) override {
        // The shipped caps and wait; trickled requests end after a second.
        s.maxConnections = 64;
        s.maxConnectionsPerPeer = 32;
        s.requestReadSeconds = 1;
    }
};

// While other hosts hold every place with connections that send nothing,
// trickle a request, keep them busy with a request every 300 ms that is of
// no use ("VER" without a log-in, junk, an unknown verb), or open again at
// once, a workstation logs in and reads, and every one of its requests is
// answered: on a connection of its own each, as the client makes them, or
// one after another on one connection, as the client's list reads do.
TEST_F(HostileHostsTest, AWorkstationIsServedWhileOtherHostsHoldEveryPlace) {
    using cv::test::HostileHosts;
    using Kind = HostileHosts::Kind;
    const auto hundred = HostileHosts::addresses("127.0.3.", 1, 100);
    // Two busy addresses of their own per case: an address whose connections
    // ended of no use in one case would find the last places kept in the next.
    auto two = [](int first) { return HostileHosts::addresses("127.0.4.", first, first + 1); };
    struct Case {
        const char *what;
        std::vector<HostileHosts::Host> hosts;
        bool oneConnection;  // the workstation's requests on one connection
    } cases[] = {
        {"100 addresses with an idle connection each", HostileHosts::hosts(hundred, 1, Kind::kIdle), false},
        {"100 addresses trickling a request each", HostileHosts::hosts(hundred, 1, Kind::kTrickle), false},
        {"two addresses trickling 32 requests each",
         HostileHosts::hosts({"127.0.0.21", "127.0.0.22"}, 32, Kind::kTrickle), false},
        {"100 addresses trickling, the workstation's requests on one connection",
         HostileHosts::hosts(hundred, 1, Kind::kTrickle), true},
        {"two addresses sending \"VER\" on 32 connections each",
         HostileHosts::hosts(two(1), 32, Kind::kBusy, HostileHosts::versionRequest()), false},
        {"two addresses sending junk on 32 connections each",
         HostileHosts::hosts(two(3), 32, Kind::kBusy, HostileHosts::junkRequest()), false},
        {"two addresses sending an unknown verb on 32 connections each",
         HostileHosts::hosts(two(5), 32, Kind::kBusy, HostileHosts::unknownVerbRequest()), false},
    };
    const std::string logIn = logInRequest(kClerk, kClerkPassword);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HostileHosts hostile(port, c.hosts);
        // Every place they may hold has been theirs (the last free places
        // are kept for workstations).
        ASSERT_TRUE(cv::test::waitUntil([&] {
            return hostile.opened >= 64 - 64 / PlacementPolicy::kKeptForWorkstationsOneIn;
        })) << "the hosts were never let in";
        WireClient shared;
        if (c.oneConnection) {
            ASSERT_TRUE(shared.connect(port)) << shared.refusal;
        }
        // The reply, or what came in its place: "<...>".
        auto exchange = [&](const std::string &request) {
            WireClient own;
            WireClient &w = c.oneConnection ? shared : own;
            if (!c.oneConnection && !w.connect(port)) return "<refused: " + w.refusal + ">";
            const auto sent = std::chrono::steady_clock::now();
            std::string reply = w.request(kClerk, request);
            if (reply.empty())
                reply = std::string(w.closedByPeer(0) ? "<closed" : "<no reply") + " after " +
                        std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - sent).count()) + " ms>";
            return reply;
        };
        const std::string in = exchange(logIn);
        EXPECT_EQ(in, "ACK");
        if (in != "ACK") continue;
        for (int i = 0; i < 30; ++i) {
            const std::string request = i % 2 ? "PSS" : "TDF,\"ProcMsg\"";
            const std::string reply = exchange(request);
            EXPECT_FALSE(reply.rfind("ERR", 0) == 0 || reply.rfind("<", 0) == 0) << request << ": " << reply;
        }
    }
}

class ShortReadTest : public ServerTest {
    void adjust(ServerSettings &s) override {
        s.requestWaitSeconds = 30;
        s.requestReadSeconds = 1;
    }
};

// A request, once begun, must arrive whole within the read time, however
// long the request wait is and however often its bytes trickle in.
TEST_F(ShortReadTest, RequestMustArriveWholeWithinTheReadTime) {
    const std::string frame = versionFrame();
    const size_t half = frame.size() / 2;
    struct Case {
        const char *what;
        size_t bytesAtOnce;
    } cases[] = {{"half a frame, then nothing", half}, {"a byte now and then", 1}};
    for (const Case &c : cases) {
        WireClient w;
        ASSERT_TRUE(w.connect(port)) << c.what;
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_TRUE(closedWhileSending(w, frame.substr(0, half), c.bytesAtOnce, 300)) << c.what;
        // The request wait is 30 s.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(25)) << c.what << ": not the read time";
    }
    // A whole request in good time is answered.
    WireClient w;
    ASSERT_TRUE(w.connect(port));
    EXPECT_TRUE(isVersion(w.request("", "VER")));
}

TEST_F(ServerTest, LogInAndSessionBoundToPeer) {
    EXPECT_EQ(logIn(kAdmin, "wrong"), kLogInFailed);
    EXPECT_EQ(logIn("NOSUCHUSER", "whatever"), kLogInFailed);
    {
        // From an address whose free failures are not used up.
        WireClient w;
        w.sourceAddress = "127.0.0.2";
        ASSERT_TRUE(w.connect(port));
        EXPECT_EQ(w.request(kAdmin, logInRequest(kAdmin, "$abcdefghi")), kLogInFailed) << "a verifier is no password";
    }
    EXPECT_EQ(ask(kAdmin, "PSS"), kNotLoggedIn);
    // Taken once the slow-down's delay after those failures has passed.
    ASSERT_TRUE(cv::test::waitUntil([&] { return logIn(kAdmin, kAdminPassword) == "ACK"; }));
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

// A log-in refused by the slow-down: code 703 with the time to wait, in
// whole seconds, at most `seconds`.
bool slowedDown(const std::string &reply, int seconds) {
    const std::string head = "ERR,\"703\",\"Too many failed log-ins just now; try again in ";
    if (reply.rfind(head, 0) != 0) return false;
    const int n = std::atoi(reply.c_str() + head.size());
    const std::string tail = n == 1 ? " second\"" : " seconds\"";
    return n >= 1 && n <= seconds && reply == head + std::to_string(n) + tail;
}

// A delay no machine outlasts during a test: an attempt after the free
// failures is answered slowed, whatever the machine's speed.
class SlowThrottleTest : public ServerTest {
protected:
    void adjust(ServerSettings &s) override { s.logInFailDelayMs = 5000; }
    std::string attempt(const std::string &from, const std::string &user, const std::string &password) {
        WireClient w;
        w.sourceAddress = from;
        return w.connect(port) ? w.request(user, logInRequest(user, password)) : std::string("<no connection>");
    }
};

// Once the free failures are used up, an attempt is answered at once,
// unchecked, at every user ID, the right password too; other addresses
// are not slowed at other user IDs.  (That an attempt is checked again
// once the delay has passed: LogInAndSessionBoundToPeer.)
TEST_F(SlowThrottleTest, RepeatedLogInFailuresAreSlowed) {
    for (int i = 0; i < LogInThrottle::kFreeFailures; ++i) EXPECT_EQ(attempt("127.0.0.3", kAdmin, "nope"), kLogInFailed);
    EXPECT_TRUE(slowedDown(attempt("127.0.0.3", kAdmin, "nope"), 5));
    EXPECT_TRUE(slowedDown(attempt("127.0.0.3", kClerk, kClerkPassword), 5));
    EXPECT_EQ(attempt("127.0.0.1", kClerk, kClerkPassword), "ACK") << "another address";
}

// An attacker's log-in to an account of its own does not clear its guesses
// at another; guesses spread over several addresses still slow the account,
// at each of them too, where its own guesses alone are still free.
TEST_F(SlowThrottleTest, LogInSlowDownPerPeerAndPerUser) {
    EXPECT_EQ(attempt("127.0.0.4", kAdmin, "nope"), kLogInFailed);
    EXPECT_EQ(attempt("127.0.0.4", kClerk, kClerkPassword), "ACK");
    EXPECT_EQ(attempt("127.0.0.4", kAdmin, "nope"), kLogInFailed);
    EXPECT_TRUE(slowedDown(attempt("127.0.0.4", kAdmin, "nope"), 5)) << "its first guess still counts";
    for (const char *from : {"127.0.0.5", "127.0.0.6"})
        EXPECT_EQ(attempt(from, kChanger, "nope"), kLogInFailed);
    EXPECT_TRUE(slowedDown(attempt("127.0.0.5", kChanger, "nope"), 5)) << "CHANGER again from one of them";
}

// Guesses sent at once gain nothing over guesses sent one after the other:
// of those sent together the free ones are checked, every other is answered
// at once, slowed, in the same words for a user ID that exists and one that
// does not.  Each user ID from an address of its own, both at once.
TEST_F(SlowThrottleTest, ParallelGuessesAreAnsweredAtOnceBeyondTheFreeOnes) {
    constexpr int kGuesses = 8;
    auto guess = [this](const std::string &from, const std::string &user) { return attempt(from, user, "nope"); };
    const struct {
        const char *what, *from, *user;
    } cases[] = {{"a known user ID", "127.0.0.21", kAdmin}, {"an unknown user ID", "127.0.0.22", "NOBODY"}};
    std::vector<std::future<std::vector<std::string>>> rounds;
    for (const auto &c : cases)
        rounds.push_back(std::async(std::launch::async, [&guess, c] {
            std::vector<std::future<std::string>> sent;
            for (int i = 0; i < kGuesses; ++i) sent.push_back(std::async(std::launch::async, guess, c.from, c.user));
            std::vector<std::string> replies;
            for (auto &r : sent) replies.push_back(r.get());
            return replies;
        }));
    for (size_t i = 0; i < std::size(cases); ++i) {
        int failed = 0, slowed = 0;
        for (const std::string &r : rounds[i].get()) {
            failed += r == kLogInFailed;
            slowed += slowedDown(r, 5);
            EXPECT_TRUE(r == kLogInFailed || slowedDown(r, 5)) << cases[i].what << ": " << r;
        }
        EXPECT_EQ(failed, LogInThrottle::kFreeFailures) << cases[i].what;
        EXPECT_EQ(slowed, kGuesses - LogInThrottle::kFreeFailures) << cases[i].what;
    }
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
