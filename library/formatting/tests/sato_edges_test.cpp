// Every text a SATO printer prints on the labels that carry the blood group
// in its linear quadrant stands at least 1 mm (12 dots) inside the label at
// the port's offset 0: every blood type the library prints, with donation
// types of every kind (plain, with an intended use, US small letters,
// biohazardous, emergency use), composed on the ABO/Rh label and the linear
// and 2-D transition full faces and translated for both SATO models.  No
// renderer draws a SATO job: each text is measured as a cell of its
// character height by the SATO font's widths from where the translator
// places it, the label's left edge standing at the model's print width from
// the printer's origin and its top at the label's height.  (The 2-D full
// face's section starts its group texts 1.5 mm below the label's top, and
// the translator raises a text by 0.28 of its height: their cells reach
// above the edge, where the Zebra job's letters, rendered, stand 2 mm
// inside it; what the cell holds above a capital letter is not known
// without a SATO printer, so that face is left to the Zebra test.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/formatting/abo.h"
#include "library/formatting/full_face.h"
#include "library/formatting/tests/formatter_test_util.h"
#include "library/formatting/tests/sato_job.h"
#include "library/printing/sato.h"
#include "platform/clock.h"

namespace cv {
namespace {

constexpr long kMarginDots = 12;

// The texts of a SATO job that stand nearer than the margin to an edge of
// its label of width x height mm, one line each.
std::vector<std::string> textsAtTheEdge(std::span<const std::string> job, int model, double width, double height) {
    const long down = static_cast<long>(height * 12 + 1e-6), right = static_cast<long>(width * 12 + 1e-6);
    std::vector<std::string> out;
    for (const test::SatoText &t : test::satoTexts(job)) {
        const test::SatoLabelBox b = test::satoLabelBox(t, model, height);
        if (b.x0 < kMarginDots || b.y0 < kMarginDots || b.x1 > right - kMarginDots || b.y1 > down - kMarginDots)
            out.push_back(t.text + " at " + std::to_string(b.x0) + "," + std::to_string(b.y0) + " to " +
                          std::to_string(b.x1) + "," + std::to_string(b.y1));
    }
    return out;
}

TEST(SatoEdges, EveryTextOfTheGroupLabelsKeepsAMillimetreInside) {
    setClockForTesting([] { return LocalTime{2024, 3, 1, 10, 0, 0, 0, 5}; });
    const std::vector<test::DonationType> types = test::everyKindOfDonationType();
    int labels = 0;
    for (const int bloodType : test::printedBloodTypes()) {
        for (const test::DonationType &type : types) {
            for (const auto label : {test::GroupLabel::kABO, test::GroupLabel::kLinear, test::GroupLabel::kTransition}) {
                for (const int model : {1, 2}) {
                    SCOPED_TRACE("blood type " + std::to_string(bloodType) + ", donation type " + type.code + ", " +
                                 test::labelName(label) + ", SATO model " + std::to_string(model));
                    const std::vector<std::string> job = test::satoGroupJob(label, bloodType, type.code, types, model);
                    ASSERT_FALSE(job.empty());
                    EXPECT_EQ(textsAtTheEdge(job, model, test::labelWidth(label), test::labelHeight(label)),
                              std::vector<std::string>{});
                    ++labels;
                }
            }
        }
    }
    setClockForTesting({});
    EXPECT_EQ(labels, 40 * 6 * 3 * 2);
}

}  // namespace
}  // namespace cv
