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
        std::vector<int> gaps;  // before each key; the first key's gap is a pause before it
        int endGap;             // before Enter or Tab; < 0: none comes
        bool burst;
        int burstKeys;  // the run the end closes
    } cases[] = {
        {"a scanner's 16 keys", then({1000}, {0, 5, 1, 2, 0, 3, 4, 5, 0, 1, 2, 3, 4, 5, 0}), 2, true, 16},
        {"a slow USB scanner", then({1000}, evenly(15, 20)), 20, true, 16},
        {"one key from a scanner", {1000}, 10, true, 1},
        {"one key from a person", {1000}, 120, false, 1},
        {"a person's word", evenly(8, 120), 150, false, 1},
        {"a scan after a person's word", then(evenly(8, 120), then({400}, evenly(5, 3))), 3, true, 6},
        {"a pause within the keys", then(then({1000}, evenly(3, 5)), then({300}, {5})), 5, true, 2},
        {"an end a moment late", then({1000}, evenly(5, 5)), 51, false, 6},
        {"an end at the bound", then({1000}, evenly(5, 50)), 50, true, 6},
        {"no keys", {}, 3, false, 0},
    };
    for (const Case &c : cases) {
        KeyPace pace;
        milliseconds at{5000};
        for (int gap : c.gaps) pace.key(at += milliseconds(gap));
        EXPECT_EQ(pace.keys(), c.burstKeys) << c.name;
        EXPECT_EQ(pace.endsBurst(at + milliseconds(c.endGap)), c.burst) << c.name;
        EXPECT_EQ(pace.keys(), 0) << c.name << ": the run is over";
    }
}

// A key says whether it goes on the run: the first never does, one within
// the bound does, one after a longer gap begins a run of its own.
TEST(KeyPace, AKeyAfterALongGapBeginsARunOfItsOwn) {
    KeyPace pace;
    EXPECT_FALSE(pace.key(milliseconds(100)));
    EXPECT_TRUE(pace.key(milliseconds(140)));
    EXPECT_FALSE(pace.key(milliseconds(300)));
    EXPECT_EQ(pace.keys(), 1);
    pace.reset();
    EXPECT_FALSE(pace.key(milliseconds(301)));
    EXPECT_FALSE(pace.endsBurst(milliseconds(302) + KeyPace::kBurstGap));
}

}  // namespace
}  // namespace cv::client
