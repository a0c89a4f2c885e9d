#pragma once
// Loopback helpers for tests that start servers of their own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace cv::test {

// A TCP port kept for one test while this lives: a socket bound to it on
// every address with SO_REUSEADDR that never listens.  The system hands the port
// to no other socket (neither as a free port nor as a connection's own),
// and no bind without SO_REUSEADDR takes it, yet a program of the test's
// own that binds it with SO_REUSEADDR (the print server, the demo printer,
// the test queues of lpd_queue.h) listens on it, also when it starts again
// after it ended.  A port found free and then left free until a program
// binds it may be taken meanwhile by another test of the run, which runs
// several tests at once; a reserved one cannot.  While nothing of the test
// listens on it, a connection to it is refused.
class PortReservation {
public:
    PortReservation() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);  // the port on every loopback address
        socklen_t len = sizeof a;
        if (fd_ >= 0 && setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0 &&
            bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len) == 0)
            port_ = ntohs(a.sin_port);
    }
    ~PortReservation() {
        if (fd_ >= 0) close(fd_);
    }
    PortReservation(const PortReservation &) = delete;
    PortReservation &operator=(const PortReservation &) = delete;

    // The port (0 when none could be bound).
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// True when something accepts connections on the loopback port (of
// address, a loopback address).
inline bool tcpListening(int port, const char *address = "127.0.0.1") {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = inet_pton(AF_INET, address, &a.sin_addr) == 1 &&
              connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

// A socket listening on `address` (a loopback address, 127.x.y.z, stands
// for another host) at `port`, a free one when 0 (-1 on failure); `port`
// becomes its port.
inline int listenOn(const std::string &address, int backlog, int &port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t len = sizeof a;
    // Another peer may take the address and port again at once, whatever
    // connections of this one linger.
    int one = 1;
    if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (fd < 0 || inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1 ||
        bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(fd, backlog) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    port = ntohs(a.sin_port);
    return fd;
}

// A socket listening on a free loopback port (-1 on failure); `port`
// becomes its port.
inline int listenOnLoopback(int backlog, int &port) {
    port = 0;
    return listenOn("127.0.0.1", backlog, port);
}

// Reads up to and including the next LF (less when the connection ends).
inline std::string readLine(int fd) {
    std::string s;
    char c;
    while (recv(fd, &c, 1, 0) == 1) {
        s.push_back(c);
        if (c == '\n') break;
    }
    return s;
}

// Reads `n` bytes (fewer when the connection ends first).
inline std::string readBytes(int fd, std::size_t n) {
    std::string s(n, '\0');
    std::size_t got = 0;
    while (got < n) {
        ssize_t r = recv(fd, s.data() + got, n - got, 0);
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
    }
    s.resize(got);
    return s;
}

}  // namespace cv::test
