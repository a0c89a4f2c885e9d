// What a log-in that makes a new workstation waits for: the workstations'
// file written whole and synced (server/workstations.h), with few or with
// as many workstations on file as are kept.
//
// BM_NewWorkstationSaved/<on file>: a workstation made (Workstations::
// loggedIn) and its save waited for (waitSaved), as a log-in's reply waits
// for it, with 1, 1,024 and 65,536 (kTotal, kPerUser of each of 64 user
// IDs) workstations remembered.  The
// file goes to the folder CV_BENCH_DIR names, else the system's temporary
// folder: the disk's sync time is most of what is measured; `late` counts
// the saves not on file within kSaveWait.  Goal: well
// below a log-in's own password check (its key derivation, 200,000
// PBKDF2 iterations).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "server/workstations.h"

using cv::server::Workstations;

namespace {

// The i-th workstation's user: kPerUser workstations each.
std::string user(long i) { return "U" + std::to_string(i / static_cast<long>(Workstations::kPerUser)); }

std::string address(long i) {
    return "10." + std::to_string(i / 65536 % 256) + "." + std::to_string(i / 256 % 256) + "." + std::to_string(i % 256);
}

void BM_NewWorkstationSaved(benchmark::State &state) {
    const char *dir = std::getenv("CV_BENCH_DIR");
    // A folder of the run's own (mkdtemp): no other account can have made
    // it first.
    const std::filesystem::path base = dir ? dir : std::filesystem::temp_directory_path();
    std::string folder = (base / "cv_workstations_bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        state.SkipWithError(("no folder " + folder).c_str());
        return;
    }
    const std::string file = (std::filesystem::path(folder) / Workstations::kFileName).string();
    const long onFile = state.range(0);
    {
        Workstations w(file, Workstations::kDefaultLapse);
        for (long i = 0; i < onFile - 1; ++i) w.loggedIn(address(i), user(i));
    }
    Workstations w(file, Workstations::kDefaultLapse);
    long next = onFile, late = 0;
    for (auto _ : state) {
        // The last user's oldest goes as its newest comes, at its bound as a
        // site's would.
        if (!w.waitSaved(w.loggedIn(address(next++), user(onFile - 1)))) ++late;
    }
    state.counters["on_file"] = static_cast<double>(w.size());
    // Saves not on file within kSaveWait (a disk busy with others' writes):
    // their log-ins were answered without waiting longer.
    state.counters["late"] = static_cast<double>(late);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_NewWorkstationSaved)->Arg(1)->Arg(1024)->Arg(65536)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
