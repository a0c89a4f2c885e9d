/*
 * Collects the product code, expiration date choice, processing facility, legend, licence check
 * box and special testing message for the label state held in clientContext(). The constructor
 * builds four group boxes and wires their signals. The first show runs activate() once, which
 * saves the testing values, reads the facility rows and legends, and fills the widgets from the
 * label state. Product and facility codes are filtered as they are typed and looked up once they
 * reach five characters; the fetched product record is kept in fetched_ and the facility rows in
 * facilities_. OK hands everything to expdt::acceptExp, which either writes the label state or
 * names the field to fix, while Cancel restores the saved testing values.
 */
#include "client/labels/uExpDateTime.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "client/model/product_record.h"
#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/edit_ending.h"
#include "client/link/dialogs/field_leaving.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/text_room.h"
#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/list_requests.h"
#include "client/link/session.h"
#include "client/model/client_context.h"
#include "client/model/label_preview_core.h"

namespace cv::client {

namespace {

// The edit in upper case with the characters accept refuses removed; a
// removal sounds "Close" and puts the caret one place back.
void keepAccepted(QLineEdit *edit, bool (*accept)(int, char16_t)) {
    const QString text = edit->text();
    // The filter sees the upper-cased text, so a change of case alone makes kept differ from text
    // without changing its length.
    const QString kept = qs(expdt::keepByPosition(us(text.toUpper()), accept));
    // Text that already passes is left untouched, caret included.
    if (kept == text) return;
    const int caret = edit->cursorPosition();
    // Blocking signals keeps setText from firing textChanged, so the handler that called this does
    // not run again on its own output.
    const QSignalBlocker quiet(edit);
    edit->setText(kept);
    if (kept.size() != text.size()) {
        // Example: with one character refused from a three-character text and the caret at 3, the
        // kept text has 2 characters and the caret goes to 2. The clamp keeps the caret between 0
        // and the new length when more than one character went.
        edit->setCursorPosition(std::max(0, std::min<int>(caret - 1, kept.size())));
        playCloseSound();
    } else {
        // An equal length means only the case changed, so the caret stays where the user left it.
        edit->setCursorPosition(caret);
    }
}

// Builds a read-only memo that takes no focus, so Tab passes over it. Lines wrap only when wrap is
// true.
QPlainTextEdit *readOnlyMemo(QWidget *parent, const char *name, bool wrap) {
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromLatin1(name));
    m->setReadOnly(true);
    m->setFocusPolicy(Qt::NoFocus);
    if (!wrap) m->setLineWrapMode(QPlainTextEdit::NoWrap);
    return m;
}

// The product's statement questions in Yes/No boxes.
class BoxStatementQuestions : public StatementQuestions {
public:
    explicit BoxStatementQuestions(QWidget *parent) : parent_(parent) {}
    // Returns true only when the user answers Yes; any other answer counts as No.
    bool ask(const std::u16string &question) override {
        return showBox(parent_, BoxKind::kConfirmation, qs(question), BoxButtons::kYesNo) == BoxAnswer::kYes;
    }

private:
    QWidget *parent_;
};

// The combo's starting items; readLegends replaces them only when the legend file loads.
const QStringList kFormLegends = {QStringLiteral("Collected and Processed By"),
                                  QStringLiteral("Further Processing By")};

}  // namespace

// The left column holds product, date and testing, and the right holds facility and the buttons.
// The final followChoice sets the date widgets for the initially checked radio button, as the
// toggled handlers do on each later change.
TExpDateTime::TExpDateTime(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ExpDateTime"));
    setWindowTitle(QStringLiteral("Expiration Date and Time"));
    auto *left = new QVBoxLayout;
    left->addWidget(productGroup());
    left->addWidget(dateGroup());
    left->addWidget(testingGroup());
    auto *right = new QVBoxLayout;
    right->addWidget(facilityGroup());
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // As the default button, OK is pressed by Enter anywhere in the dialog.
    btnOK->setDefault(true);
    btnExit = new QPushButton(QStringLiteral("Cancel"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnExit);
    right->addStretch();
    right->addLayout(buttons);
    auto *top = new QHBoxLayout(this);
    top->addLayout(left);
    top->addLayout(right);
    connectHandlers();
    dateWidgets().followChoice();
}

QGroupBox *TExpDateTime::productGroup() {
    auto *box = new QGroupBox(QStringLiteral("Product"), this);
    edtProductCode = new QLineEdit(box);
    edtProductCode->setObjectName(QStringLiteral("edtProductCode"));
    // Product codes are five characters long; productChanged looks a code up only at exactly that
    // length.
    edtProductCode->setMaxLength(5);
    btnFindProdCode = new QPushButton(QStringLiteral("Find Product"), box);
    btnFindProdCode->setObjectName(QStringLiteral("btnFindProdCode"));
    btnClearProd = new QPushButton(QStringLiteral("Clear"), box);
    btnClearProd->setObjectName(QStringLiteral("btnClearProd"));
    memoProductHeaders = readOnlyMemo(box, "memoProductHeaders", false);
    memoProductHeaders->setPlainText(QStringLiteral("Prod Code:\nProd Desc:\nExp. Period:"));
    // The right-aligned headers sit beside memoProductInfo with zero spacing, so the two memos
    // read as one table of label and value.
    memoProductHeaders->document()->setDefaultTextOption(QTextOption(Qt::AlignRight));
    memoProductHeaders->setFixedWidth(100);
    memoProductHeaders->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memoProductInfo = readOnlyMemo(box, "memoProductInfo", false);
    for (QPlainTextEdit *m : {memoProductHeaders, memoProductInfo}) m->setFixedHeight(64);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Product Code "), box));
    row->addWidget(edtProductCode);
    row->addWidget(btnFindProdCode);
    row->addWidget(btnClearProd);
    auto *memos = new QHBoxLayout;
    memos->setSpacing(0);
    memos->addWidget(memoProductHeaders);
    memos->addWidget(memoProductInfo);
    auto *v = new QVBoxLayout(box);
    v->addLayout(row);
    v->addLayout(memos);
    return box;
}

QGroupBox *TExpDateTime::dateGroup() {
    auto *box = new QGroupBox(QStringLiteral("Expiration Date and Time"), this);
    box->setObjectName(QStringLiteral("rgExpirationDateTime"));
    rbNoDate = new QRadioButton(QStringLiteral("No Expiration Date or Time"), box);
    rbDateOnly = new QRadioButton(QStringLiteral("Expiration Date Only"), box);
    rbDateTime = new QRadioButton(QStringLiteral("Expiration Date and Time"), box);
    // Date and time is the starting choice; activate may replace it from gUSDateTimeFormat or the
    // label state.
    rbDateTime->setChecked(true);
    dtpDate = new QDateEdit(box);
    dtpDate->setObjectName(QStringLiteral("dtpDate"));
    dtpDate->setCalendarPopup(true);
    dtpTime = new QTimeEdit(box);
    dtpTime->setObjectName(QStringLiteral("dtpTime"));
    // The time shows hours, minutes and seconds on a 24-hour clock.
    dtpTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    auto *v = new QVBoxLayout(box);
    for (QRadioButton *rb : {rbNoDate, rbDateOnly, rbDateTime}) v->addWidget(rb);
    auto *pickers = new QHBoxLayout;
    pickers->addWidget(dtpDate);
    pickers->addWidget(dtpTime);
    pickers->addStretch();
    v->addLayout(pickers);
    return box;
}

QGroupBox *TExpDateTime::facilityGroup() {
    auto *box = new QGroupBox(QStringLiteral("Processing Facility Information"), this);
    edtFacilityWorldCode = new QLineEdit(box);
    edtFacilityWorldCode->setObjectName(QStringLiteral("edtFacilityWorldCode"));
    edtFacilityWorldCode->setMaxLength(5);
    btnFindFacility = new QPushButton(QStringLiteral("Find Facility"), box);
    btnFindFacility->setObjectName(QStringLiteral("btnFindFacility"));
    cbProcessingLegend = new QComboBox(box);
    cbProcessingLegend->setObjectName(QStringLiteral("cbProcessingLegend"));
    cbProcessingLegend->setEditable(true);
    // A typed legend stays as the edit text and is never added to the list; accept reads it
    // through currentText().
    cbProcessingLegend->setInsertPolicy(QComboBox::NoInsert);
    cbProcessingLegend->addItems(kFormLegends);
    memoFacilityFields = readOnlyMemo(box, "memoFacilityFields", false);
    memoFacilityFields->document()->setDefaultTextOption(QTextOption(Qt::AlignRight));
    memoFacilityData = readOnlyMemo(box, "memoFacilityData", false);
    // Both facility memos share one minimum size so their lines stay side by side.
    for (QPlainTextEdit *m : {memoFacilityFields, memoFacilityData}) m->setMinimumSize(250, 230);
    fitLines(memoFacilityData);
    chkboxIncldFDANo = new QCheckBox(QStringLiteral("Include FDA License Number"), box);
    chkboxIncldFDANo->setObjectName(QStringLiteral("chkboxIncldFDANo"));
    btnClearFacility = new QPushButton(QStringLiteral("Clear"), box);
    btnClearFacility->setObjectName(QStringLiteral("btnClearFacility"));
    auto *form = new QFormLayout;
    auto *code = new QHBoxLayout;
    code->addWidget(edtFacilityWorldCode);
    code->addWidget(btnFindFacility);
    form->addRow(QStringLiteral("Facility World Code"), code);
    form->addRow(QStringLiteral("Processing Legend"), cbProcessingLegend);
    auto *memos = new QHBoxLayout;
    memos->setSpacing(0);
    memos->addWidget(memoFacilityFields);
    memos->addWidget(memoFacilityData);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(chkboxIncldFDANo);
    bottom->addStretch();
    bottom->addWidget(btnClearFacility);
    auto *v = new QVBoxLayout(box);
    v->addLayout(form);
    v->addLayout(memos);
    v->addLayout(bottom);
    return box;
}

QGroupBox *TExpDateTime::testingGroup() {
    auto *box = new QGroupBox(QStringLiteral("Special Testing"), this);
    auto button = [box](const QString &caption, const char *name) {
        auto *b = new QPushButton(caption, box);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    btnDS10 = button(QStringLiteral("Special Testing: General  (NCodes)"), "btnDS10");
    btnDS12 = button(QStringLiteral("Special Testing: Red Blood Cell Antigens (012)"), "btnDS12");
    btnDS14 = button(QStringLiteral("Special Testing: Platelet HLA and Platelet-Specific Antigens (014)"), "btnDS14");
    // The caption is left empty here and set in activate.
    btnGenMessage = button(QString(), "btnGenMessage");
    btnClearMessage = button(QStringLiteral("Clear Message"), "btnClearMessage");
    memoTestMessage = readOnlyMemo(box, "memoTestMessage", true);
    memoTestMessage->setFixedHeight(60);
    auto *v = new QVBoxLayout(box);
    for (QPushButton *b : {btnDS10, btnDS12, btnDS14, btnGenMessage}) v->addWidget(b);
    v->addWidget(new QLabel(QStringLiteral("Test Message"), box));
    auto *msg = new QHBoxLayout;
    msg->addWidget(memoTestMessage);
    msg->addWidget(btnClearMessage, 0, Qt::AlignTop);
    v->addLayout(msg);
    return box;
}

void TExpDateTime::connectHandlers() {
    connect(edtProductCode, &QLineEdit::textChanged, this, &TExpDateTime::productChanged);
    connect(btnFindProdCode, &QPushButton::clicked, this, &TExpDateTime::findProduct);
    connect(btnClearProd, &QPushButton::clicked, this, &TExpDateTime::clearProduct);
    for (QRadioButton *rb : {rbNoDate, rbDateOnly, rbDateTime})
        connect(rb, &QRadioButton::toggled, this, [this] {
            restartIdleTimer();
            dateWidgets().followChoice();
        });
    connect(dtpDate, &QDateEdit::dateChanged, this, [] { restartIdleTimer(); });
    connect(dtpTime, &QTimeEdit::timeChanged, this, [] { restartIdleTimer(); });
    connect(cbProcessingLegend, &QComboBox::currentTextChanged, this, [] { restartIdleTimer(); });
    connect(edtFacilityWorldCode, &QLineEdit::textChanged, this, &TExpDateTime::facilityChanged);
    // Each leaving is checked, also a second one without a change.
    onLeaving(edtFacilityWorldCode, [this] { return facilityExit(); });
    connect(btnFindFacility, &QPushButton::clicked, this, &TExpDateTime::findFacility);
    connect(btnClearFacility, &QPushButton::clicked, this, &TExpDateTime::clearFacility);
    // Each structured testing button opens its own dialog class, and the memo is rebuilt in the
    // structure form; the general message button uses the general form.
    connect(btnDS10, &QPushButton::clicked, this,
            [this] { openTesting(QStringLiteral("TSpecialTestNCodes"), expdt::MemoForm::kStructure); });
    connect(btnDS12, &QPushButton::clicked, this,
            [this] { openTesting(QStringLiteral("TSpecialTestDS12"), expdt::MemoForm::kStructure); });
    connect(btnDS14, &QPushButton::clicked, this,
            [this] { openTesting(QStringLiteral("TSpecialTestDS14"), expdt::MemoForm::kStructure); });
    connect(btnGenMessage, &QPushButton::clicked, this,
            [this] { openTesting(QStringLiteral("TSpecialTestGen"), expdt::MemoForm::kGeneral); });
    connect(btnClearMessage, &QPushButton::clicked, this, &TExpDateTime::clearMessage);
    // OK and Cancel go through the overridden accept and reject, not straight to QDialog.
    connect(btnOK, &QPushButton::clicked, this, &TExpDateTime::accept);
    connect(btnExit, &QPushButton::clicked, this, &TExpDateTime::reject);
}

// Closing the dialog moves the focus out of an edit; its leaving check
// must not run once the members are gone.
TExpDateTime::~TExpDateTime() {
    disconnect(edtProductCode, nullptr, this, nullptr);
    disconnect(edtFacilityWorldCode, nullptr, this, nullptr);
}

// activate runs only on the first show; later shows keep the widgets as the user left them.
void TExpDateTime::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    if (activated_) return;
    activated_ = true;
    activate();
}

// Called again after the maintenance and finder dialogs, because either can change the stored
// facility rows.
void TExpDateTime::readFacilities() { facilities_ = readFacilityRows(); }

void TExpDateTime::activate() {
    LabelState &s = clientContext().label;
    // The caption spans two lines on the button.
    btnGenMessage->setText(QStringLiteral("Special Test Message\n\r(No Bar Code)"));
    // The testing values are saved before anything else changes, so reject can put them back.
    kept_ = expdt::keepTestValues(s);
    readFacilities();
    memoFacilityFields->setPlainText(qs(din::initialLabelsPane()));
    // With no facilities, the user may open maintenance; the rows are read again afterwards so its
    // additions are seen.
    if (din::listEmpty(facilities_) &&
        showBox(this, BoxKind::kInformation, qs(din::kNoFacilities), BoxButtons::kYesNo) == BoxAnswer::kYes) {
        openDialog(QStringLiteral("TFacilityMaintenance"), this);
        readFacilities();
    }
    // entryClock() returns a callable; calling it gives the current local date and time that both
    // pickers start at.
    const LocalNow now = din::entryClock()();
    dtpDate->setDate(toQDate(now.date));
    dtpTime->setTime(toQTime(now.time));
    if (!s.gProductCode.empty()) edtProductCode->setText(qs(s.gProductCode));
    // Without the US format the default becomes date only; the label state below can still
    // override it.
    if (!gUSDateTimeFormat) rbDateOnly->setChecked(true);
    // A stored date, with or without time, is shown; a stored "none" selects no date; otherwise
    // the default choice stays.
    if (s.gExpDateOnly || s.gExpTimeSet) dateWidgets().show(din::readDate(din::expirationFields(s)));
    else if (s.gExpNone) rbNoDate->setChecked(true);
    // setText fires facilityChanged, which shows the facility because the edit has no focus at
    // this point.
    if (!s.gProcFacCode.empty()) edtFacilityWorldCode->setText(qs(s.gProcFacCode));
    chkboxIncldFDANo->setChecked(s.gInclProcFDALicNmbr);
    readLegends();
    memoTestMessage->setPlainText(qs(expdt::testMemo(expdt::MemoForm::kActivation, s)));
    updateSpecialTestButtons();
}

// On a load failure the error is shown and the current items stay. On success the items are
// replaced by the sorted legends, with signals blocked so the idle timer is not restarted. Then
// the first item is chosen, and a stored processing message overrides the edit text.
void TExpDateTime::readLegends() {
    std::u16string error;
    const auto rows = loadDataFile(expdt::kLegendFile, gClientDir, &error);
    if (!rows) {
        // The form's two legends stay offered.
        errorBox(this, qs(error));
    } else {
        const QSignalBlocker quiet(cbProcessingLegend);
        cbProcessingLegend->clear();
        for (const std::u16string &legend : expdt::sortedLegends(*rows)) cbProcessingLegend->addItem(qs(legend));
    }
    cbProcessingLegend->setCurrentIndex(0);
    const std::u16string &message = clientContext().label.gProcMessage;
    if (!message.empty()) cbProcessingLegend->setEditText(qs(message));
}

void TExpDateTime::productChanged() {
    restartIdleTimer();
    keepAccepted(edtProductCode, &expdt::productCharAccepted);
    // Any edit drops the previous record, so accept never receives a record fetched for a
    // different code.
    fetched_.reset();
    if (edtProductCode->text().size() != 5) return;
    memoProductInfo->clear();
    std::u16string error;
    // The five-character code is sent as a one-item request; fetchedRecord gives back the record
    // or fills error.
    fetched_ = expdt::fetchedRecord(GetProductInfoList({{us(edtProductCode->text())}}), &error);
    if (!error.empty()) {
        showBox(this, BoxKind::kInformation, qs(error));
        // Clearing the code fires productChanged again with empty text, which leaves fetched_
        // empty.
        edtProductCode->clear();
        return;
    }
    // With no error and no record, the product memo stays cleared.
    if (!fetched_) return;
    memoProductInfo->setPlainText(qs(expdt::productLines(*fetched_)));
    const std::u16string message = productField(*fetched_, kProdTestMessage);
    memoTestMessage->setPlainText(qs(message));
    // The product's test message is both shown and stored in the label state.
    clientContext().label.gProdTestMessage = message;
}

void TExpDateTime::findProduct() {
    restartIdleTimer();
    openDialog(QStringLiteral("TProductLookUp"), this);
    // The look-up makes its product current itself; the edit shows it.
    const std::u16string &code = clientContext().label.gProductCode;
    // setText fires productChanged, which filters and looks up the code.
    if (!code.empty()) edtProductCode->setText(qs(code));
}

void TExpDateTime::clearProduct() {
    restartIdleTimer();
    memoProductInfo->clear();
    // Clearing the edit fires productChanged, which resets fetched_.
    edtProductCode->clear();
}

void TExpDateTime::facilityChanged() {
    restartIdleTimer();
    keepAccepted(edtFacilityWorldCode, &din::facilityCharAccepted);
    if (edtFacilityWorldCode->text().size() != 5) return;
    // Leaving the edit shows the facility; set from outside, it is shown here.
    if (edtFacilityWorldCode->hasFocus()) {
        // Moving the focus to the check box is the leaving that runs facilityExit.
        chkboxIncldFDANo->setFocus();
        return;
    }
    // Text set from activate or findFacility arrives without focus, so facilityExit is called
    // directly here.
    facilityExit();
    chkboxIncldFDANo->setFocus();
}

bool TExpDateTime::facilityExit() {
    const QString code = edtFacilityWorldCode->text();
    // A matching row fills both memos with its labels and values.
    if (const auto row = din::findFacility(facilities_, us(code))) {
        const din::FacilityPanes panes = din::facilityPanes(*row);
        memoFacilityFields->setPlainText(qs(panes.labels));
        memoFacilityData->setPlainText(qs(panes.values));
        return true;
    }
    memoFacilityFields->setPlainText(qs(din::oneLineLabelsPane()));
    // An empty code is accepted with only the one-line labels pane shown.
    if (code.isEmpty()) return true;
    // Example: "123" gets the five-digit message and the text is kept; an unknown "12345" gets the
    // missing message and is cleared. Either way the focus returns to the edit and false is
    // returned.
    if (code.size() < 5) {
        showBox(this, BoxKind::kInformation, qs(din::kFacilityFiveDigits));
    } else {
        showBox(this, BoxKind::kInformation, qs(din::kFacilityMissing));
        edtFacilityWorldCode->clear();
    }
    edtFacilityWorldCode->setFocus();
    return false;
}

void TExpDateTime::findFacility() {
    restartIdleTimer();
    // The finder marks the facility typed here, and hands back the one
    // taken; a finder closed without one changes nothing here.
    clientContext().label.gFoundFacility = us(edtFacilityWorldCode->text());
    const std::optional<int> result = openDialog(QStringLiteral("TFindFacility"), this);
    // Re-read even when the finder is cancelled, because it may still have changed the stored
    // rows.
    readFacilities();
    if (result != QDialog::Accepted) return;
    edtFacilityWorldCode->setText(qs(clientContext().label.gFoundFacility));
    const std::u16string code = us(edtFacilityWorldCode->text());
    // An empty code, or a facility list that is not usable, stops here without any check.
    if (code.empty() || !din::listUsable(facilities_)) return;
    bool known = false;
    // The code is compared case-insensitively against the first cell of each row.
    for (const TStringArray &row : facilities_) known = known || (!row.empty() && upperCase(row[0]) == upperCase(code));
    // An unknown code is cleared, so facilityExit below takes its empty-code path and shows no
    // message.
    if (!known) edtFacilityWorldCode->clear();
    facilityExit();
}

void TExpDateTime::clearFacility() {
    restartIdleTimer();
    memoFacilityFields->setPlainText(qs(din::initialLabelsPane()));
    memoFacilityData->clear();
    {
        // Blocking signals keeps facilityChanged from running on the clearing.
        const QSignalBlocker quiet(edtFacilityWorldCode);
        edtFacilityWorldCode->clear();
    }
    cbProcessingLegend->setCurrentIndex(0);
    // The legend list goes back to its first item with an empty edit text, so no legend remains
    // typed.
    cbProcessingLegend->setEditText(QString());
    chkboxIncldFDANo->setChecked(false);
    // The facility choices stored in the label state are cleared too, not only the widgets.
    expdt::clearFacilityCells(clientContext().label);
}

void TExpDateTime::openTesting(const QString &className, expdt::MemoForm form) {
    restartIdleTimer();
    openDialog(className, this);
    // The memo is rebuilt from the label state the testing dialog left, in the form the button
    // asked for.
    memoTestMessage->setPlainText(qs(expdt::testMemo(form, clientContext().label)));
    updateSpecialTestButtons();
}

void TExpDateTime::clearMessage() {
    restartIdleTimer();
    memoTestMessage->clear();
    // The stored test message is cleared along with the memo, and the buttons are re-enabled for
    // the new test type.
    expdt::clearTestMessage(clientContext().label);
    updateSpecialTestButtons();
}

void TExpDateTime::updateSpecialTestButtons() {
    // Which testing buttons are enabled follows only the label state's gTestType.
    const expdt::TestButtons b = expdt::testButtons(clientContext().label.gTestType);
    btnDS10->setEnabled(b.ds10);
    btnDS12->setEnabled(b.ds12);
    btnDS14->setEnabled(b.ds14);
    btnGenMessage->setEnabled(b.gen);
}

// Built fresh on each call from the member pointers, so no copy of the choice is kept in the
// dialog.
DateChoiceWidgets TExpDateTime::dateWidgets() const { return {rbNoDate, rbDateOnly, rbDateTime, dtpDate, dtpTime}; }

void TExpDateTime::accept() {
    restartIdleTimer();
    // If ending the current edit fails, the dialog stays open and nothing is checked.
    if (!endEditing(this)) return;
    ClientContext &ctx = clientContext();
    const expdt::ExpEntry e{us(edtProductCode->text()), fetched_, us(edtFacilityWorldCode->text()),
                            us(cbProcessingLegend->currentText()), chkboxIncldFDANo->isChecked(),
                            dateWidgets().choice()};
    const StatementTables tables{ctx.session.gQnTable, ctx.session.gSnTable, ctx.session.gSSTable};
    BoxStatementQuestions questions(this);
    // acceptExp checks the entry against the facility rows, the current time, gCheckExpDate and
    // the statement tables, asking Yes/No questions through the boxes. On success it writes
    // ctx.label and returns no problem.
    const auto problem =
        expdt::acceptExp(e, {facilities_, din::entryClock()(), gCheckExpDate, tables, questions}, ctx.label);
    if (!problem) {
        QDialog::accept();
        return;
    }
    // A facility problem is shown as information and any other problem as an error; the focus then
    // moves to the field that was named.
    showBox(this, problem->field == expdt::ExpField::kFacility ? BoxKind::kInformation : BoxKind::kError,
            qs(problem->message));
    if (problem->field == expdt::ExpField::kDate) dtpDate->setFocus();
    else if (problem->field == expdt::ExpField::kLegend) cbProcessingLegend->setFocus();
    else edtFacilityWorldCode->setFocus();
}

void TExpDateTime::reject() {
    restartIdleTimer();
    // The testing values saved at activation are restored before closing, undoing what the testing
    // dialogs stored.
    expdt::restoreTestValues(kept_, clientContext().label);
    QDialog::reject();
}

}  // namespace cv::client
