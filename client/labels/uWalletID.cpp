/*
 * A label-print frame for a donor wallet ID card. It has sixteen free-text edits described by
 * kFields (the first ten in the card column, the rest in the donor column) and an editable
 * blood-type box filled from a data file on activation. checkFields turns the typed blood type
 * into a code and keeps it, and printRequest copies the edits, that code and the card count into a
 * PrintWalletIDStruct. Clear is rewired to clearCard, which leaves the printer settings alone.
 */
#include "client/labels/uWalletID.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>

#include "client/labels/core/additional_labels.h"
#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/text_room.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/print_requests.h"

namespace cv::client {

namespace {

struct Field {
    const char *name, *caption;
    int length;
};
// The order here must match the edits array and the field pointers in printRequest; each length is
// that field's free-text limit.
constexpr Field kFields[16] = {
    {"edtTitle", "Title", 40},
    {"edtSubtitle", "Subtitle", 60},
    {"edtFacilityName", "Facility Name", 40},
    {"edtFacilityAddress", "Facility Address", 40},
    {"edtFacilityCSZ", "Facility City State and Zip Code", 40},
    {"edtPhoneDesc1", "Telephone Description 1", 12},
    {"edtPhone1", "Telephone Number 1", 20},
    {"edtPhoneDesc2", "Telphone Description 2", 12},
    {"edtPhone2", "Telephone Number 2", 20},
    {"edtFooter", "Footer Line", 60},
    {"edtDonor", "Donor Name", 30},
    {"edtDonorAddress1", "Donor Address Line 1", 30},
    {"edtDonorAddress2", "Donor Address Line 2", 30},
    {"edtDonorCSZ", "Donor City State and Zip Code", 30},
    {"edtDonorPhone", "Donor Telephone Number", 20},
    {"edtDonorID", "Donor ID Number", 20},
};

}  // namespace

TWalletID::TWalletID(QWidget *parent) : TLabelPrintFrame(parent, {QStringLiteral("Wallet ID Card"), u"7"}) {
    setObjectName(QStringLiteral("WalletID"));
    auto *card = new QFormLayout;
    auto *donor = new QFormLayout;
    // edits and kFields both have 16 entries, so the same index names an edit and its description.
    for (size_t i = 0; i < edits.size(); ++i) {
        edits[i] = new QLineEdit(this);
        edits[i]->setObjectName(QString::fromLatin1(kFields[i].name));
        makeFreeText(edits[i], QString::fromLatin1(kFields[i].caption), kFields[i].length);
        fitCharacters(edits[i]);
        (i < 10 ? card : donor)->addRow(QString::fromLatin1(kFields[i].caption), edits[i]);
    }
    cbDonorBloodType = new QComboBox(this);
    cbDonorBloodType->setObjectName(QStringLiteral("cbDonorBloodType"));
    // Typing is allowed but nothing is completed or added to the list; the typed text is judged
    // only at Print.
    cbDonorBloodType->setEditable(true);
    cbDonorBloodType->setCompleter(nullptr);
    cbDonorBloodType->setInsertPolicy(QComboBox::NoInsert);
    connect(cbDonorBloodType, &QComboBox::editTextChanged, this, [] { restartIdleTimer(); });
    donor->addRow(QStringLiteral("Donor Blood Type"), cbDonorBloodType);
    auto *columns = new QHBoxLayout;
    columns->addLayout(card);
    columns->addLayout(donor);
    body()->addLayout(columns);
    // The count is the number of cards.
    for (QLabel *label : findChildren<QLabel *>())
        if (label->text() == QStringLiteral("Number of Labels")) label->setText(QStringLiteral("Number of Cards"));
    // Removes every connection from Clear to this frame, including the base class's, so only
    // clearCard runs.
    disconnect(btnClear, nullptr, this, nullptr);
    connect(btnClear, &QPushButton::clicked, this, &TWalletID::clearCard);
}

void TWalletID::activateOwn() {
    std::u16string error;
    auto list = loadDataFile(u"WalletIDCard\\DonorBloodType.txt", gClientDir, &error);
    // A failed load leaves the previous list and the box as they were.
    if (!list) {
        errorBox(this, qs(error));
        return;
    }
    bloodTypes_ = *list;
    // Column 1 of each data row is the text offered; rows with fewer than two columns are skipped.
    cbDonorBloodType->clear();
    for (const TStringArray &row : bloodTypes_)
        if (row.size() > 1) cbDonorBloodType->addItem(qs(row[1]));
    // No group is chosen for the operator: a card printed without one
    // would carry a group nobody gave.  Print asks for one ("N/A" for none).
    clearBloodType();
}

bool TWalletID::checkFields() {
    const QString typed = cbDonorBloodType->currentText();
    const std::optional<std::u16string> code = additional::walletBloodTypeCode(bloodTypes_, us(typed));
    // Text with no matching code fails at the box, and bloodTypeCode_ keeps its previous value.
    if (!code) return fail(cbDonorBloodType, qs(additional::bloodTypeRefusal(us(typed))));
    bloodTypeCode_ = *code;
    // A known blood type still needs a printer before the print can go on.
    return requirePrinter();
}

TLabelPrintFrame::PrintSend TWalletID::printRequest(const std::u16string &port, const std::u16string &count) {
    PrintWalletIDStruct r;
    r.PortNmbr = port;
    // Pointer order matches kFields, so edit i fills the i-th field of the request.
    std::u16string *fields[16] = {&r.Title,     &r.Subtitle,    &r.FacName,     &r.FacAddress, &r.FacCSZ,   &r.PhoneDesc1,
                                  &r.Phone1,    &r.PhoneDesc2,  &r.Phone2,      &r.Footer,     &r.DonName,  &r.DonAddress1,
                                  &r.DonAddress2, &r.DonCSZ,    &r.DonPhone,    &r.DonIDNmbr};
    for (size_t i = 0; i < edits.size(); ++i) *fields[i] = us(edits[i]->text());
    r.DonBloodType = bloodTypeCode_;
    r.NmbrOfLbls = count;
    // The request is captured by copy, so later edits do not change what gets sent.
    return [r] { return SendPrintWalletID(r); };
}

void TWalletID::clearCard() {
    restartIdleTimer();
    for (QLineEdit *e : edits) e->clear();
    // The card count is cleared along with the text.
    edtNumberOfLabels->clear();
    clearBloodType();
}

void TWalletID::clearBloodType() {
    // Both steps are needed: index -1 alone can leave text in the editable box.
    cbDonorBloodType->setCurrentIndex(-1);
    cbDonorBloodType->setEditText(QString());
}

}  // namespace cv::client
