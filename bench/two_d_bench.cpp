// A 2-D full face from its records to the Zebra printer bytes, without any
// I/O: the four sections, the donation number and the compound message,
// then the ZPL translation and the job text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "library/formatting/full_face.h"
#include "library/printing/dispatch.h"
#include "library/printing/zebra.h"
#include "library/storage/global_state.h"

namespace {

template <size_t N>
void put(char (&field)[N], const char *text) {
    // snprintf cuts the text to N-1 characters and always ends it with a NUL, so a long text stays
    // within its fixed field.
    std::snprintf(field, N, "%s", text);
}

void TwoDFullFaceToZebraBytes(benchmark::State &state) {
    // Globals and records are filled once, before timing, so each iteration measures only
    // composition, translation and joining.
    cv::GlobalStruct &g = cv::globals();
    g.gstrRhFactor = {"", "Rh NEGATIVE", "Rh POSITIVE"};
    g.gDnrTypCode = "V";
    g.gDnrTypCnt = 1;
    g.gDnrTypText[0] = "VOLUNTEER";
    g.gDnrTypProd[0] = "VOLUNTEER";
    UnitNumberStruct unit{};
    FacilityStruct collFac{}, procFac{};
    DateTimeStruct coll{}, exp{};
    ABOStruct abo{};
    NewProdStruct prod{};
    New2DFullFaceStruct twoD{};
    put(unit.FacilityCode, "W1234");
    put(unit.CollYear, "24");
    put(unit.SeqNmbr, "123456");
    put(unit.ISOChkDgt, "8");
    put(collFac.Name, "Corvanta Blood Center");
    put(collFac.CityStateZip, "Springfield");
    put(procFac.Name, "Corvanta Processing");
    coll.Month = 1, coll.Day = 5, coll.Year = 2024, coll.Hour = 14, coll.Minute = 30, coll.TimeFlag = 1;
    abo.BloodType = 2;
    abo.DonationCode[0] = 'V';
    put(prod.ICCBBACode, "E0001");
    put(prod.DonationCode, "V");
    put(prod.ComponentClass, "RED BLOOD CELLS");
    put(prod.Attributes, "IRRADIATED|LEUKOCYTES REDUCED");
    put(prod.AddAttributes, "450 mL|from a donation of 500 mL|Store at 1 to 6 C");
    exp.Month = 1, exp.Day = 5, exp.Year = 2099, exp.Hour = 23, exp.Minute = 59;
    put(exp.TestCode, "N0003");
    put(exp.TestMsg, "CMV NEGATIVE");
    put(twoD.OthrRegTxt, "Properly identify intended recipient");
    PortStruct port{};
    port.Prtr = 3;
    const cv::FullFaceRecords r{&unit, &collFac, &coll, &abo, &prod, &exp, &procFac, &twoD};
    std::vector<std::string> out(cv::kZebraOutputLines);
    size_t bytes = 0;
    for (auto _ : state) {
        // A fresh line list each iteration, with index starting at 1, so composition begins from
        // empty every time.
        cv::PilfLineList lines(cv::PilfLineList::kFullFaceLines);
        int index = 1;
        // A nonzero result stops the benchmark with an error rather than timing a partial face.
        if (cv::compose2DFullFace(lines, index, r, port, g) != 0) {
            state.SkipWithError("composition failed");
            break;
        }
        int32_t last = 0;
        // last receives the index of the last output line written, and out is reused across
        // iterations. Printer type 3 matches port.Prtr.
        cv::PILF_Zebra(3, {}, 101.6, 101.6, lines.lines(), out, last);
        std::string job;
        // The span covers out[0] through out[last], which is last + 1 lines: with last 40, it
        // joins 41 lines.
        cv::joinZebraJob(std::span<const std::string>(out.data(), static_cast<size_t>(last) + 1), job);
        bytes = job.size();
        benchmark::DoNotOptimize(job);
    }
    // Only the last iteration's job size is kept.
    state.counters["job_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(TwoDFullFaceToZebraBytes);

}  // namespace

BENCHMARK_MAIN();
