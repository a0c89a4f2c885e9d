/*
 * Collects a Codabar product label: a title, a five-digit product code, three attribute lines and
 * five information lines, each a length-limited free-text edit. entry() gathers them all, together
 * with whether a printer is selected, into one codabar::ProductEntry. Both checkFields and
 * printRequest use that entry, so the check and the request see the same values.
 */
#include "client/labels/uCBProduct.h"

#include <QFormLayout>
#include <QGroupBox>

#include "client/link/dialogs/address_edits.h"
#include "client/link/print_requests.h"

namespace cv::client {

TCBProduct::TCBProduct(QWidget *parent)
    : TLabelPrintFrame(parent, {QStringLiteral("Codabar Product Label Information"), u"10"}) {
    setObjectName(QStringLiteral("CBProduct"));
    // Builds one named free-text edit under the given parent, which is the frame or a group box,
    // with its caption and character limit.
    auto edit = [this](QWidget *parent, const QString &name, const QString &caption, int length) {
        auto *e = new QLineEdit(parent);
        e->setObjectName(name);
        makeFreeText(e, caption, length);
        return e;
    };
    edtTitle = edit(this, QStringLiteral("edtTitle"), QStringLiteral("Title"), 28);
    auto *attributes = new QGroupBox(QStringLiteral("Attributes"), this);
    auto *attributeForm = new QFormLayout(attributes);
    for (size_t i = 0; i < edtAttribute.size(); ++i) {
        // Object names and captions count from 1, so the first attribute edit is named
        // edtAttribute1.
        edtAttribute[i] = edit(attributes, QStringLiteral("edtAttribute%1").arg(i + 1),
                               QStringLiteral("Attribute Line %1").arg(i + 1), 30);
        attributeForm->addRow(QStringLiteral("Line %1").arg(i + 1), edtAttribute[i]);
    }
    edtProductCode = new QLineEdit(this);
    edtProductCode->setObjectName(QStringLiteral("edtProductCode"));
    // The product code edit is made after the attribute edits because edtAttribute[0] is handed to
    // makeDigitField as the field that follows it.
    makeDigitField(edtProductCode, 5, edtAttribute[0]);
    checkOnLeaving(edtProductCode, QStringLiteral("Product Code"), frame::minimumDigits(5));
    auto *information = new QGroupBox(QStringLiteral("Information"), this);
    auto *informationForm = new QFormLayout(information);
    for (size_t i = 0; i < edtInformation.size(); ++i) {
        edtInformation[i] = edit(information, QStringLiteral("edtInformation%1").arg(i + 1),
                                 QStringLiteral("Information Line %1").arg(i + 1), 30);
        informationForm->addRow(QStringLiteral("Line %1").arg(i + 1), edtInformation[i]);
    }
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Title"), edtTitle);
    form->addRow(QStringLiteral("Product Code"), edtProductCode);
    body()->addLayout(form);
    body()->addWidget(attributes);
    body()->addWidget(information);
}

codabar::ProductEntry TCBProduct::entry() const {
    codabar::ProductEntry e;
    e.title = us(edtTitle->text());
    for (size_t i = 0; i < edtAttribute.size(); ++i) e.attributes[i] = us(edtAttribute[i]->text());
    e.productCode = us(edtProductCode->text());
    for (size_t i = 0; i < edtInformation.size(); ++i) e.information[i] = us(edtInformation[i]->text());
    // This is true only while a printer row is selected, since currentIndex is -1 for none.
    e.printerChosen = cbPrinters->currentIndex() >= 0;
    return e;
}

bool TCBProduct::checkFields() {
    if (auto p = codabar::checkProduct(entry())) return failAt(p->field, p->message);
    return true;
}

TLabelPrintFrame::PrintSend TCBProduct::printRequest(const std::u16string &port, const std::u16string &count) {
    // The entry is read and the request is built at this call. The callable holds its own copy and
    // only sends it.
    return [r = codabar::productRequest(port, entry(), count)] { return SendPrintCBProduct(r); };
}

void TCBProduct::clearFields() {
    edtTitle->clear();
    edtProductCode->clear();
    for (QLineEdit *e : edtAttribute) e->clear();
    for (QLineEdit *e : edtInformation) e->clear();
}

}  // namespace cv::client
