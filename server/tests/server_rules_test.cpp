// Sessions, log-in slowing, rights and print-field reading, without a
// network.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/dispatcher.h"
#include "server/password_checks.h"
#include "server/print_fields.h"
#include "server/rights.h"
#include "server/sessions.h"
#include "testsupport/throttle_clock_held.h"
#include "testsupport/wait.h"

using namespace cv::server;
using namespace std::chrono_literals;

namespace {

TEST(SessionTable, BoundToPeerAndExpiring) {
    SessionTable t(60s, true);
    auto t0 = Clock::now();
    t.logIn("ANNA", "10.0.0.1", t0);
    EXPECT_TRUE(t.active("ANNA", "10.0.0.1", t0 + 30s));
    EXPECT_FALSE(t.active("ANNA", "10.0.0.2", t0 + 30s));
    EXPECT_FALSE(t.active("BERT", "10.0.0.1", t0 + 30s));
    // Each request restarts the time-out.
    EXPECT_TRUE(t.active("ANNA", "10.0.0.1", t0 + 80s));
    EXPECT_FALSE(t.active("ANNA", "10.0.0.1", t0 + 141s));
    EXPECT_EQ(t.size(), 0u);
}

TEST(SessionTable, LogOutEndsOnlyWhatItNames) {
    SessionTable t(60s, true);
    t.logIn("ANNA", "10.0.0.1");
    t.logIn("ANNA", "10.0.0.2");
    t.logIn("ANNAB", "10.0.0.1");
    t.logOut("ANNA", "10.0.0.1");
    EXPECT_FALSE(t.active("ANNA", "10.0.0.1"));
    EXPECT_TRUE(t.active("ANNA", "10.0.0.2"));
    t.logOutEverywhere("ANNA");
    EXPECT_FALSE(t.active("ANNA", "10.0.0.2"));
    EXPECT_TRUE(t.active("ANNAB", "10.0.0.1"));
}

TEST(SessionTable, WithoutPeerBindingAnyPeerCounts) {
    SessionTable t(60s, false);
    t.logIn("ANNA", "10.0.0.1");
    EXPECT_TRUE(t.active("ANNA", "10.0.0.9"));
}

TEST(SessionTable, ReadsOfEndedSessionsAreHandedBack) {
    SessionTable t(60s, true);
    auto t0 = Clock::now();
    t.logIn("ANNA", "10.0.0.1", t0);
    t.logIn("BERT", "10.0.0.1", t0);
    EXPECT_FALSE(t.addRead("CARL", "10.0.0.1", 7)) << "no session";
    ASSERT_TRUE(t.addRead("ANNA", "10.0.0.1", 1));
    ASSERT_TRUE(t.addRead("ANNA", "10.0.0.1", 2));
    ASSERT_TRUE(t.addRead("BERT", "10.0.0.1", 3));
    EXPECT_FALSE(t.ownsRead("ANNA", "10.0.0.2", 1));
    EXPECT_FALSE(t.ownsRead("BERT", "10.0.0.1", 1));
    EXPECT_EQ(t.readCount("ANNA", "10.0.0.1"), 2u);
    EXPECT_TRUE(t.takeOrphanReads().empty());
    // The time-out ends ANNA's session; log-out ends BERT's.
    t.active("BERT", "10.0.0.1", t0 + 50s);
    EXPECT_FALSE(t.active("ANNA", "10.0.0.1", t0 + 70s));
    EXPECT_EQ(t.takeOrphanReads(), (std::vector<int32_t>{1, 2}));
    t.logOut("BERT", "10.0.0.1");
    EXPECT_EQ(t.takeOrphanReads(), (std::vector<int32_t>{3}));
    EXPECT_TRUE(t.takeOrphanReads().empty());
}

// A user is handed out for giving up its place in the library's table
// once its last session has timed out -- not while another of its sessions
// lives, not after it has logged in again, and only once.
TEST(SessionTable, UsersWhoseLastSessionTimedOutAreHandedOut) {
    SessionTable t(60s, true);
    auto t0 = Clock::now();
    t.logIn("ANNA", "10.0.0.1", t0);
    t.logIn("BERT", "10.0.0.1", t0);
    t.logIn("BERT", "10.0.0.2", t0 + 40s);
    t.logIn("CARL", "10.0.0.1", t0);
    EXPECT_TRUE(t.takeTimedOut(t0 + 30s).empty());
    EXPECT_TRUE(t.holds("ANNA", "10.0.0.1", t0 + 59s));
    EXPECT_FALSE(t.holds("ANNA", "10.0.0.1", t0 + 60s));
    // A request of CARL's after his time-out finds it.
    EXPECT_FALSE(t.active("CARL", "10.0.0.1", t0 + 61s));
    EXPECT_TRUE(t.timedOutWaiting());
    // BERT's other session lives on.
    EXPECT_EQ(t.takeTimedOut(t0 + 61s), (std::vector<std::string>{"ANNA", "CARL"}));
    EXPECT_FALSE(t.timedOutWaiting());
    EXPECT_TRUE(t.takeTimedOut(t0 + 62s).empty());
    EXPECT_EQ(t.takeTimedOut(t0 + 101s), std::vector<std::string>{"BERT"});
    // Timed out, then logged in again before anyone looked: the place stays.
    t.logIn("DORA", "10.0.0.1", t0 + 110s);
    EXPECT_FALSE(t.active("DORA", "10.0.0.1", t0 + 200s));
    t.logIn("DORA", "10.0.0.1", t0 + 201s);
    EXPECT_TRUE(t.takeTimedOut(t0 + 202s).empty());
}

// Sessions end by time-out in the order of their last request, whatever
// the order they logged in: at each moment exactly those unused for the
// time-out (60 s here) have ended, and the users whose last session they
// were are handed out, each once.  Times are seconds after t0 by the
// server's clock.
TEST(SessionTable, TimedOutSessionsEndInTheOrderOfTheirLastRequest) {
    struct Step {
        enum Kind { kLogIn, kRequest, kLogOut, kExpire } kind;
        int at;  // seconds
        std::string user, peer;
        std::vector<std::string> handedOut = {};  // kExpire: the users handed out then
    };
    const struct {
        const char *what;
        bool bindToPeer;
        std::vector<Step> steps;
        size_t open;  // sessions open at the end
    } cases[] = {
        {"none due yet",
         true,
         {{Step::kLogIn, 0, "ANNA", "p1"}, {Step::kLogIn, 10, "BERT", "p1"}, {Step::kExpire, 59, "", ""}},
         2},
        {"due at the time-out exactly, and only that one",
         true,
         {{Step::kLogIn, 0, "ANNA", "p1"}, {Step::kLogIn, 10, "BERT", "p1"}, {Step::kExpire, 60, "", "", {"ANNA"}}},
         1},
        {"a request puts a session behind those used since",
         true,
         {{Step::kLogIn, 0, "ANNA", "p1"},
          {Step::kLogIn, 10, "BERT", "p1"},
          {Step::kRequest, 30, "ANNA", "p1"},
          {Step::kExpire, 70, "", "", {"BERT"}},
          {Step::kExpire, 89, "", ""},
          {Step::kExpire, 90, "", "", {"ANNA"}}},
         0},
        {"a log-in again starts the time anew",
         true,
         {{Step::kLogIn, 0, "ANNA", "p1"}, {Step::kLogIn, 50, "ANNA", "p1"}, {Step::kExpire, 100, "", ""}},
         1},
        {"logged in after another's time-out: that one ends first",
         true,
         {{Step::kLogIn, 0, "ANNA", "p1"}, {Step::kLogIn, 65, "BERT", "p1"}, {Step::kExpire, 65, "", "", {"ANNA"}}},
         1},
        {"logged out: gone, never handed out",
         true,
         {{Step::kLogIn, 0, "ANNA", "p1"}, {Step::kLogOut, 5, "ANNA", "p1"}, {Step::kExpire, 100, "", ""}},
         0},
        {"a request found timed out ends its session; its user handed out once",
         true,
         {{Step::kLogIn, 0, "ANNA", "p1"},
          {Step::kLogIn, 30, "BERT", "p1"},
          {Step::kRequest, 61, "ANNA", "p1"},
          {Step::kExpire, 61, "", "", {"ANNA"}},
          {Step::kExpire, 62, "", ""}},
         1},
        {"one user at two peers: handed out once its last session ends",
         true,
         {{Step::kLogIn, 0, "ANNA", "p1"},
          {Step::kLogIn, 30, "ANNA", "p2"},
          {Step::kExpire, 60, "", ""},
          {Step::kExpire, 90, "", "", {"ANNA"}}},
         0},
        {"several due at once, logged in in another order",
         true,
         {{Step::kLogIn, 20, "CARL", "p1"},
          {Step::kLogIn, 0, "ANNA", "p1"},
          {Step::kLogIn, 40, "DORA", "p1"},
          {Step::kLogIn, 10, "BERT", "p1"},
          {Step::kExpire, 80, "", "", {"ANNA", "BERT", "CARL"}}},
         1},
        {"without peer binding a request from anywhere keeps the one session",
         false,
         {{Step::kLogIn, 0, "ANNA", "p1"},
          {Step::kRequest, 50, "ANNA", "p2"},
          {Step::kExpire, 100, "", ""},
          {Step::kExpire, 110, "", "", {"ANNA"}}},
         0},
    };
    for (const auto &c : cases) {
        SessionTable t(60s, c.bindToPeer);
        const Clock::time_point t0 = Clock::now();
        for (const Step &step : c.steps) {
            const Clock::time_point at = t0 + std::chrono::seconds(step.at);
            switch (step.kind) {
            case Step::kLogIn: t.logIn(step.user, step.peer, at); break;
            case Step::kRequest: t.active(step.user, step.peer, at); break;
            case Step::kLogOut: t.logOut(step.user, step.peer); break;
            case Step::kExpire:
                EXPECT_EQ(t.takeTimedOut(at), step.handedOut) << c.what << ", at " << step.at << " s";
                break;
            }
        }
        EXPECT_EQ(t.size(), c.open) << c.what;
    }
}

TEST(LogInThrottle, SlowsAfterRepeatedFailuresPerPeerAndUser) {
    LogInThrottle t(100ms);
    auto t0 = Clock::now();
    std::chrono::milliseconds expected[] = {0ms, 0ms, 100ms, 200ms, 400ms};
    for (auto e : expected) {
        EXPECT_EQ(t.delayFor("p", "U", t0), e);
        t.failed("p", "U", t0);
    }
    EXPECT_EQ(t.delayFor("q", "V", t0), 0ms);
    EXPECT_EQ(t.delayFor("q", "U", t0), 0ms) << "one peer's guesses count as one at the user ID elsewhere";
    t.failed("x", "U", t0);
    EXPECT_EQ(t.delayFor("q", "U", t0), 100ms) << "guesses from several peers slow the user ID at every peer";
    EXPECT_EQ(t.delayFor("p", "V", t0), 800ms) << "the peer is slowed at every user ID";
    for (int i = 0; i < 40; ++i) t.failed("p", "U", t0);
    EXPECT_EQ(t.delayFor("p", "U", t0), LogInThrottle::kMaxDelay);
    EXPECT_EQ(t.delayFor("p", "U", t0 + LogInThrottle::kForget), 0ms);
    // Guesses from one peer at one account are cleared by that account's log-in.
    for (int i = 0; i < 3; ++i) t.failed("r", "W", t0);
    t.succeeded("r", "W");
    EXPECT_EQ(t.delayFor("r", "W", t0), 0ms);
}

// The wait a refused log-in names is its turn, in whole seconds rounded up,
// never "0".
TEST(LogInThrottle, ARefusedLogInNamesTheWaitInSeconds) {
    const auto now = Clock::now();
    const struct {
        std::chrono::milliseconds untilTurn;
        const char *text;
    } cases[] = {
        {0ms, "Too many failed log-ins just now; try again in 1 second"},
        {999ms, "Too many failed log-ins just now; try again in 1 second"},
        {1001ms, "Too many failed log-ins just now; try again in 2 seconds"},
        {LogInThrottle::kMaxDelay, "Too many failed log-ins just now; try again in 8 seconds"},
    };
    for (const auto &c : cases) {
        const Reply r = logInSlowedDown(now + c.untilTurn, now);
        EXPECT_EQ(r.code, kLogInFailed);
        EXPECT_EQ(r.text, c.text) << c.untilTurn.count();
    }
}

TEST(LogInThrottle, AnotherAccountsLogInClearsNothing) {
    LogInThrottle t(100ms);
    auto t0 = Clock::now();
    for (int i = 0; i < 3; ++i) t.failed("p", "VICTIM", t0);
    t.succeeded("p", "OWN");
    EXPECT_EQ(t.delayFor("p", "VICTIM", t0), 200ms);
    EXPECT_EQ(t.delayFor("p", "OTHER", t0), 200ms);
    // Guesses spread over several peers still slow the account.
    for (const char *peer : {"a", "b", "c"}) t.failed(peer, "SPREAD", t0);
    EXPECT_EQ(t.delayFor("d", "SPREAD", t0), 200ms);
    // A peer that failed at two user IDs keeps its count when one succeeds.
    t.failed("m", "ONE", t0);
    t.failed("m", "TWO", t0);
    t.failed("m", "TWO", t0);
    t.succeeded("m", "TWO");
    EXPECT_EQ(t.delayFor("m", "THREE", t0), 200ms);
}

// Guesses sent in parallel are checked no sooner than the same guesses
// sent one after the other: the free ones are checked, and every other is
// answered as it would be after the free ones failed: told to come back
// once the delay is over, or, from an address that has not failed at the
// user ID, a newcomer there, waiting for the delay's end (which the
// slow-down's clock, held, never reaches) until the longest wait, then told
// the server is busy.
TEST(LogInThrottle, ParallelGuessesGainNothingOverSequentialOnes) {
    struct Case {
        const char *what;
        std::function<std::string(int)> peer, user;
        bool newcomers;
    } cases[] = {
        {"one peer at one user ID", [](int) { return "p"; }, [](int) { return "U"; }, false},
        {"many peers at one user ID", [](int i) { return "p" + std::to_string(i); }, [](int) { return "U"; }, true},
        {"one peer at many user IDs", [](int) { return "p"; }, [](int i) { return "U" + std::to_string(i); }, false},
    };
    constexpr int kGuesses = 7;
    cv::test::ThrottleClockHeld clock;
    for (const Case &c : cases) {
        LogInThrottle t(LogInThrottle::kMaxDelay, 300ms);
        std::atomic<int> checked{0}, checking{0}, mostChecking{0}, busy{0};
        std::vector<Clock::time_point> turns;
        std::mutex m;
        std::vector<std::thread> guessers;
        for (int i = 0; i < kGuesses; ++i)
            guessers.emplace_back([&, i] {
                LogInThrottle::Attempt a = t.admit(c.peer(i), c.user(i));
                if (a.busy()) ++busy;
                if (!a.admitted()) {
                    std::lock_guard<std::mutex> lock(m);
                    if (!a.busy()) turns.push_back(a.turn());
                    return;
                }
                ++checked;
                int now = ++checking;
                for (int most = mostChecking; now > most && !mostChecking.compare_exchange_weak(most, now);) {
                }
                --checking;
                a.failed(clock.now());
            });
        for (std::thread &g : guessers) g.join();
        EXPECT_EQ(checked.load(), LogInThrottle::kFreeFailures) << c.what;
        EXPECT_LE(mostChecking.load(), LogInThrottle::kFreeFailures) << c.what;
        EXPECT_EQ(busy.load(), c.newcomers ? kGuesses - LogInThrottle::kFreeFailures : 0) << c.what;
        // Told to come back once the delay after the last failure is over.
        for (Clock::time_point turn : turns) EXPECT_EQ(turn, clock.now() + LogInThrottle::kMaxDelay) << c.what;
    }
}

// The slow-down's cases, each from a fresh throttle: which attempt is
// checked at once, which is answered at once with the end of its delay,
// and which, a newcomer at the user ID, waits for that end and is checked
// then.  Failures are dated on the slow-down's clock, held, so that no
// machine's speed moves an answer.
TEST(LogInThrottle, WhoIsCheckedAndWhoIsToldToComeBack) {
    const auto d = LogInThrottle::kMaxDelay;
    struct Failure {
        const char *peer, *user;
        Clock::duration ago;
    };
    enum Answer { kChecked, kToldToComeBack, kCheckedAtTheDelaysEnd };
    struct Case {
        const char *what;
        std::vector<std::pair<const char *, const char *>> succeeded;  // (peer, user) logged in before
        std::vector<Failure> failures;
        const char *peer, *user;
        Answer answer;
        Clock::duration ago;  // not checked at once: the delay's end is d after the failure this long ago
        Clock::duration loggedInAgo = 20min;  // the log-ins of `succeeded`
    } cases[] = {
        {"nothing counted", {}, {}, "a", "U", kChecked, {}},
        {"one failure at the address and one at the user ID", {}, {{"a", "X", 0s}, {"b", "U", 0s}}, "a", "U", kChecked,
         {}},
        {"the address's free failures used just now", {}, {{"a", "X", 0s}, {"a", "Y", 0s}}, "a", "U", kToldToComeBack,
         0s},
        {"the user ID's, from other addresses", {}, {{"b", "U", 1s}, {"c", "U", 0s}}, "a", "U",
         kCheckedAtTheDelaysEnd, 0s},
        {"the user ID's, and one failure of the address at another ID", {},
         {{"a", "X", 2s}, {"b", "U", 1s}, {"c", "U", 0s}}, "a", "U", kCheckedAtTheDelaysEnd, 0s},
        {"the user ID's, one of them the address's own", {}, {{"a", "U", 1s}, {"c", "U", 0s}}, "a", "U",
         kToldToComeBack, 0s},
        {"the user ID's, and one failure of the address at it and at another ID", {},
         {{"a", "X", 2s}, {"a", "U", 1s}, {"c", "U", 0s}}, "a", "U", kToldToComeBack, 0s},
        {"the delay over", {}, {{"b", "U", 9s}, {"c", "U", 9s}}, "a", "U", kChecked, {}},
        {"the count forgotten", {}, {{"a", "U", 11min}, {"a", "U", 11min}, {"a", "U", 11min}}, "a", "U", kChecked,
         {}},
        {"at the user's workstation, guessed at from elsewhere", {{"a", "U"}},
         {{"b", "U", 0s}, {"c", "U", 0s}, {"d", "U", 0s}}, "a", "U", kChecked, {}},
        {"at the user's workstation, its own failures", {{"a", "U"}}, {{"a", "X", 0s}, {"a", "Y", 0s}}, "a", "U",
         kToldToComeBack, 0s},
        {"a workstation of another user ID", {{"a", "V"}}, {{"b", "U", 0s}, {"c", "U", 0s}}, "a", "U",
         kCheckedAtTheDelaysEnd, 0s},
        {"a new address at a user guessed at", {{"a", "U"}}, {{"b", "U", 0s}, {"c", "U", 0s}}, "e", "U",
         kCheckedAtTheDelaysEnd, 0s},
        {"a new address at a user guessed at from one address", {},
         {{"b", "U", 16s}, {"b", "U", 8s}, {"b", "U", 0s}}, "e", "U", kChecked, {}},
        {"that address itself", {}, {{"b", "U", 16s}, {"b", "U", 8s}, {"b", "U", 0s}}, "b", "U", kToldToComeBack, 0s},
        {"a new address, one address guessing and another's one guess", {},
         {{"c", "U", 9s}, {"b", "U", 16s}, {"b", "U", 8s}, {"b", "U", 0s}}, "e", "U", kCheckedAtTheDelaysEnd, 0s},
        {"at a workstation of the user that lapsed unused", {{"a", "U"}}, {{"b", "U", 0s}, {"c", "U", 0s}}, "a", "U",
         kCheckedAtTheDelaysEnd, 0s, Workstations::kDefaultLapse + 1h},
    };
    cv::test::ThrottleClockHeld clock;
    for (const Case &c : cases) {
        LogInThrottle t(d);
        const Clock::time_point now = clock.now();
        for (const auto &[peer, user] : c.succeeded) t.succeeded(peer, user, now - c.loggedInAgo);
        for (const Failure &f : c.failures) t.failed(f.peer, f.user, now - f.ago);
        auto attempt = std::async(std::launch::async, [&] { return t.admit(c.peer, c.user); });
        if (c.answer == kCheckedAtTheDelaysEnd) {
            ASSERT_TRUE(cv::test::waitUntil([&] { return t.newcomersWaiting() == 1; })) << c.what;
            clock.moveOn(now - c.ago + d - clock.now());
        }
        LogInThrottle::Attempt a = attempt.get();
        EXPECT_EQ(a.admitted(), c.answer != kToldToComeBack) << c.what;
        EXPECT_FALSE(a.busy()) << c.what;
        EXPECT_EQ(a.turn(), c.answer == kChecked ? now : now - c.ago + d) << c.what;
        if (a.admitted()) a.succeeded();
    }
}

// Log-ins at this machine of users with no password here (told 708) could
// not have succeeded whatever their password: they slow nobody, not even
// the next operator at the same workstation, and make it nobody's either.
TEST(LogInThrottle, AnAttemptThatGuessedNothingCountsForNothing) {
    LogInThrottle t(1000ms);
    for (const char *user : {"SUPER", "FULLFACE", "ADMIN"}) {
        LogInThrottle::Attempt a = t.admit("127.0.0.1", user);
        ASSERT_TRUE(a.admitted()) << user;
        a.guessedNothing();
    }
    EXPECT_TRUE(t.admit("127.0.0.1", "CLERK").admitted());
    EXPECT_EQ(t.delayFor("127.0.0.1", "SUPER"), 0ms);
    EXPECT_FALSE(t.isWorkstation("127.0.0.1", "SUPER"));
}

// Log-ins that succeed wait only for each other's checks, never for a
// delay: a site's workstations logging in together as one user.
TEST(LogInThrottle, ParallelSuccessesAreNotSlowed) {
    LogInThrottle t(1000ms);
    std::vector<std::thread> workstations;
    std::atomic<int> slowed{0}, refused{0};
    for (int i = 0; i < 16; ++i)
        workstations.emplace_back([&] {
            LogInThrottle::Attempt a = t.admit("127.0.0.1", "SUPER");
            if (!a.admitted()) ++refused;
            if (a.turn() > Clock::now()) ++slowed;
            a.succeeded();
        });
    for (std::thread &w : workstations) w.join();
    EXPECT_EQ(refused.load(), 0);
    EXPECT_EQ(slowed.load(), 0);
    EXPECT_EQ(t.delayFor("127.0.0.1", "SUPER"), 0ms);
}

// An attempt behind checks whose failure would slow it waits for them, but
// never beyond the longest wait: one still waiting then, behind a check of
// its user ID or address under way, or a newcomer at the user ID waiting
// for a delay that has not ended (the slow-down's clock held), is told the
// server is busy, and nothing of it is counted.  Attempts elsewhere are
// not held up.
TEST(LogInThrottle, AnAttemptStillWaitingAtTheLongestWaitIsToldTheServerIsBusy) {
    const struct {
        const char *what;
        std::vector<std::pair<const char *, const char *>> failures, checking;  // (peer, user)
        const char *peer, *user;
    } cases[] = {
        {"behind a check at its user ID", {{"p", "U"}}, {{"p", "U"}}, "q", "U"},
        {"behind a check at its address", {{"p", "U"}}, {{"p", "U"}}, "p", "V"},
        {"a newcomer waiting for the user ID's delay", {{"p", "U"}, {"r", "U"}}, {}, "q", "U"},
    };
    cv::test::ThrottleClockHeld clock;
    for (const auto &c : cases) {
        LogInThrottle t(LogInThrottle::kMaxDelay, 300ms);
        for (const auto &[peer, user] : c.failures) t.failed(peer, user);
        std::vector<LogInThrottle::Attempt> held;
        for (const auto &[peer, user] : c.checking) {
            held.push_back(t.admit(peer, user));
            ASSERT_TRUE(held.back().admitted()) << c.what << ": one failure leaves one free";
        }
        const auto delay = t.delayFor(c.peer, c.user);
        const Clock::time_point before = Clock::now();
        LogInThrottle::Attempt behind = t.admit(c.peer, c.user);
        EXPECT_FALSE(behind.admitted()) << c.what;
        EXPECT_TRUE(behind.busy()) << c.what;
        EXPECT_GE(Clock::now() - before, 300ms) << c.what;
        EXPECT_TRUE(t.admit("s", "W").admitted()) << c.what << ": others are not held up";
        EXPECT_EQ(t.delayFor(c.peer, c.user), delay) << c.what << ": nothing counted";
        for (LogInThrottle::Attempt &a : held) a.succeeded();
    }
}

// An attempt waiting, behind a check under way or for a delay as a
// newcomer, whose client goes (or whose server stops and shuts its
// connection) ends its wait then, told the server is busy, long before its
// longest wait.
TEST(LogInThrottle, AWaitEndsWhenItsClientHasGone) {
    const struct {
        const char *what;
        bool behindACheck;
        bool serverStops;  // its side of the connection shut, not the client's closed
    } cases[] = {{"behind a check at its user ID", true, false},
                 {"a newcomer waiting for the user ID's delay", false, false},
                 {"a newcomer when the server stops", false, true}};
    cv::test::ThrottleClockHeld clock;
    for (const auto &c : cases) {
        LogInThrottle t(LogInThrottle::kMaxDelay, 10min);
        t.failed("p", "U");
        std::optional<LogInThrottle::Attempt> held;
        if (c.behindACheck)
            held.emplace(t.admit("p", "U"));
        else
            t.failed("r", "U");
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        LogInThrottle::Waiting w;
        w.connection = ends[0];
        auto attempt = std::async(std::launch::async, [&] { return t.admit("q", "U", w); });
        ASSERT_TRUE(cv::test::waitUntil([&] { return t.attemptsWaiting() == 1; })) << c.what;
        if (c.serverStops)
            shutdown(ends[0], SHUT_RDWR);
        else
            close(ends[1]);
        LogInThrottle::Attempt a = attempt.get();
        EXPECT_FALSE(a.admitted()) << c.what;
        EXPECT_TRUE(a.busy()) << c.what;
        if (held) held->succeeded();
        close(ends[0]);
        if (c.serverStops) close(ends[1]);
    }
}

// Newcomers at user IDs whose delays run, from addresses that never failed
// there, as many as may wait: at one ID, from one address (one host asking
// at many IDs), and in all; and at an ID with a failure, behind a check
// under way there.  Each waits for its turn; one more is told at once that
// the server is busy, never to come back (it may be the user with the
// right password); a newcomer elsewhere still finds a place.  Once the
// delays are over (the check answered) each waiting one is checked in its
// turn.
TEST(LogInThrottle, NewcomersWaitingAreBoundedPerUserIdPerAddressAndInAll) {
    using Place = std::pair<std::string, std::string>;  // (address, user ID)
    auto spread = [](size_t n, size_t ids, size_t addresses) {
        std::vector<Place> out;
        for (size_t i = 0; i < n; ++i)
            out.push_back({"n" + std::to_string(i % addresses), "U" + std::to_string(i % ids)});
        return out;
    };
    const struct {
        const char *what;
        std::vector<Place> waiting;
        Place oneMore, elsewhere;
        bool behindACheck = false;  // at U0, with a failure there and a check under way
    } cases[] = {
        {"at one user ID", spread(LogInThrottle::kNewcomersPerUser, 1, LogInThrottle::kNewcomersPerUser),
         {"m", "U0"}, {"m", "U1"}},
        {"at one user ID, behind a check", spread(LogInThrottle::kNewcomersPerUser, 1, LogInThrottle::kNewcomersPerUser),
         {"m", "U0"}, {"m", "U1"}, true},
        {"from one address", spread(LogInThrottle::kNewcomersPerAddress, LogInThrottle::kNewcomersPerAddress, 1),
         {"n0", "U300"}, {"m", "U0"}},
        {"in all",
         spread(LogInThrottle::kNewcomersWaiting, LogInThrottle::kNewcomersWaiting / LogInThrottle::kNewcomersPerUser,
                LogInThrottle::kNewcomersWaiting / LogInThrottle::kNewcomersPerAddress),
         {"m", "U300"}, {}},
    };
    cv::test::ThrottleClockHeld clock;
    for (const auto &c : cases) {
        // A wait no machine's start of the newcomers outlasts.
        LogInThrottle t(LogInThrottle::kMaxDelay, 10min);
        auto runUp = [&](const std::string &user) {
            for (const char *peer : {"g1", "g2"}) t.failed(peer, user);
        };
        std::optional<LogInThrottle::Attempt> checking;
        if (c.behindACheck) {
            t.failed("g1", "U0");
            checking.emplace(t.admit("g2", "U0"));
            ASSERT_TRUE(checking->admitted()) << c.what;
        }
        for (const auto &[peer, user] : c.waiting)
            if (!c.behindACheck) runUp(user);
        for (const Place *place : {&c.oneMore, &c.elsewhere})
            if (!place->second.empty() && (!c.behindACheck || place->second != "U0")) runUp(place->second);
        std::atomic<int> checked{0};
        std::vector<std::thread> newcomers;
        for (const auto &[peer, user] : c.waiting)
            newcomers.emplace_back([&, peer, user] {
                LogInThrottle::Attempt a = t.admit(peer, user);
                if (!a.admitted()) return;
                ++checked;
                a.succeeded();
            });
        EXPECT_TRUE(cv::test::waitUntil([&] { return t.newcomersWaiting() == c.waiting.size(); })) << c.what;
        auto more = std::async(std::launch::async, [&] { return t.admit(c.oneMore.first, c.oneMore.second); });
        EXPECT_TRUE(cv::test::waitUntil([&] {
            return more.wait_for(0s) == std::future_status::ready || t.newcomersWaiting() > c.waiting.size();
        })) << c.what;
        EXPECT_EQ(t.newcomersWaiting(), c.waiting.size()) << c.what << ": one more waits";
        std::optional<std::future<LogInThrottle::Attempt>> elsewhere;
        if (!c.elsewhere.first.empty()) {
            elsewhere.emplace(std::async(std::launch::async, [&] { return t.admit(c.elsewhere.first, c.elsewhere.second); }));
            EXPECT_TRUE(cv::test::waitUntil([&] { return t.newcomersWaiting() == c.waiting.size() + 1; })) << c.what;
        }
        clock.moveOn(LogInThrottle::kMaxDelay);
        if (checking) checking->succeeded();
        for (std::thread &n : newcomers) n.join();
        EXPECT_EQ(checked.load(), static_cast<int>(c.waiting.size())) << c.what;
        LogInThrottle::Attempt refused = more.get();
        EXPECT_FALSE(refused.admitted()) << c.what << ": one more";
        EXPECT_TRUE(refused.busy()) << c.what << ": one more, told to come back";
        if (elsewhere) {
            LogInThrottle::Attempt in = elsewhere->get();
            EXPECT_TRUE(in.admitted()) << c.what << ": elsewhere";
            in.succeeded();
        }
    }
}

// Each user ID keeps the addresses that failed at it, within one budget for
// all; once it is spent, a user ID whose failing address finds no room
// there keeps none, and every address is a newcomer at it: a log-in there
// waits for the user ID's delay rather than being told to come back, as
// it may be the user's with the right password, from a new address or from
// one that failed there.
TEST(LogInThrottle, WhereTheFailedAddressesFindNoRoomNoAttemptIsToldToComeBack) {
    const struct {
        const char *what, *peer;
    } cases[] = {{"a new address", "n"}, {"an address that failed there", "g1"}};
    cv::test::ThrottleClockHeld clock;
    LogInThrottle t(LogInThrottle::kMaxDelay, 10min);
    for (size_t i = 0; i < LogInThrottle::kFailedFromKept; ++i) t.failed("f" + std::to_string(i), "F");
    t.failed("g1", "U");
    int guesser = 0;
    for (const auto &c : cases) {
        // The user ID's delay runs, from addresses of its own each time.
        for (int i = 0; i < 2; ++i) t.failed("h" + std::to_string(++guesser), "U");
        auto attempt = std::async(std::launch::async, [&] { return t.admit(c.peer, "U"); });
        ASSERT_TRUE(cv::test::waitUntil([&] {
            return t.newcomersWaiting("U") == 1 || attempt.wait_for(0s) == std::future_status::ready;
        })) << c.what;
        EXPECT_EQ(t.newcomersWaiting("U"), 1u) << c.what;
        clock.moveOn(LogInThrottle::kMaxDelay);
        LogInThrottle::Attempt a = attempt.get();
        EXPECT_TRUE(a.admitted()) << c.what << (a.busy() ? ": told the server is busy" : ": told to come back");
        a.succeeded();
    }
}

// Hosts that have failed at a user ID, 2, 9 or 20 of them, and a newcomer
// waiting for the delay they ran up, delay after delay on the slow-down's
// clock: when the clock reaches the delay's end, every host tries at once,
// and the newcomer is checked first, with the right password; the hosts get
// one check between them.
TEST(LogInThrottle, ANewcomerIsCheckedAheadOfACrowdOfGuessersAtTheDelaysEnd) {
    constexpr int kDelays = 3;
    cv::test::ThrottleClockHeld clock;
    for (int hosts : {2, 9, 20}) {
        SCOPED_TRACE(std::to_string(hosts) + " hosts");
        LogInThrottle t(LogInThrottle::kMaxDelay);
        for (int i = 0; i < hosts; ++i) t.failed("g" + std::to_string(i), "U");
        for (int delay = 0; delay < kDelays; ++delay) {
            auto newcomer =
                std::async(std::launch::async, [&t, from = "new" + std::to_string(delay)] { return t.admit(from, "U"); });
            ASSERT_TRUE(cv::test::waitUntil([&] { return t.newcomersWaiting() == 1; }));
            for (int i = 0; i < hosts; ++i)
                EXPECT_FALSE(t.admit("g" + std::to_string(i), "U").admitted()) << "before the delay's end";
            clock.moveOn(LogInThrottle::kMaxDelay);
            std::atomic<bool> newcomerChecked{false};
            std::atomic<int> checked{0}, beforeTheNewcomer{0};
            std::vector<std::thread> guessers;
            for (int i = 0; i < hosts; ++i)
                guessers.emplace_back([&, i] {
                    LogInThrottle::Attempt a = t.admit("g" + std::to_string(i), "U");
                    if (!a.admitted()) return;
                    ++checked;
                    if (!newcomerChecked) ++beforeTheNewcomer;
                    a.failed(clock.now());
                });
            LogInThrottle::Attempt in = newcomer.get();
            EXPECT_TRUE(in.admitted()) << "delay " << delay;
            newcomerChecked = true;
            in.succeeded();
            for (std::thread &g : guessers) g.join();
            EXPECT_EQ(beforeTheNewcomer.load(), 0) << "delay " << delay;
            EXPECT_EQ(checked.load(), 1) << "delay " << delay;
        }
    }
}

// An attempt that ends unanswered counts as failed; a success forgets the
// failures.
TEST(LogInThrottle, AttemptsCountWhenTheyEnd) {
    LogInThrottle t(100ms);
    { LogInThrottle::Attempt dropped = t.admit("p", "U"); }
    { LogInThrottle::Attempt dropped = t.admit("p", "U"); }
    EXPECT_EQ(t.delayFor("p", "U"), 100ms) << "attempts that ended unanswered failed";
    t.succeeded("p", "U");
    EXPECT_EQ(t.delayFor("p", "U"), 0ms);
    EXPECT_TRUE(t.isWorkstation("p", "U"));
}

// Failures of `each` at fresh user IDs from fresh addresses, 3 times the
// table's bound of each, dated one after the other from `from` on; the
// date of the last.
Clock::time_point flood(LogInThrottle &t, int each, Clock::time_point from) {
    const int keys = static_cast<int>(3 * LogInThrottle::kRemembered);
    Clock::time_point at = from;
    for (int i = 0; i < keys; ++i) {
        at = from + std::chrono::microseconds(i);
        for (int k = 0; k < each; ++k) t.failed("f" + std::to_string(i), "F" + std::to_string(i), at);
    }
    return at;
}

// No flood of other keys, however much fresher its failures, lowers the
// delay owed at a user ID or an address under attack, whether its delay
// runs or is due at its next failure; keys the tables have no room for
// are slowed together (the rest).  The probes owe a short delay of their
// own, so only the count under attack can owe the longest.
TEST(LogInThrottle, NoFloodLowersTheDelayOwedUnderAttack) {
    const struct {
        const char *what;
        int failuresEach;            // of the flood's keys
        Clock::duration floodAfter;  // from the last failure under attack to the flood
        bool restSlowed;             // a new address at a new user ID is slowed
    } cases[] = {
        {"a flood of keys with a free failure each", 1, 1ms, false},
        {"a flood of keys owing a delay each", LogInThrottle::kFreeFailures, 1ms, true},
        {"the same once the attack's delay has run", LogInThrottle::kFreeFailures, LogInThrottle::kMaxDelay + 1s,
         true},
        {"a flood of keys at the longest delay each", 6, 1ms, true},
    };
    for (const auto &c : cases) {
        LogInThrottle t(1s);
        const Clock::time_point t0 = Clock::now();
        for (int i = 0; i < 5; ++i) t.failed("g" + std::to_string(i), "ADMIN", t0);
        for (int i = 0; i < 5; ++i) t.failed("attacker", "A" + std::to_string(i), t0);
        for (int i = 0; i < LogInThrottle::kFreeFailures; ++i) {
            t.failed("probe", "Q" + std::to_string(i), t0);
            t.failed("q" + std::to_string(i), "PROBE", t0);
        }
        ASSERT_EQ(t.delayFor("probe", "ADMIN", t0), LogInThrottle::kMaxDelay) << c.what;
        ASSERT_EQ(t.delayFor("probe", "PROBE", t0), 1s) << c.what;
        const Clock::time_point after = flood(t, c.failuresEach, t0 + c.floodAfter);
        EXPECT_EQ(t.delayFor("probe", "ADMIN", after), LogInThrottle::kMaxDelay) << c.what << ": the user ID";
        EXPECT_EQ(t.delayFor("attacker", "PROBE", after), LogInThrottle::kMaxDelay) << c.what << ": the address";
        EXPECT_EQ(t.delayFor("new", "NEW", after) > 0ms, c.restSlowed) << c.what;
    }
}

// Once the tables are full of counts owing delays, who is slowed by the
// rest's count and who is not.  Each case from a fresh throttle.
TEST(LogInThrottle, WhoTheRestSlows) {
    const struct {
        const char *what;
        const char *peer, *user;
        bool slowed;
        bool successInRest = false;  // another new address and user ID logged in after the flood
    } cases[] = {
        {"a new address at a new user ID", "new", "NEW", true},
        {"a new address at a user ID with a workstation", "new", "U", true},
        {"a workstation at its own user ID", "w", "U", false},
        {"a workstation of another user ID", "w", "NEW", true},
        {"after a success of a key in the rest", "new", "NEW", true, true},
    };
    for (const auto &c : cases) {
        LogInThrottle t(1s);
        const Clock::time_point t0 = Clock::now();
        t.succeeded("w", "U", t0);
        const Clock::time_point after = flood(t, LogInThrottle::kFreeFailures, t0);
        if (c.successInRest) t.succeeded("new2", "NEW2", after);
        EXPECT_EQ(t.delayFor(c.peer, c.user, after) > 0ms, c.slowed) << c.what;
    }
    // Checked at once, whatever the rest owes.
    LogInThrottle t(LogInThrottle::kMaxDelay);
    t.succeeded("w", "U");
    flood(t, LogInThrottle::kFreeFailures, Clock::now());
    LogInThrottle::Attempt a = t.admit("w", "U");
    EXPECT_TRUE(a.admitted()) << "a workstation among a flood";
    a.succeeded();
}

// A flood of fresh user IDs from fresh addresses, each owing a delay, fills
// both tables; the site's users are let in at addresses new to them within
// the delay their own ID and address owe, whatever the flood.  ADMIN,
// CLERK and SUPER are on file.  Each case from a fresh throttle.
TEST(LogInThrottle, TheSitesUsersAmongAFloodOfFreshIds) {
    struct Failure {
        const char *peer, *user;
    };
    const struct {
        const char *what;
        std::vector<Failure> before;  // failures before the flood
        const char *peer, *user;
        std::chrono::milliseconds delay;  // owed by the attempt after the flood
    } cases[] = {
        {"a user on file at a new address", {}, "new", "ADMIN", 0ms},
        {"another user on file at another new address", {}, "new2", "CLERK", 0ms},
        {"a user on file guessed at from elsewhere", {{"g1", "SUPER"}, {"g2", "SUPER"}, {"g3", "SUPER"}}, "new",
         "SUPER", 2s},
        {"a user on file at an address that guessed", {{"bad", "X1"}, {"bad", "X2"}, {"bad", "X3"}}, "bad", "ADMIN",
         2s},
        {"a user ID not on file at a new address", {}, "new", "NOBODY", LogInThrottle::kMaxDelay},
    };
    for (const auto &c : cases) {
        LogInThrottle t(1s, LogInThrottle::kLongestWait, [](const std::string &user) {
            return user == "ADMIN" || user == "CLERK" || user == "SUPER";
        });
        const Clock::time_point t0 = Clock::now();
        for (const auto &f : c.before) t.failed(f.peer, f.user, t0);
        const Clock::time_point after = flood(t, LogInThrottle::kFreeFailures, t0);
        EXPECT_EQ(t.delayFor(c.peer, c.user, after), c.delay) << c.what;
    }
    // Checked at once, and its failure slows no one but where it was made.
    LogInThrottle t(LogInThrottle::kMaxDelay, LogInThrottle::kLongestWait,
                    [](const std::string &user) { return user == "ADMIN"; });
    flood(t, LogInThrottle::kFreeFailures, Clock::now());
    LogInThrottle::Attempt a = t.admit("new", "ADMIN");
    ASSERT_TRUE(a.admitted()) << "a user on file at a new address among a flood";
    EXPECT_TRUE(a.userOnFile());
    EXPECT_FALSE(a.peerCounted()) << "the address is in the rest";
    a.succeeded();
}

// What the owner's successful log-in clears: the failures made from its
// own address, never those from elsewhere, so that an owner who logs in
// often hands guessers no fresh tries.  Each case from a fresh throttle;
// U's count is read from a new address.
TEST(LogInThrottle, TheOwnersLogInClearsOnlyTheFailuresOfItsOwnAddress) {
    struct Failure {
        const char *peer, *user;
    };
    const struct {
        const char *what;
        std::vector<Failure> failures;
        const char *loggedInFrom;
        std::chrono::milliseconds left;  // U's delay after the log-in
    } cases[] = {
        {"guesses from elsewhere, the owner at its workstation",
         {{"g1", "U"}, {"g2", "U"}, {"g3", "U"}, {"g4", "U"}, {"g5", "U"}}, "w", 8s},
        {"guesses from elsewhere, the owner at an address that guessed",
         {{"g1", "U"}, {"g2", "U"}, {"g3", "U"}, {"g4", "U"}, {"g5", "U"}}, "g1", 4s},
        {"the owner's own mistakes", {{"w", "U"}, {"w", "U"}, {"w", "U"}}, "w", 0ms},
        {"the owner's mistakes among guesses",
         {{"w", "U"}, {"w", "U"}, {"g1", "U"}, {"g2", "U"}, {"g3", "U"}}, "w", 2s},
        {"an owner's address that failed at another ID too",
         {{"w", "U"}, {"w", "X"}, {"w", "U"}, {"g1", "U"}, {"g2", "U"}}, "w", 2s},
    };
    for (const auto &c : cases) {
        LogInThrottle t(1s);
        const Clock::time_point t0 = Clock::now();
        for (const auto &f : c.failures) t.failed(f.peer, f.user, t0);
        t.succeeded(c.loggedInFrom, "U", t0);
        EXPECT_EQ(t.delayFor("new", "U", t0), c.left) << c.what;
    }
}

// A user's workstations are bounded: the longest without a log-in go.
TEST(LogInThrottle, AUsersWorkstationsAreBounded) {
    LogInThrottle t(100ms);
    const Clock::time_point t0 = Clock::now();
    const int logins = static_cast<int>(Workstations::kPerUser) + 10;
    for (int i = 0; i < logins; ++i) t.succeeded("w" + std::to_string(i), "U", t0 + std::chrono::milliseconds(i));
    EXPECT_FALSE(t.isWorkstation("w0", "U"));
    EXPECT_TRUE(t.isWorkstation("w" + std::to_string(logins - 1), "U"));
}

// Whose password check runs next when the checks running are at their
// bound, and who is told to come back: each log-in arrives while one check
// runs (atOnce 1) and waits for the checks before it.
TEST(PasswordChecks, WhoseCheckRunsNext) {
    using S = PasswordChecks::Standing;
    const struct {
        const char *what;
        size_t maxWaiting;
        std::vector<S> arrivals;
        std::vector<int> order;         // the arrivals checked, in order
        std::vector<int> toldToComeBack;  // the others
    } cases[] = {
        {"one standing: first come, first checked", 8, {S::kOther, S::kOther, S::kOther}, {0, 1, 2}, {}},
        {"workstations, then users on file, then the others", 8,
         {S::kOther, S::kOnFile, S::kWorkstation, S::kOther, S::kOnFile}, {2, 1, 4, 0, 3}, {}},
        {"a full queue: the newest of a lower standing gives way", 2, {S::kOther, S::kOther, S::kOnFile}, {2, 0}, {1}},
        {"a full queue of no lower standing: the newcomer comes back", 2, {S::kOnFile, S::kOther, S::kOther},
         {0, 1}, {2}},
    };
    for (const auto &c : cases) {
        PasswordChecks checks(1, c.maxWaiting);
        std::optional<PasswordChecks::Turn> running(checks.take(S::kWorkstation, Clock::now()));
        ASSERT_TRUE(running->had()) << c.what;
        std::mutex m;
        std::vector<int> order, back;
        std::vector<std::thread> logIns;
        for (size_t i = 0; i < c.arrivals.size(); ++i) {
            logIns.emplace_back([&, i] {
                PasswordChecks::Turn turn = checks.take(c.arrivals[i], Clock::now() + 1h);
                std::lock_guard<std::mutex> lock(m);
                (turn.had() ? order : back).push_back(static_cast<int>(i));
            });
            // In line (or told to come back) before the next arrives.
            ASSERT_TRUE(cv::test::waitUntil([&] {
                std::lock_guard<std::mutex> lock(m);
                return checks.waiting() + back.size() == i + 1;
            })) << c.what;
        }
        running.reset();
        for (std::thread &t : logIns) t.join();
        std::sort(back.begin(), back.end());
        EXPECT_EQ(order, c.order) << c.what;
        EXPECT_EQ(back, c.toldToComeBack) << c.what;
        EXPECT_EQ(checks.running(), 0) << c.what;
    }
    // A wait that reaches its deadline is told to come back.
    PasswordChecks checks(1);
    PasswordChecks::Turn running = checks.take(S::kOther, Clock::now());
    EXPECT_FALSE(checks.take(S::kWorkstation, Clock::now() + 10ms).had());
    EXPECT_EQ(checks.waiting(), 0u);
}

// The log-ins use the cores the workstations leave idle: with no logged-in
// workstation's request under way idleAtOnce checks run at once (4 here),
// one fewer for each request under way, never fewer than atOnce (2); and a
// log-in waiting at that bound gets its turn once the requests are
// answered.
TEST(PasswordChecks, LogInsUseTheCoresTheWorkstationsLeaveIdle) {
    using S = PasswordChecks::Standing;
    const struct {
        int requests;  // under way
        int atOnce;    // checks that may run
    } cases[] = {{0, 4}, {1, 3}, {2, 2}, {5, 2}};
    for (const auto &c : cases) {
        PasswordChecks checks(2, PasswordChecks::kMaxWaiting, 4);
        std::vector<PasswordChecks::Serving> requests;
        for (int i = 0; i < c.requests; ++i) requests.push_back(checks.serving());
        std::vector<PasswordChecks::Turn> turns;
        // A deadline now: a turn had at once, or none.
        for (int i = 0; i <= 4; ++i) {
            PasswordChecks::Turn t = checks.take(S::kOnFile, Clock::now());
            if (t.had()) turns.push_back(std::move(t));
        }
        EXPECT_EQ(checks.running(), c.atOnce) << c.requests << " requests under way";
        if (c.atOnce == 4) continue;
        std::thread waiting([&] {
            PasswordChecks::Turn t = checks.take(S::kOnFile, Clock::now() + cv::test::kGenerousWait);
            EXPECT_TRUE(t.had()) << c.requests << " requests under way";
        });
        ASSERT_TRUE(cv::test::waitUntil([&] { return checks.waiting() == 1; }));
        requests.clear();
        waiting.join();
        EXPECT_EQ(checks.waiting(), 0u);
    }
}

TEST(Rights, OnlyZeroAllows) {
    struct Case {
        std::string rights;
        int position;
        bool allowed;
    } cases[] = {
        {"0", 1, true},   {"1", 1, false}, {"", 1, false},   {"01", 2, false},
        {"10", 2, true},  {"0", 2, false}, {"0", 0, false},  {"X", 1, false},
        {std::string(127, '0'), 127, true}, {std::string(127, '0'), 128, false},
    };
    for (const Case &c : cases) EXPECT_EQ(rightAllowed(c.rights, c.position), c.allowed) << c.rights << c.position;
}

TEST(Rights, LevelsAndAdministrators) {
    EXPECT_EQ(templateForLevel("1"), std::optional<std::string>("@User"));
    EXPECT_EQ(templateForLevel("2"), std::optional<std::string>("@Super"));
    EXPECT_EQ(templateForLevel("3"), std::optional<std::string>("@Admin"));
    EXPECT_EQ(templateForLevel("0"), std::nullopt);
    EXPECT_TRUE(isAdministrator("ANNA", "3"));
    EXPECT_TRUE(isAdministrator("@Admin", "0"));
    EXPECT_FALSE(isAdministrator("@admin", "0"));
    EXPECT_FALSE(isAdministrator("ANNA", "2"));
    EXPECT_EQ(defaultTemplateRights("@Admin"), std::string(127, '0'));
    EXPECT_EQ(defaultTemplateRights("@User"), std::string(127, '1'));
    EXPECT_EQ(tableRight("facility"), std::optional<int>(right::kFacilityInfo));
    EXPECT_EQ(tableRight("AltPCode"), std::nullopt);
}

TEST(FieldReader, FillsOrRefuses) {
    // The intended-recipient label: PortNmbr, Patient, IDNmbr, Hospital,
    // BDate, CDate, ProductCode (0..6), IrradiatedFlag, LeukoRedFlag,
    // OtherProd, BloodRelCode, DonTypeCode, NmbrOfLbls.
    const cv::wire::VerbFields &pir = *cv::wire::verbFields("PIR");
    std::vector<std::string> f = {"12", "abc", "abcd", "", "", "", "7", "T", "F", "", "", "", ""};
    FieldReader r(pir, f);
    EXPECT_EQ(r.u16("PortNmbr"), 12);
    EXPECT_EQ(r.u16("NmbrOfLbls"), 1) << "no label count means one label";
    EXPECT_TRUE(r.flag("IrradiatedFlag"));
    EXPECT_FALSE(r.flag("LeukoRedFlag"));
    char small[4];
    r.text("Patient", small);
    EXPECT_EQ(std::string(small, 3), "abc");
    r.text("IDNmbr", small);  // exactly the size: kept without NUL
    EXPECT_EQ(std::string(small, 4), "abcd");
    EXPECT_TRUE(r.ok());
    struct Bad {
        std::vector<std::string> fields;
        std::function<void(FieldReader &)> read;
    } bad[] = {
        {{"12", "", "", "", "", "", "", "x"}, [](FieldReader &r) { r.flag("IrradiatedFlag"); }},
        {{"99999"}, [](FieldReader &r) { r.u16("PortNmbr"); }},
        {{"12", "", "", "", "", "", "", "", "", "", "", "", "-1"}, [](FieldReader &r) { r.u16("NmbrOfLbls"); }},
        {{""}, [](FieldReader &r) { r.u16("PortNmbr"); }},
        {f,
         [](FieldReader &r) {
             char two[2];
             r.text("Patient", two);
         }},
        {f, [](FieldReader &r) { r.number("ProductCode"); }},
        {f, [](FieldReader &r) { r.number("NoSuchField"); }},
    };
    for (auto &b : bad) {
        FieldReader r2(pir, b.fields);
        b.read(r2);
        EXPECT_FALSE(r2.ok());
    }
}

}  // namespace
