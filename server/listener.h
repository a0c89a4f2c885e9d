#pragma once
// The TCP side: accepts connections, greets, reads request frames and sends
// framed replies.  Worker threads take turns at accepting and each serves the
// connection it accepted until it closes, so a connection costs no thread
// start: a new worker starts only when none is left waiting, and a worker
// that finds twice kSpareWorkers waiting besides itself ends.
//
// Bounds: a request frame over 4,101 bytes ("Z", key, 4,095 enciphered
// bytes, CR LF CR) closes the connection, as does a connection that brings
// no complete request within the idle time.  Connections are capped in total
// and per peer address: at a cap, the longest idle connection under that cap
// (one waiting for a request, none begun) is closed to make room, and the
// new connection is closed at once only when none is idle.  So one address
// can neither take every place nor hold places with idle connections.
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
    int maxConnections = 64;
    int maxPerPeer = 32;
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
    int activeConnections() const { return active_.load(); }

private:
    struct Connection {
        int fd = -1;
        std::string peer;
        std::atomic<bool> idle{true};       // waiting for a request, no byte of it read
        std::atomic<int64_t> idleSince{0};  // steady-clock ticks
        bool evicted = false;               // under m_: closed to make room
    };
    // Makes room for a connection from peer; false when there is none.
    // Call under m_.
    bool makeRoom(const std::string &peer);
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
