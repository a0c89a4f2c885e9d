// Nothing a SATO printer prints on the DataMatrix symbol of the 2-D labels:
// every blood type the library prints, with donation types of every kind
// (plain, US small letters, biohazardous, emergency use, with an intended
// use), composed on the 2-D and the 2-D transition full faces and
// translated for both SATO models.  The job's texts are measured by the SATO
// font's widths and its symbol as the tests' renderer draws the same data;
// a text and the symbol both extend from their reference point away from
// the printer's origin (towards the label's right and bottom), as the
// translator's own centring takes them to, and no text's box may meet the
// symbol or its quiet zone of one module.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "library/formatting/full_face.h"
#include "library/formatting/tests/formatter_test_util.h"
#include "library/formatting/tests/sato_job.h"
#include "library/printing/sato.h"
#include "platform/clock.h"
#include "testsupport/render_helpers.h"
#include "testsupport/test_dirs.h"

namespace cv {
namespace {

using test::setField;

constexpr char kEsc = test::kSatoEsc;

// The symbol's side in modules, as the renderer draws its data.
int matrixModules(const std::string &data) {
    static std::map<std::string, int> known;
    if (auto it = known.find(data); it != known.end()) return it->second;
    const testing::TempDir dir;  // its own: made by mkdtemp
    // On a stock that holds the largest symbol, 144 modules a side.
    const std::string job = "^XA^FO0,0^BXN,3,200,,,5^FD" + data + "^FS^XZ\r\n";
    const test::Command drawn = test::renderJobPart(dir.path(), "symbol", job, 144 * 3, 144 * 3);
    const test::DotBox box = test::renderedBox(drawn);
    const int modules = box.empty() ? 0 : (box.x1 - box.x0 + 1) / 3;
    known[data] = modules;
    return modules;
}

// What of a SATO job stands on its DataMatrix symbol, one line each.
std::vector<std::string> textsOnTheSymbol(std::span<const std::string> job) {
    struct Box {
        long h0, v0, h1, v1;  // (h0, h1] x (v0, v1] in printer dots
        bool meets(const Box &o) const { return h0 < o.h1 && o.h0 < h1 && v0 < o.v1 && o.v0 < v1; }
    };
    Box symbol{0, 0, 0, 0};
    bool found = false;
    for (const std::string &e : job) {
        const size_t dc = e.find(std::string(1, kEsc) + "DC");
        const long bx = e.find(std::string(1, kEsc) + "BX") == std::string::npos ? -1 : 0;
        if (dc == std::string::npos || bx < 0) continue;
        // ESC "BX" "05" "20" ee ee ...: the module in dots.
        const std::string command = e.substr(e.find(std::string(1, kEsc) + "BX") + 3, 8);
        const long module = std::atol(command.substr(4, 2).c_str());
        const long side = module * matrixModules(e.substr(dc + 3));
        const long h = test::satoField(e, "H"), v = test::satoField(e, "V");
        symbol = {h - side - module, v - side - module, h + module, v + module};
        found = side > 0;
    }
    if (!found) return {"no DataMatrix symbol the renderer draws"};
    std::vector<std::string> out;
    for (const test::SatoText &t : test::satoTexts(job))
        if (Box{t.h0, t.v0, t.h1, t.v1}.meets(symbol)) out.push_back(t.text + " on the DataMatrix");
    return out;
}

TEST(TwoDSatoSymbol, NoTextOnTheSymbolForAnyBloodType) {
    ASSERT_TRUE(std::filesystem::exists(test::kNodeModules / "zpl-renderer-js" / "package.json"));
    setClockForTesting([] { return LocalTime{2024, 3, 1, 10, 0, 0, 0, 5}; });
    const std::vector<test::DonationType> types = test::everyKindOfDonationType();
    int labels = 0;
    for (const int bloodType : test::printedBloodTypes()) {
        for (const test::DonationType &type : types) {
            for (const auto label : {test::GroupLabel::k2D, test::GroupLabel::kTransition}) {
                for (const int model : {1, 2}) {
                    SCOPED_TRACE("blood type " + std::to_string(bloodType) + ", donation type " + type.code + ", " +
                                 test::labelName(label) + ", SATO model " + std::to_string(model));
                    const std::vector<std::string> job = test::satoGroupJob(label, bloodType, type.code, types, model);
                    ASSERT_FALSE(job.empty());
                    EXPECT_EQ(textsOnTheSymbol(job), std::vector<std::string>{});
                    ++labels;
                }
            }
        }
    }
    setClockForTesting({});
    EXPECT_EQ(labels, 40 * 6 * 2 * 2);
}

}  // namespace
}  // namespace cv
