#pragma once
// Hosts that hold connections to a print server and are of no use to it,
// for the server's tests and its benchmark: from each of its addresses (a
// loopback address, 127.x.y.z, stands for another host), a host keeps its
// connections open, and once one is greeted it sends nothing (kIdle) or a
// byte of a request at once and then one a second, never a whole request
// (kTrickle), or a whole request of its own at once and again each time its
// reply has come and `every` has passed since it was sent (kBusy: "VER",
// junk, an unknown verb, a wrong password, ...).  Whenever the server closes
// or refuses one, it opens it again at once, from the same address, or
// (freshAddress) from one never used before: the addresses of such hosts
// count up from the first one's, so that each connection stands for
// another host.  All connections are served by one thread without
// blocking, so that every one of them is opening, waiting for its greeting
// or held at the same time.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "protocol/wire.h"

namespace cv::test {

class HostileHosts {
public:
    enum class Kind { kIdle, kTrickle, kBusy };
    struct Host {
        std::string address;
        int connections = 1;
        Kind kind = Kind::kIdle;
        std::string request;  // kBusy: the bytes of its request, as sent
        std::chrono::milliseconds every{300};  // kBusy: from one request to the next
        bool freshAddress = false;             // each connection from an address never used before
    };

    // Requests for busy hosts, whole frames (or whole junk).
    static std::string versionRequest() { return *wire::buildRequestFrame("", "VER", "Ab"); }
    static std::string junkRequest() { return "hello\r\n"; }
    static std::string unknownVerbRequest() { return *wire::buildRequestFrame("", "XYZ", "Ab"); }
    static std::string wrongLogInRequest(const std::string &user) {
        return *wire::buildRequestFrame(user, "LGI,\"" + user + "\",\"wrong\"", "Ab");
    }

    HostileHosts(int port, const std::vector<Host> &hosts) : port_(port) {
        for (const Host &h : hosts) {
            if (h.freshAddress && nextFresh_ == 0) {
                in_addr first{};
                if (::inet_pton(AF_INET, h.address.c_str(), &first) == 1) nextFresh_ = ntohl(first.s_addr);
            }
            for (int i = 0; i < h.connections; ++i)
                slots_.push_back(Slot{h.address, h.kind, h.request, h.every, h.freshAddress, -1, false, false, false,
                                      {}, {}, {}});
        }
        if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
        thread_ = std::thread([this] { run(); });
    }
    ~HostileHosts() {
        stop_ = true;
        if (wake_[1] >= 0) (void)!::write(wake_[1], "x", 1);
        thread_.join();
        for (Slot &s : slots_) drop(s);
        for (int fd : wake_)
            if (fd >= 0) ::close(fd);
    }
    HostileHosts(const HostileHosts &) = delete;
    HostileHosts &operator=(const HostileHosts &) = delete;

    std::atomic<long> held{0};     // connections greeted and open now
    std::atomic<long> opened{0};   // connections greeted in all
    std::atomic<long> refused{0};  // connections answered in place of the greeting ("server busy")
    std::atomic<long> answered{0};  // replies to busy hosts' requests
    // Busy hosts' connections (each kept open again as it is closed) that
    // have had a reply, once at least.
    std::atomic<long> hostsAnswered{0};

    // From `first`.`from` to `first`.`to`: 127.0.3.1 .. 127.0.3.100 for
    // addresses("127.0.3.", 1, 100).
    static std::vector<std::string> addresses(const std::string &first, int from, int to) {
        std::vector<std::string> out;
        for (int i = from; i <= to; ++i) out.push_back(first + std::to_string(i));
        return out;
    }
    // A host of `kind` with `each` connections at every one of addresses.
    static std::vector<Host> hosts(const std::vector<std::string> &addresses, int each, Kind kind,
                                   const std::string &request = "",
                                   std::chrono::milliseconds every = std::chrono::milliseconds(300)) {
        std::vector<Host> out;
        for (const std::string &a : addresses) out.push_back({a, each, kind, request, every});
        return out;
    }
    // `count` busy hosts sending `request` every `every` (once the last is
    // answered), each connection from an address never used before, the
    // first `first`.
    static std::vector<Host> freshHosts(const std::string &first, int count, const std::string &request,
                                        std::chrono::milliseconds every) {
        return std::vector<Host>(static_cast<size_t>(count), Host{first, 1, Kind::kBusy, request, every, true});
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Slot {
        std::string from;
        Kind kind;
        std::string request;
        std::chrono::milliseconds every;
        bool freshAddress;
        int fd = -1;
        bool greeted = false;
        bool asked = false;          // kBusy: its request sent, the reply not yet whole
        bool answeredOnce = false;   // kBusy: a reply has come
        std::string got;             // what came before the greeting, or of a reply, so far
        Clock::time_point sent{};    // kBusy: its last request
        Clock::time_point next{};    // the next byte or request, or the next try to open
    };

    void drop(Slot &s) {
        if (s.fd >= 0) ::close(s.fd);
        if (s.greeted) --held;
        s.fd = -1;
        s.greeted = false;
        s.asked = false;
        s.got.clear();
    }

    void open(Slot &s, Clock::time_point now) {
        if (s.freshAddress) {
            // Neither a network's nor a broadcast address.
            while ((nextFresh_ & 0xff) == 0 || (nextFresh_ & 0xff) == 0xff) ++nextFresh_;
            in_addr next{htonl(nextFresh_++)};
            char text[INET_ADDRSTRLEN] = {};
            s.from = ::inet_ntop(AF_INET, &next, text, sizeof text);
        }
        s.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in src{};
        src.sin_family = AF_INET;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port_));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = s.fd >= 0 && ::inet_pton(AF_INET, s.from.c_str(), &src.sin_addr) == 1 &&
                        ::bind(s.fd, reinterpret_cast<sockaddr *>(&src), sizeof src) == 0 &&
                        (::connect(s.fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0 || errno == EINPROGRESS);
        if (!ok) {
            // Not now (no server, no port left): a moment later.
            drop(s);
            s.next = now + std::chrono::milliseconds(20);
        }
    }

    // What came on a slot's connection: the greeting, a refusal, or its end.
    void read(Slot &s, Clock::time_point now) {
        char buf[512];
        const ssize_t r = ::recv(s.fd, buf, sizeof buf, 0);
        if (r < 0 && (errno == EAGAIN || errno == EINTR)) return;
        if (r <= 0 || (s.greeted && !s.asked)) {
            // Closed by the server (a greeted connection gets nothing but
            // the replies to its requests).
            drop(s);
            return;
        }
        if (s.greeted) {
            s.got.append(buf, static_cast<size_t>(r));
            if (!wire::replyComplete(s.got)) return;
            ++answered;
            if (!std::exchange(s.answeredOnce, true)) ++hostsAnswered;
            s.got.clear();
            s.asked = false;
            s.next = std::max(now, s.sent + s.every);
            return;
        }
        s.got.append(buf, static_cast<size_t>(r));
        if (s.got.find('\n') == std::string::npos) return;
        if (s.got.rfind(wire::kGreeting, 0) != 0) {
            ++refused;
            drop(s);
            return;
        }
        s.greeted = true;
        s.got.clear();
        ++opened;
        ++held;
        s.next = now;
    }

    void run() {
        std::vector<pollfd> fds;
        std::vector<Slot *> of;
        while (!stop_) {
            auto now = Clock::now();
            auto wakeAt = now + std::chrono::milliseconds(100);
            fds.assign(1, pollfd{wake_[0], POLLIN, 0});
            of.assign(1, nullptr);
            for (Slot &s : slots_) {
                if (s.fd < 0 && now >= s.next) open(s, now);
                if (s.fd < 0) {
                    wakeAt = std::min(wakeAt, s.next);
                    continue;
                }
                if (s.greeted && s.kind == Kind::kTrickle) {
                    if (now >= s.next) {
                        (void)::send(s.fd, "Z", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                        s.next = now + std::chrono::seconds(1);
                    }
                    wakeAt = std::min(wakeAt, s.next);
                }
                if (s.greeted && s.kind == Kind::kBusy && !s.asked) {
                    if (now >= s.next) {
                        // A short request goes whole into a socket's buffer.
                        (void)::send(s.fd, s.request.data(), s.request.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                        s.asked = true;
                        s.sent = now;
                    } else {
                        wakeAt = std::min(wakeAt, s.next);
                    }
                }
                fds.push_back({s.fd, POLLIN, 0});
                of.push_back(&s);
            }
            const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(wakeAt - now).count();
            if (::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(0, waitMs))) <= 0) continue;
            now = Clock::now();
            for (size_t i = 1; i < fds.size(); ++i)
                if (fds[i].revents) read(*of[i], now);
        }
    }

    int port_;
    uint32_t nextFresh_ = 0;  // the next fresh address, in host order
    std::vector<Slot> slots_;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace cv::test
