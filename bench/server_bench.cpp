// Requests per second and p99 latency of the print server, one connection
// per request as the client makes them, beside a bare loopback server that
// greets, reads a frame of the same size and answers with the same number
// of bytes.  The print server runs as a child process (cvprintserver) on a
// demo data folder (cv_make_demo_data); the goal is at least half the bare
// rate.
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

#include "protocol/wire.h"
#include "testsupport/loopback.h"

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
    int port = 0;
    pid_t pid = -1;
    std::string dir;
    ServerProcess() {
        char tmpl[] = "/tmp/cv_server_bench_XXXXXX";
        dir = mkdtemp(tmpl);
        port = cv::test::freeTcpPort();
        std::string bin = std::string(CV_BINARY_DIR) + "/server/";
        std::string make = std::string(CV_BINARY_DIR) + "/tools/demodata/cv_make_demo_data " + dir + " --port " +
                           std::to_string(port) + " > /dev/null";
        if (std::system(make.c_str()) != 0) return;
        pid = fork();
        if (pid == 0) {
            execl((bin + "cvprintserver").c_str(), "cvprintserver", "--data", dir.c_str(), nullptr);
            _exit(127);
        }
        for (int i = 0; i < 100; ++i) {
            int fd = connectTo(port);
            if (fd >= 0) {
                close(fd);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        exchange(port, "ADMIN", "LGI,\"ADMIN\",\"Demo2025\"");
    }
    ~ServerProcess() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        std::system(("rm -rf " + dir).c_str());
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

BENCHMARK(BM_BareVersionSized)->UseRealTime()->MinTime(2);
BENCHMARK(BM_ServerVersion)->UseRealTime()->MinTime(2);
BENCHMARK(BM_BareRowSized)->UseRealTime()->MinTime(2);
BENCHMARK(BM_ServerRowRead)->UseRealTime()->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
