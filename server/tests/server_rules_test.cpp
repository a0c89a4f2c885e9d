// Sessions, log-in slowing, rights and print-field reading, without a
// network.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "server/print_fields.h"
#include "server/rights.h"
#include "server/sessions.h"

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

TEST(LogInThrottle, SlowsAfterRepeatedFailuresPerPeerAndUser) {
    LogInThrottle t(100ms);
    auto t0 = Clock::now();
    std::chrono::milliseconds expected[] = {0ms, 0ms, 100ms, 200ms, 400ms};
    for (auto e : expected) {
        EXPECT_EQ(t.delayFor("p", "U", t0), e);
        t.failed("p", "U", t0);
    }
    EXPECT_EQ(t.delayFor("q", "V", t0), 0ms);
    EXPECT_EQ(t.delayFor("q", "U", t0), 800ms) << "the user ID is slowed from every peer";
    EXPECT_EQ(t.delayFor("p", "V", t0), 800ms) << "the peer is slowed at every user ID";
    for (int i = 0; i < 40; ++i) t.failed("p", "U", t0);
    EXPECT_EQ(t.delayFor("p", "U", t0), LogInThrottle::kMaxDelay);
    EXPECT_EQ(t.delayFor("p", "U", t0 + LogInThrottle::kForget), 0ms);
    // Guesses from one peer at one account are cleared by that account's log-in.
    for (int i = 0; i < 3; ++i) t.failed("r", "W", t0);
    t.succeeded("r", "W");
    EXPECT_EQ(t.delayFor("r", "W", t0), 0ms);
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

// Guesses sent in parallel are checked no sooner than the same guesses sent
// one after the other, each when the one before was answered: by any time,
// the parallel sender has had at most as many passwords checked.
TEST(LogInThrottle, ParallelGuessesQueueLikeSequentialOnes) {
    struct Case {
        const char *what;
        std::function<std::string(int)> peer, user;
    } cases[] = {
        {"one peer at one user ID", [](int) { return "p"; }, [](int) { return "U"; }},
        {"many peers at one user ID", [](int i) { return "p" + std::to_string(i); }, [](int) { return "U"; }},
        {"one peer at many user IDs", [](int) { return "p"; }, [](int i) { return "U" + std::to_string(i); }},
    };
    constexpr int kGuesses = 12;
    for (const Case &c : cases) {
        const auto t0 = Clock::now();
        LogInThrottle sequential(500ms), parallel(500ms);
        std::vector<Clock::time_point> sequentialTurns, parallelTurns;
        Clock::time_point now = t0;
        for (int i = 0; i < kGuesses; ++i) {
            LogInThrottle::Attempt a = sequential.admit(c.peer(i), c.user(i), now);
            ASSERT_TRUE(a.admitted()) << c.what << ": a single waiting attempt is never turned away";
            sequentialTurns.push_back(a.turn());
            now = a.turn();
            a.failed(now);
        }
        std::vector<LogInThrottle::Attempt> waiting;
        int refused = 0;
        for (int i = 0; i < kGuesses; ++i) {
            waiting.push_back(parallel.admit(c.peer(i), c.user(i), t0));
            if (waiting.back().admitted())
                parallelTurns.push_back(waiting.back().turn());
            else
                ++refused;
        }
        EXPECT_GT(refused, 0) << c.what << ": turns beyond the bound are refused at once";
        for (const Clock::time_point &by : sequentialTurns) {
            auto checkedBy = [&](const std::vector<Clock::time_point> &turns) {
                return std::count_if(turns.begin(), turns.end(), [&](auto t) { return t <= by; });
            };
            EXPECT_LE(checkedBy(parallelTurns), checkedBy(sequentialTurns)) << c.what;
        }
        for (const Clock::time_point &turn : parallelTurns)
            EXPECT_LE(turn - t0, LogInThrottle::kMaxTurnAhead) << c.what;
    }
}

// An answered attempt leaves the queue: a success forgets the failures, and
// an attempt that ends unanswered counts as failed.
TEST(LogInThrottle, AttemptsAreCountedUntilAnswered) {
    LogInThrottle t(100ms);
    const auto t0 = Clock::now();
    {
        LogInThrottle::Attempt first = t.admit("p", "U", t0), second = t.admit("p", "U", t0);
        EXPECT_EQ(t.delayFor("p", "U", t0), 100ms) << "two waiting attempts count as two failures";
        first.succeeded();
        second.succeeded();
    }
    EXPECT_EQ(t.delayFor("p", "U", t0), 0ms);
    { LogInThrottle::Attempt dropped = t.admit("p", "U", t0); }
    { LogInThrottle::Attempt dropped = t.admit("p", "U", t0); }
    EXPECT_EQ(t.delayFor("p", "U", t0), 100ms) << "attempts that ended unanswered failed";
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
