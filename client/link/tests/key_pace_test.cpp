#include "client/link/key_pace.h"

#include <gtest/gtest.h>

#include <vector>

namespace cv::client {
namespace {

using std::chrono::milliseconds;

// Keys, each this long after the one before (the first: after a pause).
std::vector<int> evenly(int keys, int gapMs) { return std::vector<int>(static_cast<size_t>(keys), gapMs); }

std::vector<int> then(std::vector<int> first, const std::vector<int> &next) {
    first.insert(first.end(), next.begin(), next.end());
    return first;
}

// The cases of the table in key_pace.h.
TEST(KeyPace, AScannersBurstIsToldFromAPersonsTypingByItsGapsAlone) {
    struct Case {
        const char *name;
        KeyPace::Bounds bounds;
        std::vector<int> gaps;  // before each key; the first key's gap is a pause before it
        int endGap;             // before Enter or Tab
        bool burst;
        int burstKeys;  // the run the end closes
    } cases[] = {
        {"a scanner's 16 keys", KeyPace::kAtControls, then({1000}, {0, 5, 1, 2, 0, 3, 4, 5, 0, 1, 2, 3, 4, 5, 0}), 2,
         true, 16},
        {"a slow USB scanner", KeyPace::kAtControls, then({1000}, evenly(15, 20)), 20, true, 16},
        {"a slow keyboard wedge", KeyPace::kAtControls, then({1000}, evenly(15, 100)), 100, true, 16},
        {"a wireless scanner's two batches", KeyPace::kAtControls,
         then(then({1000}, evenly(4, 5)), then({300}, evenly(10, 5))), 5, true, 16},
        {"three batches", KeyPace::kAtControls,
         then(then(then({1000}, evenly(4, 5)), then({300}, evenly(4, 5))), then({300}, evenly(5, 5))), 5, true, 6},
        {"one key from a scanner", KeyPace::kAtControls, {1000}, 10, true, 1},
        {"one key, Enter after a pause", KeyPace::kAtControls, {1000}, 300, false, 1},
        {"a person's word", KeyPace::kAtControls, evenly(8, 150), 150, false, 2},
        {"a scan after a person's word", KeyPace::kAtControls, then(evenly(8, 150), then({2000}, evenly(5, 3))), 3,
         true, 6},
        {"an end a moment late", KeyPace::kAtControls, then({1000}, evenly(5, 5)), 121, false, 6},
        {"an end at the bound", KeyPace::kAtControls, then({1000}, evenly(5, 120)), 120, true, 6},
        {"a line's slow scanner", KeyPace::kInLines, then({3000}, evenly(15, 200)), 200, true, 16},
        {"a line's long pause", KeyPace::kInLines, then(then({3000}, evenly(4, 5)), then({1000}, evenly(10, 5))), 5,
         true, 16},
        {"no keys", KeyPace::kAtControls, {}, 3, false, 0},
    };
    for (const Case &c : cases) {
        KeyPace pace(c.bounds);
        milliseconds at{50000};
        for (int gap : c.gaps) pace.key(at += milliseconds(gap));
        EXPECT_EQ(pace.keys(), c.burstKeys) << c.name;
        EXPECT_EQ(pace.endsBurst(at + milliseconds(c.endGap)), c.burst) << c.name;
        EXPECT_EQ(pace.keys(), 0) << c.name << ": the run is over";
    }
}

// A key says whether it goes on the run: the first never does, one within
// the gap does, one within the pause does once, one after a longer gap
// begins a run of its own.
TEST(KeyPace, AKeyAfterALongGapBeginsARunOfItsOwn) {
    KeyPace pace(KeyPace::kAtControls);
    EXPECT_FALSE(pace.key(milliseconds(100)));
    EXPECT_TRUE(pace.key(milliseconds(200)));
    EXPECT_TRUE(pace.key(milliseconds(500)));
    EXPECT_FALSE(pace.goesOn(milliseconds(800))) << "a second pause";
    EXPECT_FALSE(pace.key(milliseconds(1500)));
    EXPECT_EQ(pace.keys(), 1);
    pace.reset();
    EXPECT_FALSE(pace.key(milliseconds(1501)));
    EXPECT_FALSE(pace.endsBurst(milliseconds(1502) + KeyPace::kAtControls.gap));
}

}  // namespace
}  // namespace cv::client
