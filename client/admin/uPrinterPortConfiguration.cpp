/*
 * Builds a modal dialog that shows the print server's printer ports in a fixed 64-by-7 grid and
 * edits one port at a time through combo boxes, line edits and two radio groups. On first show,
 * ports::loadPortLists supplies the port numbers, models, label forms and baud rates, and
 * reloadGrid then reads the port and offset lists from the server. The editors map to and from a
 * ports::PortEntry: entry() reads them and showEntry writes them. The ports rules check an entry
 * before Add/Update sends it with SetPortDefinition, and with SetPortOffsets when
 * ports::sendsOffsets says so. After each add, update or delete the grid is read from the server
 * again.
 */
#include "client/admin/uPrinterPortConfiguration.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/grid_menu.h"
#include "client/link/dialogs/text_room.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/qt_routines.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/list_requests.h"
#include "client/link/requests.h"
#include "client/link/session.h"

namespace cv::client {

namespace {

// The grid always has 64 rows; reloadGrid shows at most this many ports and leaves out any further
// ones.
constexpr int kGridRows = 64;
// Seven columns, matching the seven header labels set in FormActivate and the seven texts
// reloadGrid reads from each ports::gridTexts result.
constexpr int kGridColumns = 7;

// A function-local static holding one handler for the whole program.
// setPortConfigurationClosedHandler replaces it and portConfigurationClosed runs it.
std::function<void()> &closedHandler() {
    static std::function<void()> handler;
    return handler;
}

// Chooses the button of id, or none when id is -1.
void chooseButton(QButtonGroup *group, int id) {
    // button() returns null for -1 or for any id not in the group, so only a real id reaches
    // setChecked.
    if (QAbstractButton *b = group->button(id)) {
        b->setChecked(true);
        return;
    }
    // An exclusive group will not let its checked button be unchecked, so exclusivity is lifted
    // while every button is cleared. For example, showEntry passes -1 for an unset CRC, and this
    // leaves both "Yes" and "No" unchecked.
    group->setExclusive(false);
    for (QAbstractButton *b : group->buttons()) b->setChecked(false);
    group->setExclusive(true);
}

}  // namespace

void setPortConfigurationClosedHandler(std::function<void()> handler) { closedHandler() = std::move(handler); }
// Does nothing when no handler has been set.
void portConfigurationClosed() {
    if (closedHandler()) closedHandler()();
}

TPrinterPortConfiguration::TPrinterPortConfiguration(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PrinterPortConfiguration"));
    setWindowTitle(QStringLiteral("Printer Port Configuration"));
    setModal(true);

    // Every cell gets an item up front, so reloadGrid and selectPortRow can call item(r, c)
    // without checking for null.
    sgPrinterPorts = new QTableWidget(kGridRows, kGridColumns, this);
    sgPrinterPorts->setObjectName(QStringLiteral("sgPrinterPorts"));
    sgPrinterPorts->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgPrinterPorts->setSelectionMode(QAbstractItemView::SingleSelection);
    // The grid cannot be edited: clicking a row only loads that port into the editors below.
    sgPrinterPorts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgPrinterPorts->verticalHeader()->hide();
    sgPrinterPorts->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < kGridRows; ++r)
        for (int c = 0; c < kGridColumns; ++c) sgPrinterPorts->setItem(r, c, new QTableWidgetItem);
    fitColumns(sgPrinterPorts);
    new GridMenu(sgPrinterPorts);

    cbPortNumbers = new QComboBox(this);
    cbPrinterModels = new QComboBox(this);
    cbLabelForms = new QComboBox(this);
    edtPortInterface = new QLineEdit(this);
    edtPortInterface->setMaxLength(16);
    edtPortDescription = new QLineEdit(this);
    edtPortDescription->setMaxLength(40);
    edtXOffset = new QLineEdit(QStringLiteral("0"), this);
    edtYOffset = new QLineEdit(QStringLiteral("0"), this);
    for (QLineEdit *e : {edtXOffset, edtYOffset}) e->setMaxLength(7);

    auto *baudGroup = new QGroupBox(QStringLiteral("Baud Rate"), this);
    baudBox_ = baudGroup;
    // The grid layout starts empty; FormActivate adds one radio button per baud rate once the list
    // has been read.
    new QGridLayout(baudGroup);
    rgBaudRate = new QButtonGroup(this);
    auto *crcGroup = new QGroupBox(QStringLiteral("COM CRC"), this);
    auto *crcRow = new QHBoxLayout(crcGroup);
    rgCOMCRC = new QButtonGroup(this);
    // Id 0 is "Yes" and id 1 is "No". entry() maps id 0 to crc true, and showEntry maps crc back
    // to these ids.
    for (int i = 0; i < 2; ++i) {
        auto *b = new QRadioButton(i == 0 ? QStringLiteral("Yes") : QStringLiteral("No"), crcGroup);
        rgCOMCRC->addButton(b, i);
        crcRow->addWidget(b);
    }
    auto *offsets = new QGroupBox(QStringLiteral("Offsets"), this);
    auto *offsetForm = new QFormLayout(offsets);
    offsetForm->addRow(QStringLiteral("X:"), edtXOffset);
    offsetForm->addRow(QStringLiteral("Y:"), edtYOffset);

    btnAddUpdate = new QPushButton(QStringLiteral("Add/Update"), this);
    btnClear = new QPushButton(QStringLiteral("Clear"), this);
    btnDelete = new QPushButton(QStringLiteral("Delete"), this);
    btnExit = new QPushButton(QStringLiteral("Exit"), this);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Port Number"), cbPortNumbers);
    form->addRow(QStringLiteral("Printer Address"), edtPortInterface);
    form->addRow(QStringLiteral("Printer Description"), edtPortDescription);
    form->addRow(QStringLiteral("Printer Model"), cbPrinterModels);
    form->addRow(QStringLiteral("Label Form"), cbLabelForms);
    auto *editors = new QHBoxLayout;
    editors->addLayout(form);
    editors->addWidget(baudGroup);
    auto *right = new QVBoxLayout;
    right->addWidget(crcGroup);
    right->addWidget(offsets);
    editors->addLayout(right);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnAddUpdate, btnClear, btnDelete, btnExit}) buttons->addWidget(b);
    auto *top = new QVBoxLayout(this);
    top->addWidget(sgPrinterPorts, 1);
    top->addLayout(editors);
    top->addLayout(buttons);
    resize(900, 640);
    connectHandlers();
}

void TPrinterPortConfiguration::connectHandlers() {
    connect(btnAddUpdate, &QPushButton::clicked, this, &TPrinterPortConfiguration::btnAddUpdateClick);
    connect(btnClear, &QPushButton::clicked, this, &TPrinterPortConfiguration::btnClearClick);
    connect(btnDelete, &QPushButton::clicked, this, &TPrinterPortConfiguration::btnDeleteClick);
    connect(btnExit, &QPushButton::clicked, this, &TPrinterPortConfiguration::btnExitClick);
    // The lambda drops the clicked row and column; refreshFromGrid reads currentRow instead.
    connect(sgPrinterPorts, &QTableWidget::cellClicked, this, [this] { sgPrinterPortsClick(); });
    // activated fires only on a choice by the user, not on setCurrentIndex from showEntry, so
    // filling the editors does not move the grid selection.
    connect(cbPortNumbers, &QComboBox::activated, this, [this] { cbPortNumbersChange(); });
    // The address is upper case as it is typed.
    connect(edtPortInterface, &QLineEdit::textEdited, this, [this](const QString &text) {
        restartIdleTimer();
        // Text that is already upper case is left alone, so the text and caret are not reset for
        // nothing.
        if (text == text.toUpper()) return;
        // setText moves the caret to the end, so the position is saved and restored to keep typing
        // in the middle of the address in place.
        int caret = edtPortInterface->cursorPosition();
        edtPortInterface->setText(text.toUpper());
        edtPortInterface->setCursorPosition(caret);
    });
    connect(edtPortInterface, &QLineEdit::editingFinished, this, [this] {
        // A valid address passes silently. An invalid one gets a sound and an error box, and focus
        // returns to the field.
        if (ports::validPortAddress(us(edtPortInterface->text()))) return;
        playCloseSound();
        errorBox(this, qs(std::u16string(ports::kAddressFormatMessage)));
        edtPortInterface->setFocus();
    });
    for (QLineEdit *e : {edtXOffset, edtYOffset}) {
        connect(e, &QLineEdit::textEdited, this, [] { restartIdleTimer(); });
        connect(e, &QLineEdit::editingFinished, this, [e] { checkDecimalRange(e); });
    }
    connect(edtPortDescription, &QLineEdit::textEdited, this, [] { restartIdleTimer(); });
    for (QComboBox *c : {cbPrinterModels, cbLabelForms})
        connect(c, &QComboBox::activated, this, [] { restartIdleTimer(); });
    for (QButtonGroup *g : {rgBaudRate, rgCOMCRC})
        connect(g, &QButtonGroup::idClicked, this, [] { restartIdleTimer(); });
}

void TPrinterPortConfiguration::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // activated_ is set inside FormActivate, so the lists and grid are loaded only on the first
    // show of each dialog object.
    if (!activated_) FormActivate();
}

void TPrinterPortConfiguration::FormActivate() {
    // Set before loading, so a failed load is not retried on a later show; after a failure the
    // lists, grid and baud buttons stay empty.
    activated_ = true;
    std::u16string error;
    auto lists = ports::loadPortLists(gClientDir, &error);
    if (!lists) {
        errorBox(this, qs(error));
        return;
    }
    lists_ = std::move(*lists);
    // The cast holds because the constructor installed a QGridLayout on this box.
    auto *layout = static_cast<QGridLayout *>(baudBox_->layout());
    // Two buttons per row, with the button id equal to the list index. For example, five rates go
    // to cells (0,0), (0,1), (1,0), (1,1) and (2,0) with ids 0 to 4, which is the baudIndex a
    // PortEntry carries.
    for (size_t i = 0; i < lists_.baudRates.size(); ++i) {
        auto *b = new QRadioButton(qs(lists_.baudRates[i][0]), baudBox_);
        rgBaudRate->addButton(b, static_cast<int>(i));
        layout->addWidget(b, static_cast<int>(i / 2), static_cast<int>(i % 2));
    }
    // The baud rate the cleared editors show; resetEditors uses it.
    defaultBaud_ = ports::defaultBaudIndex(lists_.baudRates);
    fillComboBox(cbPortNumbers, lists_.portNumbers, 0);
    fillComboBox(cbPrinterModels, lists_.printerModels, 0);
    fillComboBox(cbLabelForms, lists_.labelForms, 0);
    sgPrinterPorts->setHorizontalHeaderLabels({QStringLiteral("Port #"), QStringLiteral("Printer Address"),
                                               QStringLiteral("Printer Description"), QStringLiteral("Printer Model"),
                                               QStringLiteral("Baud Rate"), QStringLiteral("CRC Flag"),
                                               QStringLiteral("Label Form")});
    // Runs after lists_ is filled, because gridTexts turns each port row into display text with
    // these lists.
    reloadGrid();
    resetEditors(true);
}

void TPrinterPortConfiguration::reloadGrid() {
    // Empties the cells first, so rows of ports that are gone do not linger after a delete.
    clearGrid(sgPrinterPorts, kGridColumns - 1, kGridRows);
    portList_ = GetPortList();
    offsetList_ = GetPortOffsetList();
    // When the reply holds no ports, the grid stays empty.
    if (!ports::holdsPorts(portList_)) return;
    for (size_t r = 0; r < portList_.size() && r < kGridRows; ++r) {
        TStringArray shown = ports::gridTexts(portList_[r], lists_);
        for (int c = 0; c < kGridColumns; ++c) sgPrinterPorts->item(static_cast<int>(r), c)->setText(qs(shown[c]));
    }
}

ports::PortEntry TPrinterPortConfiguration::entry() const {
    ports::PortEntry e;
    e.portIndex = cbPortNumbers->currentIndex();
    e.address = us(edtPortInterface->text());
    e.description = us(edtPortDescription->text());
    e.modelIndex = cbPrinterModels->currentIndex();
    // checkedId() is -1 when no baud button is checked.
    e.baudIndex = rgBaudRate->checkedId();
    // crc stays unset when neither "Yes" nor "No" is checked.
    if (rgCOMCRC->checkedId() >= 0) e.crc = rgCOMCRC->checkedId() == 0;
    e.formIndex = cbLabelForms->currentIndex();
    e.xOffset = us(edtXOffset->text());
    e.yOffset = us(edtYOffset->text());
    return e;
}

void TPrinterPortConfiguration::showEntry(const ports::PortEntry &e) {
    cbPortNumbers->setCurrentIndex(e.portIndex);
    edtPortInterface->setText(qs(e.address));
    edtPortDescription->setText(qs(e.description));
    cbPrinterModels->setCurrentIndex(e.modelIndex);
    chooseButton(rgBaudRate, e.baudIndex);
    chooseButton(rgCOMCRC, e.crc ? (*e.crc ? 0 : 1) : -1);
    cbLabelForms->setCurrentIndex(e.formIndex);
    edtXOffset->setText(qs(e.xOffset));
    edtYOffset->setText(qs(e.yOffset));
}

// Shows a default-constructed entry, apart from the default baud rate and CRC "No".
void TPrinterPortConfiguration::resetEditors(bool clearSelection) {
    ports::PortEntry e;
    e.baudIndex = defaultBaud_;
    e.crc = false;
    showEntry(e);
    if (clearSelection) {
        sgPrinterPorts->clearSelection();
        // A current cell of (-1, -1) leaves no current row, so a later refreshFromGrid falls back
        // to row 0.
        sgPrinterPorts->setCurrentCell(-1, -1);
    }
    cbPortNumbers->setFocus();
}

void TPrinterPortConfiguration::sgPrinterPortsClick() {
    restartIdleTimer();
    refreshFromGrid();
}

void TPrinterPortConfiguration::refreshFromGrid() {
    // currentRow() is -1 when no row is current; this maps that to the first port.
    int row = std::max(0, sgPrinterPorts->currentRow());
    // When there are no ports, or the click is past the last port (for example row 10 with 3
    // ports), the editors are reset but the grid selection is kept.
    if (!ports::holdsPorts(portList_) || static_cast<size_t>(row) >= portList_.size()) {
        resetEditors(false);
        return;
    }
    showEntry(ports::entryFromRow(offsetList_, portList_[row], lists_));
}

void TPrinterPortConfiguration::selectPortRow(const QString &portText) {
    sgPrinterPorts->clearSelection();
    sgPrinterPorts->setCurrentCell(-1, -1);
    // An empty text only clears the selection.
    if (portText.isEmpty()) return;
    // The first row whose column 0 text equals the port text is selected; if none matches, nothing
    // is selected.
    for (int r = 0; r < kGridRows; ++r)
        if (sgPrinterPorts->item(r, 0)->text() == portText) {
            sgPrinterPorts->selectRow(r);
            return;
        }
}

void TPrinterPortConfiguration::cbPortNumbersChange() {
    restartIdleTimer();
    // Index 0 counts as no port, so choosing it only clears the grid selection.
    selectPortRow(cbPortNumbers->currentIndex() > 0 ? cbPortNumbers->currentText() : QString());
}

void TPrinterPortConfiguration::focusOn(ports::PortField field) {
    switch (field) {
    case ports::PortField::kPortNumber: cbPortNumbers->setFocus(); break;
    case ports::PortField::kAddress: edtPortInterface->setFocus(); break;
    case ports::PortField::kPrinterModel: cbPrinterModels->setFocus(); break;
    case ports::PortField::kBaudRate: baudBox_->setFocus(); break;
    case ports::PortField::kCrc:
        // The CRC field is focused through its "Yes" button.
        if (QAbstractButton *b = rgCOMCRC->button(0)) b->setFocus();
        break;
    case ports::PortField::kLabelForm: cbLabelForms->setFocus(); break;
    case ports::PortField::kDescription: edtPortDescription->setFocus(); break;
    }
}

void TPrinterPortConfiguration::btnAddUpdateClick() {
    restartIdleTimer();
    // The list is read again before checking, so checkPortEntry compares against the server's
    // current ports rather than the ones from the last grid load.
    portList_ = GetPortList();
    // Without the server's list the description cannot be checked: nothing is saved.
    if (!portList_.empty() && !portList_[0].empty() && portList_[0][0] == kError) {
        // Shows the server's message from the second field, or the error marker itself when there
        // is no message.
        errorBox(this, qs(portList_[0].size() > 1 ? portList_[0][1] : std::u16string(kError)));
        return;
    }
    const ports::PortEntry e = entry();
    // When there is a problem, its message is shown, focus moves to the field at fault, and
    // nothing is sent.
    if (auto problem = ports::checkPortEntry(e, lists_, portList_)) {
        errorBox(this, qs(problem->message));
        focusOn(problem->field);
        return;
    }
    const PortStruct record = ports::portRecord(e, lists_);
    // An empty result means the port was saved. Any other result is shown, and the offsets are not
    // sent.
    std::u16string result = SetPortDefinition(record);
    if (!result.empty()) {
        errorBox(this, qs(result));
        return;
    }
    // A failed offsets call only warns: the definition is already saved, so the grid is still
    // reloaded.
    if (ports::sendsOffsets(e) && !SetPortOffsets(record).empty())
        errorBox(this, qs(std::u16string(ports::kOffsetsNotSetMessage)));
    // The port text is taken before reloadGrid so that the saved port's row is selected again
    // after the refresh.
    const QString saved = cbPortNumbers->currentText();
    reloadGrid();
    selectPortRow(saved);
}

void TPrinterPortConfiguration::btnClearClick() {
    restartIdleTimer();
    resetEditors(true);
}

void TPrinterPortConfiguration::btnDeleteClick() {
    // Index 0 of the port list counts as no port chosen.
    if (cbPortNumbers->currentIndex() <= 0) {
        errorBox(this, QStringLiteral("You must select a Port Number"));
        cbPortNumbers->setFocus();
        return;
    }
    std::u16string result = SetPortDefinition(ports::deleteRecord(ports::listValue(lists_.portNumbers,
                                                                                   cbPortNumbers->currentIndex())));
    // The grid is reloaded even after an error, so it always shows what the server holds.
    if (!result.empty()) errorBox(this, qs(result));
    reloadGrid();
    // The editors take whatever port now fills the current row. When no row is current, they take
    // the first port, and when the current row is past the last port, they are reset.
    if (ports::holdsPorts(portList_)) refreshFromGrid();
}

void TPrinterPortConfiguration::btnExitClick() { accept(); }

}  // namespace cv::client
