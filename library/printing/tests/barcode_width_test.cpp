#include "library/printing/barcode_width.h"

#include "library/printing/pilf.h"

#include <gtest/gtest.h>

namespace cv {
namespace {

struct WidthCase {
    int32_t symbology;
    const char *data;
    double narrowModules;  // width = narrowModules * n + wideModules * w
    double wideModules;
};

void PrintTo(const WidthCase &c, std::ostream *os) { *os << c.symbology << " \"" << c.data << '"'; }

class BarCodeWidthTable : public ::testing::TestWithParam<WidthCase> {};

TEST_P(BarCodeWidthTable, MatchesModuleCount) {
    const WidthCase &c = GetParam();
    for (double n : {0.17, 0.25, 0.33}) {
        for (double ratio : {0.33, 0.4, 0.5}) {
            double w = n / ratio;
            EXPECT_NEAR(BarCodeWidth(c.symbology, ratio, n, c.data), c.narrowModules * n + c.wideModules * w,
                        1e-9)
                << "n=" << n << " ratio=" << ratio;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Symbologies, BarCodeWidthTable,
    ::testing::Values(
        // Code 128: 11 modules a symbol character, 35 for start, check, stop.
        WidthCase{kSymCode128, "$B=%Ma00", 112, 0},  // s 7, p 0
        WidthCase{kSymCode128, "$C1234", 68, 0},     // s 1, p 4
        WidthCase{kSymCode128, "$C123", 68, 0},      // p 3 rounds up to 4
        WidthCase{kSymCode128, "ABC", 79, 0},        // no subset mark: s 2 + 2
        WidthCase{kSymCode128, "", 35, 0},
        WidthCase{kSymCode128, "$X12", 35 + 11 * 5, 0},         // "$" and another character: s 3
        WidthCase{kSymCode128, "$C12^BAB", 35 + 11 * 4 + 11, 0},  // s 1+1+2, p 2
        WidthCase{kSymCode128, "$B1^Z2", 35 + 11 * 5, 0},       // "^" and another: s 2
        WidthCase{kSymCode128, "$", 35 + 33, 0},                // "$" as the last character
        WidthCase{kSymCode128, "$Bab^", 35 + 11 * 5, 0},        // "^" as the last character
        // Code 39 and 93 count their "*" once.
        WidthCase{kSymCode39, "123", 30, 15},
        WidthCase{kSymCode39, "*123*", 30, 15},
        WidthCase{kSymCode39, "*123", 30, 15},
        WidthCase{kSymCode39, "", 12, 6},
        WidthCase{kSymCode93, "123", 42, 21},
        // Interleaved 2 of 5 counts an odd length one more.
        WidthCase{kSymInt2of5, "12345", 24, 14},
        WidthCase{kSymInt2of5, "123456", 24, 14},
        WidthCase{kSymInd2of5, "123", 27, 10},
        WidthCase{kSymCodabar, "A123B", 29, 10},
        WidthCase{kSymCodabar, "", -1, 0}),

    [](const ::testing::TestParamInfo<WidthCase> &info) { return "Case" + std::to_string(info.index); });

TEST(BarCodeWidth, FixedSymbologiesAreTenMillimetres) {
    for (int32_t code : {0, 5, 8, 9, 10, 11, 12, 99})
        EXPECT_DOUBLE_EQ(BarCodeWidth(code, 0.33, 0.17, "ABC123"), 10.0) << code;
}

TEST(BarCodeWidth, WorkedExamples) {
    EXPECT_DOUBLE_EQ(BarCodeWidth(kSymCode128, 0.33, 0.25, "$B=%Ma00"), 28.0);
    // Code 39 "123" at the starting settings, about 12.83 mm.
    EXPECT_NEAR(BarCodeWidth(kSymCode39, 0.33, 0.17, "123"), 12.827, 0.001);
}

}  // namespace
}  // namespace cv
