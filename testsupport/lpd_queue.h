#pragma once
// An LPD queue on loopback that answers as a line printer daemon does: each
// subcommand and each file only once it has arrived whole.  One connection
// after another, one job on each; the jobs are counted, not kept.  For tests
// and benchmarks that need a printer without the LPRng peer: a healthy one,
// a slow one (every answer some time after its step arrived), one slow only
// to confirm the label it has taken whole (its answer to the data file), one
// that says nothing of that label until released, a jammed one (takes every
// connection and never answers), one that drops the connection (closes or
// resets it) somewhere in the data file's step, and one that refuses the
// data file it has taken whole.
//
//   LoopbackQueue healthy;                                  // 127.0.0.1, a free port
//   LoopbackQueue slow({.answerAfter = 2s});
//   LoopbackQueue late({.dataAnswerAfter = 5s});
//   LoopbackQueue jammed({.address = "127.0.0.2", .port = healthy.port, .held = true});
//   jammed.release();                                       // answers from now on
//   LoopbackQueue dropping({.dropInData = {{.where = DataDrop::kInFile, .bytes = 5, .reset = true}}});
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
    // The connection ends in the data file's step instead of going on.
    struct DataDrop {
        enum Where {
            kAtSubcommand,   // the data file's subcommand arrived, unanswered
            kInFile,         // `bytes` of the data file arrived
            kBeforeZeroByte, // the data file arrived, its zero byte not read
            kAfterZeroByte,  // all of it arrived: instead of the answer
        } where = kAfterZeroByte;
        long bytes = 0;
        bool reset = false;  // by a reset (RST) rather than a close
    };
    std::optional<DataDrop> dropInData{};
    // The answer to the whole data file: 0 takes the label, any other byte
    // refuses it.
    char dataAnswer = '\0';
    // What follows the whole data file (its answer, or the end dropInData
    // sets there) waits for release(): a printer that has the label and
    // says nothing of it until the test lets it.
    bool holdData = false;
};

class LoopbackQueue {
public:
    explicit LoopbackQueue(QueueBehaviour behaviour = {})
        : b_(std::move(behaviour)), held_(b_.held), dataHeld_(b_.holdData) {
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

    // A held queue answers from now on (a queue holding what follows the
    // data file: goes on with it).
    void release() {
        held_ = false;
        dataHeld_ = false;
    }

    int port = 0;
    std::atomic<long> connections{0};  // jobs begun: connections taken
    std::atomic<long> dataBegun{0};    // jobs of which any byte of the data file arrived
    std::atomic<long> jobs{0};         // jobs taken whole

private:
    using Clock = std::chrono::steady_clock;

    // Waits until a step may be answered: its delay has passed and the queue
    // is not held (nor, after the data file, holding it).  False when the
    // client has gone meanwhile (or the queue stops).
    bool mayAnswer(int fd, std::chrono::milliseconds after, bool afterData = false) const {
        const auto due = Clock::now() + after;
        while (!stop_) {
            const auto now = Clock::now();
            const bool held = held_ || (afterData && dataHeld_);
            if (!held && now >= due) return true;
            const auto slice = held ? std::chrono::milliseconds(50)
                                     : std::min(std::chrono::milliseconds(50),
                                                std::chrono::ceil<std::chrono::milliseconds>(due - now));
            pollfd p{fd, POLLRDHUP, 0};
            if (poll(&p, 1, static_cast<int>(slice.count())) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)))
                return false;
        }
        return false;
    }
    bool answer(int fd, std::chrono::milliseconds after, char byte = '\0', bool afterData = false) const {
        return mayAnswer(fd, after, afterData) && send(fd, &byte, 1, MSG_NOSIGNAL) == 1;
    }
    bool answer(int fd) const { return answer(fd, b_.answerAfter); }
    // Ends the job's connection here as the behaviour says (a reset when the
    // connection is closed); false.
    bool drop(int fd) const {
        if (b_.dropInData->reset) {
            linger now{1, 0};
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
        }
        return false;
    }
    // How much of a data file of `size` bytes (its zero byte counted) the
    // queue reads before it drops the connection.
    std::size_t readBeforeDrop(std::size_t size) const {
        using D = QueueBehaviour::DataDrop;
        switch (b_.dropInData->where) {
            case D::kInFile: return std::min(size - 1, static_cast<std::size_t>(std::max(0L, b_.dropInData->bytes)));
            case D::kBeforeZeroByte: return size - 1;
            default: return size;
        }
    }
    bool takeJob(int fd) {
        using D = QueueBehaviour::DataDrop;
        if (readLine(fd).empty() || !answer(fd)) return false;
        for (int file = 0; file < 2; ++file) {
            const bool data = file == 1;
            const bool drops = data && b_.dropInData;
            const std::string subcommand = readLine(fd);
            if (subcommand.size() < 2) return false;
            if (drops && b_.dropInData->where == D::kAtSubcommand) return drop(fd);
            if (!answer(fd)) return false;
            const std::size_t size = std::stoul(subcommand.substr(1)) + 1;
            const std::string got = readBytes(fd, drops ? readBeforeDrop(size) : size);
            if (data && !got.empty()) ++dataBegun;
            if (data && got.size() == size) ++jobs;  // whole: the printer has it, whatever becomes of its answer
            if (drops) {
                // After the whole file, the end waits as its answer would.
                if (got.size() == size && !mayAnswer(fd, std::chrono::milliseconds(0), true)) return false;
                return drop(fd);
            }
            if (got.size() != size) return false;
            if (!answer(fd, data ? b_.dataAnswerAfter.value_or(b_.answerAfter) : b_.answerAfter,
                        data ? b_.dataAnswer : '\0', data))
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
    std::atomic<bool> held_, dataHeld_;
    int listen_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace cv::test
