#pragma once
// Small builders of the user windows' controls: each gets its component
// name (tests and screenshots find controls by it).
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTableWidget>
#include <string>
#include <vector>

namespace cv::client {

// A button that is never the default one (Enter in an edit presses none).
QPushButton *namedButton(QWidget *parent, const char *name, const QString &caption);
// An edit of at most maxLength characters (0: no limit), masked when asked.
QLineEdit *namedEdit(QWidget *parent, const char *name, int maxLength, bool masked = false);

// A read-only grid of the report windows: no row numbers, rows of one
// text line unless a column must wrap (fitColumns), selected cells drawn in
// the grid's normal colours.
QTableWidget *reportGrid(int rows, int columns);

// A check on leaving an edit failed: its error boxes in order, then the
// focus back in the edit.  No messages: nothing happens.  True when there
// were none (the edit is left), as a check of onLeaving returns.
bool refuseLeaving(QLineEdit *edit, const std::vector<std::u16string> &messages);

}  // namespace cv::client
