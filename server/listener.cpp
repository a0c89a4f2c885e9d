#include "server/listener.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <optional>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <random>
#include <system_error>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "protocol/wire.h"

namespace cv::server {
namespace {

// The quiet time of a connection given a place and not yet greeted: it has
// had no time to send anything.
constexpr int64_t kNotGreeted = std::numeric_limits<int64_t>::max();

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
    : dispatcher_(dispatcher), options_(std::move(options)), policy_(options_.maxConnections, options_.maxPerPeer) {}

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
    // The system's longest backlog: a crowd's connections wait there for the
    // accepting thread, never dropped (a client tries again only a second
    // after a connection it was not answered).
    if (::listen(listenFd_, SOMAXCONN) != 0) return fail("listen");
    socklen_t len = sizeof addr;
    getsockname(listenFd_, reinterpret_cast<sockaddr *>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    stopping_ = false;
    running_ = true;
    starting_ = kSpareWorkers;
    for (int i = 0; i < kSpareWorkers; ++i) workers_.emplace_back([this] { work(); });
    keeper_ = std::thread([this] { keep(); });
    acceptor_ = std::thread([this] { accept(); });
    return true;
}

void Listener::stop() {
    if (!running_) return;
    running_ = false;
    {
        std::lock_guard<std::mutex> lock(m_);
        stopping_ = true;
        keeperWake_.notify_one();
    }
    // Ends the accepting, and with it the placing of connections.
    ::shutdown(listenFd_, SHUT_RDWR);
    acceptor_.join();
    keeper_.join();
    std::list<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_);
        // The waiting are closed here; the workers close the rest, those
        // placed and not yet served included.
        while (!queue_.empty()) {
            Connection *c = queue_.begin()->second;
            policy_.withdraw(c->ticket);
            queue_.erase(queue_.begin());
            --queued_;
            ::close(c->fd);
            forget(c);
        }
        for (auto &c : connections_) ::shutdown(c->fd, SHUT_RDWR);
        for (Worker *w : idle_) w->handed.notify_one();
        // No worker starts once the keeper has ended.
        workers.swap(workers_);
    }
    for (auto &t : workers) t.join();
    ::close(listenFd_);
    listenFd_ = -1;
}

void Listener::refuse(int fd) {
    // A fresh socket's buffer takes the short reply at once; nothing waits
    // on a refused client.
    if (auto busy = wire::frameReply(serverError(kServerBusy).wireText(), frameKey()))
        (void)::send(fd, busy->data(), busy->size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(fd);
}

void Listener::answerGivenUp(Connection *c) {
    // What has come is read and dropped (so that the close resets nothing
    // the client has yet to read); a request begun is answered.
    char chunk[4096];
    bool begun = false;
    for (ssize_t r; (r = ::recv(c->fd, chunk, sizeof chunk, MSG_DONTWAIT)) > 0;) begun = true;
    if (begun) sendReply(c->fd, serverError(kServerBusy).wireText());
}

void Listener::accept() {
    while (!stopping_) {
        sockaddr_storage sa{};
        socklen_t len = sizeof sa;
        int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr *>(&sa), &len, SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors or memory: wait a moment rather than spin.
            if (errno != EINTR && errno != ECONNABORTED && !stopping_)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        auto owned = std::make_unique<Connection>(*this);
        Connection *c = owned.get();
        c->fd = fd;
        c->peer = peerAddress(sa);
        std::unique_lock<std::mutex> lock(m_);
        const std::optional<PlacementPolicy::Ticket> ticket = policy_.arrive(c->peer);
        if (!ticket) {
            lock.unlock();
            refuse(fd);
            continue;
        }
        const auto now = Clock::now();
        c->ticket = *ticket;
        c->placeBy = now + std::chrono::milliseconds(options_.placeWaitMs);
        c->self = connections_.insert(connections_.end(), std::move(owned));
        queue_.emplace(c->ticket, c);
        ++queued_;
        admitQueued(now);
        if (c->state != Connection::kQueued) continue;
        if (auto refused = policy_.shortenQueue(c->ticket)) turnAway(*refused);
        // Its wait ends at its time, if no place comes.
        keeperWake_.notify_one();
    }
}

void Listener::keep() {
    std::unique_lock<std::mutex> lock(m_);
    // Places also come free unannounced: a connection grows quiet past the
    // grace, or one over its address's share ends its request.
    constexpr auto kLookAgain = std::chrono::milliseconds(50);
    while (!stopping_) {
        auto now = Clock::now();
        while (!queue_.empty() && queue_.begin()->second->placeBy <= now) turnAway(queue_.begin()->first);
        if (!queue_.empty() && now - lastAdmission_ >= kLookAgain) admitQueued(now);
        // Those placed, by the look or an event, find a worker; while
        // requests wait holding no place, each on its worker, kSpareWorkers
        // more stand ready, so that the next connection placed (a
        // workstation's) finds one at once rather than a thread's start.
        const size_t ready = idle_.size() + static_cast<size_t>(starting_);
        if (toServe_[0].size() + toServe_[1].size() > ready || (away_ > 0 && ready < kSpareWorkers)) {
            ++starting_;
            // Workers that ended have left for good: joining them is brief.
            std::list<std::thread> ended;
            for (auto it = workers_.begin(); it != workers_.end();) {
                auto next = std::next(it);
                if (std::find(retired_.begin(), retired_.end(), it->get_id()) != retired_.end())
                    ended.splice(ended.end(), workers_, it);
                it = next;
            }
            retired_.clear();
            lock.unlock();
            for (std::thread &t : ended) t.join();
            std::thread worker;
            try {
                worker = std::thread([this] { work(); });
            } catch (const std::system_error &) {
                // No thread to be had now: a moment later, as for accept.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            lock.lock();
            if (worker.joinable()) {
                workers_.push_back(std::move(worker));
            } else {
                --starting_;
            }
            continue;
        }
        if (queue_.empty()) {
            keeperWake_.wait(lock);
        } else {
            keeperWake_.wait_until(lock, std::min(queue_.begin()->second->placeBy, lastAdmission_ + kLookAgain));
        }
    }
}

Listener::Connection *Listener::takePlaced() {
    for (std::deque<Connection *> &placed : toServe_) {
        if (placed.empty()) continue;
        Connection *c = placed.front();
        placed.pop_front();
        return c;
    }
    return nullptr;
}

void Listener::work() {
    Worker me;
    std::unique_lock<std::mutex> lock(m_);
    --starting_;
    while (true) {
        if (Connection *c = takePlaced()) {
            carry(c, lock);
            continue;
        }
        // Twice the spares before one ends, so that a steady stream of
        // connections neither starts nor ends workers.
        if (stopping_ || idle_.size() >= 2 * kSpareWorkers) break;
        idle_.push_back(&me);
        me.handed.wait(lock, [&] { return me.connection || stopping_; });
        if (Connection *c = std::exchange(me.connection, nullptr)) {
            carry(c, lock);
            continue;
        }
        idle_.erase(std::find(idle_.begin(), idle_.end(), &me));
    }
    retired_.push_back(std::this_thread::get_id());
}

void Listener::carry(Connection *c, std::unique_lock<std::mutex> &lock) {
    const int fd = c->fd;
    lock.unlock();
    if (!stopping_) {
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        serve(c);
    }
    lock.lock();
    --active_;
    // A connection closed to make room gave its place up then.
    if (c->state != Connection::kClosing && !c->holdsNoPlace) policy_.release(c->peer);
    if (c->holdsNoPlace) --away_;
    placed_.erase(c->placedAt);
    c->atWork.reset();
    policy_.ended(c->peer, c->ofUse);
    // Closed under m_, so that evictFor never looks at a number the system
    // has handed out again.
    ::close(fd);
    forget(c);
    admitQueued(Clock::now());
}

void Listener::forget(Connection *c) { connections_.erase(c->self); }

void Listener::admitQueued(Clock::time_point now) {
    lastAdmission_ = now;
    using Room = PlacementPolicy::Room;
    while (std::optional<PlacementPolicy::Next> next = policy_.next()) {
        // Kept places: the rest of the queue ranks no higher (of no use).
        if (next->room == Room::kKept) return;
        if (next->room == Room::kMakeRoom && !evictFor(next->address, now)) {
            // Nothing may give way to this one now; one of another address
            // further back may be within its share, and room made for it.
            const PlacementPolicy::Ticket first = next->ticket;
            next = policy_.nextWithinShare();
            if (!next || next->ticket == first || !evictFor(next->address, now)) return;
        }
        givePlace(*next);
    }
}

void Listener::givePlace(const PlacementPolicy::Next &next) {
    auto it = queue_.find(next.ticket);
    Connection *c = it->second;
    queue_.erase(it);
    --queued_;
    policy_.place(next.ticket);
    ++active_;
    // Quiet from its greeting, which its worker sends; until then it is not
    // greeted, and never gives its place up.
    c->quietSince = kNotGreeted;
    c->state = Connection::kIdle;
    c->placedAt = placed_.insert(placed_.end(), c);
    if (next.ofUse) c->atWork.emplace(dispatcher_.passwordChecks().serving());
    if (!idle_.empty()) {
        Worker *w = idle_.back();
        idle_.pop_back();
        w->connection = c;
        w->handed.notify_one();
        return;
    }
    // The workstations' first when a worker comes.
    toServe_[next.ofUse ? 0 : 1].push_back(c);
    keeperWake_.notify_one();
}

void Listener::turnAway(PlacementPolicy::Ticket ticket) {
    auto it = queue_.find(ticket);
    Connection *c = it->second;
    queue_.erase(it);
    --queued_;
    policy_.withdraw(ticket);
    refuse(c->fd);
    forget(c);
}

bool Listener::evictFor(std::string_view peer, Clock::time_point now) {
    // The connections between two requests, by a snapshot of their quiet
    // times (which their workers set without m_).
    std::vector<PlacementPolicy::Candidate> candidates;
    std::vector<Connection *> of;
    for (Connection *c : placed_) {
        const int64_t quiet = c->quietSince;
        if (c->state != Connection::kIdle || c->holdsNoPlace) continue;
        using Stage = PlacementPolicy::Candidate::Stage;
        const Stage stage = quiet == kNotGreeted ? Stage::kNotGreeted
                            : c->answered    ? Stage::kBetweenRequests
                                             : Stage::kBeforeRequests;
        // Bytes the system holds for it are a request begun, though its
        // worker has not read them yet.
        int pending = 0;
        const bool arrived = stage != Stage::kNotGreeted && ::ioctl(c->fd, FIONREAD, &pending) == 0 && pending > 0;
        candidates.push_back({c->peer, stage, Clock::time_point(Clock::duration(quiet == kNotGreeted ? 0 : quiet)),
                              arrived});
        of.push_back(c);
    }
    for (size_t i : policy_.evictionOrder(peer, candidates, now)) {
        Connection *victim = of[i];
        // Its worker may have begun a request meanwhile; else from here on
        // it serves none.
        int idle = Connection::kIdle;
        if (!victim->state.compare_exchange_strong(idle, Connection::kClosing)) continue;
        // Its place is free now.  Its worker, waiting for a request until
        // the request wait ends, as before, answers one that comes "server
        // busy" and closes it.
        policy_.release(victim->peer);
        return true;
    }
    return false;
}

void Listener::holdNone(Connection *c, bool none) {
    std::lock_guard<std::mutex> lock(m_);
    if (c->holdsNoPlace == none) return;
    c->holdsNoPlace = none;
    // Told only while its request is under way, when it holds its place.
    if (!none) {
        --away_;
        policy_.retake(c->peer);
        return;
    }
    ++away_;
    policy_.release(c->peer);
    admitQueued(Clock::now());
    if (idle_.size() + static_cast<size_t>(starting_) < kSpareWorkers) keeperWake_.notify_one();
}

void Listener::serve(Connection *c) {
    const int fd = c->fd;
    // Quiet from before the greeting, so that connections greeted one after
    // the other are quiet in that order.
    const auto greeted = Clock::now();
    if (sendAll(fd, wire::greetingLine())) {
        c->quietSince = greeted.time_since_epoch().count();
        std::string buf;
        char chunk[4096];
        bool open = true;
        while (open && !stopping_) {
            buf.clear();
            // A request must arrive whole within the request wait of the
            // greeting or the last reply, and within the read time of its
            // first byte.
            const auto waitEnd = Clock::now() + std::chrono::seconds(options_.requestWaitSeconds);
            auto deadline = waitEnd;
            while (true) {
                // Past the deadline what has arrived by now is still read:
                // a request that came whole in time is answered, however
                // late this worker comes to it (a burst of connections).
                auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
                const bool late = left.count() <= 0;
                pollfd p{fd, POLLIN, 0};
                int n = ::poll(&p, 1, late ? 0 : static_cast<int>(left.count()));
                if (n < 0 && errno == EINTR) continue;
                if (n > 0 && buf.empty() && c->state == Connection::kClosing) {
                    // Its place was given up (evictFor): a request that
                    // comes within the wait is told "server busy", never
                    // met by a bare close.
                    answerGivenUp(c);
                    open = false;
                    break;
                }
                if (n < 0 || (n == 0 && late)) {
                    open = false;
                    break;
                }
                if (n == 0) continue;
                if (buf.empty()) {
                    // A request begins, unless the connection has just been
                    // closed to make room.
                    int idle = Connection::kIdle;
                    if (!c->state.compare_exchange_strong(idle, Connection::kReading) && idle != Connection::kReading) {
                        answerGivenUp(c);
                        open = false;
                        break;
                    }
                }
                ssize_t r = ::recv(fd, chunk, sizeof chunk, 0);
                if (r < 0 && errno == EINTR) continue;
                if (r <= 0) {
                    open = false;
                    break;
                }
                const auto now = Clock::now();
                if (buf.empty()) deadline = std::min(waitEnd, now + std::chrono::seconds(options_.requestReadSeconds));
                c->quietSince = now.time_since_epoch().count();
                buf.append(chunk, static_cast<size_t>(r));
                if (buf.size() > kMaxRequestFrame) {
                    open = false;
                    break;
                }
                if (wire::requestComplete(buf)) break;
            }
            if (!open) break;
            c->state = Connection::kAnswering;
            wire::RequestFrame frame;
            std::string reply;
            std::optional<bool> sentEarly;  // the dispatcher's reply before handle() returned
            bool ofUse = false, ended = false;
            if (wire::parseRequestFrame(buf, &frame) == wire::FrameStatus::kOk) {
                Caller caller{frame.user, c->peer, Clock::now(), fd, c};
                caller.ofUse = &ofUse;
                caller.ended = &ended;
                caller.replyNow = [&](const std::string &text) { sentEarly = sendReply(fd, text); };
                reply = dispatcher_.handle(caller, frame.request);
            } else {
                reply = serverError(kMalformed).wireText();
            }
            if (sentEarly ? !*sentEarly : !sendReply(fd, reply)) break;
            if (ended) break;
            c->ofUse = c->ofUse || ofUse;
            c->answered = true;
            // Quiet again from here.
            c->quietSince = Clock::now().time_since_epoch().count();
            c->state = Connection::kIdle;
        }
    }
    ::shutdown(fd, SHUT_RDWR);
}

}  // namespace cv::server
