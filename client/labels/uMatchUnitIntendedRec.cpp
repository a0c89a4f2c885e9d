/*
 * Builds the match unit / intended recipient label: a donor identification number, a product code,
 * free-text lines and a birth-date picker. The number is upper-cased as it is typed and, like the
 * product code, checked when its field is left; a DonationNumberScan spreads a scan across the
 * fields. printRequest copies every field, and the picked date's month, day and year, into one
 * request and ignores the count. clearFields empties the edits and sets the date back to today.
 */
#include "client/labels/uMatchUnitIntendedRec.h"

#include <QFormLayout>

#include "client/labels/codabar_widgets.h"
#include "client/labels/core/additional_labels.h"
#include "client/labels/donation_number_scan.h"
#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/print_requests.h"

namespace cv::client {

TmatchUnitIntendedRec::TmatchUnitIntendedRec(QWidget *parent)
    : TLabelPrintFrame(parent, {QStringLiteral("Match Unit / Intended Recipient"), u"12", false}) {
    setObjectName(QStringLiteral("matchUnitIntendedRec"));
    const QString dinCaption = QStringLiteral("Donor Identification Number");
    // Free-text edits get their caption and length through makeFreeText; the two coded fields get
    // only a maximum length and restart the idle timer on each edit.
    auto edit = [this](const char *name, int length, bool freeText, const char *caption = "") {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        if (freeText) {
            makeFreeText(e, QString::fromLatin1(caption), length);
        } else {
            e->setMaxLength(length);
            connect(e, &QLineEdit::textEdited, this, [] { restartIdleTimer(); });
        }
        return e;
    };
    edtDIN = edit("edtDIN", 16, false);
    connect(edtDIN, &QLineEdit::textEdited, this, [this](const QString &text) {
        // Text that is already upper-case is left alone. Otherwise setText would put the caret at
        // the end, so its position is saved and restored.
        if (text == text.toUpper()) return;
        int caret = edtDIN->cursorPosition();
        edtDIN->setText(text.toUpper());
        edtDIN->setCursorPosition(caret);
    });
    // The number's own rule comes with the sound, then the double quote.
    checkOnLeaving(edtDIN, dinCaption, frame::selfNamed(&additional::checkMatchDin), true);
    // The reserved-character check is added after the number's own rule.
    checkReservedOnLeaving(edtDIN, dinCaption);
    edtProductCode = edit("edtProductCode", 8, false);
    checkOnLeaving(edtProductCode, QStringLiteral("Product Code"), frame::selfNamed(&additional::checkMatchProduct),
                   true);
    edtMatchUnit1 = edit("edtMatchUnit1", 60, true, "Match Unit Line 1");
    edtMatchUnit2 = edit("edtMatchUnit2", 60, true, "Match Unit Line 2");
    // The library prints at most 36 characters of the name.
    edtPatientName = edit("edtPatientName", additional::kMatchPatientName, true, "Patient Name");
    dtpBirthDate = makeDatePicker(this, "dtpBirthDate");
    edtPatientID = edit("edtPatientID", 18, true, "Patient ID Number");
    edtIntendedRec1 = edit("edtIntendedRec1", 60, true, "Intended Recipient Line 1");
    edtIntendedRec2 = edit("edtIntendedRec2", 60, true, "Intended Recipient Line 2");
    // A scan typed anywhere here is read by its data identifiers: a number
    // whole into its field, a product code into its own; the rules above
    // check what was typed.
    new DonationNumberScan(this, {edtDIN, edtProductCode,
                                  {edtMatchUnit1, edtMatchUnit2, edtPatientName, edtPatientID, edtIntendedRec1,
                                   edtIntendedRec2}});
    auto *form = new QFormLayout;
    form->addRow(dinCaption, edtDIN);
    form->addRow(QStringLiteral("Product Code"), edtProductCode);
    form->addRow(QStringLiteral("Match Unit Line 1"), edtMatchUnit1);
    form->addRow(QStringLiteral("Match Unit Line 2"), edtMatchUnit2);
    form->addRow(QStringLiteral("Patient Name"), edtPatientName);
    form->addRow(QStringLiteral("Birth Date"), dtpBirthDate);
    form->addRow(QStringLiteral("Patient ID Number"), edtPatientID);
    form->addRow(QStringLiteral("Intended Recipient Line 1"), edtIntendedRec1);
    form->addRow(QStringLiteral("Intended Recipient Line 2"), edtIntendedRec2);
    body()->addLayout(form);
}

void TmatchUnitIntendedRec::activateOwn() { dtpBirthDate->setDate(labelClock()().date()); }

bool TmatchUnitIntendedRec::checkFields() { return requirePrinter(); }

// The count is unnamed because this request has no field for a number of labels.
TLabelPrintFrame::PrintSend TmatchUnitIntendedRec::printRequest(const std::u16string &port, const std::u16string &) {
    const QDate birth = dtpBirthDate->date();
    // The values go in the struct's member order, so this list must follow it. Month, day and year
    // go as separate unpadded numbers: 7 March 1985 gives "3", "7", "1985".
    PrintMatchUnitIntendedRecStruct r{port,
                                      us(edtDIN->text()),
                                      us(edtProductCode->text()),
                                      us(edtMatchUnit1->text()),
                                      us(edtMatchUnit2->text()),
                                      us(edtPatientName->text()),
                                      us(QString::number(birth.month())),
                                      us(QString::number(birth.day())),
                                      us(QString::number(birth.year())),
                                      us(edtPatientID->text()),
                                      us(edtIntendedRec1->text()),
                                      us(edtIntendedRec2->text())};
    // r is captured by value, so later edits do not change this request.
    return [r] { return SendPrintMatchUnitIntendedRec(r); };
}

void TmatchUnitIntendedRec::clearFields() {
    for (QLineEdit *e : {edtDIN, edtProductCode, edtMatchUnit1, edtMatchUnit2, edtPatientName, edtPatientID,
                         edtIntendedRec1, edtIntendedRec2})
        e->clear();
    // Today comes from labelClock, as in activateOwn.
    dtpBirthDate->setDate(labelClock()().date());
}

}  // namespace cv::client
