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

struct UiServices {
    std::function<BoxAnswer(QWidget *parent, BoxKind, const QString &text, BoxButtons)> box;
    std::function<void()> closeSound;
    // Ends the program (the log-in dialogs' "Quit").
    std::function<void()> quit;
};
UiServices &uiServices();

BoxAnswer showBox(QWidget *parent, BoxKind kind, const QString &text, BoxButtons buttons = BoxButtons::kOk);
inline void errorBox(QWidget *parent, const QString &text) { showBox(parent, BoxKind::kError, text); }
void playCloseSound();

}  // namespace cv::client
