#include "server/listener.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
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

// One reply, framed (a reply that cannot be framed goes as "malformed").
bool sendReply(int fd, const std::string &reply) {
    auto framed = wire::frameReply(reply, frameKey());
    if (!framed) framed = wire::frameReply(serverError(kMalformed).wireText(), frameKey());
    return framed && sendAll(fd, *framed);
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
    stopping_ = false;
    running_ = true;
    std::lock_guard<std::mutex> lock(m_);
    for (int i = 0; i < kSpareWorkers; ++i) spawnWorker();
    return true;
}

void Listener::stop() {
    if (!running_) return;
    running_ = false;
    stopping_ = true;
    // Wakes every worker waiting in accept.
    ::shutdown(listenFd_, SHUT_RDWR);
    std::list<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_);
        for (auto &c : connections_) ::shutdown(c->fd, SHUT_RDWR);
        // No worker starts once stopping_ is set.
        workers.swap(workers_);
    }
    for (auto &t : workers) t.join();
    ::close(listenFd_);
    listenFd_ = -1;
}

void Listener::spawnWorker() {
    if (stopping_) return;
    // Workers that ended have left m_ for good: joining them here is brief.
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (std::find(retired_.begin(), retired_.end(), it->get_id()) == retired_.end()) {
            ++it;
            continue;
        }
        it->join();
        it = workers_.erase(it);
    }
    retired_.clear();
    ++waiting_;
    workers_.emplace_back([this] { work(); });
}

void Listener::refuse(int fd) {
    // A fresh socket's buffer takes the short reply at once; the accepting
    // worker never waits on a refused client.
    if (auto busy = wire::frameReply(serverError(kServerBusy).wireText(), frameKey()))
        (void)::send(fd, busy->data(), busy->size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(fd);
}

void Listener::work() {
    while (!stopping_) {
        // The system wakes one waiting worker per connection.
        sockaddr_storage sa{};
        socklen_t len = sizeof sa;
        int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr *>(&sa), &len, SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors or memory: wait a moment rather than spin.
            if (errno != EINTR && errno != ECONNABORTED && !stopping_)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        auto owned = std::make_unique<Connection>();
        Connection *c = owned.get();
        c->fd = fd;
        c->peer = peerAddress(sa);
        c->quietSince = std::chrono::steady_clock::now().time_since_epoch().count();
        {
            std::lock_guard<std::mutex> lock(m_);
            if (!makeRoom(c->peer)) {
                refuse(fd);
                continue;
            }
            connections_.push_back(std::move(owned));
            // Counted with its place, so that the count never tells of a
            // place free that makeRoom still sees taken.
            ++active_;
            // Someone must be left to accept (and to make room at a cap).
            if (--waiting_ == 0) spawnWorker();
        }
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        serve(c);
        std::lock_guard<std::mutex> lock(m_);
        // Closed under m_, so that makeRoom never shuts down a number the
        // system has handed out again.
        ::close(fd);
        connections_.remove_if([c](const std::unique_ptr<Connection> &p) { return p.get() == c; });
        --active_;
        // Twice the spares before one ends, so that a steady stream of
        // connections neither starts nor ends workers.
        if (waiting_ >= 2 * kSpareWorkers) {
            retired_.push_back(std::this_thread::get_id());
            return;
        }
        ++waiting_;
    }
}

bool Listener::makeRoom(const std::string &peer) {
    // Connections waiting on a printer are bounded by the printer turns.
    std::map<std::string, int> held;
    int total = 0;
    for (auto &c : connections_) {
        if (c->state == Connection::kEvicted || c->atPrinter) continue;
        ++held[c->peer];
        ++total;
    }
    const int mine = held[peer] + 1;  // with the new connection
    if (mine > options_.maxPerPeer) return false;
    if (total < options_.maxConnections) return true;
    // The addresses that hold more than the new one's would, most first.
    std::vector<std::pair<int, std::string>> larger;
    for (const auto &[address, count] : held)
        if (count > mine) larger.emplace_back(count, address);
    std::stable_sort(larger.begin(), larger.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &candidate : larger)
        if (evictFrom(candidate.second)) return true;
    return false;
}

bool Listener::evictFrom(const std::string &peer) {
    std::vector<Connection *> order;
    // The newest without a session first ...
    for (auto it = connections_.rbegin(); it != connections_.rend(); ++it) {
        Connection *c = it->get();
        if (c->peer == peer && !c->atPrinter && !c->session) order.push_back(c);
    }
    // ... then those with one, the quietest first (by a snapshot of their
    // quiet times, which their workers go on changing).
    std::vector<std::pair<int64_t, Connection *>> withSession;
    for (auto &c : connections_)
        if (c->peer == peer && !c->atPrinter && c->session) withSession.emplace_back(c->quietSince.load(), c.get());
    std::stable_sort(withSession.begin(), withSession.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &entry : withSession) order.push_back(entry.second);
    for (Connection *victim : order) {
        // One whose request has just arrived whole is answered, not closed.
        int open = Connection::kOpen;
        if (!victim->state.compare_exchange_strong(open, Connection::kEvicted)) continue;
        ::shutdown(victim->fd, SHUT_RDWR);
        return true;
    }
    return false;
}

void Listener::serve(Connection *c) {
    using Clock = std::chrono::steady_clock;
    const int fd = c->fd;
    if (sendAll(fd, wire::greetingLine())) {
        std::string buf;
        char chunk[4096];
        bool open = true;
        while (open && !stopping_) {
            buf.clear();
            // A request must begin within the idle time and, once begun,
            // arrive whole within the read time.
            auto deadline = Clock::now() + std::chrono::seconds(options_.idleSeconds);
            while (true) {
                auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
                if (left.count() <= 0) {
                    open = false;
                    break;
                }
                pollfd p{fd, POLLIN, 0};
                int n = ::poll(&p, 1, static_cast<int>(left.count()));
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) {
                    open = false;
                    break;
                }
                if (n == 0) continue;
                ssize_t r = ::recv(fd, chunk, sizeof chunk, 0);
                if (r < 0 && errno == EINTR) continue;
                if (r <= 0) {
                    open = false;
                    break;
                }
                const auto now = Clock::now();
                if (buf.empty()) deadline = now + std::chrono::seconds(options_.requestReadSeconds);
                c->quietSince = now.time_since_epoch().count();
                buf.append(chunk, static_cast<size_t>(r));
                if (buf.size() > kMaxRequestFrame) {
                    open = false;
                    break;
                }
                if (wire::requestComplete(buf)) break;
            }
            int state = Connection::kOpen;
            if (!open || !c->state.compare_exchange_strong(state, Connection::kAnswering)) break;
            wire::RequestFrame frame;
            std::string reply;
            std::optional<bool> sentEarly;  // the dispatcher's reply before handle() returned
            if (wire::parseRequestFrame(buf, &frame) == wire::FrameStatus::kOk) {
                Caller caller{frame.user, c->peer, Clock::now(), fd, &c->atPrinter};
                caller.replyNow = [&](const std::string &text) { sentEarly = sendReply(fd, text); };
                reply = dispatcher_.handle(caller, frame.request);
                c->session = dispatcher_.sessions().holds(frame.user, c->peer);
            } else {
                reply = serverError(kMalformed).wireText();
                c->session = false;
            }
            if (sentEarly ? !*sentEarly : !sendReply(fd, reply)) break;
            // Quiet again from here; a new connection is quiet from its
            // accept, so that connections are aged in the order they came.
            c->quietSince = Clock::now().time_since_epoch().count();
            c->state = Connection::kOpen;
        }
    }
    ::shutdown(fd, SHUT_RDWR);
}

}  // namespace cv::server
