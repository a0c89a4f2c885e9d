#pragma once
// The TCP side: accepts connections, greets, reads request frames and sends
// framed replies.  Worker threads take turns at accepting and each serves the
// connection it accepted until it closes, so a connection costs no thread
// start: a new worker starts only when none is left waiting, and a worker
// that finds twice kSpareWorkers waiting besides itself ends.
//
// Bounds: a request frame over 4,101 bytes ("Z", key, 4,095 enciphered
// bytes, CR LF CR) closes the connection, as does a connection on which no
// request begins within the idle time, or whose request, once begun, does
// not arrive whole within the read time.  Connections are capped in total and
// per peer address; a connection whose request waits on a printer does not
// count (the printer turns bound those: printer_turns.h).
//
// At a cap, room is made fairly, whatever the other connections send or how
// fast they come back.  An address at its own cap gets no more: the newest
// of its connections without a session is the new one itself.  At the total
// cap a connection is closed from the address that holds the most
// connections, and only when it holds more than the new connection's
// address would: of that address, the newest connection without a session
// (none of its requests came from a user logged in there), else the one
// with a session that has been quiet longest.  A connection whose request
// is being answered is never closed.  When no place can be had so, the new
// connection gets the framed reply 706 "Server busy" in place of the
// greeting and is closed.  So the hosts that open the most connections make
// way for those that open few: a workstation is served however many
// connections one or two other hosts hold, trickle into or open again.
#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/dispatcher.h"

namespace cv::server {

inline constexpr size_t kMaxRequestFrame = 1 + 2 + 4095 + 3;

struct ListenerOptions {
    std::string bindAddress = "127.0.0.1";
    int port = 0;  // 0: any free port (see port())
    int idleSeconds = 60;
    int requestReadSeconds = 5;
    int maxConnections = 64;
    int maxPerPeer = 32;

    static ListenerOptions of(const ServerSettings &s) {
        return {s.bindAddress, s.port, s.idleSeconds, s.requestReadSeconds, s.maxConnections,
                s.maxConnectionsPerPeer};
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
    // Connections holding a place, as the caps count them.
    int activeConnections() const { return active_.load(); }

private:
    struct Connection {
        enum State : int {
            kOpen,       // waiting for a request, or reading one
            kAnswering,  // its request has arrived whole and is being answered
            kEvicted,    // closed to make room; it never answers
        };
        int fd = -1;
        std::string peer;
        std::atomic<int> state{kOpen};
        std::atomic<int64_t> quietSince{0};  // steady-clock ticks: the last byte received, greeting or reply sent
        std::atomic<bool> atPrinter{false};  // its request waits on a printer
        // Its last request came from a user logged in from its address.
        std::atomic<bool> session{false};
    };
    // Makes room for a connection from peer; false when there is none.
    // Call under m_ (connections_ is in the order they were accepted).
    bool makeRoom(const std::string &peer);
    // Closes one connection of peer to make room: the newest without a
    // session, else the one with a session quiet longest; false when every
    // one is being answered.  Call under m_.
    bool evictFrom(const std::string &peer);
    // Refuses a connection at the caps with the framed "server busy".
    static void refuse(int fd);
    // Starts a worker; call under m_.
    void spawnWorker();
    void work();
    void serve(Connection *c);

    Dispatcher &dispatcher_;
    ListenerOptions options_;
    int listenFd_ = -1;
    int port_ = 0;
    bool running_ = false;
    std::atomic<bool> stopping_{false};
    std::atomic<int> active_{0};
    std::mutex m_;  // guards what follows
    std::list<std::unique_ptr<Connection>> connections_;
    std::list<std::thread> workers_;
    std::vector<std::thread::id> retired_;  // workers that ended, to be joined
    int waiting_ = 0;                       // workers waiting to accept
};

}  // namespace cv::server
