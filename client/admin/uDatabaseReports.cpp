/*
 * Shows the database reports dialog. A list picks the table, and each pick resets the range edits
 * and shows only the controls that table needs. Searches go through the reader into tables_, which
 * also holds the opening tables read by FormShow. tell turns a search outcome into either a
 * refilled data grid or a message box. The licensed search takes the stored texts of the selected
 * facility row. Print builds the report from the current list and tables_, refuses when there are
 * no rows, and keeps the result of runReport in lastReport_.
 */
#include "client/admin/uDatabaseReports.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "client/admin/core/log_reports.h"  // kNothingToPrint
#include "client/admin/form_widgets.h"
#include "client/admin/qt_text.h"
#include "client/admin/report_output.h"
#include "client/link/dialogs/grid_menu.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/dialogs/moving_on.h"

namespace cv::client {

namespace {

// A cell's text as read ("|" where the grid shows a line break).
constexpr int kStoredText = Qt::UserRole + 1;

// The cells are cleared, and the grid keeps at least least rows. For example, 3 rows with least 20
// give 20 grid rows, the last 17 empty. Cells beyond the column count are dropped. Each item shows
// "|" as a line break and keeps the unchanged text under kStoredText for the facility search.
void fill(QTableWidget *g, const TStringArray2D &rows, int least) {
    g->clearContents();
    g->setRowCount(std::max<int>(least, static_cast<int>(rows.size())));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size() && static_cast<int>(c) < g->columnCount(); ++c) {
            const QString text = qtext(rows[r][c]);
            auto *item = new QTableWidgetItem(QString(text).replace(QLatin1Char('|'), QLatin1Char('\n')));
            item->setData(kStoredText, text);
            g->setItem(static_cast<int>(r), static_cast<int>(c), item);
        }
}

// An auto-exclusive radio button cannot be unchecked directly, so exclusivity is switched off just
// for the change.
void uncheck(QRadioButton *b) {
    b->setAutoExclusive(false);
    b->setChecked(false);
    b->setAutoExclusive(true);
}

// The cursor is restored when this goes out of scope, so every early return in the searches
// restores it as well.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

QLineEdit *codeEdit() {
    auto *e = new QLineEdit;
    // The length cap matches the full length at which rangeEdited moves the focus on.
    e->setMaxLength(static_cast<int>(kRangeCodeLength));
    return e;
}

}  // namespace

TDatabaseReports::TDatabaseReports(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Database Reports"));
    cbDatabaseList = new QComboBox;
    for (auto name : kDatabaseListNames) cbDatabaseList->addItem(qtext(name));

    rbAll = new QRadioButton(QStringLiteral("All Codes"));
    rbRange = new QRadioButton(QStringLiteral("Range of Codes"));
    edtStart1 = codeEdit(), edtEnd1 = codeEdit(), edtStart2 = codeEdit(), edtEnd2 = codeEdit();
    btnSearch1 = new QPushButton(QStringLiteral("Search"));
    btnSearch2 = new QPushButton(QStringLiteral("Search"));
    // The top widgets run across row 0, the start and end edits take rows 1 and 2, and Search sits
    // in row 3. The second box gets no radio buttons.
    auto rangeBox = [](const QString &title, std::initializer_list<QWidget *> top, QLineEdit *start, QLineEdit *end,
                       QPushButton *search) {
        auto *box = new QGroupBox(title);
        auto *g = new QGridLayout(box);
        int col = 0;
        for (QWidget *w : top) g->addWidget(w, 0, col++);
        g->addWidget(new QLabel(QStringLiteral("Starting Code:")), 1, 0);
        g->addWidget(start, 1, 1);
        g->addWidget(new QLabel(QStringLiteral("Ending Code:")), 2, 0);
        g->addWidget(end, 2, 1);
        g->addWidget(search, 3, 1);
        return box;
    };
    GroupBox1 = rangeBox(QStringLiteral("Reporting Range"), {rbAll, rbRange}, edtStart1, edtEnd1, btnSearch1);
    GroupBox2 = rangeBox(QStringLiteral("Reporting Range"), {}, edtStart2, edtEnd2, btnSearch2);

    lblSelectFacility = new QLabel(QStringLiteral("Select a Facility"));
    sgFacility = reportGrid(kFacilityRows, 2);
    sgFacility->setHorizontalHeaderLabels({QStringLiteral("Facility World Code"), QStringLiteral("Facility Name")});
    sgFacility->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgFacility->setSelectionMode(QAbstractItemView::SingleSelection);
    new GridMenu(sgFacility, false);
    sgData = reportGrid(kDataRows, 2);
    new GridMenu(sgData);

    btnPrint = new QPushButton(QStringLiteral("Print"));
    btnExit = new QPushButton(QStringLiteral("Exit"));

    layOut();

    connect(cbDatabaseList, &QComboBox::currentIndexChanged, this, &TDatabaseReports::cbDatabaseListChange);
    connect(rbAll, &QRadioButton::clicked, this, &TDatabaseReports::rbAllClick);
    connect(rbRange, &QRadioButton::clicked, this, &TDatabaseReports::rbRangeClick);
    connect(btnSearch1, &QPushButton::clicked, this, &TDatabaseReports::btnSearch1Click);
    connect(btnSearch2, &QPushButton::clicked, this, &TDatabaseReports::btnSearch2Click);
    connect(btnPrint, &QPushButton::clicked, this, &TDatabaseReports::btnPrintClick);
    connect(btnExit, &QPushButton::clicked, this, [this] {
        restartIdleTimer();
        close();
    });
    connect(sgFacility, &QTableWidget::itemSelectionChanged, this, &TDatabaseReports::sgFacilitySelect);
    connect(sgData, &QTableWidget::cellClicked, this, [] { restartIdleTimer(); });
    connect(edtStart1, &QLineEdit::textEdited, this, [this] { rangeEdited(edtStart1, edtEnd1); });
    // When All Codes has disabled Search, a full end code moves the focus to Print instead.
    connect(edtEnd1, &QLineEdit::textEdited, this,
            [this] { rangeEdited(edtEnd1, btnSearch1->isEnabled() ? btnSearch1 : btnPrint); });
    connect(edtStart2, &QLineEdit::textEdited, this, [this] { rangeEdited(edtStart2, edtEnd2); });
    connect(edtEnd2, &QLineEdit::textEdited, this, [this] { rangeEdited(edtEnd2, btnSearch2); });
    FormShow();
}

// The list at the top, the range boxes beside the facilities, the grid,
// the buttons at the bottom.
void TDatabaseReports::layOut() {
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Select a Database")));
    top->addWidget(cbDatabaseList);
    top->addStretch();
    auto *middle = new QHBoxLayout;
    middle->addWidget(GroupBox1);
    middle->addWidget(GroupBox2);
    auto *facilities = new QVBoxLayout;
    facilities->addWidget(lblSelectFacility);
    facilities->addWidget(sgFacility);
    middle->addLayout(facilities);
    middle->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnExit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle);
    layout->addWidget(sgData, 1);
    layout->addLayout(buttons);
    resize(800, 640);
}

void TDatabaseReports::FormShow() {
    GroupBox1->hide();
    GroupBox2->hide();
    lblSelectFacility->hide();
    sgFacility->hide();
    // The read result is kept so that picking Facilities can report a failed read later.
    facilityRead_ = readOpeningTables(reader, tables_);
    TStringArray2D names;
    // Only the first two columns are shown, and a row without a name gets an empty one.
    for (const auto &row : tables_.facilities) names.push_back({row[0], row.size() > 1 ? row[1] : u""});
    // The blocker keeps the refill and the cleared selection from firing sgFacilitySelect, which
    // would search.
    const QSignalBlocker block(sgFacility);
    fill(sgFacility, names, kFacilityRows);
    sgFacility->clearSelection();
    // No facility is current, so a licensed search starts with empty facility texts until a row is
    // picked.
    sgFacility->setCurrentCell(-1, -1);
}

void TDatabaseReports::rangeEdited(QLineEdit *edit, QWidget *next) {
    restartIdleTimer();
    // The NCode rules apply only to the first box while the NCodes list is chosen. Every other
    // case is typed as a product code.
    const bool nCodes = list() == DatabaseList::kNCodes && (edit == edtStart1 || edit == edtEnd1);
    RangeTyping t = typeRangeCode(nCodes ? RangeCodeKind::kNCode : RangeCodeKind::kProduct,
                                  edit->text().toStdU16String());
    const QString shown = qtext(t.text);
    if (shown != edit->text()) {
        // The caret moves back by the number of refused characters. For example, a caret at 4 with
        // 1 refused ends at 3, kept within the new text.
        int caret = edit->cursorPosition() - t.refused;
        edit->setText(shown);
        edit->setCursorPosition(std::clamp(caret, 0, static_cast<int>(shown.size())));
    }
    for (int i = 0; i < t.refused; ++i) playCloseSound();
    // The focus moves on only when nothing was refused and the code has reached its full length.
    // Each refused character plays one sound.
    if (t.refused == 0 && shown.size() >= static_cast<int>(kRangeCodeLength)) moveOnWhenFull(next);
}

void TDatabaseReports::cbDatabaseListChange() {
    restartIdleTimer();
    for (QLineEdit *e : {edtStart1, edtEnd1, edtStart2, edtEnd2}) e->clear();
    edtStart1->setReadOnly(false);
    edtEnd1->setReadOnly(false);
    btnSearch1->setEnabled(true);
    uncheck(rbAll);
    uncheck(rbRange);
    GroupBox1->hide();
    GroupBox2->hide();
    lblSelectFacility->hide();
    sgFacility->hide();
    const DatabaseList l = list();
    const TStringArray captions = gridCaptions(l);
    sgData->clear();
    // There are at least two columns even when fewer captions come back.
    sgData->setColumnCount(static_cast<int>(std::max<size_t>(captions.size(), 2)));
    QStringList labels;
    for (const auto &c : captions) labels << qtext(c);
    sgData->setHorizontalHeaderLabels(labels);
    sgData->setRowCount(kDataRows);
    switch (l) {
        case DatabaseList::kNone:
            break;
        case DatabaseList::kAltPCodes:
        case DatabaseList::kNCodes:
            GroupBox1->show();
            break;
        case DatabaseList::kLicensed:
            GroupBox1->show();
            lblSelectFacility->show();
            sgFacility->show();
            break;
        case DatabaseList::kFacilities:
            // Facilities needs no search: the opening rows show at once, after an error box if
            // they could not be read.
            if (!facilityRead_.ok()) errorBox(this, qtext(facilityRead_.message));
            showRows();
            break;
        case DatabaseList::kPCodes:
            GroupBox2->show();
            edtStart2->setFocus();
            break;
    }
    sgData->setCurrentCell(0, 0);
}

void TDatabaseReports::showRows() { fill(sgData, gridRows(list(), tables_), kDataRows); }

// Returns true only when the grid was refilled. Any message box leaves the grid as it was and
// returns false.
bool TDatabaseReports::tell(const DatabaseOutcome &o) {
    switch (o.box) {
        case DatabaseBox::kNone:
            showRows();
            return true;
        case DatabaseBox::kInformation:
            showBox(this, BoxKind::kInformation, qtext(o.message));
            break;
        case DatabaseBox::kWarning:
            showBox(this, BoxKind::kWarning, qtext(o.message));
            break;
        case DatabaseBox::kError:
            errorBox(this, qtext(o.message));
            break;
    }
    return false;
}

std::optional<CodeRange> TDatabaseReports::range1() const {
    // This always holds a range, and nullopt comes only from an All Codes search.
    return CodeRange{edtStart1->text().toStdU16String(), edtEnd1->text().toStdU16String()};
}

// The edits show the bounds of the full search and are locked, and Search stays disabled until
// Range of Codes is clicked again.
void TDatabaseReports::showAllRange(std::u16string_view from, std::u16string_view to) {
    edtStart1->setText(qtext(from));
    edtEnd1->setText(qtext(to));
    edtStart1->setReadOnly(true);
    edtEnd1->setReadOnly(true);
    btnSearch1->setEnabled(false);
}

// "All Codes" (all) or the Search of the first range box.
void TDatabaseReports::searchGroup1(bool all) {
    restartIdleTimer();
    WaitCursor wait;
    const std::optional<CodeRange> range = all ? std::nullopt : range1();
    DatabaseOutcome o;
    switch (list()) {
        case DatabaseList::kAltPCodes:
            o = searchAltPCodes(reader, range, tables_);
            break;
        case DatabaseList::kLicensed: {
            // Without a selection the row is -1 and both facility texts are empty. The stored text
            // keeps any "|" as it was read.
            const int row = sgFacility->selectionModel()->hasSelection() ? sgFacility->currentRow() : -1;
            auto text = [&](int c) {
                const QTableWidgetItem *i = row >= 0 ? sgFacility->item(row, c) : nullptr;
                return i ? i->data(kStoredText).toString().toStdU16String() : std::u16string();
            };
            o = searchLicensed(reader, text(0), text(1), range, tables_);
            break;
        }
        case DatabaseList::kNCodes:
            o = searchNCodes(reader, range, tables_);
            break;
        // Other lists have no first-box search, and the cursor is restored on return.
        default:
            return;
    }
    if (!tell(o)) {
        // A range search without a hit empties the grid.
        if (o.message == kNoDataInRange) showRows();
        // A failed search leaves All Codes unchecked.
        uncheck(rbAll);
        return;
    }
    // Only a successful All Codes search fills the edits with the list's full bounds.
    if (all)
        list() == DatabaseList::kNCodes ? showAllRange(kAllNCodesFrom, kAllNCodesTo)
                                        : showAllRange(kAllProductsFrom, kAllProductsTo);
}

void TDatabaseReports::rbAllClick() {
    if (rbAll->isChecked()) searchGroup1(true);
}

void TDatabaseReports::rbRangeClick() {
    restartIdleTimer();
    edtStart1->clear();
    edtEnd1->clear();
    edtStart1->setReadOnly(false);
    edtEnd1->setReadOnly(false);
    btnSearch1->setEnabled(true);
}

void TDatabaseReports::btnSearch1Click() { searchGroup1(false); }

void TDatabaseReports::btnSearch2Click() {
    restartIdleTimer();
    if (list() != DatabaseList::kPCodes) return;
    WaitCursor wait;
    // The second box always sends its range as typed. It is never nullopt.
    if (!tell(searchPCodes(reader, {edtStart2->text().toStdU16String(), edtEnd2->text().toStdU16String()}, tables_)))
        uncheck(rbAll);
}

void TDatabaseReports::sgFacilitySelect() {
    restartIdleTimer();
    // A new facility empties the data grid and the licensed results, then makes the range editable
    // again.
    fill(sgData, {}, kDataRows);
    tables_.licensed.clear();
    rbRangeClick();
    // If All Codes was checked, it is run again for the new facility.
    if (rbAll->isChecked()) searchGroup1(true);
}

void TDatabaseReports::btnPrintClick() {
    restartIdleTimer();
    // The last report is cleared first, so a refused print leaves it empty.
    lastReport_.clear();
    auto report = databaseReport(list(), tables_);
    // A list with no report does nothing at all.
    if (!report) return;
    // An empty report would print pages of headings only.
    if (report->rows == 0) {
        showBox(this, BoxKind::kInformation, qtext(kNothingToPrint));
        return;
    }
    lastReport_ = runReport(this, qtext(report->name), report->data);
}

}  // namespace cv::client
