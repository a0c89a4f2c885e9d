#pragma once
// A print server stand-in for the request-layer tests: listens on a free
// loopback port, greets every connection, reads framed requests, records
// them and answers what the test's handler says, framed, in several TCP
// pieces (with TCP_NODELAY and short pauses, so the client sees them
// arrive apart).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/link/session.h"
#include "protocol/wire.h"

namespace cv::client::test {

class ScriptedServer {
public:
    struct Request {
        int connection;  // 0, 1, ... in the order accepted
        std::string user;
        std::string text;
    };
    // What the handler answers.
    struct Reply {
        std::string text;      // the reply text (framed unless raw)
        bool raw = false;      // send text as it stands
        bool close = false;    // close the connection instead of answering
        bool silent = false;   // answer nothing, keep the connection
    };
    using Handler = std::function<Reply(const Request &)>;

    // Options, set before the client connects.
    int pieces = 3;
    int pauseMs = 2;
    std::string greeting = wire::greetingLine();
    // When set, the greeting of each connection by its number.
    std::function<std::string(int)> greetingFor;

    ScriptedServer() {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &len);
        port_ = ntohs(a.sin_port);
        ::listen(listen_, 8);
        thread_ = std::thread([this] { run(); });
    }
    ~ScriptedServer() {
        stop_ = true;
        thread_.join();
        ::close(listen_);
    }

    uint16_t port() const { return port_; }
    // Points the client's session at this server.
    void useFromClient(const std::u16string &user = u"ADMIN", const std::u16string &password = u"secret1") {
        gRemoteIP = u"127.000.000.001";
        gRemotePort = fromWire(std::to_string(port_));
        gUserID = user;
        gUserPassword = password;
    }

    void setHandler(Handler h) {
        std::lock_guard<std::mutex> l(m_);
        handler_ = std::move(h);
    }
    // Answers requests in turn with these texts ("" = close the connection).
    void script(std::vector<std::string> replies) {
        std::lock_guard<std::mutex> l(m_);
        queue_.assign(replies.begin(), replies.end());
        handler_ = [this](const Request &) {
            if (queue_.empty()) return Reply{"ERR,\"999\",\"script ran out\""};
            std::string next = queue_.front();
            queue_.pop_front();
            Reply r{next};
            r.close = next.empty();
            return r;
        };
    }
    std::vector<Request> requests() {
        std::lock_guard<std::mutex> l(m_);
        return requests_;
    }
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const auto &r : requests()) out.push_back(r.text);
        return out;
    }
    int connections() const { return connections_; }

private:
    void sendPieces(int fd, const std::string &bytes) {
        size_t n = std::max(1, pieces);
        size_t step = (bytes.size() + n - 1) / n;
        for (size_t pos = 0; pos < bytes.size(); pos += step) {
            size_t len = std::min(step, bytes.size() - pos);
            if (::send(fd, bytes.data() + pos, len, MSG_NOSIGNAL) < 0) return;
            if (pauseMs > 0 && pos + len < bytes.size())
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        }
    }

    void serve(int fd, int connection) {
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sendPieces(fd, greetingFor ? greetingFor(connection) : greeting);
        std::string got;
        char buf[4096];
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return;
            got.append(buf, static_cast<size_t>(n));
            if (!wire::requestComplete(got)) continue;
            wire::RequestFrame frame;
            Request req{connection, "", ""};
            if (wire::parseRequestFrame(got, &frame) == wire::FrameStatus::kOk) {
                req.user = frame.user;
                req.text = frame.request;
            } else {
                req.text = "<bad frame>";
            }
            got.clear();
            Reply reply;
            {
                std::lock_guard<std::mutex> l(m_);
                requests_.push_back(req);
                reply = handler_ ? handler_(req) : Reply{"ACK"};
            }
            if (reply.close) return;
            if (reply.silent) continue;
            if (reply.raw) {
                sendPieces(fd, reply.text);
            } else {
                auto framed = wire::frameReply(reply.text, "q7");
                sendPieces(fd, framed ? *framed : std::string("frame too long\r\n"));
            }
        }
    }

    void run() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            serve(fd, connections_++);
            ::close(fd);
        }
    }

    int listen_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::mutex m_;
    Handler handler_;
    std::deque<std::string> queue_;
    std::vector<Request> requests_;
};

}  // namespace cv::client::test
