#pragma once
// The bookkeeping of the crash tests: a writer reports "B op key g v" before
// each call and "E" after each success; after it is killed, its log is
// replayed into the model of what the table must hold, the last call (begun,
// never confirmed) allowed to have happened or not.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "library/storage/engine_io.h"

namespace cv::test {

inline uint64_t gKillAtWrite = 0;
inline void killAtWrite(uint64_t n) {
    if (n == gKillAtWrite) raise(SIGKILL);
}

// One run of a writer that is killed: a child process calls
// writer(reporting fd) with the engine durable or not; it dies (SIGKILL) at
// the engine's write number killAt when byHook, else after a random pause.
// Answers what the writer reported; *ok is false when it ended otherwise.
template <class Writer>
std::string runKilledWriter(Writer writer, bool durable, bool byHook, uint64_t killAt, std::mt19937 &rng, bool *ok) {
    int fds[2];
    *ok = pipe(fds) == 0;
    if (!*ok) return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        engine_io::setDurable(durable);
        if (byHook) {
            gKillAtWrite = killAt;
            engine_io::setWriteHook(killAtWrite);
        }
        writer(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    if (!byHook) {
        std::this_thread::sleep_for(std::chrono::microseconds(500 + rng() % 30000));
        kill(pid, SIGKILL);
    }
    std::string log;
    char buf[65536];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) log.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    *ok = WIFSIGNALED(st);
    return log;
}

struct CrashValue {
    std::string g, v;
    bool operator==(const CrashValue &o) const { return g == o.g && v == o.v; }
};
using CrashModel = std::map<std::string, CrashValue>;

// The writer's report of a call to the test.
inline void say(int fd, const std::string &line) {
    std::string l = line + "\n";
    if (write(fd, l.data(), l.size()) != static_cast<ssize_t>(l.size())) _exit(9);
}

// A writer's next call, drawn at random: an add of a new key (add true;
// while the model has fewer than 20 rows, or addPercent of the time), else
// a call on the existing key keys[at], of a kind the writer picks from what
// (0-99); g and v are the values a row is given.
struct WriterCall {
    bool add = false;
    int what = 0;
    size_t at = 0;
    std::string key, g, v;
};
inline WriterCall nextCall(std::mt19937 &rng, const CrashModel &m, const std::vector<std::string> &keys, int addPercent,
                           size_t maxFill) {
    WriterCall c;
    c.what = static_cast<int>(rng() % 100);
    c.g.assign(1, static_cast<char>('a' + rng() % 5));
    c.v = "v" + std::to_string(rng() % 100000) + std::string(rng() % maxFill, 'x');
    c.add = keys.size() < 20 || c.what < addPercent;
    if (c.add) {
        do c.key = "k" + std::to_string(rng() % 100000);
        while (m.count(c.key));
    } else {
        c.at = rng() % keys.size();
        c.key = keys[c.at];
    }
    return c;
}

struct PendingCall {
    std::string key;
    CrashValue next;
    bool isDelete = false;
};

// Applies every confirmed call of log to model; answers the unconfirmed one
// (empty key when none).
inline PendingCall replayLog(const std::string &log, CrashModel *model) {
    std::istringstream in(log);
    PendingCall p;
    for (std::string ln; std::getline(in, ln);) {
        if (ln == "E") {
            if (p.isDelete) model->erase(p.key);
            else (*model)[p.key] = p.next;
            p = PendingCall{};
            continue;
        }
        std::istringstream w(ln);
        std::string b, op;
        p = PendingCall{};
        w >> b >> op >> p.key;
        p.isDelete = op == "D";
        w >> p.next.g >> p.next.v;
    }
    return p;
}

// Empty when got is the model with the pending call either not made or made
// whole (model then takes it); otherwise what is wrong.
inline std::string settleAgainst(const CrashModel &got, CrashModel *model, const PendingCall &p) {
    if (!p.key.empty()) {
        auto it = got.find(p.key);
        bool before = model->count(p.key) ? (it != got.end() && it->second == (*model)[p.key]) : it == got.end();
        bool after = p.isDelete ? it == got.end() : (it != got.end() && it->second == p.next);
        if (!before && !after) return "key " + p.key + " half changed";
        if (after) {
            if (p.isDelete) model->erase(p.key);
            else (*model)[p.key] = p.next;
        }
    }
    if (got.size() != model->size())
        return std::to_string(got.size()) + " rows, expected " + std::to_string(model->size());
    return got == *model ? std::string() : std::string("rows differ from the model");
}

}  // namespace cv::test
