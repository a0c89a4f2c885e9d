#pragma once
// What the benchmarks that run a site against a print server share: their
// settings from the environment and the percentiles they report.
#include <algorithm>
#include <cstdlib>
#include <ctime>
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

// This month as the activity log names its files ("yyyymm"), for the
// log reads a workstation makes.
inline std::string thisMonth() {
    char m[8];
    const std::time_t now = std::time(nullptr);
    std::strftime(m, sizeof m, "%Y%m", std::localtime(&now));
    return m;
}

}  // namespace cv::bench
