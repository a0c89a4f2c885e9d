#pragma once
// Whose are the keys typed while input is held, and where they go.
//
// A scanner sends a scan whenever the trigger is pulled, whatever is on the
// screen.  While a box or a print's wait holds the input (ui_services.h),
// what is typed is kept: neither answering the box nor lost.  The kept keys
// belong to (the operator's session, the window that kept them: the window
// of the box or of the print at which they were typed).
//
// Contract:
// - When the last hold ends, the kept keys go back to the window that kept
//   them if it takes scans now (the main window in scan mode); otherwise
//   they are refused, with a message that names them, in that window.
//   Keys kept at two windows' holds are refused whole: no window gets
//   another's keys.
// - A log-out (Log Out, the idle log-out) ends the session: whatever is
//   kept is dropped unseen, and session() counts on, so that work begun in
//   one session (a scan's decoding) can tell that its operator has gone.
//   No key kept or half typed in one session reaches another's label or
//   screen.  (The label itself, as composed before the log-out, stays for
//   the next operator, who sees it whole before printing it.)
// - A box that asks (Yes/No, OK/Cancel) never answers Enter.  A box that
//   only tells (OK) holds Enter, and keeps what is typed, while the
//   operator may be scanning at its window: some window takes scans, and
//   the box's window is that window or one the operator scans at beside it
//   (a label dialog); or while keys are kept already (an outer hold).  A
//   box of a window that takes no scans (administration, user maintenance,
//   reports, the log-in) closes on Enter as usual.
//
// Cases (tests/kept_keys_test.cpp runs these tables):
//
// | kept at                         | when the last hold ends        | outcome           |
// |---------------------------------|--------------------------------|-------------------|
// | nothing                         |                                | nothing           |
// | the main window, scanning       | it still scans                 | to that window    |
// | the main window                 | scan mode is off by then       | refused, named    |
// | a label dialog                  | the main window scans          | refused, named    |
// | two windows (a box of each)     | both scan                      | refused, named    |
// | any window                      | a log-out came between         | dropped, unseen   |
// | after a log-out, the new session| the window scans               | to that window    |
//
// | box            | its window            | a window scans | kept already | Enter     |
// |----------------|-----------------------|----------------|--------------|-----------|
// | asks           | any                   | any            | any          | held      |
// | tells          | takes scans           | yes            | no           | held      |
// | tells          | scanned at (label)    | yes            | no           | held      |
// | tells          | takes no scans        | yes            | no           | closes    |
// | tells          | any                   | no             | no           | closes    |
// | tells          | any                   | any            | yes          | held      |
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cv::client {

// What a window is to the scanner.
enum class WindowScans {
    kTakesScans,  // has a scan box in scan mode: kept scans go back to it
    kScannedAt,   // the operator scans at it while another window takes scans (a label dialog)
    kNoScans,     // takes no scans (administration, reports, the log-in)
};

class KeptKeys {
public:
    // A window as an identity only (never followed).
    using Window = const void *;

    enum class Outcome { kNothing, kToWindow, kRefused };
    struct HandOver {
        Outcome outcome = Outcome::kNothing;
        Window window = nullptr;  // the window that kept them
        std::vector<std::u16string> scans;
        std::u16string unfinished;  // typed after the last Enter or Tab
    };

    // Holds nest (a print's result box opens inside the print's hold); the
    // keys are handed over when the last one ends.
    void beginHold() { ++holds_; }
    void endHold() {
        if (holds_ > 0) --holds_;
    }
    int holds() const { return holds_; }

    // Printable text typed at a hold of window.
    void type(Window window, std::u16string_view text);
    // Enter or Tab: ends the scan being typed, if any.
    void endScan();
    bool any() const { return !scans_.empty() || !unfinished_.empty(); }
    bool typing() const { return !unfinished_.empty(); }
    // Every scan kept, the one being typed last.
    std::vector<std::u16string> shown() const;

    // Once the last hold has ended: what was kept and where it goes
    // (takesScans: whether a window takes scans now); the record is empty
    // after it.  Nothing while a hold is open.
    HandOver handOver(const std::function<bool(Window)> &takesScans);

    // A log-out: drops what is kept and counts the session on.
    void endSession();
    std::uint64_t session() const { return session_; }

    static bool boxHoldsEnter(bool asks, WindowScans window, bool someWindowScans, bool keptAlready);

private:
    std::vector<std::u16string> scans_;
    std::u16string unfinished_;
    Window owner_ = nullptr;
    bool mixed_ = false;  // kept at holds of more than one window
    int holds_ = 0;
    std::uint64_t session_ = 0;
};

// The program's one record (the operator types at one screen).
KeptKeys &keptKeys();

}  // namespace cv::client
