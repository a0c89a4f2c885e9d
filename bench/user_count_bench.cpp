// What a request costs as the users on file grow.  Every request that
// needs a session looks its user up in "Config/paswrd.dat"; a site's file
// only grows (a deleted user stays, "Inactive deleted").  The print server
// runs as a child process (cvprintserver) on a demo data folder
// (cv_make_demo_data) whose user file is padded before the server starts:
// deleted users first, then the users that act, so that the acting users
// are the last on file.
//
// BM_RequestWithUsers/<users>: a row read ("RGE") on a fresh connection, as
// the client makes each request, by the last user on file, with 10, 260,
// 1,000 and 5,000 users on file; server_cpu_us is the server's processor
// time per request, which the machine's other load changes least.  Goal:
// the same cost for every count.
//
// Both run once the user file has settled (its last write more than 2 s
// old): in the 2 s after a write each lookup also reads the file's bytes to
// compare them (library/storage/user_file_cache.h).
// BM_RequestWhileUsersChange/<users> is the same row read while another
// program rewrites a deleted user's line every second, so that every
// lookup falls in those 2 s: the cost of a site that changes users
// without pause.
//
// BM_WorkstationsWithUsers: CV_USERS_WORKSTATIONS workstations (256), each
// from a loopback address of its own, with CV_USERS_ON_FILE users (1,000) on
// file.  The last users on file, half as many as the workstations, each
// log in from two of them (the logged-in table holds 256 users).  All log
// in (the log-in burst), then for CV_USERS_SECONDS (30) each sends a
// request on a fresh connection after a think time of 0 to 2 x
// CV_USERS_THINK_MS (700 ms, about 360 requests a second in all): every
// fifth a print to a working printer, the others row and log reads.  A
// log-in refused "Server busy" in the burst is tried again (logins_again).
// Goal: reads p99 at most 10 ms, no error.
//
// BM_PrintTailBesideOtherBuild: the same load on this build's server and,
// side by side in the same run, on another build's (CV_OTHER_SERVER, the
// path of its cvprintserver, which finds its own library; skipped when
// unset), each on a site of its own: CV_TAIL_PAIRS (3) pairs of
// CV_USERS_SECONDS runs, the two builds' turns alternating in their
// order, so that both see the same machine.  Every print writes a record
// and every log read holds the log's index: the log's writer is busy.  It
// reports a print's p50 and p99 of each build over all its runs, their
// ratio (this build over the other), and in how many pairs this build's
// p99 was the lower.  Goal: a print's p99 no higher than the other's.
//
// BM_RequestWithSessionsBesideOtherBuild/<sessions>: what a request costs
// the server with 16 and with 1,024 sessions open, on this build's server
// and, side by side in the same run, on another build's (CV_OTHER_SERVER,
// as above; skipped when unset), each on a site of its own with 300 users
// on file.  The library's table of logged-in users holds 256 user IDs, and
// the server keeps a session for each user and address it logged in from
// (BindSessionToPeer), without a bound of its own: the sessions are those
// of sessions/4 users, each logged in from four loopback addresses.  Then
// one of them reads a row CV_SESSION_REQUESTS (20,000) times a turn, one
// request after the other on one connection as a list is read (so that
// the connection's own cost does not hide the request's), in
// CV_SESSION_PAIRS (3) pairs of turns, the two
// builds' turns alternating in their order.  It reports each build's
// server processor time per request (the figure the machine's other load
// changes least) and reply p50 over all its turns, and the ratio of the
// processor times (this build over the other).  Goal: this build's cost
// the same at 1,024 sessions as at 16.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <latch>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "library/storage/password.h"
#include "library/storage/user_file.h"
#include "platform/file_io.h"
#include "bench/site_measures.h"
#include "bench/site_users.h"
#include "testsupport/demo_site.h"
#include "testsupport/lpd_queue.h"
#include "testsupport/wire_client.h"

namespace {

using cv::bench::actingId;
using cv::bench::cpuMicroseconds;
using cv::bench::envNumber;
using cv::bench::padUsers;
using cv::bench::percentile;

using Clock = std::chrono::steady_clock;

const std::string kPassword = "Demo2025";
const std::string kRowRequest = "RGE,\"ProcMsg\",\"Item_No\",\"0\"";
const std::string kPrintAbo = "PAB,\"1\",\"2\",\"V\",\"0\",\"0\",\"0\",\"0\",\"1\"";

// One request on a fresh connection from `from` (any when empty), as the
// client makes it; the decoded reply, "" when none came in time.
std::string exchange(int port, const std::string &user, const std::string &request, const std::string &from = "") {
    cv::test::WireClient c;
    c.sourceAddress = from;
    if (!c.connect(port)) return c.refusal;
    return c.request(user, request);
}

// Waits until the file's last change lies more than `age` back.
void waitSettled(const std::string &path, std::chrono::seconds age) {
    for (;;) {
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) return;
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        if (now.tv_sec - st.st_ctim.tv_sec > age.count()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// A demo site whose user file holds `users` users, the last `acting` of
// them able to log in ("WS0000" ...), and a working printer; its server is
// `serverProgram` (this build's when empty).
struct SiteWithUsers {
    cv::test::LoopbackQueue printer;
    cv::test::DemoSite site;
    bool up = false;
    SiteWithUsers(const std::string &tag, int users, int acting, const std::string &serverProgram = "") {
        site.printerPort = printer.port;
        site.serverProgram = serverProgram;
        up = site.make(tag) && padUsers(site.dir, users, acting, kPassword) && site.run(false);
        if (up) waitSettled(cv::userFilePath(site.dir + "/Config"), std::chrono::seconds(3));
    }
    // The site is up and `user` logged in from here; else the benchmark is skipped.
    bool loggedIn(benchmark::State &state, const std::string &user) {
        if (up && exchange(site.serverPort, user, cv::test::logInRequest(user, kPassword)) == "ACK") return true;
        state.SkipWithError("the site did not start or the last user could not log in");
        return false;
    }
};

// A row read as `user` each iteration, one connection each; its reply's
// time and the server's processor time per request go to the counters.
void readRows(benchmark::State &state, SiteWithUsers &s, const std::string &user) {
    std::vector<double> us;
    const double cpuBefore = cpuMicroseconds(s.site.serverPid());
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const std::string reply = exchange(s.site.serverPort, user, kRowRequest);
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        if (reply.rfind("\"2\"", 0) != 0) {
            state.SkipWithError(("row read failed: " + reply).c_str());
            break;
        }
    }
    const double cpu = cpuMicroseconds(s.site.serverPid()) - cpuBefore;
    state.SetItemsProcessed(state.iterations());
    state.counters["server_cpu_us"] = state.iterations() ? cpu / static_cast<double>(state.iterations()) : 0;
    state.counters["p50_us"] = percentile(us, 50);
    state.counters["p99_us"] = percentile(us, 99);
}

void BM_RequestWithUsers(benchmark::State &state) {
    const int users = static_cast<int>(state.range(0));
    SiteWithUsers s("users" + std::to_string(users), users, 1);
    const std::string last = actingId(0);
    if (!s.loggedIn(state, last)) return;
    readRows(state, s, last);
    state.counters["users"] = users;
}

void BM_RequestWhileUsersChange(benchmark::State &state) {
    const int users = static_cast<int>(state.range(0));
    SiteWithUsers s("userchange" + std::to_string(users), users, 1);
    const std::string last = actingId(0);
    if (!s.loggedIn(state, last)) return;
    // Another program of the folder: line 0 of the padding (a deleted user)
    // written again, under a fresh key, every second.
    const std::string folder = s.site.dir + "/Config";
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        int line = -1;
        UserRecStruct gone;
        if (auto file = cv::UserFile::open(folder, cv::UserFile::Access::kRead)) line = file->find("GONE00000", &gone);
        while (line >= 0 && !stop) {
            if (auto file = cv::UserFile::open(folder, cv::UserFile::Access::kWrite)) file->write(line, gone);
            for (int i = 0; i < 10 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    readRows(state, s, last);
    stop = true;
    writer.join();
    state.counters["users"] = users;
}

// What the workstations measured once all had logged in.
struct Results {
    std::mutex m;
    std::vector<double> readsMs, printsMs, logInsMs;
    std::atomic<long> errors{0}, logInsAgain{0};
    std::string firstError;
    void add(std::vector<double> &to, Clock::time_point since) {
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - since).count();
        std::lock_guard<std::mutex> lock(m);
        to.push_back(ms);
    }
    void fail(const std::string &what) {
        ++errors;
        std::lock_guard<std::mutex> lock(m);
        if (firstError.empty()) firstError = what;
    }
};

// The address of a workstation numbered from 0 (up to 2,000).
std::string workstationAddress(int index) {
    return "127.0." + std::to_string(10 + index / 200) + "." + std::to_string(index % 200 + 1);
}

void workstation(int index, int port, std::latch &loggedIn, std::latch &go, const Clock::time_point &end,
                 Results &out) {
    const std::string from = workstationAddress(index);
    const std::string user = actingId(index / 2);
    const auto think = std::chrono::milliseconds(envNumber("CV_USERS_THINK_MS", 700));
    const std::string month = cv::bench::thisMonth();
    std::mt19937 rng(static_cast<unsigned>(index) * 7919u + 1u);
    std::uniform_int_distribution<int> pick(0, 1), record(1, 32);
    std::uniform_real_distribution<double> wait(0.0, 2.0);
    auto t0 = Clock::now();
    // A log-in the burst leaves without a place is tried again, as the
    // operator would.
    for (int attempt = 1;; ++attempt) {
        const std::string reply = exchange(port, user, cv::test::logInRequest(user, kPassword), from);
        if (reply == "ACK") break;
        const bool busy = reply.empty() || reply.rfind("ERR,\"706\"", 0) == 0;
        if (!busy || attempt == 5) {
            out.fail(from + " log-in: " + (reply.empty() ? "no reply in time" : reply));
            break;
        }
        ++out.logInsAgain;
    }
    out.add(out.logInsMs, t0);
    loggedIn.count_down();
    go.wait();
    for (long n = 1; Clock::now() < end; ++n) {
        std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(think * wait(rng)));
        t0 = Clock::now();
        if (n % 5 == 0) {
            const std::string reply = exchange(port, user, kPrintAbo, from);
            out.add(out.printsMs, t0);
            if (reply != "ACK") out.fail("print: " + (reply.empty() ? "no reply in time" : reply));
            continue;
        }
        const std::string request = pick(rng) ? kRowRequest
                                              : "LFR,\"" + month + "\",\"" + std::to_string(record(rng)) + "\"";
        const std::string reply = exchange(port, user, request, from);
        out.add(out.readsMs, t0);
        if (reply.empty() || reply.rfind("ERR", 0) == 0)
            out.fail("read: " + (reply.empty() ? "no reply in time" : reply));
    }
}

// `workstations` workstations on the site's server: their log-in burst,
// then `duration` of requests; burstS and cpuUs (the server's processor
// time over the requests) when asked for.
void loadSite(SiteWithUsers &s, int workstations, std::chrono::seconds duration, Results &results,
              double *burstS = nullptr, double *cpuUs = nullptr) {
    const int port = s.site.serverPort;
    Clock::time_point end;
    std::latch loggedIn(workstations), go(1);
    std::vector<std::thread> threads;
    const auto burst = Clock::now();
    for (int i = 0; i < workstations; ++i)
        threads.emplace_back([&, i] { workstation(i, port, loggedIn, go, end, results); });
    loggedIn.wait();
    if (burstS) *burstS = std::chrono::duration<double>(Clock::now() - burst).count();
    end = Clock::now() + duration;
    const double cpuBefore = cpuMicroseconds(s.site.serverPid());
    go.count_down();
    for (auto &t : threads) t.join();
    if (cpuUs) *cpuUs = cpuMicroseconds(s.site.serverPid()) - cpuBefore;
}

int workstationsWanted() { return static_cast<int>(std::clamp(envNumber("CV_USERS_WORKSTATIONS", 256), 1L, 2000L)); }

void BM_WorkstationsWithUsers(benchmark::State &state) {
    const int workstations = workstationsWanted();
    const int users = static_cast<int>(envNumber("CV_USERS_ON_FILE", 1000));
    const auto duration = std::chrono::seconds(envNumber("CV_USERS_SECONDS", 30));
    SiteWithUsers s("userload", users, (workstations + 1) / 2);
    if (!s.up) {
        state.SkipWithError("the site did not start");
        return;
    }
    const int port = s.site.serverPort;
    // Log records for every log read.
    for (int i = 0; i < 32; ++i) exchange(port, "ADMIN", cv::test::logInRequest("ADMIN", kPassword));
    for (auto _ : state) {
        Results results;
        double burstS = 0, cpu = 0;
        loadSite(s, workstations, duration, results, &burstS, &cpu);
        const double requests = static_cast<double>(results.readsMs.size() + results.printsMs.size());
        state.counters["users"] = users;
        state.counters["workstations"] = workstations;
        state.counters["login_burst_s"] = burstS;
        state.counters["login_p99_ms"] = percentile(results.logInsMs, 99);
        state.counters["logins_again"] = static_cast<double>(results.logInsAgain);
        state.counters["requests_per_s"] = requests / static_cast<double>(duration.count());
        state.counters["server_cpu_us"] = requests > 0 ? cpu / requests : 0;
        state.counters["errors"] = static_cast<double>(results.errors);
        state.counters["reads"] = static_cast<double>(results.readsMs.size());
        state.counters["read_p50_ms"] = percentile(results.readsMs, 50);
        state.counters["read_p99_ms"] = percentile(results.readsMs, 99);
        state.counters["read_max_ms"] = percentile(results.readsMs, 100);
        state.counters["prints"] = static_cast<double>(results.printsMs.size());
        state.counters["print_p50_ms"] = percentile(results.printsMs, 50);
        state.counters["print_p99_ms"] = percentile(results.printsMs, 99);
        if (!results.firstError.empty())
            std::fprintf(stderr, "BM_WorkstationsWithUsers: %ld failures, the first: %s\n", results.errors.load(),
                         results.firstError.c_str());
    }
}

void BM_PrintTailBesideOtherBuild(benchmark::State &state) {
    const char *other = std::getenv("CV_OTHER_SERVER");
    if (!other || !*other) {
        state.SkipWithError("CV_OTHER_SERVER names no other build's cvprintserver");
        return;
    }
    const int workstations = workstationsWanted();
    const int users = static_cast<int>(envNumber("CV_USERS_ON_FILE", 1000));
    const auto duration = std::chrono::seconds(envNumber("CV_USERS_SECONDS", 30));
    const int pairs = static_cast<int>(std::max(1L, envNumber("CV_TAIL_PAIRS", 3)));
    SiteWithUsers thisBuild("tailthis", users, (workstations + 1) / 2);
    SiteWithUsers otherBuild("tailother", users, (workstations + 1) / 2, other);
    SiteWithUsers *sides[2] = {&thisBuild, &otherBuild};
    if (!thisBuild.up || !otherBuild.up) {
        state.SkipWithError("a site did not start");
        return;
    }
    // Log records for every log read.
    for (SiteWithUsers *s : sides)
        for (int i = 0; i < 32; ++i) exchange(s->site.serverPort, "ADMIN", cv::test::logInRequest("ADMIN", kPassword));
    const auto &names = cv::bench::kSideNames;
    for (auto _ : state) {
        std::vector<double> prints[2], reads[2];
        long errors[2] = {0, 0};
        const int lowerP99 = cv::bench::interleavedPairs(pairs, [&](int side, int pair) {
            Results results;
            loadSite(*sides[side], workstations, duration, results);
            std::fprintf(stderr, "pair %d %-5s: %zu prints p50 %.1f ms p99 %.1f ms, reads p99 %.1f ms, %ld errors\n",
                         pair + 1, names[side], results.printsMs.size(), percentile(results.printsMs, 50),
                         percentile(results.printsMs, 99), percentile(results.readsMs, 99), results.errors.load());
            if (!results.firstError.empty())
                std::fprintf(stderr, "  the first failure: %s\n", results.firstError.c_str());
            prints[side].insert(prints[side].end(), results.printsMs.begin(), results.printsMs.end());
            reads[side].insert(reads[side].end(), results.readsMs.begin(), results.readsMs.end());
            errors[side] += results.errors;
            return results.printsMs;
        });
        for (int side = 0; side < 2; ++side) {
            const std::string n = names[side];
            state.counters[n + "_prints"] = static_cast<double>(prints[side].size());
            state.counters[n + "_print_p50_ms"] = percentile(prints[side], 50);
            state.counters[n + "_print_p99_ms"] = percentile(prints[side], 99);
            state.counters[n + "_read_p99_ms"] = percentile(reads[side], 99);
            state.counters[n + "_errors"] = static_cast<double>(errors[side]);
        }
        const double otherP99 = percentile(prints[1], 99);
        state.counters["print_p99_ratio"] = otherP99 > 0 ? percentile(prints[0], 99) / otherP99 : 0;
        state.counters["pairs"] = pairs;
        state.counters["pairs_this_p99_lower"] = lowerP99;
        state.counters["workstations"] = workstations;
        state.counters["users"] = users;
    }
}

void BM_RequestWithSessionsBesideOtherBuild(benchmark::State &state) {
    const char *other = std::getenv("CV_OTHER_SERVER");
    if (!other || !*other) {
        state.SkipWithError("CV_OTHER_SERVER names no other build's cvprintserver");
        return;
    }
    constexpr int kAddressesPerUser = 4;
    const int sessions = static_cast<int>(state.range(0));
    const int users = sessions / kAddressesPerUser;
    const long requests = std::max(1L, envNumber("CV_SESSION_REQUESTS", 20000));
    const int pairs = static_cast<int>(std::max(1L, envNumber("CV_SESSION_PAIRS", 3)));
    const std::string tag = std::to_string(sessions);
    SiteWithUsers thisBuild("sessionsthis" + tag, 300, users);
    SiteWithUsers otherBuild("sessionsother" + tag, 300, users, other);
    SiteWithUsers *sides[2] = {&thisBuild, &otherBuild};
    if (!thisBuild.up || !otherBuild.up) {
        state.SkipWithError("a site did not start");
        return;
    }
    // Every session logged in, a few at a time.
    for (SiteWithUsers *s : sides) {
        std::atomic<int> next{0}, failed{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&] {
                for (int i = next++; i < sessions; i = next++) {
                    const std::string user = actingId(i / kAddressesPerUser);
                    if (exchange(s->site.serverPort, user, cv::test::logInRequest(user, kPassword),
                                 workstationAddress(i)) != "ACK")
                        ++failed;
                }
            });
        for (auto &t : threads) t.join();
        if (failed > 0) {
            state.SkipWithError((std::to_string(failed.load()) + " sessions could not log in").c_str());
            return;
        }
    }
    const std::string user = actingId(0), from = workstationAddress(0);
    const char *names[2] = {"this", "other"};
    for (auto _ : state) {
        std::vector<double> replyUs[2];
        double cpuUs[2] = {0, 0};
        long errors[2] = {0, 0};
        for (int pair = 0; pair < pairs; ++pair) {
            for (int turn = 0; turn < 2; ++turn) {
                const int side = (pair + turn) % 2;
                const int port = sides[side]->site.serverPort;
                cv::test::WireClient c;
                c.sourceAddress = from;
                const double cpuBefore = cpuMicroseconds(sides[side]->site.serverPid());
                for (long n = 0; n < requests; ++n) {
                    const auto t0 = Clock::now();
                    const std::string reply = c.isOpen() || c.connect(port) ? c.request(user, kRowRequest) : "";
                    replyUs[side].push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
                    if (reply.rfind("\"2\"", 0) != 0) {
                        ++errors[side];
                        c.close();
                    }
                }
                const double cpu = cpuMicroseconds(sides[side]->site.serverPid()) - cpuBefore;
                cpuUs[side] += cpu;
                std::fprintf(stderr, "%d sessions, pair %d %-5s: %.1f us of the server's processor a request\n",
                             sessions, pair + 1, names[side], cpu / static_cast<double>(requests));
            }
        }
        for (int side = 0; side < 2; ++side) {
            const std::string n = names[side];
            state.counters[n + "_server_cpu_us"] = cpuUs[side] / static_cast<double>(requests * pairs);
            state.counters[n + "_reply_p50_us"] = percentile(replyUs[side], 50);
            state.counters[n + "_errors"] = static_cast<double>(errors[side]);
        }
        state.counters["cpu_ratio"] = cpuUs[1] > 0 ? cpuUs[0] / cpuUs[1] : 0;
        state.counters["sessions"] = sessions;
        state.counters["pairs"] = pairs;
    }
}

BENCHMARK(BM_RequestWithUsers)->Arg(10)->Arg(260)->Arg(1000)->Arg(5000)->UseRealTime()->MinTime(2);
BENCHMARK(BM_RequestWhileUsersChange)->Arg(260)->Arg(5000)->UseRealTime()->MinTime(2);
BENCHMARK(BM_WorkstationsWithUsers)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PrintTailBesideOtherBuild)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_RequestWithSessionsBesideOtherBuild)
    ->Arg(16)
    ->Arg(1024)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
