#pragma once
// The TCP side: accepts connections, greets, reads request frames and sends
// framed replies.  One thread accepts and does nothing else: each
// connection is put in its place or in the queue for one as it comes (so a
// crowd's connections are ranked at once, never left in the system's queue
// behind a thread that has yet to start), and a connection waiting for a
// place holds no thread.  Workers serve the connections given places, each
// one until it closes, those of addresses whose last connection was of use
// (workstations) first; a worker that finds none waits, idle, for the next.
// Another thread starts workers, off the listener's lock, while more
// connections are placed than workers idle, and while requests wait
// holding no place (a printer's turn, a log-in's: each keeps its worker)
// until kSpareWorkers stand idle, so that a held request keeps no worker
// from the next connection placed; it refuses the connections whose wait
// for a place is over and looks for places unannounced; a worker that
// finds twice kSpareWorkers idle besides itself ends.
//
// Bounds: a request frame over 4,101 bytes ("Z", key, 4,095 enciphered
// bytes, CR LF CR) closes the connection.  A request must arrive whole
// within the request wait (RequestWaitSeconds) of the greeting or of the
// last reply, and within the read time (RequestReadSeconds) of its first
// byte; otherwise the connection is closed.  The client sends its request as
// soon as it is greeted, and a loop of list reads sends the next one as soon
// as it has a reply, so only a connection that is of no use waits that long.
// Connections are capped in total and per peer address, and room is made
// at the caps by the placement policy (placement.h: who gets a place, who
// gives one up, fair shares, the order of the waiting), which the listener
// tells every event of a place as it happens and asks every question of
// places; a connection whose request waits on a printer, or whose log-in
// waits for its password check's turn or is past it, does not count (its
// request says so through its ConnectionPlace, and the place goes to the
// queue at once).  A connection given no place (refused, or none by the
// end of the place wait) gets the framed reply 706 "Server busy" in place
// of the greeting and is closed; one that gives its place up to make room
// answers a request that arrives before its request wait ends with the
// same reply, then closes (placement.h).  A request that has arrived whole
// is answered, also when its worker comes to it past the wait.  A
// connection is of use to its address when the dispatcher says a request
// answered on it was (Caller::ofUse).  Under the listener's lock nothing
// costs more than the places held: no thread starts, and the queue is
// never walked.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "server/connection_place.h"
#include "server/dispatcher.h"
#include "server/password_checks.h"
#include "server/placement.h"

namespace cv::server {

inline constexpr size_t kMaxRequestFrame = 1 + 2 + 4095 + 3;
// The longest a connection waits for a place: well within the client's
// wait for the greeting (the reply wait), so that it hears "server busy".
inline constexpr int kPlaceWaitMs = wire::kReplyWaitMs / 2;

struct ListenerOptions {
    std::string bindAddress = "127.0.0.1";
    int port = 0;  // 0: any free port (see port())
    int requestWaitSeconds = 10;
    int requestReadSeconds = 5;
    int maxConnections = 64;
    int maxPerPeer = 32;
    int placeWaitMs = kPlaceWaitMs;  // no setting; tests shorten it

    static ListenerOptions of(const ServerSettings &s) {
        return {.bindAddress = s.bindAddress,
                .port = s.port,
                .requestWaitSeconds = s.requestWaitSeconds,
                .requestReadSeconds = s.requestReadSeconds,
                .maxConnections = s.maxConnections,
                .maxPerPeer = s.maxConnectionsPerPeer};
    }
};

class Listener {
public:
    static constexpr int kSpareWorkers = 2;

    Listener(Dispatcher &dispatcher, ListenerOptions options);
    ~Listener();
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;

    bool start(std::string *error);
    int port() const { return port_; }
    // Stops accepting, closes every connection and waits for every worker.
    void stop();
    // Connections holding a place (greeted and not yet closed).
    int activeConnections() const { return active_.load(); }
    // Connections waiting, ungreeted, for a place.
    int queuedConnections() const { return queued_.load(); }

private:
    using Clock = std::chrono::steady_clock;
    struct Connection final : ConnectionPlace {
        enum State : int {
            kQueued,     // accepted, not greeted: waits for a place
            kIdle,       // given its place, greeted or answered; no byte of a request since
            kReading,    // a byte of a request has come: it keeps its place
            kAnswering,  // its request has arrived whole and is being answered
            kClosing,    // closed to make room; it never answers
        };
        explicit Connection(Listener &l) : listener(l) {}
        void holdNone(bool none) override { listener.holdNone(this, none); }

        Listener &listener;
        int fd = -1;
        std::string peer;
        // Leaves kQueued only under m_; kIdle for kReading on its worker,
        // for kClosing under m_; kReading and kAnswering change on its
        // worker alone.
        std::atomic<int> state{kQueued};
        std::atomic<int64_t> quietSince{0};  // steady-clock ticks: the last byte received, greeting or reply sent
        std::atomic<bool> answered{false};   // a reply sent on it
        bool ofUse = false;                  // a request of use answered on it (its worker's alone)
        // Under m_: its ticket while it waits, and until when; where it is
        // kept; whether its request waits on a printer or a log-in's turn,
        // holding no place meanwhile.
        PlacementPolicy::Ticket ticket = 0;
        Clock::time_point placeBy;
        std::list<std::unique_ptr<Connection>>::iterator self;
        std::list<Connection *>::iterator placedAt;
        bool holdsNoPlace = false;
        // A workstation's (its address's last connection of use): a request
        // under way at the password checks from its place to its end.
        std::optional<PasswordChecks::Serving> atWork;
    };
    // A worker waiting for a connection to serve.
    struct Worker {
        std::condition_variable handed;
        Connection *connection = nullptr;
    };
    // Gives the places there are, or can be made, to the queued
    // connections in the policy's order.  Call under m_.
    void admitQueued(Clock::time_point now);
    // A queued connection given its place, to be served; or turned away
    // with "server busy".  Call under m_.
    void givePlace(const PlacementPolicy::Next &next);
    void turnAway(PlacementPolicy::Ticket ticket);
    // Closes a connection with no request under way to make room for one
    // from peer, as the policy orders.  False when none may be closed.
    // Call under m_.
    bool evictFor(std::string_view peer, Clock::time_point now);
    // c's request gives up its place, or takes it back (ConnectionPlace).
    void holdNone(Connection *c, bool none);
    // Refuses a connection at the caps with the framed "server busy".
    static void refuse(int fd);
    // For the worker of a connection whose place was given up, once bytes
    // have come: reads them and answers a request begun "server busy".
    static void answerGivenUp(Connection *c);
    // The connection to serve next, taken from those placed; none when
    // none waits for a worker.  Call under m_.
    Connection *takePlaced();
    // Forgets a connection that has ended or was refused.  Call under m_.
    void forget(Connection *c);
    void accept();
    // Starts workers, refuses the connections whose wait is over and
    // looks for places the events did not announce.
    void keep();
    void work();
    // Serves c, given its place, until it ends.  Call with m_ held by lock.
    void carry(Connection *c, std::unique_lock<std::mutex> &lock);
    void serve(Connection *c);

    Dispatcher &dispatcher_;
    ListenerOptions options_;
    int listenFd_ = -1;
    int port_ = 0;
    bool running_ = false;
    std::atomic<bool> stopping_{false};
    std::atomic<int> active_{0};
    std::atomic<int> queued_{0};
    std::thread acceptor_, keeper_;
    std::mutex m_;  // guards what follows; taken before the password checks' own lock, never after
    PlacementPolicy policy_;
    std::list<std::unique_ptr<Connection>> connections_;  // in the order they were accepted
    std::map<PlacementPolicy::Ticket, Connection *> queue_;  // the waiting, the longest waiting first
    std::list<Connection *> placed_;                          // given a place and not yet closed
    // Placed and not yet taken by a worker: of addresses of use, and others.
    std::deque<Connection *> toServe_[2];
    std::vector<Worker *> idle_;  // workers waiting for a connection, the last idle last
    int starting_ = 0;            // workers started that have not yet come for a connection
    int away_ = 0;                // connections whose request waits holding no place, on its worker
    std::condition_variable keeperWake_;
    Clock::time_point lastAdmission_;  // the last look for places for the queue
    std::list<std::thread> workers_;
    std::vector<std::thread::id> retired_;  // workers that ended, to be joined
};

}  // namespace cv::server
