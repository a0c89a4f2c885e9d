/*
 * Runs the Licensed Products by Facility window. The operator picks a facility in the grid, sees
 * its licensed products, and adds or removes licences by code or from a product search. The
 * licence table is read into licences_ on the first show and again after each change, and
 * licensedCodes takes from it the codes for the world code shown. The search key is kept in key_,
 * so choosing another facility or changing licences reruns the same search with that facility's
 * licensed codes left out. Every add and delete goes through addLicence or deleteLicence and ends
 * in reread.
 */
#include "client/admin/uLicensedProducts.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>

#include "client/admin/core/facilities.h"
#include "client/admin/core/licences.h"
#include "client/admin/core/product_search.h"
#include "client/admin/facility_grid.h"
#include "client/admin/form_widgets.h"
#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/list_requests.h"
#include "client/model/label_preview_core.h"
#include "client/link/dialogs/moving_on.h"

namespace cv::client {
namespace {

constexpr int kLicenceGridRows = 11;

// The lists allow several lines to be selected at once and keep themselves sorted, whatever order
// the rows arrive in.
QListWidget *productList(QWidget *parent, const char *name) {
    auto *list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSortingEnabled(true);
    return list;
}

// The product codes (first five characters) of the selected lines.
TStringArray selectedCodes(const QListWidget *list) {
    TStringArray codes;
    // left(5) keeps the first five characters of each line, so a line reading 12345 Aspirin gives
    // 12345.
    for (const QListWidgetItem *item : list->selectedItems()) codes.push_back(us(item->text().left(5)));
    return codes;
}

}  // namespace

TlicensedProducts::TlicensedProducts(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("licensedProducts"));
    setWindowTitle(QStringLiteral("Licensed Products by Facility"));
    resize(1000, 720);
    sgFacility = facilityGrid(this, "sgFacility");
    edtWorldCode = namedEdit(this, "edtWorldCode", 5);
    // Read-only: the world code is set only by clicking a grid row.
    edtWorldCode->setReadOnly(true);
    group = new ProductSearchGroup(this, {false, false, 2});
    group->setTitle(QStringLiteral("Product Code Search"));
    lbMatched = productList(this, "lbMatched");
    lbLicensed = productList(this, "lbLicensed");
    edtProductCode = namedEdit(this, "edtProductCode", 5);
    makeProductCodeEdit(edtProductCode);
    btnAddCode = namedButton(this, "btnAddCode", QStringLiteral("Add"));
    btnAddMatched = namedButton(this, "btnAddMatched", QStringLiteral("Add"));
    btnDelete = namedButton(this, "btnDelete", QStringLiteral("Delete"));
    btnExit = namedButton(this, "btnExit", QStringLiteral("Exit"));

    auto *world = new QHBoxLayout;
    world->addWidget(new QLabel(QStringLiteral("Facility World Code"), this));
    world->addWidget(edtWorldCode);
    world->addStretch();
    auto *lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("Matched Products"), this), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("Licensed Products"), this), 0, 1);
    lists->addWidget(lbMatched, 1, 0);
    lists->addWidget(lbLicensed, 1, 1);
    lists->addWidget(btnAddMatched, 2, 0, Qt::AlignLeft);
    auto *code = new QHBoxLayout;
    code->addWidget(new QLabel(QStringLiteral("Product Code "), this));
    code->addWidget(edtProductCode);
    code->addWidget(btnAddCode);
    code->addStretch();
    code->addWidget(btnDelete);
    lists->addLayout(code, 2, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnExit);
    auto *page = new QVBoxLayout(this);
    page->addWidget(sgFacility, 1);
    page->addLayout(world);
    page->addWidget(group);
    page->addLayout(lists, 1);
    page->addLayout(bottom);

    connect(sgFacility, &QTableWidget::cellClicked, this, [this](int row, int) {
        restartIdleTimer();
        chooseFacility(row);
    });
    connect(edtProductCode, &QLineEdit::textEdited, this, [this](const QString &text) {
        restartIdleTimer();
        if (text.size() >= 5) moveOnWhenFull(btnAddCode);
    });
    connect(group->btnSearch, &QPushButton::clicked, this, &TlicensedProducts::btnSearchClick);
    connect(btnAddCode, &QPushButton::clicked, this, &TlicensedProducts::btnAddCodeClick);
    connect(btnAddMatched, &QPushButton::clicked, this, &TlicensedProducts::btnAddMatchedClick);
    connect(btnDelete, &QPushButton::clicked, this, &TlicensedProducts::btnDeleteClick);
    connect(btnExit, &QPushButton::clicked, this, [this] {
        restartIdleTimer();
        // Exit forgets the search key, so if the window is shown again, clicking a facility runs
        // no search until Search is pressed.
        key_.clear();
        reject();
    });
}

void TlicensedProducts::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    FormActivate();
}

// Facilities, the group's lists and all licences are read on the first show only. The grid
// selection is cleared, so no row looks chosen while the world code is still empty.
void TlicensedProducts::FormActivate() {
    if (activated_) return;
    activated_ = true;
    const TStringArray2D rows = readFacilityRows();
    fillFacilityGrid(sgFacility, rows, kLicenceGridRows);
    if (const std::u16string error = facilityReadError(rows); !error.empty()) showBox(this, BoxKind::kError, qs(error));
    sgFacility->clearSelection();
    group->loadLists();
    licences_ = readLicences();
}

void TlicensedProducts::chooseFacility(int row) {
    edtWorldCode->setText(facilityCell(sgFacility, row, 0));
    showFacility();
    sgFacility->setFocus();
}

// With no licensed codes, the list is just cleared. Otherwise each code becomes a one-field row
// for GetProductInfoList, and a first row starting with ERROR shows field 1 while the list keeps
// its old lines. The matched list is then searched again for this facility.
void TlicensedProducts::showFacility() {
    const TStringArray codes = licensedCodes(licences_, us(edtWorldCode->text()));
    if (codes.empty()) {
        lbLicensed->clear();
    } else {
        TStringArray2D asked;
        for (const auto &c : codes) asked.push_back({c});
        const TStringArray2D rows = GetProductInfoList(asked);
        if (!rows.empty() && !rows[0].empty() && rows[0][0] == u"ERROR") {
            showBox(this, BoxKind::kWarning, qs(productField(rows[0], 1)));
        } else {
            fillLines(lbLicensed, productLines(rows));
        }
    }
    runSearch();
}

void TlicensedProducts::btnSearchClick() {
    restartIdleTimer();
    // While the group's first category is chosen, the search is refused, and the old results and
    // key stay.
    if (group->firstCategoryChosen()) {
        showBox(this, BoxKind::kInformation, qs(kSelectCategory));
        return;
    }
    lbMatched->clear();
    key_ = buildSearchKey(group->lists(), group->choice());
    runSearch();
}

void TlicensedProducts::runSearch() {
    // Before the first Search, key_ is empty, so choosing a facility runs no search.
    if (key_.empty()) return;
    // A product the chosen facility is licensed for is never offered.
    const ProductRows found = searchProducts(key_, licensedCodes(licences_, us(edtWorldCode->text())));
    if (!found.box.empty()) {
        showBox(this, BoxKind::kWarning, qs(found.box));
    } else if (!found.rows.empty() && !isProductRow(found.rows[0])) {
        showBox(this, BoxKind::kWarning, qs(productField(found.rows[0], 1)));
    } else {
        fillLines(lbMatched, productLines(found.rows));
    }
}

// Licences are read again after every change so that both lists follow the server's table.
void TlicensedProducts::reread() {
    licences_ = readLicences();
    showFacility();
}

void TlicensedProducts::btnAddCodeClick() {
    restartIdleTimer();
    const std::u16string code = us(edtProductCode->text());
    // The product is asked for first: an unknown code is refused with the server's text.
    const TStringArray2D product = fetchProduct(code);
    // fetchProduct has already run, even for an empty code; its result is used only once a
    // facility and a code are present.
    if (edtWorldCode->text().isEmpty()) {
        showBox(this, BoxKind::kWarning, qs(kSelectFacilityFirst));
        edtProductCode->setFocus();
        return;
    }
    if (code.empty()) {
        showBox(this, BoxKind::kWarning, qs(kEnterProductCode));
        edtProductCode->setFocus();
        return;
    }
    if (product.empty() || !isProductRow(product[0])) {
        showBox(this, BoxKind::kError, qs(product.empty() ? std::u16string() : productField(product[0], 1)));
        return;
    }
    // An add error is shown, but the lists are reread either way.
    if (const std::u16string error = addLicence(us(edtWorldCode->text()), code); !error.empty())
        showBox(this, BoxKind::kError, qs(error));
    reread();
}

// One addLicence call per selected code; a failing code shows its own box and the remaining codes
// are still tried.
void TlicensedProducts::btnAddMatchedClick() {
    restartIdleTimer();
    if (edtWorldCode->text().isEmpty()) {
        showBox(this, BoxKind::kWarning, qs(kSelectFacility));
        return;
    }
    const TStringArray codes = selectedCodes(lbMatched);
    if (codes.empty()) {
        showBox(this, BoxKind::kWarning, qs(kSelectProductCap));
        return;
    }
    for (const auto &c : codes)
        if (const std::u16string error = addLicence(us(edtWorldCode->text()), c); !error.empty())
            showBox(this, BoxKind::kError, qs(error));
    reread();
}

// Deletes the selected licensed lines without asking. With none selected, nothing is deleted, but
// the lists are still reread.
void TlicensedProducts::btnDeleteClick() {
    restartIdleTimer();
    if (edtWorldCode->text().isEmpty()) {
        showBox(this, BoxKind::kWarning, qs(kSelectFacilityFirst));
        return;
    }
    for (const auto &c : selectedCodes(lbLicensed))
        if (const std::u16string error = deleteLicence(us(edtWorldCode->text()), c); !error.empty())
            showBox(this, BoxKind::kError, qs(error));
    reread();
}

}  // namespace cv::client
