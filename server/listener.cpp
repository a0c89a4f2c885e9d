#include "server/listener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

#include "protocol/wire.h"

namespace cv::server {
namespace {

std::string frameKey() {
    thread_local std::mt19937 rng{std::random_device{}()};
    std::uniform_int_distribution<int> d(32, 126);
    return {static_cast<char>(d(rng)), static_cast<char>(d(rng))};
}

bool sendAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::string peerAddress(const sockaddr_storage &sa) {
    char buf[INET6_ADDRSTRLEN] = {};
    if (sa.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in &>(sa).sin_addr, buf, sizeof buf);
    else if (sa.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 &>(sa).sin6_addr, buf, sizeof buf);
    return buf;
}

}  // namespace

Listener::Listener(Dispatcher &dispatcher, ListenerOptions options)
    : dispatcher_(dispatcher), options_(std::move(options)) {}

Listener::~Listener() { stop(); }

bool Listener::start(std::string *error) {
    auto fail = [&](const char *what) {
        if (error) *error = std::string(what) + ": " + std::strerror(errno);
        if (listenFd_ >= 0) ::close(listenFd_);
        listenFd_ = -1;
        return false;
    };
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(options_.port));
    if (inet_pton(AF_INET, options_.bindAddress.c_str(), &addr.sin_addr) != 1) {
        errno = EINVAL;
        return fail("bind address");
    }
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return fail("socket");
    int one = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(listenFd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) return fail("bind");
    if (::listen(listenFd_, 128) != 0) return fail("listen");
    socklen_t len = sizeof addr;
    getsockname(listenFd_, reinterpret_cast<sockaddr *>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    if (::pipe2(wakePipe_, O_CLOEXEC) != 0) return fail("pipe");
    stopping_ = false;
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return true;
}

void Listener::stop() {
    if (!acceptThread_.joinable()) return;
    stopping_ = true;
    char b = 1;
    (void)!::write(wakePipe_[1], &b, 1);
    acceptThread_.join();
    {
        std::lock_guard<std::mutex> lock(m_);
        for (auto &c : connections_) ::shutdown(c->fd, SHUT_RDWR);
    }
    reap(true);
    ::close(listenFd_);
    ::close(wakePipe_[0]);
    ::close(wakePipe_[1]);
    listenFd_ = wakePipe_[0] = wakePipe_[1] = -1;
}

void Listener::reap(bool all) {
    std::list<std::unique_ptr<Connection>> finished;
    {
        std::lock_guard<std::mutex> lock(m_);
        for (auto it = connections_.begin(); it != connections_.end();) {
            if (all || (*it)->done) {
                finished.push_back(std::move(*it));
                it = connections_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto &c : finished) {
        c->thread.join();
        ::close(c->fd);
    }
}

bool Listener::makeRoom(const std::string &peer) {
    std::lock_guard<std::mutex> lock(m_);
    int total = 0, fromPeer = 0;
    Connection *oldest = nullptr, *oldestOfPeer = nullptr;
    for (auto &c : connections_) {
        if (c->done || c->evicted) continue;
        ++total;
        bool same = c->peer == peer;
        fromPeer += same;
        // A connection whose request has begun to arrive is not idle.
        char b;
        if (!c->idle || ::recv(c->fd, &b, 1, MSG_PEEK | MSG_DONTWAIT) > 0) continue;
        if (!oldest || c->idleSince < oldest->idleSince) oldest = c.get();
        if (same && (!oldestOfPeer || c->idleSince < oldestOfPeer->idleSince)) oldestOfPeer = c.get();
    }
    Connection *victim = nullptr;
    if (fromPeer >= options_.maxPerPeer) {
        if (!oldestOfPeer) return false;
        victim = oldestOfPeer;
    } else if (total >= options_.maxConnections) {
        if (!oldest) return false;
        victim = oldest;
    }
    if (victim) {
        victim->evicted = true;
        ::shutdown(victim->fd, SHUT_RDWR);
    }
    return true;
}

void Listener::acceptLoop() {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    while (!stopping_) {
        int n = ::poll(fds, 2, 1000);
        reap(false);
        if (n <= 0 || stopping_) continue;
        if (!(fds[0].revents & POLLIN)) continue;
        sockaddr_storage sa{};
        socklen_t len = sizeof sa;
        int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr *>(&sa), &len, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::string peer = peerAddress(sa);
        if (!makeRoom(peer)) {
            ::close(fd);
            continue;
        }
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        c->peer = std::move(peer);
        c->idleSince = std::chrono::steady_clock::now().time_since_epoch().count();
        Connection *raw = c.get();
        ++active_;
        {
            std::lock_guard<std::mutex> lock(m_);
            connections_.push_back(std::move(c));
            raw->thread = std::thread([this, raw] { serve(raw); });
        }
    }
}

void Listener::serve(Connection *c) {
    const int fd = c->fd;
    if (sendAll(fd, wire::greetingLine())) {
        std::string buf;
        char chunk[4096];
        bool open = true;
        while (open && !stopping_) {
            buf.clear();
            c->idleSince = std::chrono::steady_clock::now().time_since_epoch().count();
            c->idle = true;
            // One request must arrive whole within the idle time.
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options_.idleSeconds);
            while (true) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                 std::chrono::steady_clock::now());
                if (left.count() <= 0) {
                    open = false;
                    break;
                }
                pollfd p{fd, POLLIN, 0};
                int n = ::poll(&p, 1, static_cast<int>(left.count()));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    open = false;
                    break;
                }
                ssize_t r = ::recv(fd, chunk, sizeof chunk, 0);
                if (r < 0 && errno == EINTR) continue;
                if (r <= 0) {
                    open = false;
                    break;
                }
                c->idle = false;
                buf.append(chunk, static_cast<size_t>(r));
                if (buf.size() > kMaxRequestFrame) {
                    open = false;
                    break;
                }
                if (wire::requestComplete(buf)) break;
            }
            if (!open) break;
            wire::RequestFrame frame;
            std::string reply;
            if (wire::parseRequestFrame(buf, &frame) == wire::FrameStatus::kOk)
                reply = dispatcher_.handle(Caller{frame.user, c->peer}, frame.request);
            else
                reply = serverError(kMalformed).wireText();
            auto framed = wire::frameReply(reply, frameKey());
            if (!framed) framed = wire::frameReply(serverError(kMalformed).wireText(), frameKey());
            if (!framed || !sendAll(fd, *framed)) break;
        }
    }
    // The descriptor is closed by reap() after the join, so that stop()
    // never shuts down a number the system has handed out again.
    ::shutdown(fd, SHUT_RDWR);
    --active_;
    c->done = true;
}

}  // namespace cv::server
