/*
 * Shared helpers that fill combo boxes, clear grid cells and size list items. Two of the checks
 * show an error box and put the focus back in the offending edit before returning false.
 */
#include "client/link/dialogs/qt_routines.h"

#include <QFontMetrics>

#include "client/link/dialogs/ui_services.h"

namespace cv::client {

void fillComboBox(QComboBox *box, const TStringArray2D &rows, int column) {
    box->clear();
    // Only the first row's first cell decides success, so a later row holding "ERROR" is still
    // added.
    if (rows.empty() || rows[0].empty() || rows[0][0].empty() || rows[0][0] == u"ERROR") return;
    // A negative column adds nothing.
    for (const auto &row : rows)
        if (column >= 0 && static_cast<size_t>(column) < row.size())
            box->addItem(QString::fromStdU16String(row[column]));
    if (box->count() > 0) box->setCurrentIndex(0);
}

// Both loops stop at the grid's real size. Cells without an item are skipped, and lastColumn
// itself is included.
void clearGrid(QTableWidget *grid, int lastColumn, int rowCount) {
    for (int r = 0; r < rowCount && r < grid->rowCount(); ++r)
        for (int c = 0; c <= lastColumn && c < grid->columnCount(); ++c)
            if (QTableWidgetItem *item = grid->item(r, c)) item->setText(QString());
}

// With the widest text at 120 pixels, each item's hint width becomes 185 and 185 is returned. An
// empty list returns 65.
int setListBoxExtent(QListWidget *list) {
    QFontMetrics metrics(list->font());
    int widest = 0;
    for (int i = 0; i < list->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(list->item(i)->text()));
    // Items as wide as the extent make the view scroll over it.
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem *item = list->item(i);
        item->setSizeHint(QSize(widest + 65, metrics.height() + 2));
    }
    return widest + 65;
}

QString reservedCharMessage(QChar character, const QString &name) {
    return QStringLiteral("The %1 (%2) is a reserved character and is not permitted.").arg(name, character);
}

bool checkReservedChar(QLineEdit *edit, QChar character, const QString &name) {
    if (!edit->text().contains(character)) return true;
    errorBox(edit, reservedCharMessage(character, name));
    edit->setFocus();
    return false;
}

// The range check itself is done by the std::u16string overload of checkDecimalRange.
bool validOffsetText(const QString &text) { return checkDecimalRange(text.toStdU16String()); }

bool checkDecimalRange(QLineEdit *edit) {
    if (validOffsetText(edit->text())) return true;
    // The sound plays before the box appears, and the focus returns to the edit only after the box
    // is dismissed.
    playCloseSound();
    errorBox(edit, kOffsetRangeMessage);
    edit->setFocus();
    return false;
}

}  // namespace cv::client
