/*
 * Builds the Codabar ABO/Rh label frame: a blood-type list, expiration date and time pickers, a
 * three-choice bar-code date format and the licensee fields. activateOwn loads the blood-type
 * table into bloodTypes_ and lists column 0 of each row. printRequest looks the chosen name up in
 * that same table to get the code in column 1, so the frame must have been activated before a
 * print. checkFields and printRequest delegate the rules and request layout to the codabar
 * helpers; clearFields returns every field to its opening state.
 */
#include "client/labels/uCBABORhDateTime.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/print_requests.h"

namespace cv::client {

TcbABORhDateTime::TcbABORhDateTime(QWidget *parent)
    : TLabelPrintFrame(parent, {QStringLiteral("Codabar ABO-Rh Label"), u"9"}) {
    setObjectName(QStringLiteral("cbABORhDateTime"));
    cbBloodType = new QComboBox(this);
    cbBloodType->setObjectName(QStringLiteral("cbBloodType"));
    connect(cbBloodType, &QComboBox::activated, this, [] { restartIdleTimer(); });
    dtpExpDate = makeDatePicker(this, "dtpExpDate");
    dtpExpTime = makeTimePicker(this, "dtpExpTime");
    auto *formats = new QGroupBox(QStringLiteral("Expiration Date Bar Code Format"), this);
    auto *formatRow = new QHBoxLayout(formats);
    rgExpDateFmt = new QButtonGroup(this);
    // Button ids follow the caption order, 0, 1, 2, which printRequest relies on.
    int id = 0;
    for (const char *caption : {"as MMDDYY", "as MMDDYYYY", "as DDMMYYYY"}) {
        auto *b = new QRadioButton(QString::fromLatin1(caption), formats);
        rgExpDateFmt->addButton(b, id++);
        formatRow->addWidget(b);
    }
    rgExpDateFmt->button(0)->setChecked(true);
    connect(rgExpDateFmt, &QButtonGroup::idClicked, this, [] { restartIdleTimer(); });
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Blood Type"), cbBloodType);
    form->addRow(QStringLiteral("Expiration Date"), dtpExpDate);
    form->addRow(QStringLiteral("Expiration Time"), dtpExpTime);
    body()->addLayout(form);
    body()->addWidget(formats);
    auto *more = new QFormLayout;
    licensee = new LicenseeFields(this, more);
    body()->addLayout(more);
}

void TcbABORhDateTime::activateOwn() {
    std::u16string error;
    // Without the list the operator sees why, and the printers stay usable.
    bloodTypes_ = loadDataFile(u"CodabarABORhLongDate\\BloodType.txt", gClientDir, &error).value_or(TStringArray2D{});
    if (!error.empty()) errorBox(this, qs(error));
    cbBloodType->clear();
    for (const TStringArray &row : bloodTypes_)
        if (!row.empty()) cbBloodType->addItem(qs(row[0]));
    // No type is preselected; the operator must pick one.
    cbBloodType->setCurrentIndex(-1);
    dtpExpDate->setDate(labelClock()().date());
    dtpExpTime->setTime(labelClock()().time());
}

bool TcbABORhDateTime::checkFields() {
    // checkAbo gets whether a type is chosen, the licensee value and whether a printer is chosen;
    // a problem moves to its field with its message.
    if (auto p = codabar::checkAbo({cbBloodType->currentIndex() >= 0, licensee->value(), cbPrinters->currentIndex() >= 0}))
        return failAt(p->field, p->message);
    return true;
}

TLabelPrintFrame::PrintSend TcbABORhDateTime::printRequest(const std::u16string &port, const std::u16string &count) {
    // Finds the row whose column 0 equals the shown name and returns its column 1.
    const std::u16string code = lookUpValue(bloodTypes_, us(cbBloodType->currentText()), 0, 1);
    const patterns::DateTime exp = pickedDateTime(dtpExpDate->date(), dtpExpTime->time());
    const int format = rgExpDateFmt->checkedId();
    // Id 0 ("as MMDDYY"), or -1 with nothing checked, uses the short-date request; id 1 sends the
    // long-date request with false and id 2 ("as DDMMYYYY") with true.
    if (format <= 0)
        return [r = codabar::aboRequest(port, code, exp, licensee->value(), count)] { return SendPrintCBABORh(r); };
    return [r = codabar::aboLongDateRequest(port, code, exp, format == 2, licensee->value(), count)] {
        return SendPrintCBABORhDate(r);
    };
}

// bloodTypes_ and the combo entries are kept; only the selection is removed.
void TcbABORhDateTime::clearFields() {
    cbBloodType->setCurrentIndex(-1);
    dtpExpDate->setDate(labelClock()().date());
    dtpExpTime->setTime(labelClock()().time());
    rgExpDateFmt->button(0)->setChecked(true);
    licensee->clear();
}

}  // namespace cv::client
