/*
 * Builds the product maintenance dialog: a product code field above three tabs (search attributes
 * in a ProductSearchGroup, label texts, and volume/measure rows) and a row of buttons. The label
 * state in clientContext() carries the product code. FormActivate and the search dialog set
 * gFoundProductCode, Load fetches that product with GetProductInfoList and fills the widgets
 * through showForm, and done clears the code. form() and showForm convert between the widgets and
 * a ProductForm, which planSave, previewRecord and leavingTextWarnings judge. An event filter
 * watches focus leaving the code field, the text fields and the range fields, either to load a
 * product or to check the value.
 */
#include "client/admin/uProductEdit.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "client/link/dialogs/text_room.h"
#include "client/model/special_statements.h"
#include "client/admin/form_widgets.h"
#include "client/admin/qt_text.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/qt_routines.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/list_requests.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "client/model/client_context.h"

namespace cv::client {
namespace {

// Longer text is cut back to maxLength; for example, pasting 510 characters into a 500-character
// memo keeps the first 500. The textChanged that setPlainText raises then finds the text within
// the limit and stops.
QPlainTextEdit *namedMemo(QWidget *parent, const char *name, int maxLength) {
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(QString::fromLatin1(name));
    // Tab moves focus instead of inserting a tab, so tabbing out of a memo reaches the focus-out
    // checks in eventFilter.
    memo->setTabChangesFocus(true);
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, maxLength] {
        const QString text = memo->toPlainText();
        if (text.size() > maxLength) memo->setPlainText(text.left(maxLength));
    });
    return memo;
}

std::u16string text(const QLineEdit *e) { return e->text().toStdU16String(); }
std::u16string text(const QPlainTextEdit *e) { return e->toPlainText().toStdU16String(); }

// A focus change to a box or another window is no leaving.
bool leaving(QEvent *event) {
    if (event->type() != QEvent::FocusOut) return false;
    const auto reason = static_cast<QFocusEvent *>(event)->reason();
    // Any other reason, such as a tab, a mouse click or a shortcut, counts as leaving.
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

// The focus back in a control it is leaving: once the move under way has
// ended, so that the move does not undo it.
void focusBack(QWidget *w) {
    QTimer::singleShot(0, w, [w] { w->setFocus(); });
}

}  // namespace

TProductEdit::TProductEdit(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Product Maintenance"));
    setFixedSize(808, 496);
    auto *box = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    btnSearch = namedButton(this, "btnSearch", QStringLiteral("Search For Product"));
    // The five-character limit ties in with the textEdited handler below, which moves on once five
    // characters are in.
    edtNewProd = namedEdit(this, "edtNewProd", 5);
    makeProductCodeEdit(edtNewProd);
    top->addWidget(btnSearch);
    top->addWidget(new QLabel(QStringLiteral("Enter New Product Code or Existing One to Edit"), this));
    top->addWidget(edtNewProd);
    top->addStretch();
    box->addLayout(top);

    pcProdEdit = new QTabWidget(this);
    pcProdEdit->setObjectName(QStringLiteral("pcProdEdit"));
    pcProdEdit->setStyleSheet(QStringLiteral("QTabBar::tab:selected, QTabWidget::pane { background: rgb(224, 223, 227); }"));
    auto *searchPage = new QWidget(pcProdEdit);
    auto *searchBox = new QVBoxLayout(searchPage);
    auto *intro = new QLabel(QStringLiteral(
        "This page is used to specify key characteristics of the product. The resulting key will be used later to "
        "find the product in the database. You should select as many characteristics that apply to this product as "
        "possible."), searchPage);
    intro->setWordWrap(true);
    searchBox->addWidget(intro);
    // The code field and clear button are left out and the search button is hidden: this tab only
    // sets the product's key.
    group = new ProductSearchGroup(searchPage, {.codeEdit = false, .clearButton = false, .listsPerRow = 2});
    group->btnSearch->hide();
    searchBox->addWidget(group);
    searchBox->addStretch();
    pcProdEdit->addTab(searchPage, QStringLiteral("Product Search Attributes"));
    pcProdEdit->addTab(buildLabelPage(), QStringLiteral("Product Label Information"));
    pcProdEdit->addTab(buildVolumePage(), QStringLiteral("Unknown Volumes and Measures"));
    box->addWidget(pcProdEdit);

    auto *buttons = new QHBoxLayout;
    btnPreview = namedButton(this, "btnPreview", QStringLiteral("Preview"));
    btnClearAll = namedButton(this, "btnClearAll", QStringLiteral("Clear All"));
    btnSave = namedButton(this, "btnSave", QStringLiteral("Save"));
    btnDelete = namedButton(this, "btnDelete", QStringLiteral("Delete"));
    btnExit = namedButton(this, "btnExit", QStringLiteral("Exit"));
    for (QPushButton *b : {btnPreview, btnClearAll, btnSave, btnDelete, btnExit}) buttons->addWidget(b);
    box->addLayout(buttons);

    connect(btnSearch, &QPushButton::clicked, this, &TProductEdit::btnSearchClick);
    connect(btnPreview, &QPushButton::clicked, this, &TProductEdit::btnPreviewClick);
    connect(btnClearAll, &QPushButton::clicked, this, &TProductEdit::btnClearAllClick);
    connect(btnSave, &QPushButton::clicked, this, &TProductEdit::btnSaveClick);
    connect(btnDelete, &QPushButton::clicked, this, &TProductEdit::btnDeleteClick);
    connect(btnExit, &QPushButton::clicked, this, &TProductEdit::btnExitClick);
    // Only the operator's typing moves on at five characters: a code the
    // program puts there (Load) must not start another Load.
    connect(edtNewProd, &QLineEdit::textEdited, this, [this] {
        restartIdleTimer();
        // Focus moves with a tab reason, so eventFilter sees the code field being left and runs
        // edtNewProdExit, which loads the product.
        if (edtNewProd->text().size() >= 5) btnPreview->setFocus(Qt::TabFocusReason);
    });
    // The two intended-use combos mirror each other. The inequality check stops the two signals
    // from setting each other endlessly, and the count check skips an index the other list lacks.
    connect(group->cbIntendedUse, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (cbIntendedUse2->currentIndex() != i && i < cbIntendedUse2->count()) cbIntendedUse2->setCurrentIndex(i);
    });
    connect(cbIntendedUse2, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (group->cbIntendedUse->currentIndex() != i && i < group->cbIntendedUse->count())
            group->cbIntendedUse->setCurrentIndex(i);
    });
    // One filter covers the code field, every editor text and every low/high field; eventFilter
    // and checkLeaving decide by the watched object.
    edtNewProd->installEventFilter(this);
    for (int t = 0; t < kEditorTexts; ++t) textWidget(t)->installEventFilter(this);
    for (int k = 0; k < kVolumeGroups; ++k) {
        edtLow[static_cast<size_t>(k)]->installEventFilter(this);
        edtHigh[static_cast<size_t>(k)]->installEventFilter(this);
    }
}

QWidget *TProductEdit::buildLabelPage() {
    auto *page = new QWidget(pcProdEdit);
    auto *grid = new QGridLayout(page);
    // Puts the caption in column c and the widget in column c + 1, spanning span columns.
    auto row = [&](int r, int c, const char *caption, QWidget *w, int span = 1) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), page), r, c);
        grid->addWidget(w, r, c + 1, 1, span);
    };
    edtProdDesc = namedEdit(page, "edtProdDesc", 128);
    edtProdMod = namedEdit(page, "edtProdMod", 40);
    edtProdName = namedEdit(page, "edtProdName", 40);
    edtAddSolution = namedEdit(page, "edtAddSolution", 40);
    rchEdtAttributes = namedMemo(page, "rchEdtAttributes", 150);
    rchEdtAttributes->setMaximumHeight(48);
    cbIntendedUse2 = new QComboBox(page);
    cbIntendedUse2->setObjectName(QStringLiteral("cbIntendedUse2"));
    fitItems(cbIntendedUse2);
    memoAddInfo = namedMemo(page, "memoAddInfo", 500);
    memoTestMsg = namedMemo(page, "memoTestMsg", 300);
    row(0, 0, "Product Description", edtProdDesc, 3);
    row(1, 0, "Product Modifier", edtProdMod);
    row(2, 0, "Product Name", edtProdName);
    row(3, 0, "Additive Solution", edtAddSolution);
    row(4, 0, "Attributes", rchEdtAttributes);
    row(5, 0, "Intended Use", cbIntendedUse2);
    row(1, 2, "Additional Information", memoAddInfo);
    grid->addWidget(memoAddInfo, 1, 3, 2, 1);
    row(3, 2, "Default Test Message", memoTestMsg);
    grid->addWidget(memoTestMsg, 3, 3, 2, 1);

    auto *expiration = new QGroupBox(QStringLiteral("Expiration"), page);
    auto *eg = new QHBoxLayout(expiration);
    edtPeriod = namedEdit(expiration, "edtPeriod", 3);
    cbUnit = new QComboBox(expiration);
    cbUnit->setObjectName(QStringLiteral("cbUnit"));
    fitItems(cbUnit);
    // Index 0 is the empty choice; form() and showForm use the index itself as the unit.
    cbUnit->addItems({QString(), QStringLiteral("Hours"), QStringLiteral("Days"), QStringLiteral("Years")});
    eg->addWidget(new QLabel(QStringLiteral("Period"), expiration));
    eg->addWidget(edtPeriod);
    eg->addWidget(new QLabel(QStringLiteral("Unit"), expiration));
    eg->addWidget(cbUnit);
    expiration->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    grid->addWidget(expiration, 6, 0, 1, 2);

    auto *dates = new QGroupBox(QStringLiteral("Collection / Expiration Date"), page);
    auto *dg = new QVBoxLayout(dates);
    RadioGroup1 = new QButtonGroup(dates);
    const char *items[] = {"None Specified", "Collection Date Required", "Expiration Date Required",
                           "Collection && Expiration Date Required"};
    // The button ids 0 to 3 are what form() stores as requiredDate, where 0 is "None Specified".
    for (int i = 0; i < 4; ++i) {
        auto *radio = new QRadioButton(QString::fromUtf8(items[i]), dates);
        RadioGroup1->addButton(radio, i);
        dg->addWidget(radio);
    }
    RadioGroup1->button(0)->setChecked(true);
    grid->addWidget(dates, 5, 2, 2, 2);

    connect(edtPeriod, &QLineEdit::textEdited, this, [this](const QString &typed) {
        restartIdleTimer();
        QString digits;
        // Only ASCII digits are kept, because isDigit also accepts digits from other scripts.
        for (QChar c : typed)
            if (c.isDigit() && c.unicode() < 128) digits += c;
        if (digits != typed) {
            const int caret = edtPeriod->cursorPosition();
            edtPeriod->setText(digits);
            // The rejected character was typed just before the caret, so the caret goes back one.
            // For example, typing "1a" leaves the caret at 2, and the result is "1" with the caret
            // at 1, clamped to the text length.
            edtPeriod->setCursorPosition(std::max(0, std::min<int>(caret - 1, static_cast<int>(digits.size()))));
            playCloseSound();
        }
        // A third digit fills the period, so focus moves on to the unit.
        if (digits.size() >= 3) cbUnit->setFocus(Qt::TabFocusReason);
    });
    for (QPlainTextEdit *memo : {memoAddInfo, memoTestMsg})
        connect(memo, &QPlainTextEdit::textChanged, this, [this] {
            restartIdleTimer();
            // The Additional Information text decides how many volume rows are shown, so the rows
            // are updated on every change.
            showPanels();
        });
    return page;
}

QWidget *TProductEdit::buildVolumePage() {
    auto *page = new QWidget(pcProdEdit);
    auto *box = new QVBoxLayout(page);
    auto *heads = new QGridLayout;
    heads->addWidget(new QLabel(QStringLiteral("Optional Acceptable Volume & Measure Range Values"), page), 0, 3, 1, 2);
    const char *captions[] = {"Prompt #", "Volume Type", "Volume or Measure Request Prompt", ">= Low Value",
                              "< High Value"};
    for (int c = 0; c < 5; ++c) heads->addWidget(new QLabel(QString::fromUtf8(captions[c]), page), 1, c);
    box->addLayout(heads);
    // kVolumeGroups rows, named from 1; each starts hidden until showPanels reveals it.
    for (size_t k = 0; k < kVolumeGroups; ++k) {
        const std::string n = std::to_string(k + 1);
        auto *panel = new QWidget(page);
        panel->setObjectName(QString::fromStdString("Panel" + n));
        auto *line = new QHBoxLayout(panel);
        line->addWidget(new QLabel(QString::fromStdString(n), panel));
        cbUnknownCode[k] = new QComboBox(panel);
        cbUnknownCode[k]->setObjectName(QString::fromStdString("cbUnknownCode" + n));
        fitItems(cbUnknownCode[k]);
        edtRequestPrompt[k] = namedEdit(panel, ("edtRequestPrompt" + n).c_str(), 40);
        edtLow[k] = namedEdit(panel, ("edtLow" + n).c_str(), 8);
        edtHigh[k] = namedEdit(panel, ("edtHigh" + n).c_str(), 8);
        line->addWidget(cbUnknownCode[k], 2);
        line->addWidget(edtRequestPrompt[k], 3);
        line->addWidget(edtLow[k], 1);
        line->addWidget(edtHigh[k], 1);
        panel->hide();
        panels[k] = panel;
        box->addWidget(panel);
    }
    box->addStretch();
    return page;
}

// Maps an editor text id to its widget. Every id not listed is taken as a prompt counted from
// kTextPrompt1, and the modulo keeps the index within the prompt edits.
QWidget *TProductEdit::textWidget(int which) const {
    switch (which) {
        case kTextDescription: return edtProdDesc;
        case kTextModifier: return edtProdMod;
        case kTextName: return edtProdName;
        case kTextAdditive: return edtAddSolution;
        case kTextAttributes: return rchEdtAttributes;
        case kTextAddInfo: return memoAddInfo;
        case kTextTestMessage: return memoTestMsg;
        default: return edtRequestPrompt[static_cast<size_t>(which - kTextPrompt1) % kVolumeGroups];
    }
}

void TProductEdit::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // Runs on every show; the activated_ guard in FormActivate makes the setup happen once.
    FormActivate();
}

void TProductEdit::FormActivate() {
    if (activated_) return;
    activated_ = true;
    group->loadLists();
    lists_.attributes = group->lists();
    fillComboBox(cbIntendedUse2, lists_.attributes[kListIntendedUse], 1);
    // The first item's text is blanked so that index 0 of this combo shows empty.
    if (cbIntendedUse2->count() > 0) cbIntendedUse2->setItemText(0, QString());
    std::u16string error;
    auto kinds = loadDataFile(kUnknownCodeFile, gClientDir, &error);
    // A failed read is reported, and the volume combos are filled from an empty list.
    if (!kinds) errorBox(this, qtext(error));
    lists_.volumeKinds = kinds ? *kinds : TStringArray2D{};
    for (QComboBox *combo : cbUnknownCode) fillComboBox(combo, lists_.volumeKinds, 1);
    LabelState &label = clientContext().label;
    // A code set before the dialog opened is copied to gFoundProductCode so that Load fetches it.
    if (!label.gProductCode.empty()) {
        edtNewProd->setText(qtext(label.gProductCode));
        label.gFoundProductCode = label.gProductCode;
    }
    Load();
    pcProdEdit->setCurrentIndex(0);
    edtNewProd->setFocus();
}

ProductForm TProductEdit::form() const {
    ProductForm f;
    f.code = text(edtNewProd);
    const auto combos = group->combos();
    // max(0, …) turns -1 (an empty combo or no selection) into row 0.
    for (size_t i = 0; i < kAttributeLists; ++i) f.key.rows[i] = std::max(0, combos[i]->currentIndex());
    f.key.irradiated = group->cbIrradiated->isChecked();
    f.key.systemOpened = group->cbSystemOpened->isChecked();
    f.description = text(edtProdDesc);
    f.modifier = text(edtProdMod);
    f.name = text(edtProdName);
    f.additive = text(edtAddSolution);
    f.attributes = text(rchEdtAttributes);
    f.addInfo = text(memoAddInfo);
    f.testMessage = text(memoTestMsg);
    f.period = text(edtPeriod);
    f.unit = std::max(0, cbUnit->currentIndex());
    // When no date radio is checked, this stores 0, "None Specified".
    f.requiredDate = std::max(0, RadioGroup1->checkedId());
    for (size_t k = 0; k < kVolumeGroups; ++k)
        f.volumes[k] = {std::max(0, cbUnknownCode[k]->currentIndex()), text(edtRequestPrompt[k]), text(edtLow[k]),
                        text(edtHigh[k])};
    return f;
}

void TProductEdit::showForm(const ProductForm &f) {
    edtNewProd->setText(qtext(f.code));
    const auto combos = group->combos();
    for (size_t i = 0; i < kAttributeLists; ++i)
        if (combos[i]->count() > 0) combos[i]->setCurrentIndex(std::min(f.key.rows[i], combos[i]->count() - 1));
    group->cbIrradiated->setChecked(f.key.irradiated);
    group->cbSystemOpened->setChecked(f.key.systemOpened);
    edtProdDesc->setText(qtext(f.description));
    edtProdMod->setText(qtext(f.modifier));
    edtProdName->setText(qtext(f.name));
    edtAddSolution->setText(qtext(f.additive));
    rchEdtAttributes->setPlainText(qtext(f.attributes));
    memoAddInfo->setPlainText(qtext(f.addInfo));
    memoTestMsg->setPlainText(qtext(f.testMessage));
    edtPeriod->setText(qtext(f.period));
    cbUnit->setCurrentIndex(f.unit);
    RadioGroup1->button(f.requiredDate)->setChecked(true);
    for (size_t k = 0; k < kVolumeGroups; ++k) {
        if (cbUnknownCode[k]->count() > 0)
            cbUnknownCode[k]->setCurrentIndex(std::min(f.volumes[k].type, cbUnknownCode[k]->count() - 1));
        edtRequestPrompt[k]->setText(qtext(f.volumes[k].prompt));
        edtLow[k]->setText(qtext(f.volumes[k].low));
        edtHigh[k]->setText(qtext(f.volumes[k].high));
    }
    showPanels();
}

void TProductEdit::showPanels() {
    const int shown = volumePanelsShown(text(memoAddInfo));
    for (int k = 0; k < kVolumeGroups; ++k) panels[static_cast<size_t>(k)]->setVisible(k < shown);
}

void TProductEdit::Load() {
    LabelState &label = clientContext().label;
    // Without a code nothing is fetched and the form is left as it is.
    if (label.gFoundProductCode.empty()) return;
    const std::u16string code = label.gFoundProductCode;
    edtNewProd->setText(qtext(code));
    const TStringArray2D rows = GetProductInfoList({{code}});
    // An empty reply is treated as an error record with an empty message.
    const TStringArray reply = rows.empty() ? TStringArray{std::u16string(kError), u""} : rows[0];
    // The reply is kept so that planSave can compare the edited form against what the server last
    // returned.
    productFetchedLast() = reply;
    const FetchOutcome outcome = fetchOutcome(reply);
    if (outcome.show) {
        showForm(formFromRecord(code, reply, lists_));
    } else if (!outcome.box.empty()) {
        showBox(this, BoxKind::kInformation, qtext(outcome.box));
    }
}

void TProductEdit::edtNewProdExit() {
    // Whatever is in the field becomes the code to load; an empty field makes Load return without
    // touching the form.
    clientContext().label.gFoundProductCode = text(edtNewProd);
    Load();
}

bool TProductEdit::checkLeaving(QObject *watched) {
    for (size_t k = 0; k < kVolumeGroups; ++k) {
        QLineEdit *range = watched == edtLow[k] ? edtLow[k] : watched == edtHigh[k] ? edtHigh[k] : nullptr;
        if (!range) continue;
        // A valid range value lets focus go; otherwise a sound and an error box follow and focus
        // is sent back to the field.
        if (validRangeNumber(text(range))) return true;
        playCloseSound();
        errorBox(this, qtext(kRangeError));
        focusBack(range);
        return false;
    }
    for (int t = 0; t < kEditorTexts; ++t) {
        if (watched != textWidget(t)) continue;
        // The warnings are judged from the whole form for text t. Each one is shown, and any
        // warning sends focus back to that text.
        const std::vector<std::u16string> warnings = leavingTextWarnings(form(), t);
        for (const auto &w : warnings) showBox(this, BoxKind::kWarning, qtext(w));
        if (warnings.empty()) return true;
        focusBack(textWidget(t));
        return false;
    }
    return true;
}

bool TProductEdit::eventFilter(QObject *watched, QEvent *event) {
    // The filter never consumes the event, so the focus change goes ahead; focusBack reverses it
    // later when a check fails.
    if (leaving(event)) {
        restartIdleTimer();
        if (watched == edtNewProd) {
            edtNewProdExit();
        } else {
            checkLeaving(watched);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TProductEdit::btnSaveClick() {
    restartIdleTimer();
    const SavePlan plan = planSave(form(), lists_, productFetchedLast());
    // quotedText is the id of a text field the plan flagged for a double quote. Prompts are on tab
    // 2 and the other texts on tab 1, so the right tab opens before focus moves.
    if (plan.quotedText >= 0) {
        QWidget *field = textWidget(plan.quotedText);
        pcProdEdit->setCurrentIndex(plan.quotedText >= kTextPrompt1 ? 2 : 1);
        showBox(this, BoxKind::kWarning, qtext(kDoubleQuoteWarning));
        field->setFocus();
        return;
    }
    // A missing volume type is reported but does not stop here; plan.send() decides whether
    // anything is sent.
    if (plan.missingVolume >= 0) {
        errorBox(this, qtext(kVolumeMissing));
        pcProdEdit->setCurrentIndex(2);
        cbUnknownCode[static_cast<size_t>(plan.missingVolume)]->setFocus();
    }
    if (!plan.changed) showBox(this, BoxKind::kInformation, qtext(kNoChanges));
    if (!plan.send()) return;
    const TStringArray reply = SetProduct(plan.record);
    // An error reply carries its message in field 1; the form is kept as it is so the user can
    // correct it.
    if (!reply.empty() && reply[0] == kError) {
        errorBox(this, qtext(productField(reply, 1)));
        return;
    }
    showBox(this, BoxKind::kInformation, qtext(kSaved));
    // Reloads the saved product from the server, so productFetchedLast matches what was stored.
    edtNewProdExit();
}

void TProductEdit::btnDeleteClick() {
    restartIdleTimer();
    const std::u16string code = text(edtNewProd);
    if (code.empty()) {
        errorBox(this, qtext(kDeleteNeedsCode));
        edtNewProd->setFocus();
        return;
    }
    const DeleteOutcome outcome = deleteOutcome(DeleteProduct(code));
    if (!outcome.deleted) {
        errorBox(this, qtext(outcome.box));
        return;
    }
    // Clears the code so that later loads do nothing until a new code is entered.
    clientContext().label.gFoundProductCode.clear();
    showForm(ProductForm{});
    showBox(this, BoxKind::kInformation, qtext(outcome.box));
}

void TProductEdit::btnClearAllClick() {
    restartIdleTimer();
    clientContext().label.gFoundProductCode.clear();
    showForm(ProductForm{});
}

void TProductEdit::btnSearchClick() {
    restartIdleTimer();
    // Load runs after openDialog returns and picks up any code now in gFoundProductCode.
    openDialog(QStringLiteral("TProductLookUpEdit"), this);
    Load();
}

void TProductEdit::btnPreviewClick() {
    restartIdleTimer();
    ProductPreviewState &preview = productPreview();
    preview.gPreviewProductRec = previewRecord(form(), lists_);
    // Statements are prompted for only when the preview record has a caution field.
    if (!productField(preview.gPreviewProductRec, kProdCaution).empty()) {
        const SessionData &s = clientContext().session;
        BoxQuestions questions(this);
        preview.gPreviewStmtText =
            PromptPreviewStatements(preview.gPreviewProductRec, {s.gQnTable, s.gSnTable, s.gSSTable}, questions);
    }
    openDialog(QStringLiteral("TproductPreview"), this);
}

void TProductEdit::btnExitClick() {
    restartIdleTimer();
    reject();
}

void TProductEdit::done(int result) {
    // Every close of a QDialog goes through done, including Exit, Escape and the close box, so the
    // found code never outlives the dialog.
    clientContext().label.gFoundProductCode.clear();
    QDialog::done(result);
}

}  // namespace cv::client
