#pragma once
// Whether keys came at a scanner's pace.
//
// A bar-code scanner is a keyboard to the program: it types its data as
// keys and ends them with Enter or Tab.  A wired one sends its keys a few
// milliseconds apart; a slow one (a low-speed USB port, a keyboard wedge
// with a delay between characters) up to a tenth of a second apart; a
// wireless one sends its data in batches, with a pause between two of them
// of up to 0.3 s.  A person's keys may come as fast as any of these (a
// typist's rollover puts two keys 15 ms apart), so the pace alone tells
// only keys that may be a scan from keys that cannot be one: where keys
// must be told a person's or a scanner's, the pace is one part of the rule
// (line_scan_rule.h in the label lines, ui_services.h at the controls).
// The keys' times come from the window system, so the rule holds the same
// on a busy machine.
//
// Contract (a pace of bounds gap and pause):
// - A run is the printable keys typed one after another, each within gap
//   of the key before it, but for one key within pause of the key before
//   it (a wireless scanner's pause between two batches).  A key after a
//   longer gap, or after a second pause, begins a new run (the run before
//   it was not a scanner's).
// - An Enter or Tab within gap of the run's last key ends a scanner's
//   burst, however short the run (a scanner may send a code of one
//   character).  A later one, or an Enter or Tab with no run before it,
//   does not.  Either way the run is over.  The pause falls between two
//   keys of the data, never before the end: a person's letter at a list
//   and Enter a moment later are the person's.
// - A key held down, repeating, is a person's (a scanner never repeats
//   one): the run is over (its users reset it).
// - The times are the keys' own: the window system's time of each key
//   where it tells one, so that a program busy when the keys came, which
//   reads them late and all at once, still sees the pace they were typed
//   at (keyTime, client/link/dialogs/ui_services.h): no outcome depends on
//   the machine's speed.
// - Two paces: kAtControls, where the pace alone decides whether the keys
//   held at a button or a list were a scan (refused, named) or a person's
//   (given to the control): its gap stays under a person's deliberate
//   keys (about 150 ms apart); kInLines, where a whole data structure
//   decides (line_scan_rule.h) and the pace only keeps a person's keys
//   typed by hand out: generous, so that a slow scanner, or a busy X
//   server that stamps the keys late, is read whole.
//
// Cases (tests/key_pace_test.cpp runs this table; gaps in ms; at
// kAtControls, gap 120, pause 400, unless said):
//
// | keys, gaps between them      | Enter or Tab after | a scanner's burst      |
// |------------------------------|--------------------|------------------------|
// | 16 keys, 0 to 5              | 2                  | yes                    |
// | 16 keys, 20 (slow USB)       | 20                 | yes                    |
// | 16 keys, 100 (a slow wedge)  | 100                | yes                    |
// | 16 keys, 5, one pause of 300 | 5                  | yes                    |
// |   after 5 keys (wireless)    |                    |                        |
// | 16 keys, 5, two pauses of 300| 5                  | yes: the keys after    |
// |                              |                    |   the second pause     |
// | 1 key                        | 10                 | yes                    |
// | 1 key                        | 300                | no: no pause at the end|
// | 8 keys, 150 (a person)       | 150                | no                     |
// | 8 keys, 150, then 6 keys     | 3                  | yes: the last 6        |
// |   after 2000, 0 to 5         |                    |                        |
// | 6 keys, 5                    | 121                | no                     |
// | 6 keys, 120                  | 120                | yes                    |
// | 16 keys, 200, kInLines       | 200                | yes                    |
// | 16 keys, 5, one pause of     | 5                  | yes                    |
// |   1000, kInLines             |                    |                        |
// | none                         | -                  | no                     |
#include <chrono>
#include <optional>

namespace cv::client {

class KeyPace {
public:
    using Time = std::chrono::milliseconds;
    struct Bounds {
        Time gap;    // the longest gap within a scanner's burst, its end included
        Time pause;  // the longest pause, once, between two of its keys
    };
    static constexpr Bounds kAtControls{Time{120}, Time{400}};
    static constexpr Bounds kInLines{Time{200}, Time{1000}};

    explicit KeyPace(Bounds bounds) : bounds_(bounds) {}

    // Whether a key at at would go on the run under way.
    bool goesOn(Time at) const;
    // A printable key at at: true when it goes on the run under way,
    // false when it begins a new one.
    bool key(Time at);
    // Whether an Enter or Tab at at would end a scanner's burst.
    bool wouldEnd(Time at) const { return keys_ > 0 && at - *last_ <= bounds_.gap; }
    // Enter or Tab at at: whether it ends a scanner's burst.  The run is
    // over either way.
    bool endsBurst(Time at);
    // A key that types nothing, a click, the focus leaving: the run is
    // over, a person's.
    void reset() {
        last_.reset();
        keys_ = 0;
        paused_ = false;
    }
    // The keys of the run under way (0: none).
    int keys() const { return keys_; }

private:
    Bounds bounds_;
    std::optional<Time> last_;  // the run's last key
    int keys_ = 0;
    bool paused_ = false;  // the run has had its one pause
};

}  // namespace cv::client
