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

// The print width of the SATO models 1 and 2 (mm), from whose far side the
// printer measures across the label.
double printWidth(int model) { return model == 1 ? 128 : 103.9; }

enum class Label { kABO, kLinear, kTransition };
const char *name(Label l) {
    switch (l) {
    case Label::kABO: return "ABO/Rh label";
    case Label::kLinear: return "linear full face";
    case Label::kTransition: return "2-D transition full face";
    }
    return "";
}

// The texts of a SATO job that stand nearer than the margin to an edge of
// its label of width x height mm, one line each.
std::vector<std::string> textsAtTheEdge(std::span<const std::string> job, int model, double width, double height) {
    const long across = static_cast<long>(printWidth(model) * 12 + 0.5), down = static_cast<long>(height * 12 + 1e-6);
    const long right = static_cast<long>(width * 12 + 1e-6);
    std::vector<std::string> out;
    for (const test::SatoText &t : test::satoTexts(job)) {
        const long x0 = across - t.h1, x1 = across - t.h0, y0 = down - t.v1, y1 = down - t.v0;
        if (x0 < kMarginDots || y0 < kMarginDots || x1 > right - kMarginDots || y1 > down - kMarginDots)
            out.push_back(t.text + " at " + std::to_string(x0) + "," + std::to_string(y0) + " to " +
                          std::to_string(x1) + "," + std::to_string(y1));
    }
    return out;
}

TEST(SatoEdges, EveryTextOfTheGroupLabelsKeepsAMillimetreInside) {
    setClockForTesting([] { return LocalTime{2024, 3, 1, 10, 0, 0, 0, 5}; });
    const std::vector<test::DonationType> types = {
        {'V', 0}, {'1', 1, false, "FOR AUTOLOGOUS|USE ONLY"}, {'B', 0, true}, {'E', -3},
        {'D', -1, false, "DIRECTED DONATION"}, {'2', -4, false, "FOR DIRECTED|RECIPIENT ONLY"}};
    int labels = 0;
    for (const int bloodType : test::printedBloodTypes()) {
        for (const test::DonationType &type : types) {
            for (const Label label : {Label::kABO, Label::kLinear, Label::kTransition}) {
                for (const int model : {1, 2}) {
                    SCOPED_TRACE("blood type " + std::to_string(bloodType) + ", donation type " + type.code + ", " +
                                 name(label) + ", SATO model " + std::to_string(model));
                    GlobalStruct g;
                    g.gstrRhFactor = {"", "Rh NEGATIVE", "Rh POSITIVE"};
                    test::setDonationTypes(g, types);
                    PortStruct port{};
                    port.Prtr = static_cast<uint16_t>(model);
                    test::FaceRecords face(bloodType, type.code);
                    const FullFaceRecords records = face.records();
                    PilfLineList lines(PilfLineList::kFullFaceLines);
                    int index = 1;
                    int composed = 0;
                    double width = kFullFaceLabel.width, height = kFullFaceLabel.height;
                    switch (label) {
                    case Label::kABO:
                        composed = composeABOLabel(lines, index, face.abo, 1, port, g);
                        width = kABOLabelWidth, height = kABOLabelHeight;
                        break;
                    case Label::kLinear:
                        composed = composeNewFullFace(LinearFace::kCurrent, lines, index, records, port, g);
                        break;
                    case Label::kTransition:
                        composed = composeNewFullFace(LinearFace::kTransition, lines, index, records, port, g);
                        break;
                    }
                    ASSERT_EQ(composed, 0);
                    LineWriter(lines, index).quantity(1);
                    std::vector<std::string> job(kOutputLines);
                    int32_t last = 0;
                    ASSERT_EQ(PILF_Sato(model, {}, width, height, lines.lines(), job, last), 0) << job[0];
                    EXPECT_EQ(textsAtTheEdge(std::span<const std::string>(job.data(), size_t(last) + 1), model,
                                             width, height),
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
