#pragma once
// A console reporter that keeps each run's time per iteration and, after
// the runs, prints the ratio of every "<side>/<work>" run to its
// "sqlite/<work>" counterpart, and to each "sqlite_<way>/<work>" (SQLite
// doing the same work another way), named after the work.  A run with a
// "rows" counter whose name holds "scan" is compared per row.  The ratio is
// of real time; the ratio of CPU time beside it tells, on a busy machine,
// how much of a difference is the machine's (it means little for work that
// waits on the disk).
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
            Times t{r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
            auto rows = r.counters.find("rows");
            bool scan = r.benchmark_name().find("scan") != std::string::npos;
            if (scan && rows != r.counters.end() && rows->second.value > 0) {
                t.real /= rows->second.value;
                t.cpu /= rows->second.value;
            }
            times_[r.benchmark_name()] = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void printRatios() const {
        std::printf("\n%-52s %14s %14s %10s %10s\n", "work/rows", side_.c_str(), "sqlite", "ratio", "cpu ratio");
        std::string prefix = side_ + "/";
        for (auto &[name, t] : times_) {
            if (name.rfind(prefix, 0) != 0) continue;
            std::string rest = name.substr(prefix.size());
            for (auto &[other, ts] : times_) {
                size_t slash = other.find('/');
                if (other.rfind("sqlite", 0) != 0 || other.compare(slash + 1, std::string::npos, rest) != 0) continue;
                std::string way = other.substr(0, slash);
                std::string label = way == "sqlite" ? rest : rest + " (" + way + ")";
                std::printf("%-52s %12.3fus %12.3fus %9.2fx %9.2fx\n", label.c_str(), t.real, ts.real,
                            ts.real > 0 ? t.real / ts.real : 0.0, ts.cpu > 0 ? t.cpu / ts.cpu : 0.0);
            }
        }
    }

private:
    struct Times {
        double real, cpu;
    };
    std::string side_;
    std::map<std::string, Times> times_;
};
