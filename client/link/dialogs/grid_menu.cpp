/*
 * Attaches to one QTableWidget as a child object and filters its viewport's tool-tip events to
 * show each cell's full text. When copyMenu is set, it also switches the grid to a custom context
 * menu handled by showMenu. Its two actions put text on the clipboard: either the clicked cell
 * alone, or the whole grid built by allText.
 */
#include "client/link/dialogs/grid_menu.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QToolTip>

namespace cv::client {

GridMenu::GridMenu(QTableWidget *grid, bool copyMenu) : QObject(grid), grid_(grid) {
    // Tool-tip events reach the viewport, not the table widget itself.
    grid->viewport()->installEventFilter(this);
    // Without the menu, the grid keeps its default context-menu policy.
    if (!copyMenu) return;
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, &GridMenu::showMenu);
}

bool GridMenu::eventFilter(QObject *watched, QEvent *event) {
    if (watched == grid_->viewport() && event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        QTableWidgetItem *item = grid_->itemAt(help->pos());
        if (item && !item->text().isEmpty())
            QToolTip::showText(help->globalPos(), item->text(), grid_->viewport(), QRect(), kHintMs);
        else
            QToolTip::hideText();
        // Returning true consumes the event in both cases, so the hint is always this filter's. An
        // empty or missing cell hides any hint still shown.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// A missing header or item gives an empty field, so the columns stay aligned. Two columns "A", "B"
// with one row "1", "2" give "A\tB\r1\t2", with no trailing separator.
QString GridMenu::allText(const QTableWidget *grid) {
    QStringList rows;
    QStringList header;
    for (int c = 0; c < grid->columnCount(); ++c) {
        QTableWidgetItem *h = grid->horizontalHeaderItem(c);
        header << (h ? h->text() : QString());
    }
    rows << header.join(QLatin1Char('\t'));
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid->columnCount(); ++c) {
            QTableWidgetItem *item = grid->item(r, c);
            cells << (item ? item->text() : QString());
        }
        rows << cells.join(QLatin1Char('\t'));
    }
    return rows.join(QLatin1Char('\r'));
}

void GridMenu::showMenu(const QPoint &pos) {
    QTableWidgetItem *item = grid_->itemAt(pos);
    // A right-click outside any cell opens no menu.
    if (!item) return;
    grid_->setCurrentItem(item);
    QMenu menu(grid_);
    // The cell text is copied now, so the action uses the text as it was when the menu opened.
    QString cell = item->text();
    menu.addAction(QStringLiteral("Copy Cell"), [cell] { QApplication::clipboard()->setText(cell); });
    menu.addAction(QStringLiteral("Copy All"), [this] { QApplication::clipboard()->setText(allText(grid_)); });
    menu.exec(grid_->viewport()->mapToGlobal(pos));
}

}  // namespace cv::client
