#pragma once
// What a field checks when the operator leaves it for another control of its
// window.  QLineEdit's editingFinished comes on leaving only when the text
// changed since it last came, so a text refused once and left again would
// pass; a watch on the focus itself sees every leaving.  The focus going to
// a message box, a pop-up (a calendar, a list) or another window, or a
// field being taken down, is no leaving.
#include <QWidget>
#include <functional>

namespace cv::client {

// check runs each time the operator leaves field, after the field's own
// handling of the focus change; it returns false when it refused the text
// (it has told the operator and given the focus back), and the field's later
// checks then do not run.  Checks run in the order they were added.
void onLeaving(QWidget *field, std::function<bool()> check);

// The checks of field made as on its leaving while the focus stays in it
// (an edit ended by a button that prints or saves: edit_ending.h); false
// when one refused the text.
bool checkAsLeft(QWidget *field);

// Puts the focus on a field for a check: the field the focus leaves does
// not count that as the operator leaving it, so one refusal never sets off
// another field's.
void focusForCheck(QWidget *field);

}  // namespace cv::client
