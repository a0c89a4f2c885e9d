/*
 * Drives the Selvix Maintenance window, where the operator builds a pick list and saves it. Lines
 * come in as single typed codes or from a search, move between the searched list and the pick
 * list, and can be reordered. The pick list lives in list_ and the search results in searched_.
 * Every change goes through those two objects first, and the list widgets are then refilled from
 * their lines(), so the widgets only show that state. The first show loads the search group and
 * the stored pick list once, and nothing is written back until Save List calls savePickList. Every
 * handler restarts the idle timer and ends with both selected/total counters current.
 */
#include "client/admin/uEditSelvix.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QStyle>

#include "client/admin/core/product_search.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/dialogs/moving_on.h"

namespace cv::client {
namespace {

// Goes through a temporary std::u16string because QString::fromStdU16String takes a
// std::u16string, not a view.
QString q(std::u16string_view s) { return QString::fromStdU16String(std::u16string(s)); }

// Several lines can be selected at once because the arrow buttons act on every selected line.
// Mouse tracking is switched on because QListWidget emits itemEntered only while tracking is on,
// and that signal feeds the tooltip below.
QListWidget *multiList(QWidget *parent, const char *name) {
    auto *list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setMouseTracking(true);
    // The line under the mouse as the hint.
    QObject::connect(list, &QListWidget::itemEntered, list,
                     [list](QListWidgetItem *item) { list->setToolTip(item->text()); });
    return list;
}

// The button shows one of the current style's standard icons instead of text; the object name is
// set so the button can be looked up by name.
QToolButton *glyphButton(QWidget *parent, QStyle::StandardPixmap glyph, const char *name) {
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(parent->style()->standardIcon(glyph));
    return b;
}

}  // namespace

// Only builds, lays out and connects the widgets; no data is read until the first show.
TEditSelvix::TEditSelvix(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Selvix Maintenance"));
    setFixedSize(800, 600);
    edtProductCode = new QLineEdit(this);
    edtProductCode->setObjectName(QStringLiteral("edtProductCode"));
    makeProductCodeEdit(edtProductCode);
    btnAdd = new QPushButton(QStringLiteral("Add"), this);
    group = new ProductSearchGroup(this, {false, false, 2});
    lbSearchedProducts = multiList(this, "lbSearchedProducts");
    lbSelvixList = multiList(this, "lbSelvixList");
    lblCounterSelected = new QLabel(this);
    lblCounterSelvixList = new QLabel(this);
    lblCounterSelected->setAlignment(Qt::AlignRight);
    lblCounterSelvixList->setAlignment(Qt::AlignRight);
    SpeedButton1 = glyphButton(this, QStyle::SP_ArrowRight, "SpeedButton1");
    SpeedButton2 = glyphButton(this, QStyle::SP_ArrowLeft, "SpeedButton2");
    SpeedButton3 = glyphButton(this, QStyle::SP_ArrowUp, "SpeedButton3");
    SpeedButton4 = glyphButton(this, QStyle::SP_ArrowDown, "SpeedButton4");
    btnSave = new QPushButton(QStringLiteral("Save List"), this);
    btnCancel = new QPushButton(QStringLiteral("Exit"), this);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Product Code "), this));
    top->addWidget(edtProductCode);
    top->addWidget(btnAdd);
    top->addStretch();
    auto *lists = new QGridLayout;
    // Each list's caption with its counter right-aligned above it.
    auto caption = [this](const char *text, QLabel *counter) {
        auto *line = new QHBoxLayout;
        line->addWidget(new QLabel(QString::fromLatin1(text), this));
        line->addWidget(counter, 1);
        return line;
    };
    lists->addLayout(caption("Searched Products", lblCounterSelected), 0, 0);
    lists->addLayout(caption("Current Selvix List", lblCounterSelvixList), 0, 2);
    // Rows 1 and 2 stretch equally and each list spans both, so the arrow pinned to the bottom of
    // row 1 and the one pinned to the top of row 2 meet at the lists' middle. Right and left sit
    // in column 1 between the lists; up and down sit in column 3 beside the pick list.
    lists->setRowStretch(1, 1);
    lists->setRowStretch(2, 1);
    lists->addWidget(lbSearchedProducts, 1, 0, 2, 1);
    lists->addWidget(SpeedButton1, 1, 1, Qt::AlignBottom);
    lists->addWidget(SpeedButton2, 2, 1, Qt::AlignTop);
    lists->addWidget(lbSelvixList, 1, 2, 2, 1);
    lists->addWidget(SpeedButton3, 1, 3, Qt::AlignBottom);
    lists->addWidget(SpeedButton4, 2, 3, Qt::AlignTop);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnSave);
    bottom->addWidget(btnCancel);
    auto *page = new QVBoxLayout(this);
    page->addLayout(top);
    page->addWidget(group);
    page->addLayout(lists, 1);
    page->addLayout(bottom);

    // A code reaching five characters hands over to moveOnWhenFull with Add as the target; a
    // shorter text only restarts the idle timer.
    connect(edtProductCode, &QLineEdit::textEdited, this, [this](const QString &text) {
        restartIdleTimer();
        if (text.size() >= 5) moveOnWhenFull(btnAdd);
    });
    connect(btnAdd, &QPushButton::clicked, this, &TEditSelvix::btnAddClick);
    connect(group->btnSearch, &QPushButton::clicked, this, &TEditSelvix::btnSearchClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &TEditSelvix::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TEditSelvix::SpeedButton2Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TEditSelvix::SpeedButton3Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &TEditSelvix::SpeedButton4Click);
    connect(btnSave, &QPushButton::clicked, this, &TEditSelvix::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        restartIdleTimer();
        reject();
    });
    // A selection change in either list rewrites both counters; for example, selecting 3 of 40
    // search results shows 3/40.
    for (QListWidget *list : {lbSearchedProducts, lbSelvixList})
        connect(list, &QListWidget::itemSelectionChanged, this, [this] {
            restartIdleTimer();
            updateCounters();
        });
}

// FormActivate runs on every show, and its own flag stops the reads after the first.
void TEditSelvix::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    FormActivate();
}

// Because of activated_, a later show does not call loadLists or readList again, so the edits held
// in list_ stay until the window is closed.
void TEditSelvix::FormActivate() {
    if (activated_) return;
    activated_ = true;
    group->loadLists();
    readList();
}

// list_ is loaded from readPickList and drawn with no line selected.
void TEditSelvix::readList() {
    list_.load(readPickList());
    showPickList();
}

// Refills the pick list from list_ and then reselects the given rows, so lines moved up or down
// stay marked at their new places. Indexes outside the refilled list are skipped.
void TEditSelvix::showPickList(const std::vector<int> &selected) {
    fillLines(lbSelvixList, list_.lines());
    for (int i : selected)
        if (i >= 0 && i < lbSelvixList->count()) lbSelvixList->item(i)->setSelected(true);
    updateCounters();
}

void TEditSelvix::showSearched() {
    fillLines(lbSearchedProducts, searched_.lines());
    updateCounters();
}

// Each counter reads selected/total for its list, for example 2/15.
void TEditSelvix::updateCounters() {
    auto counter = [](const QListWidget *list) {
        return QStringLiteral("%1/%2").arg(selectedLines(list).size()).arg(list->count());
    };
    lblCounterSelected->setText(counter(lbSearchedProducts));
    lblCounterSelvixList->setText(counter(lbSelvixList));
}

// The room check comes first, so a full list refuses even a code it already holds. A code already
// in list_ is ignored without a box. For an unknown code, the box shows field 1 of the server's
// first row, or nothing when no row came back, and the edit is cleared. A known product with an
// empty description is not added.
void TEditSelvix::btnAddClick() {
    restartIdleTimer();
    const std::u16string code = edtProductCode->text().toStdU16String();
    if (!list_.fits(1)) {
        showBox(this, BoxKind::kWarning, q(kPickListTooLong));
    } else if (!list_.holds(code)) {
        TStringArray2D rows = fetchProduct(code);
        if (rows.empty() || !isProductRow(rows[0])) {
            showBox(this, BoxKind::kInformation, q(rows.empty() ? std::u16string() : productField(rows[0], 1)));
            edtProductCode->clear();
        } else if (!productField(rows[0], kProdDescription).empty()) {
            // The new line has an empty first field, then the description and the code, the same
            // shape as the search rows built in btnSearchClick.
            list_.append({{u"", rows[0][kProdDescription], rows[0][kProdCode]}});
            fillLines(lbSelvixList, list_.lines());
        }
    }
    updateCounters();
}

// The old results are cleared before the search, so a refused search leaves the searched list
// empty. The wait cursor covers the whole step, and every branch reaches the restore.
void TEditSelvix::btnSearchClick() {
    restartIdleTimer();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    lbSearchedProducts->clear();
    searched_.set({});
    // Products already on the pick list are neither fetched nor offered.
    ProductRows found = searchProducts(buildSearchKey(group->lists(), group->choice()), list_.codes());
    // found.box holds a message about the search itself. Failing that, a first row that is not a
    // product row carries the server's message in field 1.
    if (!found.box.empty()) {
        showBox(this, BoxKind::kWarning, q(found.box));
    } else if (!found.rows.empty() && !isProductRow(found.rows[0])) {
        showBox(this, BoxKind::kWarning, q(productField(found.rows[0], 1)));
    } else {
        TStringArray2D rows;
        // Each found row is cut down to the three fields the lists use: empty, description, code.
        for (const TStringArray &r : found.rows) rows.push_back({u"", r[kProdDescription], r[kProdCode]});
        searched_.set(rows);
    }
    showSearched();
    QApplication::restoreOverrideCursor();
}

// The room check uses the number of lines selected, so with 3 selected and room for only 2,
// nothing moves, rather than part of the selection. With nothing selected, only the counters are
// refreshed.
void TEditSelvix::SpeedButton1Click() {
    restartIdleTimer();
    const std::vector<int> selected = selectedLines(lbSearchedProducts);
    if (!list_.fits(static_cast<int>(selected.size()))) {
        showBox(this, BoxKind::kWarning, q(kPickListTooLong));
        updateCounters();
        return;
    }
    if (selected.empty()) {
        updateCounters();
        return;
    }
    // takeOut removes the lines from searched_, and list_ receives them, so both lists are
    // redrawn.
    list_.append(searched_.takeOut(selected));
    showSearched();
    showPickList();
}

// Lines leaving the pick list go back through putBack; the searched list is redrawn only when
// putBack returns true, while the pick list is always redrawn.
void TEditSelvix::SpeedButton2Click() {
    restartIdleTimer();
    const std::vector<int> selected = selectedLines(lbSelvixList);
    if (selected.empty()) {
        updateCounters();
        return;
    }
    if (searched_.putBack(list_.takeOut(selected))) showSearched();
    showPickList();
}

// moveUp returns the moved lines' new indexes, which showPickList selects again, so repeated
// clicks keep moving the same lines.
void TEditSelvix::SpeedButton3Click() {
    restartIdleTimer();
    showPickList(list_.moveUp(selectedLines(lbSelvixList)));
}

// As SpeedButton3Click, but downward.
void TEditSelvix::SpeedButton4Click() {
    restartIdleTimer();
    showPickList(list_.moveDown(selectedLines(lbSelvixList)));
}

// The wait cursor is restored before any box appears. A result whose first field is ERROR shows
// field 1 as an error; any other result, an empty one included, counts as saved.
void TEditSelvix::btnSaveClick() {
    restartIdleTimer();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TStringArray result = savePickList(list_);
    QApplication::restoreOverrideCursor();
    // A failed step leaves the list as it is, so the save can be repeated.
    if (!result.empty() && result[0] == u"ERROR") {
        showBox(this, BoxKind::kError, q(productField(result, 1)));
    } else {
        showBox(this, BoxKind::kInformation, q(kPickListSaved));
    }
    updateCounters();
}

}  // namespace cv::client
