// The Codabar labels keep what they print at least 1 mm (12 dots) inside
// their label at the port's offset 0: each dialog filled with the keys and
// printed through a real cvprintserver into the demo printer, every job
// rendered by the tests' ZPL renderer, and no mark of any element (texts,
// bar codes, the group symbol, rules) nearer an edge.  The ABO/Rh label
// prints every row of the shipped blood-type list in its standard and its
// long-date form, with a licensee block as long as the fields take; the
// autologous, expiration-date and product labels print a filled dialog.
// Headless on a fixed clock (2025-03-05 07:09); a program of its own so
// that ctest runs it beside the other Codabar tests.
#include <QtTest/QtTest>

#include <filesystem>
#include <string>
#include <vector>

#include "client/labels/tests/edge_check.h"
#include "client/labels/tests/filled_codabar_dialog.h"
#include "client/labels/uCBABORhDateTime.h"
#include "client/labels/uCBExpirDateTime.h"
#include "testsupport/operator_input.h"

using namespace cv::client;
using namespace cv::client::test;

namespace {

// The labels' stock (mm): ABO/Rh and autologous, expiration date, product.
constexpr double kAboWidth = 43.2, kAboHeight = 76.2;
constexpr double kExpWidth = 43.2, kExpHeight = 10.16;
constexpr double kProdWidth = 58.4, kProdHeight = 25.4;

// A licensee block at the longest the fields take: two-line names (the
// wrap's 36 characters a line), a 36-character address and message.
void longLicensee(LicenseeFields &l) {
    typeInto(l.edtLicenseeName, QStringLiteral("NORTHERN REGIONAL BLOOD SERVICES INC|OF THE COUNTY OF SOUTHWESTERN STATES"));
    typeInto(l.edtLicenseeAddress, QStringLiteral("1234 MEMORIAL HOSPITAL DRIVE, NORTHW"));
    typeInto(l.edtLicenseNumber, QStringLiteral("1234"));
    typeInto(l.edtFacilityName, QStringLiteral("MEMORIAL COMMUNITY BLOOD CENTER WEST|DIVISION OF TRANSFUSION MEDICINE ABC"));
    typeInto(l.edtFacilityAddress, QStringLiteral("WASHINGTON MEMORIAL PARK, WA 98765-4"));
    typeInto(l.edtRegistrationNumber, QStringLiteral("01234567890"));
}

}  // namespace

class CodabarEdgesTest : public QObject {
    Q_OBJECT

private:
    EdgeSite edges_;

    // Every shipped blood type on the ABO/Rh label in the date form of
    // button `form` (0 standard, 2 long date, day first).
    void everyBloodTypeInForm(int form) {
        auto dialog = filledDialog("abo");
        QVERIFY(dialog);
        auto *w = static_cast<TcbABORhDateTime *>(dialog.get());
        longLicensee(*w->licensee);
        click(w->rgExpDateFmt->button(form));
        QVERIFY(w->cbBloodType->count() >= 18);
        std::string failed;
        for (int i = 0; i < w->cbBloodType->count(); ++i) {
            chooseItem(w->cbBloodType, i);
            const auto out = edges_.print(*w, kAboWidth, kAboHeight);
            if (!out.empty()) failed += w->cbBloodType->itemText(i).toStdString() + ":\n" + joinedLines(out);
        }
        QVERIFY2(failed.empty(), failed.c_str());
    }

private slots:
    void initTestCase() { QVERIFY(edges_.start("codabaredges")); }
    void cleanupTestCase() { edges_.stop(); }
    void init() { edges_.beforeEach(); }

    void aboStandardFormEveryBloodType() { everyBloodTypeInForm(0); }
    void aboLongDateFormEveryBloodType() { everyBloodTypeInForm(2); }

    void autologous() {
        auto w = filledDialog("autologous");
        QVERIFY(w);
        auto *a = static_cast<TcbAutologous *>(w.get());
        typeInto(a->edtPatientName, QStringLiteral("JANE Q DOE"));
        typeInto(a->edtABORh, QStringLiteral("O POS"));
        typeInto(a->edtPatientID, QStringLiteral("1234567"));
        typeInto(a->edtHospital, QStringLiteral("MEMORIAL HOSPITAL"));
        longLicensee(*a->licensee);
        const auto out = edges_.print(*w, kAboWidth, kAboHeight);
        QVERIFY2(out.empty(), joinedLines(out).c_str());
    }

    // The expiration date as the dialog opens (bar code MMDDYY) and as the
    // longest it offers: four-digit year with the time before the date.
    void expirationDate() {
        for (const bool longest : {false, true}) {
            TCBExpirDateTime w;
            w.show();
            QVERIFY(QTest::qWaitForWindowActive(&w, cv::test::kGenerousWaitMs));
            chooseItem(w.cbPrinters, 0);
            if (longest) {
                chooseItem(w.cbTimeFormat, QStringLiteral("hh:nn"));
                w.dtpTime->setTime(QTime(14, 30));
                w.rbBefore->setFocus(Qt::TabFocusReason);
                QTest::keyClick(w.rbBefore, Qt::Key_Space);
                click(w.chkBx4DigitYear);
                QCOMPARE(w.edtEyeReadExpDate->text(), QStringLiteral("14:30 05-Mar-2025"));
            }
            const auto out = edges_.print(w, kExpWidth, kExpHeight);
            QVERIFY2(out.empty(), joinedLines(out).c_str());
        }
    }

    void product() {
        auto w = filledDialog("product");
        QVERIFY(w);
        typeInto(field(*w, "edtAttribute1"), QStringLiteral("CPD"));
        typeInto(field(*w, "edtAttribute2"), QStringLiteral("LEUKOCYTES REDUCED"));
        typeInto(field(*w, "edtInformation2"), QStringLiteral("From 450 mL CPD Whole Blood"));
        const auto out = edges_.print(*w, kProdWidth, kProdHeight);
        QVERIFY2(out.empty(), joinedLines(out).c_str());
    }
};

QTEST_MAIN(CodabarEdgesTest)
#include "codabar_edges_qt.moc"
