// One LPD job to a queue on loopback that answers as a line printer daemon
// does: each subcommand and each file only once it has arrived whole.  The
// time per job is what a print holds its caller for on a healthy printer.
#include <benchmark/benchmark.h>

#include <string>

#include "library/printing/lpd.h"
#include "testsupport/lpd_queue.h"

namespace {

using cv::test::LoopbackQueue;

void BM_LpdJob(benchmark::State &state) {
    LoopbackQueue queue;
    cv::LpdSettings settings;
    settings.port = queue.port;
    settings.connectTimeoutMs = 2000;
    settings.ackTimeoutMs = 2000;
    const std::string job(static_cast<std::size_t>(state.range(0)), 'z');
    for (auto _ : state) {
        if (cv::LPD_Print("127.0.0.1", job, settings) != cv::kLpdOk) {
            state.SkipWithError("the job was not delivered");
            return;
        }
    }
}
BENCHMARK(BM_LpdJob)->Arg(300)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
