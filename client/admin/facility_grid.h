#pragma once
// The facility grid both facility windows show: seven columns, whole-row
// selection, the cell hint and copy menu, at least a given number of rows.
#include <QLineEdit>
#include <QTableWidget>

#include "client/admin/core/facilities.h"

namespace cv::client {

QTableWidget *facilityGrid(QWidget *parent, const char *name);
// Empties the grid and shows the facilities of rows (a read's result); a
// "|" in a text shows as a line break.
void fillFacilityGrid(QTableWidget *grid, const TStringArray2D &rows, int minRows);
// A cell's text as stored ("|" where the grid shows a line break).
QString facilityCell(const QTableWidget *grid, int row, int column);
// Keeps what keep allows of the operator's edit; a removed character plays
// the sound "Close" and puts the caret one place back.
void filterEdit(QLineEdit *edit, std::u16string (*keep)(std::u16string_view));

}  // namespace cv::client
