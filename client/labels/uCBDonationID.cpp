/*
 * Collects a Codabar donation label's bar code number and donation number in two edits and serves
 * the TLabelPrintFrame hooks with them. checkFields hands both texts and the selected format to
 * codabar::checkDonation, printRequest turns the same values into a request, and clearFields
 * empties the form.
 */
#include "client/labels/uCBDonationID.h"

#include <QFormLayout>

#include "client/labels/core/codabar_rules.h"
#include "client/link/dialogs/address_edits.h"
#include "client/link/print_requests.h"

namespace cv::client {

TCBDonationID::TCBDonationID(QWidget *parent)
    : TLabelPrintFrame(parent, {QStringLiteral("Codabar Donation ID"), u"8", false, true, false, SetKind::kCodabar}) {
    setObjectName(QStringLiteral("CBDonationID"));
    edtBarCodeNumber = new QLineEdit(this);
    edtBarCodeNumber->setObjectName(QStringLiteral("edtBarCodeNumber"));
    edtDonationNumber = new QLineEdit(this);
    edtDonationNumber->setObjectName(QStringLiteral("edtDonationNumber"));
    makeDigitField(edtBarCodeNumber, 7, edtDonationNumber);
    checkOnLeaving(edtBarCodeNumber, QStringLiteral("Bar Code Number"), frame::minimumDigits(7, true));
    makeFreeText(edtDonationNumber, QStringLiteral("Donation Number"), 11);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Bar Code Number"), edtBarCodeNumber);
    form->addRow(QStringLiteral("Donation Number"), edtDonationNumber);
    body()->addLayout(form);
}

bool TCBDonationID::checkFields() {
    // The last member is true only while a printer row is selected, since currentIndex is -1 when
    // none is.
    codabar::DonationEntry e{selectedFormat(), us(edtBarCodeNumber->text()), us(edtDonationNumber->text()),
                             cbPrinters->currentIndex() >= 0};
    if (auto p = codabar::checkDonation(e)) return failAt(p->field, p->message);
    return true;
}

TLabelPrintFrame::PrintSend TCBDonationID::printRequest(const std::u16string &port, const std::u16string &) {
    // The request is built here from the current texts and captured by value, so the returned
    // callable sends what the form held at this call. The copy count parameter is unnamed and not
    // used.
    return [r = codabar::donationRequest(
                port, {selectedFormat(), us(edtBarCodeNumber->text()), us(edtDonationNumber->text()), true})] {
        return SendPrintCBDonationID(r);
    };
}

void TCBDonationID::clearFields() {
    if (cbFormatFile) cbFormatFile->setCurrentIndex(-1);
    edtBarCodeNumber->clear();
    edtDonationNumber->clear();
}

}  // namespace cv::client
