// Every line of a centred facility block stands on the block's centre, the
// middle of the 50 mm from 0.1 mm in which the faces centre their texts
// (dot 301 of quadrant I), by the width it prints at, and a millimetre
// inside its quadrant: every facility of the shipped list (the demo data's
// "Facility" rows with a name), one whose texts are as long as their
// fields take and one whose names and places hold letters above 126, as
// the linear full face's collection facility, without and with its
// licence, printed by the demo's print server on its Zebra printer and on
// both SATO models.  A line of the Zebra job is rendered alone by the
// tests' ZPL renderer (the quadrant up to the line), its ink within 4 dots
// of the centre (the letters' ink stands a dot or two inside their widths),
// a letter above 127 drawn as the printer draws the byte the job sends.
// A line of a SATO job is read back as the SATO font's widths place it
// (testsupport/sato_texts.h), its box within a dot of the centre.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "client/model/label_preview_core.h"
#include "client/model/tests/demo_label.h"
#include "client/model/tests/facility_jobs.h"
#include "client/model/tests/longest_facility.h"
#include "testsupport/printed_text.h"
#include "testsupport/render_helpers.h"
#include "testsupport/sato_texts.h"

namespace cv::client {
namespace {

namespace fs = std::filesystem;
using test::cellOf;
using test::joined;

// A facility whose names and places hold letters of Windows-1252 above 126.
const TStringArray kAccentedFacility = {
    u"W6543",
    u"H\u00f4pital G\u00e9n\u00e9ral de Sainte-Th\u00e9r\u00e8se-de-Blainville",
    u"Sainte-Th\u00e9r\u00e8se, QC J7E 4H5",
    u"H\u00f4pitaux R\u00e9unis de la Rive-Nord du Qu\u00e9bec",
    u"Montr\u00e9al, QC H3A 0G4",
    u"1000654321",
    u"6543",
};

// Quadrant I of the full face, where its collection facility stands, and
// the dot of the block's centre.
constexpr double kQuadrant = 50.8;
const int kCentreDot = cv::test::labelDots(kFacilityBlockCentre);
constexpr int kZebraTolerance = 4, kSatoTolerance = 1;

class FacilityCentring : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::startWithFacilities(demo_, base_, "centring", {&test::kLongestFacility, &kAccentedFacility});
    }
    static void TearDownTestSuite() { demo_.site.stop(); }

    void SetUp() override {
        renders_ = test::rendersFolder(demo_);
        ASSERT_FALSE(renders_.empty());
    }

    // Each line of a Zebra job's block off the centre or outside the
    // quadrant's margin: "<text>: ink at x0 to x1, centred on c".
    std::vector<std::string> zebraMisplaced(const std::string &job, const std::vector<std::string> &lines) {
        const std::optional<std::vector<std::string>> fields = test::zebraBlockFields(job, lines);
        if (!fields) return {"lines not printed in order"};
        const cv::test::DotBox room = test::insideMargin(0, 0, kQuadrant, kQuadrant);
        std::vector<std::string> out;
        for (const std::string &field : *fields) {
            const std::string text = cv::test::printedText(test::fieldText(field));
            const std::vector<cv::test::ZplField> placed = cv::test::zplFields(field);
            if (placed.size() != 1) return {text + ": no placed text field"};
            // The line alone, on the quadrant's stock down to below it.
            const std::string alone = "^XA^JZN^LH1,1^FS" + field + "^XZ\r\n";
            const cv::test::Command drawn =
                cv::test::renderJobPart(renders_, "line-" + std::to_string(++drawn_), alone,
                                        cv::test::labelDots(kQuadrant) - 1, placed[0].y + 2 * placed[0].height);
            if (drawn.status != 0) return {"render failed: " + drawn.out};
            const cv::test::DotBox ink = cv::test::renderedBox(drawn);
            const double centre = (ink.x0 + ink.x1) / 2.0;
            if (ink.empty() || std::abs(centre - kCentreDot) > kZebraTolerance || ink.x0 < room.x0 ||
                ink.x1 > room.x1)
                out.push_back(text + ": ink at " + std::to_string(ink.x0) + " to " + std::to_string(ink.x1) +
                              ", centred on " + std::to_string(centre));
        }
        return out;
    }

    // The same of a SATO job, each line's box as the SATO font's widths
    // place it.
    static std::vector<std::string> satoMisplaced(const std::string &job, const std::vector<std::string> &lines,
                                                  int model) {
        const std::optional<std::vector<cv::test::SatoText>> texts = test::satoBlockTexts(job, lines);
        if (!texts) return {"lines not printed in order"};
        const cv::test::DotBox room = test::insideMargin(0, 0, kQuadrant, kQuadrant);
        std::vector<std::string> out;
        for (const cv::test::SatoText &t : *texts) {
            // Its dots x0 to x1 - 1.
            const cv::test::SatoLabelBox b = cv::test::satoLabelBox(t, model, 101.6);
            const double centre = (b.x0 + b.x1 - 1) / 2.0;
            if (std::abs(centre - kCentreDot) > kSatoTolerance || b.x0 < room.x0 || b.x1 - 1 > room.x1)
                out.push_back(t.text + ": box at " + std::to_string(b.x0) + " to " + std::to_string(b.x1 - 1) +
                              ", centred on " + std::to_string(centre));
        }
        return out;
    }

    static inline test::DemoLabel demo_;
    static inline LabelState base_;
    fs::path renders_;
    int drawn_ = 0;  // lines rendered
};

TEST_F(FacilityCentring, EveryLineOnTheBlocksCentreByItsPrintedWidth) {
    const TStringArray2D rows = readFacilityRows();
    bool westmoor = false, accented = false;
    for (const int model : test::kPrinterModels) {
        test::usePrinterModel(u"Full Face", model);
        for (const TStringArray &row : rows) {
            const std::u16string code = cellOf(row, kFacCode);
            // A facility without a name is asked for before the label shows
            // or prints it.
            if (cellOf(row, kFacName).empty()) continue;
            westmoor = westmoor || code == u"W1234";
            accented = accented || code == kAccentedFacility[0];
            for (const bool licensed : {false, true}) {
                SCOPED_TRACE(toWire(code + (licensed ? u" licensed" : u"")) + " on printer model " +
                             std::to_string(model));
                LabelState label = demo_.facilityLabel(base_, row, licensed);
                const auto job = demo_.print(u"Full Face", label, [](LabelState &) { return false; });
                ASSERT_EQ(toWire(job.result), "ACK");
                const std::vector<std::string> lines =
                    test::wire(facilityLinesOf(row, licensed, kFacilityLine, FacilityBlockKind::kCollection));
                ASSERT_FALSE(lines.empty());
                const std::vector<std::string> misplaced = model == test::kZebraModel
                                                               ? zebraMisplaced(job.job, lines)
                                                               : satoMisplaced(job.job, lines, model);
                EXPECT_EQ(misplaced, std::vector<std::string>{}) << "the block's lines:\n" << joined(lines);
            }
        }
    }
    EXPECT_TRUE(westmoor) << "the demo's facility of two-line names is missing";
    EXPECT_TRUE(accented) << "the facility of letters above 126 is missing";
}

}  // namespace
}  // namespace cv::client
