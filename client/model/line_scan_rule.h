#pragma once
// Whether the keys typed into a free-text line end with a scan.
//
// A scanner types its data where the focus is, as keys, and the operator
// may have left the focus in a line that holds a person's text.  A person
// types there too, and may type as fast as a scanner (a typist's rollover
// puts a letter and Enter 15 ms apart), while a slow scanner's keys come a
// tenth of a second apart and a wireless one's pause between batches.  So
// the pace never decides alone: what the keys say does.  A person's keys
// are never taken for a scan, and no text is replaced on a guess.
//
// Contract:
// - The run is the printable keys typed into the line one after another
//   since it last got the focus, or since the last click, key that types
//   nothing (Backspace, an arrow, Escape, a key with Ctrl, Alt or Meta), key
//   held down, Enter or Tab.  At most kMostKeys of them are kept (the last).
// - An Enter or Tab ends the run.  Its tail is a scan when it is
//   unmistakably one: the longest tail that (a) is one or more whole data
//   structures of kinds the scan decoder reads, each by its identifier
//   and length (wholeStructures, scan_decoder.h), and (b) was typed at a
//   scanner's pace, the Enter or Tab included (KeyPace::kInLines: each key
//   within 200 ms of the one before, but for one pause of up to a second
//   between two of them, the end within 200 ms of the last).  The keys
//   before the tail (the person's) never count.
// - Anything else is no scan: the keys stay as typed, and the Enter or Tab
//   acts as in any line.  A scanner that ends its data with another key
//   (Linefeed) or with none is never read as one: its keys stay as typed.
//
// Cases (tests/line_scan_rule_test.cpp runs this table; gaps in ms, "|"
// marks a pause of 2 s):
//
// | keys, gaps between them              | end, after | scan (keys of the tail)  |
// |--------------------------------------|------------|--------------------------|
// | =W12342600012300, 5                  | Enter, 5   | all 16                   |
// | =W12342600012300, 100                | Enter, 100 | all 16                   |
// | =W12342600012300, 200                | Tab, 200   | all 16                   |
// | =W12342600012300, 5, one pause of 300| Enter, 5   | all 16                   |
// |   after 5 keys                       |            |                          |
// | =W12342600012300, 5, pause of 1000   | Enter, 5   | all 16                   |
// | =W12342600012300, 5, pause of 1001   | Enter, 5   | none                     |
// | =W12342600012300, 5, two pauses 300  | Enter, 5   | none                     |
// | =W12342600012300, 5                  | Enter, 201 | none                     |
// | =W123426000123, 5 (no flags)         | Enter, 5   | all 14                   |
// | =W1234260001230A, 5 (a misread)      | Enter, 5   | all 16: the reader's to  |
// |                                      |            |   refuse                 |
// | =W1234260001230, 5 (15 characters)   | Enter, 5   | none                     |
// | =W12342600012300=<E0007V00, 5        | Enter, 5   | all 26                   |
// | =<E0002V00, 5                        | Tab, 5     | all 10                   |
// | Base, 150 \| =W12342600012300, 5     | Enter, 5   | the last 16              |
// | Bas, 20, =W12342600012300, 5         | Enter, 5   | the last 16              |
// | son, 15 (a typist)                   | Enter, 15  | none                     |
// | x                                    | Enter, 20  | none                     |
// | 45, 40                               | Tab, 45    | none                     |
// | MRN12345, 5 (no ISBT 128 data)       | Enter, 5   | none                     |
// | =2 UNITS, 5                          | Enter, 5   | none                     |
// | =+1234, 5 (a kind no label reads)    | Enter, 5   | none                     |
// | =W12342600012300, 150 (by hand, each | Enter, 150 | all 16: the pace of a    |
// |   key within the pace)               |            |   slow scanner           |
// | =W12342600012300, 300 (by hand)      | Enter, 300 | none                     |
// | none                                 | Enter, 5   | none                     |
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "client/link/key_pace.h"

namespace cv::client {

class LineScanRule {
public:
    using Time = KeyPace::Time;
    // Longer than any scan a label reads (a handful of structures).
    static constexpr std::size_t kMostKeys = 128;

    // A printable key typed into the line at at (text: what it types).
    void key(std::u16string_view text, Time at);
    // The focus leaving, a click, a key that types nothing or held down:
    // the run is over.
    void reset() { keys_.clear(); }
    // The keys of the run kept.
    std::size_t keys() const { return keys_.size(); }
    // Enter or Tab at at: how many of the run's last keys are a scan (0:
    // none).  The run is over.
    std::size_t end(Time at);

private:
    // Whether the keys from first on, and an end at at, came at a
    // scanner's pace.
    bool scannersPace(std::size_t first, Time at) const;

    struct Key {
        std::u16string text;
        Time at;
    };
    std::deque<Key> keys_;
};

}  // namespace cv::client
