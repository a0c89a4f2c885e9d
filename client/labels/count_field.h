#pragma once
// The label count of every window that has one: the main window's "Number
// of Labels" and that of each label dialog (the wallet card's "Number of
// Cards").  One rule for all of them:
// - the edit holds every digit the operator types or pastes: it is never
//   cut to four digits, and filling it never moves the focus on, so no key
//   meant for the count lands in another control (the scan box, a button);
// - "Print" sends the count as normaliseCount gives it, or refuses a count
//   of zero or above 9999 with countRangeMessage before anything is sent.
#include <QLineEdit>
#include <QString>
#include <optional>
#include <string>

#include "client/link/dialogs/typing_filter.h"

namespace cv::client {

// Makes edit a count: accepts says which typed characters it keeps (the
// others are dropped with the sound), and it is wide enough to show a
// refused count of five digits whole.
void makeCountField(QLineEdit *edit, TypingFilter::Accepts accepts);

// "Print"'s first step: the edit shows the count without its leading zeros,
// and the count to send is given back.  A count out of range plays the
// sound "Close", shows the range message naming caption in an error box of
// window, and leaves the focus in the edit with its text selected; nothing
// is given back and nothing may be sent.
std::optional<std::u16string> countToPrint(QWidget *window, QLineEdit *edit, const QString &caption);

}  // namespace cv::client
