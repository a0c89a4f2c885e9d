#include "client/labels/uMatchUnitIntendedRec.h"

#include <QFormLayout>

#include "client/labels/codabar_widgets.h"
#include "client/labels/core/additional_labels.h"
#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/qt_routines.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/print_requests.h"

namespace cv::client {

namespace {

// On leaving: a text the rule refuses plays the sound, shows its message
// and takes the focus back; otherwise the double quote is checked when asked.
void checkOnExit(TLabelPrintFrame *dialog, QLineEdit *edit,
                 std::optional<std::u16string> (*rule)(std::u16string_view), bool quote) {
    QObject::connect(edit, &QLineEdit::editingFinished, dialog, [edit, rule, quote] {
        if (auto message = rule(us(edit->text()))) {
            playCloseSound();
            errorBox(edit->window(), qs(*message));
            edit->setFocus();
            return;
        }
        if (quote) checkReservedChar(edit, QLatin1Char('"'), QStringLiteral("double quote"));
    });
}

}  // namespace

TmatchUnitIntendedRec::TmatchUnitIntendedRec(QWidget *parent)
    : TLabelPrintFrame(parent, {QStringLiteral("Match Unit / Intended Recipient"), u"12", false}) {
    setObjectName(QStringLiteral("matchUnitIntendedRec"));
    auto edit = [this](const char *name, int length, bool freeText) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        if (freeText) {
            makeFreeText(e, length);
        } else {
            e->setMaxLength(length);
            connect(e, &QLineEdit::textEdited, this, [] { restartIdleTimer(); });
        }
        return e;
    };
    edtDIN = edit("edtDIN", 16, false);
    connect(edtDIN, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (text == text.toUpper()) return;
        int caret = edtDIN->cursorPosition();
        edtDIN->setText(text.toUpper());
        edtDIN->setCursorPosition(caret);
    });
    checkOnExit(this, edtDIN, &additional::checkMatchDin, true);
    edtProductCode = edit("edtProductCode", 8, false);
    checkOnExit(this, edtProductCode, &additional::checkMatchProduct, false);
    edtMatchUnit1 = edit("edtMatchUnit1", 60, true);
    edtMatchUnit2 = edit("edtMatchUnit2", 60, true);
    // The library prints at most 36 characters of the name.
    edtPatientName = edit("edtPatientName", additional::kMatchPatientName, true);
    dtpBirthDate = makeDatePicker(this, "dtpBirthDate");
    edtPatientID = edit("edtPatientID", 18, true);
    edtIntendedRec1 = edit("edtIntendedRec1", 60, true);
    edtIntendedRec2 = edit("edtIntendedRec2", 60, true);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Donor Identification Number"), edtDIN);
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

bool TmatchUnitIntendedRec::checkFields() {
    if (!requirePrinter()) return false;
    // A number the operator did not leave is checked here as well.
    if (auto message = additional::checkMatchDin(us(edtDIN->text()))) return fail(edtDIN, qs(*message));
    if (auto message = additional::checkMatchProduct(us(edtProductCode->text())))
        return fail(edtProductCode, qs(*message));
    return true;
}

std::u16string TmatchUnitIntendedRec::sendPrint(const std::u16string &port, const std::u16string &) {
    const QDate birth = dtpBirthDate->date();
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
    return SendPrintMatchUnitIntendedRec(r);
}

void TmatchUnitIntendedRec::clearFields() {
    for (QLineEdit *e : {edtDIN, edtProductCode, edtMatchUnit1, edtMatchUnit2, edtPatientName, edtPatientID,
                         edtIntendedRec1, edtIntendedRec2})
        e->clear();
    dtpBirthDate->setDate(labelClock()().date());
}

}  // namespace cv::client
