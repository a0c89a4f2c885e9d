#include "client/link/kept_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace cv::client {
namespace {

using Outcome = KeptKeys::Outcome;

const int kMain = 0, kLabelDialog = 0;
const KeptKeys::Window mainWindow = &kMain, labelDialog = &kLabelDialog;

// One step of the operator's or the program's.
struct Step {
    enum Kind { kHold, kType, kEnter, kEnd, kLogOut, kScanModeOff } kind;
    KeptKeys::Window at;
    std::u16string text;
    Step(Kind k, KeptKeys::Window w = nullptr, std::u16string t = {}) : kind(k), at(w), text(std::move(t)) {}
};

// The cases of the hand-over table in kept_keys.h: what is kept and where
// it goes once the last hold has ended (the main window takes scans until
// kScanModeOff).
TEST(KeptKeys, TheKeysGoBackToTheWindowThatKeptThemWithinItsSession) {
    struct Case {
        const char *name;
        std::vector<Step> steps;
        Outcome outcome;
        KeptKeys::Window window;
        std::vector<std::u16string> scans;
        std::u16string unfinished;
    } cases[] = {
        {"nothing kept", {{Step::kHold}, {Step::kEnter}, {Step::kEnd}}, Outcome::kNothing, nullptr, {}, u""},
        {"the main window, scanning",
         {{Step::kHold}, {Step::kType, mainWindow, u"=%5100"}, {Step::kEnter}, {Step::kType, mainWindow, u"=W00"}, {Step::kEnd}},
         Outcome::kToWindow, mainWindow, {u"=%5100"}, u"=W00"},
        {"the main window, scan mode off by then",
         {{Step::kHold}, {Step::kType, mainWindow, u"=%5100"}, {Step::kEnter}, {Step::kScanModeOff}, {Step::kEnd}},
         Outcome::kRefused, mainWindow, {u"=%5100"}, u""},
        {"a label dialog",
         {{Step::kHold}, {Step::kType, labelDialog, u"=%6200"}, {Step::kEnter}, {Step::kEnd}},
         Outcome::kRefused, labelDialog, {u"=%6200"}, u""},
        {"two windows",
         {{Step::kHold}, {Step::kType, mainWindow, u"=%5100"}, {Step::kEnter}, {Step::kHold},
          {Step::kType, labelDialog, u"=%6200"}, {Step::kEnter}, {Step::kEnd}, {Step::kEnd}},
         Outcome::kRefused, mainWindow, {u"=%5100", u"=%6200"}, u""},
        {"a log-out between",
         {{Step::kHold}, {Step::kType, mainWindow, u"=W0001"}, {Step::kEnter}, {Step::kType, mainWindow, u"ADMINHALF"},
          {Step::kLogOut}, {Step::kEnd}},
         Outcome::kNothing, nullptr, {}, u""},
        {"typed in the new session after a log-out",
         {{Step::kHold}, {Step::kType, mainWindow, u"=W0001"}, {Step::kLogOut}, {Step::kHold},
          {Step::kType, mainWindow, u"=%5100"}, {Step::kEnter}, {Step::kEnd}, {Step::kEnd}},
         Outcome::kToWindow, mainWindow, {u"=%5100"}, u""},
        {"nested holds hand over at the last end only",
         {{Step::kHold}, {Step::kHold}, {Step::kType, mainWindow, u"=%5100"}, {Step::kEnter}, {Step::kEnd}},
         Outcome::kNothing, nullptr, {}, u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KeptKeys k;
        std::set<KeptKeys::Window> scanning{mainWindow};
        KeptKeys::HandOver last;
        for (const Step &s : c.steps) {
            switch (s.kind) {
            case Step::kHold: k.beginHold(); break;
            case Step::kType: k.type(s.at, s.text); break;
            case Step::kEnter: k.endScan(); break;
            case Step::kLogOut: k.endSession(); break;
            case Step::kScanModeOff: scanning.clear(); break;
            case Step::kEnd:
                k.endHold();
                last = k.handOver([&scanning](KeptKeys::Window w) { return scanning.count(w) > 0; });
                break;
            }
        }
        EXPECT_EQ(last.outcome, c.outcome);
        EXPECT_EQ(last.window, c.window);
        EXPECT_EQ(last.scans, c.scans);
        EXPECT_EQ(last.unfinished, c.unfinished);
        if (c.outcome != Outcome::kNothing) {
            EXPECT_FALSE(k.any());
        }
    }
}

// A log-out leaves nothing of the session kept, and work begun before it
// can tell.
TEST(KeptKeys, ALogOutDropsWhatIsKeptAndCountsTheSessionOn) {
    KeptKeys k;
    k.beginHold();
    k.type(mainWindow, u"=W0001");
    k.endScan();
    k.type(mainWindow, u"ADMINHALF TYPED");
    const auto before = k.session();
    k.endSession();
    EXPECT_FALSE(k.any());
    EXPECT_TRUE(k.shown().empty());
    EXPECT_NE(k.session(), before);
}

// The table of boxes in kept_keys.h: whether a box holds Enter.
TEST(KeptKeys, ABoxHoldsEnterWhileTheOperatorMayScanAtItsWindow) {
    struct Case {
        bool asks;
        WindowScans window;
        bool someWindowScans, keptAlready, holds;
    } cases[] = {
        {true, WindowScans::kNoScans, false, false, true},
        {true, WindowScans::kTakesScans, true, false, true},
        {false, WindowScans::kTakesScans, true, false, true},
        {false, WindowScans::kScannedAt, true, false, true},
        {false, WindowScans::kNoScans, true, false, false},
        {false, WindowScans::kScannedAt, false, false, false},
        {false, WindowScans::kTakesScans, false, false, false},
        {false, WindowScans::kNoScans, true, true, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KeptKeys::boxHoldsEnter(c.asks, c.window, c.someWindowScans, c.keptAlready), c.holds)
            << c.asks << " " << int(c.window) << " " << c.someWindowScans << " " << c.keptAlready;
}

}  // namespace
}  // namespace cv::client
