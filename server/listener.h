#pragma once
// The TCP side: accepts connections, greets, reads request frames and sends
// framed replies.  Worker threads take turns at accepting and each serves the
// connection it accepted until it closes, so a connection costs no thread
// start: a new worker starts only when none is left waiting, and a worker
// that finds twice kSpareWorkers waiting besides itself ends.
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
// gives one up, fair shares), which the listener asks with what it knows of
// each address; a connection whose request waits on a printer, or whose
// log-in waits for its password check's turn or is past it, does not
// count.  A connection given no place (refused, or none by the end of the
// place wait) gets the framed reply 706 "Server busy" in place of the
// greeting and is closed; one that gives its place up to make room
// answers a request that arrives before its request wait ends with the
// same reply, then closes (placement.h).  A request that has arrived whole
// is answered, also when its worker comes to it past the wait.  A connection is of use to its address when the
// dispatcher says a request answered on it was (Caller::ofUse).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/dispatcher.h"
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
    struct Connection {
        enum State : int {
            kQueued,     // accepted, not greeted: waits for a place
            kIdle,       // greeted or answered; no byte of a request since
            kReading,    // a byte of a request has come: it keeps its place
            kAnswering,  // its request has arrived whole and is being answered
            kClosing,    // closed to make room, or refused; it never answers
        };
        int fd = -1;
        std::string peer;
        // Leaves kQueued only under m_; kIdle for kReading on its worker,
        // for kClosing under m_; kReading and kAnswering change on its
        // worker alone.
        std::atomic<int> state{kQueued};
        std::atomic<int64_t> quietSince{0};  // steady-clock ticks: the last byte received, greeting or reply sent
        std::atomic<bool> holdsNoPlace{false};  // its request waits on a printer or a log-in's turn
        std::atomic<bool> answered{false};   // a reply sent on it
        std::condition_variable turn;        // queued: a place given, refused, or stopping
        bool ofUse = false;                  // a request of use answered on it (its worker's alone)
    };
    // What each address holds and waits for, and whether its last
    // connection was of no use.  Call under m_.
    AddressMap addressPlaces() const;
    // Gives the places there are, or can be made, to the queued
    // connections in the policy's order.  Call under m_.
    void admitQueued(Clock::time_point now);
    // Closes a connection with no request under way to make room for one
    // from peer, as the policy orders; addresses is updated.  False when
    // none may be closed.  Call under m_.
    bool evictFor(const std::string &peer, AddressMap &addresses, Clock::time_point now);
    // With the queue over its bound: refuses the newest queued connection
    // of an address that ranks below c's, else c.  Call under m_.
    void shortenQueue(Connection *c);
    // Waits until c has a place; false when it has none (refused or
    // stopping).  Call with m_ held by lock.
    bool waitForPlace(Connection *c, std::unique_lock<std::mutex> &lock);
    // Notes whether a connection of peer that ended was of use.  Call
    // under m_.
    void noteOutcome(const std::string &peer, bool ofUse, Clock::time_point now);
    // Refuses a connection at the caps with the framed "server busy".
    static void refuse(int fd);
    // For the worker of a connection whose place was given up, once bytes
    // have come: reads them and answers a request begun "server busy".
    static void answerGivenUp(Connection *c);
    // Starts a worker; call under m_.
    void spawnWorker();
    void work();
    void serve(Connection *c);

    Dispatcher &dispatcher_;
    ListenerOptions options_;
    PlacementPolicy policy_;
    int listenFd_ = -1;
    int port_ = 0;
    bool running_ = false;
    std::atomic<bool> stopping_{false};
    std::atomic<int> active_{0};
    std::atomic<int> queued_{0};
    std::mutex m_;  // guards what follows
    std::list<std::unique_ptr<Connection>> connections_;  // in the order they were accepted
    std::list<std::thread> workers_;
    std::vector<std::thread::id> retired_;  // workers that ended, to be joined
    int waiting_ = 0;                       // workers waiting to accept
    Clock::time_point lastAdmission_;       // the last look for places for the queue
    // The addresses whose last connection ended with nothing of use
    // answered, with when; at most kFruitlessKept, the oldest forgotten first.
    static constexpr size_t kFruitlessKept = 4096;
    std::map<std::string, Clock::time_point> fruitless_;
};

}  // namespace cv::server
