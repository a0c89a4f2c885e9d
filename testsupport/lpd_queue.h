#pragma once
// An LPD queue on loopback that answers as a line printer daemon does: each
// subcommand and each file only once it has arrived whole.  One connection
// after another, one job on each; the jobs are counted, not kept.  For tests
// and benchmarks that need a printer without the LPRng peer: a healthy one,
// a slow one (every answer some time after its step arrived), one slow only
// to confirm the label it has taken whole (its answer to the data file), one
// that refuses the label, and a jammed one (takes every connection and never
// answers).
//
//   LoopbackQueue healthy;                                  // 127.0.0.1, a free port
//   LoopbackQueue slow({.answerAfter = 2s});
//   LoopbackQueue late({.dataAnswerAfter = 5s});
//   LoopbackQueue refusing({.refuseData = true});
//   LoopbackQueue jammed({.address = "127.0.0.2", .port = healthy.port, .held = true});
//   jammed.release();                                       // answers from now on
//
// A held or slow queue notices a client that gives up (closes) while it
// waits to answer, drops that job and takes the next connection.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "testsupport/loopback.h"
#include "testsupport/wait.h"

namespace cv::test {

struct QueueBehaviour {
    std::string address = "127.0.0.1";  // another loopback address stands for another printer
    int port = 0;                        // 0: a free one
    std::chrono::milliseconds answerAfter{0};
    bool held = false;  // answers nothing until release()
    // The answer to the data file, once it has arrived whole: this long
    // after it (instead of answerAfter).
    std::optional<std::chrono::milliseconds> dataAnswerAfter{};
    // The data file, once it has arrived whole, is refused (a printer out of
    // labels or with an error shown): its answer is not a zero byte.
    bool refuseData = false;
};

class LoopbackQueue {
public:
    explicit LoopbackQueue(QueueBehaviour behaviour = {}) : b_(std::move(behaviour)), held_(b_.held) {
        port = b_.port;
        listen_ = listenOn(b_.address, 64, port);
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackQueue() {
        stop_ = true;
        thread_.join();
        close(listen_);
    }
    LoopbackQueue(const LoopbackQueue &) = delete;
    LoopbackQueue &operator=(const LoopbackQueue &) = delete;

    // A held queue answers from now on.
    void release() { held_ = false; }

    int port = 0;
    std::atomic<long> connections{0};  // jobs begun: connections taken
    std::atomic<long> dataBegun{0};    // jobs of which any byte of the data file arrived
    std::atomic<long> jobs{0};         // jobs taken whole

private:
    using Clock = std::chrono::steady_clock;

    // Waits until a step may be answered: its delay has passed and the queue
    // is not held.  False when the client has gone meanwhile (or the queue
    // stops).
    bool mayAnswer(int fd, std::chrono::milliseconds after) const {
        const auto due = Clock::now() + after;
        while (!stop_) {
            const auto now = Clock::now();
            if (!held_ && now >= due) return true;
            const auto slice = held_ ? std::chrono::milliseconds(50)
                                     : std::min(std::chrono::milliseconds(50),
                                                std::chrono::ceil<std::chrono::milliseconds>(due - now));
            pollfd p{fd, POLLRDHUP, 0};
            if (poll(&p, 1, static_cast<int>(slice.count())) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)))
                return false;
        }
        return false;
    }
    bool answer(int fd, std::chrono::milliseconds after, char answer = 0) const {
        return mayAnswer(fd, after) && send(fd, &answer, 1, MSG_NOSIGNAL) == 1;
    }
    bool answer(int fd) const { return answer(fd, b_.answerAfter); }
    bool takeJob(int fd) {
        if (readLine(fd).empty() || !answer(fd)) return false;
        for (int file = 0; file < 2; ++file) {
            const std::string subcommand = readLine(fd);
            if (subcommand.size() < 2 || !answer(fd)) return false;
            const std::size_t size = std::stoul(subcommand.substr(1)) + 1;
            const std::string got = readBytes(fd, size);
            if (file == 1 && !got.empty()) ++dataBegun;
            if (got.size() != size) return false;
            if (file == 1) ++jobs;  // whole: the printer has it, whatever becomes of its answer
            if (!answer(fd, file == 1 ? b_.dataAnswerAfter.value_or(b_.answerAfter) : b_.answerAfter,
                        file == 1 && b_.refuseData ? 1 : 0))
                return false;
        }
        return true;
    }
    void serve() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            if (poll(&p, 1, 50) != 1) continue;
            int fd = accept(listen_, nullptr, nullptr);
            if (fd < 0) continue;
            // A client that stops sending mid-step does not hold the queue
            // for ever.
            timeval tv{std::chrono::duration_cast<std::chrono::seconds>(kGenerousWait).count(), 0};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            ++connections;
            takeJob(fd);
            close(fd);
        }
    }

    QueueBehaviour b_;
    std::atomic<bool> held_;
    int listen_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace cv::test
