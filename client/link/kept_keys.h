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
// - Keys kept at a window go back only to that window.  Keys kept at two
//   windows (the main window's print, and a box of a dialog it opened on
//   the way) never mix: each window's go their own way, in the order typed.
// - A refused input is told once.  A box of a window that takes no scans
//   (a label dialog, the volume prompt, an administration window) names
//   what is kept at its window as not used there; that is their message:
//   when the box closes they are dropped, and no box after it names them
//   again.  What the operator types once it has closed goes where the
//   focus is.
// - When the last hold ends, the keys still kept at a window go back to
//   it if it takes scans now (the main window in scan mode); otherwise
//   (kept during a label dialog's print, or scan mode is off by then) they
//   are refused, with one message that names them.
// - The keys that reach a control of a label or administration window that
//   takes no text (a button, a list, a check box, a grid), and a scan's "="
//   or "&" that reaches a date field or a list one types into, are held in
//   a hold of its own.  Ended by Enter or Tab at a scanner's pace
//   (key_pace.h) they were a scan: only then are they kept, refused and
//   named, and that Enter presses no button.  Followed by a key at a
//   person's pace, or ended any other way (a click, an arrow), they were a
//   person's: they are never kept, and go to the control as typed
//   (ui_services.h, refuseScansAtControls).  Shift, which a scanner presses around each
//   capital and symbol, neither is kept nor ends a hold: a scan is named
//   whole, as it was sent.  While held they are shown at the control.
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
// | kept at                              | when the hold ends              | outcome                        |
// |--------------------------------------|---------------------------------|--------------------------------|
// | nothing                              |                                 | nothing                        |
// | the main window, scanning            | it still scans                  | to that window                 |
// | the main window                      | scan mode is off by then        | refused, named                 |
// | a label dialog's print, or a control  | the main window scans, or the   | refused, named                 |
// |   of it that takes no text (a scan    |   scan's Enter or Tab ends it   |                                |
// |   at its button or list)              |                                 |                                |
// | a label dialog's box                 | the box closes                  | dropped: the box named them    |
// | the main window's print, and a box   | the box closes, then the print  | the box's dropped, the main    |
// |   of another window within it        |   ends                          |   window's to it               |
// | any window                           | a log-out came between          | dropped, unseen                |
// | after a log-out, the new session     | the window scans                | to that window                 |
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

    enum class Outcome { kToWindow, kRefused };
    struct HandOver {
        Outcome outcome = Outcome::kRefused;
        Window window = nullptr;  // the window that kept them
        std::vector<std::u16string> scans;
        std::u16string unfinished;  // typed after the last Enter or Tab
    };

    // Holds nest (a print's result box opens inside the print's hold); the
    // keys are handed over when the last one ends.
    void beginHold() { ++holds_; }
    // A print's wait has ended.
    void endHold() {
        if (holds_ > 0) --holds_;
    }
    // A box of window has closed; namedThere: it named what is kept at
    // window as not used (keysGoBack was false), which drops them.
    void endBoxHold(Window window, bool namedThere);
    int holds() const { return holds_; }

    // Whether the keys kept at a window of this kind go back to it; if not,
    // a box open at it names them as not used.
    static bool keysGoBack(WindowScans window) { return window == WindowScans::kTakesScans; }

    // Printable text typed at a hold of window.
    void type(Window window, std::u16string_view text);
    // Enter or Tab: ends the scan being typed, if any.
    void endScan();
    bool any() const { return !kept_.empty(); }
    bool typing() const { return !kept_.empty() && !kept_.back().ended; }
    // Every scan kept at window, the one being typed last.
    std::vector<std::u16string> shown(Window window) const;

    // Once the last hold has ended: what is kept at each window and where
    // it goes (takesScans: whether a window takes scans now), one hand-over
    // per window in the order of their first keys; the record is empty
    // after it.  None while a hold is open.
    std::vector<HandOver> handOver(const std::function<bool(Window)> &takesScans);

    // A log-out: drops what is kept and counts the session on.
    void endSession();
    std::uint64_t session() const { return session_; }

    static bool boxHoldsEnter(bool asks, WindowScans window, bool someWindowScans, bool keptAlready);

private:
    // One scan as typed at a window; only the last may be unended.
    struct Kept {
        Window window;
        std::u16string text;
        bool ended = false;
    };
    std::vector<Kept> kept_;  // in the order typed
    int holds_ = 0;
    std::uint64_t session_ = 0;
};

// The program's one record (the operator types at one screen).
KeptKeys &keptKeys();

}  // namespace cv::client
