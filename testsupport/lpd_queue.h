#pragma once
// An LPD queue on loopback that answers as a line printer daemon does: each
// subcommand and each file only once it has arrived whole.  One connection
// after another, one job on each; the jobs are counted, not kept.  For
// benchmarks that need a healthy printer without the LPRng peer.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "testsupport/loopback.h"

namespace cv::test {

class LoopbackQueue {
public:
    LoopbackQueue() {
        listen_ = listenOnLoopback(64, port);
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackQueue() {
        stop_ = true;
        thread_.join();
        close(listen_);
    }
    LoopbackQueue(const LoopbackQueue &) = delete;
    LoopbackQueue &operator=(const LoopbackQueue &) = delete;

    int port = 0;
    std::atomic<long> jobs{0};  // jobs taken whole

private:
    static void answer(int fd) { send(fd, "", 1, MSG_NOSIGNAL); }
    static bool takeJob(int fd) {
        if (readLine(fd).empty()) return false;
        answer(fd);
        for (int file = 0; file < 2; ++file) {
            const std::string subcommand = readLine(fd);
            if (subcommand.size() < 2) return false;
            answer(fd);
            const std::size_t size = std::stoul(subcommand.substr(1)) + 1;
            if (readBytes(fd, size).size() != size) return false;
            answer(fd);
        }
        return true;
    }
    void serve() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            if (poll(&p, 1, 50) != 1) continue;
            int fd = accept(listen_, nullptr, nullptr);
            if (fd < 0) continue;
            if (takeJob(fd)) ++jobs;
            close(fd);
        }
    }

    int listen_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace cv::test
