// Requests per second and p99 latency of the print server, one connection
// per request as the client makes them, beside a bare loopback server that
// greets, reads a frame of the same size and answers with the same number
// of bytes.  The print server runs as a child process (cvprintserver) on a
// demo data folder (cv_make_demo_data) whose printer is a loopback LPD
// queue; the goal is at least half the bare rate ("VER" side by side).
//
// BM_SiteLoad is a busy site with a jammed printer: CV_LOAD_CLIENTS
// workstations (32), each from a loopback address of its own, for
// CV_LOAD_SECONDS (30; the 10-minute run is CV_LOAD_SECONDS=600).
// CV_LOAD_JAMMED of them (16) print ABO/Rh labels to a printer that takes
// every connection and never answers; the others read rows and log records
// and print to a working printer.  All think about CV_LOAD_THINK_MS (200)
// between requests and log in again every CV_LOAD_LOGIN_SECONDS (180); every
// reply is waited for as long as the client waits (20 s).  Goals: the
// working workstations see no error, reads p99 at most 10 ms over the whole
// run; every print to the jammed printer is answered "printer busy" before
// the client stops waiting, and none of them reaches that printer, also once
// it answers again; the server's memory flat.
//
// BM_HostileSite is the same site beside hosts that take what they can
// (testsupport/hostile_hosts.h): 100 that hold every connection they can,
// two that keep 32 connections each busy with a request every 300 ms, 100
// that guess passwords in a loop, or one user's sessions from 40 addresses
// that keep 8 file reads each busy; the workstations' error count and read
// and print p99 tell whether the server keeps them served.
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

#include <cstdio>
#include <fstream>
#include <latch>
#include <mutex>
#include <random>

#include "protocol/wire.h"
#include "bench/site_measures.h"
#include "testsupport/demo_site.h"
#include "testsupport/hostile_hosts.h"
#include "testsupport/loopback.h"
#include "testsupport/lpd_queue.h"
#include "testsupport/read_holders.h"
#include "testsupport/wait.h"

namespace {

using cv::bench::envNumber;
using cv::bench::percentile;

using Clock = std::chrono::steady_clock;

// A connection to the server from `from` (any when empty) whose reads give
// up after the client's reply wait.
int connectTo(int port, const std::string &from = "") {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    timeval wait{cv::wire::kReplyWaitMs / 1000, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    if (!from.empty()) {
        sockaddr_in src{};
        src.sin_family = AF_INET;
        if (inet_pton(AF_INET, from.c_str(), &src.sin_addr) != 1 ||
            bind(fd, reinterpret_cast<sockaddr *>(&src), sizeof src) != 0) {
            close(fd);
            return -1;
        }
    }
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

// Connections turned away "Server busy" in place of the greeting, in all,
// those of them tried again in vain, and the requests still turned away
// when the client's retries ended (the operator told "Server busy").
std::atomic<long> gTurnedAway{0}, gTurnedAwayTwice{0}, gToldBusy{0};

// One request on a fresh connection, as the client does it (a connection
// turned away "Server busy" is tried again after 200 to 500 ms, then after
// pauses from ranges twice the one before's, up to 2 s, for 10 s in all:
// RequestChannel::open); "" when no reply came within the client's wait,
// the server's refusal when it came in place of the greeting.
std::string exchange(int port, const std::string &user, const std::string &request, const std::string &from = "") {
    thread_local std::mt19937 rng{std::random_device{}()};
    int fd = -1;
    std::chrono::steady_clock::time_point deadline{};
    int low = 200, high = 500;
    for (int attempt = 1;; ++attempt) {
        fd = connectTo(port, from);
        if (fd < 0) return {};
        const std::string greeting = readUntil(fd, [](const std::string &b) { return b.find('\n') != std::string::npos; });
        if (greeting.rfind(cv::wire::kGreeting, 0) == 0) break;
        close(fd);
        const std::string refusal = cv::wire::decodeReply(greeting);
        const bool busy = refusal.rfind("ERR,\"706\"", 0) == 0;
        if (busy) ++(attempt == 1 ? gTurnedAway : gTurnedAwayTwice);
        if (!busy) return refusal;
        const auto now = std::chrono::steady_clock::now();
        if (attempt == 1) deadline = now + std::chrono::seconds(10);
        if (now >= deadline) {
            ++gToldBusy;
            return refusal;
        }
        const auto pause = std::min<std::chrono::steady_clock::duration>(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(low, high)(rng)), deadline - now);
        std::this_thread::sleep_for(pause);
        high = std::min(high * 2, 2000);
        low = high * 2 / 5;
    }
    sendAll(fd, *cv::wire::buildRequestFrame(user, request, "Ab"));
    std::string reply = readUntil(fd, [](const std::string &b) { return cv::wire::replyComplete(b); });
    close(fd);
    return cv::wire::decodeReply(reply);
}

// The print server on a demo folder, started once for the program.
struct ServerProcess {
    cv::test::LoopbackQueue printer;  // the demo folder's port 1
    // Port 9: a printer at another address, the same LPD port, that takes
    // every connection and answers nothing until released.
    cv::test::LoopbackQueue jammed{{.address = "127.0.0.2", .port = printer.port, .held = true}};
    cv::test::DemoSite site;
    int port = 0;
    ServerProcess() {
        site.printerPort = printer.port;
        bool up = site.start("serverbench", "", false);
        port = site.serverPort;
        if (!up) return;
        exchange(port, "ADMIN", "LGI,\"ADMIN\",\"Demo2025\"");
        exchange(port, "ADMIN", "SPT,\"9\",\"127.0.0.2\",\"Jammed Zebra, ABO/Rh stock\",\"3\",\"9600\",\"0\",\"2\"");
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

long residentKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// What the workstations of a site measured.
struct SiteResults {
    std::mutex m;
    std::vector<double> readsMs, printsMs, logInsMs;
    std::atomic<long> errors{0};  // of the workstations at the working printer
    // The prints to the jammed printer: how long each took to be answered,
    // and what the answers were.
    std::vector<double> jammedMs;
    std::atomic<long> jammedBusy{0}, jammedOther{0};
    std::string firstError;
    void add(std::vector<double> &to, Clock::time_point since) {
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - since).count();
        std::lock_guard<std::mutex> lock(m);
        to.push_back(ms);
    }
    void fail(std::atomic<long> &count, const std::string &what) {
        ++count;
        std::lock_guard<std::mutex> lock(m);
        if (firstError.empty()) firstError = what;
    }
};

const std::string kPrintAboTo1 = "PAB,\"1\",\"2\",\"V\",\"0\",\"0\",\"0\",\"0\",\"1\"";
const std::string kPrintAboTo9 = "PAB,\"9\",\"2\",\"V\",\"0\",\"0\",\"0\",\"0\",\"1\"";

// A format file read as the client reads it: its begin, its blocks to the
// end of the file.  "" when it was read whole, else what went wrong.
std::string readFormatFile(int port, const std::string &user, const std::string &from) {
    const std::string begun = exchange(port, user, "FRB,\"format\\SET1.FMT\"", from);
    if (begun.size() < 3 || begun[0] != '"') return "format read begin: " + begun;
    const std::string read = "FRD,\"" + begun.substr(1, begun.find('"', 1) - 1) + "\"";
    for (int block = 0; block < 1000; ++block) {
        const std::string reply = exchange(port, user, read, from);
        if (reply.rfind("ERR,\"155\"", 0) == 0) return {};
        if (reply.empty() || reply.rfind("ERR", 0) == 0) return "format read: " + reply;
    }
    return "format read: no end";
}

// One workstation, from 127.0.1.<index + 1>: a log-in, then (once every
// workstation has logged in) reads and prints from `start` until `end`.
// A jammed workstation only prints, to the jammed printer.  With
// formatReads, one request in ten is a format file read whole.
void workstation(int index, bool jammed, int port, std::latch &loggedIn, std::latch &go,
                 const Clock::time_point &start, const Clock::time_point &end, SiteResults &out,
                 bool formatReads) {
    const std::string from = "127.0.1." + std::to_string(index + 1);
    const std::string user = "SUPER", logIn = "LGI,\"SUPER\",\"Demo2025\"";
    const auto think = std::chrono::milliseconds(envNumber("CV_LOAD_THINK_MS", 200));
    const auto relogin = std::chrono::seconds(envNumber("CV_LOAD_LOGIN_SECONDS", 180));
    const std::string month = cv::bench::thisMonth();
    std::mt19937 rng(static_cast<unsigned>(index) * 7919u + 1u);
    std::uniform_int_distribution<int> pick(0, 99), record(1, 32);
    std::uniform_real_distribution<double> wait(0.0, 2.0);
    if (const std::string reply = exchange(port, user, logIn, from); reply != "ACK")
        out.fail(out.errors, from + " log-in: " + (reply.empty() ? "no reply in time" : reply));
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
            if (const std::string reply = exchange(port, user, logIn, from); reply != "ACK")
                out.fail(jammed ? out.jammedOther : out.errors,
                         from + " log-in: " + (reply.empty() ? "no reply in time" : reply));
            out.add(out.logInsMs, t0);
            continue;
        }
        if (jammed) {
            const std::string reply = exchange(port, user, kPrintAboTo9, from);
            out.add(out.jammedMs, t0);
            if (reply.rfind("ERR,\"705\",\"Printer busy", 0) == 0)
                ++out.jammedBusy;
            else
                out.fail(out.jammedOther, "jammed print: " + (reply.empty() ? "no reply in time" : reply));
            continue;
        }
        int what = pick(rng);
        if (what < 20) {
            const std::string reply = exchange(port, user, kPrintAboTo1, from);
            if (reply != "ACK") out.fail(out.errors, "print: " + reply);
            out.add(out.printsMs, t0);
            continue;
        }
        if (formatReads && what >= 90) {
            if (const std::string failed = readFormatFile(port, user, from); !failed.empty()) out.fail(out.errors, failed);
            out.add(out.readsMs, t0);
            continue;
        }
        std::string request = what < 60 ? kRowRequest
                                         : "LFR,\"" + month + "\",\"" + std::to_string(record(rng)) + "\"";
        std::string reply = exchange(port, user, request, from);
        if (reply.empty() || reply.rfind("ERR", 0) == 0) out.fail(out.errors, "read: " + reply);
        out.add(out.readsMs, t0);
    }
}

// The workstations of a site, from their log-ins to the end of `duration`:
// the time runs once all are in; atHalf is called half way.
template <typename AtHalf>
void runSite(int port, int clients, int jammedClients, std::chrono::seconds duration, SiteResults &results,
             AtHalf atHalf, bool formatReads = false) {
    Clock::time_point start, end;
    std::latch loggedIn(clients), go(1);
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] { workstation(i, i < jammedClients, port, loggedIn, go, start, end, results, formatReads);
        });
    loggedIn.wait();
    start = Clock::now();
    end = start + duration;
    go.count_down();
    while (Clock::now() < end - duration / 2) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    atHalf();
    for (auto &t : threads) t.join();
}

// What the working workstations of a site measured.
void siteCounters(benchmark::State &state, int clients, SiteResults &results) {
    state.counters["clients"] = clients;
    state.counters["errors"] = static_cast<double>(results.errors);
    state.counters["reads"] = static_cast<double>(results.readsMs.size());
    state.counters["prints"] = static_cast<double>(results.printsMs.size());
    state.counters["logins"] = static_cast<double>(results.logInsMs.size());
    state.counters["read_p50_ms"] = percentile(results.readsMs, 50);
    state.counters["read_p99_ms"] = percentile(results.readsMs, 99);
    state.counters["read_max_ms"] = percentile(results.readsMs, 100);
    state.counters["print_p50_ms"] = percentile(results.printsMs, 50);
    state.counters["print_p99_ms"] = percentile(results.printsMs, 99);
    state.counters["login_p99_ms"] = percentile(results.logInsMs, 99);
}

void BM_SiteLoad(benchmark::State &state) {
    ServerProcess &s = server();
    const int clients = static_cast<int>(envNumber("CV_LOAD_CLIENTS", 32));
    const int jammedClients = static_cast<int>(std::min<long>(clients, envNumber("CV_LOAD_JAMMED", 16)));
    const auto duration = std::chrono::seconds(envNumber("CV_LOAD_SECONDS", 30));
    for (auto _ : state) {
        SiteResults results;
        // Warm-up: enough log records for every log read.
        for (int i = 0; i < 32; ++i) exchange(s.port, "ADMIN", "LGI,\"ADMIN\",\"Demo2025\"");
        const long rssBefore = residentKb(s.site.serverPid());
        const long jobsBefore = s.printer.jobs;
        long rssMid = 0;
        runSite(s.port, clients, jammedClients, duration, results,
                [&] { rssMid = residentKb(s.site.serverPid()); });
        const long rssAfter = residentKb(s.site.serverPid());
        // The jammed printer answers again: a print to it now is the first
        // job it gets whole, so no job its operators were told had failed
        // comes out after them.
        const long jammedDataDuringRun = s.jammed.dataBegun;
        s.jammed.release();
        const bool printsAgain = exchange(s.port, "ADMIN", kPrintAboTo9) == "ACK";
        const long jammedJobsAfter = s.jammed.jobs;
        siteCounters(state, clients, results);
        state.counters["jobs_at_printer"] = static_cast<double>(s.printer.jobs - jobsBefore);
        state.counters["jammed_clients"] = jammedClients;
        state.counters["jammed_prints"] = static_cast<double>(results.jammedMs.size());
        state.counters["jammed_busy"] = static_cast<double>(results.jammedBusy);
        state.counters["jammed_other"] = static_cast<double>(results.jammedOther);
        state.counters["jammed_reply_min_ms"] = percentile(results.jammedMs, 0);
        state.counters["jammed_reply_p50_ms"] = percentile(results.jammedMs, 50);
        state.counters["jammed_reply_max_ms"] = percentile(results.jammedMs, 100);
        state.counters["jammed_data_in_run"] = static_cast<double>(jammedDataDuringRun);
        state.counters["jammed_jobs_after"] = static_cast<double>(jammedJobsAfter);
        state.counters["rss_kb_start"] = static_cast<double>(rssBefore);
        state.counters["rss_kb_half"] = static_cast<double>(rssMid);
        state.counters["rss_kb_end"] = static_cast<double>(rssAfter);
        if (!results.firstError.empty()) std::fprintf(stderr, "BM_SiteLoad: first failure: %s\n", results.firstError.c_str());
        if (results.errors > 0) state.SkipWithError("requests of the working workstations failed");
        else if (results.jammedOther > 0) state.SkipWithError("a print to the jammed printer was not answered \"printer busy\" in time");
        else if (jammedDataDuringRun > 0 || !printsAgain || jammedJobsAfter != 1)
            state.SkipWithError("a job reported as failed reached the jammed printer");
    }
}

// BM_HostileSite: CV_HOSTILE_CLIENTS workstations (32) read and print as in
// BM_SiteLoad, none to a jammed printer, one request in ten a format file
// read whole, for CV_HOSTILE_SECONDS (60), beside other hosts that, row by
// row:
//   holders   CV_HOSTILE_ADDRESSES addresses (100, from 127.0.3.1) hold a
//             connection each, every other one sending nothing once
//             greeted and the others trickling a request a byte a second;
//   busy      two addresses keep 32 connections each, every connection
//             sending a whole request every 300 ms ("VER", junk or an
//             unknown verb, in turn);
//   guessers  100 addresses send a log-in with a wrong password in a loop,
//             each on a connection of its own;
//   readers   "CLERK" logged in from 40 addresses, each session keeping 8
//             file reads busy, a block of each a second.
// The hosts open a connection again at once whenever the server closes or
// refuses one (testsupport/hostile_hosts.h).  With the shipped caps (64
// connections, 32 an address, 256 file reads) they take every place they
// can.  Goal: the workstations see no error, and their reads keep a p99 well
// within the client's reply wait.
enum class Hostile { kHolders, kBusy, kGuessers, kReaders };

void BM_HostileSite(benchmark::State &state, Hostile kind) {
    using cv::test::HostileHosts;
    ServerProcess &s = server();
    const int clients = static_cast<int>(envNumber("CV_HOSTILE_CLIENTS", 32));
    const int addresses = static_cast<int>(std::clamp(envNumber("CV_HOSTILE_ADDRESSES", 100), 1L, 254L));
    const auto duration = std::chrono::seconds(envNumber("CV_HOSTILE_SECONDS", 60));
    std::vector<HostileHosts::Host> hostile;
    std::vector<std::string> readers;
    long full = 0;  // the connections they hold once in
    switch (kind) {
    case Hostile::kHolders:
        for (const std::string &address : HostileHosts::addresses("127.0.3.", 1, addresses))
            hostile.push_back(
                {address, 1, hostile.size() % 2 ? HostileHosts::Kind::kTrickle : HostileHosts::Kind::kIdle, "",
                 std::chrono::milliseconds(0)});
        full = std::min(addresses, 64);
        break;
    case Hostile::kBusy: {
        const std::string requests[] = {HostileHosts::versionRequest(), HostileHosts::junkRequest(),
                                        HostileHosts::unknownVerbRequest()};
        for (const char *address : {"127.0.4.1", "127.0.4.2"})
            for (int i = 0; i < 32; ++i)
                hostile.push_back(
                    {address, 1, HostileHosts::Kind::kBusy, requests[i % 3], std::chrono::milliseconds(300)});
        full = 64;
        break;
    }
    case Hostile::kGuessers:
        for (const std::string &address : HostileHosts::addresses("127.0.5.", 1, 100))
            hostile.push_back({address, 1, HostileHosts::Kind::kBusy, HostileHosts::wrongLogInRequest("INTRUDER"),
                               std::chrono::milliseconds(0)});
        full = 64;
        break;
    case Hostile::kReaders:
        readers = HostileHosts::addresses("127.0.6.", 1, 40);
        break;
    }
    for (auto _ : state) {
        SiteResults results;
        for (int i = 0; i < 32; ++i) exchange(s.port, "ADMIN", "LGI,\"ADMIN\",\"Demo2025\"");
        HostileHosts hosts(s.port, hostile);
        cv::test::ReadHolders reads(
            {.port = s.port, .addresses = readers, .user = "CLERK", .password = "Demo2025", .file = "format\\SET1.FMT"});
        if (full > 0) cv::test::waitUntil([&] { return hosts.held >= full; }, std::chrono::seconds(30));
        if (!readers.empty())
            cv::test::waitUntil([&] { return reads.held >= 256; }, std::chrono::seconds(30));
        const long heldAtStart = hosts.held, readsAtStart = reads.held;
        long heldHalfWay = 0, readsHalfWay = 0;
        runSite(s.port, clients, 0, duration, results, [&] {
            heldHalfWay = hosts.held;
            readsHalfWay = reads.held;
        }, true);
        siteCounters(state, clients, results);
        state.counters["hostile_held_start"] = static_cast<double>(heldAtStart);
        state.counters["hostile_held_half"] = static_cast<double>(heldHalfWay);
        state.counters["hostile_opened"] = static_cast<double>(hosts.opened);
        state.counters["hostile_refused"] = static_cast<double>(hosts.refused);
        state.counters["hostile_answered"] = static_cast<double>(hosts.answered);
        state.counters["turned_away"] = static_cast<double>(gTurnedAway);
        state.counters["turned_away_twice"] = static_cast<double>(gTurnedAwayTwice);
        state.counters["told_busy"] = static_cast<double>(gToldBusy);
        if (!readers.empty()) {
            state.counters["hostile_reads_start"] = static_cast<double>(readsAtStart);
            state.counters["hostile_reads_half"] = static_cast<double>(readsHalfWay);
            state.counters["hostile_blocks"] = static_cast<double>(reads.blocks);
        }
        // The counters are not shown for a run with errors.
        if (!results.firstError.empty())
            std::fprintf(stderr, "BM_HostileSite: %ld failures in %zu reads and %zu prints (read p50 %.1f ms, p99 %.1f ms, print p99 %.1f ms; %ld connections turned away busy, %ld of them again), the first: %s\n",
                         results.errors.load(), results.readsMs.size(), results.printsMs.size(),
                         percentile(results.readsMs, 50), percentile(results.readsMs, 99),
                         percentile(results.printsMs, 99), gTurnedAway.load(), gTurnedAwayTwice.load(),
                         results.firstError.c_str());
        if (results.errors > 0) state.SkipWithError("requests of the workstations failed beside the hostile hosts");
    }
}

BENCHMARK(BM_VersionBesideBare)->UseRealTime()->MinTime(4);
BENCHMARK_CAPTURE(BM_HostileSite, holders, Hostile::kHolders)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_HostileSite, busy, Hostile::kBusy)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_HostileSite, guessers, Hostile::kGuessers)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_HostileSite, readers, Hostile::kReaders)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_SiteLoad)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_BareVersionSized)->UseRealTime()->MinTime(2);
BENCHMARK(BM_ServerVersion)->UseRealTime()->MinTime(2);
BENCHMARK(BM_ServerUnknownVerb)->UseRealTime()->MinTime(2);
BENCHMARK(BM_BareRowSized)->UseRealTime()->MinTime(2);
BENCHMARK(BM_ServerRowRead)->UseRealTime()->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
