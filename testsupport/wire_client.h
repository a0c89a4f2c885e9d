#pragma once
// A minimal blocking client of the request protocol for tests, the load
// test and the benchmark: one connection, the greeting, then framed
// exchanges.  It uses the shared codec (protocol/wire.h) and no global
// state, so many of them may run on many threads.
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/verbs.h"
#include "protocol/wire.h"
#include "testsupport/wait.h"

namespace cv::test {

// The log-in request of user with password, as the client sends it.
inline std::string logInRequest(const std::string &user, const std::string &password) {
    return wire::requestText("LGI", {user, password});
}

// A request of verb from the fields named; every other field empty.
inline std::string requestOf(const char *verb, const std::map<std::string, std::string> &values) {
    std::vector<std::string> fields;
    for (const wire::FieldSpec &f : wire::verbFields(verb)->fields) {
        auto it = values.find(std::string(f.name));
        fields.push_back(it == values.end() ? "" : it->second);
    }
    return wire::requestText(verb, fields);
}

class WireClient {
public:
    WireClient() = default;
    ~WireClient() { close(); }
    WireClient(const WireClient &) = delete;
    WireClient &operator=(const WireClient &) = delete;

    // Connects to 127.0.0.1:port; true when the greeting came.  Else
    // `refusal` holds what came in its place (decoded), "" for nothing.
    bool connect(int port, int timeoutMs = kGenerousWaitMs);
    // Sends bytes as they are (for malformed input).
    bool sendRaw(std::string_view bytes);
    // One framed request as user; the decoded reply, "" when none came.
    std::string request(std::string_view user, std::string_view requestText);
    // Reads one reply (decoded); "" when the connection closed or timed out.
    std::string readReply();
    // True when the server has closed the connection (reads EOF within
    // timeoutMs).
    bool closedByPeer(int timeoutMs);
    // Sends nothing more: the server reads the connection's end.
    void endSending() {
        if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
    }
    void close();
    bool isOpen() const { return fd_ >= 0; }
    int timeoutMs = 20000;
    // Local address to connect from (another loopback address stands for
    // another workstation); empty: any.
    std::string sourceAddress;
    std::string refusal;

private:
    int fd_ = -1;
};

inline bool WireClient::connect(int port, int connectTimeoutMs) {
    close();
    refusal.clear();
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (!sourceAddress.empty()) {
        sockaddr_in src{};
        src.sin_family = AF_INET;
        if (inet_pton(AF_INET, sourceAddress.c_str(), &src.sin_addr) != 1 ||
            ::bind(fd_, reinterpret_cast<sockaddr *>(&src), sizeof src) != 0) {
            close();
            return false;
        }
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        close();
        return false;
    }
    int saved = timeoutMs;
    timeoutMs = connectTimeoutMs;
    std::string greeting = readReply();
    timeoutMs = saved;
    if (greeting != wire::kGreeting) {
        refusal = greeting;
        close();
        return false;
    }
    return true;
}

inline bool WireClient::sendRaw(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

inline std::string WireClient::request(std::string_view user, std::string_view requestText) {
    if (fd_ < 0) return {};
    thread_local std::mt19937 rng{std::random_device{}()};
    std::uniform_int_distribution<int> d(32, 126);
    std::string key{static_cast<char>(d(rng)), static_cast<char>(d(rng))};
    auto frame = wire::buildRequestFrame(user, requestText, key);
    if (!frame || !sendRaw(*frame)) return {};
    return readReply();
}

inline std::string WireClient::readReply() {
    if (fd_ < 0) return {};
    std::string buf;
    char chunk[8192];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!wire::replyComplete(buf) && buf.size() < wire::kMaxMessageBytes) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {};
        pollfd p{fd_, POLLIN, 0};
        int n = ::poll(&p, 1, static_cast<int>(left.count()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {};
        ssize_t r = ::recv(fd_, chunk, sizeof chunk, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return {};
        buf.append(chunk, static_cast<size_t>(r));
    }
    return wire::decodeReply(buf);
}

inline bool WireClient::closedByPeer(int waitMs) {
    if (fd_ < 0) return true;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0) return false;
    char c;
    return ::recv(fd_, &c, 1, MSG_PEEK) <= 0;
}

inline void WireClient::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace cv::test
