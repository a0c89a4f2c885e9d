// The facility block's lines, which the library's formatters print and the
// client's on-screen label shows.
#include <gtest/gtest.h>

#include "common/facility_lines.h"

namespace cv {
namespace {

using Kind = FacilityLineKind;

// facilityNameLines breaks at each "|", and otherwise after the last blank that still fits in
// length characters. It cuts mid-word when no blank allows a break, and keeps at most two lines.
// With kFacilityLine, "...Centre of the" is 48 characters and adding " Upper" would make 54. The
// fifty-character cases show that a line holds 50.
TEST(FacilityLines, NamesBreakAtTheLastWordThatFits) {
    const std::string fifty(50, 'a');
    struct Case {
        const char *what;
        std::string name;
        int length;
        std::vector<std::string> lines;
    } cases[] = {
        {"short", "Community Blood Center", kFacilityLine, {"Community Blood Center"}},
        {"empty", "", kFacilityLine, {}},
        {"a bar breaks", "Westmoor Health Trust|Transfusion Division", kFacilityLine,
         {"Westmoor Health Trust", "Transfusion Division"}},
        {"linear face", "Westmoor Regional Blood and Tissue Centre of the Upper Valley Counties", kFacilityLine,
         {"Westmoor Regional Blood and Tissue Centre of the", "Upper Valley Counties"}},
        {"2-D collection facility", "Westmoor Regional Blood and Tissue Centre of the Upper Valley Counties",
         kFacilityLine2DCollection, {"Westmoor Regional Blood and Tissue Centre of", "the Upper Valley Counties"}},
        {"exactly a line", fifty, kFacilityLine, {fifty}},
        {"no blank: cut", fifty + "bcdef", kFacilityLine, {fifty, "bcdef"}},
        {"at most two lines", "a|b|c", kFacilityLine, {"a", "b"}},
    };
    for (const Case &c : cases) EXPECT_EQ(facilityNameLines(c.name, c.length), c.lines) << c.what;
}

TEST(FacilityLines, BlockOrderAndNumbers) {
    // The fields are, in order: the licensee's name, the licensee's place, the facility's name,
    // the facility's place, the registration number and the licence number, as the expected lines
    // show.
    FacilityFields f{"Westmoor Health Trust|Transfusion Division", "Westmoor, WM 30003",
                     "Westmoor Regional Blood and Tissue Centre of the Upper Valley Counties", "Westmoor, WM 30003",
                     "1000234512", "5678"};
    struct Line {
        Kind kind;
        std::string text;
        bool second;
    };
    // Each line is flattened to its kind, its text and whether it is the second line of a broken
    // name, so a whole block compares in one step.
    auto lines = [](const FacilityFields &f, int length, FacilityNumbers n) {
        std::vector<Line> out;
        for (const FacilityLine &l : facilityLines(f, length, n, FacilityBlockKind::kCollection)) out.push_back({l.kind, l.text, l.secondOfName});
        return out;
    };
    auto same = [](const std::vector<Line> &a, const std::vector<Line> &b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].kind != b[i].kind || a[i].text != b[i].text || a[i].second != b[i].second) return false;
        return true;
    };
    // The narrower 2-D collection width moves "the" down to the second line. With the default
    // numbers, the number lines take the "FDA Registration Number" and "US License Number"
    // wording.
    EXPECT_TRUE(same(lines(f, kFacilityLine2DCollection, {}),
                     {{Kind::kLicensee, "Westmoor Health Trust", false},
                      {Kind::kLicensee, "Transfusion Division", true},
                      {Kind::kLicenseePlace, "Westmoor, WM 30003", false},
                      {Kind::kName, "Westmoor Regional Blood and Tissue Centre of", false},
                      {Kind::kName, "the Upper Valley Counties", true},
                      {Kind::kPlace, "Westmoor, WM 30003", false},
                      {Kind::kRegistration, "FDA Registration Number 1000234512", false},
                      {Kind::kLicence, "US License Number 5678", false}}));
    // Two names break here: the licensee's at its bar, and the facility's at the width.
    EXPECT_EQ(brokenFacilityNames(f, kFacilityLine2DCollection), 2);

    // The cases show how FacilityNumbers is read. {false, true, true} gives the short non-US
    // wording, {true, false, false} drops both numbers, and {} keeps the US wording with both
    // numbers shown.
    struct Case {
        const char *what;
        FacilityFields fields;
        FacilityNumbers numbers;
        std::vector<Line> lines;
    } cases[] = {
        {"outside the US", {"", "", "North", "", "1000", "0001"}, {false, true, true},
         {{Kind::kName, "North", false}, {Kind::kRegistration, "Registration #1000", false},
          {Kind::kLicence, "License 0001", false}}},
        {"numbers left out", {"", "", "North", "", "1000", "0001"}, {true, false, false},
         {{Kind::kName, "North", false}}},
        {"numbers that are not numbers stand alone", {"", "", "North", "", "R-1", "AB"}, {},
         {{Kind::kName, "North", false}, {Kind::kRegistration, "R-1", false}, {Kind::kLicence, "AB", false}}},
        {"a licensee's place only with its name", {"", "Capital", "North", "Northfield", "", ""}, {},
         {{Kind::kName, "North", false}, {Kind::kPlace, "Northfield", false}}},
        {"a place only with its name", {"", "", "", "Northfield", "", "0001"}, {},
         {{Kind::kLicence, "US License Number 0001", false}}},
    };
    // An empty number gives no line. A number that is not all digits prints bare, without any
    // wording. A place line appears only with its name. None of these short names breaks.
    for (const Case &c : cases) {
        EXPECT_TRUE(same(lines(c.fields, kFacilityLine, c.numbers), c.lines)) << c.what;
        EXPECT_EQ(brokenFacilityNames(c.fields, kFacilityLine), 0) << c.what;
    }
    // The processing facility's block: nothing without its name, its
    // licensee's place also without the licensee's name.
    auto processing = [](const FacilityFields &f) {
        std::vector<std::string> out;
        for (const FacilityLine &l : facilityLines(f, kFacilityLine, {}, FacilityBlockKind::kProcessing))
            out.push_back(l.text);
        return out;
    };
    // In the processing block the licensee's place comes first, even without a licensee name. The
    // second call has a licensee, numbers and a place, yet yields no lines because the facility
    // name is empty.
    EXPECT_EQ(processing({"", "Capital", "North", "Northfield", "", ""}),
              (std::vector<std::string>{"Capital", "North", "Northfield"}));
    EXPECT_EQ(processing({"Licensee", "Capital", "", "Northfield", "1000", "0001"}), std::vector<std::string>{});
}

}  // namespace
}  // namespace cv
