#pragma once
// Who gets one of the listener's connection places, and who gives one up.
// The listener (listener.h) carries the connections; it tells this policy
// each event of a place as it happens (a connection accepted, given its
// place, giving it up or taking it back, ending, and whether it was of use)
// and asks it every question of places.  The policy keeps, by address, what
// each holds and waits for and how its last connection ended, and keeps the
// waiting connections in their order as those change, so that an event or
// a question costs a look-up among the addresses, whatever the length of
// the queue (at the total cap, making room looks at the connections
// holding places, never at the queue).
// Connections waiting on a printer hold no place here (the printer turns
// bound those: printer_turns.h), nor do log-ins from their wait for a
// password check's turn until answered (password_checks.h bounds those).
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
//   connection waits, ungreeted, for a place; one of an address further
//   back in the order below, within its share, may have room made first.
// - Order of the waiting, by the address's standing (the table), then the
//   address holding the fewest (its waiting connections counted), then the
//   connection waiting longest:
//
//     the address                                          its standing
//     ---------------------------------------------------  ------------
//     its last connection was of use (a workstation)       first
//     nothing remembered of it (new to the server)         next
//     its last connection was of no use                    last
//
//   A connection is of use when a request answered on it was of use to its
//   address (the dispatcher says: not a reply to a malformed, unknown,
//   not-logged-in or refused request, nor one from an address without a
//   session), so only an address with a session has one.  What its last
//   connection was is remembered for kOutcomesKept addresses of each kind
//   without a connection, the one whose last ended longest ago forgotten
//   first (an address with a connection is never forgotten): a crowd of
//   addresses of no use, however large, never makes a workstation new.
// - Kept places: one place in kKeptOneIn is never given to an address whose
//   last connection was of no use (nor is room made for it there).  One in
//   kKeptForWorkstationsOneIn is never given free to an address new to the
//   server: there room is made for it only as at the total cap, so that a
//   crowd of new addresses that come together, taking every place free
//   before any workstation's next connection comes, leaves those to the
//   workstations.
// - Queue: at most kQueuedPerPlace connections per place wait; one more
//   takes the turn of the newest waiting connection of an address ranked
//   below its own by the order above, else it is refused.
// So hosts that flood, trickle, sit idle, send junk or reconnect at once
// hold places only among themselves and for the listener's times, a host's
// first connections, however many at once, wait behind the workstations',
// and a workstation is served beside them.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cv::server {

// A connection quiet for less than this keeps its place at the total cap,
// unless its address holds more than its fair share.
inline constexpr std::chrono::milliseconds kEvictionGrace{1000};

class PlacementPolicy {
public:
    using Clock = std::chrono::steady_clock;
    // A waiting connection: tickets are handed out in the order the
    // connections were accepted.
    using Ticket = uint64_t;
    // Connections that may wait for a place, per place.
    static constexpr int kQueuedPerPlace = 2;
    // One place in this many is kept from addresses of no use.
    static constexpr int kKeptOneIn = 8;
    // One place in this many is never given free to an address new to the
    // server: kept for workstations.
    static constexpr int kKeptForWorkstationsOneIn = 16;
    // Addresses without a connection whose last connection's use is
    // remembered, of each kind.
    static constexpr size_t kOutcomesKept = 4096;

    PlacementPolicy(int maxConnections, int maxPerAddress) : total_(maxConnections), perAddress_(maxPerAddress) {}
    PlacementPolicy(const PlacementPolicy &) = delete;
    PlacementPolicy &operator=(const PlacementPolicy &) = delete;

    // The events of places, as the listener tells them.
    //
    // A connection of address accepted: it waits for a place under its
    // ticket, or has none (its address is at its own cap: refused at once).
    std::optional<Ticket> arrive(std::string_view address);
    // A waiting connection given its place (the one next() names).
    void place(Ticket ticket);
    // A waiting connection that gets no place (its wait ended, or stopping).
    void withdraw(Ticket ticket);
    // A connection holding a place gives it up (it ends, gives way to make
    // room, or its request goes to wait on a printer or for a password
    // check's turn), or takes it back (that request answered).
    void release(std::string_view address);
    void retake(std::string_view address);
    // A connection of address ended, of use or not.
    void ended(std::string_view address, bool ofUse);

    // The questions the listener asks.
    enum class Room {
        kFree,      // a place is free for it
        kMakeRoom,  // at the total cap (or the places left are kept from it): room may be made (evictionOrder)
        kKept,      // the places left are kept from it
    };
    struct Next {
        Ticket ticket;
        std::string_view address;
        Room room;
        bool ofUse;  // its address's last connection was of use
    };
    // The first waiting connection by the order, and the room it finds.
    std::optional<Next> next() const;
    // When next() finds kMakeRoom and no connection gives way to it: the
    // first waiting connection whose address, with it, would hold no more
    // than its share (room may be made for it from an address over its
    // share), if it does not find the places kept.  Passes over no more
    // addresses than there are places held.
    std::optional<Next> nextWithinShare() const;
    // With the queue over its bound after `newcomer` came (and found no
    // place): the waiting connection that gives its turn up (the newcomer
    // itself, or the newest of an address ranked below its own), withdrawn.
    std::optional<Ticket> shortenQueue(Ticket newcomer);

    // The places each address may hold while all those holding or waiting
    // want them: the cap divided, rounded up.
    int fairShare() const;
    // Places held in all, and connections waiting.
    int held() const { return held_; }
    size_t waiting() const { return tickets_.size(); }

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
    std::vector<size_t> evictionOrder(std::string_view forAddress, const std::vector<Candidate> &candidates,
                                      Clock::time_point now) const;

private:
    enum class Standing : int { kOfUse = 0, kNew = 1, kOfNoUse = 2 };
    struct Address;
    // An address waiting, where the order has it.
    struct Rank {
        Standing standing;
        int wants;     // places held and waited for
        Ticket oldest;  // its connection waiting longest
        Address *address;
        bool operator<(const Rank &o) const {
            if (standing != o.standing) return standing < o.standing;
            if (wants != o.wants) return wants < o.wants;
            return oldest < o.oldest;
        }
    };
    struct Address {
        std::string_view name;  // the key it is kept under
        int holds = 0;
        std::set<Ticket> waiting;  // oldest first
        Standing standing = Standing::kNew;
        std::list<Address *>::iterator remembered;  // in forgetting_, while it has no connection
        bool inForgetting = false;
        int wants() const { return holds + static_cast<int>(waiting.size()); }
        Rank rank() { return {standing, wants(), *waiting.begin(), this}; }
    };
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    Address &address(std::string_view name);
    Address *find(std::string_view name) const;
    // Changes a's counts or standing by change(a), keeping the order, the
    // counts of all and what is remembered of it in step.
    template <class Change>
    void update(Address &a, Change change);
    Room room(const Address &a) const;
    Next nextOf(const Rank &r) const {
        return {r.oldest, r.address->name, room(*r.address), r.standing == Standing::kOfUse};
    }

    int total_;
    int perAddress_;
    std::unordered_map<std::string, Address, Hash, std::equal_to<>> addresses_;
    std::set<Rank> order_;                          // the addresses with a connection waiting
    std::unordered_map<Ticket, Address *> tickets_;  // the waiting connections
    std::list<Address *> forgetting_[2];            // without a connection: of use, of no use; the oldest first
    Ticket nextTicket_ = 0;
    int held_ = 0;
    int wanting_ = 0;  // addresses holding or waiting for places
};

}  // namespace cv::server
