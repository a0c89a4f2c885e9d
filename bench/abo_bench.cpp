// Records to printer bytes for one ABO/Rh label, without I/O: the label
// composed by its formatters into a fresh line list, translated for a Zebra
// and for a SATO printer, and joined into the job buffer.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "library/formatting/abo.h"
#include "library/printing/dispatch.h"
#include "library/printing/sato.h"
#include "library/printing/zebra.h"
#include "library/storage/global_state.h"

namespace {

using namespace cv;

// Fills the shared globals that composeABOLabel reads: the Rh factor names, two donor types with
// codes "VA", the second of them marked biohazard with two intended-use lines joined by '|'.
void setUpState(GlobalStruct &g) {
    g.gstrRhFactor = {"", "Rh NEGATIVE", "Rh POSITIVE"};
    g.gDnrTypCode = "VA";
    g.gDnrTypCnt = 2;
    g.gDnrTypABOn[0] = 0;
    g.gDnrTypABOn[1] = -4;
    g.gDnrTypBioH[1] = true;
    g.gDnrTypABO[1] = "FOR AUTOLOGOUS|USE ONLY";
    g.gCheckAimSpot = true;
}

// A zeroed record with only the blood type and the first donation-code character set.
ABOStruct record(int bloodType, char code) {
    ABOStruct abo{};
    abo.BloodType = static_cast<uint16_t>(bloodType);
    abo.DonationCode[0] = code;
    return abo;
}

// state.range(0): blood type; state.range(1): 0 volunteer, 1 autologous
// biohazard (small layout with intended-use lines).
void BM_ABOLabelToZebraJob(benchmark::State &state) {
    GlobalStruct &g = globals();
    setUpState(g);
    // Built once outside the timed loop and copied into a fresh record each iteration, so any
    // change composeABOLabel makes to its record never carries into the next.
    const ABOStruct base = record(static_cast<int>(state.range(0)), state.range(1) ? 'A' : 'V');
    const PortStruct port{};
    std::vector<std::string> out(kZebraOutputLines);
    ZebraTranslator zebra;
    std::string job;
    for (auto _ : state) {
        ABOStruct abo = base;
        PilfLineList lines;
        int index = 1;
        // Results are OR-ed together, so r stays 0 only if every step returned 0.
        int r = composeABOLabel(lines, index, abo, 1, port, g);
        int32_t last = 0;
        r |= zebra.translate(3, {}, kABOLabelWidth, kABOLabelHeight, lines.lines(), out, last);
        r |= joinZebraJob(std::span<const std::string>(out.data(), static_cast<size_t>(last) + 1), job);
        if (r != 0) state.SkipWithError("label failed");
        benchmark::DoNotOptimize(job.data());
    }
    state.SetItemsProcessed(state.iterations());
    // Holds the size of the final iteration's job, which is the same for every iteration.
    state.counters["job_bytes"] = static_cast<double>(job.size());
}
// Each pair is blood type, then the autologous flag; only {3, 1} takes the autologous layout.
BENCHMARK(BM_ABOLabelToZebraJob)->Args({2, 0})->Args({13, 0})->Args({3, 1})->Args({88, 0});

// Translates for SATO and sums the output lines' sizes in place of joining them into one buffer.
void BM_ABOLabelToSatoJob(benchmark::State &state) {
    GlobalStruct &g = globals();
    setUpState(g);
    const ABOStruct base = record(static_cast<int>(state.range(0)), 'V');
    const PortStruct port{};
    std::vector<std::string> out(kOutputLines);
    size_t bytes = 0;
    for (auto _ : state) {
        ABOStruct abo = base;
        PilfLineList lines;
        int index = 1;
        int r = composeABOLabel(lines, index, abo, 1, port, g);
        int32_t last = 0;
        r |= PILF_Sato(1, {}, kABOLabelWidth, kABOLabelHeight, lines.lines(), out, last);
        if (r != 0) state.SkipWithError("label failed");
        // Reset each iteration so the counter reports one label's bytes, not a running total.
        bytes = 0;
        for (int i = 0; i <= last; ++i) bytes += out[static_cast<size_t>(i)].size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["job_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ABOLabelToSatoJob)->Arg(2)->Arg(13);

// The formatter alone: record to PILF line list.
void BM_ABOFormatter(benchmark::State &state) {
    GlobalStruct &g = globals();
    setUpState(g);
    const ABOStruct base = record(2, 'V');
    const PortStruct port{};
    for (auto _ : state) {
        ABOStruct abo = base;
        PilfLineList lines;
        int index = 1;
        // Keeping the return value stops the compiler from dropping the call.
        benchmark::DoNotOptimize(composeABOLabel(lines, index, abo, 1, port, g));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ABOFormatter);

}  // namespace

BENCHMARK_MAIN();
