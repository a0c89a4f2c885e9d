/*
 * A label-print frame for a set of unit ID labels. The facility number, collection year and serial
 * number edits are gathered into an additional::UnitEntry, which checkUnit validates and
 * unitRequest turns into the print request. The check character label is recomputed from the
 * current edits whenever a part is left, the box is clicked, a donation number is scanned, or a
 * print request is built. The protected overrides are the hooks that TLabelPrintFrame supplies for
 * activation, checking, printing and clearing.
 */
#include "client/labels/uUnitIDSet.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>

#include "client/labels/core/din_entry.h"
#include "client/labels/donation_number_scan.h"
#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/field_leaving.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/print_requests.h"
#include "client/link/dialogs/moving_on.h"

namespace cv::client {

namespace {

// The last two digits of the current year, taken from labelClock.
QString yearNow() { return labelClock()().date().toString(QStringLiteral("yy")); }

// The facility number as typed: upper case, a first character of 1-9 or a
// letter other than "O", then digits; anything else is dropped with the sound.
void filterFin(QLineEdit *edit, const QString &text) {
    // Each upper-cased character is offered to facilityCharAccepted together with the count kept
    // so far, so the rule can depend on position.
    QString kept;
    for (QChar c : text.toUpper())
        if (din::facilityCharAccepted(int(kept.size()), c.unicode())) kept += c;
    // The sound plays only when characters were dropped; a change of case alone is silent.
    if (kept.size() < text.size()) playCloseSound();
    if (kept != text) {
        // The caret is clamped to the kept length, so it stays inside the shorter text.
        int caret = std::min<int>(edit->cursorPosition(), kept.size());
        edit->setText(kept);
        edit->setCursorPosition(caret);
    }
}

}  // namespace

TunitIDSet::TunitIDSet(QWidget *parent)
    : TLabelPrintFrame(parent, {QStringLiteral("Unit ID Set"), u"8", false, true, false, SetKind::kUnitID}) {
    setObjectName(QStringLiteral("unitIDSet"));
    edtFIN = new QLineEdit(this);
    edtFIN->setObjectName(QStringLiteral("edtFIN"));
    // Five characters, matching the minimum length checked on leaving.
    edtFIN->setMaxLength(5);
    edtCollectionYear = new QLineEdit(this);
    edtCollectionYear->setObjectName(QStringLiteral("edtCollectionYear"));
    edtSerialNumber = new QLineEdit(this);
    edtSerialNumber->setObjectName(QStringLiteral("edtSerialNumber"));
    chkBoxCheckDigit = new QCheckBox(QStringLiteral("Include Check Digit"), this);
    chkBoxCheckDigit->setObjectName(QStringLiteral("chkBoxCheckDigit"));
    lblCheckDigit = new QLabel(this);
    lblCheckDigit->setObjectName(QStringLiteral("lblCheckDigit"));
    lblCheckDigit->setFrameShape(QFrame::Box);
    lblCheckDigit->setFixedSize(24, 24);
    lblCheckDigit->setAlignment(Qt::AlignCenter);
    makeDigitField(edtCollectionYear, 2, edtSerialNumber);
    makeDigitField(edtSerialNumber, 6, chkBoxCheckDigit);
    connect(edtFIN, &QLineEdit::textEdited, this, [this](const QString &text) {
        restartIdleTimer();
        filterFin(edtFIN, text);
        // A full five-character facility number moves on to the collection year.
        if (edtFIN->text().size() >= 5) moveOnWhenFull(edtCollectionYear);
    });
    // The check character is shown again whenever a part is left, then the
    // part's length is checked.
    for (QLineEdit *e : {edtFIN, edtCollectionYear, edtSerialNumber}) {
        onLeaving(e, [this] {
            showCheckChar();
            return true;
        });
    }
    // Each part has its own minimum length and message: 5, 2 and 6 characters.
    checkOnLeaving(edtFIN, QStringLiteral("Facility Identification Number"),
                   frame::minimumLength(5, additional::kFinShort));
    checkOnLeaving(edtCollectionYear, QStringLiteral("Collection Year"), frame::minimumLength(2, additional::kYearShort));
    checkOnLeaving(edtSerialNumber, QStringLiteral("Serial Number"), frame::minimumLength(6, additional::kSerialShort));
    connect(chkBoxCheckDigit, &QCheckBox::clicked, this, [this] {
        restartIdleTimer();
        showCheckChar();
    });
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Facility Identification Number"), edtFIN);
    form->addRow(QStringLiteral("Collection Year"), edtCollectionYear);
    form->addRow(QStringLiteral("Serial Number"), edtSerialNumber);
    auto *check = new QHBoxLayout;
    check->addWidget(chkBoxCheckDigit);
    check->addWidget(lblCheckDigit);
    check->addStretch();
    form->addRow(check);
    body()->addLayout(form);
    // A scanned donation number fills the three parts at once; the set's
    // labels carry flags of their own.
    new DonationNumberScan(this, {edtFIN, edtCollectionYear, edtSerialNumber}, [this] { showCheckChar(); });
}

void TunitIDSet::activateOwn() {
    // Every activation resets the year to the current one.
    edtCollectionYear->setText(yearNow());
}

// The last member is true only when a printer is selected in cbPrinters.
additional::UnitEntry TunitIDSet::entry() const {
    return {selectedFormat(), us(edtFIN->text()), us(edtCollectionYear->text()), us(edtSerialNumber->text()),
            cbPrinters->currentIndex() >= 0};
}

void TunitIDSet::showCheckChar() {
    // Always from the edits as they stand: a character kept from an earlier
    // number would be printed beside this one.
    const additional::UnitEntry e = entry();
    // An unticked box leaves the label blank.
    lblCheckDigit->setText(chkBoxCheckDigit->isChecked() ? qs(additional::unitCheckChar(e.fin, e.year, e.serial))
                                                         : QString());
}

bool TunitIDSet::checkFields() {
    // The first problem found is reported at its own field, and printing stops.
    if (auto p = additional::checkUnit(entry())) return failAt(p->field, p->message);
    return true;
}

TLabelPrintFrame::PrintSend TunitIDSet::printRequest(const std::u16string &port, const std::u16string &) {
    // Refreshes the label so the character on screen matches the request being built.
    showCheckChar();
    // The request is built now from the edits and captured by value; the returned callable only
    // sends it.
    return [r = additional::unitRequest(port, entry(), chkBoxCheckDigit->isChecked())] { return SendPrintUnitID(r); };
}

void TunitIDSet::printed(const std::u16string &) { edtFIN->setFocus(); }

// Clears the format choice, facility number and serial number, resets the year to the current one
// and unticks the check character.
void TunitIDSet::clearFields() {
    cbFormatFile->setCurrentIndex(-1);
    edtFIN->clear();
    edtSerialNumber->clear();
    edtCollectionYear->setText(yearNow());
    chkBoxCheckDigit->setChecked(false);
    lblCheckDigit->clear();
}

}  // namespace cv::client
