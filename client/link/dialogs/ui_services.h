#pragma once
// How every window of the client asks and tells the operator: message
// boxes of four kinds with one of three button sets, and the system sound
// "Close" that many checks play first.  Tests replace the functions to
// answer for the operator and to record what was shown; nothing else opens
// a message box directly.
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "client/link/containers.h"

namespace cv::client {

enum class BoxKind { kError, kWarning, kInformation, kConfirmation };
// kRetry: one button captioned "Retry" (the log-in dialogs' failure box).
enum class BoxButtons { kOk, kYesNo, kOkCancel, kRetry };
enum class BoxAnswer { kOk, kYes, kNo, kCancel };

// A scanner ends its data with Enter (or Tab) and sends its next scan
// whenever the operator pulls the trigger: no box may take a scan for an
// answer, and no scan may be lost.
//
// A box that asks (Yes/No, OK/Cancel) never has a default button; a box
// that tells (OK) has none while the operator may be scanning at its window
// (a window takes scans and the box's window is it or a label dialog,
// markScannedAt), and none while the window's input is held (InputHold).
// Enter never closes such a box: a click does, or a deliberate key (Escape,
// Alt and a button's letter, Space on the focused button before anything
// was typed).  What is typed while it is open, or while the window waits
// for the print server, is kept, neither answering nor lost: an open box
// shows what is kept at its window, and when the last box or wait that held
// it ends it goes back to the window that kept it, to that window's
// TypedMeanwhile (each scan ended by Enter or Tab in scans and what followed
// the last end in unfinished, in the order typed).  At a window that takes
// no scans the open box names it as not used, with the sound "Close" as
// each scan ends, and that is its one message: it is dropped when the box
// closes.  Kept during a wait at such a window, or refused by its window's
// handler, it is named in one box, with the sound, once the last hold
// ends.  A log-out drops whatever is kept (endOperatorSession).  The policy
// is client/link/kept_keys.h.
using TypedMeanwhile = std::function<bool(const QStringList &scans, const QString &unfinished)>;

// The last line of a box that tells (OK) and that Enter does not close: the
// operator who presses Enter learns how to close it, as a question asked
// while scanning says how to answer it.
inline constexpr std::u16string_view kEnterHeldAtBox =
    u"Enter does not close this message while you scan: press Escape, or click OK.";

struct UiServices {
    std::function<BoxAnswer(QWidget *parent, BoxKind, const QString &text, BoxButtons)> box;
    std::function<void()> closeSound;
    // Ends the program (the log-in dialogs' "Quit").
    std::function<void()> quit;
    // When a key was pressed, on which a scanner's burst is told from a
    // person's typing (client/link/key_pace.h): the window system's time of
    // the key where it tells one, else the steady clock's when the key is
    // read.  The window tests hold it, so that the pace is the one they
    // type at, whatever the machine's speed.
    std::function<std::chrono::milliseconds(const QKeyEvent &)> keyTime;
};
UiServices &uiServices();

// While window takes scans (scan mode), take receives what was kept at its
// boxes and waits; an empty take ends that.
void setScanReceiver(const QWidget *window, TypedMeanwhile take);
// A window the operator scans at while another takes scans (a label
// dialog): its boxes that tell hold Enter then, and what is kept at them is
// named to the operator, not handed to another window.
void markScannedAt(QWidget *window);
// A window that reads a scan by what it is wherever it is typed there: an
// ISBT 128 scan (its "=" or "&" first) that a control of it held
// (refuseScansAtControls) goes to read, which takes it into its fields or
// names it in a box of its own; any other text held there is refused as at
// any window.
void readScansAt(QWidget *window, std::function<void(const QString &scan)> read);
// An ISBT 128 scan to the reader of window (readScansAt); false when the
// window reads none, or the scan is no ISBT 128 one.
bool readScanAt(const QWidget *window, const QString &scan);
// Whether a control takes typed text: an edit or a text box that is not
// read-only, a list one may type into, a date, time or number field, a grid
// whose current cell a key opens for typing.  A button, a check box, a list
// to choose from, any other grid or the window itself takes none.
bool takesText(const QWidget *control);
// Whether a key only changes what the next key types (Shift, Ctrl, Alt,
// AltGr, Meta, the locks): alone it types nothing and ends nothing.
bool onlyModifies(int key);
// From now on, the printable keys that reach a control of a dialog (a
// label or administration window) that takes no text are held there, and
// so is a scan's "=" or "&" at a date, time or number field or at a list
// one may type into, which never take one.  When
// the scanner's Enter or Tab ends them, each key at a scanner's pace
// (client/link/key_pace.h), they were a scan: refused with the
// sound and one box that names them and the control ("The scan "..." came
// while the focus was on the button "Printer Set Up" and was not used; scan
// it again."), that Enter or Tab pressing no button and moving no focus.
// Followed by a key at a person's pace, or ended any other way (a click,
// the focus moving on at the operator's hand, an arrow, Escape, a key with
// Ctrl, Alt or Meta), they were a person's: they go to the control as
// typed (a list's type-ahead chooses as usual), then what ended them acts
// as usual, with no box.  An Enter,
// Tab or Space with nothing held before it is the operator's and acts as
// usual.  Shift and the other keys that only change what the next key
// types neither are held nor end a hold: a scanner presses Shift around
// each capital and symbol, so the scan is named whole, as it was sent.
// While keys are held they are shown at the control, in a note (object
// name kHeldKeysNote) over the window: "Typed at the button "Exit": DOE".
// The dialog opener calls it, so that every window it opens has it.
void refuseScansAtControls();
inline constexpr const char *kHeldKeysNote = "cvHeldKeysNote";
// A log-out (Log Out, the idle log-out): drops whatever is kept, so that
// nothing typed in one operator's session reaches another's.
void endOperatorSession();

// Shows text as the operator reads it (operatorText: a system error the
// operator can act on gets a line saying what to do).
BoxAnswer showBox(QWidget *parent, BoxKind kind, const QString &text, BoxButtons buttons = BoxButtons::kOk);
inline void errorBox(QWidget *parent, const QString &text) { showBox(parent, BoxKind::kError, text); }
void playCloseSound();

// The box showBox opens for text (as operatorText made it), built and not
// shown: the screenshot program draws it.
std::unique_ptr<QMessageBox> messageBox(QWidget *parent, BoxKind kind, const QString &text, BoxButtons buttons);

// The box of a print that did not answer "ACK": a warning when the label
// may have printed, else an error, in printResultText's words (the chosen
// port's printer named from ports, GetPortList's rows).
void printResultBox(QWidget *parent, const std::u16string &result, const TStringArray2D &ports,
                    std::u16string_view port);

// The box that names typed text nobody took: "The scan "..." came while
// <during> and was not used; scan it again."
QString unusedScanMessage(const QStringList &scans, const QString &during = QStringLiteral("a question was open"));

// The window's input held while it waits for a request that can take long
// (a print: up to the client's reply wait).  run() sends the request off the
// window's thread; meanwhile the window paints and shows the busy cursor,
// but nothing the operator does acts: keys are kept as in a box (above),
// clicks, the wheel, shortcuts and closing the window are refused, and the
// idle time-out waits.  A box opened after run() and before end() shows
// what was kept and adds to it; end() (or the end of the hold) hands it
// over, unless an outer box or hold is still open.
class InputHold {
public:
    // during: what the operator is told was going on when a kept scan is
    // not used ("a label was being printed").
    InputHold(QWidget *window, QString during);
    ~InputHold();
    InputHold(const InputHold &) = delete;
    InputHold &operator=(const InputHold &) = delete;

    // Runs work on a thread of its own and returns once it has returned.
    // work must touch no widget and nothing the window's thread uses.
    void run(const std::function<void()> &work);
    void end();

private:
    class Filter;
    QWidget *window_;
    QString during_;
    Filter *filter_ = nullptr;
    bool ended_ = false;
};

// The captions of a Print button: kPrintingCaption, disabled, while its
// request is out (the button is made wide enough for either).  Alt+P
// presses it.
inline const QString kPrintCaption = QStringLiteral("&Print");
inline const QString kPrintingCaption = QStringLiteral("Printing\u2026");
// What a print's hold tells of a kept scan nobody took.
inline const QString kWhilePrinting = QStringLiteral("a label was being printed");

// Sends a print request under held (send touches no widget: the request is
// built from the fields beforehand, so nothing typed meanwhile changes the
// label on its way) with print disabled and captioned kPrintingCaption until
// the reply; the reply.
std::u16string sendWhilePrinting(InputHold &held, QPushButton *print, const std::function<std::u16string()> &send);

}  // namespace cv::client
