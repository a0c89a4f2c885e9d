// Every facility block prints inside its quadrant, at least 1 mm (12 dots)
// inside the quadrant's sides, in the lines the on-screen label shows:
// every facility of the shipped list (the demo data's "Facility" rows) and
// one whose names, places and numbers are as long as their fields take, as
// the collection facility of the donation number and as the processing
// facility, without and with its licence, printed by the demo's print
// server on every label type that carries a facility block, on its Zebra
// printer and on both SATO models.  The lines the preview shows for a block
// (facilityLinesOf, processingRuns) are texts of the job one after the
// other; those texts of the Zebra job, rendered by the tests' ZPL renderer,
// and of the SATO job, measured by the SATO font's widths, stand inside the
// block's quadrant (the whole label where the label is a quadrant wide).
// A SATO text is measured across the label only: its cell reaches above
// its letters by a part not known without a SATO printer (the translator
// raises a text by 0.28 of its height to meet the Zebra's letters), and
// the lines stand down the label where the Zebra job's do.  The ABO-Rh /
// Date & Time label runs its texts down the label, so its SATO jobs are
// left to the Zebra job whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>

#include "client/model/label_preview_core.h"
#include "client/model/tests/demo_label.h"
#include "client/model/tests/facility_jobs.h"
#include "client/model/tests/longest_facility.h"
#include "testsupport/render_helpers.h"
#include "testsupport/sato_texts.h"

namespace cv::client {
namespace {

namespace fs = std::filesystem;
using test::cellOf;
using test::joined;
using test::kLongestFacility;
using test::wire;

// A block of a label type and the quadrant it stands in (mm from the
// label's top left corner, upright as the Zebra job draws it).
enum class BlockKind { kCollection, kProcessing };
struct Block {
    BlockKind kind;
    double left, top, right, bottom;
};
constexpr double kHalf = 50.8, kWhole = 101.6;

// The label types that print a facility block, their stock (mm) and
// blocks; satoUpright: the SATO jobs are measured too.
struct Kind {
    const char16_t *type;
    const char *tag;
    double width, height;
    std::vector<Block> blocks;
    bool satoUpright = true;
};
const Kind kKinds[] = {
    {u"Full Face", "FullFace", kWhole, kWhole,
     {{BlockKind::kCollection, 0, 0, kHalf, kHalf}, {BlockKind::kProcessing, kHalf, kHalf, kWhole, kWhole}}},
    {u"Full Face 2D", "FullFace2D", kWhole, kWhole,
     {{BlockKind::kCollection, 0, kHalf, kHalf, kWhole}, {BlockKind::kProcessing, kHalf, kHalf, kWhole, kWhole}}},
    {u"Full Face 2D Transition", "FullFace2DTransition", kWhole, kWhole,
     {{BlockKind::kCollection, 0, 0, kHalf, kHalf}, {BlockKind::kProcessing, kHalf, kHalf, kWhole, kWhole}}},
    {u"Facility", "Facility", kHalf, 16.9, {{BlockKind::kCollection, 0, 0, kHalf, 16.9}}},
    {u"Facility / Product", "FacilityProduct", kHalf, 82.6, {{BlockKind::kCollection, 0, 0, kHalf, 82.6}}},
    {u"Date & Time", "DateTime", kHalf, kHalf, {{BlockKind::kProcessing, 0, 0, kHalf, kHalf}}},
    {u"ABO-Rh / Date & Time", "AboRhDateTime", kWhole, kHalf, {{BlockKind::kProcessing, 0, 0, kHalf, kHalf}}, false},
    {u"Product / Date & Time", "ProductDateTime", kWhole, kHalf, {{BlockKind::kProcessing, kHalf, 0, kWhole, kHalf}}},
};

constexpr int kZebra = test::kZebraModel;

// A quadrant less the margin, in dots of the label.
cv::test::DotBox inside(const Block &b) { return test::insideMargin(b.left, b.top, b.right, b.bottom); }

// The lines of a text ("\n" between them), empty ones left out.
std::vector<std::string> nonEmptyLines(const std::u16string &text) {
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t at; (at = text.find(u'\n', from)) != std::u16string::npos; from = at + 1)
        if (at > from) out.push_back(toWire(text.substr(from, at - from)));
    if (from < text.size()) out.push_back(toWire(text.substr(from)));
    return out;
}

class FacilityQuadrants : public ::testing::TestWithParam<size_t> {
protected:
    static void SetUpTestSuite() { test::startWithFacilities(demo_, base_, "quadrants", {&kLongestFacility}); }
    static void TearDownTestSuite() { demo_.site.stop(); }

    void SetUp() override {
        renders_ = test::rendersFolder(demo_);
        ASSERT_FALSE(renders_.empty());
    }

    // What of a block's lines stands outside its quadrant in a Zebra job:
    // the lines' fields rendered.
    std::vector<std::string> zebraOutside(const std::string &job, const std::vector<std::string> &lines,
                                          const Block &block, const Kind &kind) {
        const std::optional<std::vector<std::string>> fields = test::zebraBlockFields(job, lines);
        if (!fields) return {"lines not printed in order"};
        const std::set<std::string> mine(fields->begin(), fields->end());
        return cv::test::renderedOutside(
            job, [&](const std::string &f) { return mine.count(f) > 0; }, inside(block), kind.width + 10,
            kind.height + 10, renders_, "label-" + std::to_string(demo_.jobs));
    }

    // The same of a SATO job across the label: the lines' texts measured.
    static std::vector<std::string> satoOutside(const std::string &job, const std::vector<std::string> &lines,
                                                const Block &block, const Kind &kind, int model) {
        const std::optional<std::vector<cv::test::SatoText>> texts = test::satoBlockTexts(job, lines);
        if (!texts) return {"lines not printed in order"};
        const cv::test::DotBox room = inside(block);
        std::vector<std::string> out;
        for (const cv::test::SatoText &t : *texts) {
            const cv::test::SatoLabelBox b = cv::test::satoLabelBox(t, model, kind.height);
            // The box's far sides are the dots after its last.
            if (b.x0 < room.x0 || b.x1 - 1 > room.x1)
                out.push_back(t.text + " at " + std::to_string(b.x0) + "," + std::to_string(b.y0) + " to " +
                              std::to_string(b.x1 - 1) + "," + std::to_string(b.y1 - 1) + ", outside " +
                              room.text());
        }
        return out;
    }

    static inline test::DemoLabel demo_;
    static inline LabelState base_;
    fs::path renders_;
};

TEST_P(FacilityQuadrants, EveryFacilityInsideItsQuadrant) {
    const Kind &kind = kKinds[GetParam()];
    const TStringArray2D rows = readFacilityRows();
    bool westmoor = false, longest = false;
    int printed = 0;
    for (const int model : test::kPrinterModels) {
        if (model != kZebra && !kind.satoUpright) continue;
        test::usePrinterModel(kind.type, model);
        for (const TStringArray &row : rows) {
            const std::u16string code = cellOf(row, kFacCode);
            // A facility without a name is asked for before the label shows
            // or prints it.
            if (cellOf(row, kFacName).empty()) continue;
            westmoor = westmoor || code == u"W1234";
            longest = longest || code == kLongestFacility[0];
            for (const bool licensed : {false, true}) {
                SCOPED_TRACE(toWire(code + (licensed ? u" licensed" : u"") + u" on " + kind.type) + ", printer model " +
                             std::to_string(model));
                LabelState label = demo_.facilityLabel(base_, row, licensed);
                // The preview's lines: the licence table it reads holds the
                // facility with the label's product or not.
                const TStringArray2D licences =
                    licensed ? TStringArray2D{{code, label.gProductCode}} : TStringArray2D{};
                std::vector<std::string> processing;
                for (const TextRun &run : processingRuns(label, licences, 7, false))
                    for (const std::string &line : nonEmptyLines(run.text)) processing.push_back(line);
                ASSERT_EQ(label.gInclProcFDALicNmbr, licensed);

                const auto job = demo_.print(kind.type, label, [](LabelState &) { return false; });
                ASSERT_EQ(toWire(job.result), "ACK");
                ++printed;
                for (const Block &block : kind.blocks) {
                    const bool twoD = std::u16string_view(kind.type) == u"Full Face 2D";
                    const std::vector<std::string> lines =
                        block.kind == BlockKind::kProcessing
                            ? processing
                            : wire(facilityLinesOf(row, licensed, twoD ? kFacilityLine2DCollection : kFacilityLine,
                                                   FacilityBlockKind::kCollection));
                    ASSERT_FALSE(lines.empty());
                    const std::vector<std::string> outside = model == kZebra
                                                                 ? zebraOutside(job.job, lines, block, kind)
                                                                 : satoOutside(job.job, lines, block, kind, model);
                    EXPECT_EQ(outside, std::vector<std::string>{})
                        << (block.kind == BlockKind::kProcessing ? "processing" : "collection")
                        << " facility as shown:\n"
                        << joined(lines);
                }
            }
        }
    }
    test::usePrinterModel(kind.type, kZebra);
    EXPECT_TRUE(westmoor) << "the demo's facility of two-line names is missing";
    EXPECT_TRUE(longest) << "the facility of the longest texts is missing";
    EXPECT_GT(printed, 0);
}

std::string caseName(const ::testing::TestParamInfo<size_t> &info) { return kKinds[info.param].tag; }

INSTANTIATE_TEST_SUITE_P(EveryFacilityLabel, FacilityQuadrants, ::testing::Range<size_t>(0, std::size(kKinds)),
                         caseName);

}  // namespace
}  // namespace cv::client
