// The additional labels keep what they print at least 1 mm (12 dots) inside
// their label at the port's offset 0: each window filled with the keys and
// printed through a real cvprintserver into the demo printer, every job
// rendered by the tests' ZPL renderer, and no mark of any element nearer an
// edge.  The wallet card prints every row of the shipped donor blood-type
// list; the instruction, intended-recipient and match-unit labels, the demo
// folder's unit ID set "UNIT1", Codabar donation ID set "SET1" and
// wristband template "WB1" (as the wristband and as a custom label) print a
// filled window.  Headless on a fixed clock (2025-03-05 07:09).
#include <QtTest/QtTest>

#include <string>
#include <vector>

#include "client/labels/tests/edge_check.h"
#include "client/labels/uCBDonationID.h"
#include "client/labels/uFormatFileLabel.h"
#include "client/labels/uInstructionLabel.h"
#include "client/labels/uIntendedRecInfo.h"
#include "client/labels/uMatchUnitIntendedRec.h"
#include "client/labels/uUnitIDSet.h"
#include "client/labels/uWalletID.h"
#include "testsupport/operator_input.h"

using namespace cv::client;
using namespace cv::client::test;

class AdditionalEdgesTest : public QObject {
    Q_OBJECT

private:
    EdgeSite edges_;

    // Shows w and waits until it is active.
    static bool opened(QWidget &w) {
        w.show();
        return QTest::qWaitForWindowActive(&w, cv::test::kGenerousWaitMs);
    }

    void printsInside(TLabelPrintFrame &w, double width, double height) {
        chooseItem(w.cbPrinters, 0);
        const auto out = edges_.print(w, width, height);
        QVERIFY2(out.empty(), joinedLines(out).c_str());
    }

private slots:
    void initTestCase() { QVERIFY(edges_.start("additionaledges")); }
    void cleanupTestCase() { edges_.stop(); }
    void init() { edges_.beforeEach(); }

    void walletCardEveryDonorBloodType() {
        TWalletID w;
        QVERIFY(opened(w));
        const char *texts[] = {"BLOOD DONOR CARD", "Thank you for giving the gift of life", "COMMUNITY BLOOD CENTER",
                               "1234 MEMORIAL DRIVE", "SPRINGFIELD, IL 62701", "Appointments", "(217) 555-0100",
                               "Donor Services", "(217) 555-0199", "Please carry this card when you donate",
                               "JANE Q DONOR", "742 EVERGREEN TERRACE", "APARTMENT 12B", "SPRINGFIELD, IL 62704",
                               "(217) 555-0123", "D1234567"};
        for (size_t i = 0; i < w.edits.size(); ++i) typeInto(w.edits[i], QString::fromLatin1(texts[i]));
        chooseItem(w.cbPrinters, 0);
        QVERIFY(w.cbDonorBloodType->count() >= 17);
        std::string failed;
        for (int i = 0; i < w.cbDonorBloodType->count(); ++i) {
            chooseItem(w.cbDonorBloodType, i);
            const auto out = edges_.print(w, 85.8, 54.0);
            if (!out.empty()) failed += w.cbDonorBloodType->itemText(i).toStdString() + ":\n" + joinedLines(out);
        }
        QVERIFY2(failed.empty(), failed.c_str());
    }

    void instruction() {
        TInstructionLbl w;
        QVERIFY(opened(w));
        typeInto(w.edtTitle, QStringLiteral("KEEP REFRIGERATED"));
        typeInto(w.edtLine[0], QStringLiteral("Store at 1-6 C"));
        typeInto(w.edtLine[1], QStringLiteral("Do not freeze"));
        typeInto(w.edtLine[2], QStringLiteral("Transfuse through a 170-260 micron filter"));
        printsInside(w, 50.8, 50.8);
    }

    void intendedRecipient() {
        TintendedRecInfo w;
        QVERIFY(opened(w));
        typeInto(w.edtPatient, QStringLiteral("RECIPIENT, JANE Q"));
        typeInto(w.edtIDNmbr, QStringLiteral("MRN1234567"));
        typeInto(w.edtHospital, QStringLiteral("GENERAL HOSPITAL"));
        printsInside(w, 63.5, 25.4);
    }

    void matchUnit() {
        TmatchUnitIntendedRec w;
        QVERIFY(opened(w));
        typeInto(w.edtDIN, QStringLiteral("W123426123456007"));
        typeInto(w.edtProductCode, QStringLiteral("E0001V00"));
        typeInto(w.edtPatientName, QStringLiteral("MATCH PATIENT"));
        typeInto(w.edtPatientID, QStringLiteral("MRN777"));
        printsInside(w, 101.6, 63.5);
    }

    void unitIdSet() {
        TunitIDSet w;
        QVERIFY(opened(w));
        chooseItem(w.cbFormatFile, QStringLiteral("UNIT1"));
        typeInto(w.edtFIN, QStringLiteral("W1234"));
        typeInto(w.edtCollectionYear, QStringLiteral("26"));
        typeInto(w.edtSerialNumber, QStringLiteral("123456"));
        printsInside(w, 101.6, 76.2);
    }

    void codabarDonationIdSet() {
        TCBDonationID w;
        QVERIFY(opened(w));
        chooseItem(w.cbFormatFile, QStringLiteral("SET1"));
        typeInto(w.edtBarCodeNumber, QStringLiteral("1234567"));
        typeInto(w.edtDonationNumber, QStringLiteral("W1234260001"));
        printsInside(w, 50.8, 76.2);
    }

    void wristbandAndCustomLabel() {
        TpatientWB band;
        TcustomLabel custom;
        for (TFormatFileLabel *w : {static_cast<TFormatFileLabel *>(&band), static_cast<TFormatFileLabel *>(&custom)}) {
            QVERIFY(opened(*w));
            chooseItem(w->cbFormatFile, QStringLiteral("WB1"));
            const char *values[] = {"DOE, JANE", "MRN12345", "05 Mar 1970", "GENERAL HOSPITAL"};
            for (int row = 0; row < 4; ++row)
                QVERIFY(typeIntoCell(w->sgWristbandData, row, 1, QString::fromLatin1(values[row])));
            printsInside(*w, 150, 25.4);
            w->close();
        }
    }
};

QTEST_MAIN(AdditionalEdgesTest)
#include "additional_edges_qt.moc"
