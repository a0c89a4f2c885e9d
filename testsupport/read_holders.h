#pragma once
// Hosts that keep a print server's file reads busy, for the server's tests
// and its benchmark: from each of its addresses (a loopback address,
// 127.x.y.z, stands for another host) a host logs in as one user and holds
// `each` reads of one format file, asking for a block of every one of them
// once a second, so that none is ever idle long enough for the library to
// close it.  A read that ends, or is closed for another (229), is begun
// again at the host's next round, as is one refused (157), and so is a
// log-in the server answered unchecked (703 "Too many failed log-ins just
// now", or 706 "Server busy: too many log-ins at once": many hosts logging
// in as one user at once wait for each other's checks, long on a busy
// machine), or whose connection ended
// without an answer (the server's tests hold it to answering every
// request; here it only delays a host).  One thread per host, on
// one connection of its own (opened again when the server closes it; the
// session stays, and so do its reads), that waits for each reply as long as
// a busy machine may take (kGenerousWait), not a client's 20 s.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "protocol/wire.h"
#include "testsupport/wait.h"
#include "testsupport/wire_client.h"

namespace cv::test {

class ReadHolders {
public:
    struct Options {
        int port = 0;
        std::vector<std::string> addresses;
        std::string user, password;
        std::string file;  // as FRB names it: "format\WB1.fmt"
        size_t each = 8;
    };

    explicit ReadHolders(Options o) : o_(std::move(o)) {
        for (const std::string &a : o_.addresses) threads_.emplace_back([this, a] { host(a); });
    }
    ~ReadHolders() {
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread &t : threads_) t.join();
    }
    ReadHolders(const ReadHolders &) = delete;
    ReadHolders &operator=(const ReadHolders &) = delete;

    std::atomic<long> held{0};      // reads open now, over all hosts
    std::atomic<long> blocks{0};    // blocks read
    std::atomic<long> closed{0};    // reads closed for another (229)
    std::atomic<long> refused{0};   // begins refused (157)
    std::atomic<long> loggedIn{0};  // hosts logged in
    std::atomic<long> slowedDown{0};  // log-ins answered "try again" (703, 706)
    std::atomic<long> unanswered{0};  // log-ins whose connection ended unanswered
    std::atomic<long> failures{0};  // any other answer (a log-in refused, a block not found, ...)

    // The first failures' requests and answers, one a line: what a test
    // that finds failures says.
    std::string failed() {
        std::lock_guard<std::mutex> lock(m_);
        return failed_;
    }

private:
    using Clock = std::chrono::steady_clock;

    void fail(const std::string &address, const char *verb, const std::string &answer) {
        ++failures;
        std::lock_guard<std::mutex> lock(m_);
        if (std::count(failed_.begin(), failed_.end(), '\n') < 10)
            failed_ += address + ": " + verb + " answered \"" + answer + "\"\n";
    }

    // Waits for the next round, one second after this one began.
    bool nextRound(Clock::time_point began) {
        std::unique_lock<std::mutex> lock(m_);
        wake_.wait_until(lock, began + std::chrono::seconds(1), [this] { return stop_; });
        return !stop_;
    }

    void host(const std::string &address) {
        WireClient w;
        w.sourceAddress = address;
        w.timeoutMs = kGenerousWaitMs;
        std::vector<std::string> reads;
        bool in = false;
        for (;;) {
            const Clock::time_point began = Clock::now();
            round(address, w, reads, in);
            if (!nextRound(began)) return;
        }
    }

    // One round of a host: logged in, its reads topped up, a block of each.
    void round(const std::string &address, WireClient &w, std::vector<std::string> &reads, bool &in) {
        auto ask = [&](const std::string &request) {
            std::string r = w.request(o_.user, request);
            if (r.empty()) w.close();
            return r;
        };
        if (!w.isOpen() && !w.connect(o_.port)) return;
        if (!in) {
            const std::string r = ask(logInRequest(o_.user, o_.password));
            if (r.rfind("ERR,\"703\",\"Too many failed log-ins just now", 0) == 0 ||
                r == "ERR,\"706\",\"" + std::string(wire::kLogInsBusyText) + "\"") {
                ++slowedDown;
                return;
            }
            if (r.empty()) {
                ++unanswered;
                return;
            }
            if (r != "ACK") {
                fail(address, "LGI", r);
                return;
            }
            in = true;
            ++loggedIn;
        }
        while (w.isOpen() && reads.size() < o_.each) {
            const std::string r = ask(wire::requestText("FRB", {o_.file}));
            const std::vector<std::string> f = wire::splitDataReply(r, false);
            if (r.rfind("ERR", 0) != 0 && f.size() == 2) {
                reads.push_back(f[0]);
                ++held;
                continue;
            }
            if (r.rfind("ERR,\"157\"", 0) == 0)
                ++refused;
            else if (!r.empty())
                fail(address, "FRB", r);
            break;
        }
        for (auto it = reads.begin(); w.isOpen() && it != reads.end();) {
            const std::string r = ask(wire::requestText("FRD", {*it}));
            if (r.empty()) return;
            if (r.rfind("ERR", 0) != 0) {
                ++blocks;
                ++it;
                continue;
            }
            if (r.rfind("ERR,\"229\"", 0) == 0)
                ++closed;
            else if (r.rfind("ERR,\"155\"", 0) != 0)
                fail(address, "FRD", r);
            it = reads.erase(it);
            --held;
        }
    }

    Options o_;
    std::vector<std::thread> threads_;
    std::mutex m_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::string failed_;
};

}  // namespace cv::test
