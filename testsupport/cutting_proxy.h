#pragma once
// A TCP proxy on loopback in front of a print server, for tests of what a
// client does when its connection is lost: it passes every connection
// through both ways and notes every request it hands on (its verb and
// fields, decoded), and it cuts the connection of the n-th request of one
// verb, counted over all connections, at one of two steps:
//   kAfterReply  the request's reply goes to the client together with the
//                connection's end (one segment: the client has the whole
//                reply and sees the end at once, before it sends more);
//                the server took the request and nothing after it;
//   kNoReply     the request goes to the server, which answers it; the
//                reply is dropped and both ends are closed: the server
//                took the request and the client never hears of it.
// Every other connection, and that one up to that request, passes as it is.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "protocol/wire.h"
#include "testsupport/loopback.h"

namespace cv::test {

class CuttingProxy {
public:
    enum class Cut { kAfterReply, kNoReply };
    struct Rule {
        std::string verb;  // "" cuts nothing
        int nth = 1;       // from 1, over all connections
        Cut cut = Cut::kAfterReply;
    };

    CuttingProxy(int serverPort, Rule rule) : serverPort_(serverPort), rule_(std::move(rule)) {
        listenFd_ = listenOn("127.0.0.1", 64, port);
        if (listenFd_ >= 0) acceptor_ = std::thread([this] { acceptLoop(); });
    }
    ~CuttingProxy() {
        stop_ = true;
        if (listenFd_ >= 0) ::shutdown(listenFd_, SHUT_RDWR);
        if (acceptor_.joinable()) acceptor_.join();
        for (auto &t : pipes_) t.join();
        if (listenFd_ >= 0) ::close(listenFd_);
    }
    CuttingProxy(const CuttingProxy &) = delete;
    CuttingProxy &operator=(const CuttingProxy &) = delete;

    int port = 0;              // where clients connect
    std::atomic<bool> cutDone{false};

    // The requests handed on to the server, in order: "VERB,fields".
    std::vector<std::string> requests() const {
        std::lock_guard<std::mutex> lock(m_);
        return requests_;
    }

private:
    static bool sendAll(int fd, std::string_view data) {
        while (!data.empty()) {
            ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            data.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }

    void acceptLoop() {
        while (!stop_) {
            int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                if (stop_) return;
                continue;
            }
            int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(serverPort_));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(server, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
                ::close(server);
                ::close(client);
                continue;
            }
            pipes_.emplace_back([this, client, server] { pass(client, server); });
        }
    }

    // True when this request is the one to cut at.
    bool isTheCut(const std::string &request) {
        wire::RequestFrame frame;
        std::lock_guard<std::mutex> lock(m_);
        if (wire::parseRequestFrame(request, &frame) != wire::FrameStatus::kOk) return false;
        requests_.push_back(frame.request);
        if (rule_.verb.empty() || frame.request.rfind(rule_.verb + ",", 0) != 0) return false;
        return ++seen_ == rule_.nth;
    }

    // Hands requests on whole, one at a time, and replies back.
    void pass(int client, int server) {
        std::string request, reply;
        bool cutting = false;
        char buf[8192];
        for (bool open = true; open && !stop_;) {
            pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (::poll(p, 2, 200) <= 0) continue;
            if (p[0].revents) {
                ssize_t n = ::recv(client, buf, sizeof buf, 0);
                if (n <= 0) break;
                request.append(buf, static_cast<size_t>(n));
                if (wire::requestComplete(request)) {
                    cutting = isTheCut(request);
                    open = sendAll(server, request);
                    request.clear();
                }
            }
            if (p[1].revents) {
                ssize_t n = ::recv(server, buf, sizeof buf, 0);
                if (n <= 0) break;
                reply.append(buf, static_cast<size_t>(n));
                // Every reply, the greeting and file blocks included, ends
                // with its line end.
                if (reply.back() != '\n' || !(wire::replyComplete(reply) || wire::fileBlockComplete(reply))) continue;
                if (cutting) {
                    if (rule_.cut == Cut::kAfterReply) {
                        // Held until the end goes with it.
                        int one = 1;
                        ::setsockopt(client, IPPROTO_TCP, TCP_CORK, &one, sizeof one);
                        sendAll(client, reply);
                        ::shutdown(client, SHUT_WR);
                    }
                    cutDone = true;
                    break;
                }
                open = sendAll(client, reply);
                reply.clear();
            }
        }
        ::close(server);
        ::close(client);
    }

    int serverPort_;
    Rule rule_;
    int listenFd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    std::vector<std::thread> pipes_;  // touched by the acceptor alone until the end
    mutable std::mutex m_;
    std::vector<std::string> requests_;
    int seen_ = 0;
};

}  // namespace cv::test
