// What every print pays before its label goes: the check that the month's
// files take a record (CVLogCanWrite, the write's own steps short of the
// record), beside a record's write (CVLogWriteStampedWithin), on a month of
// 100,000 records.  A label takes seconds at its printer.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "bench/library_home.h"
#include "library/interface/public/cv_log.h"

namespace {

// The library opened on a home folder of its own, its month already long.
cv::bench::LibraryHome &home() {
    static cv::bench::LibraryHome h("cvlogbench", [](const std::string &dir) {
        std::ofstream(dir + "/Data/DnrTyp.txt") << "Volunteer=V,2\r\n";
    });
    static const bool written = [] {
        for (int i = 0; i < 100000; ++i) CVLogWriteWithin("ADMIN", "9", "2, V, 0, 0, 0, 0, 1, 1", -1);
        return true;
    }();
    (void)written;
    return h;
}

void BM_PrintsCheck(benchmark::State &state) {
    home();
    for (auto _ : state) {
        if (CVLogCanWrite(1000) != 0) state.SkipWithError("the log refused the check");
    }
}
BENCHMARK(BM_PrintsCheck);

void BM_RecordWrite(benchmark::State &state) {
    home();
    for (auto _ : state) {
        if (CVLogWriteStampedWithin("ADMIN", "9", "2, V, 0, 0, 0, 0, 1, 1", "2026/12/15|22:40:01", 1000) != 0)
            state.SkipWithError("the log refused the record");
    }
}
BENCHMARK(BM_RecordWrite);

}  // namespace

BENCHMARK_MAIN();
