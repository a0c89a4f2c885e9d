// Requests per second and p99 latency of the print server, one connection
// per request as the client makes them, beside a bare loopback server that
// greets, reads a frame of the same size and answers with the same number
// of bytes.  The print server runs as a child process (cvprintserver) on a
// demo data folder (cv_make_demo_data) whose printer is a loopback LPD
// queue; the goal is at least half the bare rate ("VER" side by side).
//
// BM_SiteLoad is a busy site: CV_LOAD_CLIENTS workstations (32) for
// CV_LOAD_SECONDS (60; the 10-minute run is CV_LOAD_SECONDS=600), each
// reading rows and log records and printing ABO/Rh labels with a think time
// of about CV_LOAD_THINK_MS (200) between requests, and logging in again
// every CV_LOAD_LOGIN_SECONDS (180).  Goals: no error, p99 of reads at most
// 10 ms and of prints at most 50 ms, the server's memory flat.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fstream>
#include <latch>
#include <mutex>
#include <random>

#include "protocol/wire.h"
#include "testsupport/demo_site.h"
#include "testsupport/loopback.h"
#include "testsupport/lpd_queue.h"

namespace {

using Clock = std::chrono::steady_clock;

int connectTo(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads until done(buffer) or the peer closes.
template <typename Done>
std::string readUntil(int fd, Done done) {
    std::string buf;
    char chunk[8192];
    while (!done(buf)) {
        ssize_t r = recv(fd, chunk, sizeof chunk, 0);
        if (r <= 0) break;
        buf.append(chunk, static_cast<size_t>(r));
    }
    return buf;
}

void sendAll(int fd, const std::string &s) {
    size_t off = 0;
    while (off < s.size()) {
        ssize_t n = send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
        if (n <= 0) return;
        off += static_cast<size_t>(n);
    }
}

// One request on a fresh connection, as the client does it.
std::string exchange(int port, const std::string &user, const std::string &request) {
    int fd = connectTo(port);
    if (fd < 0) return {};
    readUntil(fd, [](const std::string &b) { return b.find('\n') != std::string::npos; });
    sendAll(fd, *cv::wire::buildRequestFrame(user, request, "Ab"));
    std::string reply = readUntil(fd, [](const std::string &b) { return cv::wire::replyComplete(b); });
    close(fd);
    return cv::wire::decodeReply(reply);
}

// The print server on a demo folder, started once for the program.
struct ServerProcess {
    cv::test::LoopbackQueue printer;  // the demo folder's port 1
    cv::test::DemoSite site;
    int port = 0;
    ServerProcess() {
        site.printerPort = printer.port;
        bool up = site.start("serverbench", "", false);
        port = site.serverPort;
        if (up) exchange(port, "ADMIN", "LGI,\"ADMIN\",\"Demo2025\"");
    }
};

ServerProcess &server() {
    static ServerProcess s;
    return s;
}

// Greets, reads one request, answers with replySize bytes and closes.
struct BareServer {
    int fd = -1, port = 0;
    size_t replySize = 0;
    std::atomic<bool> stop{false};
    std::thread thread;
    explicit BareServer(size_t reply) : replySize(reply) {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        listen(fd, 128);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
        port = ntohs(a.sin_port);
        thread = std::thread([this] {
            std::string greeting = cv::wire::greetingLine();
            std::string reply(replySize - 2, 'x');
            reply += "\r\n";
            while (!stop) {
                pollfd p{fd, POLLIN, 0};
                if (poll(&p, 1, 100) <= 0) continue;
                int c = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (c < 0) continue;
                int one = 1;
                setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                sendAll(c, greeting);
                readUntil(c, [](const std::string &b) { return cv::wire::requestComplete(b); });
                sendAll(c, reply);
                close(c);
            }
        });
    }
    ~BareServer() {
        stop = true;
        thread.join();
        close(fd);
    }
};

void report(benchmark::State &state, std::vector<double> &latencies) {
    state.SetItemsProcessed(state.iterations());
    if (latencies.empty()) return;
    std::sort(latencies.begin(), latencies.end());
    state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
    state.counters["p50_us"] = latencies[latencies.size() / 2];
}

template <typename F>
void timed(benchmark::State &state, F one) {
    std::vector<double> lat;
    for (auto _ : state) {
        auto t0 = Clock::now();
        if (!one()) {
            state.SkipWithError("request failed");
            break;
        }
        lat.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    report(state, lat);
}

const std::string kRowRequest = "RGE,\"ProcMsg\",\"Item_No\",\"0\"";

void BM_ServerVersion(benchmark::State &state) {
    int port = server().port;
    timed(state, [&] { return exchange(port, "", "VER").rfind("Corvanta", 0) == 0; });
}
void BM_BareVersionSized(benchmark::State &state) {
    int port = server().port;
    size_t size = cv::wire::frameReply(exchange(port, "", "VER"), "Ab")->size();
    BareServer bare(size);
    timed(state, [&] { return exchange(bare.port, "", "VER").size() + 2 == size; });
}
// The connection alone: a verb the server refuses before the library.
void BM_ServerUnknownVerb(benchmark::State &state) {
    int port = server().port;
    timed(state, [&] { return exchange(port, "", "XYZ").rfind("ERR", 0) == 0; });
}
void BM_ServerRowRead(benchmark::State &state) {
    int port = server().port;
    timed(state, [&] { return exchange(port, "ADMIN", kRowRequest).rfind("\"2\"", 0) == 0; });
}
void BM_BareRowSized(benchmark::State &state) {
    int port = server().port;
    size_t size = cv::wire::frameReply(exchange(port, "ADMIN", kRowRequest), "Ab")->size();
    BareServer bare(size);
    timed(state, [&] { return exchange(bare.port, "ADMIN", kRowRequest).size() + 2 == size; });
}

// One bare "VER" and one of the print server's in turn, so that both see
// the same machine load; the ratio is the server's rate over the bare one.
void BM_VersionBesideBare(benchmark::State &state) {
    int port = server().port;
    size_t size = cv::wire::frameReply(exchange(port, "", "VER"), "Ab")->size();
    BareServer bare(size);
    double bareUs = 0, serverUs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        bool ok = exchange(bare.port, "", "VER").size() + 2 == size;
        auto t1 = Clock::now();
        ok = exchange(port, "", "VER").rfind("Corvanta", 0) == 0 && ok;
        auto t2 = Clock::now();
        if (!ok) {
            state.SkipWithError("request failed");
            break;
        }
        bareUs += std::chrono::duration<double, std::micro>(t1 - t0).count();
        serverUs += std::chrono::duration<double, std::micro>(t2 - t1).count();
    }
    double n = static_cast<double>(state.iterations());
    if (n == 0 || serverUs == 0) return;
    state.counters["bare_per_s"] = n * 1e6 / bareUs;
    state.counters["server_per_s"] = n * 1e6 / serverUs;
    state.counters["ratio"] = bareUs / serverUs;
}

long envNumber(const char *name, long def) {
    const char *v = std::getenv(name);
    return v && *v ? std::atol(v) : def;
}

long residentKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

double percentile(std::vector<double> &v, int p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * static_cast<size_t>(p) / 100)];
}

// What the workstations of a site measured.
struct SiteResults {
    std::mutex m;
    std::vector<double> readsMs, printsMs, logInsMs;
    std::atomic<long> errors{0};
    void add(std::vector<double> &to, Clock::time_point since) {
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - since).count();
        std::lock_guard<std::mutex> lock(m);
        to.push_back(ms);
    }
};

// One workstation: a log-in, then (once every workstation has logged in)
// reads and prints from `start` until `end`.
void workstation(int index, int port, std::latch &loggedIn, std::latch &go, const Clock::time_point &start,
                 const Clock::time_point &end, SiteResults &out) {
    const std::string user = "SUPER", logIn = "LGI,\"SUPER\",\"Demo2025\"";
    const auto think = std::chrono::milliseconds(envNumber("CV_LOAD_THINK_MS", 200));
    const auto relogin = std::chrono::seconds(envNumber("CV_LOAD_LOGIN_SECONDS", 180));
    const std::string month = [] {
        char m[8];
        std::time_t now = std::time(nullptr);
        std::strftime(m, sizeof m, "%Y%m", std::localtime(&now));
        return std::string(m);
    }();
    std::mt19937 rng(static_cast<unsigned>(index) * 7919u + 1u);
    std::uniform_int_distribution<int> pick(0, 99), record(1, 32);
    std::uniform_real_distribution<double> wait(0.0, 2.0);
    if (exchange(port, user, logIn) != "ACK") ++out.errors;
    loggedIn.count_down();
    go.wait();
    // Log-ins of the site spread over the interval.
    auto nextLogIn = start + relogin * (index + 1) / 32;
    auto t0 = Clock::now();
    while (Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(think * wait(rng)));
        t0 = Clock::now();
        if (t0 >= nextLogIn) {
            nextLogIn += relogin;
            if (exchange(port, user, logIn) != "ACK") ++out.errors;
            out.add(out.logInsMs, t0);
            continue;
        }
        int what = pick(rng);
        if (what < 20) {
            if (exchange(port, user, "PAB,\"1\",\"2\",\"V\",\"0\",\"0\",\"0\",\"0\",\"1\"") != "ACK") ++out.errors;
            out.add(out.printsMs, t0);
            continue;
        }
        std::string request = what < 60 ? kRowRequest
                                         : "LFR,\"" + month + "\",\"" + std::to_string(record(rng)) + "\"";
        std::string reply = exchange(port, user, request);
        if (reply.empty() || reply.rfind("ERR", 0) == 0) ++out.errors;
        out.add(out.readsMs, t0);
    }
}

void BM_SiteLoad(benchmark::State &state) {
    ServerProcess &s = server();
    const int clients = static_cast<int>(envNumber("CV_LOAD_CLIENTS", 32));
    const auto duration = std::chrono::seconds(envNumber("CV_LOAD_SECONDS", 60));
    for (auto _ : state) {
        SiteResults results;
        // Warm-up: enough log records for every log read.
        for (int i = 0; i < 32; ++i) exchange(s.port, "ADMIN", "LGI,\"ADMIN\",\"Demo2025\"");
        const long rssBefore = residentKb(s.site.serverPid());
        const long jobsBefore = s.printer.jobs;
        // The workstations log in first; the time runs once all are in.
        Clock::time_point start, end;
        std::latch loggedIn(clients), go(1);
        std::vector<std::thread> threads;
        for (int i = 0; i < clients; ++i)
            threads.emplace_back([&, i] { workstation(i, s.port, loggedIn, go, start, end, results); });
        loggedIn.wait();
        start = Clock::now();
        end = start + duration;
        go.count_down();
        long rssMid = 0;
        while (Clock::now() < end - duration / 2) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        rssMid = residentKb(s.site.serverPid());
        for (auto &t : threads) t.join();
        const long rssAfter = residentKb(s.site.serverPid());
        state.counters["clients"] = clients;
        state.counters["errors"] = static_cast<double>(results.errors);
        state.counters["reads"] = static_cast<double>(results.readsMs.size());
        state.counters["prints"] = static_cast<double>(results.printsMs.size());
        state.counters["jobs_at_printer"] = static_cast<double>(s.printer.jobs - jobsBefore);
        state.counters["logins"] = static_cast<double>(results.logInsMs.size());
        state.counters["read_p50_ms"] = percentile(results.readsMs, 50);
        state.counters["read_p99_ms"] = percentile(results.readsMs, 99);
        state.counters["print_p50_ms"] = percentile(results.printsMs, 50);
        state.counters["print_p99_ms"] = percentile(results.printsMs, 99);
        state.counters["login_p99_ms"] = percentile(results.logInsMs, 99);
        state.counters["rss_kb_start"] = static_cast<double>(rssBefore);
        state.counters["rss_kb_half"] = static_cast<double>(rssMid);
        state.counters["rss_kb_end"] = static_cast<double>(rssAfter);
        if (results.errors > 0) state.SkipWithError("requests failed");
    }
}

BENCHMARK(BM_VersionBesideBare)->UseRealTime()->MinTime(4);
BENCHMARK(BM_SiteLoad)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_BareVersionSized)->UseRealTime()->MinTime(2);
BENCHMARK(BM_ServerVersion)->UseRealTime()->MinTime(2);
BENCHMARK(BM_ServerUnknownVerb)->UseRealTime()->MinTime(2);
BENCHMARK(BM_BareRowSized)->UseRealTime()->MinTime(2);
BENCHMARK(BM_ServerRowRead)->UseRealTime()->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
