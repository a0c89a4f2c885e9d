// One LPD job to a queue on loopback that answers as a line printer daemon
// does: each subcommand and each file only once it has arrived whole.  The
// time per job is what a print holds its caller for on a healthy printer.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "library/printing/lpd.h"
#include "testsupport/loopback.h"

namespace {

// Accepts one connection after another and takes one job on each.
class LoopbackQueue {
public:
    LoopbackQueue() {
        listen_ = cv::test::listenOnLoopback(16, port);
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackQueue() {
        stop_ = true;
        thread_.join();
        close(listen_);
    }
    int port = 0;

private:
    static void answer(int fd) { send(fd, "", 1, MSG_NOSIGNAL); }
    static void takeJob(int fd) {
        if (cv::test::readLine(fd).empty()) return;
        answer(fd);
        for (int file = 0; file < 2; ++file) {
            const std::string subcommand = cv::test::readLine(fd);
            if (subcommand.size() < 2) return;
            answer(fd);
            const std::size_t size = std::stoul(subcommand.substr(1)) + 1;
            if (cv::test::readBytes(fd, size).size() != size) return;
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
