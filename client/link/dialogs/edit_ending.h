#pragma once
// A button that prints or saves (Print, OK, Save, Apply) acts on what its
// window shows.  The operator may press it while an edit is still in
// progress at the control with the focus: a grid's cell open for typing, a
// date or time field whose text is not yet its value, a field whose value
// or checks come on leaving it.  A click on a button that takes no focus,
// the button's Alt and letter, and Enter at a dialog's default button leave
// the focus where it is, so nothing of Qt's ends that edit: the grid keeps
// the text it held before, and the label prints what the window no longer
// shows.
//
// endEditing ends it first, as leaving the control would, the focus staying:
//   - a grid's open cell is stored as Enter or Tab stores it, and the
//     window's own handling of a typed cell follows; a window that refuses
//     a typed cell says why and puts back what the cell held, so a cell
//     that does not hold what its editor showed was refused;
//   - a date, time or number field takes its text as on leaving it (a text
//     that is no whole value gives way to the last whole one, shown before
//     anything is printed or saved);
//   - the field's checks on leaving it (onLeaving) are made.
// Each print or save handler calls it before anything else and does
// nothing more when it returns false: a typed value was refused, the
// operator has been told and the focus is on the control.  Buttons that
// neither print nor save (Clear, Exit, Cancel) do not: they need no check.
#include <QWidget>

namespace cv::client {

[[nodiscard]] bool endEditing(QWidget *window);

}  // namespace cv::client
