// Every label type of the main window keeps what it prints at least 1 mm
// (12 dots) inside its label at the port's offset 0: printed by the print
// server of the demo installation on the demo printer of its stock and
// rendered by the tests' ZPL renderer, no mark of any element (texts as the
// renderer draws them, bar codes, the DataMatrix symbol, boxes and rules)
// stands nearer an edge.  A type that prints the blood group does so for
// every row of the shipped "ABORh/ABORhGroups.txt", the groups 1 to 12 with
// every shipped donation type (which choose small letters, the biohazard
// symbol, the emergency block and the intended-use lines); a type that
// prints a product does so for every product of the demo data; the others
// print the demo label once.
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
using test::answerVolume;
using test::cellOf;

// The demo's donation number, collection date, O Pos, product (E0002: no
// caution code, so the statements and the donor print) and expiration.
const std::u16string kLabel = u"=W00012512345600&*0250601430=%5100=<E0002V00&>0300052359";

// 1 mm at the printers' 12 dots per mm.
constexpr int kMarginDots = 12;

// The label types, the stock of their printers' label form (mm) and what
// of the label they print.
struct Kind {
    const char16_t *type;
    const char *tag;
    double width, height;
    bool group, product;
};
constexpr Kind kKinds[] = {
    {u"ABO-Rh", "AboRh", 50.8, 50.8, true, false},
    {u"ABO-Rh / Date & Time", "AboRhDateTime", 101.6, 50.8, true, false},
    {u"Date & Time", "DateTime", 50.8, 50.8, false, false},
    {u"Facility", "Facility", 50.8, 16.9, false, false},
    {u"Facility / Product", "FacilityProduct", 50.8, 82.6, false, true},
    {u"Full Face", "FullFace", 101.6, 101.6, true, true},
    {u"Full Face 2D", "FullFace2D", 101.6, 101.6, true, true},
    {u"Full Face 2D Transition", "FullFace2DTransition", 101.6, 101.6, true, true},
    {u"Product", "Product", 50.8, 50.8, false, true},
    {u"Product / Date & Time", "ProductDateTime", 101.6, 50.8, false, true},
};

// The demo products, E0001 to E0010.
constexpr int kDemoProducts = 10;

// The group rows of a type are printed in kShards tests of their own,
// every kShards-th row in one, so that no one test holds a slow machine
// long; shard kShards prints the demo products.
constexpr size_t kShards = 4;

// The width of a text as the printer's font draws it, in dots.
int textWidth(int charWidthDots, const std::string &text) {
    return static_cast<int>(zebraTextDots(charWidthDots, text));
}

class LabelEdges : public ::testing::TestWithParam<std::tuple<size_t, size_t>> {
protected:
    static void SetUpTestSuite() { demo_.startScanned("edges", kLabel, base_); }
    static void TearDownTestSuite() { demo_.site.stop(); }

    // Prints label as the kind and checks its edges; a job the same as
    // one checked before (donation types that print alike) is not rendered
    // again.
    void printAndCheck(const Kind &kind, LabelState &label) {
        const auto job = demo_.print(kind.type, label, answerVolume);
        ASSERT_EQ(toWire(job.result), "ACK");
        ++printed_;
        if (!checked_.insert(job.job).second) return;
        const std::string name = "label-" + std::to_string(demo_.jobs);
        EXPECT_EQ(cv::test::edgeIntruders(job.job, kind.width, kind.height, kMarginDots, renders_, name, textWidth),
                  std::vector<std::string>{})
            << job.job;
    }

    void SetUp() override {
        ASSERT_TRUE(fs::exists(cv::test::kNodeModules / "zpl-renderer-js" / "package.json"));
        renders_ = fs::path(demo_.site.dir) / "renders";
        fs::create_directories(renders_);
    }

    static inline test::DemoLabel demo_;
    static inline LabelState base_;
    fs::path renders_;
    std::set<std::string> checked_;
    int printed_ = 0;
};

TEST_P(LabelEdges, EverythingPrintsAMillimetreInside) {
    const auto [k, shard] = GetParam();
    const Kind &kind = kKinds[k];
    const SessionData &session = demo_.session;
    if (shard == kShards) {
        // The demo's products, each as scanned.
        for (int p = 1; p <= kDemoProducts; ++p) {
            char code[16];
            std::snprintf(code, sizeof code, "E%04d", p);
            SCOPED_TRACE(std::string(code) + " on " + toWire(kind.type));
            LabelState label = base_;
            const std::vector<std::u16string> said = demo_.scan(u"=<" + fromWire(code) + u"V00", label);
            ASSERT_TRUE(said.empty()) << toWire(said.front());
            printAndCheck(kind, label);
        }
        EXPECT_EQ(printed_, kDemoProducts);
        return;
    }
    if (!kind.group) {
        SCOPED_TRACE(toWire(kind.type));
        LabelState label = base_;
        printAndCheck(kind, label);
        return;
    }
    ASSERT_GE(session.gABORhGroups.size(), 27u);
    int expected = 0;
    for (size_t row = shard; row < session.gABORhGroups.size(); row += kShards) {
        const TStringArray &group = session.gABORhGroups[row];
        const std::vector<const TStringArray *> types = test::typesThatChangeTheGroup(group, session.gDonationTypes);
        ASSERT_FALSE(types.empty());
        for (const TStringArray *type : types) {
            SCOPED_TRACE(toWire(cellOf(group, 0) + u", " + cellOf(*type, 0) + u" on " + kind.type));
            LabelState label = base_;
            label.gABORhCode = cellOf(group, 1);
            label.gDonationType = cellOf(*type, 0);
            printAndCheck(kind, label);
            ++expected;
        }
    }
    EXPECT_EQ(printed_, expected);
}

// The group-printing types in kShards tests each and one of the products;
// the others (Date & Time, Facility) in one.
std::vector<std::tuple<size_t, size_t>> cases() {
    std::vector<std::tuple<size_t, size_t>> out;
    for (size_t k = 0; k < std::size(kKinds); ++k) {
        if (kKinds[k].group)
            for (size_t shard = 0; shard < kShards; ++shard) out.emplace_back(k, shard);
        else if (!kKinds[k].product)
            out.emplace_back(k, 0);
        if (kKinds[k].product) out.emplace_back(k, kShards);
    }
    return out;
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<size_t, size_t>> &info) {
    const auto [k, shard] = info.param;
    const std::string tag = kKinds[k].tag;
    if (shard == kShards) return tag + "Products";
    return kKinds[k].group ? tag + "Groups" + std::to_string(shard) : tag;
}

INSTANTIATE_TEST_SUITE_P(EveryLabelType, LabelEdges, ::testing::ValuesIn(cases()), caseName);

}  // namespace
}  // namespace cv::client
