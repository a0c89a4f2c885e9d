/*
 * Runs the main window's label-type and printer choices, the chosen port's X and Y offsets and the
 * count-and-print row, keeping session_.gPortList and gPortOffsets in step with them. Choosing a
 * label type reads the ports again, narrows them to that label's form and refills the printer box
 * with nothing chosen; choosing a printer then shows its stored offsets. In scan mode an edit of
 * an offset or count field can hand the focus, and a scanner's leading '=' or '&', on to the scan
 * box, and most handlers end by putting the focus back there.
 */
#include "client/main/print_panel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>

#include "client/labels/count_field.h"
#include "client/labels/uLabelPrompts.h"
#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/text_room.h"
#include "client/link/dialogs/typing_filter.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/list_requests.h"
#include "client/link/print_requests.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "client/model/rights.h"

namespace cv::client {

namespace {

// Both the offset fields' maximum length and the length at which scanModeEdit passes the focus on,
// so an offset field filled to its limit in scan mode hands over to the scan box.
constexpr int kOffsetLength = 7;
const QString kCountCaption = QStringLiteral("Number of Labels");

// Tab in scan mode goes to the scan box.
class ScanTab : public QObject {
public:
    ScanTab(QObject *parent, QLineEdit *scanBox, std::function<bool()> scanMode)
        : QObject(parent), scanBox_(scanBox), scanMode_(std::move(scanMode)) {}
    // Only a Tab in scan mode is taken; returning true swallows it so the usual focus chain never
    // sees it, while other keys, and Tab outside scan mode, pass through.
    bool eventFilter(QObject *watched, QEvent *e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Tab && scanMode_()) {
            scanBox_->setFocus(Qt::TabFocusReason);
            return true;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    QLineEdit *scanBox_;
    std::function<bool()> scanMode_;
};

}  // namespace

PrintPanel::PrintPanel(QWidget *window, const Controls &controls, LabelState &label, SessionData &session)
    : QObject(window), window_(window), c_(controls), label_(label), session_(session) {
    // "activated": the operator's choice, not the lists being filled.
    connect(c_.cbSelectLabel, &QComboBox::activated, this, &PrintPanel::cbSelectLabelChange);
    connect(c_.cbSelectPrinter, &QComboBox::activated, this, &PrintPanel::cbSelectPrinterChange);
    connect(c_.btnSetXYOffset, &QPushButton::clicked, this, &PrintPanel::btnSetXYOffestClick);
    for (QLineEdit *e : {c_.edtXOffset, c_.edtYOffset}) {
        e->setMaxLength(kOffsetLength);
        connect(e, &QLineEdit::textEdited, this, [this, e] { scanModeEdit(e, kOffsetLength); });
    }
    // The default volume question, which btnPrintClick hands to printLabel through
    // PrintInputs::askVolume.
    askVolume = [window](LabelState &l) { return askVolumeInBox(window, l); };
}

QWidget *PrintPanel::buildCountAndPrint(QWidget *parent) {
    auto *group = new QGroupBox(kCountCaption, parent);
    auto *row = new QHBoxLayout(group);
    edtNumberOfLabels = new QLineEdit(group);
    edtNumberOfLabels->setObjectName(QStringLiteral("edtNumberOfLabels"));
    btnPrint = new QPushButton(kPrintCaption, group);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    row->addWidget(edtNumberOfLabels);
    row->addWidget(btnPrint);
    QWidget::setTabOrder(edtNumberOfLabels, btnPrint);
    // Outside scan mode only digits; in scan mode the first character of a
    // scan must reach the scan box (scanModeEdit).  The count keeps every
    // digit typed and never passes the focus on (count_field.h).
    makeCountField(edtNumberOfLabels, [this](QChar ch) { return scanMode() || (ch >= u'0' && ch <= u'9'); });
    // Length 0: the count never moves the focus on by its length, only when it ends in '=' or '&'.
    connect(edtNumberOfLabels, &QLineEdit::textEdited, this, [this] { scanModeEdit(edtNumberOfLabels, 0); });
    connect(btnPrint, &QPushButton::clicked, this, &PrintPanel::btnPrintClick);
    // One filter, owned by the panel, serves all three fields.
    auto *tab = new ScanTab(this, c_.edtScan, [this] { return scanMode(); });
    for (QLineEdit *e : {c_.edtXOffset, c_.edtYOffset, edtNumberOfLabels}) e->installEventFilter(tab);
    return group;
}

// Every edit restarts the idle timer, in scan mode or not. In scan mode a last character '=' or
// '&' is taken as the start of a scan typed into the wrong field: an X offset "12=" becomes "12"
// and the scan box gets "=" with its cursor after it, so the scanner's following characters append
// there.
void PrintPanel::scanModeEdit(QLineEdit *edit, int length) {
    restartIdleTimer();
    if (!scanMode()) return;
    QString text = edit->text();
    if (!text.isEmpty() && (text.back() == u'=' || text.back() == u'&')) {
        const QChar first = text.back();
        text.chop(1);
        edit->setText(text);
        c_.edtScan->setFocus();
        c_.edtScan->setText(QString(first));
        c_.edtScan->setCursorPosition(1);
        return;
    }
    // A field filled to its length hands over with no scan character moved; length 0 never does.
    if (length > 0 && text.size() >= length) c_.edtScan->setFocus();
}

void PrintPanel::focusScanBoxInScanMode() {
    if (scanMode()) c_.edtScan->setFocus();
}

std::u16string PrintPanel::chosenPort() const {
    // With no printer chosen, as fillPrinters leaves the box, the port is empty.
    if (c_.cbSelectPrinter->currentIndex() < 0) return {};
    return portOfPrinter(session_.gPortList, us(c_.cbSelectPrinter->currentText()));
}

std::u16string PrintPanel::chosenFormCode() const {
    // The shown label type is matched in column 0 of gLabelTypes and column 1 becomes the form
    // code.
    return labelFormCode(lookUpValue(session_.gLabelTypes, us(c_.cbSelectLabel->currentText()), 0, 1));
}

void PrintPanel::fillPrinters() {
    c_.cbSelectPrinter->clear();
    for (const auto &name : printerNames(session_.gPortList)) c_.cbSelectPrinter->addItem(qs(name));
    // Index -1 so no printer is chosen until the operator picks one; the fill itself does not run
    // cbSelectPrinterChange, which is bound to activated.
    c_.cbSelectPrinter->setCurrentIndex(-1);
}

void PrintPanel::keepRoomForPrinters(const TStringArray2D &portList) {
    QStringList names;
    for (const auto &name : everyPrinterName(portList)) names << qs(name);
    keepRoomFor(c_.cbSelectPrinter, names);
}

void PrintPanel::takePrinters(const TStringArray2D &portList) {
    // The printer box is given every printer name of the full port list before gPortList is
    // narrowed to the printers of the chosen label's form.
    keepRoomForPrinters(portList);
    session_.gPortList = printersOfForm(portList, chosenFormCode());
}

void PrintPanel::cbSelectLabelChange() {
    restartIdleTimer();
    // Cleared before the index check, so with no label type chosen the printer box stays empty.
    c_.cbSelectPrinter->clear();
    const QString name = c_.cbSelectLabel->currentText();
    if (c_.cbSelectLabel->currentIndex() < 0) return;
    // Ports and offsets are read again on every choice of label type.
    takePrinters(GetPortList());
    session_.gPortOffsets = GetPortOffsetList();
    fillPrinters();
    if (showLabelType) showLabelType(name);
    focusScanBoxInScanMode();
}

void PrintPanel::cbSelectPrinterChange() {
    restartIdleTimer();
    // Uses gPortOffsets as last read; with no printer chosen this looks up an empty port.
    const PortOffsets offsets = offsetsOfPort(session_.gPortOffsets, chosenPort());
    c_.edtXOffset->setText(qs(offsets.x));
    c_.edtYOffset->setText(qs(offsets.y));
    focusScanBoxInScanMode();
}

void PrintPanel::refreshPrinters(const std::u16string &rememberedPort) {
    // Without a label type nothing is refreshed, not even the offsets.
    if (c_.cbSelectLabel->currentIndex() < 0) return;
    takePrinters(GetPortList());
    // Offsets are read again only when the form still has a printer.
    if (!session_.gPortList.empty()) session_.gPortOffsets = GetPortOffsetList();
    fillPrinters();
    const std::u16string description =
        rememberedPort.empty() ? std::u16string() : lookUpValue(session_.gPortList, rememberedPort, kPortColNumber,
                                                                kPortColDescription);
    // The remembered port is found by its description in the refilled box; an empty port, or one
    // no longer among the form's printers, leaves no printer chosen and blank offsets.
    const int index = description.empty() ? -1 : c_.cbSelectPrinter->findText(qs(description));
    c_.cbSelectPrinter->setCurrentIndex(index);
    const PortOffsets offsets = index < 0 ? PortOffsets{} : offsetsOfPort(session_.gPortOffsets, rememberedPort);
    c_.edtXOffset->setText(qs(offsets.x));
    c_.edtYOffset->setText(qs(offsets.y));
}

void PrintPanel::btnSetXYOffestClick() {
    restartIdleTimer();
    const std::u16string x = us(c_.edtXOffset->text()), y = us(c_.edtYOffset->text());
    // Nothing is sent; after the error box the first bad field gets the focus.
    if (OffsetEdit bad = firstBadOffset(x, y); bad != OffsetEdit::kNone) {
        playCloseSound();
        errorBox(window_, qs(std::u16string(kDecimalRangeMessage)));
        (bad == OffsetEdit::kX ? c_.edtXOffset : c_.edtYOffset)->setFocus();
        return;
    }
    const std::u16string result = SetPortOffsets(offsetsRecord(chosenPort(), x, y));
    playCloseSound();
    // An empty reply means the offsets were stored; they are read again so that choosing the
    // printer later shows the new values. Any other reply is shown as the error.
    if (result.empty()) {
        session_.gPortOffsets = GetPortOffsetList();
        showBox(window_, BoxKind::kInformation, QStringLiteral("The X and Y Offsets have been set"));
    } else {
        errorBox(window_, qs(result));
        c_.edtXOffset->setFocus();
    }
    focusScanBoxInScanMode();
}

void PrintPanel::btnPrintClick() {
    restartIdleTimer();
    const std::optional<std::u16string> count = countToPrint(window_, edtNumberOfLabels, kCountCaption);
    // Without a count nothing happens and the button stays enabled.
    if (!count) return;
    // Disabled for the whole print so a second press cannot start another; it is enabled again at
    // the end on every path past here, even when the label type names no print type.
    btnPrint->setEnabled(false);
    if (auto type = printTypeNamed(us(c_.cbSelectLabel->currentText()))) {
        const bool chosen = c_.cbSelectPrinter->currentIndex() >= 0;
        // Facility rows are fetched only with a printer chosen and a facilityRows source set;
        // otherwise printLabel gets none.
        const TStringArray2D facilities = chosen && facilityRows ? facilityRows() : TStringArray2D{};
        PrintInputs in{label_, session_, facilities};
        in.usDateTimeFormat = gUSDateTimeFormat;
        in.printer = chosen ? us(c_.cbSelectPrinter->currentText()) : std::u16string();
        in.count = *count;
        in.askVolume = askVolume;
        // The fields are filled before the request goes: what the operator
        // types meanwhile is kept for after the reply and its box, and
        // changes nothing of the label on its way.
        InputHold held(window_, kWhilePrinting);
        // held is captured by reference, so in.send may be called only while printLabel runs
        // inside this block.
        in.send = [this, &held](std::u16string_view verb, const NamedFields &fields, const RequestMessages &messages) {
            return sendWhilePrinting(held, btnPrint, [&] { return sendPrintRequest(verb, fields, messages); });
        };
        const PrintOutcome out = printLabel(*type, in);
        // Only a missing printer moves the focus, to the printer box; a sent label answered "ACK"
        // shows no box, and any other status shows nothing here.
        if (out.status == PrintStatus::kNoPrinter) {
            errorBox(window_, qs(out.result));
            c_.cbSelectPrinter->setFocus();
        } else if (out.status == PrintStatus::kMissingDate || out.status == PrintStatus::kNothingToPrint) {
            errorBox(window_, qs(out.result));
        } else if (out.status == PrintStatus::kSent && out.result != u"ACK") {
            printResultBox(window_, out.result, session_.gPortList, chosenPort());
        }
        held.end();
    }
    btnPrint->setEnabled(true);
    focusScanBoxInScanMode();
}

bool askVolumeInBox(QWidget *parent, LabelState &label) {
    // Without a product record the question is asked about an empty record.
    const TStringArray record = label.gProductRec.empty() ? TStringArray() : label.gProductRec[0];
    const std::optional<std::u16string> value = askUnknownVolume(parent, record, label.gUnknownVolumeField);
    // No answer clears gUnknownVolume; the result tells the caller whether a value was given.
    label.gUnknownVolume = value.value_or(std::u16string());
    return value.has_value();
}

}  // namespace cv::client
