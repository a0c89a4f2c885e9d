/*
 * Two dialogs build a special-testing structure code for the label from result lists, and for the
 * red-cell dialog a grid of antigens found negative, next to a one-line label text. Each dialog
 * restores its controls from clientContext().label when built and writes back through
 * storeSpecialTest only when "OK" passes the double-quote check. The red-cell dialog raises
 * filling_ around changes it makes itself, so those changes neither run the Rh rule nor switch off
 * the default text. While the default text is active, each list or cell change replaces the memo
 * with the default text for the new code.
 */
#include "client/labels/uSpecialTestDS.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/session.h"
#include "client/model/client_context.h"
#include "client/model/label_preview_core.h"

namespace cv::client {

namespace {

// The index is set before the constructor connects currentIndexChanged, so the starting selection
// never reaches listChanged.
QComboBox *resultList(QWidget *parent, const QString &name, const std::array<std::u16string_view, 10> &items,
                      int selected) {
    auto *list = new QComboBox(parent);
    list->setObjectName(name);
    for (auto item : items) list->addItem(qs(item));
    list->setCurrentIndex(selected);
    return list;
}

// The memo of a structure builder: one line, 200 characters with the bar
// code and 300 without; ticking the bar code again cuts a longer text.
void wireMemo(QPlainTextEdit *memo, QLabel *count, QCheckBox *barCode) {
    // Line breaks are removed before the length cut, so the limit counts only characters that stay
    // on the single line.
    auto enforce = [=] {
        const QString t = memo->toPlainText();
        QString kept = t;
        kept.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
        kept.truncate(testMemoLimit(barCode->isChecked()));
        // setPlainText emits textChanged again, but that second pass finds kept equal to the text
        // and stops, so rewriting only on a difference prevents endless recursion.
        if (kept != t) {
            memo->setPlainText(kept);
            // setPlainText puts the cursor at the start; moving it to the end lets typing go on
            // where it was.
            memo->moveCursor(QTextCursor::End);
        }
        count->setText(qs(testMemoCount(static_cast<int>(kept.size()), barCode->isChecked())));
    };
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [enforce] {
        restartIdleTimer();
        enforce();
    });
    // The limit depends on the check box, so toggling it re-runs the cut and recount at once.
    QObject::connect(barCode, &QCheckBox::toggled, memo, enforce);
    // Running once here fills the count label before any typing.
    enforce();
}

// A double quote would end the text early in the print request.
bool refuseQuote(QWidget *parent, QPlainTextEdit *memo) {
    // True means the text was refused and the caller must return without storing, which leaves the
    // dialog open.
    if (!holdsReservedQuote(us(memo->toPlainText()))) return false;
    errorBox(parent, qs(reservedCharMessage(u'"', u"double quote")));
    memo->setFocus();
    return true;
}

// On failure the error box is shown and nullopt is returned, so callers keep their tables empty.
std::optional<TStringArray2D> loadList(QWidget *parent, std::u16string_view name) {
    std::u16string error;
    auto rows = loadDataFile(name, gClientDir, &error);
    if (!rows) errorBox(parent, qs(error));
    return rows;
}

QVBoxLayout *memoBox(QWidget *parent, QPlainTextEdit *memo, QLabel *count, QCheckBox *barCode) {
    auto *box = new QVBoxLayout;
    box->addWidget(new QLabel(QStringLiteral("Label Text"), parent));
    box->addWidget(memo);
    auto *row = new QHBoxLayout;
    row->addWidget(barCode);
    row->addStretch();
    row->addWidget(count);
    box->addLayout(row);
    return box;
}

}  // namespace

// ---- TSpecialTestDS12 ---------------------------------------------------------

TSpecialTestDS12::TSpecialTestDS12(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SpecialTestDS12"));
    setWindowTitle(QStringLiteral("Special Testing: Red Blood Cell Antigens (012)"));
    // names and captions run in step with lists: entry i names and captions the list at position
    // i.
    static const char *names[kDS12Lists] = {"cbRh",     "cbKk",     "cbCwMia",  "cbMn",     "cbSs",    "cbUP1",
                                            "cbLuaKpa", "cbLeaLed", "cbFyaFyd", "cbJkaJkd", "cbDoaDod", "cbInaCod",
                                            "cbDiaVSV", "cbJsaC",   "cbcE",     "cbeCMV"};
    static const char *captions[kDS12Lists] = {"Rh",       "K       k",  "Cw      Mia", "M       N",
                                               "S       s", "U       P1", "Lua     Kpa", "Lea     Leb",
                                               "Fya     Fyb", "Jka     Jkb", "Doa     Dob", "Ina     Coa",
                                               "Dia    VS/V", "Jsa     C", "c       E",  "e     CMV"};
    auto *grid = new QGridLayout;
    // Four lists fill each grid row, each under its caption; for example i = 5 puts its caption in
    // row 2 and its list in row 3, both in column 1.
    for (int i = 0; i < kDS12Lists; ++i) {
        // Only the Rh list uses rhItems and starts at kDS12NotIdentified; every other list starts
        // at index 0 of antigenPairItems.
        QComboBox *list = i == kListRh ? resultList(this, QString::fromLatin1(names[i]), rhItems(), kDS12NotIdentified)
                                       : resultList(this, QString::fromLatin1(names[i]), antigenPairItems(), 0);
        lists.push_back(list);
        grid->addWidget(new QLabel(QString::fromLatin1(captions[i]), this), (i / 4) * 2, i % 4);
        grid->addWidget(list, (i / 4) * 2 + 1, i % 4);
        connect(list, &QComboBox::currentIndexChanged, this, [this, i] { listChanged(i); });
    }
    // The 10 × 10 read-only grid holds up to 100 entries of Pos17_18.txt.
    sgPos17_18 = new QTableWidget(10, 10, this);
    sgPos17_18->setObjectName(QStringLiteral("sgPos17_18"));
    sgPos17_18->horizontalHeader()->setVisible(false);
    sgPos17_18->verticalHeader()->setVisible(false);
    sgPos17_18->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgPos17_18->setSelectionMode(QAbstractItemView::SingleSelection);
    memoTestMessage = new QPlainTextEdit(this);
    memoTestMessage->setObjectName(QStringLiteral("memoTestMessage"));
    lblCharCount = new QLabel(this);
    cbBarCode = new QCheckBox(QStringLiteral("Include Bar Code"), this);
    cbBarCode->setChecked(true);
    btnUseDefault = new QPushButton(QStringLiteral("Get Default Message"), this);
    btnRCABuilder = new QPushButton(QStringLiteral("Red Cell Antigen\nDefault Test Message\nMaintenance"), this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnUseDefault, btnRCABuilder}) buttons->addWidget(b);
    buttons->addStretch();
    for (QPushButton *b : {btnOK, btnCancel}) buttons->addWidget(b);
    auto *box = new QVBoxLayout(this);
    box->addLayout(grid);
    box->addWidget(new QLabel(QStringLiteral("Erythrocyte Antigen Specified Has Been Tested for and Found Negative"), this));
    box->addWidget(sgPos17_18);
    box->addLayout(memoBox(this, memoTestMessage, lblCharCount, cbBarCode));
    box->addLayout(buttons);
    resize(760, 720);
    wireMemo(memoTestMessage, lblCharCount, cbBarCode);

    // listChanged is already connected, so filling_ makes it return early while the saved choice
    // is restored.
    filling_ = true;
    if (auto rows = loadList(this, u"SpecialTestDS12\\Pos17_18.txt")) pos1718_ = *rows;
    // Entries fill column by column: entry k goes to row k % 10, column k / 10, so k = 23 lands at
    // row 3, column 2. Entries past 100 are dropped, and rows with no field show blank.
    for (int k = 0; k < static_cast<int>(pos1718_.size()) && k < 100; ++k)
        sgPos17_18->setItem(k % 10, k / 10, new QTableWidgetItem(qs(pos1718_[k].empty() ? u"" : pos1718_[k][0])));
    sgPos17_18->setCurrentCell(0, 0);
    const LabelState &label = clientContext().label;
    // A saved choice is restored only when ds12FromCode can read gTestCode.
    if (auto restored = ds12FromCode(label.gTestCode)) {
        cbBarCode->setChecked(true);
        showChoice(*restored);
    }
    // The saved text comes back only when it was written by this structure type, "12".
    if (!label.gTestMessage.empty() && label.gTestType == u"12") memoTestMessage->setPlainText(qs(label.gTestMessage));
    // A saved text with no code means the bar code was left off, so the box is cleared.
    if (!label.gTestMessage.empty() && label.gTestCode.empty()) cbBarCode->setChecked(false);
    // The builder button hides only when gMenuSet has at least 32 characters and the one at index
    // 31 is '1'.
    btnRCABuilder->setVisible(!(gMenuSet.size() >= 32 && gMenuSet[31] == u'1'));
    filling_ = false;

    connect(sgPos17_18, &QTableWidget::cellClicked, this, &TSpecialTestDS12::cellClicked);
    connect(memoTestMessage, &QPlainTextEdit::textChanged, this, [this] {
        // Text typed by the user switches the default message off, so later list or cell changes
        // stop overwriting it.
        if (!filling_) clientContext().label.gDefaultTestMsgActive = false;
    });
    connect(btnUseDefault, &QPushButton::clicked, this, &TSpecialTestDS12::btnUseDefaultClick);
    connect(btnRCABuilder, &QPushButton::clicked, this, [this] {
        restartIdleTimer();
        openDialog(QStringLiteral("TRCATestTextBuilder"), this);
        // Once openDialog returns, an active default text is read again for the current code.
        defaultTextOnChange();
    });
    connect(btnOK, &QPushButton::clicked, this, &TSpecialTestDS12::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        restartIdleTimer();
        reject();
    });
}

DS12Choice TSpecialTestDS12::choice() const {
    DS12Choice c;
    for (int i = 0; i < kDS12Lists; ++i) c.items[i] = lists[i]->currentIndex();
    // The cell number is column × 10 + row, the same order the grid was filled in; row 3, column 2
    // gives 23. With no current cell, -1 is clamped to 0.
    c.cell = std::max(0, sgPos17_18->currentColumn()) * 10 + std::max(0, sgPos17_18->currentRow());
    c.rhEnabled = lists[kListRh]->isEnabled();
    return c;
}

std::u16string TSpecialTestDS12::code() const { return ds12Code(choice()); }

void TSpecialTestDS12::showChoice(const DS12Choice &c) {
    // The previous flag is kept and restored, so a call made during construction leaves filling_
    // raised.
    const bool wasFilling = filling_;
    filling_ = true;
    for (int i = 0; i < kDS12Lists; ++i) lists[i]->setCurrentIndex(c.items[i]);
    lists[kListRh]->setEnabled(c.rhEnabled);
    // This reverses choice(): cell 23 selects row 3, column 2.
    sgPos17_18->setCurrentCell(c.cell % 10, c.cell / 10);
    filling_ = wasFilling;
}

void TSpecialTestDS12::listChanged(int list) {
    if (filling_) return;
    restartIdleTimer();
    // Only the Jsa/C, c/E and e/CMV lists run applyRhRule, which may change the Rh list and its
    // enabled state; other lists only refresh the default text.
    if (list == kListJsaC || list == kListcE || list == kListeCMV) {
        DS12Choice c = choice();
        applyRhRule(c);
        showChoice(c);
    }
    defaultTextOnChange();
}

void TSpecialTestDS12::cellClicked(int row, int column) {
    showChoice([&] {
        DS12Choice c = choice();
        // The clicked position, such as 23 for row 3, column 2, goes through ds12CellFor with the
        // loaded table, and the cell it returns is the one shown.
        c.cell = ds12CellFor(pos1718_, column * 10 + row);
        return c;
    }());
    defaultTextOnChange();
}

void TSpecialTestDS12::defaultTextOnChange() {
    const LabelState &label = clientContext().label;
    // The memo is overwritten only while the site prints default text and that text is still
    // active.
    if (!label.gPrintDefaultTestMsg || !label.gDefaultTestMsgActive) return;
    // Raising filling_ keeps the memo's textChanged handler from switching the default text off.
    filling_ = true;
    memoTestMessage->setPlainText(qs(readDS12DefaultText(code())));
    filling_ = false;
}

void TSpecialTestDS12::btnUseDefaultClick() {
    restartIdleTimer();
    filling_ = true;
    // Asked for by hand: the text comes even where the site prints none.
    memoTestMessage->setPlainText(qs(readDS12TextWhateverTheSwitch(code())));
    filling_ = false;
    LabelState &label = clientContext().label;
    // The default text is switched back on only where the print switch is on.
    if (label.gPrintDefaultTestMsg && !label.gDefaultTestMsgActive) label.gDefaultTestMsgActive = true;
}

void TSpecialTestDS12::btnOKClick() {
    restartIdleTimer();
    if (refuseQuote(this, memoTestMessage)) return;
    // The type "12" stored with the text lets the constructor tell later whether the saved message
    // belongs to this dialog.
    storeSpecialTest(clientContext().label, cbBarCode->isChecked(), code(), us(memoTestMessage->toPlainText()), u"12");
    accept();
}

// ---- TSpecialTestDS14 ---------------------------------------------------------

TSpecialTestDS14::TSpecialTestDS14(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SpecialTestDS14"));
    setWindowTitle(QStringLiteral("Special Testing: Platelet HLA and Platelet-Specific Antigens (14)"));
    // Both HLA tables are loaded before the lists are built; a failed load leaves its lists empty.
    if (auto rows = loadList(this, u"SpecialTestDS14\\HLAA.txt")) hlaA_ = *rows;
    if (auto rows = loadList(this, u"SpecialTestDS14\\HLAB.txt")) hlaB_ = *rows;
    auto typeList = [this](const char *name, const TStringArray2D &rows) {
        auto *list = new QComboBox(this);
        list->setObjectName(QString::fromLatin1(name));
        // Each item shows the first field of its row, or blank for an empty row.
        for (const auto &row : rows) list->addItem(qs(row.empty() ? u"" : row[0]));
        connect(list, &QComboBox::currentIndexChanged, this, [] { restartIdleTimer(); });
        return list;
    };
    cbHLAA1 = typeList("cbHLAA1", hlaA_);
    cbHLAA2 = typeList("cbHLAA2", hlaA_);
    cbHLAB1 = typeList("cbHLAB1", hlaB_);
    cbHLAB2 = typeList("cbHLAB2", hlaB_);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("HLA-A"), this), 0, 0);
    grid->addWidget(cbHLAA1, 1, 0);
    grid->addWidget(cbHLAA2, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("HLA-B"), this), 0, 2);
    grid->addWidget(cbHLAB1, 1, 2);
    grid->addWidget(cbHLAB2, 1, 3);
    for (int i = 0; i < kDS14Results; ++i) {
        const bool last = i == kDS14Results - 1;
        // Names run cb1a1b, cb2a2b and so on; the last result list is cbIgaCMV.
        const QString name = last ? QStringLiteral("cbIgaCMV") : QStringLiteral("cb%1a%1b").arg(i + 1);
        const QString caption = last ? QStringLiteral("IgA   CMV") : QStringLiteral("HPA-   HPA-\n %1A      %1B").arg(i + 1);
        QComboBox *list = resultList(this, name, antigenPairItems(), 0);
        connect(list, &QComboBox::currentIndexChanged, this, [] { restartIdleTimer(); });
        results.push_back(list);
        // The result lists start at grid row 2, below the HLA lists; i = 4 puts its caption in row
        // 4 and its list in row 5, column 0.
        grid->addWidget(new QLabel(caption, this), 2 + (i / 4) * 2, i % 4);
        grid->addWidget(list, 3 + (i / 4) * 2, i % 4);
    }
    memoTestMessage = new QPlainTextEdit(this);
    memoTestMessage->setObjectName(QStringLiteral("memoTestMessage"));
    lblCharCount = new QLabel(this);
    cbBarCode = new QCheckBox(QStringLiteral("Include Bar Code"), this);
    cbBarCode->setChecked(true);
    connect(cbBarCode, &QCheckBox::toggled, this, [] { restartIdleTimer(); });
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *box = new QVBoxLayout(this);
    box->addLayout(grid);
    box->addLayout(memoBox(this, memoTestMessage, lblCharCount, cbBarCode));
    box->addLayout(buttons);
    resize(620, 460);
    wireMemo(memoTestMessage, lblCharCount, cbBarCode);

    const LabelState &label = clientContext().label;
    // rfind at position 0 tests whether gTestCode starts with "&{"; only such a code is read back,
    // together with the saved gDS14Parts.
    if (label.gTestCode.rfind(u"&{", 0) == 0) {
        cbBarCode->setChecked(true);
        const DS14Choice c = ds14FromCode(hlaA_, hlaB_, label.gTestCode, label.gDS14Parts);
        QComboBox *types[kDS14Parts] = {cbHLAA1, cbHLAA2, cbHLAB1, cbHLAB2};
        for (int i = 0; i < kDS14Parts; ++i) types[i]->setCurrentIndex(c.types[i]);
        for (int i = 0; i < kDS14Results; ++i) results[i]->setCurrentIndex(c.results[i]);
    }
    if (!label.gTestMessage.empty() && label.gTestType == u"14") memoTestMessage->setPlainText(qs(label.gTestMessage));
    if (!label.gTestMessage.empty() && label.gTestCode.empty()) cbBarCode->setChecked(false);
    connect(btnOK, &QPushButton::clicked, this, &TSpecialTestDS14::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        restartIdleTimer();
        reject();
    });
}

std::u16string TSpecialTestDS14::code() const {
    DS14Choice c;
    const QComboBox *types[kDS14Parts] = {cbHLAA1, cbHLAA2, cbHLAB1, cbHLAB2};
    for (int i = 0; i < kDS14Parts; ++i) c.types[i] = types[i]->currentIndex();
    for (int i = 0; i < kDS14Results; ++i) c.results[i] = results[i]->currentIndex();
    // ds14Code receives the HLA tables as well as the list indexes.
    return ds14Code(hlaA_, hlaB_, c);
}

void TSpecialTestDS14::btnOKClick() {
    restartIdleTimer();
    if (refuseQuote(this, memoTestMessage)) return;
    LabelState &label = clientContext().label;
    storeSpecialTest(label, cbBarCode->isChecked(), code(), us(memoTestMessage->toPlainText()), u"14");
    // The shown HLA type texts are saved next to the code, and the constructor passes them to
    // ds14FromCode when the dialog opens again.
    label.gDS14Parts = {us(cbHLAA1->currentText()), us(cbHLAA2->currentText()), us(cbHLAB1->currentText()),
                        us(cbHLAB2->currentText())};
    accept();
}

}  // namespace cv::client
