/*
 * Builds the facility grid, fills it from a read's result and reads its cells back.
 * fillFacilityGrid shows each "|" as a line break but keeps the untouched text under kStoredText.
 * facilityCell returns that stored text, so a window that edits a cell gets the "|" back.
 * filterEdit applies a keep function to an edit and moves the caret by what it removed.
 */
#include "client/admin/facility_grid.h"

#include <QHeaderView>

#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/grid_menu.h"
#include "client/link/dialogs/text_room.h"
#include "client/link/dialogs/ui_services.h"

namespace cv::client {

namespace {

// A cell's text as stored, "|" and all.
constexpr int kStoredText = Qt::UserRole + 1;

}  // namespace

QTableWidget *facilityGrid(QWidget *parent, const char *name) {
    auto *grid = new QTableWidget(0, kFacilityColumnCount, parent);
    grid->setObjectName(QString::fromLatin1(name));
    QStringList headers;
    for (const auto &h : facilityHeaders()) headers << qs(h);
    grid->setHorizontalHeaderLabels(headers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setVisible(false);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    fitColumns(grid);
    // The copy menu is made for the grid; no pointer to it is kept here.
    new GridMenu(grid);
    return grid;
}

void fillFacilityGrid(QTableWidget *grid, const TStringArray2D &rows, int minRows) {
    // Only the facility rows of the result are shown.
    const TStringArray2D facilities = facilityRowsOnly(rows);
    grid->clearContents();
    // clearContents drops the old items; an empty result still gives minRows blank rows.
    grid->setRowCount(std::max<int>(minRows, static_cast<int>(facilities.size())));
    for (size_t r = 0; r < facilities.size(); ++r)
        for (int c = 0; c < kFacilityColumnCount; ++c) {
            // A short row leaves its missing columns empty.
            const QString text = c < static_cast<int>(facilities[r].size()) ? qs(facilities[r][c]) : QString();
            // A "|" in a name breaks its line on the screen; the cell keeps
            // the text as stored for the windows that edit it.
            auto *item = new QTableWidgetItem(QString(text).replace(QLatin1Char('|'), QLatin1Char('\n')));
            item->setData(kStoredText, text);
            grid->setItem(static_cast<int>(r), c, item);
        }
}

QString facilityCell(const QTableWidget *grid, int row, int column) {
    const QTableWidgetItem *item = grid->item(row, column);
    if (!item) return {};
    const QVariant stored = item->data(kStoredText);
    // An item not made by fillFacilityGrid has no stored text, so its shown text is returned.
    return stored.isValid() ? stored.toString() : item->text();
}

void filterEdit(QLineEdit *edit, std::u16string (*keep)(std::u16string_view)) {
    const QString text = edit->text();
    const QString kept = qs(keep(us(text)));
    // When keep keeps the text unchanged, the edit, the caret and the sound are left alone.
    if (kept == text) return;
    const int caret = edit->cursorPosition();
    edit->setText(kept);
    // Upper-casing alone removes nothing: no sound, the caret stays.
    if (kept.size() == text.size()) {
        edit->setCursorPosition(caret);
        return;
    }
    // The caret moves one place back, clamped to 0 and the kept length: caret 4 with a
    // two-character kept text lands at 2.
    edit->setCursorPosition(std::max(0, std::min<int>(caret - 1, kept.size())));
    playCloseSound();
}

}  // namespace cv::client
