#pragma once
// The small widget routines every window of the client shares.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>

#include "client/link/containers.h"

namespace cv::client {

// Empties the box and adds the column of every row, selecting the first.  A
// failed read (first cell "ERROR") or an empty result (first cell empty)
// adds nothing; a row without the column is skipped.
void fillComboBox(QComboBox *box, const TStringArray2D &rows, int column);

// Empties the cells of the first rowCount data rows up to lastColumn; the
// header (the grid's horizontal header) stays.
void clearGrid(QTableWidget *grid, int lastColumn, int rowCount);

// Sets and returns the horizontal extent: the widest item's text plus 65
// pixels.
int setListBoxExtent(QListWidget *list);

// False, after the error box and with the focus back in the edit, when the
// edit's text holds the reserved character; the text is kept.
bool checkReservedChar(QLineEdit *edit, QChar character, const QString &name);
QString reservedCharMessage(QChar character, const QString &name);

// An X/Y offset: empty, or -999.99 to 999.99 with at most two decimals.
bool validOffsetText(const QString &text);
// On leaving an offset edit: false, after the sound, the box and the focus
// back in the edit, when the text is no valid offset.
bool checkDecimalRange(QLineEdit *edit);
inline const QString kOffsetRangeMessage =
    QStringLiteral("The valid range is between -999.99 to 999.99 and can have up to two decimal places");

}  // namespace cv::client
