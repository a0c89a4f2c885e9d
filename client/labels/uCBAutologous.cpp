/*
 * Builds the Codabar autologous label frame from patient, hospital and blood-type text, expiration
 * pickers, a collection date, licensee fields and the printer choice. The collection date in
 * edtColDate is derived: formatCollectionDate renders the collection picker's date through the
 * pattern in cbCDateFormat. collectionDateFits then checks its length; it runs on activation, when
 * the pattern changes, when the picker is left and on clearing. activateOwn fills the pattern list
 * from a data file. entry() gathers the field values once, for both codabar::checkAutologous in
 * checkFields and codabar::autologousRequest in printRequest.
 */
#include "client/labels/uCBAutologous.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>

#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/field_leaving.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/text_room.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/print_requests.h"

namespace cv::client {

TcbAutologous::TcbAutologous(QWidget *parent) : TLabelPrintFrame(parent, {QStringLiteral("Codabar Autologous"), u"9"}) {
    setObjectName(QStringLiteral("cbAutologous"));
    dtpExpDate = makeDatePicker(this, "dtpExpDate");
    dtpExpTime = makeTimePicker(this, "dtpExpTime");
    dtpColDate = makeDatePicker(this, "dtpColDate");
    // Makes a named free-text edit whose caption and length limit come from the arguments, e.g. 24
    // characters for the patient name.
    auto edit = [this](const char *name, const char *caption, int length) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        makeFreeText(e, QString::fromLatin1(caption), length);
        return e;
    };
    edtPatientName = edit("edtPatientName", "Patient Name", 24);
    edtABORh = edit("edtABORh", "Blood Type", 14);
    edtPatientID = edit("edtPatientID", "Patient ID", 16);
    edtHospital = edit("edtHospital", "Hospital Name", 24);
    // A computed date may be longer than 14 characters: Print reports it.
    edtColDate = new QLineEdit(this);
    edtColDate->setObjectName(QStringLiteral("edtColDate"));
    limitTyping(edtColDate, codabar::kCollectionDateLength);
    checkReservedOnLeaving(edtColDate, QStringLiteral("Collection Date"));
    cbCDateFormat = new QComboBox(this);
    cbCDateFormat->setObjectName(QStringLiteral("cbCDateFormat"));
    // The pattern can be typed as well as picked; with no completer and NoInsert, typed patterns
    // are never added to the list.
    cbCDateFormat->setEditable(true);
    cbCDateFormat->setCompleter(nullptr);
    cbCDateFormat->setInsertPolicy(QComboBox::NoInsert);
    fitItems(cbCDateFormat);
    btnFormatHelp2 = new QPushButton(QStringLiteral("?"), this);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Expiration Date"), dtpExpDate);
    form->addRow(QStringLiteral("Expiration Time"), dtpExpTime);
    form->addRow(QStringLiteral("Patient Name"), edtPatientName);
    form->addRow(QStringLiteral("Blood Type"), edtABORh);
    form->addRow(QStringLiteral("Patient ID"), edtPatientID);
    form->addRow(QStringLiteral("Hospital Name"), edtHospital);
    auto *collection = new QGroupBox(QStringLiteral("Collection Date"), this);
    auto *colForm = new QFormLayout(collection);
    colForm->addRow(QStringLiteral("Select Date"), dtpColDate);
    auto *patternRow = new QHBoxLayout;
    patternRow->addWidget(cbCDateFormat, 1);
    patternRow->addWidget(btnFormatHelp2);
    colForm->addRow(QStringLiteral("Date  Format"), patternRow);
    colForm->addRow(QStringLiteral("Collection Date"), edtColDate);
    auto *more = new QFormLayout;
    licensee = new LicenseeFields(this, more);
    // The patient and the collection beside the licensee: one below the
    // other, the window would take the whole height of a low screen (1,080
    // lines at 150 %).
    auto *patient = new QVBoxLayout;
    patient->addLayout(form);
    patient->addWidget(collection);
    patient->addStretch();
    auto *licensed = new QVBoxLayout;
    licensed->addLayout(more);
    licensed->addStretch();
    auto *columns = new QHBoxLayout;
    columns->addLayout(patient);
    columns->addSpacing(fontMetrics().averageCharWidth() * 2);
    columns->addLayout(licensed);
    body()->addLayout(columns);

    // Every change to the pattern text, typed or picked, goes through patternChanged.
    connect(cbCDateFormat, &QComboBox::editTextChanged, this, &TcbAutologous::patternChanged);
    // Each step of the picker writes the date; its length is reported when
    // the picker is left (or the pattern changes), not at every step.
    connect(dtpColDate, &QDateEdit::dateChanged, this, [this] { formatCollectionDate(); });
    // The length check runs when the focus leaves the picker rather than on each dateChanged.
    onLeaving(dtpColDate, [this] { return collectionDateFits(); });
    // The help does not count as an operator action for the idle time.
    connect(btnFormatHelp2, &QPushButton::clicked, this,
            [this] { showFormatHelp(this, patterns::kTopicCollectionDate); });
}

// One clock read feeds all three pickers, so the expiration date, time and collection date come
// from the same instant.
void TcbAutologous::resetDates() {
    const QDateTime now = labelClock()();
    dtpExpDate->setDate(now.date());
    dtpExpTime->setTime(now.time());
    dtpColDate->setDate(now.date());
}

// Dates are reset before the file is read, so they are current even when the pattern list cannot
// be loaded; on that failure the list and edtColDate keep what they held.
void TcbAutologous::activateOwn() {
    resetDates();
    std::u16string error;
    auto patterns = loadDataFile(u"CodaBarAutologous\\DateFormats.txt", gClientDir, &error);
    if (!patterns) {
        errorBox(this, qs(error));
        return;
    }
    // Blocked so that clearing and refilling the list does not call patternChanged once per item;
    // the date is formatted and checked once after unblocking.
    QSignalBlocker quiet(cbCDateFormat);
    cbCDateFormat->clear();
    for (const TStringArray &row : *patterns)
        if (!row.empty()) cbCDateFormat->addItem(qs(row[0]));
    cbCDateFormat->setCurrentIndex(0);
    quiet.unblock();
    formatCollectionDate();
    collectionDateFits();
}

void TcbAutologous::patternChanged(const QString &) {
    restartIdleTimer();
    // When showPatternAsShown returns true, the collection date is neither rewritten nor checked.
    if (showPatternAsShown(cbCDateFormat, false)) return;
    formatCollectionDate();
    collectionDateFits();
}

// The time is fixed at midnight: only the picker's date feeds the pattern.
void TcbAutologous::formatCollectionDate() {
    edtColDate->setText(qs(patterns::formatPattern(us(cbCDateFormat->currentText()),
                                                   pickedDateTime(dtpColDate->date(), QTime(0, 0)))));
}

bool TcbAutologous::collectionDateFits() {
    if (edtColDate->text().size() <= codabar::kCollectionDateLength) return true;
    // Reports the over-long date and, by the header's rule, leaves the focus on the pattern rather
    // than on the date edit.
    return fail(cbCDateFormat, qs(std::u16string(codabar::kCollectionDateTooLong)));
}

// The last member is whether a printer is selected; both the check and the request read the same
// snapshot.
codabar::AutologousEntry TcbAutologous::entry() const {
    return {us(edtPatientName->text()), us(edtABORh->text()),   us(edtPatientID->text()),       us(edtHospital->text()),
            us(edtColDate->text()),     licensee->value(), cbPrinters->currentIndex() >= 0};
}

bool TcbAutologous::checkFields() {
    if (auto p = codabar::checkAutologous(entry())) return failAt(p->field, p->message);
    return true;
}

TLabelPrintFrame::PrintSend TcbAutologous::printRequest(const std::u16string &port, const std::u16string &count) {
    // The request is built now from the current fields and captured; it is sent only when the
    // returned callable runs.
    return [r = codabar::autologousRequest(port, pickedDateTime(dtpExpDate->date(), dtpExpTime->time()), entry(),
                                           count)] { return SendPrintCBAutologous(r); };
}

void TcbAutologous::clearFields() {
    resetDates();
    for (QLineEdit *e : {edtPatientName, edtABORh, edtPatientID, edtHospital}) e->clear();
    licensee->clear();
    // The list is empty when activateOwn could not load the patterns, so there is no first entry
    // to select then.
    if (cbCDateFormat->count() > 0) {
        QSignalBlocker quiet(cbCDateFormat);
        cbCDateFormat->setCurrentIndex(0);
    }
    // Needed because the signals were blocked while the first pattern was selected.
    formatCollectionDate();
    collectionDateFits();
}

}  // namespace cv::client
