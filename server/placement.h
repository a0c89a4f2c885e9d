#pragma once
// Who gets one of the listener's connection places, and who gives one up.
// The listener (listener.h) carries the connections; it asks this policy
// every question of places, with what it knows of each address at that
// moment.  Connections waiting on a printer hold no place here (the printer
// turns bound those: printer_turns.h), nor do log-ins from their wait for
// a password check's turn until answered (password_checks.h bounds those).
//
// Contract.
// - Own cap: an address holding or waiting for MaxConnectionsPerAddress
//   places gets no more; its next connection is refused at once.
// - Fair share: the total cap divided among the addresses holding or
//   waiting for places, rounded up.  An address holds more than its share
//   when its places (not its waiting connections) exceed it.
// - A request under way is never cut: a connection on which a byte of a
//   request has come keeps its place until it is answered (the listener's
//   wait and read times bound it), also while the request waits for the
//   library, and while its bytes wait, unread, in the system's buffer
//   (requestArrived).  Only a greeted connection between two requests (or
//   before its first) may give up its place.
// - A connection that gives up its place is answered all the same: a
//   request that arrives on it before its request wait ends (one on its
//   way then, sent and not yet arrived, or sent by a client slow to send
//   it) is told "server busy" (706), never met by a bare close; it holds
//   no place meanwhile, and lives no longer than it would have kept its
//   place.  So a greeted connection whose request comes within the
//   request wait is always answered.
// - Making room at the total cap, for a connection whose address with it
//   would hold no more than its share: a connection of an address holding
//   more than its share gives way at once, between two of its requests,
//   however fast it comes back: the address holding the most first, then
//   the connection quiet longest.  A connection before its first request
//   is spared this until the grace has passed: a client that opens a
//   connection per request holds two places for a moment, the one whose
//   reply it has and the one greeted for its next request, and the new one
//   must have the time to send it.
// - Otherwise room is made only from a connection quiet for the grace
//   (kEvictionGrace: far longer than a client takes to send its request
//   once greeted, or its next once answered): from an address holding more
//   than the new one's would, the one holding the most first, else from
//   any address; the quietest first.  When none can be closed the new
//   connection waits, ungreeted, for a place.
// - Order of the waiting: an address whose last connection was of use
//   before one whose was not; then the address holding the fewest (its
//   waiting connections counted); then the connection waiting longest.
//   A connection is of use when a request answered on it was of use to its
//   address (the dispatcher says: not a reply to a malformed, unknown,
//   not-logged-in or refused request, nor one from an address without a
//   session).
// - Kept places: one place in kKeptOneIn is never given to an address whose
//   last connection was of no use.
// - Queue: at most kQueuedPerPlace connections per place wait; one more
//   takes the turn of the newest waiting connection of an address ranked
//   below its own by the order above, else it is refused.
// So hosts that flood, trickle, sit idle, send junk or reconnect at once
// hold places only among themselves and for the listener's times, and a
// workstation is served beside them.
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cv::server {

// A connection quiet for less than this keeps its place at the total cap,
// unless its address holds more than its fair share.
inline constexpr std::chrono::milliseconds kEvictionGrace{1000};

// What the listener knows of one address when it asks.
struct AddressPlaces {
    int holds = 0;         // places held (greeted or about to be, not closed)
    int waiting = 0;       // connections waiting, ungreeted, for a place
    bool ofNoUse = false;  // its last connection ended with nothing of use answered
};
using AddressMap = std::map<std::string, AddressPlaces, std::less<>>;

class PlacementPolicy {
public:
    using Clock = std::chrono::steady_clock;
    // Connections that may wait for a place, per place.
    static constexpr int kQueuedPerPlace = 2;
    // One place in this many is kept from addresses of no use.
    static constexpr int kKeptOneIn = 8;

    PlacementPolicy(int maxConnections, int maxPerAddress)
        : total_(maxConnections), perAddress_(maxPerAddress) {}

    // A new connection of an address that holds and waits for `mine` places
    // before it: refused at once.
    bool refusedAtOwnCap(const AddressPlaces &mine) const { return mine.holds + mine.waiting + 1 > perAddress_; }

    // The places each address may hold while all of `addresses` (those
    // holding or waiting) want them: the cap divided, rounded up.
    int fairShare(const AddressMap &addresses) const;

    // The waiting connections' order: the lower first.
    std::pair<bool, int> rank(const AddressPlaces &a) const { return {a.ofNoUse, a.holds + a.waiting}; }

    enum class Room {
        kFree,      // a place is free for it
        kMakeRoom,  // at the total cap: room may be made (evictionOrder)
        kKept,      // the places left are kept from it
    };
    // Whether a connection of address a may have a place when `held` places
    // are held in all.
    Room room(const AddressPlaces &a, int held) const;

    // A connection that might give its place up.
    struct Candidate {
        enum class Stage {
            kNotGreeted,      // given its place, its greeting not yet sent
            kBeforeRequests,  // greeted, no request answered on it yet
            kBetweenRequests  // a request answered on it, none under way
        };
        std::string_view address;
        Stage stage = Stage::kNotGreeted;
        Clock::time_point quietSince;  // its last byte received, greeting or reply sent
        // Bytes of a request have come that its worker has not read yet.
        bool requestArrived = false;
    };
    // The candidates that may give their place to a new connection of
    // `forAddress`, as indexes into candidates, in the order to try them.
    // The candidates must have no request under way.
    std::vector<size_t> evictionOrder(const AddressMap &addresses, std::string_view forAddress,
                                      const std::vector<Candidate> &candidates, Clock::time_point now) const;

    // Whether the waiting connections, `waiting` of them, are over the queue's bound.
    bool queueOverfull(size_t waiting) const { return waiting > static_cast<size_t>(kQueuedPerPlace * total_); }

private:
    int total_;
    int perAddress_;
};

}  // namespace cv::server
