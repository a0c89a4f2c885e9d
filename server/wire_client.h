#pragma once
// A minimal blocking client of the request protocol for tests, the load
// test and the benchmark: one connection, the greeting, then framed
// exchanges.  It uses the shared codec (protocol/wire.h) and no global
// state, so many of them may run on many threads.
#include <string>
#include <string_view>

namespace cv::server {

class WireClient {
public:
    WireClient() = default;
    ~WireClient() { close(); }
    WireClient(const WireClient &) = delete;
    WireClient &operator=(const WireClient &) = delete;

    // Connects to 127.0.0.1:port; true when the greeting came.
    bool connect(int port, int timeoutMs = 5000);
    // Sends bytes as they are (for malformed input).
    bool sendRaw(std::string_view bytes);
    // One framed request as user; the decoded reply, "" when none came.
    std::string request(std::string_view user, std::string_view requestText);
    // Reads one reply (decoded); "" when the connection closed or timed out.
    std::string readReply();
    // True when the server has closed the connection (reads EOF within
    // timeoutMs).
    bool closedByPeer(int timeoutMs);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    int timeoutMs = 20000;
    // Local address to connect from (another loopback address stands for
    // another workstation); empty: any.
    std::string sourceAddress;

private:
    int fd_ = -1;
};

}  // namespace cv::server
