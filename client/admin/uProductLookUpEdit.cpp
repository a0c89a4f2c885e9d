/*
 * The product editor's own search window. It loads the search lists once on first show, and
 * choosing a product line only stores its code in gFoundProductCode and closes the window.
 */
#include "client/admin/uProductLookUpEdit.h"

#include <QGridLayout>

#include "client/admin/core/product_search.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/ui_services.h"
#include "client/model/client_context.h"

namespace cv::client {

TProductLookUpEdit::TProductLookUpEdit(QWidget *parent) : ProductFinder(parent) {
    setWindowTitle(QStringLiteral("Product Look Up"));
    setFixedSize(804, 577);
    auto *grid = new QGridLayout(this);
    grid->addWidget(group, 0, 0);
    grid->addWidget(lbProducts, 0, 1, 1, 2);
    grid->addWidget(btnOK, 1, 1);
    grid->addWidget(btnCancel, 1, 2);
}

void TProductLookUpEdit::showEvent(QShowEvent *e) {
    ProductFinder::showEvent(e);
    FormActivate();
}

void TProductLookUpEdit::FormActivate() {
    if (activated_) return;
    activated_ = true;
    group->loadLists();
    group->cbProductCategory->setFocus();
}

void TProductLookUpEdit::choose(int line) {
    const TStringArray2D &rows = resultRows();
    // A negative line, a line past the results, or an error line that isn't a product all give the
    // same warning and leave the window open.
    if (line < 0 || static_cast<size_t>(line) >= rows.size() || !isProductRow(rows[static_cast<size_t>(line)])) {
        showBox(this, BoxKind::kWarning, QString::fromStdU16String(std::u16string(kMustSelectProduct)));
        return;
    }
    // Nothing else in the label changes; the editor reads this code when the window closes.
    clientContext().label.gFoundProductCode = rows[static_cast<size_t>(line)][kProdCode];
    accept();
}

}  // namespace cv::client
