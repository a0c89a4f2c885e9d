#include "server/listener.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <random>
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
        for (auto &c : connections_) {
            ::shutdown(c->fd, SHUT_RDWR);
            c->turn.notify_one();
        }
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

void Listener::answerGivenUp(Connection *c) {
    // What has come is read and dropped (so that the close resets nothing
    // the client has yet to read); a request begun is answered.
    char chunk[4096];
    bool begun = false;
    for (ssize_t r; (r = ::recv(c->fd, chunk, sizeof chunk, MSG_DONTWAIT)) > 0;) begun = true;
    if (begun) sendReply(c->fd, serverError(kServerBusy).wireText());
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
        std::unique_lock<std::mutex> lock(m_);
        if (policy_.refusedAtOwnCap(addressPlaces()[c->peer])) {
            refuse(fd);
            continue;
        }
        connections_.push_back(std::move(owned));
        ++queued_;
        // Someone must be left to accept (and to make room at a cap).
        if (--waiting_ == 0) spawnWorker();
        const bool placed = waitForPlace(c, lock);
        --queued_;
        if (placed) {
            ++active_;
            lock.unlock();
            int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            serve(c);
            lock.lock();
            --active_;
            noteOutcome(c->peer, c->ofUse, Clock::now());
            // Closed under m_, so that evictFor never shuts down a number
            // the system has handed out again.
            ::close(fd);
        } else if (stopping_) {
            ::close(fd);
        } else {
            refuse(fd);
        }
        connections_.remove_if([c](const std::unique_ptr<Connection> &p) { return p.get() == c; });
        admitQueued(Clock::now());
        // Twice the spares before one ends, so that a steady stream of
        // connections neither starts nor ends workers.
        if (waiting_ >= 2 * kSpareWorkers) {
            retired_.push_back(std::this_thread::get_id());
            return;
        }
        ++waiting_;
    }
}

bool Listener::waitForPlace(Connection *c, std::unique_lock<std::mutex> &lock) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(options_.placeWaitMs);
    admitQueued(Clock::now());
    if (c->state == Connection::kQueued) shortenQueue(c);
    // Places also come free unannounced: a connection grows quiet past the
    // grace, a request goes to wait on its printer.
    constexpr auto kLookAgain = std::chrono::milliseconds(50);
    while (c->state == Connection::kQueued && !stopping_) {
        auto now = Clock::now();
        if (now >= deadline) break;
        c->turn.wait_until(lock, std::min(deadline, now + kLookAgain));
        // One look for all the queue.
        now = Clock::now();
        if (now - lastAdmission_ >= kLookAgain) admitQueued(now);
    }
    int queued = Connection::kQueued;
    c->state.compare_exchange_strong(queued, Connection::kClosing);
    return c->state == Connection::kIdle && !stopping_;
}

AddressMap Listener::addressPlaces() const {
    // Connections waiting on a printer are bounded by the printer turns.
    AddressMap out;
    for (const auto &c : connections_) {
        const int state = c->state;
        if (state == Connection::kClosing || c->holdsNoPlace) continue;
        AddressPlaces &a = out[c->peer];
        ++(state == Connection::kQueued ? a.waiting : a.holds);
    }
    for (auto &[peer, a] : out) a.ofNoUse = fruitless_.count(peer) > 0;
    return out;
}

void Listener::admitQueued(Clock::time_point now) {
    lastAdmission_ = now;
    AddressMap addresses = addressPlaces();
    int held = 0;
    for (const auto &[peer, a] : addresses) held += a.holds;
    std::vector<Connection *> queue;
    for (auto &c : connections_)
        if (c->state == Connection::kQueued) queue.push_back(c.get());
    while (!queue.empty()) {
        // The first by the policy's rank; among equals the one accepted
        // first (the queue is in that order).
        auto next = std::min_element(queue.begin(), queue.end(), [&](Connection *a, Connection *b) {
            return policy_.rank(addresses[a->peer]) < policy_.rank(addresses[b->peer]);
        });
        AddressPlaces &mine = addresses[(*next)->peer];
        const PlacementPolicy::Room room = policy_.room(mine, held);
        // Kept places: the rest of the queue ranks no higher (of no use).
        if (room == PlacementPolicy::Room::kKept) break;
        if (room == PlacementPolicy::Room::kMakeRoom) {
            // Nothing may give way to this one now; one of another address
            // further back may be within its share, and room made for it.
            if (!evictFor((*next)->peer, addresses, now)) {
                queue.erase(next);
                continue;
            }
            --held;
        }
        Connection *c = *next;
        queue.erase(next);
        // Quiet from its greeting, which its worker sends now; until then
        // it is not greeted, and never gives its place up.
        c->quietSince = kNotGreeted;
        c->state = Connection::kIdle;
        c->turn.notify_one();
        --mine.waiting;
        ++mine.holds;
        ++held;
    }
}

bool Listener::evictFor(const std::string &peer, AddressMap &addresses, Clock::time_point now) {
    // The connections between two requests, by a snapshot of their quiet
    // times (which their workers set without m_).
    std::vector<PlacementPolicy::Candidate> candidates;
    std::vector<Connection *> of;
    for (auto &c : connections_) {
        const int64_t quiet = c->quietSince;
        if (c->state != Connection::kIdle || c->holdsNoPlace) continue;
        using Stage = PlacementPolicy::Candidate::Stage;
        const Stage stage = quiet == kNotGreeted ? Stage::kNotGreeted
                            : c->answered    ? Stage::kBetweenRequests
                                             : Stage::kBeforeRequests;
        // Bytes the system holds for it are a request begun, though its
        // worker has not read them yet.
        int pending = 0;
        const bool arrived = ::ioctl(c->fd, FIONREAD, &pending) == 0 && pending > 0;
        candidates.push_back({c->peer, stage, Clock::time_point(Clock::duration(quiet == kNotGreeted ? 0 : quiet)),
                              arrived});
        of.push_back(c.get());
    }
    for (size_t i : policy_.evictionOrder(addresses, peer, candidates, now)) {
        Connection *victim = of[i];
        // Its worker may have begun a request meanwhile; else from here on
        // it serves none.
        int idle = Connection::kIdle;
        if (!victim->state.compare_exchange_strong(idle, Connection::kClosing)) continue;
        // Its place is free now.  Its worker, waiting for a request until
        // the request wait ends, as before, answers one that comes "server
        // busy" and closes it.
        --addresses[victim->peer].holds;
        return true;
    }
    return false;
}

void Listener::shortenQueue(Connection *c) {
    const AddressMap addresses = addressPlaces();
    std::vector<Connection *> queue;
    for (auto &other : connections_)
        if (other->state == Connection::kQueued) queue.push_back(other.get());
    if (!policy_.queueOverfull(queue.size())) return;
    // The newest queued connection of the address ranked lowest, if that
    // ranks below c's.
    auto rank = [&](Connection *q) { return policy_.rank(addresses.find(q->peer)->second); };
    Connection *refused = c;
    for (auto it = queue.rbegin(); it != queue.rend(); ++it)
        if (rank(*it) > rank(refused)) refused = *it;
    refused->state = Connection::kClosing;
    refused->turn.notify_one();
}

void Listener::noteOutcome(const std::string &peer, bool ofUse, Clock::time_point now) {
    if (ofUse) {
        fruitless_.erase(peer);
        return;
    }
    fruitless_[peer] = now;
    if (fruitless_.size() <= kFruitlessKept) return;
    auto oldest = std::min_element(fruitless_.begin(), fruitless_.end(),
                                   [](const auto &a, const auto &b) { return a.second < b.second; });
    fruitless_.erase(oldest);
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
            bool ofUse = false;
            if (wire::parseRequestFrame(buf, &frame) == wire::FrameStatus::kOk) {
                Caller caller{frame.user, c->peer, Clock::now(), fd, &c->holdsNoPlace};
                caller.ofUse = &ofUse;
                caller.replyNow = [&](const std::string &text) { sentEarly = sendReply(fd, text); };
                reply = dispatcher_.handle(caller, frame.request);
            } else {
                reply = serverError(kMalformed).wireText();
            }
            if (sentEarly ? !*sentEarly : !sendReply(fd, reply)) break;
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
