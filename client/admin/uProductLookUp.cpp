/*
 * A product finder window that makes a found product the label's product, and can limit the list
 * to products licensed for a facility chosen in a grid. FormActivate runs once on the first show.
 * It loads the statement tables, the search lists, the licence rows and the facility grid, and
 * fetches the label's current code. search() and the checkbox and grid handlers choose between the
 * plain search and the licensed search, each time through licensedFilterApplies(). choose() and
 * btnSelvixClick() write into clientContext().label and then close the window with accept(), while
 * btnEditClick() opens the product editor and fetches again afterwards.
 */
#include "client/admin/uProductLookUp.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>

#include "client/admin/core/product_choice.h"
#include "client/admin/core/product_search.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/qt_routines.h"
#include "client/link/dialogs/text_room.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/list_requests.h"
#include "client/link/session.h"
#include "client/model/client_context.h"
#include "client/model/label_preview_core.h"
#include "client/model/rights.h"

namespace cv::client {
namespace {

// The rights position passed to rightAllowed() to decide whether the Edit button is shown.
constexpr int kProductMaintenanceRight = 13;
constexpr int kFacilityRowsShown = 12;

QString q(const std::u16string &s) { return QString::fromStdU16String(s); }

}  // namespace

TProductLookUp::TProductLookUp(QWidget *parent) : ProductFinder(parent) {
    setWindowTitle(QStringLiteral("Find Product"));
    setFixedSize(804, 602);
    cbIntendedUse1 = new QComboBox(this);
    cbIntendedUse1->setObjectName(QStringLiteral("cbIntendedUse1"));
    cbIntendedUse1->setEditable(true);
    cbLicProdFilter = new QCheckBox(QStringLiteral("Show Only Licensed Products by Selected Facility:"), this);
    sgFacility = new QTableWidget(kFacilityRowsShown, 2, this);
    sgFacility->setHorizontalHeaderLabels({QStringLiteral("Facility World Code"), QStringLiteral("Facility Name")});
    sgFacility->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgFacility->setSelectionMode(QAbstractItemView::SingleSelection);
    sgFacility->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgFacility->verticalHeader()->hide();
    sgFacility->horizontalHeader()->setStretchLastSection(true);
    sgFacility->verticalHeader()->setDefaultSectionSize(sgFacility->fontMetrics().height() + 6);
    fitColumns(sgFacility);
    btnSelvix = new QPushButton(QStringLiteral("Selvix List"), this);
    btnEdit = new QPushButton(QStringLiteral("Edit"), this);

    auto *grid = new QGridLayout(this);
    group->setMaximumWidth(370);
    grid->addWidget(group, 0, 0, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Intended Use"), this), 0, 1);
    grid->addWidget(cbIntendedUse1, 0, 2, 1, 3);
    grid->addWidget(cbLicProdFilter, 1, 1, 1, 4);
    grid->addWidget(sgFacility, 2, 1, 2, 4);
    grid->addWidget(lbProducts, 4, 0, 1, 5);
    grid->addWidget(btnSelvix, 5, 1);
    grid->addWidget(btnEdit, 5, 2);
    grid->addWidget(btnOK, 5, 3);
    grid->addWidget(btnCancel, 5, 4);

    connect(btnSelvix, &QPushButton::clicked, this, &TProductLookUp::btnSelvixClick);
    connect(btnEdit, &QPushButton::clicked, this, &TProductLookUp::btnEditClick);
    connect(cbLicProdFilter, &QCheckBox::clicked, this, &TProductLookUp::cbLicProdFilterClick);
    connect(sgFacility, &QTableWidget::cellClicked, this, &TProductLookUp::sgFacilityClick);
    connect(cbIntendedUse1, &QComboBox::currentTextChanged, this, [] { restartIdleTimer(); });
}

void TProductLookUp::showEvent(QShowEvent *e) {
    ProductFinder::showEvent(e);
    FormActivate();
}

void TProductLookUp::FormActivate() {
    if (activated_) return;
    activated_ = true;
    LabelState &label = clientContext().label;
    // These tables are kept in tables_ and later passed to chooseFoundProduct() when a line is
    // chosen.
    tables_.qn = GetTableRows(u"QnTable", {u"QnCode"}, {u"00"}, {0});
    tables_.sn = GetTableRows(u"SnTable", {u"SnCode"}, {u"00"}, {0});
    tables_.ss = GetTableRows(u"SSTable", {u"AnCode"}, {u"00"}, {0});
    group->loadLists();
    btnEdit->setVisible(rightAllowed(gMenuSet, kProductMaintenanceRight));

    // An empty gProductCode falls back to gEnteredProductCode; when both are empty the edit is
    // left blank and nothing is fetched.
    const std::u16string &code = label.gProductCode.empty() ? label.gEnteredProductCode : label.gProductCode;
    group->edtProductCode->setText(q(code));
    if (!code.empty()) fetchByCode(true, false);

    fillIntendedUse(cbIntendedUse1);

    // Kept for every later licensed search, so licences are read once per window and not on each
    // click.
    licenseRows_ = GetTableRows(u"License", {u"FacWrldCode", u"ProdCode"}, {u"00", u"00"}, {0, 1});
    const TStringArray2D facilities = readFacilityRows();
    // No rows, an empty first cell or an "ERROR" first cell leaves the grid as the constructor
    // built it, empty.
    if (facilities.empty() || facilities[0].empty() || facilities[0][0].empty() || facilities[0][0] == u"ERROR")
        return;
    // Up to ten facilities keep the grid's twelve rows; more make one row each.
    const int count = static_cast<int>(facilities.size());
    sgFacility->setRowCount(count > 10 ? count : kFacilityRowsShown);
    for (size_t r = 0; r < facilities.size(); ++r) {
        for (int c = 0; c < 2; ++c) {
            auto *item = new QTableWidgetItem(q(productField(facilities[r], c)));
            item->setToolTip(item->text());
            sgFacility->setItem(static_cast<int>(r), c, item);
        }
        // Preselecting the label's facility lets the licensed filter apply as soon as the box is
        // ticked.
        if (facilities[r][0] == label.gFacilityCode) sgFacility->selectRow(static_cast<int>(r));
    }
}

bool TProductLookUp::licensedFilterApplies() const {
    const auto rows = sgFacility->selectionModel()->selectedRows();
    // Every part is needed by licensedProdSearch(), which reads the first selected row's code
    // without checking it. The last part requires group->firstCategoryChosen() to be false.
    return cbLicProdFilter->isChecked() && !rows.isEmpty() && sgFacility->item(rows.first().row(), 0) &&
           !sgFacility->item(rows.first().row(), 0)->text().isEmpty() && !group->firstCategoryChosen();
}

bool TProductLookUp::licensedProdSearch() {
    lbProducts->clear();
    // Precondition: licensedFilterApplies() is true; otherwise selectedRows() may be empty and
    // first() has no row to return.
    const int row = sgFacility->selectionModel()->selectedRows().first().row();
    const std::u16string world = sgFacility->item(row, 0)->text().toStdU16String();
    // The key parts come from the group's current choices, and the licence rows are narrowed to
    // the selected facility's world code.
    TStringArray2D rows = licensedSearch(keyParts(group->lists(), group->choice()), licenseRows_, world);
    const bool any = !rows.empty();
    showRows(std::move(rows));
    return any;
}

void TProductLookUp::search() {
    // Without the filter the inherited plain search runs unchanged.
    if (!licensedFilterApplies()) {
        plainSearch();
        return;
    }
    // Only a search the user asks for reports an empty licensed result; the checkbox and grid
    // handlers refresh the list without any box.
    if (!licensedProdSearch())
        showBox(this, BoxKind::kInformation, QString::fromStdU16String(std::u16string(kNoLicensedProducts)));
}

void TProductLookUp::cbLicProdFilterClick() {
    restartIdleTimer();
    if (licensedFilterApplies()) {
        licensedProdSearch();
    } else if (!cbLicProdFilter->isChecked() && !group->firstCategoryChosen()) {
        plainSearch();
    }
}

void TProductLookUp::sgFacilityClick() {
    restartIdleTimer();
    if (licensedFilterApplies()) licensedProdSearch();
}

void TProductLookUp::takeIntendedUse() {
    // Called before both choose() and the Selvix list, so whichever path picks the product uses
    // the intended use shown at that moment.
    clientContext().label.gProdDonationType =
        prodDonationTypeFor(cbIntendedUse1->currentText().toStdU16String(), clientContext().session.gDonationTypes);
}

void TProductLookUp::choose(int line) {
    LabelState &label = clientContext().label;
    takeIntendedUse();
    BoxQuestions questions(this);
    // No line chosen, or an error line, which is no product.
    if (line < 0 || !chooseFoundProduct(label, resultRows(), line, tables_, questions)) {
        showBox(this, BoxKind::kWarning, q(std::u16string(kMustSelectProduct)));
        return;
    }
    // Done only after a successful choice, just before the window closes.
    settleProdDonationType(label);
    accept();
}

void TProductLookUp::btnSelvixClick() {
    restartIdleTimer();
    takeIntendedUse();
    openDialog(QStringLiteral("TSelvix"), this);
    LabelState &label = clientContext().label;
    // After the Selvix dialog, an empty gSelvixProductCode keeps this window open with nothing
    // changed.
    if (label.gSelvixProductCode.empty()) return;
    // The code is read from the first row of gProductRec, and an empty gProductRec is read as an
    // empty row.
    label.gProductCode = productField(label.gProductRec.empty() ? TStringArray{} : label.gProductRec[0], kProdCode);
    accept();
}

void TProductLookUp::btnEditClick() {
    restartIdleTimer();
    const TStringArray2D &rows = resultRows();
    const std::vector<int> lines = selectedLines(lbProducts);
    // With no selected line, -1 is passed to chosenLine().
    const int selected = cv::client::chosenLine(lines.empty() ? -1 : lines.front(), lbProducts->count());
    // An error line hands no code to the editor.
    if (selected >= 0 && static_cast<size_t>(selected) < rows.size() &&
        isProductRow(rows[static_cast<size_t>(selected)]))
        clientContext().label.gFoundProductCode = rows[static_cast<size_t>(selected)][kProdCode];
    // The editor opens even when no product line is selected, and then gFoundProductCode keeps
    // whatever it held before.
    openDialog(QStringLiteral("TProductEdit"), this);
    // Fetches again after the editor closes, so the list reflects any save or delete made there.
    fetchByCode(false, true);
    group->edtProductCode->setFocus();
}

}  // namespace cv::client
