#pragma once
// A console reporter that keeps each run's time per iteration and, after
// the runs, prints the ratio of every "<side>/<work>" run to its
// "sqlite/<work>" counterpart.  A run with a "rows" counter whose name holds
// "scan" is compared per row.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::string side) : side_(std::move(side)) {}
    void ReportRuns(const std::vector<Run> &runs) override {
        for (auto &r : runs) {
            double t = r.GetAdjustedRealTime();
            auto rows = r.counters.find("rows");
            bool scan = r.benchmark_name().find("scan") != std::string::npos;
            if (scan && rows != r.counters.end() && rows->second.value > 0) t /= rows->second.value;
            times_[r.benchmark_name()] = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void printRatios() const {
        std::printf("\n%-40s %14s %14s %10s\n", "work/rows", side_.c_str(), "sqlite", "ratio");
        std::string prefix = side_ + "/";
        for (auto &[name, t] : times_) {
            if (name.rfind(prefix, 0) != 0) continue;
            std::string rest = name.substr(prefix.size());
            auto it = times_.find("sqlite/" + rest);
            if (it == times_.end()) continue;
            std::printf("%-40s %12.3fus %12.3fus %9.2fx\n", rest.c_str(), t, it->second,
                        it->second > 0 ? t / it->second : 0.0);
        }
    }

private:
    std::string side_;
    std::map<std::string, double> times_;
};
