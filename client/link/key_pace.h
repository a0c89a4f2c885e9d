#pragma once
// Whether keys were a scanner's or a person's, told by their pace.
//
// A bar-code scanner is a keyboard to the program: it types its data as
// keys a few milliseconds apart (a slow one, on a low-speed USB port,
// about 20 ms) and ends them with Enter or Tab.  A person's keys come a
// tenth of a second apart and more, and no person types a run of keys and
// then Enter or Tab with every gap under kBurstGap.  So where keys land
// never decides whether they are a scan: their pace does.
//
// Contract:
// - A run is the printable keys typed one after another, each within
//   kBurstGap of the key before it; a key after a longer gap begins a new
//   run (the run before it was a person's).
// - An Enter or Tab within kBurstGap of the run's last key ends a
//   scanner's burst, however short the run (a scanner may send a code of
//   one character).  A later one, or an Enter or Tab with no run before
//   it, is a person's.  Either way the run is over.
// - A key held down, repeating, is a person's (a scanner never repeats
//   one): the run is over (its users reset it).
// - The times are the keys' own: the window system's time of each key
//   where it tells one, so that a program busy when the keys came, which
//   reads them late and all at once, still sees the pace they were typed
//   at (keyTime, client/link/dialogs/ui_services.h, which the window tests
//   hold: no outcome depends on the machine's speed).
//
// Cases (tests/key_pace_test.cpp runs this table; gaps in ms):
//
// | keys, gaps between them | Enter or Tab after | a scanner's burst |
// |-------------------------|--------------------|-------------------|
// | 16 keys, 0 to 5         | 2                  | yes               |
// | 16 keys, 20 (slow USB)  | 20                 | yes               |
// | 1 key                   | 10                 | yes               |
// | 1 key                   | 120                | no                |
// | 8 keys, 120 (a person)  | 150                | no                |
// | 8 keys, 120, then 6 keys| 3                  | yes: the last 6   |
// |   after 400, 0 to 5     |                    |                   |
// | 6 keys, 5, one gap 300  | 5                  | yes: the keys     |
// |   before the last two   |                    |   after the gap   |
// | 6 keys, 5               | 51                 | no                |
// | none                    | -                  | no                |
#include <chrono>
#include <optional>

namespace cv::client {

class KeyPace {
public:
    using Time = std::chrono::milliseconds;
    // The longest gap within a scanner's burst, its end included.
    static constexpr Time kBurstGap{50};

    // Whether a key at at would go on the run under way.
    bool goesOn(Time at) const { return last_ && at - *last_ <= kBurstGap; }
    // A printable key at at: true when it goes on the run under way,
    // false when it begins a new one.
    bool key(Time at);
    // Enter or Tab at at: whether it ends a scanner's burst.  The run is
    // over either way.
    bool endsBurst(Time at);
    // A key that types nothing, a click, the focus leaving: the run is
    // over, a person's.
    void reset() {
        last_.reset();
        keys_ = 0;
    }
    // The keys of the run under way (0: none).
    int keys() const { return keys_; }

private:
    std::optional<Time> last_;  // the run's last key
    int keys_ = 0;
};

}  // namespace cv::client
