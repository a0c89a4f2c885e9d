#pragma once
// What the benchmarks that run a site against a print server share: their
// settings from the environment and the percentiles they report.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace cv::bench {

// The environment's number `name`, else `def`.
inline long envNumber(const char *name, long def) {
    const char *v = std::getenv(name);
    return v && *v ? std::atol(v) : def;
}

// The p-th percentile of v (0 when empty).
inline double percentile(std::vector<double> v, int p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * static_cast<size_t>(p) / 100)];
}

// Processor time (user and system) of a process, in microseconds.
inline double cpuMicroseconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string skip;
    for (int i = 3; i < 14; ++i) fields >> skip;  // state .. cmajflt
    double user = 0, system = 0;
    fields >> user >> system;
    return (user + system) * 1e6 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// This month as the activity log names its files ("yyyymm"), for the
// log reads a workstation makes.
inline std::string thisMonth() {
    char m[8];
    const std::time_t now = std::time(nullptr);
    std::strftime(m, sizeof m, "%Y%m", std::localtime(&now));
    return m;
}

// Two builds' servers measured side by side: `pairs` pairs of runs, this
// build's (side 0) and the other's (side 1), their turns alternating in
// their order, so that both see the same machine.  run(side, pair) makes
// one run and gives the samples the two are compared by; the result is in
// how many pairs this build's p99 was the lower.
inline constexpr const char *kSideNames[2] = {"this", "other"};
template <class Run>
int interleavedPairs(int pairs, Run run) {
    int lower = 0;
    for (int pair = 0; pair < pairs; ++pair) {
        double p99[2] = {0, 0};
        for (int turn = 0; turn < 2; ++turn) {
            const int side = (pair + turn) % 2;
            p99[side] = percentile(run(side, pair), 99);
        }
        if (p99[0] < p99[1]) ++lower;
    }
    return lower;
}

}  // namespace cv::bench
