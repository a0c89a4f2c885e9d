// One LPD job to a queue on loopback that answers as a line printer daemon
// does: each subcommand and each file only once it has arrived whole.  The
// time per job is what a print holds its caller for on a healthy printer.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "library/printing/lpd.h"

namespace {

// Accepts one connection after another and takes one job on each.
class LoopbackQueue {
public:
    LoopbackQueue() {
        listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        bind(listen_, reinterpret_cast<sockaddr *>(&a), sizeof a);
        listen(listen_, 16);
        getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &len);
        port = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackQueue() {
        stop_ = true;
        thread_.join();
        close(listen_);
    }
    int port = 0;

private:
    static std::string readLine(int fd) {
        std::string s;
        char c;
        while (recv(fd, &c, 1, 0) == 1) {
            s.push_back(c);
            if (c == '\n') break;
        }
        return s;
    }
    static bool readN(int fd, std::size_t n) {
        char buf[4096];
        while (n > 0) {
            ssize_t r = recv(fd, buf, std::min(n, sizeof buf), 0);
            if (r <= 0) return false;
            n -= static_cast<std::size_t>(r);
        }
        return true;
    }
    static void answer(int fd) { send(fd, "", 1, MSG_NOSIGNAL); }
    static void takeJob(int fd) {
        if (readLine(fd).empty()) return;
        answer(fd);
        for (int file = 0; file < 2; ++file) {
            const std::string subcommand = readLine(fd);
            if (subcommand.size() < 2) return;
            answer(fd);
            if (!readN(fd, std::stoul(subcommand.substr(1)) + 1)) return;
            answer(fd);
        }
    }
    void serve() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            if (poll(&p, 1, 50) != 1) continue;
            int fd = accept(listen_, nullptr, nullptr);
            if (fd < 0) continue;
            takeJob(fd);
            close(fd);
        }
    }

    int listen_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void BM_LpdJob(benchmark::State &state) {
    LoopbackQueue queue;
    cv::LpdSettings settings;
    settings.port = queue.port;
    settings.connectTimeoutMs = 2000;
    settings.ackTimeoutMs = 2000;
    const std::string job(static_cast<std::size_t>(state.range(0)), 'z');
    for (auto _ : state) {
        if (cv::LPD_Print("127.0.0.1", job, settings) != cv::kLpdOk) {
            state.SkipWithError("the job was not delivered");
            return;
        }
    }
}
BENCHMARK(BM_LpdJob)->Arg(300)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
