#include "client/model/line_scan_rule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cv::client {
namespace {

using std::chrono::milliseconds;

// Keys typed one after another: each key's text and the gap before it.
struct Typed {
    std::u16string keys;
    std::vector<int> gaps;  // before each key; the first key's gap is the pause before it
};

// keys, each gapMs after the one before, the first after a pause.
Typed evenly(std::u16string keys, int gapMs) {
    std::vector<int> gaps(keys.size(), gapMs);
    if (!gaps.empty()) gaps[0] = 2000;
    return {std::move(keys), std::move(gaps)};
}

// The keys with a pause of pauseMs before the key at index at.
Typed paused(Typed t, size_t at, int pauseMs) {
    t.gaps[at] = pauseMs;
    return t;
}

Typed then(Typed first, const Typed &next) {
    first.keys += next.keys;
    first.gaps.insert(first.gaps.end(), next.gaps.begin(), next.gaps.end());
    return first;
}

// The cases of the table in line_scan_rule.h.
TEST(LineScanRule, OnlyAWholeDataStructureAtAScannersPaceIsAScan) {
    const std::u16string din = u"=W12342600012300";
    struct Case {
        const char *name;
        Typed typed;
        int endGap;
        size_t scan;
    } cases[] = {
        {"a scanner", evenly(din, 5), 5, 16},
        {"a slow keyboard wedge", evenly(din, 100), 100, 16},
        {"a slower one, Tab", evenly(din, 200), 200, 16},
        {"a wireless scanner's pause", paused(evenly(din, 5), 5, 300), 5, 16},
        {"a pause of a second", paused(evenly(din, 5), 5, 1000), 5, 16},
        {"a pause past a second", paused(evenly(din, 5), 5, 1001), 5, 0},
        {"two pauses", paused(paused(evenly(din, 5), 5, 300), 10, 300), 5, 0},
        {"an end too late", evenly(din, 5), 201, 0},
        {"a number without flags", evenly(u"=W123426000123", 5), 5, 14},
        {"a misread, the reader's to refuse", evenly(u"=W1234260001230A", 5), 5, 16},
        {"a number cut short", evenly(u"=W1234260001230", 5), 5, 0},
        {"a number and a product", evenly(din + u"=<E0007V00", 5), 5, 26},
        {"a product code", evenly(u"=<E0002V00", 5), 5, 10},
        {"after a person's word", then(evenly(u"Base", 150), evenly(din, 5)), 5, 16},
        {"right after a person's keys", then(evenly(u"Bas", 20), Typed{din, std::vector<int>(16, 5)}), 5, 16},
        {"a typist's word", evenly(u"son", 15), 15, 0},
        {"a typist's letter", evenly(u"x", 0), 20, 0},
        {"a typist's digits, Tab", then(evenly(u"4", 0), Typed{u"5", {40}}), 45, 0},
        {"no ISBT 128 data", evenly(u"MRN12345", 5), 5, 0},
        {"a person's = in a line", evenly(u"=2 UNITS", 5), 5, 0},
        {"a kind no label reads", evenly(u"=+1234", 5), 5, 0},
        {"by hand, within the pace", evenly(din, 150), 150, 16},
        {"by hand", evenly(din, 300), 300, 0},
        {"nothing typed", {}, 5, 0},
    };
    for (const Case &c : cases) {
        LineScanRule rule;
        milliseconds at{50000};
        for (size_t i = 0; i < c.typed.keys.size(); ++i)
            rule.key(std::u16string(1, c.typed.keys[i]), at += milliseconds(c.typed.gaps[i]));
        EXPECT_EQ(rule.end(at + milliseconds(c.endGap)), c.scan) << c.name;
        EXPECT_EQ(rule.keys(), 0u) << c.name << ": the run is over";
    }
}

// What ends the run before the Enter leaves no scan: the keys after it
// are the run.
TEST(LineScanRule, AResetRunIsNoScan) {
    LineScanRule rule;
    milliseconds at{1000};
    for (char16_t c : std::u16string(u"=W1234260001")) rule.key(std::u16string(1, c), at += milliseconds(5));
    rule.reset();
    for (char16_t c : std::u16string(u"2300")) rule.key(std::u16string(1, c), at += milliseconds(5));
    EXPECT_EQ(rule.end(at + milliseconds(5)), 0u);
}

}  // namespace
}  // namespace cv::client
