// PILF to ZPL II translation per label.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "library/printing/pilf.h"
#include "library/printing/zebra.h"

namespace {

// A full-face label of the shape the formatters write: four quadrants of
// texts, centred and fitted blocks, lines, boxes and bar codes.
std::vector<std::string> fullFaceLabel() {
    // Each of the four origin lines is followed by the same seven command lines, so the label
    // holds 1 + 4 × 8 + 2 = 35 lines in all, and every quadrant takes the same translation work.
    std::vector<std::string> lines = {"~FB"};
    const char *origins[] = {"~RT0~AO0.00,0.00", "~RT0~AO50.80,0.00", "~RT0~AO0.00,50.80", "~RT90~AO50.80,50.80"};
    for (const char *origin : origins) {
        lines.emplace_back(origin);
        lines.emplace_back("~RX3.5~RY1.5~BSCODE128~BW.25~BH8($B=%Ma00)~RY12.0~CW2.0~CH2.0~CP.2{Ma00}");
        lines.emplace_back("~RX2~RY14~CB46~CW1.7~CH1.8~CP.2{COLLECTED: 12 MAR 2024}~CE");
        lines.emplace_back("~RX2~RY18~TB40{RED BLOOD CELLS ADENINE-SALINE (AS-1) ADDED}~TE");
        // The literal is split after the escape so that the hex escape ends after its two digits;
        // written as one literal, the following C would be read as a third hex digit of the same
        // escape.
        lines.emplace_back("~RX2~RY22{Store at 1 to 6 \xB0""C  Rx only}");
        lines.emplace_back("~RX0~RY25~HL50.8,.3~RX25~RY25~VL25,.3~RX1~RY30~BX20,10,.3~RB6,6");
        lines.emplace_back("~RX3.5~RY32~BSCODE128($C1234^BAB^C5678)~RX30~RY40~GS0,120,120");
        lines.emplace_back("~RX2~RY45~CW2.0~CH2.2{Volume: 350 mL  #123 ^note}");
    }
    lines.emplace_back("~RX60~RY60~BSDATAMATRIX~BH.5(=<W1234123456001=%E0395A0=>0240100000)");
    lines.emplace_back("~PN1~FE");
    return lines;
}

void BM_ZebraTranslateReused(benchmark::State &state) {
    const std::vector<std::string> label = fullFaceLabel();
    // The output array is sized once, before timing starts, and reused by every iteration; after
    // each call, last is read as an index into it.
    std::vector<std::string> output(cv::kZebraOutputLines);
    cv::ZebraTranslator translator;
    int32_t last = 0;
    // A warm-up translation runs outside the timed loop. If it fails, output[0] is taken as the
    // error text and the benchmark is skipped, so only a successful path is ever timed.
    if (translator.translate(3, {}, 101.6, 101.6, label, output, last) != cv::kTranslateOk) {
        state.SkipWithError(output[0].c_str());
        return;
    }
    for (auto _ : state) {
        int32_t result = translator.translate(3, {}, 101.6, 101.6, label, output, last);
        // Both the status and the last written line are passed to DoNotOptimize, so the compiler
        // cannot drop the translation as unused.
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(output[static_cast<size_t>(last)].data());
    }
    // One label per iteration, so the reported item rate is labels per second.
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("labels");
}
BENCHMARK(BM_ZebraTranslateReused);

// As the dispatcher calls it: a fresh translator and output array per label.
void BM_PILF_Zebra(benchmark::State &state) {
    const std::vector<std::string> label = fullFaceLabel();
    for (auto _ : state) {
        // Allocating the output array is inside the loop on purpose, so it is timed along with a
        // fresh translator, unlike BM_ZebraTranslateReused.
        std::vector<std::string> output(cv::kZebraOutputLines);
        int32_t last = 0;
        int32_t result = cv::PILF_Zebra(3, {}, 101.6, 101.6, label, output, last);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(output[static_cast<size_t>(last)].data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("labels");
}
BENCHMARK(BM_PILF_Zebra);

void BM_TokenizeLabel(benchmark::State &state) {
    const std::vector<std::string> label = fullFaceLabel();
    cv::IntLStruct cmd;
    std::string text;
    for (auto _ : state) {
        // Only tokenizing is timed: a fresh reader walks the label until next() returns false, and
        // the command count is kept so the loop cannot be removed.
        cv::PilfReader reader(label);
        int32_t result = 0;
        int commands = 0;
        while (reader.next(cmd, text, result)) ++commands;
        benchmark::DoNotOptimize(commands);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TokenizeLabel);

}  // namespace

BENCHMARK_MAIN();
