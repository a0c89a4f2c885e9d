// The placement policy's cases (server/placement.h), one table per question
// the listener asks; the real server with such hosts is in server_test.cpp
// (HostileHostsTest).
#include "server/placement.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace cv::server;
using namespace std::chrono_literals;

namespace {

using Clock = PlacementPolicy::Clock;
// The shipped caps: 64 places, 32 an address.
const PlacementPolicy kShipped(64, 32);

TEST(PlacementPolicyTest, FairShareIsTheCapDividedAmongTheAddressesWanting) {
    struct Case {
        const char *what;
        AddressMap addresses;
        int share;
    } cases[] = {
        {"no address", {}, 64},
        {"two busy addresses", {{"a", {32, 0, false}}, {"b", {32, 0, false}}}, 32},
        {"two busy addresses and a workstation waiting", {{"a", {32, 0, false}}, {"b", {32, 0, false}}, {"w", {0, 1, false}}}, 22},
        {"an address that has left counts not", {{"a", {32, 0, false}}, {"gone", {0, 0, false}}}, 64},
        {"more addresses than places", [] {
             AddressMap m;
             for (int i = 0; i < 72; ++i) m["h" + std::to_string(i)] = {1, 0, false};
             return m;
         }(), 1},
    };
    for (const Case &c : cases) EXPECT_EQ(kShipped.fairShare(c.addresses), c.share) << c.what;
}

TEST(PlacementPolicyTest, AnAddressGetsNoMoreThanItsOwnCap) {
    struct Case {
        AddressPlaces mine;
        bool refused;
    } cases[] = {
        {{0, 0, false}, false},
        {{31, 0, false}, false},
        {{31, 1, false}, true},  // its waiting connection counts
        {{32, 0, false}, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kShipped.refusedAtOwnCap(c.mine), c.refused) << c.mine.holds << " held, " << c.mine.waiting << " waiting";
}

TEST(PlacementPolicyTest, PlacesGoToAddressesOfUseAndTheLastAreKept) {
    using Room = PlacementPolicy::Room;
    struct Case {
        const char *what;
        AddressPlaces a;
        int held;
        Room room;
    } cases[] = {
        {"of use, places free", {0, 1, false}, 10, Room::kFree},
        {"of use, at the cap", {0, 1, false}, 64, Room::kMakeRoom},
        {"of use, in the kept places", {0, 1, false}, 60, Room::kFree},
        {"of no use, below the kept places", {0, 1, true}, 55, Room::kFree},
        {"of no use, the kept places", {0, 1, true}, 56, Room::kKept},
        {"of no use, at the cap", {3, 1, true}, 64, Room::kKept},
    };
    for (const Case &c : cases) EXPECT_EQ(kShipped.room(c.a, c.held), c.room) << c.what;
    // The order of the waiting: of use first, then the fewest held and waiting.
    EXPECT_LT(kShipped.rank({30, 1, false}), kShipped.rank({0, 1, true}));
    EXPECT_LT(kShipped.rank({0, 1, false}), kShipped.rank({1, 1, false}));
    EXPECT_LT(kShipped.rank({2, 0, true}), kShipped.rank({2, 1, true}));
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
    const AddressMap idleCrowd = [] {
        AddressMap m{{"w", {2, 0, false}}};
        for (int i = 1; i <= 100; ++i) m["i" + std::to_string(i)] = {i <= 64 ? 1 : 0, i <= 64 ? 0 : 1, false};
        return m;
    }();
    struct Case {
        const char *what;
        AddressMap addresses;
        std::vector<Connection> connections;
        const char *forAddress;
        std::vector<size_t> order;
    } cases[] = {
        {"a workstation beside two busy addresses: the one holding the most, at once",
         {{"a", {31, 0, false}}, {"b", {33, 0, false}}, {"w", {0, 1, false}}},
         {{"a", kAnswered, busy}, {"b", kAnswered, busy}, {"b", kAnswered, now - 200ms}},
         "w",
         {1, 2, 0}},
        {"a busy address for itself: over its share with the new one, so only settled ones",
         {{"a", {31, 1, false}}, {"b", {32, 0, false}}, {"w", {1, 0, false}}},
         {{"b", kAnswered, busy}, {"w", kAnswered, now - 100ms}},
         "a",
         {}},
        {"a connection given its place but not greeted keeps it",
         {{"a", {32, 0, false}}, {"b", {32, 0, false}}, {"w", {0, 1, false}}},
         {{"a", kNew, now}, {"b", kAnswered, busy}},
         "w",
         {1}},
        {"none over its share: the quietest past the grace, the address holding more than the new one's would first",
         {{"a", {3, 0, false}}, {"b", {1, 0, false}}, {"c", {1, 0, false}}, {"w", {1, 1, false}}},
         {{"b", kAnswered, now - 5s}, {"a", kAnswered, settled}, {"c", kAnswered, now - 3s}, {"a", kAnswered, busy}},
         "w",
         {1, 0, 2}},
        {"over its share before settled ones of others",
         {{"a", {40, 0, false}}, {"b", {20, 0, false}}, {"w", {4, 1, false}}},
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
         {{"a", {31, 0, false}}, {"b", {33, 0, false}}, {"w", {0, 1, false}}},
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
        std::vector<PlacementPolicy::Candidate> candidates;
        for (const Connection &k : c.connections)
            candidates.push_back({k.address, k.stage, k.quietSince, k.requestArrived});
        EXPECT_EQ(kShipped.evictionOrder(c.addresses, c.forAddress, candidates, now), c.order) << c.what;
    }
}

TEST(PlacementPolicyTest, TheQueueHoldsTwoConnectionsAPlace) {
    EXPECT_FALSE(kShipped.queueOverfull(128));
    EXPECT_TRUE(kShipped.queueOverfull(129));
}

}  // namespace
