// Nothing printed on the DataMatrix symbol: every row of the shipped
// "ABORh/ABORhGroups.txt", with every shipped donation type where the type
// changes what the group's quadrant prints (the groups 1 to 12; pooled
// groups and special messages print whatever the intended use), printed by
// the print server of the demo installation on both labels that carry the
// symbol, the 2-D full face and the 2-D transition full face.  No text's
// box meets the symbol or its quiet zone of one module, the symbol measured
// as the tests' renderer draws it, and the renderer draws nothing else
// there; the symbol of each group reads back whole with dmtxread.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <tuple>

#include "client/model/label_preview_core.h"
#include "client/model/tests/demo_label.h"
#include "common/zebra_font.h"
#include "testsupport/render_helpers.h"

namespace cv::client {
namespace {

namespace fs = std::filesystem;
using test::cellOf;

// The demo's donation number, collection date, product and expiration.
const std::u16string kRest = u"=W00012512345600&*0250601430=<E0001V00&>0300052359";

// The width of a text as the printer's font draws it, in dots.
int textWidth(int charWidthDots, const std::string &text) {
    return static_cast<int>(zebraTextWidth(charWidthDots / kZebraCharDotsPerMm, text) * kZebraLabelDotsPerMm);
}

// Each face's rows are printed in kShards tests of their own, every
// kShards-th row in one, so that no one test holds a slow machine long
// (each test also pays for its own print server and renderer).
constexpr size_t kShards = 2;

class DataMatrixClear : public ::testing::TestWithParam<std::tuple<const char16_t *, size_t>> {
protected:
    static void SetUpTestSuite() { demo_.startScanned("matrix", kRest, base_); }
    static void TearDownTestSuite() { demo_.site.stop(); }

    static inline test::DemoLabel demo_;
    static inline LabelState base_;
};

TEST_P(DataMatrixClear, NothingPrintsOnTheSymbolForAnyShippedGroup) {
    ASSERT_TRUE(fs::exists(cv::test::kNodeModules / "zpl-renderer-js" / "package.json"));
    ASSERT_EQ(cv::test::run("command -v dmtxread").status, 0) << "dmtxread is missing (Debian package dmtx-utils)";
    const auto [face, shard] = GetParam();
    const SessionData &session = demo_.session;
    ASSERT_GE(session.gABORhGroups.size(), 27u);
    const fs::path renders = fs::path(demo_.site.dir) / ("renders-" + std::to_string(demo_.jobs));
    fs::create_directories(renders);

    int printed = 0, pooled = 0, pooledInList = 0, pooledInShard = 0;
    std::set<std::string> checked;
    for (size_t row = 0; row < session.gABORhGroups.size(); ++row) {
        const TStringArray &group = session.gABORhGroups[row];
        const int code = std::atoi(toWire(cellOf(group, 11)).c_str());
        const bool isPooled = code >= 83 && code <= 90;
        pooledInList += isPooled;
        if (row % kShards != shard) continue;
        pooledInShard += isPooled;
        const std::vector<const TStringArray *> types = test::typesThatChangeTheGroup(group, session.gDonationTypes);
        ASSERT_FALSE(types.empty());
        for (const TStringArray *type : types) {
            SCOPED_TRACE(toWire(cellOf(group, 0) + u", " + cellOf(*type, 0) + u" on " + face));
            LabelState label = base_;
            label.gABORhCode = cellOf(group, 1);
            label.gDonationType = cellOf(*type, 0);
            const auto job = demo_.print(face, label, [](LabelState &) { return false; });
            ASSERT_EQ(toWire(job.result), "ACK");
            // A job the same as one checked before (donation types that
            // print alike) is not rendered again.
            const bool first = type == types.front();
            if (!checked.insert(job.job).second && !first) continue;
            const std::string name = "label-" + std::to_string(++printed);
            const cv::test::MatrixZone zone = cv::test::matrixZone(job.job, renders, name);
            EXPECT_EQ(cv::test::matrixIntruders(job.job, zone, renders, name, textWidth), std::vector<std::string>{})
                << job.job;
            if (!first) continue;
            // The symbol reads back whole where it prints among the rest.
            EXPECT_EQ(cv::test::matrixRead(job.job, zone, renders, name), cv::test::zplMatrix(job.job).data);
            if (isPooled) ++pooled;
        }
    }
    EXPECT_EQ(pooledInList, 8) << "the eight pooled groups";
    EXPECT_EQ(pooled, pooledInShard);
}

INSTANTIATE_TEST_SUITE_P(FacesWithTheSymbol, DataMatrixClear,
                         ::testing::Combine(::testing::Values(u"Full Face 2D", u"Full Face 2D Transition"),
                                            ::testing::Range<size_t>(0, kShards)),
                         [](const ::testing::TestParamInfo<std::tuple<const char16_t *, size_t>> &info) {
                             const std::u16string face = std::get<0>(info.param);
                             return std::string(face == u"Full Face 2D" ? "TwoD" : "TwoDTransition") + "Rows" +
                                    std::to_string(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace cv::client
