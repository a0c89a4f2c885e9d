#pragma once
// The TCP side: accepts connections, greets, reads request frames and sends
// framed replies, one thread per connection.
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
    Listener(Dispatcher &dispatcher, ListenerOptions options);
    ~Listener();
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;

    bool start(std::string *error);
    int port() const { return port_; }
    // Stops accepting, closes every connection and waits for their threads.
    void stop();
    int activeConnections() const { return active_.load(); }

private:
    struct Connection {
        int fd = -1;
        std::string peer;
        std::thread thread;
        std::atomic<bool> done{false};
        std::atomic<bool> idle{true};       // waiting for a request, no byte of it read
        std::atomic<int64_t> idleSince{0};  // steady-clock ticks
        bool evicted = false;               // under m_: closed to make room
    };
    // Makes room for a connection from peer; false when there is none.
    bool makeRoom(const std::string &peer);
    void acceptLoop();
    void serve(Connection *c);
    void reap(bool all);

    Dispatcher &dispatcher_;
    ListenerOptions options_;
    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> active_{0};
    std::thread acceptThread_;
    std::mutex m_;
    std::list<std::unique_ptr<Connection>> connections_;
};

}  // namespace cv::server
