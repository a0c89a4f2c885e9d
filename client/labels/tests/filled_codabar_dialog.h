#pragma once
// A Codabar label dialog filled as an operator fills it, for the Codabar
// dialogs' tests.
#include <QtTest/QtTest>

#include <memory>

#include "client/labels/uCBABORhDateTime.h"
#include "client/labels/uCBAutologous.h"
#include "client/labels/uCBDonationID.h"
#include "client/labels/uCBProduct.h"
#include "testsupport/operator_input.h"
#include "testsupport/wait.h"

namespace cv::client::test {

inline QLineEdit *field(QWidget &w, const QString &name) { return w.findChild<QLineEdit *>(name); }

// A Codabar dialog shown and filled as an operator fills it, every field
// valid and the first printer of its stock chosen: Print would send it.
inline std::unique_ptr<TLabelPrintFrame> filledDialog(const QString &kind) {
    std::unique_ptr<TLabelPrintFrame> w;
    if (kind == "abo") w = std::make_unique<TcbABORhDateTime>();
    if (kind == "autologous") w = std::make_unique<TcbAutologous>();
    if (kind == "product") w = std::make_unique<TCBProduct>();
    if (kind == "donation") w = std::make_unique<TCBDonationID>();
    w->show();
    if (!QTest::qWaitForWindowActive(w.get(), cv::test::kGenerousWaitMs)) return nullptr;
    if (auto *abo = dynamic_cast<TcbABORhDateTime *>(w.get())) {
        chooseItem(abo->cbBloodType, QStringLiteral("A"));
        typeInto(abo->licensee->edtFacilityName, QStringLiteral("CITY BLOOD"));
        typeInto(abo->licensee->edtFacilityAddress, QStringLiteral("TOWN, ST 12345"));
    }
    if (kind == "abo" || kind == "autologous")
        typeInto(field(*w, "edtRegistrationNumber"), QStringLiteral("01234567"));
    if (kind == "product") {
        typeInto(field(*w, "edtTitle"), QStringLiteral("RBC"));
        typeInto(field(*w, "edtProductCode"), QStringLiteral("12345"));
        typeInto(field(*w, "edtInformation1"), QStringLiteral("Store 1-6C"));
    }
    if (kind == "donation") {
        chooseItem(w->cbFormatFile, QStringLiteral("SET1"));
        typeInto(field(*w, "edtBarCodeNumber"), QStringLiteral("1234567"));
        typeInto(field(*w, "edtDonationNumber"), QStringLiteral("W1234260001"));
    }
    chooseItem(w->cbPrinters, 0);
    return w;
}

}  // namespace cv::client::test
