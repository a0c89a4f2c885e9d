#pragma once
// What the benchmarks that run a site against a print server share: their
// settings from the environment and the percentiles they report.
#include <algorithm>
#include <cstdlib>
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

}  // namespace cv::bench
