// The placement policy's cases (server/placement.h), one table per question
// the listener asks, each brought about by the events the listener tells
// it; the real server with such hosts is in server_test.cpp
// (HostileHostsTest, QueueTest, KeptPlacesTest).
#include "server/placement.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace cv::server;
using namespace std::chrono_literals;

namespace {

using Clock = PlacementPolicy::Clock;
using Room = PlacementPolicy::Room;
// The shipped caps: 64 places, 32 an address.
constexpr int kPlaces = 64, kPerAddress = 32;

// What its last connection that ended was.
enum class Last { kNothing, kOfUse, kOfNoUse };
struct Address {
    std::string name;
    int holds = 0;    // places held
    int waiting = 0;  // connections waiting, after those of the addresses before it
    Last last = Last::kNothing;
};

// Tells a policy the events that bring it to `addresses`, in their order:
// each address's last connection ended, then its places taken (placed
// where a connection may wait, else taken back as a log-in answered takes
// its place back, beyond the caps), then its connections waiting.
void bring(PlacementPolicy &p, const std::vector<Address> &addresses) {
    for (const Address &a : addresses)
        if (a.last != Last::kNothing) p.ended(a.name, a.last == Last::kOfUse);
    for (const Address &a : addresses)
        for (int i = 0; i < a.holds; ++i)
            if (auto t = p.arrive(a.name)) {
                p.place(*t);
            } else {
                p.retake(a.name);
            }
    for (const Address &a : addresses)
        for (int i = 0; i < a.waiting; ++i) EXPECT_TRUE(p.arrive(a.name)) << a.name;
}

// Two addresses that hold `places` between them, then `more`.
std::vector<Address> busyWith(int places, std::vector<Address> more = {}) {
    std::vector<Address> out{{"f1", std::min(places, kPerAddress)}, {"f2", places - std::min(places, kPerAddress)}};
    out.insert(out.end(), more.begin(), more.end());
    return out;
}

TEST(PlacementPolicyTest, FairShareIsTheCapDividedAmongTheAddressesWanting) {
    std::vector<Address> seventyTwo;
    for (int i = 0; i < 72; ++i) seventyTwo.push_back({"h" + std::to_string(i), 1});
    struct Case {
        const char *what;
        std::vector<Address> addresses;
        int share;
    } cases[] = {
        {"no address", {}, 64},
        {"two busy addresses", {{"a", 32}, {"b", 32}}, 32},
        {"two busy addresses and a workstation waiting", {{"a", 32}, {"b", 32}, {"w", 0, 1, Last::kOfUse}}, 22},
        {"an address that has left counts not", {{"a", 32}, {"gone", 0, 0, Last::kOfUse}}, 64},
        {"more addresses than places", seventyTwo, 1},
    };
    for (const Case &c : cases) {
        PlacementPolicy p(kPlaces, kPerAddress);
        bring(p, c.addresses);
        EXPECT_EQ(p.fairShare(), c.share) << c.what;
    }
}

TEST(PlacementPolicyTest, AnAddressGetsNoMoreThanItsOwnCap) {
    struct Case {
        int holds, waiting;
        bool refused;
    } cases[] = {
        {0, 0, false},
        {31, 0, false},
        {31, 1, true},  // its waiting connection counts
        {32, 0, true},
    };
    for (const Case &c : cases) {
        PlacementPolicy p(kPlaces, kPerAddress);
        bring(p, {{"a", c.holds, c.waiting}});
        EXPECT_EQ(!p.arrive("a"), c.refused) << c.holds << " held, " << c.waiting << " waiting";
    }
}

// The room the first waiting connection finds, by its address's standing
// and the places held in all.
TEST(PlacementPolicyTest, PlacesGoToAddressesOfUseAndTheLastAreKept) {
    struct Case {
        const char *what;
        int held;
        Last last;  // of the waiting address
        Room room;
    } cases[] = {
        {"of use, places free", 10, Last::kOfUse, Room::kFree},
        {"of use, at the cap", 64, Last::kOfUse, Room::kMakeRoom},
        {"of use, in the kept places", 63, Last::kOfUse, Room::kFree},
        {"new, places free", 59, Last::kNothing, Room::kFree},
        {"new, the places kept for workstations: room made as at the cap", 60, Last::kNothing, Room::kMakeRoom},
        {"new, the last free place", 63, Last::kNothing, Room::kMakeRoom},
        {"new, at the cap", 64, Last::kNothing, Room::kMakeRoom},
        {"of no use, below the kept places", 55, Last::kOfNoUse, Room::kFree},
        {"of no use, the kept places", 56, Last::kOfNoUse, Room::kKept},
        {"of no use, at the cap", 64, Last::kOfNoUse, Room::kKept},
    };
    for (const Case &c : cases) {
        PlacementPolicy p(kPlaces, kPerAddress);
        bring(p, busyWith(c.held, {{"x", 0, 1, c.last}}));
        ASSERT_EQ(p.held(), c.held) << c.what;
        const auto next = p.next();
        ASSERT_TRUE(next) << c.what;
        EXPECT_EQ(next->address, "x") << c.what;
        EXPECT_EQ(next->room, c.room) << c.what;
        EXPECT_EQ(next->ofUse, c.last == Last::kOfUse) << c.what;
    }
}

// The order in which the waiting get places: by standing (of use, new, of
// no use), then the address holding and waiting for the fewest, then the
// connection waiting longest.
TEST(PlacementPolicyTest, TheWaitingArePlacedWorkstationsFirst) {
    struct Case {
        const char *what;
        std::vector<Address> waiting;  // arriving in this order, one connection each unless said
        std::vector<std::string> placed;
    } cases[] = {
        {"a workstation before an address new to the server that came first",
         {{"new", 0, 1}, {"ws", 0, 1, Last::kOfUse}},
         {"ws", "new"}},
        {"new before of no use",
         {{"useless", 0, 1, Last::kOfNoUse}, {"new", 0, 1}},
         {"new", "useless"}},
        {"every standing, the first come last",
         {{"useless", 0, 1, Last::kOfNoUse}, {"new", 0, 1}, {"ws", 0, 1, Last::kOfUse}},
         {"ws", "new", "useless"}},
        {"one standing: the address holding and waiting for the fewest, then the first come",
         {{"a", 0, 2}, {"b", 0, 1}, {"c", 0, 1}},
         {"b", "c", "a", "a"}},
        {"a workstation holding many after one holding none, both before the new",
         {{"new", 0, 1}, {"ws1", 30, 1, Last::kOfUse}, {"ws2", 0, 1, Last::kOfUse}},
         {"ws2", "ws1", "new"}},
    };
    for (const Case &c : cases) {
        PlacementPolicy p(kPlaces, kPerAddress);
        int others = 0;
        for (const Address &a : c.waiting) others += a.holds;
        // Places held short of any kept, so that every one waiting gets one.
        bring(p, busyWith(48 - others, c.waiting));
        std::vector<std::string> placed;
        for (size_t i = 0; i < c.placed.size(); ++i) {
            const auto next = p.next();
            ASSERT_TRUE(next) << c.what;
            ASSERT_EQ(next->room, Room::kFree) << c.what;
            placed.emplace_back(next->address);
            p.place(next->ticket);
        }
        EXPECT_EQ(placed, c.placed) << c.what;
        EXPECT_FALSE(p.next()) << c.what;
    }
}

// What an address's last connection was is remembered while it has none:
// however many addresses of no use come and go, a workstation is never
// taken for new; the one whose last ended longest ago is forgotten first.
TEST(PlacementPolicyTest, AWorkstationIsRememberedWhateverACrowdOfNoUseDoes) {
    struct Case {
        const char *what;
        size_t ofUseAfter;    // addresses of use ending after the workstation's last
        size_t ofNoUseAfter;  // addresses of no use ending after it
        bool remembered;
    } cases[] = {
        {"a crowd of no use twice the memory", 0, 2 * PlacementPolicy::kOutcomesKept, true},
        {"as many workstations after it as are remembered, less one", PlacementPolicy::kOutcomesKept - 1, 0, true},
        {"as many workstations after it as are remembered", PlacementPolicy::kOutcomesKept, 0, false},
    };
    for (const Case &c : cases) {
        PlacementPolicy p(kPlaces, kPerAddress);
        p.ended("ws", true);
        for (size_t i = 0; i < c.ofNoUseAfter; ++i) p.ended("x" + std::to_string(i), false);
        for (size_t i = 0; i < c.ofUseAfter; ++i) p.ended("w" + std::to_string(i), true);
        bring(p, busyWith(kPlaces, {{"new", 0, 1}, {"ws", 0, 1}}));
        p.release("f1");
        EXPECT_EQ(p.next()->address, c.remembered ? "ws" : "new") << c.what;
    }
    // A connection's end tells its address's standing anew.
    PlacementPolicy p(kPlaces, kPerAddress);
    p.ended("ws", true);
    p.ended("ws", false);
    bring(p, busyWith(kPlaces, {{"ws", 0, 1}, {"new", 0, 1}}));
    p.release("f1");
    EXPECT_EQ(p.next()->address, "new");
}

// At the cap, when the first waiting may have no room made for it: the
// first waiting connection whose address would, with it, hold no more than
// its share.
TEST(PlacementPolicyTest, RoomMayBeMadeForOneFurtherBackWithinItsShare) {
    struct Case {
        const char *what;
        std::vector<Address> addresses;
        std::optional<std::string> withinShare;
    } cases[] = {
        {"the first is within its share",
         {{"a", 32}, {"b", 32}, {"w", 0, 1, Last::kOfUse}},
         "w"},
        {"the first is over its share: the next within it",
         {{"a", 31, 1, Last::kOfUse}, {"b", 32}, {"c", 0, 2}, {"d", 1, 0, Last::kOfUse}},
         "c"},
        {"none within its share",
         {{"a", 31, 1, Last::kOfUse}, {"b", 31, 1}, {"c", 2}},
         std::nullopt},
        {"the only one within its share finds the places kept",
         {{"a", 31, 1, Last::kOfUse}, {"b", 31}, {"c", 2}, {"x", 0, 1, Last::kOfNoUse}},
         std::nullopt},
    };
    for (const Case &c : cases) {
        PlacementPolicy p(kPlaces, kPerAddress);
        bring(p, c.addresses);
        const auto next = p.nextWithinShare();
        EXPECT_EQ(next ? std::optional<std::string>(std::string(next->address)) : std::nullopt, c.withinShare)
            << c.what;
    }
}

// Which connections between two requests give their place up to a new one,
// in which order.
TEST(PlacementPolicyTest, RoomIsMadeFromTheAddressOverItsShareAtOnce) {
    const Clock::time_point now = Clock::now();
    const auto busy = now - 300ms;      // between two requests 300 ms apart
    const auto settled = now - 1500ms;  // past the grace
    using Stage = PlacementPolicy::Candidate::Stage;
    constexpr Stage kNew = Stage::kNotGreeted, kFresh = Stage::kBeforeRequests, kAnswered = Stage::kBetweenRequests;
    struct Connection {
        const char *address;
        Stage stage;
        Clock::time_point quietSince;
        bool requestArrived = false;  // its bytes in the system's buffer, unread
    };
    // 100 idle hosts, i1 to i100, want the 64 places (a share of one
    // each): i1 to i64 hold one, the rest wait; w holds two.
    const std::vector<Address> idleCrowd = [] {
        std::vector<Address> m{{"w", 2}};
        for (int i = 1; i <= 100; ++i) m.push_back({"i" + std::to_string(i), i <= 64 ? 1 : 0, i <= 64 ? 0 : 1});
        return m;
    }();
    struct Case {
        const char *what;
        std::vector<Address> addresses;
        std::vector<Connection> connections;
        const char *forAddress;
        std::vector<size_t> order;
    } cases[] = {
        {"a workstation beside two busy addresses: the one holding the most, at once",
         {{"a", 31}, {"b", 33}, {"w", 0, 1}},
         {{"a", kAnswered, busy}, {"b", kAnswered, busy}, {"b", kAnswered, now - 200ms}},
         "w",
         {1, 2, 0}},
        {"a busy address for itself: over its share with the new one, so only settled ones",
         {{"a", 31, 1}, {"b", 32}, {"w", 1}},
         {{"b", kAnswered, busy}, {"w", kAnswered, now - 100ms}},
         "a",
         {}},
        {"a connection given its place but not greeted keeps it",
         {{"a", 32}, {"b", 32}, {"w", 0, 1}},
         {{"a", kNew, now}, {"b", kAnswered, busy}},
         "w",
         {1}},
        {"none over its share: the quietest past the grace, the address holding more than the new one's would first",
         {{"a", 3}, {"b", 1}, {"c", 1}, {"w", 1, 1}},
         {{"b", kAnswered, now - 5s}, {"a", kAnswered, settled}, {"c", kAnswered, now - 3s}, {"a", kAnswered, busy}},
         "w",
         {1, 0, 2}},
        {"over its share before settled ones of others",
         {{"a", 40}, {"b", 20}, {"w", 4, 1}},
         {{"b", kAnswered, now - 9s}, {"a", kAnswered, busy}, {"a", kAnswered, settled}},
         "w",
         {2, 1, 0}},
        // One of the idle crowd that waits is let in while the workstation
        // holds two places for a moment: the one whose reply it has read and
        // is closing, and the one greeted for its next request.
        {"a workstation's connection greeted for its next request: spared within the grace",
         idleCrowd,
         {{"w", kFresh, now - 20ms}, {"i1", kAnswered, now - 200ms}},
         "i70",
         {}},
        {"... not past it, and then after those holding no more than their share's",
         idleCrowd,
         {{"i1", kAnswered, now - 5s}, {"w", kFresh, settled}},
         "i70",
         {1, 0}},
        {"its connection between two requests is not spared",
         idleCrowd,
         {{"w", kFresh, now - 20ms}, {"w", kAnswered, now - 10ms}},
         "i70",
         {1}},
        // A request that has arrived is under way, though no byte of it has
        // been read: never taken for idle, over its share or settled.
        {"a request arrived, unread, on a connection over its share",
         {{"a", 31}, {"b", 33}, {"w", 0, 1}},
         {{"b", kAnswered, busy, true}, {"a", kAnswered, busy}},
         "w",
         {1}},
        {"a request arrived, unread, on a connection settled before it",
         idleCrowd,
         {{"i1", kFresh, now - 5s, true}, {"i2", kAnswered, now - 9s, true}, {"i3", kAnswered, settled}},
         "i70",
         {2}},
    };
    for (const Case &c : cases) {
        PlacementPolicy p(kPlaces, kPerAddress);
        bring(p, c.addresses);
        std::vector<PlacementPolicy::Candidate> candidates;
        for (const Connection &k : c.connections)
            candidates.push_back({k.address, k.stage, k.quietSince, k.requestArrived});
        EXPECT_EQ(p.evictionOrder(c.forAddress, candidates, now), c.order) << c.what;
    }
}

// At most two connections a place wait; one more takes the turn of the
// newest waiting connection of an address ranked below its own, or is
// turned away itself.
TEST(PlacementPolicyTest, TheQueueHoldsTwoConnectionsAPlace) {
    std::vector<Address> single;  // 128 addresses new to the server, one waiting each
    for (int i = 0; i < 128; ++i) single.push_back({"q" + std::to_string(i), 0, 1});
    struct Case {
        const char *what;
        std::vector<Address> queue;  // 128 waiting
        Address newcomer;            // its places held before it comes, and its last connection
        const char *turnedAway;      // the address of the connection that gives its turn up
    } cases[] = {
        {"an address holding more than each in the queue: the newcomer", single, {"n", 1}, "n"},
        {"an address new to the server, beside one holding and waiting for more",
         {{"a", 0, 32}, {"b", 0, 32}, {"c", 0, 32}, {"d", 0, 32}},
         {"n"},
         "d"},
        {"a workstation, beside addresses new to the server: the last of them", single,
         {"w", 0, 0, Last::kOfUse}, "q127"},
        {"an address new to the server, beside workstations and one of no use",
         {{"a", 0, 32, Last::kOfUse}, {"b", 0, 32, Last::kOfUse}, {"c", 0, 32, Last::kOfUse},
          {"x", 0, 32, Last::kOfNoUse}},
         {"n"},
         "x"},
    };
    for (const Case &c : cases) {
        PlacementPolicy p(kPlaces, kPerAddress);
        std::vector<Address> state = busyWith(kPlaces - c.newcomer.holds, c.queue);
        state.push_back({c.newcomer.name, c.newcomer.holds, 0, c.newcomer.last});
        bring(p, state);
        ASSERT_EQ(p.waiting(), 128u) << c.what;
        const auto newcomer = p.arrive(c.newcomer.name);
        ASSERT_TRUE(newcomer) << c.what;
        const auto turnedAway = p.shortenQueue(*newcomer);
        ASSERT_TRUE(turnedAway) << c.what;
        EXPECT_EQ(p.waiting(), 128u) << c.what;
        EXPECT_EQ(*turnedAway == *newcomer, c.newcomer.name == c.turnedAway) << c.what;
        // Who waits still: one fewer of the address turned away.
        std::map<std::string, int> waiting;
        for (auto next = p.next(); next; next = p.next()) {
            ++waiting[std::string(next->address)];
            p.place(next->ticket);
        }
        int before = 0;
        for (const Address &a : c.queue)
            if (a.name == c.turnedAway) before = a.waiting;
        if (c.newcomer.name != c.turnedAway) {
            EXPECT_EQ(waiting[c.turnedAway], before - 1) << c.what;
        }
        EXPECT_EQ(waiting[c.newcomer.name], c.newcomer.name == c.turnedAway ? 0 : 1) << c.what;
    }
    // Within the bound no one is turned away.
    PlacementPolicy p(kPlaces, kPerAddress);
    bring(p, busyWith(kPlaces, {{"a", 0, 32}, {"b", 0, 32}, {"c", 0, 32}, {"d", 0, 31}}));
    EXPECT_FALSE(p.shortenQueue(*p.arrive("e")));
}

}  // namespace
