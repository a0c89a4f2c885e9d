/*
 * Decodes scanned bar codes into one unit's fields, shows them beside their captions, and keeps
 * saved scans in a server table listed in the grid. Enter hands each scan to
 * decodeVerificationScan with a Ports object, through which the decoder shows boxes, reads
 * products, N-codes and the cached lists, and may open the intended-use prompt that writes into
 * the same state_. Save appends the decoded fields as a row under the next Index; Print reports
 * the rows read just before and may delete exactly those; a grid click shows a saved row read-only
 * in view mode. loadRows is the one reader of the table and sets readFailed_, which gates Save.
 */
#include "client/admin/uVerification.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

#include "client/admin/qt_text.h"
#include "client/admin/report_output.h"
#include "client/model/label_prompts.h"
#include "client/link/dialogs/grid_menu.h"
#include "client/link/dialogs/text_room.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/screen_fit.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/list_requests.h"
#include "client/link/requests.h"
#include "client/model/client_context.h"
#include "client/model/label_preview_core.h"

namespace cv::client {

namespace {

// The grid never shows fewer rows than this, blank ones included.
constexpr int kMinGridRows = 10;

// Captions for memoData, one per line in the order refresh lists the fields; the empty lines sit
// where refresh has null entries, 19 lines in both.
const char16_t kFieldLabels[] =
    u"Unit Number:\nFacility Name:\n\nABO-Rh Code:\nGroup/Factor:\nIntended Use:\n\nProduct Code:\nProduct "
    u"Desc:\nIntended Use:\n\nExp Date Code:\nExp Date Text:\n\nCol Date Code:\nCol Date Text:\n\nTest Code:\nTest Desc:";

BoxKind boxKind(ScanBox k) {
    switch (k) {
    case ScanBox::kError: return BoxKind::kError;
    case ScanBox::kWarning: return BoxKind::kWarning;
    case ScanBox::kInformation: return BoxKind::kInformation;
    case ScanBox::kQuestion: return BoxKind::kConfirmation;
    }
    // Reached only for a value outside the enumerators, which is shown as an error.
    return BoxKind::kError;
}

}  // namespace

TDonationTypePromptVerification::TDonationTypePromptVerification(QWidget *parent, VerificationState &state,
                                                                 const TStringArray2D &donationTypes)
    : QDialog(parent), state_(state), donationTypes_(donationTypes) {
    setWindowTitle(QStringLiteral("Intended Use"));
    cbIntendedUse = new QComboBox;
    cbIntendedUse->setEditable(true);
    btnOK = new QPushButton(QStringLiteral("OK"));
    btnOK->setDefault(true);
    // Choices are offered only while an intended use is pending; otherwise the list stays empty
    // and no item is current.
    if (!state.pendingUseOffset.empty())
        for (const auto &use : intendedUseChoices(donationTypes, state.pendingUseOffset)) cbIntendedUse->addItem(qtext(use));
    cbIntendedUse->setCurrentIndex(cbIntendedUse->count() ? 0 : -1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Intended Use")));
    layout->addWidget(cbIntendedUse);
    layout->addWidget(btnOK);
    connect(cbIntendedUse, &QComboBox::currentTextChanged, this, [] { restartIdleTimer(); });
    connect(btnOK, &QPushButton::clicked, this, &TDonationTypePromptVerification::btnOKClick);
}

void TDonationTypePromptVerification::btnOKClick() {
    restartIdleTimer();
    // Only OK writes the state; the prompt has no other button, and closing it any other way
    // leaves groupIntendedUse and pendingUseOffset as they were.
    state_.groupIntendedUse = intendedUseChosen(donationTypes_, cbIntendedUse->currentText().toStdU16String());
    state_.pendingUseOffset.clear();
    accept();
}

// The window's answers to the decoder: boxes, the print server, the
// session's lists.
class TVerification::Ports : public VerificationPorts {
public:
    // Holds the window by reference and lives only for one decoding call in btnEnterClick.
    explicit Ports(TVerification &w) : w_(w) {}
    void message(ScanBox kind, bool sound, const std::u16string &text) override {
        // The sound, when asked for, plays before the box is shown.
        if (sound) playCloseSound();
        showBox(&w_, boxKind(kind), qtext(text));
    }
    TStringArray2D productInfo(std::u16string_view code) override {
        // The code is sent as a one-row, one-cell key list.
        return GetProductInfoList({{std::u16string(code)}});
    }
    TStringArray2D nCodeRow(std::u16string_view code) override {
        // Reads the NCodes row whose NCode column equals the code and wraps it as a single-row
        // table.
        return {GetTableRow(u"NCodes", {u"NCode"}, {std::u16string(code)})};
    }
    // Read once in the constructor, not per scan.
    const TStringArray2D &facilities() override { return w_.facilities_; }
    const TStringArray2D &donationTypes() override { return clientContext().session.gDonationTypes; }
    const TStringArray2D &aboRhGroups() override { return clientContext().session.gABORhGroups; }
    std::chrono::sys_days today() override {
        // Today as whole days of the system clock, the time of day cut off.
        return std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    }
    void intendedUsePrompt(VerificationState &state) override {
        // exec blocks until the prompt closes; the prompt writes its answer straight into the
        // decoder's state.
        TDonationTypePromptVerification prompt(&w_, state, donationTypes());
        prompt.exec();
    }

private:
    TVerification &w_;
};

TVerification::TVerification(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Verification"));
    // Widgets are made without a parent; installing the layouts on the dialog below gives them
    // one.
    edtScan = new QLineEdit;
    btnEnter = new QPushButton(QStringLiteral("Enter"));
    btnEnter->setDefault(true);
    btnSave = new QPushButton(QStringLiteral("Save"));
    btnClear = new QPushButton(QStringLiteral("Clear"));
    btnPrint = new QPushButton(QStringLiteral("Print"));
    btnExit = new QPushButton(QStringLiteral("Exit"));
    rbScanMode = new QRadioButton(QStringLiteral("Scan Mode"));
    rbViewMode = new QRadioButton(QStringLiteral("View Mode"));
    rbScanMode->setChecked(true);
    promptDonationType = new QCheckBox(QStringLiteral("Prompt for unknown intended use"));
    intededUseResolvedonPC = new QCheckBox(QStringLiteral("Unknown intended use resolved on product bar code scan"));
    memoFields = new QPlainTextEdit(QString::fromUtf16(kFieldLabels));
    memoData = new QPlainTextEdit;
    for (QPlainTextEdit *m : {memoFields, memoData}) {
        m->setReadOnly(true);
        m->setLineWrapMode(QPlainTextEdit::NoWrap);
        // Room for 20 lines of text plus a small margin, enough for the 19 caption lines.
        m->setMinimumHeight(m->fontMetrics().lineSpacing() * 20 + 12);
    }
    memoFields->setFixedWidth(130);
    // Right-aligned labels beside their values.
    QTextOption right = memoFields->document()->defaultTextOption();
    right.setAlignment(Qt::AlignRight);
    memoFields->document()->setDefaultTextOption(right);
    // The captions go in again once the right-aligned option is the document's default.
    memoFields->setPlainText(QString::fromUtf16(kFieldLabels));

    // Seven columns, one per header; kVerificationGridColumns maps each to its field in a saved
    // row.
    sgVerificationTable = new QTableWidget(kMinGridRows, 7);
    sgVerificationTable->setHorizontalHeaderLabels({QStringLiteral("Index"), QStringLiteral("Unit Number"),
                                                    QStringLiteral("ABO-Rh Code"), QStringLiteral("Product Code"),
                                                    QStringLiteral("Exp Date Code"), QStringLiteral("Col Date Code"),
                                                    QStringLiteral("Test Code")});
    sgVerificationTable->verticalHeader()->setVisible(false);
    sgVerificationTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgVerificationTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgVerificationTable->setSelectionMode(QAbstractItemView::SingleSelection);
    fitColumns(sgVerificationTable);
    new GridMenu(sgVerificationTable);

    auto *scanRow = new QHBoxLayout;
    scanRow->addWidget(new QLabel(QStringLiteral("Scan Bar Code")));
    scanRow->addWidget(edtScan, 1);
    scanRow->addWidget(btnEnter);
    auto *options = new QGridLayout;
    options->addWidget(rbScanMode, 0, 0);
    options->addWidget(rbViewMode, 1, 0);
    options->addWidget(promptDonationType, 0, 1);
    options->addWidget(intededUseResolvedonPC, 1, 1);
    // The captions and the decoded values stand line by line side by side
    // and scroll together: on a low screen (1,080 lines at 150 %) the pair
    // gives way in height rather than take the window past the screen.
    auto *memoPane = new QWidget;
    auto *memos = new QHBoxLayout(memoPane);
    memos->setContentsMargins(0, 0, 0, 0);
    memos->addWidget(memoFields);
    memos->addWidget(memoData, 1);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnSave, btnClear, btnPrint}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnExit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(scanRow);
    layout->addLayout(options);
    layout->addWidget(scrollingForm(memoPane));
    layout->addWidget(sgVerificationTable);
    layout->addLayout(buttons);
    resize(760, 760);

    connect(edtScan, &QLineEdit::textChanged, this, [] { restartIdleTimer(); });
    connect(btnEnter, &QPushButton::clicked, this, &TVerification::btnEnterClick);
    connect(btnSave, &QPushButton::clicked, this, &TVerification::btnSaveClick);
    connect(btnPrint, &QPushButton::clicked, this, &TVerification::btnPrintClick);
    connect(btnClear, &QPushButton::clicked, this, [this] {
        restartIdleTimer();
        // Clear empties only the decoded fields; saved rows and the grid are untouched.
        state_.info = {};
        refresh();
    });
    connect(btnExit, &QPushButton::clicked, this, [this] {
        restartIdleTimer();
        close();
    });
    connect(rbScanMode, &QRadioButton::clicked, this, [this] {
        restartIdleTimer();
        scanMode();
    });
    connect(rbViewMode, &QRadioButton::clicked, this, [this] {
        restartIdleTimer();
        // View mode keeps the shown fields but locks scanning and saving; a grid click fills them
        // from a saved row.
        rbViewMode->setChecked(true);
        edtScan->setReadOnly(true);
        btnEnter->setEnabled(false);
        btnSave->setEnabled(false);
    });
    for (QCheckBox *c : {promptDonationType, intededUseResolvedonPC})
        connect(c, &QCheckBox::clicked, this, [this] {
            restartIdleTimer();
            // Both boxes are read on each Enter, so a click only hands focus back to the scan
            // edit.
            edtScan->setFocus();
        });
    connect(sgVerificationTable, &QTableWidget::cellClicked, this, [this](int row, int) { viewRow(row); });

    // The facility list is read once here and serves every scan through Ports::facilities.
    facilities_ = readFacilityRows();
    // After a successful read, the last of the sorted rows is selected.
    if (loadRows() && !rows_.empty()) sgVerificationTable->selectRow(static_cast<int>(rows_.size()) - 1);
    refresh();
}

TVerification::~TVerification() = default;

bool TVerification::loadRows() {
    // Starts from an empty list and no failure, so each call reflects only its own read.
    rows_.clear();
    readFailed_ = false;
    const std::u16string definition = GetTableDefinition(kVerificationTable);
    if (definition == kNoTableDefinition) {
        // The server makes the table at start; it is missing only when it
        // was dropped since, and only an administrator may make it again.
        // Save stays refused until it exists: nothing can be stored.
        const std::u16string created = CreateTable(kVerificationTable, verificationDefinition());
        // Any error text in the create reply marks a failure and keeps Save refused; either way
        // the list stays empty.
        readFailed_ = !ReplyErrorText(created).empty();
        if (readFailed_) errorBox(this, QStringLiteral("The verification table could not be created: ") + qtext(created));
        refreshGrid();
        return !readFailed_;
    }
    TStringArray2D read = GetTableRows(kVerificationTable, {u"Index"}, {u"0"}, {0});
    // A failed read carries kError in the first cell and, when present, the reason in the second.
    if (!read.empty() && !read[0].empty() && read[0][0] == kError) {
        // One box; Save stays refused, as the next Index cannot be known.
        readFailed_ = true;
        errorBox(this, QStringLiteral("The verification records could not be read: ") +
                           qtext(read[0].size() > 1 ? read[0][1] : std::u16string()));
    } else if (!read.empty() && !read[0].empty() && !read[0][0].empty()) {
        rows_ = std::move(read);
    }
    refreshGrid();
    return !readFailed_;
}

void TVerification::refreshGrid() {
    // Sorted before drawing, so grid row r is rows_[r]; viewRow and the selections after a save
    // rely on that.
    sortVerificationRows(rows_);
    sgVerificationTable->clearContents();
    // Always one blank row past the data and never fewer than kMinGridRows: 3 rows give 10 grid
    // rows, 12 rows give 13.
    sgVerificationTable->setRowCount(std::max<int>(kMinGridRows, static_cast<int>(rows_.size()) + 1));
    for (size_t r = 0; r < rows_.size(); ++r)
        for (int c = 0; c < 7; ++c) {
            const size_t from = static_cast<size_t>(kVerificationGridColumns[c]);
            sgVerificationTable->setItem(static_cast<int>(r), c,
                                         new QTableWidgetItem(qtext(from < rows_[r].size() ? rows_[r][from] : u"")));
        }
}

void TVerification::refresh() {
    QStringList lines;
    const ScannedInfo &i = state_.info;
    // A null entry makes an empty line, matching each blank caption line.
    for (const std::u16string *f : {&i.DIN, &i.facilityName, (const std::u16string *)nullptr, &i.ABORhCode,
                                     &i.groupFactor, &i.intendedUse1, (const std::u16string *)nullptr,
                                     &i.productCode, &i.productDesc, &i.intendedUse2,
                                     (const std::u16string *)nullptr, &i.expDateCode, &i.expDateText,
                                     (const std::u16string *)nullptr, &i.colDateCode, &i.colDateText,
                                     (const std::u16string *)nullptr, &i.testCode, &i.testDesc})
        lines << (f ? qtext(*f) : QString());
    memoData->setPlainText(lines.join(QLatin1Char('\n')));
    // Every redraw counts as activity and returns focus to the scan edit.
    restartIdleTimer();
    edtScan->setFocus();
}

void TVerification::scanMode() {
    rbScanMode->setChecked(true);
    edtScan->setReadOnly(false);
    btnEnter->setEnabled(true);
    btnSave->setEnabled(true);
    // Entering scan mode always drops the fields on show, so a row viewed earlier is never saved
    // as a new scan.
    state_.info = {};
    refresh();
}

void TVerification::viewRow(int gridRow) {
    restartIdleTimer();
    // Clicks on blank padding rows are ignored and change no mode; the idle timer restarts anyway.
    if (gridRow < 0 || gridRow >= static_cast<int>(rows_.size())) return;
    rbViewMode->setChecked(true);
    edtScan->setReadOnly(true);
    btnEnter->setEnabled(false);
    btnSave->setEnabled(false);
    state_.info = scannedFromRow(rows_[static_cast<size_t>(gridRow)]);
    refresh();
}

void TVerification::btnEnterClick() {
    restartIdleTimer();
    const std::u16string scan = edtScan->text().toStdU16String();
    // The edit is emptied before decoding, so it is ready for the next scan even while the decoder
    // shows boxes; an empty scan does nothing more.
    edtScan->clear();
    if (scan.empty()) return;
    Ports ports(*this);
    // The two boxes become the decoder's options, read fresh for each scan; the decoder works on
    // state_ in place.
    decodeVerificationScan(scan, {promptDonationType->isChecked(), intededUseResolvedonPC->isChecked()}, state_,
                           ports);
    refresh();
}

void TVerification::btnSaveClick() {
    restartIdleTimer();
    if (state_.info.empty()) {
        errorBox(this, qtext(kNoDataToSave));
        edtScan->setFocus();
        return;
    }
    // After a failed read, Save first tries reading again and stops if that fails too.
    if (readFailed_ && !loadRows()) return;
    // The next Index follows the greatest saved one: another workstation
    // may have saved or removed rows since this list was read.
    TStringArray2D current = GetTableRows(kVerificationTable, {u"Index"}, {u"0"}, {0});
    // If this read fails, the list read earlier is used to pick the next Index.
    if (!current.empty() && !current[0].empty() && current[0][0] == kError) current = rows_;
    const TStringArray row = verificationRow(nextVerificationIndex(current), state_.info);
    const TStringArray r = AddTableRow(kVerificationTable, verificationColumns(), row);
    // On an error the decoded fields stay, so the operator can save again.
    if (!r.empty() && r[0] == kError) {
        errorBox(this, qtext(r.size() > 1 ? r[1] : std::u16string()));
        return;
    }
    loadRows();
    // The new row is found by its first cell, the Index it was saved under, and selected.
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i][0] == row[0]) sgVerificationTable->selectRow(static_cast<int>(i));
    // scanMode then clears the saved fields for the next unit.
    scanMode();
}

void TVerification::btnPrintClick() {
    // The rows printed are read just before printing; only they are
    // removed afterwards, so a row another workstation saved meanwhile
    // stays for its own report.
    if (!loadRows()) return;
    const TStringArray2D printed = rows_;
    // The report works from the copy, so the reloads that follow cannot change which rows are
    // deleted.
    runReport(this, QStringLiteral("Verification"), verificationReportData(printed));
    // Any answer but Yes keeps every row and leaves the window as it is.
    if (showBox(this, BoxKind::kInformation, qtext(kVerificationPrintedQuestion), BoxButtons::kYesNo) !=
        BoxAnswer::kYes)
        return;
    TStringArray2D keys;
    // Each printed row is keyed by its first cell, its Index.
    for (const TStringArray &row : printed) keys.push_back({row[0]});
    if (!keys.empty()) {
        const TStringArray r = DeleteTableRows(kVerificationTable, {u"Index"}, keys);
        if (!r.empty() && r[0] == kError) errorBox(this, qtext(r.size() > 1 ? r[1] : std::u16string()));
    }
    // Reloaded whatever the delete reply was; then the first row is selected and scanning resumes
    // with empty fields.
    loadRows();
    sgVerificationTable->selectRow(0);
    scanMode();
}

}  // namespace cv::client
