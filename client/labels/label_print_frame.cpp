#include "client/labels/label_print_frame.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>

#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/qt_routines.h"
#include "client/link/dialogs/typing_filter.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/list_requests.h"
#include "client/link/requests.h"
#include "client/link/session.h"

namespace cv::client {

std::function<QDateTime()> &labelClock() {
    static std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    return clock;
}

TLabelPrintFrame::TLabelPrintFrame(QWidget *parent, const Options &options)
    : QDialog(parent), options_(options) {
    setWindowTitle(options.caption);
    setModal(true);
    cbPrinters = new QComboBox(this);
    cbPrinters->setObjectName(QStringLiteral("cbPrinters"));
    cbPrinters->setEditable(false);
    cbPrinters->setMinimumWidth(220);
    // A description wider than the list can be read in the hint.
    connect(cbPrinters, &QComboBox::currentTextChanged, cbPrinters, &QWidget::setToolTip);
    btnPrinterSetUp = new QPushButton(QStringLiteral("Printer Set Up"), this);
    edtXOffset = new QLineEdit(this);
    edtYOffset = new QLineEdit(this);
    for (QLineEdit *e : {edtXOffset, edtYOffset}) {
        e->setMaxLength(7);
        e->setMaximumWidth(80);
    }
    btnSetXYOffest = new QPushButton(QStringLiteral("Set"), this);
    btnPrint = new QPushButton(QStringLiteral("Print"), this);
    btnClear = new QPushButton(QStringLiteral("Clear"), this);
    btnExit = new QPushButton(QStringLiteral("Exit"), this);

    auto *printerRow = new QHBoxLayout;
    printerRow->addWidget(new QLabel(QStringLiteral("Select Printer"), this));
    printerRow->addWidget(cbPrinters, 1);
    printerRow->addWidget(btnPrinterSetUp);
    auto *offsets = new QGroupBox(QStringLiteral("Offsets"), this);
    auto *offsetRow = new QHBoxLayout(offsets);
    offsetRow->addWidget(new QLabel(QStringLiteral("X:"), offsets));
    offsetRow->addWidget(edtXOffset);
    offsetRow->addWidget(new QLabel(QStringLiteral("Y:"), offsets));
    offsetRow->addWidget(edtYOffset);
    offsetRow->addWidget(btnSetXYOffest);
    offsetRow->addStretch();
    body_ = new QVBoxLayout;
    auto *extra = new QFormLayout;
    if (options.numberOfLabels) {
        edtNumberOfLabels = new QLineEdit(this);
        edtNumberOfLabels->setMaximumWidth(80);
        makeDigitField(edtNumberOfLabels, 4, btnPrinterSetUp);
        extra->addRow(QStringLiteral("Number of Labels"), edtNumberOfLabels);
    }
    if (options.formatFile) {
        cbFormatFile = new QComboBox(this);
        cbFormatFile->setEditable(false);  // only a listed file can be chosen
        extra->addRow(QStringLiteral("Format File"), cbFormatFile);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {btnPrint, btnClear, btnExit}) buttons->addWidget(b);
    auto *top = new QVBoxLayout(this);
    top->addLayout(printerRow);
    top->addWidget(offsets);
    top->addLayout(body_);
    top->addLayout(extra);
    top->addLayout(buttons);

    connect(cbPrinters, &QComboBox::activated, this, [this] { cbPrintersChange(); });
    connect(btnPrinterSetUp, &QPushButton::clicked, this, &TLabelPrintFrame::btnPrinterSetUpClick);
    connect(btnSetXYOffest, &QPushButton::clicked, this, &TLabelPrintFrame::btnSetXYOffestClick);
    connect(btnPrint, &QPushButton::clicked, this, &TLabelPrintFrame::btnPrintClick);
    connect(btnClear, &QPushButton::clicked, this, &TLabelPrintFrame::btnClearClick);
    connect(btnExit, &QPushButton::clicked, this, &TLabelPrintFrame::btnExitClick);
    for (QLineEdit *e : {edtXOffset, edtYOffset}) {
        connect(e, &QLineEdit::textEdited, this, [] { restartIdleTimer(); });
        connect(e, &QLineEdit::editingFinished, this, [e] { checkDecimalRange(e); });
    }
    if (cbFormatFile) {
        cbFormatFile->setObjectName(QStringLiteral("cbFormatFile"));
        connect(cbFormatFile, &QComboBox::activated, this, [] { restartIdleTimer(); });
    }
}

void TLabelPrintFrame::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (!activated_) FormActivate();
}

void TLabelPrintFrame::FormActivate() {
    activated_ = true;
    loadPorts();
    clearPrinter();
    // Rights: only "0" leaves the set-up and the offsets to the operator.
    btnPrinterSetUp->setVisible(frame::rightShown(gMenuSet, frame::kRightPrinterSetUp));
    const bool offsetsAllowed = frame::rightShown(gMenuSet, frame::kRightOffsets);
    btnSetXYOffest->setVisible(offsetsAllowed);
    edtXOffset->setReadOnly(!offsetsAllowed);
    edtYOffset->setReadOnly(!offsetsAllowed);
    if (cbFormatFile) {
        formats_ = frame::formatFiles(gDataPath);
        cbFormatFile->clear();
        for (const frame::FormatFile &f : formats_) cbFormatFile->addItem(qs(f.name));
        cbFormatFile->setCurrentIndex(-1);
    }
    activateOwn();
}

void TLabelPrintFrame::loadPorts() {
    printers_ = frame::printersOfForm(GetPortList(), options_.formCode);
    offsets_ = GetPortOffsetList();
    cbPrinters->clear();
    for (const TStringArray &row : printers_) cbPrinters->addItem(qs(row[kPortColDescription]));
}

void TLabelPrintFrame::clearPrinter() {
    cbPrinters->setCurrentIndex(-1);
    edtXOffset->clear();
    edtYOffset->clear();
}

std::u16string TLabelPrintFrame::selectedPort() const {
    return cbPrinters->currentIndex() < 0 ? std::u16string() : frame::portOfPrinter(printers_, us(cbPrinters->currentText()));
}

const frame::FormatFile *TLabelPrintFrame::selectedFormatFile() const {
    int i = cbFormatFile ? cbFormatFile->currentIndex() : -1;
    return i >= 0 && static_cast<size_t>(i) < formats_.size() ? &formats_[i] : nullptr;
}

std::u16string TLabelPrintFrame::selectedFormat() const {
    const frame::FormatFile *f = selectedFormatFile();
    return f ? f->name : std::u16string();
}

void TLabelPrintFrame::showOffsets(const std::u16string &port) {
    frame::Offsets o = frame::offsetsOfPort(offsets_, port);
    edtXOffset->setText(qs(o.x));
    edtYOffset->setText(qs(o.y));
}

void TLabelPrintFrame::cbPrintersChange() {
    restartIdleTimer();
    showOffsets(selectedPort());
}

void TLabelPrintFrame::btnPrinterSetUpClick() {
    restartIdleTimer();
    const std::u16string port = selectedPort();
    const std::u16string description = cbPrinters->currentIndex() < 0 ? u"" : us(cbPrinters->currentText());
    openDialog(QStringLiteral("TPrinterPortConfiguration"), this);
    loadPorts();
    int row = frame::reselectedPrinter(printers_, port, description);
    if (row < 0) {
        clearPrinter();
        return;
    }
    cbPrinters->setCurrentIndex(row);
    showOffsets(port);
}

void TLabelPrintFrame::btnSetXYOffestClick() {
    restartIdleTimer();
    std::u16string result =
        SetPortOffsets(frame::offsetRecord(selectedPort(), us(edtXOffset->text()), us(edtYOffset->text())));
    if (!result.empty()) {
        errorBox(this, qs(result));
        edtXOffset->setFocus();
        return;
    }
    offsets_ = GetPortOffsetList();
    showBox(this, BoxKind::kInformation, qs(std::u16string(frame::kOffsetsSet)));
}

bool TLabelPrintFrame::fail(QWidget *focus, const QString &message) {
    errorBox(this, message);
    if (focus) focus->setFocus();
    return false;
}

bool TLabelPrintFrame::failAt(std::string_view objectName, const std::u16string &message) {
    return fail(findChild<QWidget *>(QString::fromLatin1(objectName.data(), static_cast<int>(objectName.size()))),
                qs(message));
}

bool TLabelPrintFrame::requirePrinter() {
    if (cbPrinters->currentIndex() >= 0) return true;
    return fail(cbPrinters, qs(std::u16string(frame::kPrinterRequired)));
}

void TLabelPrintFrame::btnPrintClick() {
    restartIdleTimer();
    std::u16string count;
    if (edtNumberOfLabels) {
        count = frame::normalisedCount(us(edtNumberOfLabels->text()));
        edtNumberOfLabels->setText(qs(count));
        edtNumberOfLabels->repaint();
    }
    if (!checkFields()) return;
    std::u16string result = sendPrint(selectedPort(), frame::requestCount(count));
    if (result != u"ACK") errorBox(this, qs(result));
}

void TLabelPrintFrame::btnClearClick() {
    restartIdleTimer();
    clearFields();
    clearPrinter();
    if (edtNumberOfLabels && !options_.clearKeepsCount) edtNumberOfLabels->clear();
}

void TLabelPrintFrame::btnExitClick() {
    restartIdleTimer();
    accept();
}

void TLabelPrintFrame::makeDigitField(QLineEdit *edit, int maxLength, QWidget *next) {
    edit->setMaxLength(maxLength);
    new TypingFilter(edit, TypingFilter::digits(), false);
    connect(edit, &QLineEdit::textEdited, this, [edit, maxLength, next] {
        restartIdleTimer();
        if (edit->text().size() >= maxLength && next) next->setFocus(Qt::TabFocusReason);
    });
}

void TLabelPrintFrame::checkMinimumOnExit(QLineEdit *edit, int min, const QString &message) {
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, min, message] {
        if (edit->text().isEmpty() || edit->text().size() >= min) return;
        fail(edit, message);
    });
}

void TLabelPrintFrame::limitTyping(QLineEdit *edit, int maxLength) {
    connect(edit, &QLineEdit::textEdited, this, [edit, maxLength](const QString &text) {
        restartIdleTimer();
        if (text.size() <= maxLength) return;
        int caret = std::min<int>(edit->cursorPosition(), maxLength);
        edit->setText(text.left(maxLength));
        edit->setCursorPosition(caret);
    });
}

void TLabelPrintFrame::makeFreeText(QLineEdit *edit, int maxLength) {
    edit->setMaxLength(maxLength);
    connect(edit, &QLineEdit::textEdited, this, [] { restartIdleTimer(); });
    checkQuoteOnExit(edit);
}

void TLabelPrintFrame::checkQuoteOnExit(QLineEdit *edit) {
    connect(edit, &QLineEdit::editingFinished, this,
            [edit] { checkReservedChar(edit, QLatin1Char('"'), QStringLiteral("double quote")); });
}

}  // namespace cv::client
