// Log-ins through the real server under attack: guessing hosts, a user
// guessed at from elsewhere, a flood of fresh user IDs, the owner's log-ins
// beside guessers, user IDs that are not what they seem, and the event
// log's lines of failed log-ins and its lines and the activity log's
// records of the template administrator's log-ins.
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "protocol/wire.h"
#include "testsupport/clock_held.h"
#include "testsupport/event_capture.h"
#include "testsupport/hostile_hosts.h"
#include "testsupport/print_server_fixture.h"
#include "testsupport/throttle_clock_held.h"
#include "testsupport/wait.h"

using namespace cv::server;
using namespace cv::server::testing;
using cv::test::HostileHosts;
using cv::test::ThrottleClockHeld;

::testing::Environment *const kLibrary = ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

namespace {

const std::string kBadField = "ERR,\"702\",\"Bad field value\"";


class LogInTest : public ServerTest {
protected:
    void adjust(ServerSettings &s) override {
        // The shipped caps.
        s.maxConnections = 64;
        s.maxConnectionsPerPeer = 32;
    }
    // One request on a connection of its own from `from`: the reply, or
    // what came in its place ("<...>").
    std::string askFrom(const std::string &from, const std::string &user, const std::string &request) {
        WireClient w;
        w.sourceAddress = from;
        if (!w.connect(port)) return "<refused: " + w.refusal + ">";
        const std::string reply = w.request(user, request);
        return reply.empty() ? "<no reply>" : reply;
    }
};

// One host at each address sending a log-in of `user` with a wrong password
// as soon as its last one is answered, on a new connection when the server
// has closed the last.
std::vector<HostileHosts::Host> guessingHosts(const std::vector<std::string> &addresses, const std::string &user) {
    return HostileHosts::hosts(addresses, 1, HostileHosts::Kind::kBusy, HostileHosts::wrongLogInRequest(user),
                               std::chrono::milliseconds(0));
}

// Hosts that guess passwords as fast as they are answered, each guess on a
// connection of its own, from 100 addresses: a log-in that must wait is
// answered at once and holds no place, so a workstation logs in and every
// read of its is served, on a connection of its own each or one after
// another on one connection.
TEST_F(LogInTest, GuessingHostsLeaveEveryReadServed) {
    const struct {
        const char *what;
        bool oneConnection;
    } cases[] = {{"a connection per request", false}, {"the reads on one connection", true}};
    HostileHosts guessers(port, guessingHosts(HostileHosts::addresses("127.0.7.", 1, 100), kAdmin));
    // Every place has been theirs.
    ASSERT_TRUE(cv::test::waitUntil([&] { return guessers.opened >= 64; })) << "the hosts were never let in";
    const std::string workstation = "127.0.0.1";
    ASSERT_EQ(askFrom(workstation, kClerk, logInRequest(kClerk, kClerkPassword)), "ACK");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        WireClient shared;
        shared.sourceAddress = workstation;
        if (c.oneConnection) {
            ASSERT_TRUE(shared.connect(port)) << shared.refusal;
        }
        for (int i = 0; i < 15; ++i) {
            const std::string request = i % 2 ? "PSS" : "TDF,\"ProcMsg\"";
            const std::string reply =
                c.oneConnection ? shared.request(kClerk, request) : askFrom(workstation, kClerk, request);
            EXPECT_FALSE(reply.empty() || reply.rfind("ERR", 0) == 0 || reply.rfind("<", 0) == 0)
                << request << ": " << reply;
        }
    }
    EXPECT_TRUE(cv::test::waitUntil([&] { return guessers.answered >= 500; })) << "the guesses were answered";
}

// Wrong passwords for a user ID from 20 addresses slow every new address's
// log-in at it, but not the log-in from an address where the user has
// logged in before: its workstation.  For a person and for the public
// template administrator alike.
TEST_F(LogInTest, GuessesFromElsewhereDoNotLockAUserOutOfItsWorkstation) {
    const struct {
        const char *user, *password;
    } cases[] = {{kAdmin, kAdminPassword}, {kTemplateAdmin, kTemplatePassword}};
    const std::string workstation = "127.0.0.1";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.user);
        ASSERT_EQ(askFrom(workstation, c.user, logInRequest(c.user, c.password)), "ACK");
        HostileHosts guessers(port, guessingHosts(HostileHosts::addresses("127.0.8.", 1, 20), c.user));
        // Past the user ID's free failures.
        ASSERT_TRUE(cv::test::waitUntil([&] { return guessers.answered >= 40; })) << "the hosts never guessed";
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(askFrom(workstation, c.user, logInRequest(c.user, c.password)), "ACK") << "log-in " << i;
    }
}

const std::string kWrongPassword = "ERR,\"703\",\"Log in failed\"";
const std::string kSlowed = "ERR,\"703\",\"Too many failed log-ins just now; try again in ";

// With the slow-down's longest first delay, a count owing one stays slowed
// for longer than a test's few requests take, so that a log-in told to
// come back is told it whatever the machine's speed; and tables of a few
// counts each, so that a flood fills them with a few dozen log-ins.
class SlowedLogInTest : public LogInTest {
protected:
    void adjust(ServerSettings &s) override {
        LogInTest::adjust(s);
        s.logInFailDelayMs = static_cast<int>(LogInThrottle::kMaxDelay.count());
        s.logInCountsRemembered = 8;
    }
};

// Fresh user IDs from fresh addresses, two wrong passwords each, three
// times the tables' bound: every count owes a delay and the rest is
// slowed.  The site's users, with the right password at addresses new to
// them, get in at once all the same.
TEST_F(SlowedLogInTest, TheSitesUsersGetInAtNewAddressesDuringAFloodOfFreshIds) {
    for (int i = 0; i < 24; ++i) {
        const std::string from = "127.0.12." + std::to_string(i + 1), user = "FL" + std::to_string(i);
        for (int k = 0; k < 2; ++k) {
            const std::string reply = askFrom(from, user, logInRequest(user, "wrong1"));
            ASSERT_TRUE(reply == kWrongPassword || reply.rfind(kSlowed, 0) == 0) << reply;
        }
    }
    EXPECT_EQ(askFrom("127.0.13.1", kAdmin, logInRequest(kAdmin, kAdminPassword)), "ACK");
    EXPECT_EQ(askFrom("127.0.13.2", kClerk, logInRequest(kClerk, kClerkPassword)), "ACK");
    EXPECT_EQ(askFrom("127.0.13.3", kAdmin, logInRequest(kAdmin, kAdminPassword)), "ACK") << "and again elsewhere";
}

// Guesses at a user ID from two addresses use its free failures; their
// next guess is told to come back, however often the owner logs in
// meanwhile at its workstations (the addresses where it logged in before):
// its log-ins hand the guessers no fresh tries.
//
// The delay runs from the last failure, on the server's clock: a guess
// answered within the delay of the last failed guess's sending is one the
// server took before the delay had passed, and is told to come back.  One
// answered later (the owner's log-ins took that long on a busy machine)
// may have been checked, and its wrong password is one more failure.
// Had the owner's log-ins cleared the count, the first guesses after them
// would be checked at once.
TEST_F(SlowedLogInTest, TheOwnersLogInsHandGuessersNoFreshTries) {
    using Clock = std::chrono::steady_clock;
    const struct {
        const char *user, *password;
        int ownerLogIns;  // at each of its two workstations, between the guesses
    } cases[] = {{kAdmin, kAdminPassword, 0}, {kClerk, kClerkPassword, 3}, {kTemplateAdmin, kTemplatePassword, 1}};
    int guesser = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.user);
        const std::vector<std::string> workstations{"127.0.0.1", "127.0.0.2"};
        for (const std::string &w : workstations) ASSERT_EQ(askFrom(w, c.user, logInRequest(c.user, c.password)), "ACK");
        Clock::time_point lastFailureSent;
        std::vector<std::string> guessers;
        for (int i = 0; i < LogInThrottle::kFreeFailures; ++i) {
            guessers.push_back("127.0.11." + std::to_string(++guesser));
            lastFailureSent = Clock::now();
            ASSERT_EQ(askFrom(guessers.back(), c.user, logInRequest(c.user, "wrong1")), kWrongPassword);
        }
        for (int i = 0; i < c.ownerLogIns; ++i)
            for (const std::string &w : workstations)
                EXPECT_EQ(askFrom(w, c.user, logInRequest(c.user, c.password)), "ACK") << w << " " << i;
        for (int i = 0; i < 3; ++i) {
            const std::string &from = guessers[static_cast<size_t>(i) % guessers.size()];
            const Clock::time_point sent = Clock::now();
            const std::string reply = askFrom(from, c.user, logInRequest(c.user, "wrong1"));
            if (Clock::now() - lastFailureSent >= LogInThrottle::kMaxDelay && reply == kWrongPassword) {
                lastFailureSent = sent;
                continue;
            }
            EXPECT_EQ(reply.rfind(kSlowed, 0), 0u) << from << ": " << reply;
        }
    }
}

// A host guesses at a user ID as often as the slow-down lets it: each
// delay, on the slow-down's clock, which the test moves on a delay at a
// time.  One guessing host slows only itself: the user with the right
// password at an address it has never used gets in at once at every delay,
// however long the guessing goes on, and so it does at its workstation,
// while the host's next guess is slowed.
TEST_F(SlowedLogInTest, OneGuessingHostKeepsNoUserOutAtANewAddress) {
    ThrottleClockHeld clock;
    int address = 0;
    auto fresh = [&] { return "127.0.16." + std::to_string(++address); };
    const std::string workstation = fresh(), guesser = fresh();
    ASSERT_EQ(askFrom(workstation, kClerk, logInRequest(kClerk, kClerkPassword)), "ACK");
    auto guess = [&] { return askFrom(guesser, kClerk, logInRequest(kClerk, "wrong1")); };
    // Its free guesses.
    for (int i = 0; i < LogInThrottle::kFreeFailures; ++i) ASSERT_EQ(guess(), kWrongPassword);
    for (int delay = 0; delay < 5; ++delay) {
        SCOPED_TRACE("delay " + std::to_string(delay));
        clock.moveOn(LogInThrottle::kMaxDelay);
        EXPECT_EQ(guess(), kWrongPassword) << "the guessing goes on";
        EXPECT_EQ(askFrom(fresh(), kClerk, logInRequest(kClerk, kClerkPassword)), "ACK") << "at a new address";
        EXPECT_EQ(askFrom(workstation, kClerk, logInRequest(kClerk, kClerkPassword)), "ACK") << "at its workstation";
        const std::string again = guess();
        EXPECT_EQ(again.rfind(kSlowed, 0), 0u) << "the guessing host itself: " << again;
    }
}

// A newcomer's longest wait at the slow-down that no busy machine's test
// outlasts before it moves the slow-down's clock on, within the client's
// wait for a reply.
class CrowdLogInTest : public SlowedLogInTest {
protected:
    void adjust(ServerSettings &s) override {
        SlowedLogInTest::adjust(s);
        s.logInLongestWaitMs = cv::wire::kReplyWaitMs * 9 / 10;
    }
};

// Hosts guess at a user ID from 2, 9 and 20 addresses, each guess as soon as
// its last is answered, each host having failed there before (its guesses
// let through a delay apart on the slow-down's clock, which the test holds
// and moves on a delay at a time).  Together they slow the user ID at every
// address but its workstation, yet the user with the right password at an
// address it never used is never told to come back: its log-in waits for
// the delay's end, whatever the hosts send meanwhile, and is checked first
// once the delay is over.  The hosts get one check per delay between them,
// and the user logs in at its workstation at once all the while.
TEST_F(CrowdLogInTest, ACrowdOfGuessingHostsKeepsNoUserOutAtANewAddressForLongerThanOneDelay) {
    const struct {
        const char *user, *password;
        int hosts;
    } cases[] = {{kClerk, kClerkPassword, 2}, {kAdmin, kAdminPassword, 9}, {kClerk, kClerkPassword, 20}};
    constexpr int kDelays = 3;
    ThrottleClockHeld clock;
    int address = 0;
    auto fresh = [&] { return "127.0.17." + std::to_string(++address); };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.hosts) + " hosts guessing at " + c.user);
        // What the cases before counted is forgotten.
        clock.moveOn(LogInThrottle::kForget);
        const std::string workstation = fresh();
        ASSERT_EQ(askFrom(workstation, c.user, logInRequest(c.user, c.password)), "ACK");
        std::vector<std::string> addresses;
        for (int i = 0; i < c.hosts; ++i) {
            addresses.push_back(fresh());
            clock.moveOn(LogInThrottle::kMaxDelay);
            ASSERT_EQ(askFrom(addresses.back(), c.user, logInRequest(c.user, "wrong1")), kWrongPassword);
        }
        const LogInThrottle &throttle = dispatcher->logInThrottle();
        const int seeded = throttle.failuresCounted(c.user);
        HostileHosts guessers(port, guessingHosts(addresses, c.user));
        for (int delay = 0; delay < kDelays; ++delay) {
            SCOPED_TRACE("delay " + std::to_string(delay));
            auto logIn = std::async(std::launch::async, [&, from = fresh()] {
                return askFrom(from, c.user, logInRequest(c.user, c.password));
            });
            ASSERT_TRUE(cv::test::waitUntil([&] { return throttle.newcomersWaiting() == 1; }))
                << "at a new address, told " << logIn.get();
            const long answered = guessers.answered;
            ASSERT_TRUE(cv::test::waitUntil([&] { return guessers.answered >= answered + c.hosts; }))
                << "the guessing goes on meanwhile";
            clock.moveOn(LogInThrottle::kMaxDelay);
            EXPECT_EQ(logIn.get(), "ACK") << "at a new address, a delay on";
            // A guess's check counts as a failure whether or not its host
            // reads the answer.
            EXPECT_TRUE(cv::test::waitUntil([&] { return throttle.failuresCounted(c.user) >= seeded + delay + 1; }))
                << "a guess checked in the delay";
            EXPECT_EQ(askFrom(workstation, c.user, logInRequest(c.user, c.password)), "ACK") << "at its workstation";
            EXPECT_EQ(throttle.failuresCounted(c.user), seeded + delay + 1) << "one guess checked a delay";
        }
    }
}

// The slow-down's longest first delay on its clock, which the test holds,
// and a newcomer's longest wait as in CrowdLogInTest, with the shipped
// tables, so that hundreds of user IDs and addresses have counts of their
// own.
class NewcomersLogInTest : public LogInTest {
protected:
    void adjust(ServerSettings &s) override {
        LogInTest::adjust(s);
        s.logInFailDelayMs = static_cast<int>(LogInThrottle::kMaxDelay.count());
        s.logInLongestWaitMs = cv::wire::kReplyWaitMs * 9 / 10;
    }
    // A log-in from `from` as the client makes it: a connection turned away
    // "server busy" in place of its greeting is made again; the reply, or
    // what came in place of one ("<...>").
    std::string logInFrom(const std::string &from, const std::string &user, const std::string &password) {
        std::string reply;
        cv::test::waitUntil([&] {
            WireClient w;
            w.sourceAddress = from;
            if (!w.connect(port)) {
                reply = "<refused: " + w.refusal + ">";
                return w.refusal.rfind("ERR,\"706\"", 0) != 0;
            }
            reply = w.request(user, logInRequest(user, password));
            if (reply.empty()) reply = "<no reply>";
            return true;
        });
        return reply;
    }
};

// A password longer than any the site keeps: wrong, and refused without a
// key's derivation, so that hundreds of them cost the machine nothing.
const std::string kLongWrongPassword = "wrong-password";

// A crowd of newcomers at user IDs whose delays run, 300 of them at once,
// each asking again a second after its last ask: one address asking at 300
// user IDs, or hosts guessing each time from an address never used before,
// at another user ID or at the user's own.  The crowd holds the newcomers'
// places it may (per address, per user ID), and gets no check while the
// delays run (the slow-down's clock held); the user with the right
// password at an address it never used, at a user ID whose delay runs, is
// never told to come back nor told in the event log as a failed log-in.
// Where the crowd is at other user IDs or at one address, the user finds
// its place and is in once the delay is over.  Where the crowd guesses at
// its own user ID from fresh addresses, nothing tells the user from them:
// while they hold every place there, it is told that the server is busy.
TEST_F(NewcomersLogInTest, ACrowdOfNewcomersNeverHasTheUserToldToComeBack) {
    enum class Crowd { kOneAddressAtManyIds, kFreshAddressesAtAnotherId, kFreshAddressesAtItsId };
    const struct {
        const char *what;
        Crowd crowd;
        bool in;  // the user is in a delay on; else told busy at once
    } cases[] = {
        {"one address asking at 300 user IDs", Crowd::kOneAddressAtManyIds, true},
        {"300 hosts at another user ID, each guess from a fresh address", Crowd::kFreshAddressesAtAnotherId, true},
        {"300 hosts at the user's ID, each guess from a fresh address", Crowd::kFreshAddressesAtItsId, false},
    };
    constexpr int kCrowd = 300;
    // Often enough to take every place that comes free (a newcomer holds
    // one for its longest wait), and cheap.
    constexpr std::chrono::seconds kAskEvery{1};
    const std::string busy = "ERR,\"706\",\"" + std::string(cv::wire::kLogInsBusyText) + "\"";
    ThrottleClockHeld clock;
    cv::test::EventCapture events;
    const LogInThrottle &throttle = dispatcher->logInThrottle();
    int address = 0;
    auto fresh = [&] {
        ++address;
        return "127.0." + std::to_string(30 + address / 250) + "." + std::to_string(address % 250 + 1);
    };
    auto fail = [&](const std::string &from, const std::string &user) {
        ASSERT_EQ(askFrom(from, user, logInRequest(user, kLongWrongPassword)), kWrongPassword) << from << " " << user;
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        const auto &c = cases[k];
        SCOPED_TRACE(c.what);
        // What the cases before counted is forgotten.
        clock.moveOn(LogInThrottle::kForget);
        // A user ID's delay runs at every address but two once each of them
        // has failed there.
        auto runUp = [&](const std::string &user) {
            for (int i = 0; i < 2; ++i) fail(fresh(), user);
        };
        runUp(kClerk);
        std::vector<HostileHosts::Host> hosts;
        if (c.crowd == Crowd::kOneAddressAtManyIds) {
            // Each address fails at two of the IDs, each ID from two.
            std::vector<std::string> ids;
            for (int i = 0; i < kCrowd; ++i) ids.push_back("N" + std::to_string(k) + "X" + std::to_string(i));
            for (int i = 0; i < kCrowd; ++i) {
                const std::string from = fresh();
                fail(from, ids[static_cast<size_t>(i)]);
                fail(from, ids[static_cast<size_t>(i + 1) % ids.size()]);
            }
            const std::string asker = fresh();
            for (const std::string &id : ids)
                hosts.push_back({asker, 1, HostileHosts::Kind::kBusy, HostileHosts::wrongLogInRequest(id), kAskEvery});
        } else {
            const std::string user = c.crowd == Crowd::kFreshAddressesAtItsId ? kClerk : kAdmin;
            if (user != kClerk) runUp(user);
            hosts = HostileHosts::freshHosts("127." + std::to_string(60 + k) + ".0.1", kCrowd,
                                             HostileHosts::wrongLogInRequest(user), kAskEvery);
        }
        const int seeded = throttle.failuresCounted(kClerk);
        HostileHosts crowd(port, hosts);
        // Every host has been answered once or waits.
        ASSERT_TRUE(cv::test::waitUntil([&] {
            return crowd.hostsAnswered + static_cast<long>(throttle.newcomersWaiting()) >= kCrowd;
        })) << "the crowd never asked";
        EXPECT_EQ(throttle.failuresCounted(kClerk), seeded) << "a guess checked while the delay ran";
        const std::string user = fresh();
        auto logIn = std::async(std::launch::async, [&, user] { return logInFrom(user, kClerk, kClerkPassword); });
        if (c.in) {
            ASSERT_TRUE(cv::test::waitUntil([&] {
                return throttle.newcomersWaiting(kClerk) == 1 || logIn.wait_for(std::chrono::seconds(0)) ==
                                                                     std::future_status::ready;
            }));
            ASSERT_EQ(throttle.newcomersWaiting(kClerk), 1u) << "at a new address, told " << logIn.get();
            clock.moveOn(LogInThrottle::kMaxDelay);
            EXPECT_EQ(logIn.get(), "ACK") << "a delay on";
        } else {
            EXPECT_EQ(logIn.get(), busy);
        }
        for (const std::string &line : events.lines())
            EXPECT_FALSE(line.rfind("Failed log-in", 0) == 0 && (line + " ").find("from " + user + " ") != std::string::npos)
                << line;
    }
}

// With a short wait for a password check's turn.
class BusyChecksLogInTest : public LogInTest {
protected:
    void adjust(ServerSettings &s) override {
        LogInTest::adjust(s);
        s.logInCheckWaitMs = 200;
    }
};

// A log-in that finds no turn for its password check within its wait (every
// turn held here) is answered that the server is busy, in words of its own,
// not as a failed log-in: nothing of it is counted at the slow-down nor told
// in the event log, and it logs in once a turn is free.
TEST_F(BusyChecksLogInTest, ALogInThatFoundNoCheckTurnIsToldTheServerIsBusy) {
    cv::test::EventCapture events;
    std::vector<PasswordChecks::Turn> held;
    for (;;) {
        PasswordChecks::Turn t = dispatcher->passwordChecks().take(PasswordChecks::Standing::kWorkstation,
                                                                   PasswordChecks::Clock::now());
        if (!t.had()) break;
        held.push_back(std::move(t));
    }
    const std::string from = "127.0.0.31";
    for (int i = 0; i < LogInThrottle::kFreeFailures + 1; ++i)
        EXPECT_EQ(askFrom(from, kClerk, logInRequest(kClerk, kClerkPassword)),
                  "ERR,\"706\",\"Server busy: too many log-ins at once\"")
            << i;
    held.clear();
    EXPECT_EQ(askFrom(from, kClerk, logInRequest(kClerk, kClerkPassword)), "ACK");
    for (const std::string &line : events.lines()) EXPECT_EQ(line.find("Failed log-in"), std::string::npos) << line;
}

// A short longest wait at the slow-down, and a place for every log-in of a
// burst.
class BurstLogInTest : public LogInTest {
protected:
    void adjust(ServerSettings &s) override {
        LogInTest::adjust(s);
        s.logInLongestWaitMs = 300;
        s.maxConnections = 512;
        s.maxConnectionsPerPeer = 64;
    }
};

// 256 log-ins at once with the right passwords of five user IDs, from eight
// addresses: each waits for the checks of its user ID before its own, and
// one held up past the slow-down's longest wait is told that the server is
// busy, never that log-ins failed, nor told in the event log as a failed
// log-in.  Nothing of them is counted: each user logs in at once
// afterwards at a new address.
TEST_F(BurstLogInTest, RightPasswordsAreNeverToldOrTracedAsFailed) {
    cv::test::EventCapture events;
    const std::string busy = "ERR,\"706\",\"" + std::string(cv::wire::kLogInsBusyText) + "\"";
    const std::vector<FixtureUser> users(std::end(kFixtureUsers) - 5, std::end(kFixtureUsers));
    std::vector<std::future<std::string>> logIns;
    for (int i = 0; i < 256; ++i) {
        const FixtureUser &u = users[static_cast<size_t>(i) % users.size()];
        logIns.push_back(std::async(std::launch::async, [this, u, from = "127.0.19." + std::to_string(i % 8 + 1)] {
            return askFrom(from, u.id, logInRequest(u.id, u.password));
        }));
    }
    int in = 0;
    for (auto &l : logIns) {
        const std::string reply = l.get();
        in += reply == "ACK";
        EXPECT_TRUE(reply == "ACK" || reply == busy || reply.rfind("<refused: ", 0) == 0) << reply;
    }
    EXPECT_GT(in, 0);
    for (const std::string &line : events.lines()) EXPECT_EQ(line.find("Failed log-in"), std::string::npos) << line;
    for (const FixtureUser &u : users)
        EXPECT_EQ(askFrom("127.0.19.100", u.id, logInRequest(u.id, u.password)), "ACK") << u.id;
}

// Failed log-ins, wrong passwords and attempts refused by the slow-down
// alike, go to the event log per user ID and per address and minute: the
// first of each at once, the others as one line with their count once the
// minute has ended.  A user ID not on file is never named.
TEST_F(LogInTest, FailedLogInsAreCountedPerUserIdAndAddressAndMinute) {
    cv::test::ClockHeld clock(cv::LocalTime{2025, 3, 14, 9, 26, 0, 0, 5});
    cv::test::EventCapture events;
    auto failedLines = [&] {
        std::vector<std::string> out;
        for (const std::string &l : events.lines())
            if (l.rfind("Failed log-in", 0) == 0) out.push_back(l);
        return out;
    };
    const struct {
        int minute;
        const char *from, *user;
        int logIns;  // -1: the server stops
        std::vector<std::string> lines;  // written by this step
    } steps[] = {
        {26, "127.0.0.11", kAdmin, 3,
         {"Failed log-in at user ID ADMIN from 127.0.0.11", "Failed log-in from 127.0.0.11 at user ID ADMIN"}},
        {26, "127.0.0.12", kAdmin, 2, {"Failed log-in from 127.0.0.12 at user ID ADMIN"}},
        {26, "127.0.0.11", "NOSUCH", 2, {"Failed log-in at a user ID not on file from 127.0.0.11"}},
        {27, "127.0.0.11", kAdmin, 1,
         {"Failed log-in at a user ID not on file 1 more time in the minute 09:26 (the last from 127.0.0.11)",
          "Failed log-in at user ID ADMIN 4 more times in the minute 09:26 (the last from 127.0.0.12)",
          "Failed log-in from 127.0.0.11 4 more times in the minute 09:26 (the last at a user ID not on file)",
          "Failed log-in from 127.0.0.12 1 more time in the minute 09:26 (the last at user ID ADMIN)",
          "Failed log-in at user ID ADMIN from 127.0.0.11", "Failed log-in from 127.0.0.11 at user ID ADMIN"}},
        {27, "127.0.0.11", kAdmin, 2, {}},
        {27, "", "", -1,
         {"Failed log-in at user ID ADMIN 2 more times in the minute 09:27 (the last from 127.0.0.11)",
          "Failed log-in from 127.0.0.11 2 more times in the minute 09:27 (the last at user ID ADMIN)"}},
    };
    size_t seen = 0;
    for (const auto &st : steps) {
        clock.at.minute = st.minute;
        for (int i = 0; i < st.logIns; ++i) {
            const std::string reply = askFrom(st.from, st.user, logInRequest(st.user, "wrong1"));
            ASSERT_TRUE(reply == kWrongPassword || reply.rfind(kSlowed, 0) == 0) << reply;
        }
        // What the server does at its stop.
        if (st.logIns < 0) dispatcher->finish();
        const std::vector<std::string> lines = failedLines();
        EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(std::min(seen, lines.size())), lines.end()),
                  st.lines)
            << "09:" << st.minute << " " << st.from;
        seen = lines.size();
    }
    for (const std::string &line : events.lines()) EXPECT_EQ(line.find("NOSUCH"), std::string::npos) << line;
}

// A flood of addresses names at most FailedLogInLog::kNamedAddresses of
// them a minute; the others are counted as one.  Each at a user ID not on
// file of its own, so that no slow-down holds the flood up.
TEST_F(LogInTest, FailedLogInsNameABoundedNumberOfAddressesAMinute) {
    cv::test::ClockHeld clock(cv::LocalTime{2025, 3, 14, 9, 26, 0, 0, 5});
    cv::test::EventCapture events;
    const int addresses = static_cast<int>(FailedLogInLog::kNamedAddresses) + 6;
    for (int i = 0; i < addresses; ++i) {
        const std::string from = "127.0.14." + std::to_string(i + 1), user = "NOSUCH" + std::to_string(i);
        const std::string reply = askFrom(from, user, logInRequest(user, "wrong1"));
        ASSERT_TRUE(reply == kWrongPassword || reply.rfind(kSlowed, 0) == 0) << reply;
    }
    dispatcher->finish();
    int named = 0, others = 0;
    for (const std::string &l : events.lines()) {
        if (l.rfind("Failed log-in from 127.0.14.", 0) == 0) ++named;
        if (l.rfind("Failed log-in from other addresses", 0) == 0) ++others;
    }
    EXPECT_EQ(named, static_cast<int>(FailedLogInLog::kNamedAddresses));
    EXPECT_EQ(others, 2) << "its first line and its count";
}

// A user ID holding a NUL or another control character, in a log-in or in
// the frame's user field, is refused before the slow-down, the sessions and
// the library see it: it is counted at no user ID (the library would read
// "CLERK\0n" as "CLERK"), opens no session and writes no event-log line.
TEST_F(LogInTest, AUserIdWithAControlCharacterIsRefusedBeforeTheSlowDown) {
    using namespace std::string_literals;
    const struct {
        const char *what;
        std::string frameUser, request;
    } cases[] = {
        {"a NUL in a log-in's user ID", "CLERK", logInRequest("CLERK\0n"s, "nope")},
        {"a NUL in the template administrator's", "@Admin", logInRequest("@Admin\0x"s, kTemplatePassword)},
        {"a control character", "CLERK", logInRequest("CLE\x01RK", kClerkPassword)},
        {"a tab at the end", "CLERK", logInRequest("CLERK\t", kClerkPassword)},
        {"a DEL", "CLERK", logInRequest("CLERK\x7f", kClerkPassword)},
        {"a NUL in the frame's user field, a log-in", "CLERK\0n"s, logInRequest(kClerk, "nope")},
        {"a NUL in the frame's user field, a read", "CLERK\0"s, "PSS"},
        {"an escape in the frame's user field, the version", "\x1b", "VER"},
    };
    const std::string from = "127.0.0.9";
    cv::test::EventCapture events;
    for (const auto &c : cases)
        for (int i = 0; i < 10; ++i) EXPECT_EQ(askFrom(from, c.frameUser, c.request), kBadField) << c.what << " " << i;
    EXPECT_EQ(askFrom(from, kClerk, "PSS"), "ERR,\"824\",\"User not logged in\"") << "no session opened";
    for (const std::string &line : events.lines()) EXPECT_EQ(line.find("logged in"), std::string::npos) << line;
    EXPECT_EQ(askFrom(from, kClerk, logInRequest(kClerk, kClerkPassword)), "ACK") << "nothing counted";
}

// Every accepted "@Admin" log-in is counted in the activity log and in the
// event log alike: the first of each address and minute as a record (a
// line) of its own, the others of that minute as one with their count once
// the minute has ended, or when the server stops within it.  So whoever
// holds the template password cannot fill the month's activity log.
TEST_F(LogInTest, TemplateAdminLogInsAreCountedPerAddressAndMinute) {
    cv::test::ClockHeld clock(cv::LocalTime{2025, 3, 14, 9, 26, 0, 0, 5});
    cv::test::EventCapture events;
    auto logInLines = [&] {
        std::vector<std::string> out;
        for (const std::string &l : events.lines())
            if (l.find("logged in") != std::string::npos) out.push_back(l);
        return out;
    };
    // The texts of this month's "@Admin" log-in records (the library's
    // clock is the machine's), read as the administrator.
    ASSERT_EQ(logIn(kAdmin, kAdminPassword), "ACK");
    auto logInRecords = [&] {
        std::vector<std::string> out;
        for (const std::string &r : thisMonthsLog(kAdmin))
            if (r.size() >= 46 && r.substr(38, 4) == " 001" && r.compare(1, 10, "    @Admin") == 0)
                out.push_back(r.substr(45, r.size() - 46));
        return out;
    };
    const struct {
        int minute;
        const char *from;
        int logIns;  // -1: the server stops
        std::vector<std::string> lines, records;  // written by this step
    } steps[] = {
        {26, "127.0.0.1", 50, {"Template user @Admin logged in from 127.0.0.1"}, {"@Admin from 127.0.0.1"}},
        {26, "127.0.0.2", 20, {"Template user @Admin logged in from 127.0.0.2"}, {"@Admin from 127.0.0.2"}},
        {27, "127.0.0.1", 1,
         {"Template user @Admin logged in from 127.0.0.1 49 more times in the minute 09:26",
          "Template user @Admin logged in from 127.0.0.2 19 more times in the minute 09:26",
          "Template user @Admin logged in from 127.0.0.1"},
         {"@Admin from 127.0.0.1 49 more times in the minute 09:26",
          "@Admin from 127.0.0.2 19 more times in the minute 09:26", "@Admin from 127.0.0.1"}},
        {27, "127.0.0.1", 1, {}, {}},
        {27, "", -1,
         {"Template user @Admin logged in from 127.0.0.1 1 more time in the minute 09:27"},
         {"@Admin from 127.0.0.1 1 more time in the minute 09:27"}},
    };
    size_t seenLines = 0, seenRecords = logInRecords().size();
    auto since = [](const std::vector<std::string> &all, size_t seen) {
        return std::vector<std::string>(all.begin() + static_cast<long>(std::min(seen, all.size())), all.end());
    };
    for (const auto &st : steps) {
        clock.at.minute = st.minute;
        for (int i = 0; i < st.logIns; ++i)
            ASSERT_EQ(askFrom(st.from, kTemplateAdmin, logInRequest(kTemplateAdmin, kTemplatePassword)), "ACK");
        // What the server does at its stop, before the library closes.
        if (st.logIns < 0) dispatcher->finish();
        const std::vector<std::string> lines = logInLines(), records = logInRecords();
        EXPECT_EQ(since(lines, seenLines), st.lines) << "09:" << st.minute << " " << st.from;
        EXPECT_EQ(since(records, seenRecords), st.records) << "09:" << st.minute << " " << st.from;
        seenLines = lines.size();
        seenRecords = records.size();
    }
}

}  // namespace
