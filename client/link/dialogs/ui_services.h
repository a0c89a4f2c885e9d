#pragma once
// How every window of the client asks and tells the operator: message
// boxes of four kinds with one of three button sets, and the system sound
// "Close" that many checks play first.  Tests replace the functions to
// answer for the operator and to record what was shown; nothing else opens
// a message box directly.
#include <QString>
#include <QWidget>
#include <functional>

namespace cv::client {

enum class BoxKind { kError, kWarning, kInformation, kConfirmation };
// kRetry: one button captioned "Retry" (the log-in dialogs' failure box).
enum class BoxButtons { kOk, kYesNo, kOkCancel, kRetry };
enum class BoxAnswer { kOk, kYes, kNo, kCancel };

// A box that asks (Yes/No, OK/Cancel) has no default button: a scanner
// that ends its data with Enter never answers it.  What is typed while it
// is open (the next scan, most likely) is kept, neither answering it nor
// lost: the box shows it, and after the answer it goes to typedWhileAsked,
// each scan ended by Enter or Tab in scans and what followed the last end
// in unfinished.  When nobody takes it (no handler, or the handler returns
// false) the operator hears the sound "Close" and is told which scan was
// not used.
using TypedWhileAsked = std::function<bool(const QStringList &scans, const QString &unfinished)>;

struct UiServices {
    std::function<BoxAnswer(QWidget *parent, BoxKind, const QString &text, BoxButtons)> box;
    std::function<void()> closeSound;
    // Ends the program (the log-in dialogs' "Quit").
    std::function<void()> quit;
    TypedWhileAsked typedWhileAsked;
};
UiServices &uiServices();

BoxAnswer showBox(QWidget *parent, BoxKind kind, const QString &text, BoxButtons buttons = BoxButtons::kOk);
inline void errorBox(QWidget *parent, const QString &text) { showBox(parent, BoxKind::kError, text); }
void playCloseSound();

// The box that names typed text nobody took: "The scan "..." came while a
// question was open and was not used; scan it again."
QString unusedScanMessage(const QStringList &scans);

}  // namespace cv::client
