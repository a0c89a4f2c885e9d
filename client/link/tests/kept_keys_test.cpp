/*
 * Checks KeptKeys, which holds the keys typed at each window while input is held and says at the
 * end of a hold where they go. The table test feeds each case's steps to a fresh KeptKeys: holds,
 * typing, Enter and log-outs go straight in, while every kind of end calls handOver with a test
 * that asks whether a window still takes scans. Each result is copied into a Handed, and the list
 * is compared with the case's. The other tests check what an open box is shown, what a log-out
 * clears and when a box holds Enter.
 */
#include "client/link/kept_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace cv::client {
namespace {

using Outcome = KeptKeys::Outcome;

// Only the addresses of these two objects matter: both hold 0, but as distinct objects they give
// two Window values that compare unequal.
const int kMain = 0, kLabelDialog = 0;
const KeptKeys::Window mainWindow = &kMain, labelDialog = &kLabelDialog;

// One step of the operator's or the program's.
struct Step {
    // Each kind maps to one KeptKeys call in the loop below, except kScanModeOff, which only
    // changes the test's own set of scanning windows.
    enum Kind {
        kHold,        // a box or a print's wait begins
        kType,        // keys typed at a window while input is held
        kEnter,       // the scanner's Enter (or Tab)
        kEnd,         // a print's wait ends
        kBoxNamed,    // a box that named the keys kept at its window as not used closes
        kBoxKept,     // a box that kept them for its window closes
        kLogOut,
        kScanModeOff  // the main window takes no scans from now on
    } kind;
    // The window the step acts on; steps without one leave it null.
    KeptKeys::Window at;
    std::u16string text;
    // The defaulted window and text let a case write a step as just {Step::kHold}.
    Step(Kind k, KeptKeys::Window w = nullptr, std::u16string t = {}) : kind(k), at(w), text(std::move(t)) {}
};

// A copy of one HandOver's fields, so that a whole run's results compare with the defaulted
// operator==.
struct Handed {
    Outcome outcome;
    KeptKeys::Window window;
    std::vector<std::u16string> scans;
    std::u16string unfinished;
    bool operator==(const Handed &) const = default;
};

// The cases of the hand-over table in kept_keys.h: what is kept and where
// it goes, at every end of a hold (the main window takes scans until
// kScanModeOff).
TEST(KeptKeys, TheKeysGoBackToTheWindowThatKeptThemWithinItsSessionAndAreToldOnce) {
    // keptAfter is what k.any() must report once all the steps have run; only the nested-holds
    // case expects keys to be left.
    struct Case {
        const char *name;
        std::vector<Step> steps;
        std::vector<Handed> handed;
        bool keptAfter = false;
    } cases[] = {
        {"nothing kept", {{Step::kHold}, {Step::kEnter}, {Step::kEnd}}, {}},
        {"the main window, scanning",
         {{Step::kHold}, {Step::kType, mainWindow, u"=%5100"}, {Step::kEnter}, {Step::kType, mainWindow, u"=W00"}, {Step::kEnd}},
         {{Outcome::kToWindow, mainWindow, {u"=%5100"}, u"=W00"}}},
        {"the main window, scan mode off by then",
         {{Step::kHold}, {Step::kType, mainWindow, u"=%5100"}, {Step::kEnter}, {Step::kScanModeOff}, {Step::kEnd}},
         {{Outcome::kRefused, mainWindow, {u"=%5100"}, u""}}},
        {"a label dialog's print",
         {{Step::kHold}, {Step::kType, labelDialog, u"=%6200"}, {Step::kEnter}, {Step::kEnd}},
         {{Outcome::kRefused, labelDialog, {u"=%6200"}, u""}}},
        {"a label dialog's box names them: dropped as it closes",
         {{Step::kHold}, {Step::kType, labelDialog, u"=%6200"}, {Step::kEnter}, {Step::kType, labelDialog, u"W12"},
          {Step::kBoxNamed, labelDialog}},
         {}},
        {"a label dialog's print and its result box",
         {{Step::kHold}, {Step::kType, labelDialog, u"=%6200"}, {Step::kEnter}, {Step::kHold},
          {Step::kType, labelDialog, u"=%5100"}, {Step::kEnter}, {Step::kBoxNamed, labelDialog}, {Step::kEnd}},
         {}},
        {"the main window's print and a box of another window before its keys",
         {{Step::kHold}, {Step::kHold}, {Step::kType, labelDialog, u"500"}, {Step::kEnter},
          {Step::kBoxNamed, labelDialog}, {Step::kType, mainWindow, u"=%6200"}, {Step::kEnter}, {Step::kEnd}},
         {{Outcome::kToWindow, mainWindow, {u"=%6200"}, u""}}},
        {"the main window's print and a box of another window after its keys",
         {{Step::kHold}, {Step::kType, mainWindow, u"=%5100"}, {Step::kEnter}, {Step::kHold},
          {Step::kType, labelDialog, u"=%6200"}, {Step::kEnter}, {Step::kBoxNamed, labelDialog}, {Step::kEnd}},
         {{Outcome::kToWindow, mainWindow, {u"=%5100"}, u""}}},
        {"the main window's print and its result box",
         {{Step::kHold}, {Step::kType, mainWindow, u"=%5100"}, {Step::kEnter}, {Step::kHold},
          {Step::kType, mainWindow, u"=%6200"}, {Step::kEnter}, {Step::kBoxKept, mainWindow}, {Step::kEnd}},
         {{Outcome::kToWindow, mainWindow, {u"=%5100", u"=%6200"}, u""}}},
        {"two windows' waits: each window's own",
         {{Step::kHold}, {Step::kType, mainWindow, u"=%5100"}, {Step::kEnter}, {Step::kHold},
          {Step::kType, labelDialog, u"=%6200"}, {Step::kEnter}, {Step::kEnd}, {Step::kEnd}},
         {{Outcome::kToWindow, mainWindow, {u"=%5100"}, u""}, {Outcome::kRefused, labelDialog, {u"=%6200"}, u""}}},
        {"a log-out between",
         {{Step::kHold}, {Step::kType, mainWindow, u"=W0001"}, {Step::kEnter}, {Step::kType, mainWindow, u"ADMINHALF"},
          {Step::kLogOut}, {Step::kEnd}},
         {}},
        {"typed in the new session after a log-out",
         {{Step::kHold}, {Step::kType, mainWindow, u"=W0001"}, {Step::kLogOut}, {Step::kHold},
          {Step::kType, mainWindow, u"=%5100"}, {Step::kEnter}, {Step::kEnd}, {Step::kEnd}},
         {{Outcome::kToWindow, mainWindow, {u"=%5100"}, u""}}},
        {"nested holds hand over at the last end only",
         {{Step::kHold}, {Step::kHold}, {Step::kType, mainWindow, u"=%5100"}, {Step::kEnter}, {Step::kEnd}},
         {},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KeptKeys k;
        // Only the main window scans at first, so whatever is kept at labelDialog comes back
        // kRefused, as in the label dialog's print case.
        std::set<KeptKeys::Window> scanning{mainWindow};
        std::vector<Handed> handed;
        // The predicate reads scanning by reference when handOver runs, so a kScanModeOff before
        // kEnd turns the main window's hand-over into kRefused.
        const auto handOver = [&] {
            for (const KeptKeys::HandOver &h :
                 k.handOver([&scanning](KeptKeys::Window w) { return scanning.count(w) > 0; }))
                handed.push_back({h.outcome, h.window, h.scans, h.unfinished});
        };
        for (const Step &s : c.steps) {
            switch (s.kind) {
            case Step::kHold: k.beginHold(); break;
            case Step::kType: k.type(s.at, s.text); break;
            case Step::kEnter: k.endScan(); break;
            case Step::kLogOut: k.endSession(); break;
            case Step::kScanModeOff: scanning.clear(); break;
            // With two kHold and one kEnd, as in the nested-holds case, nothing is handed over and
            // the keys stay kept.
            case Step::kEnd:
                k.endHold();
                handOver();
                break;
            // The second argument is true only for kBoxNamed: a named box drops the keys at its
            // window, while a kept box adds them to that window's scans, giving {"=%5100",
            // "=%6200"} in the result box case.
            case Step::kBoxNamed:
            case Step::kBoxKept:
                k.endBoxHold(s.at, s.kind == Step::kBoxNamed);
                handOver();
                break;
            }
        }
        // Order counts: in the two windows' waits case, the main window's hand-over must come
        // before the label dialog's.
        EXPECT_EQ(handed, c.handed);
        EXPECT_EQ(k.any(), c.keptAfter);
    }
}

// An open box shows only what is kept at its own window.
TEST(KeptKeys, ABoxShowsTheKeysOfItsOwnWindow) {
    // The label dialog's "50" has no endScan, yet shown still lists it, and each window sees only
    // its own keys.
    KeptKeys k;
    k.beginHold();
    k.type(mainWindow, u"=%5100");
    k.endScan();
    k.beginHold();
    k.type(labelDialog, u"50");
    EXPECT_EQ(k.shown(labelDialog), std::vector<std::u16string>{u"50"});
    EXPECT_EQ(k.shown(mainWindow), std::vector<std::u16string>{u"=%5100"});
}

// A log-out leaves nothing of the session kept, and work begun before it
// can tell.
TEST(KeptKeys, ALogOutDropsWhatIsKeptAndCountsTheSessionOn) {
    KeptKeys k;
    k.beginHold();
    k.type(mainWindow, u"=W0001");
    k.endScan();
    k.type(mainWindow, u"ADMINHALF TYPED");
    // Taken before the log-out, so work begun earlier can see that the session has changed.
    const auto before = k.session();
    k.endSession();
    EXPECT_FALSE(k.any());
    EXPECT_TRUE(k.shown(mainWindow).empty());
    EXPECT_NE(k.session(), before);
}

// The table of boxes in kept_keys.h: whether a box holds Enter.
TEST(KeptKeys, ABoxHoldsEnterWhileTheOperatorMayScanAtItsWindow) {
    // When asks is set, the box holds in every row, even with no scans anywhere. Without it, and
    // with nothing kept, it holds only where its window takes or was scanned at and some window
    // scans. A kNoScans window holds only when keys are already kept.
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
    // The window is cast to int so the failure message can print it.
    for (const Case &c : cases)
        EXPECT_EQ(KeptKeys::boxHoldsEnter(c.asks, c.window, c.someWindowScans, c.keptAlready), c.holds)
            << c.asks << " " << int(c.window) << " " << c.someWindowScans << " " << c.keptAlready;
}

}  // namespace
}  // namespace cv::client
