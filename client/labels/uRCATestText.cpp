/*
 * Two dialogs over the red cell antigen test-text table that readDS12Table returns. The
 * print-order dialog lists each antigen's name, other name, print order and a hidden key; dragging
 * a row moves it in the model and redraws the grid, and the separator and print/do-not-print
 * choice go to the model, which save writes. The builder shows the texts for positive, negative,
 * not tested and no information, editable in the grid or in the edits below, both routed through
 * textTyped to its model; sorting, search and clear redraw from the model. Leaving with unsaved
 * changes asks first, and closing after a store renews the label's default text.
 */
#include "client/labels/uRCATestText.h"

#include <QApplication>
#include <QDropEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/edit_ending.h"
#include "client/link/dialogs/grid_menu.h"
#include "client/link/dialogs/text_room.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/ui_services.h"
#include "client/model/client_context.h"
#include "client/model/label_preview_core.h"
#include "common/rca_test_text.h"

namespace cv::client {

namespace {

// A grid whose rows are dragged into another place; the drop reports the
// row moved and where it went.
class OrderGrid : public QTableWidget {
public:
    // moved is empty until the dialog sets it; a drop then changes nothing.
    OrderGrid(int rows, int columns, QWidget *parent) : QTableWidget(rows, columns, parent) {}
    std::function<void(int, int)> moved;

protected:
    void dropEvent(QDropEvent *event) override {
        // With whole-row single selection, the row being dragged is the current row.
        const int from = currentRow();
        int to = rowAt(event->position().toPoint().y());
        // A drop below the last row, where rowAt gives -1, counts as a move to the last row.
        if (to < 0) to = rowCount() - 1;
        // The view's own move is cancelled, so the grid changes only when moved redraws it from
        // the model.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        if (moved) moved(from, to);
    }
};

// In-place editing takes as many characters as the row's column holds: 30
// for the other name, 20 for each text.  The table would cut a longer text
// without a word, and the label would differ from what the grid shows.
class CellLimits : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        auto *edit = qobject_cast<QLineEdit *>(editor);
        // Columns for which testTextLimit gives 0 or less keep the default editor's length.
        if (edit && testTextLimit(index.column()) > 0) edit->setMaxLength(testTextLimit(index.column()));
        return editor;
    }
};

void setRow(QTableWidget *grid, int r, const TStringArray &cells) {
    // A new item is made for each given cell; columns past the array's size keep their items.
    for (int c = 0; c < static_cast<int>(cells.size()); ++c) grid->setItem(r, c, new QTableWidgetItem(qs(cells[c])));
}

bool yes(QWidget *parent, const char *text) {
    // Only Yes counts as agreement; No or closing the box counts as refusal.
    return showBox(parent, BoxKind::kWarning, QString::fromLatin1(text), BoxButtons::kYesNo) == BoxAnswer::kYes;
}

}  // namespace

// ---- TRCATestTextPrintOrderSettings ---------------------------------------------

TRCATestTextPrintOrderSettings::TRCATestTextPrintOrderSettings(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("RCATestTextPrintOrderSettings"));
    setWindowTitle(QStringLiteral("Red Cell Antigen Default Test Message Print Order and Settings"));
    auto *grid = new OrderGrid(0, 4, this);
    sgTestText = grid;
    sgTestText->setObjectName(QStringLiteral("sgTestText"));
    sgTestText->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Also Known As"),
                                           QStringLiteral("Print Order"), QString()});
    sgTestText->setColumnHidden(3, true);  // the key column stays out of sight
    sgTestText->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgTestText->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are not edited here; rows are only dragged.
    sgTestText->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgTestText->setDragEnabled(true);
    sgTestText->setAcceptDrops(true);
    sgTestText->setDragDropMode(QAbstractItemView::InternalMove);
    sgTestText->verticalHeader()->setVisible(false);
    fitColumns(sgTestText);
    new GridMenu(sgTestText, false);
    // The drop hands the move to dragRow, which also redraws the grid.
    grid->moved = [this](int from, int to) { dragRow(from, to); };
    connect(sgTestText, &QTableWidget::cellClicked, this, [] { restartIdleTimer(); });
    auto *group = new QGroupBox(QStringLiteral("Print/Do Not Print Default Test Messages"), this);
    rbPrint = new QRadioButton(QStringLiteral("Print default test messages when the Test Message field is blank for "
                                              "label print request messages PAT, PDL, PFF, and PPD."),
                               group);
    rbDoNotPrint = new QRadioButton(QStringLiteral("Do not print the default test messages when the Test Message "
                                                   "field is blank for label print request messages PAT, PDL, PFF, "
                                                   "and PPD."),
                                    group);
    auto *groupBox = new QVBoxLayout(group);
    groupBox->addWidget(rbPrint);
    groupBox->addWidget(rbDoNotPrint);
    edtSeparatorCharacters = new QLineEdit(this);
    edtSeparatorCharacters->setObjectName(QStringLiteral("edtSeparatorCharacters"));
    edtSeparatorCharacters->setMaxLength(2);
    btnSave = new QPushButton(QStringLiteral("Save"), this);
    btnReset = new QPushButton(QStringLiteral("Reset"), this);
    btnExit = new QPushButton(QStringLiteral("Exit"), this);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Separator Character(s) "), this));
    row->addWidget(edtSeparatorCharacters);
    row->addStretch();
    for (QPushButton *b : {btnSave, btnReset, btnExit}) row->addWidget(b);
    auto *box = new QVBoxLayout(this);
    box->addWidget(new QLabel(QStringLiteral("Drag and Drop to change the print order."), this));
    box->addWidget(sgTestText);
    box->addWidget(group);
    box->addLayout(row);
    resize(640, 620);

    // The model is loaded before showSettings and fill read it, and the change connections are
    // made afterwards, so this first display sends nothing back to the model.
    model.load(readDS12Table());
    showSettings();
    fill();
    for (QRadioButton *b : {rbPrint, rbDoNotPrint})
        connect(b, &QRadioButton::clicked, this, [this] {
            restartIdleTimer();
            model.setPrintsDefault(rbPrint->isChecked());
        });
    connect(edtSeparatorCharacters, &QLineEdit::textChanged, this, [this](const QString &t) {
        // showing_ is true while showSettings writes the stored separator, so that text is not
        // checked as if typed.
        if (showing_) return;
        // A refused separator shows a warning and returns focus to the edit, which keeps the
        // refused text.
        if (auto warning = model.setSeparator(us(t))) {
            showBox(this, BoxKind::kWarning, qs(*warning));
            edtSeparatorCharacters->setFocus();
        }
    });
    connect(btnSave, &QPushButton::clicked, this, &TRCATestTextPrintOrderSettings::btnSaveClick);
    connect(btnReset, &QPushButton::clicked, this, &TRCATestTextPrintOrderSettings::btnResetClick);
    connect(btnExit, &QPushButton::clicked, this, [this] {
        restartIdleTimer();
        accept();
    });
}

void TRCATestTextPrintOrderSettings::showSettings() {
    showing_ = true;
    edtSeparatorCharacters->setText(qs(model.separatorShown()));
    (model.printsDefault() ? rbPrint : rbDoNotPrint)->setChecked(true);
    showing_ = false;
}

void TRCATestTextPrintOrderSettings::fill() {
    const TStringArray2D &rows = model.rows();
    sgTestText->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        setRow(sgTestText, r, {rows[r][kDS12Name], rows[r][kDS12AKA], rows[r][kDS12PrintOrder], rows[r][kDS12Order]});
}

void TRCATestTextPrintOrderSettings::dragRow(int from, int to) {
    // Dragging row 4 onto row 1 moves it in the model, fill redraws, and selecting row 1 keeps the
    // moved row highlighted.
    model.moveRow(from, to);
    fill();
    sgTestText->selectRow(to);
}

void TRCATestTextPrintOrderSettings::btnSaveClick() {
    restartIdleTimer();
    // A refused separator stays in the edit; saving would store the one
    // before it while the edit shows another.
    if (auto warning = model.setSeparator(us(edtSeparatorCharacters->text()))) {
        showBox(this, BoxKind::kWarning, qs(*warning));
        edtSeparatorCharacters->setFocus();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The wait cursor is held while saving. The print choice is read again from the button and
    // passed with the label state.
    const std::u16string error = model.save(rbPrint->isChecked(), clientContext().label);
    QApplication::restoreOverrideCursor();
    if (!error.empty()) errorBox(this, qs(error));
}

void TRCATestTextPrintOrderSettings::btnResetClick() {
    restartIdleTimer();
    // Reset asks only when there are changes; with none it does nothing.
    if (!model.changed() ||
        !yes(this, "If you continue with the reset your current changes will be lost. Would you like to continue?"))
        return;
    // After the reset, the settings and the grid are both redrawn from the model.
    model.reset();
    showSettings();
    fill();
}

// ---- TRCATestTextBuilder --------------------------------------------------------

TRCATestTextBuilder::TRCATestTextBuilder(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("RCATestTextBuilder"));
    setWindowTitle(QStringLiteral("Red Cell Antigen Default Test Message Maintenance"));
    sgTestText = new QTableWidget(0, kTcCount, this);
    sgTestText->setObjectName(QStringLiteral("sgTestText"));
    sgTestText->setHorizontalHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Also Known As"), QStringLiteral("Text if Positive"),
         QStringLiteral("Text if Negative"), QStringLiteral("Text if Not Tested"),
         QStringLiteral("Text if No Information"), QStringLiteral("Print Order"), QStringLiteral("DS12 Order")});
    // Headers can be dragged into another order, but cells are still addressed by logical column,
    // so the kTc constants stay valid.
    sgTestText->horizontalHeader()->setSectionsMovable(true);
    sgTestText->verticalHeader()->setVisible(false);
    sgTestText->setItemDelegate(new CellLimits(sgTestText));
    fitColumns(sgTestText);
    new GridMenu(sgTestText, false);
    auto *sortBox = new QGroupBox(QStringLiteral("Sort"), this);
    rbAlphabetical = new QRadioButton(QStringLiteral("Alphabetical"), sortBox);
    rbPrintOrder = new QRadioButton(QStringLiteral("Print Order"), sortBox);
    rbDS12 = new QRadioButton(QStringLiteral("Data Structure 12"), sortBox);
    // Data Structure 12 is the sort shown as chosen when the dialog opens.
    rbDS12->setChecked(true);
    auto *sortRow = new QHBoxLayout(sortBox);
    for (QRadioButton *b : {rbAlphabetical, rbPrintOrder, rbDS12}) sortRow->addWidget(b);
    auto *bxSearch = new QGroupBox(QStringLiteral("Search"), this);
    edtSearch = new QLineEdit(bxSearch);
    edtSearch->setMaxLength(30);
    btnSearch = new QPushButton(QStringLiteral("Search"), bxSearch);
    Button1 = new QPushButton(QStringLiteral("Clear"), bxSearch);
    auto *searchRow = new QHBoxLayout(bxSearch);
    searchRow->addWidget(edtSearch);
    searchRow->addWidget(btnSearch);
    searchRow->addWidget(Button1);
    auto *form = new QFormLayout;
    auto edit = [this, form](const char *label, int length) {
        auto *e = new QLineEdit(this);
        e->setMaxLength(length);
        form->addRow(QString::fromLatin1(label), e);
        return e;
    };
    edtName = edit("Name", 40);
    // The name is shown in the edit but cannot be changed there.
    edtName->setReadOnly(true);
    // Each edit takes the same limit that CellLimits applies to its grid column, so both ways of
    // editing accept the same texts.
    edtAlsoKnownAs = edit("Also Kown As", testTextLimit(kTcAKA));
    edtPositive = edit("Text if Positive", testTextLimit(kTcPos));
    edtNegative = edit("Text if Negative", testTextLimit(kTcNeg));
    edtNT = edit("Text if Not Tested", testTextLimit(kTcNT));
    edtNI = edit("Text if No Information", testTextLimit(kTcNI));
    btnChangeOrder = new QPushButton(QStringLiteral("Change Print Order and Settings"), this);
    btnSave = new QPushButton(QStringLiteral("&Save"), this);
    btnExit = new QPushButton(QStringLiteral("Exit"), this);
    btnExit->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnChangeOrder);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnExit);
    auto *side = new QHBoxLayout;
    side->addLayout(form);
    auto *right = new QVBoxLayout;
    right->addWidget(sortBox);
    right->addWidget(bxSearch);
    side->addLayout(right);
    auto *box = new QVBoxLayout(this);
    box->addWidget(sgTestText);
    box->addLayout(side);
    box->addLayout(buttons);
    resize(900, 640);

    model.load(readDS12Table());
    fill();
    // Connections are made after the first fill, so loading the table does not pass through
    // textTyped.
    connectControls();
}

void TRCATestTextBuilder::connectControls() {
    // kTcAKA to kTcNI are treated as one range of adjacent columns, the ones editOf maps to edits.
    for (int c = kTcAKA; c <= kTcNI; ++c)
        connect(editOf(c), &QLineEdit::textEdited, this, [this, c](const QString &t) { textTyped(c, t); });
    connect(sgTestText, &QTableWidget::cellChanged, this, [this](int r, int c) {
        // Changes made while filling_ is set come from this code. Only the current row's changes
        // are typing, since textTyped writes to currentRow.
        if (filling_ || r != sgTestText->currentRow()) return;
        textTyped(c, sgTestText->item(r, c)->text());
    });
    connect(sgTestText, &QTableWidget::cellClicked, this, [this](int r) {
        restartIdleTimer();
        selectRow(r);
    });
    // Each sort button sorts the model and redraws the grid, which also empties the edits.
    for (auto [b, order] : {std::pair{rbAlphabetical, TextSort::kAlphabetical}, {rbPrintOrder, TextSort::kPrintOrder},
                            {rbDS12, TextSort::kDS12}})
        connect(b, &QRadioButton::clicked, this, [this, order] {
            restartIdleTimer();
            model.sort(order);
            fill();
        });
    connect(btnSearch, &QPushButton::clicked, this, &TRCATestTextBuilder::btnSearchClick);
    // Enter in the search edit searches like the button.
    connect(edtSearch, &QLineEdit::returnPressed, this, &TRCATestTextBuilder::btnSearchClick);
    connect(Button1, &QPushButton::clicked, this, &TRCATestTextBuilder::btnClearClick);
    connect(btnSave, &QPushButton::clicked, this, &TRCATestTextBuilder::btnSaveClick);
    connect(btnChangeOrder, &QPushButton::clicked, this, &TRCATestTextBuilder::btnChangeOrderClick);
    // Exit goes through reject, as Escape and the window's close box do, so each way out asks
    // about unsaved changes.
    connect(btnExit, &QPushButton::clicked, this, &TRCATestTextBuilder::reject);
}

QLineEdit *TRCATestTextBuilder::editOf(int column) const {
    switch (column) {
        case kTcAKA: return edtAlsoKnownAs;
        case kTcPos: return edtPositive;
        case kTcNeg: return edtNegative;
        case kTcNT: return edtNT;
        case kTcNI: return edtNI;
        // Columns without an edit give nullptr; the callers here pass only kTcAKA to kTcNI.
        default: return nullptr;
    }
}

void TRCATestTextBuilder::fill() {
    // filling_ keeps cellChanged from treating the redraw as typing.
    filling_ = true;
    const TStringArray2D &rows = model.rows();
    sgTestText->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        setRow(sgTestText, r, TestTextModel::gridRow(rows[r]));
        for (int c = 0; c < kTcCount; ++c) {
            QTableWidgetItem *item = sgTestText->item(r, c);
            // A cell the model marks not editable loses its editable flag, matching the read-only
            // edit that selectRow gives it.
            if (!TestTextModel::editable(rows[r], c)) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        }
    }
    filling_ = false;
    // After a redraw, no row's texts are shown in the edits.
    emptyEdits();
}

void TRCATestTextBuilder::emptyEdits() {
    edtName->clear();
    for (int c = kTcAKA; c <= kTcNI; ++c) editOf(c)->clear();
}

void TRCATestTextBuilder::selectRow(int row) {
    emptyEdits();
    // A row out of range, such as -1 when none is current, leaves the edits empty.
    if (row < 0 || row >= static_cast<int>(model.rows().size())) return;
    // The current column is kept, or column 0 when there is none.
    sgTestText->setCurrentCell(row, sgTestText->currentColumn() < 0 ? 0 : sgTestText->currentColumn());
    const TStringArray cells = TestTextModel::gridRow(model.rows()[row]);
    edtName->setText(qs(cells[kTcName]));
    for (int c = kTcAKA; c <= kTcNI; ++c) {
        const bool offered = TestTextModel::editable(model.rows()[row], c);
        editOf(c)->setReadOnly(!offered);
        // An edit for a text that is not offered is read-only and stays empty.
        if (offered) editOf(c)->setText(qs(cells[c]));
    }
}

void TRCATestTextBuilder::textTyped(int column, const QString &text) {
    restartIdleTimer();
    const int row = sgTestText->currentRow();
    std::u16string error;
    // With no current row, or a text the model refuses, any error is shown and the edit and cell
    // are set back to the stored text.
    if (row < 0 || !model.setText(row, column, us(text), &error)) {
        if (!error.empty()) errorBox(this, qs(error));
        selectRow(row);  // the stored text again, in the edit and the cell
        filling_ = true;
        // Done under filling_, so rewriting the cells does not come back through cellChanged.
        if (row >= 0) setRow(sgTestText, row, TestTextModel::gridRow(model.rows()[row]));
        filling_ = false;
        return;
    }
    filling_ = true;
    // The accepted text is copied to both the cell and the edit. The edit is written only when it
    // differs, so typing in it keeps its caret.
    sgTestText->item(row, column)->setText(text);
    if (editOf(column)->text() != text) editOf(column)->setText(text);
    filling_ = false;
}

// Goes on without asking when nothing has changed.
bool TRCATestTextBuilder::askLoses(const char *text) { return !model.changed() || yes(this, text); }

void TRCATestTextBuilder::btnSearchClick() {
    restartIdleTimer();
    // The edits are emptied before asking, even when the operator then declines.
    emptyEdits();
    if (!askLoses("If you continue with the new search your current changes will be lost. Would you like to "
                  "continue with the search?"))
        return;
    // A search that finds nothing says so in a box; the grid is redrawn in either case.
    if (!model.search(us(edtSearch->text()))) showBox(this, BoxKind::kInformation, QStringLiteral("No results found."));
    fill();
    sgTestText->setFocus();
}

void TRCATestTextBuilder::btnClearClick() {
    restartIdleTimer();
    emptyEdits();
    if (!askLoses("If you continue with clearing the search your current changes will be lost. Would you like to "
                  "continue with the search?"))
        return;
    edtSearch->clear();
    model.clear();
    fill();
    edtSearch->setFocus();
}

void TRCATestTextBuilder::btnSaveClick() {
    restartIdleTimer();
    // An edit still open is ended first; if that fails, nothing is saved.
    if (!endEditing(this)) return;
    // stored_ records a successful write, so that reject renews the label's default text.
    if (std::u16string error = model.save(); !error.empty()) errorBox(this, qs(error));
    else stored_ = true;
}

void TRCATestTextBuilder::btnChangeOrderClick() {
    restartIdleTimer();
    if (!askLoses("If you continue without saving, your current changes will be lost. Would you like to continue?"))
        return;
    // Runs the print-order dialog, then reloads the table it may have saved and redraws the grid.
    openDialog(QStringLiteral("TRCATestTextPrintOrderSettings"), this);
    stored_ = true;  // the separator or the print order may have changed
    model.load(readDS12Table());
    fill();
}

void TRCATestTextBuilder::reject() {
    restartIdleTimer();
    if (!askLoses("If you continue with exiting the screen, your current changes will be lost. Would you like to "
                  "continue?"))
        return;
    // The dialog closes only after agreement; declining keeps it open with its changes.
    QDialog::reject();
    // The label's default text follows the stored texts at once.
    if (stored_) renewDefaultTestText(clientContext().label, readDS12DefaultText);
}

}  // namespace cv::client
