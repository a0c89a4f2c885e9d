/*
 * Base dialog of the product finders: a search group, a product list and the rows_ behind it.
 * Typing the fifth code character moves the focus to the list. Leaving the code edit, other than
 * to a box or another window, runs fetchByCode. That either shows the record on the list and on
 * the search group, or keeps the error row and shows its text. Search runs the virtual search,
 * which is plain by default, and OK and a double click hand a line to the derived class's choose.
 */
#include "client/admin/product_finder.h"

#include <QApplication>
#include <QFocusEvent>

#include "client/admin/core/product_choice.h"
#include "client/admin/core/product_search.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/dialogs/moving_on.h"

namespace cv::client {

ProductFinder::ProductFinder(QWidget *parent) : QDialog(parent) {
    group = new ProductSearchGroup(this, {});
    lbProducts = new QListWidget(this);
    lbProducts->setObjectName(QStringLiteral("lbProducts"));
    lbProducts->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    // OK is the default button.
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    // The filter below watches the focus leaving the code edit.
    group->edtProductCode->installEventFilter(this);
    // At five characters the list takes the focus, which fetches the code.
    connect(group->edtProductCode, &QLineEdit::textEdited, this, [this](const QString &text) {
        restartIdleTimer();
        // Five is the code edit's maximum length, set by makeProductCodeEdit.
        if (text.size() >= 5) moveOnWhenFull(lbProducts);
    });
    connect(group->btnSearch, &QPushButton::clicked, this, &ProductFinder::btnSearchClick);
    connect(group->btnClear, &QPushButton::clicked, this, &ProductFinder::btnClearClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnOK, &QPushButton::clicked, this, &ProductFinder::btnOKClick);
    connect(lbProducts, &QListWidget::itemDoubleClicked, this, &ProductFinder::lbProductsDblClick);
}

bool ProductFinder::eventFilter(QObject *watched, QEvent *event) {
    if (watched == group->edtProductCode && event->type() == QEvent::FocusOut) {
        // A box or another window taking the focus is no leaving.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // A Tab or a click fetches without an error for an empty code and puts the focus back
        // after an error.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            restartIdleTimer();
            fetchByCode(false, true);
        }
    }
    // The event is never consumed; the base filter still runs.
    return QDialog::eventFilter(watched, event);
}

void ProductFinder::showRows(TStringArray2D rows) {
    rows_ = std::move(rows);
    // rows_ is set first, and the list lines are made from it.
    fillLines(lbProducts, productLines(rows_));
}

void ProductFinder::fetchByCode(bool showEmptyError, bool focusBackOnError) {
    const QString code = group->edtProductCode->text();
    // Passing through an empty code edit keeps what the list shows: such a
    // fetch could only fail, and silently.
    if (code.isEmpty() && !showEmptyError) return;
    // The list is emptied before the fetch, so after a failure it shows no line.
    lbProducts->clear();
    TStringArray2D rows = fetchProduct(code.toStdU16String());
    // No row, or a first row that is no product record, is a failure.
    if (rows.empty() || !isProductRow(rows[0])) {
        // The error stays behind the list but is no line of it.
        rows_ = rows;
        if (showEmptyError || !code.isEmpty()) {
            // The box shows field 1 of the error row; with no rows at all its text is empty.
            const std::u16string text = rows.empty() ? std::u16string() : productField(rows[0], 1);
            showBox(this, BoxKind::kInformation, QString::fromStdU16String(text));
            if (focusBackOnError) group->edtProductCode->setFocus();
        }
        return;
    }
    // The record's search key sets the group's lists and check boxes.
    group->showKey(productField(rows[0], kProdSearchKey));
    showRows(std::move(rows));
}

void ProductFinder::plainSearch() {
    lbProducts->clear();
    rows_.clear();
    // The search takes the group's loaded lists, its current choice and whether a first category
    // is chosen.
    ProductRows found = cv::client::plainSearch(group->lists(), group->choice(), group->firstCategoryChosen());
    // A box text means no rows: the list and rows_ stay empty.
    if (!found.box.empty()) {
        showBox(this, BoxKind::kInformation, QString::fromStdU16String(found.box));
        return;
    }
    showRows(std::move(found.rows));
}

void ProductFinder::btnSearchClick() {
    restartIdleTimer();
    // The wait cursor covers the virtual search, plain or licensed.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    search();
    QApplication::restoreOverrideCursor();
}

void ProductFinder::btnClearClick() {
    restartIdleTimer();
    lbProducts->clear();
    rows_.clear();
    group->edtProductCode->clear();
    group->resetChoices();
}

int ProductFinder::chosenLine() {
    const std::vector<int> selected = selectedLines(lbProducts);
    // The core chosenLine picks from the first selected line (-1 for none) and the line count.
    const int line = cv::client::chosenLine(selected.empty() ? -1 : selected.front(), lbProducts->count());
    // A picked line is shown selected.
    if (line >= 0) lbProducts->item(line)->setSelected(true);
    return line;
}

void ProductFinder::btnOKClick() {
    restartIdleTimer();
    choose(chosenLine());
}

void ProductFinder::lbProductsDblClick() {
    restartIdleTimer();
    QListWidgetItem *item = lbProducts->currentItem();
    // A double click chooses the current row only while it is selected.
    if (item && item->isSelected()) choose(lbProducts->currentRow());
}

}  // namespace cv::client
