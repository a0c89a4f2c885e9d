#pragma once
// Serial test helpers: two connected pseudo-terminals from socat (the
// transport opens one end, `a`, a scripted printer the other, `b`; socat is
// started with the pair and killed with it), and the scripted printer.
//
// The bytes between the two ends pass through socat, which a busy machine
// may leave unscheduled for a long while: no read a test depends on ends by
// a quiet spell.  A test says what it waits for --
//
//   printer.finish(test::endsWith("\x1bZ\x03"))  the job's own end mark
//   printer.finishAll(pty)                       everything the sender wrote:
//                                                the pair's end mark is
//                                                written behind it
//
// -- and the printer reads until that holds, within the generous wait.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "library/printing/crc16.h"
#include "library/printing/serial.h"
#include "testsupport/wait.h"

extern char **environ;

namespace cv::test {

// Written by the test on the sender's end once the sender is done, behind
// everything it wrote; no job holds these bytes.
inline const std::string kEndMark = "\x1c\x1d" "end of what was sent" "\x1d\x1c";

class PtyPair {
public:
    PtyPair() {
        char tmpl[] = "/tmp/cv_pty_XXXXXX";
        if (!mkdtemp(tmpl)) return;
        dir_ = tmpl;
        a = dir_ + "/A";
        b = dir_ + "/B";
        std::string left = "pty,raw,echo=0,link=" + a;
        std::string right = "pty,raw,echo=0,link=" + b;
        const char *argv[] = {"socat", "-d", "-d", left.c_str(), right.c_str(), nullptr};
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, "socat", &fa, nullptr, const_cast<char **>(argv), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        struct stat st;
        ready_ = pid_ > 0 && waitUntil([&] { return stat(a.c_str(), &st) == 0 && stat(b.c_str(), &st) == 0; });
    }
    ~PtyPair() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool ready() const { return ready_; }

    // Writes kEndMark on the sender's end `a`, behind everything written
    // there so far: the line keeps the order of what is written on it.  The
    // mark goes through a descriptor of its own, which takes no lock, so the
    // sender may still hold the line.
    bool writeEndMark() const { return writeMark(a); }

    // Writes kEndMark on the printer's end `b` and reads the sender's end `a`
    // up to it: whatever the printer wrote before has then reached `a` and is
    // read away, so that no answer that came too late for one job is read as
    // the answer to the next.  False when the mark did not come within the
    // generous wait.
    bool clearAnswers() const {
        const int fd = ::open(a.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        std::string read;
        const bool cleared = writeMark(b) && waitUntil([&] {
            char buf[4096];
            ssize_t n;
            while ((n = ::read(fd, buf, sizeof buf)) > 0) read.append(buf, static_cast<std::size_t>(n));
            return read.find(kEndMark) != std::string::npos;
        });
        ::close(fd);
        return cleared;
    }

    std::string a, b;

private:
    static bool writeMark(const std::string &device) {
        const int fd = ::open(device.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool whole = ::write(fd, kEndMark.data(), kEndMark.size()) == static_cast<ssize_t>(kEndMark.size());
        ::close(fd);
        return whole;
    }

    std::string dir_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

// What a test waits for in what the printer read.
using Until = std::function<bool(const std::string &read)>;
inline Until endsWith(std::string tail) {
    return [tail = std::move(tail)](const std::string &read) {
        return read.size() >= tail.size() && read.compare(read.size() - tail.size(), tail.size(), tail) == 0;
    };
}

// The length of the first whole message of the acknowledged protocols at the
// front of `pending`, 0 while it is incomplete: an ENQ, or a frame (SOH or
// STX first) that ends three bytes after its first ETX (CRC high, CRC low,
// EOT; see crc16.h).  A byte that starts neither is a message of its own.
inline std::size_t acknowledgedMessageLength(const std::string &pending) {
    if (pending.empty()) return 0;
    const auto first = static_cast<uint8_t>(pending[0]);
    if (first != kSOH && first != kSTX) return 1;
    const std::size_t etx = pending.find(static_cast<char>(kETX), 1);
    if (etx == std::string::npos || pending.size() < etx + 4) return 0;
    return etx + 4;
}

// A printer on the far end: keeps every byte it reads and, when it has a
// script, cuts what it reads into the messages of the acknowledged protocols
// and answers each with what the script says ("" = stays silent).
class ScriptedPrinter {
public:
    using Script = std::function<std::string(const std::string &message)>;

    // A printer that answers nothing.
    explicit ScriptedPrinter(const std::string &device) : ScriptedPrinter(device, nullptr) {}

    ScriptedPrinter(const std::string &device, Script script) : script_(std::move(script)) {
        thread_ = std::thread([this, device] { run(device); });
        EXPECT_TRUE(waitUntil([&] { return opened_ || failed_; }) && !failed_) << "printer end could not be opened";
    }
    ~ScriptedPrinter() { stop(); }
    ScriptedPrinter(const ScriptedPrinter &) = delete;
    ScriptedPrinter &operator=(const ScriptedPrinter &) = delete;

    // Stops the printer once what it read satisfies `until` (or the generous
    // wait has passed); everything it read.
    std::string finish(const Until &until) {
        waitUntil([&] {
            std::lock_guard<std::mutex> g(m_);
            return until(read_);
        });
        stop();
        std::lock_guard<std::mutex> g(m_);
        return read_;
    }
    // Everything the sender wrote on the pair before this call, and nothing
    // else: the pair's end mark is written behind it and the printer reads up
    // to the mark.  The printer's answers are cleared from the line.
    std::string finishAll(const PtyPair &pty) {
        EXPECT_TRUE(pty.writeEndMark()) << "no end mark on the sender's end";
        std::string all = finish([](const std::string &read) { return read.find(kEndMark) != std::string::npos; });
        const std::size_t mark = all.find(kEndMark);
        EXPECT_NE(mark, std::string::npos) << "the end mark did not arrive";
        if (script_) {
            EXPECT_TRUE(pty.clearAnswers()) << "the printer's answers did not reach the sender's end";
        }
        return mark == std::string::npos ? all : all.substr(0, mark);
    }

    // The messages read so far, whole ones first in their order; a message
    // still incomplete at the end mark comes last.
    std::vector<std::string> messages() const {
        std::lock_guard<std::mutex> g(m_);
        return messages_;
    }
    // Whether the printer answered the last message it read.
    bool lastAnswered() const {
        std::lock_guard<std::mutex> g(m_);
        return lastAnswered_;
    }

private:
    void stop() {
        if (thread_.joinable()) {
            stop_ = true;
            thread_.join();
        }
    }
    void run(const std::string &device) {
        SerialLine line;
        if (!line.open(device, 9600)) {
            failed_ = true;
            return;
        }
        opened_ = true;
        SerialSettings s;
        s.byteDelayUs = 0;
        while (!stop_) {
            // Whatever has come: the messages are cut by their own ends.
            const std::string chunk = line.getStr(1 << 16, 20, 0);
            if (chunk.empty()) continue;
            std::vector<std::string> replies;
            {
                std::lock_guard<std::mutex> g(m_);
                read_ += chunk;
                if (!marked_) take(chunk, replies);
            }
            for (const std::string &reply : replies) line.sendStr(reply, s);
        }
    }
    // Cuts the whole messages out of what is pending and gathers the answers
    // to them; the end mark ends the reading, and a message it cut short is
    // kept as it came.
    void take(const std::string &chunk, std::vector<std::string> &replies) {
        pending_ += chunk;
        std::size_t usable = pending_.size();
        const std::size_t mark = pending_.find(kEndMark);
        if (mark != std::string::npos) {
            usable = mark;
        } else {
            // The start of a mark at the end waits for the rest of it.
            for (std::size_t k = std::min(kEndMark.size() - 1, pending_.size()); k > 0; --k) {
                if (pending_.compare(pending_.size() - k, k, kEndMark, 0, k) == 0) {
                    usable -= k;
                    break;
                }
            }
        }
        std::size_t used = 0;
        while (used < usable) {
            const std::string rest = pending_.substr(used, usable - used);
            const std::size_t n = script_ ? acknowledgedMessageLength(rest) : rest.size();
            if (n == 0) break;
            const std::string message = rest.substr(0, n);
            const std::string reply = script_ ? script_(message) : std::string();
            messages_.push_back(message);
            lastAnswered_ = !reply.empty();
            if (!reply.empty()) replies.push_back(reply);
            used += n;
        }
        if (mark != std::string::npos) {
            if (used < mark) {
                messages_.push_back(pending_.substr(used, mark - used));
                lastAnswered_ = false;
            }
            marked_ = true;
            pending_.clear();
            return;
        }
        pending_.erase(0, used);
    }

    Script script_;
    std::atomic<bool> stop_{false}, opened_{false}, failed_{false};
    mutable std::mutex m_;
    std::string read_, pending_;
    std::vector<std::string> messages_;
    bool lastAnswered_ = false, marked_ = false;
    std::thread thread_;
};

}  // namespace cv::test
