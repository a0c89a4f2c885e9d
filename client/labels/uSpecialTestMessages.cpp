/*
 * Four dialogs that read and write the shared special-test label state in clientContext().label.
 * TSpecialTestNCodes loads the N-code list and the special-test table the first time it is shown
 * and fills a grid. It then preselects a row from the scanned test code or the current message,
 * and on OK writes gTestCode, gTestMessage and gTestType. Its Edit button hands the selected code
 * to TNCodeEdit through gNCode, then rereads both tables and refills the grid. TNCodeEdit shows
 * one row's label text, stores a change through updateNCodeText and rereads the table.
 * TSpecialTestGen and TTestMessage take a free message, limit its length and refuse a reserved
 * double quote before writing gTestMessage.
 */
#include "client/labels/uSpecialTestMessages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTimer>
#include <QVBoxLayout>

#include "client/labels/core/special_test_messages.h"
#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/text_room.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/session.h"
#include "client/model/client_context.h"
#include "client/model/label_preview_core.h"

namespace cv::client {

namespace {

// N-code maintenance (rights position 26) is withheld only by a "1" there.
bool nCodeEditDenied() { return gMenuSet.size() >= 26 && gMenuSet[25] == u'1'; }

// Builds a read-only grid that selects whole rows, one at a time, with the given headers and
// starting row count; both grid dialogs use it, so both grids get the object name "sgNCodes".
QTableWidget *makeGrid(QWidget *parent, const QStringList &headers, int rows) {
    auto *grid = new QTableWidget(rows, headers.size(), parent);
    grid->setObjectName(QStringLiteral("sgNCodes"));
    grid->setHorizontalHeaderLabels(headers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setVisible(false);
    fitColumns(grid);
    return grid;
}

// One grid row a code, grown when there are more codes than rows; each
// cell's full text is its hint.
void fillGrid(QTableWidget *grid, const TStringArray2D &rows, int formRows) {
    // clearContents deletes the items but keeps the row count, so the count is set again next; for
    // example, 10 form rows and 3 codes give 10 rows (7 empty), while 12 codes give 12 rows.
    grid->clearContents();
    grid->setRowCount(std::max<int>(formRows, static_cast<int>(rows.size())));
    // Cells past the grid's last column are dropped, and padding rows get no items at all, which
    // textAt and selectedRow rely on to read them as empty.
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < grid->columnCount() && c < static_cast<int>(rows[r].size()); ++c) {
            auto *item = new QTableWidgetItem(qs(rows[r][c]));
            item->setToolTip(qs(rows[r][c]));
            grid->setItem(r, c, item);
        }
}

void selectRow(QTableWidget *grid, int row) {
    // A row of -1 (nothing found) changes neither the selection nor the scroll position.
    if (row < 0) return;
    grid->selectRow(row);
    if (QTableWidgetItem *item = grid->item(row, 0)) grid->scrollToItem(item);
}

QString textAt(const QTableWidget *grid, int row, int column) {
    // A row of -1, or a cell with no item (a padding row), reads as an empty string, so
    // showRow(-1) blanks every edit.
    const QTableWidgetItem *item = row < 0 ? nullptr : grid->item(row, column);
    return item ? item->text() : QString();
}

int selectedRow(const QTableWidget *grid) {
    const auto rows = grid->selectionModel()->selectedRows();
    if (rows.isEmpty()) return -1;
    const int r = rows.first().row();
    // A selected padding row has no code in column 0 and counts as no selection.
    return textAt(grid, r, 0).isEmpty() ? -1 : r;
}

// A button that closes the dialog without storing anything.
void rejectOn(QPushButton *button, QDialog *dialog) {
    // The idle timer restarts before the dialog closes with a rejected result.
    QObject::connect(button, &QPushButton::clicked, dialog, [dialog] {
        restartIdleTimer();
        dialog->reject();
    });
}

// The refusal shown by all three text dialogs when the text holds the reserved double quote.
QString quoteMessage() { return qs(reservedCharMessage(u'"', u"double quote")); }

}  // namespace

// ---- TNCodeEdit -------------------------------------------------------------

TNCodeEdit::TNCodeEdit(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("NCodeEdit"));
    setWindowTitle(QStringLiteral("NCode Edit"));
    // At least 10 rows, with three columns: code, description and label text.
    sgNCodes = makeGrid(this, {QStringLiteral("NCode"), QStringLiteral("NCode Description"), QStringLiteral("Label Text")},
                        10);
    edtNCode = new QLineEdit(this);
    edtNCode->setObjectName(QStringLiteral("edtNCode"));
    // Code and description are read-only because they only ever come from the grid row shown.
    edtNCode->setReadOnly(true);
    edtDescription = new QLineEdit(this);
    edtDescription->setObjectName(QStringLiteral("edtDescription"));
    edtDescription->setReadOnly(true);
    memoLongText = new QLineEdit(this);
    memoLongText->setObjectName(QStringLiteral("memoLongText"));
    // At most 200 characters of label text can be typed.
    memoLongText->setMaxLength(200);
    memoShortText = new QLineEdit(this);
    memoShortText->setMaxLength(72);
    memoShortText->setEnabled(false);
    memoShortText->setVisible(false);
    btnUpdate = new QPushButton(QStringLiteral("Update"), this);
    btnClear = new QPushButton(QStringLiteral("Clear"), this);
    btnExit = new QPushButton(QStringLiteral("Exit"), this);
    auto *form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("NCode"), this), 0, 0);
    form->addWidget(edtNCode, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("Description"), this), 1, 0);
    form->addWidget(edtDescription, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("Label Text"), this), 2, 0);
    form->addWidget(memoLongText, 2, 1);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnUpdate, btnClear, btnExit}) buttons->addWidget(b);
    auto *box = new QVBoxLayout(this);
    box->addWidget(sgNCodes);
    box->addLayout(form);
    box->addLayout(buttons);
    resize(560, 420);
    // A click shows that row in the edits; clicking a padding row blanks them.
    connect(sgNCodes, &QTableWidget::cellClicked, this, [this](int row, int) {
        restartIdleTimer();
        showRow(row);
    });
    connect(memoLongText, &QLineEdit::textEdited, this, [] { restartIdleTimer(); });
    connect(btnUpdate, &QPushButton::clicked, this, &TNCodeEdit::btnUpdateClick);
    connect(btnClear, &QPushButton::clicked, this, &TNCodeEdit::btnClearClick);
    rejectOn(btnExit, this);
}

void TNCodeEdit::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // activated_ makes the tables load only on the first show, not on every later show event.
    if (!activated_) activate();
}

void TNCodeEdit::activate() {
    activated_ = true;
    nCodes_ = readNCodes();
    if (auto failure = readFailure(nCodes_)) {
        errorBox(this, qs(*failure));
        // A zero-delay timer queues the rejection, so it runs after showEvent has returned.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    // Preselects the code that TSpecialTestNCodes::btnEditClick left in gNCode; an empty gNCode
    // falls back to the first row.
    fill(readSpcTst(), clientContext().label.gNCode);
}

void TNCodeEdit::fill(const TStringArray2D &spcTst, std::u16string_view select) {
    // nCodes_ stays as it was read at opening; only the special-test table passed in is fresh.
    const TStringArray2D rows = nCodeEditRows(nCodes_, spcTst);
    fillGrid(sgNCodes, rows, 10);
    int row = lastRowOf(rows, select);
    // With no matching code the first row is shown; with no rows at all, row stays -1 and the
    // edits are blanked.
    if (row < 0 && !rows.empty()) row = 0;
    selectRow(sgNCodes, row);
    showRow(row);
}

void TNCodeEdit::showRow(int row) {
    edtNCode->setText(textAt(sgNCodes, row, 0));
    edtDescription->setText(textAt(sgNCodes, row, 1));
    memoLongText->setText(textAt(sgNCodes, row, 2));
}

void TNCodeEdit::btnClearClick() {
    restartIdleTimer();
    memoLongText->clear();
    memoLongText->setFocus();
}

void TNCodeEdit::btnUpdateClick() {
    restartIdleTimer();
    const std::u16string typed = us(memoLongText->text()), code = us(edtNCode->text());
    // The quote check comes before anything is shown or stored, and it leaves the typed text in
    // place for correction.
    if (holdsReservedQuote(typed)) {
        errorBox(this, quoteMessage());
        memoLongText->setFocus();
        return;
    }
    // With no code shown (an empty list), Update does nothing.
    if (code.empty()) return;
    memoLongText->setText(qs(cleanTestMessage(typed)));
    // A non-empty error string means the store failed; the grid and edits keep what they showed.
    if (std::u16string error = updateNCodeText(code, us(edtDescription->text()), typed); !error.empty()) {
        errorBox(this, qs(error));
        return;
    }
    const TStringArray2D spcTst = readSpcTst();
    // A failed read after the change keeps the rows shown.
    if (auto failure = readFailure(spcTst)) {
        errorBox(this, qs(*failure));
        return;
    }
    // Refills the grid from the fresh table and reselects the code just updated.
    fill(spcTst, code);
}

// ---- TSpecialTestNCodes -----------------------------------------------------

TSpecialTestNCodes::TSpecialTestNCodes(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SpecialTestNCodes"));
    setWindowTitle(QStringLiteral("N Code Selvix"));
    // At least 14 rows, with four columns; the label text is in column 3 here, not column 2 as in
    // the editor.
    sgNCodes = makeGrid(this,
                        {QStringLiteral("NCode"), QStringLiteral("NCode Description"), QStringLiteral("Retired Date"),
                         QStringLiteral("Label Text")},
                        14);
    chkBxBarCode = new QCheckBox(QStringLiteral("Include Bar Code"), this);
    // Starts ticked; selectScannedCode may untick it when the current message matches a table
    // entry.
    chkBxBarCode->setChecked(true);
    btnEdit = new QPushButton(QStringLiteral("Edit"), this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(chkBxBarCode);
    for (QPushButton *b : {btnEdit, btnOK, btnCancel}) buttons->addWidget(b);
    auto *box = new QVBoxLayout(this);
    box->addWidget(sgNCodes);
    box->addLayout(buttons);
    resize(640, 440);
    // Edit is hidden when the rights string denies N-code maintenance.
    btnEdit->setVisible(!nCodeEditDenied());
    // A click only restarts the idle timer; the grid's own selection is what OK and Edit read.
    connect(sgNCodes, &QTableWidget::cellClicked, this, [] { restartIdleTimer(); });
    connect(btnEdit, &QPushButton::clicked, this, &TSpecialTestNCodes::btnEditClick);
    connect(btnOK, &QPushButton::clicked, this, &TSpecialTestNCodes::btnOKClick);
    rejectOn(btnCancel, this);
}

void TSpecialTestNCodes::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    if (!activated_) activate();
}

bool TSpecialTestNCodes::read() {
    // Both tables are read into locals first, so a failure of either keeps the previous nCodes_
    // and spcTst_ (and the rows shown) intact.
    TStringArray2D nCodes = readNCodes(), spcTst = readSpcTst();
    if (auto failure = readFailure(nCodes)) {
        errorBox(this, qs(*failure));
        return false;
    }
    if (auto failure = readFailure(spcTst)) {
        errorBox(this, qs(*failure));
        return false;
    }
    nCodes_ = std::move(nCodes);
    spcTst_ = std::move(spcTst);
    return true;
}

void TSpecialTestNCodes::fill() {
    // rows_ is kept so that later code lookups search exactly the rows on screen.
    rows_ = nCodePickerRows(nCodes_, spcTst_);
    fillGrid(sgNCodes, rows_, 14);
}

void TSpecialTestNCodes::selectScannedCode() {
    const LabelState &label = clientContext().label;
    // A test code starting with "&(" was chosen with a bar code; substr(2, 5) takes up to five
    // characters after the prefix, so "&(N1234" looks up "N1234".
    if (label.gTestCode.rfind(u"&(", 0) == 0) {
        selectRow(sgNCodes, lastRowOf(rows_, label.gTestCode.substr(2, 5)));
        chkBxBarCode->setChecked(true);
    } else if (!label.gTestMessage.empty()) {
        // Otherwise the first table row whose long text equals the current message selects its
        // code and unticks the bar code box; rows too short to hold the long text are skipped.
        for (const auto &row : spcTst_)
            if (row.size() > kSpcTstLong && row[kSpcTstLong] == label.gTestMessage) {
                selectRow(sgNCodes, lastRowOf(rows_, row[kSpcTstCode]));
                chkBxBarCode->setChecked(false);
                break;
            }
    }
}

void TSpecialTestNCodes::activate() {
    activated_ = true;
    if (!read()) {
        // As in TNCodeEdit, the rejection is queued so that it runs after showEvent has returned.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    fill();
    // An empty list offers the editor, but only when editing is allowed and the answer is Yes; on
    // Yes the tables are reread afterwards and the grid refilled only if that read works.
    if (rows_.empty() && !nCodeEditDenied() &&
        showBox(this, BoxKind::kInformation, qs(std::u16string(kEmptyNCodeList)), BoxButtons::kYesNo) ==
            BoxAnswer::kYes) {
        openDialog(QStringLiteral("TNCodeEdit"), this);
        if (read()) fill();
    }
    selectScannedCode();
}

void TSpecialTestNCodes::btnEditClick() {
    restartIdleTimer();
    LabelState &label = clientContext().label;
    // gNCode carries the selected code (empty when none) for the editor to preselect, and it is
    // cleared right after so that a later editor opening does not inherit it.
    label.gNCode = us(textAt(sgNCodes, selectedRow(sgNCodes), 0));
    openDialog(QStringLiteral("TNCodeEdit"), this);
    label.gNCode.clear();
    // A failed read keeps the rows shown (after its box).
    if (!read()) return;
    fill();
    // Only a bar-coded test code is reselected after editing; a matching message is not looked up
    // again here.
    if (label.gTestCode.rfind(u"&(", 0) == 0) {
        selectRow(sgNCodes, lastRowOf(rows_, label.gTestCode.substr(2, 5)));
        chkBxBarCode->setChecked(true);
    }
}

void TSpecialTestNCodes::btnOKClick() {
    restartIdleTimer();
    const int row = selectedRow(sgNCodes);
    // Without a selected code, OK warns and the dialog stays open.
    if (row < 0) {
        showBox(this, BoxKind::kWarning, qs(std::u16string(kNoTestCodeSelected)));
        return;
    }
    const std::u16string code = us(textAt(sgNCodes, row, 0));
    // The label text comes from the table read last, found by the chosen code.
    const std::u16string message = nCodeLabelText(spcTst_, code);
    // A code with no label text needs OK to go on; Cancel returns with the label state untouched.
    if (message.empty() &&
        showBox(this, BoxKind::kWarning, qs(std::u16string(kNoMessageForCode)), BoxButtons::kOkCancel) !=
            BoxAnswer::kOk)
        return;
    LabelState &label = clientContext().label;
    // Ticked gives "&(" plus the code, for example "&(N1234"; unticked stores an empty test code,
    // and the message alone is kept.
    label.gTestCode = chkBxBarCode->isChecked() ? u"&(" + code : std::u16string();
    label.gTestMessage = message;
    label.gTestType = u"10";
    accept();
}

// ---- TSpecialTestGen --------------------------------------------------------

TSpecialTestGen::TSpecialTestGen(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SpecialTestGen"));
    setWindowTitle(QStringLiteral("Special Test Message (No Bar Code)"));
    memoTestMessage = new QPlainTextEdit(this);
    memoTestMessage->setObjectName(QStringLiteral("memoTestMessage"));
    // The count starts at 0 and is replaced by the change handler once text is set.
    lblCharCount = new QLabel(QStringLiteral("Message Length: 0/300"), this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblCharCount);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *box = new QVBoxLayout(this);
    box->addWidget(new QLabel(QStringLiteral("Label Text"), this));
    box->addWidget(memoTestMessage);
    box->addLayout(buttons);
    // 300 characters on one line: a line break or a character past the
    // limit is taken back as it is typed or pasted.
    connect(memoTestMessage, &QPlainTextEdit::textChanged, this, [this] {
        restartIdleTimer();
        // For example, pasting 310 characters with a line break leaves the first 300 without it;
        // setPlainText fires textChanged again, but then kept equals t, so the handler does not
        // loop.
        QString t = memoTestMessage->toPlainText();
        QString kept = t;
        kept.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
        kept.truncate(300);
        if (kept != t) {
            memoTestMessage->setPlainText(kept);
            memoTestMessage->moveCursor(QTextCursor::End);
        }
        // The count always shows the length that was kept, never the raw length.
        lblCharCount->setText(QStringLiteral("Message Length: %1/300").arg(kept.size()));
    });
    const std::u16string &message = clientContext().label.gTestMessage;
    // This is set after the handler is connected, so a stored message is trimmed and counted like
    // typed text.
    if (!message.empty()) memoTestMessage->setPlainText(qs(message));
    connect(btnOK, &QPushButton::clicked, this, &TSpecialTestGen::btnOKClick);
    rejectOn(btnCancel, this);
}

void TSpecialTestGen::btnOKClick() {
    restartIdleTimer();
    const std::u16string text = us(memoTestMessage->toPlainText());
    if (holdsReservedQuote(text)) {
        errorBox(this, quoteMessage());
        memoTestMessage->setFocus();
        return;
    }
    LabelState &label = clientContext().label;
    // The cleaned text is stored even when empty, but the type becomes "gen" only for a non-empty
    // message; otherwise the earlier type stays.
    label.gTestMessage = cleanTestMessage(text);
    if (!label.gTestMessage.empty()) label.gTestType = u"gen";
    accept();
}

// ---- TTestMessage -----------------------------------------------------------

TTestMessage::TTestMessage(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TestMessage"));
    setWindowTitle(QStringLiteral("TestMessage"));
    edtTestMessage = new QLineEdit(this);
    edtTestMessage->setObjectName(QStringLiteral("edtTestMessage"));
    lblCharCount = new QLabel(this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    // As the default button, OK is pressed by Enter in the edit.
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblCharCount);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *box = new QVBoxLayout(this);
    box->addWidget(new QLabel(QStringLiteral("Test Message"), this));
    box->addWidget(edtTestMessage);
    box->addLayout(buttons);
    resize(460, 120);
    // Counts against 72 whatever the actual length, so a longer stored text shows, for example,
    // "Message Length: 80/72".
    auto count = [this](const QString &t) { lblCharCount->setText(QStringLiteral("Message Length: %1/72").arg(t.size())); };
    LabelState &label = clientContext().label;
    // The text shown is whatever openTestMessage leaves in gTestMessage.
    openTestMessage(label, readDS12DefaultText);
    // A longer text is shown whole; the limit holds for what is typed.
    shown_ = qs(label.gTestMessage);
    edtTestMessage->setText(shown_);
    count(shown_);
    connect(edtTestMessage, &QLineEdit::textEdited, this, [this, count](const QString &t) {
        restartIdleTimer();
        // Any keystroke marks the default message as no longer in use, even one that is then taken
        // back.
        clientContext().label.gDefaultTestMsgActive = false;
        // Only a change that makes the text longer is refused once it is past 72; deleting from an
        // over-long text is accepted. For example, with 72 characters shown, typing one at caret
        // 10 gives 73; the text is restored and the caret goes back to 11 - 1 = 10.
        if (t.size() > 72 && t.size() > shown_.size()) {
            const int caret = edtTestMessage->cursorPosition() - (t.size() - shown_.size());
            edtTestMessage->setText(shown_);
            edtTestMessage->setCursorPosition(std::max(0, caret));
            return;
        }
        shown_ = t;
        count(t);
    });
    connect(btnOK, &QPushButton::clicked, this, &TTestMessage::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TTestMessage::btnCancelClick);
}

void TTestMessage::btnOKClick() {
    // OK stores the text as typed, with no cleaning and no idle-timer restart.
    const std::u16string text = us(edtTestMessage->text());
    if (holdsReservedQuote(text)) {
        errorBox(this, quoteMessage());
        edtTestMessage->setFocus();
        return;
    }
    clientContext().label.gTestMessage = text;
    accept();
}

void TTestMessage::btnCancelClick() {
    // Cancel empties the message rather than keeping the one shown at opening.
    clientContext().label.gTestMessage.clear();
    reject();
}

}  // namespace cv::client
