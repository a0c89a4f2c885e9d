// The group's letters on the on-screen label against the printed label:
// every row of the shipped "ABORh/ABORhGroups.txt", as a volunteer's group
// (the label's large letters), printed by the print server of the demo
// installation on the linear, the 2-D and the transition full faces, each
// job read back.  Each line the preview draws is one text field of the job
// with the height, width, reversed font and left edge the preview gives
// it, and the job prints no other field of the group's texts at another
// size or place; the Rh line prints at
// the preview's size, in a reversed block of the preview band's height
// where it is RhD negative.
#include <gtest/gtest.h>

#include <map>

#include "client/model/label_preview_core.h"
#include "client/model/tests/demo_label.h"
#include "testsupport/render_helpers.h"

namespace cv::client {
namespace {

using test::cellOf;

// A label of the demo's donation number, collection date, product and
// expiration, the group set as the ABO-Rh dialog sets it.
const std::u16string kRest = u"=W00012512345600&*0250601430=<E0001V00&>0300052359";

struct Face {
    const char16_t *type;
    GroupFace face;
};
constexpr Face kFaces[] = {
    {u"Full Face", GroupFace::kLinear},
    {u"Full Face 2D", GroupFace::k2D},
    {u"Full Face 2D Transition", GroupFace::kTransition},
};

std::string describe(int height, int width, bool reversed) {
    return std::to_string(height) + "x" + std::to_string(width) + (reversed ? " reversed" : "");
}

TEST(GroupLettersAsPrinted, EveryShippedGroupOnEveryFullFace) {
    test::DemoLabel demo;
    ASSERT_TRUE(demo.start("letters"));
    LabelState base;
    demo.logIn(base);
    const std::vector<std::u16string> said = demo.scan(kRest, base);
    ASSERT_TRUE(said.empty()) << toWire(said.front());
    const SessionData &session = demo.session;
    ASSERT_GE(session.gABORhGroups.size(), 27u);
    const TStringArray *volunteer = findRow(session.gDonationTypes, 1, u"V");
    ASSERT_NE(volunteer, nullptr);
    int drawn = 0;
    for (const TStringArray &group : session.gABORhGroups) {
        for (const Face &face : kFaces) {
            SCOPED_TRACE(toWire(cellOf(group, 0) + u" on " + face.type));
            LabelState label = base;
            label.gABORhCode = cellOf(group, 1);
            label.gDonationType = cellOf(*volunteer, 0);
            const GroupDisplay shown = groupDisplay(group, volunteer, face.face);
            const GroupLetters &letters = shown.letters;
            // Every shipped group is drawn in the label's letters.
            ASSERT_FALSE(letters.lines.empty());
            EXPECT_FALSE(shown.picture || shown.pooled);
            for (const GroupText &memo : shown.memo) EXPECT_TRUE(memo.text.empty()) << toWire(memo.text);

            const auto printed = demo.print(face.type, label, [](LabelState &) { return false; });
            ASSERT_EQ(toWire(printed.result), "ACK");
            std::multimap<std::string, cv::test::ZplField> texts;
            for (const cv::test::ZplField &f : cv::test::zplFields(printed.job))
                if (!f.barCode) texts.emplace(f.data, f);
            // The Rh line: its letters' size, and the reversed block
            // round an RhD-negative one, as high as the preview's band and
            // where it begins below the group's letters.
            const RhBand band = rhBand(cellOf(group, 7), gAltRhEnabled, gAltRhNeg, gAltRhPos);
            const auto firstLine = texts.find(toWire(letters.lines.front()));
            ASSERT_NE(firstLine, texts.end());
            if (band.visible) {
                const auto rh = texts.find(toWire(band.text));
                ASSERT_NE(rh, texts.end()) << toWire(band.text) << " is not printed:\n" << printed.job;
                EXPECT_EQ(describe(rh->second.height, rh->second.width, false),
                          describe(letters.rhHeightDots, letters.rhWidthDots, false))
                    << toWire(band.text);
                std::vector<cv::test::ZplBlock> round;
                for (const cv::test::ZplBlock &b : cv::test::zplReversedBlocks(printed.job))
                    if (b.holds(rh->second.x + 1, rh->second.y + 1)) round.push_back(b);
                ASSERT_EQ(round.size(), band.inverse ? 1u : 0u) << printed.job;
                if (band.inverse) {
                    // Both faces' group areas begin 51 mm across the label.
                    EXPECT_EQ(round[0].x - 612, letters.rhLeftDots);
                    EXPECT_EQ(round[0].width, letters.rhBandWidthDots);
                    EXPECT_EQ(round[0].height, letters.rhBandDots);
                    EXPECT_EQ(round[0].y - firstLine->second.y, letters.rhTopDots - letters.topDots);
                }
            }
            ASSERT_EQ(letters.lineLeftDots.size(), letters.lines.size());
            for (size_t i = 0; i < letters.lines.size(); ++i) {
                const std::u16string &line = letters.lines[i];
                const auto [from, to] = texts.equal_range(toWire(line));
                ASSERT_NE(from, to) << toWire(line) << " is not printed:\n" << printed.job;
                for (auto it = from; it != to; ++it) {
                    EXPECT_EQ(describe(it->second.height, it->second.width, it->second.reversed),
                              describe(letters.heightDots, letters.widthDots, letters.reversed))
                        << toWire(line) << " in font " << it->second.font;
                    // Both faces' group areas begin 51 mm across the label.
                    EXPECT_EQ(it->second.x - 612, letters.lineLeftDots[i]) << toWire(line);
                }
            }
            ++drawn;
        }
    }
    EXPECT_EQ(drawn, int(session.gABORhGroups.size() * std::size(kFaces)));
}

}  // namespace
}  // namespace cv::client
