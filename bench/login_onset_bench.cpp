// What a workstation's reads wait while connections and password checks
// begin in numbers: each check derives a key (about 100 ms of a core, on
// purpose), and a host's first connections, however many, are queued and
// placed beside the workstations' own.
//
// BM_ReadsThroughALogInOnsetBesideOtherBuild/<onset>: a demo site on this
// build's server and, side by side in the same run, one on another build's
// (CV_OTHER_SERVER, the path of its cvprintserver, which finds its own
// library; skipped when unset).  CV_ONSET_READERS (64) workstations, logged
// in beforehand as the first of the users the site is padded with, from
// addresses of their own, each read a row on a fresh connection (as the
// client makes each request: the greeting's wait is in it) every 0 to 2 x
// CV_ONSET_THINK_MS (20 ms).  After a second of that the onset begins, and
// reads are measured from it for CV_ONSET_SECONDS (5):
//   0  guessers: CV_ONSET_GUESSERS (100) addresses never seen before start
//      guessing at once, each at a user ID of its own, a wrong password
//      again as soon as the last is answered (every first guess is
//      checked);
//   1  a shift's first log-ins beside guessers: the same guessers, and with
//      them 256 log-ins with the right password at once, each of a user of
//      its own (the site's user file padded with them) from an address
//      never seen before; each build's time from the onset until the last
//      of them is in (the median run's) and how many got in.
// CV_ONSET_PAIRS (3) pairs of runs, the two builds' turns alternating in
// their order, so that both see the same machine; every run's onset comes
// from addresses of its own.  It reports each build's read p50, p99 and
// largest wait over all its runs, the longest gap between two reads
// answered from the onset on (the largest of its runs, and the median
// run's: a stop of every workstation shows here, not in the p99), the p99s'
// ratio (this build over the other), and in how many pairs this build's
// p99 was the lower; through the guessers' onset alone, the server's
// processor time per guess answered (its user and system time from the
// onset to the end, the workstations' reads and the checks included, over
// the guesses answered meanwhile, the median run's; a connection turned
// away "server busy" in place of its greeting is no guess), and the same
// with the reads' share taken out (their number in that time at the
// processor time a read took in the second before the onset, readers
// alone): a build that serves the workstations more reads spends more on
// them, not on the guesses.  Goals: through the guessers' onset no gap
// over 100 ms, the processor time per guess no more than the other
// build's; through the log-ins a workstation's read p99 under 100 ms,
// every one of the 256 in.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/site_measures.h"
#include "bench/site_users.h"
#include "client/link/requests.h"
#include "testsupport/demo_site.h"
#include "testsupport/hostile_hosts.h"
#include "testsupport/wire_client.h"

namespace {

using cv::bench::envNumber;
using cv::bench::percentile;
using cv::test::HostileHosts;

using Clock = std::chrono::steady_clock;

const std::string kPassword = "Demo2025";
// The workstations' user: one of the burst's, so that the burst's 256
// users fill the library's table of logged-in users and no more.
const std::string kUser = cv::bench::actingId(0);
const std::string kRowRequest = "RGE,\"ProcMsg\",\"Item_No\",\"0\"";
// A shift's first log-ins at once.
constexpr int kBurst = 256;

// One request on a fresh connection from `from`, as the client makes it
// (RequestChannel::open: a greeting refused "server busy", nothing taken,
// is tried again after pauses that grow, for kBusyRetryBound in all); the
// decoded reply, "" when none came in time.
std::string exchange(int port, const std::string &user, const std::string &request, const std::string &from) {
    using Channel = cv::client::RequestChannel;
    thread_local std::mt19937 rng{std::random_device{}()};
    const Clock::time_point deadline = Clock::now() + Channel::kBusyRetryBound;
    std::chrono::milliseconds low = Channel::kBusyPauseMin, high = Channel::kBusyPauseMax;
    cv::test::WireClient c;
    c.sourceAddress = from;
    while (!c.connect(port)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (c.refusal.rfind("ERR,\"706\"", 0) != 0 || left.count() <= 0) return c.refusal;
        std::uniform_int_distribution<long> ms(low.count(), high.count());
        std::this_thread::sleep_for(std::min(std::chrono::milliseconds(ms(rng)), left));
        high = std::min(high * 2, Channel::kBusyPauseCap);
        low = high * Channel::kBusyPauseMin.count() / Channel::kBusyPauseMax.count();
    }
    return c.request(user, request);
}

std::string readerAddress(int i) { return "127.0.20." + std::to_string(i + 1); }

// The onset's addresses of run `run`: never used by another run.
std::string onsetAddress(int run, int i) {
    return "127." + std::to_string(40 + run) + "." + std::to_string(i / 200) + "." + std::to_string(i % 200 + 1);
}
// The guessers' among them: apart from the burst's.
constexpr int kFirstGuesser = 1000;

// The longest time from the onset on in which no read was answered: the
// gaps between the answers in `answered` (seconds from the onset).
double longestGapMs(std::vector<double> answered) {
    std::sort(answered.begin(), answered.end());
    double last = 0, gap = 0;
    for (double t : answered) {
        gap = std::max(gap, t - last);
        last = t;
    }
    return gap * 1000;
}

struct Reads {
    std::mutex m;
    std::vector<double> ms;
    std::vector<double> answered;  // each good read's answer, in seconds from the onset
    std::atomic<long> errors{0};
    std::string firstError;
    // The burst: its log-ins let in, the seconds from the onset until the
    // last of them was, and the first reply that was no ACK.
    std::atomic<long> loggedIn{0};
    double allInSeconds = 0;
    std::string firstRefusal;
    // The guessers' answers from the onset to the end (measuredSeconds),
    // and the server's processor time meanwhile; the reads answered before
    // the onset, and the server's processor time then (readers alone).
    long guesses = 0, guessersTurnedAway = 0;
    double serverCpuMs = 0, measuredSeconds = 0;
    long readsBeforeOnset = 0;
    double cpuBeforeOnsetMs = 0;
    // The processor time per guess, and the same once the reads' share is
    // taken out.
    double cpuPerGuess() const { return guesses > 0 ? serverCpuMs / static_cast<double>(guesses) : 0; }
    double cpuPerGuessReadsOut() const {
        const double perRead = readsBeforeOnset > 0 ? cpuBeforeOnsetMs / static_cast<double>(readsBeforeOnset) : 0;
        const auto readsThen = std::count_if(answered.begin(), answered.end(), [&](double t) { return t <= measuredSeconds; });
        return guesses > 0 ? std::max(0.0, serverCpuMs - static_cast<double>(readsThen) * perRead) /
                                 static_cast<double>(guesses)
                           : 0;
    }
};

// One run on the site at port, its server `server`: the readers, and the
// onset from a second after they began.
void run(int port, pid_t server, int onset, int runIndex, Reads &out) {
    const int readers = static_cast<int>(std::max(1L, envNumber("CV_ONSET_READERS", 64)));
    const auto think = std::chrono::milliseconds(envNumber("CV_ONSET_THINK_MS", 20));
    const auto measured = std::chrono::seconds(envNumber("CV_ONSET_SECONDS", 5));
    const double cpuAtStart = cv::bench::cpuMicroseconds(server);
    const Clock::time_point onsetAt = Clock::now() + std::chrono::seconds(1), end = onsetAt + measured;
    out.measuredSeconds = std::chrono::duration<double>(measured).count();
    std::vector<std::thread> threads;
    for (int i = 0; i < readers; ++i)
        threads.emplace_back([&, i] {
            std::mt19937 rng(static_cast<unsigned>(i) * 7919u + static_cast<unsigned>(runIndex));
            std::uniform_real_distribution<double> wait(0.0, 2.0);
            while (Clock::now() < end) {
                std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(think * wait(rng)));
                const Clock::time_point t0 = Clock::now();
                const std::string reply = exchange(port, kUser, kRowRequest, readerAddress(i));
                const Clock::time_point t1 = Clock::now();
                const bool good = reply.rfind("\"2\"", 0) == 0;
                std::lock_guard<std::mutex> lock(out.m);
                if (good && t1 >= onsetAt) out.answered.push_back(std::chrono::duration<double>(t1 - onsetAt).count());
                if (good && t1 < onsetAt) ++out.readsBeforeOnset;
                if (t0 < onsetAt) continue;
                out.ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
                if (!good) {
                    ++out.errors;
                    if (out.firstError.empty()) out.firstError = reply.empty() ? "no reply in time" : reply;
                }
            }
        });
    std::this_thread::sleep_until(onsetAt);
    std::vector<HostileHosts::Host> hosts;
    for (int i = 0; i < envNumber("CV_ONSET_GUESSERS", 100); ++i) {
        const std::string user = "G" + std::to_string(runIndex) + "X" + std::to_string(i);
        hosts.push_back({onsetAddress(runIndex, kFirstGuesser + i), 1, HostileHosts::Kind::kBusy,
                         HostileHosts::wrongLogInRequest(user), std::chrono::milliseconds(0)});
    }
    const double cpuAtOnset = cv::bench::cpuMicroseconds(server);
    out.cpuBeforeOnsetMs = (cpuAtOnset - cpuAtStart) / 1000;
    std::optional<HostileHosts> guessers;
    guessers.emplace(port, hosts);
    if (onset == 1) {
        std::vector<std::thread> burst;
        for (int i = 0; i < kBurst; ++i)
            burst.emplace_back([&, i] {
                const std::string user = cv::bench::actingId(i);
                const std::string reply =
                    exchange(port, user, cv::test::logInRequest(user, kPassword), onsetAddress(runIndex, i));
                const double in = std::chrono::duration<double>(Clock::now() - onsetAt).count();
                std::lock_guard<std::mutex> lock(out.m);
                if (reply == "ACK") {
                    ++out.loggedIn;
                    out.allInSeconds = std::max(out.allInSeconds, in);
                } else if (out.firstRefusal.empty()) {
                    out.firstRefusal = reply.empty() ? "no reply in time" : reply;
                }
            });
        for (std::thread &t : burst) t.join();
    }
    std::this_thread::sleep_until(end);
    out.guesses = guessers->answered;
    out.guessersTurnedAway = guessers->refused;
    out.serverCpuMs = (cv::bench::cpuMicroseconds(server) - cpuAtOnset) / 1000;
    for (std::thread &t : threads) t.join();
    guessers.reset();
    // The server's checks under way end before the next run.
    std::this_thread::sleep_for(std::chrono::seconds(3));
}

void BM_ReadsThroughALogInOnsetBesideOtherBuild(benchmark::State &state) {
    const char *other = std::getenv("CV_OTHER_SERVER");
    if (!other || !*other) {
        state.SkipWithError("CV_OTHER_SERVER names no other build's cvprintserver");
        return;
    }
    const int onset = static_cast<int>(state.range(0));
    const int pairs = static_cast<int>(std::max(1L, envNumber("CV_ONSET_PAIRS", 3)));
    const int readers = static_cast<int>(std::max(1L, envNumber("CV_ONSET_READERS", 64)));
    cv::test::DemoSite sites[2];
    sites[1].serverProgram = other;
    const auto &names = cv::bench::kSideNames;
    for (int side = 0; side < 2; ++side) {
        cv::test::DemoSite &site = sites[side];
        if (!site.make(std::string("onset") + names[side] + std::to_string(onset)) ||
            !cv::bench::padUsers(site.dir, 300, 256, kPassword) || !site.run(false)) {
            state.SkipWithError("a site did not start");
            return;
        }
        for (int i = 0; i < readers; ++i)
            if (exchange(sites[side].serverPort, kUser, cv::test::logInRequest(kUser, kPassword), readerAddress(i)) !=
                "ACK") {
                state.SkipWithError("a workstation could not log in");
                return;
            }
    }
    for (auto _ : state) {
        std::vector<double> all[2], allIn[2], gaps[2], cpuPerGuess[2], cpuPerGuessReadsOut[2];
        long errors[2] = {0, 0}, loggedIn[2] = {0, 0};
        const int lowerP99 = cv::bench::interleavedPairs(pairs, [&](int side, int pair) {
            Reads reads;
            run(sites[side].serverPort, sites[side].serverPid(), onset, pair, reads);
            const double gap = longestGapMs(reads.answered);
            std::fprintf(stderr,
                         "pair %d %-5s: %zu reads p50 %.1f ms p99 %.1f ms max %.1f ms, longest gap %.1f ms, %ld "
                         "errors%s%s; %ld guesses answered (%ld connections turned away), server %.0f ms of processor "
                         "time, %.3f ms a guess, %.3f ms with the reads' share taken out\n",
                         pair + 1, names[side], reads.ms.size(), percentile(reads.ms, 50), percentile(reads.ms, 99),
                         percentile(reads.ms, 100), gap, reads.errors.load(),
                         reads.firstError.empty() ? "" : ", the first: ", reads.firstError.c_str(), reads.guesses,
                         reads.guessersTurnedAway, reads.serverCpuMs, reads.cpuPerGuess(), reads.cpuPerGuessReadsOut());
            cpuPerGuess[side].push_back(reads.cpuPerGuess());
            cpuPerGuessReadsOut[side].push_back(reads.cpuPerGuessReadsOut());
            if (onset == 1)
                std::fprintf(stderr, "pair %d %-5s: %ld of %d log-ins in, the last %.2f s after the onset%s%s\n",
                             pair + 1, names[side], reads.loggedIn.load(), kBurst, reads.allInSeconds,
                             reads.firstRefusal.empty() ? "" : ", the first refused: ", reads.firstRefusal.c_str());
            all[side].insert(all[side].end(), reads.ms.begin(), reads.ms.end());
            errors[side] += reads.errors;
            loggedIn[side] += reads.loggedIn;
            allIn[side].push_back(reads.allInSeconds);
            gaps[side].push_back(gap);
            return reads.ms;
        });
        for (int side = 0; side < 2; ++side) {
            const std::string n = names[side];
            state.counters[n + "_reads"] = static_cast<double>(all[side].size());
            state.counters[n + "_read_p50_ms"] = percentile(all[side], 50);
            state.counters[n + "_read_p99_ms"] = percentile(all[side], 99);
            state.counters[n + "_read_max_ms"] = percentile(all[side], 100);
            state.counters[n + "_read_gap_max_ms"] = percentile(gaps[side], 100);
            state.counters[n + "_read_gap_median_ms"] = percentile(gaps[side], 50);
            state.counters[n + "_errors"] = static_cast<double>(errors[side]);
            if (onset == 0) {
                state.counters[n + "_cpu_ms_per_guess"] = percentile(cpuPerGuess[side], 50);
                state.counters[n + "_cpu_ms_per_guess_reads_out"] = percentile(cpuPerGuessReadsOut[side], 50);
            }
            if (onset == 1) {
                // The burst's log-ins: the median run's time until all
                // were in, and the log-ins of every run that were.
                state.counters[n + "_logins_in_s"] = percentile(allIn[side], 50);
                state.counters[n + "_logins_in"] = static_cast<double>(loggedIn[side]);
            }
        }
        const double otherP99 = percentile(all[1], 99);
        state.counters["read_p99_ratio"] = otherP99 > 0 ? percentile(all[0], 99) / otherP99 : 0;
        state.counters["pairs"] = pairs;
        state.counters["pairs_this_p99_lower"] = lowerP99;
    }
}

BENCHMARK(BM_ReadsThroughALogInOnsetBesideOtherBuild)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
