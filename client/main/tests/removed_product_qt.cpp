// A product a refusal removes takes with it what came from it: headless
// with real keys and clicks in the main window's scan mode, against a real
// print server on the demo data and the demo printer.  The licence line of
// a facility licensed for the product ("US License Number 1234", W0001 with
// E0002) goes with the product, on screen from the moment the refusal's
// box says the label has no product, and in the job Print sends after it;
// a product scanned again brings its licence back.
#include <QtTest/QtTest>

#include <string>

#include "client/link/dialogs/ui_services.h"
#include "client/link/session.h"
#include "client/main/label_preview.h"
#include "client/main/print_panel.h"
#include "client/main/scan_entry.h"
#include "client/main/uCVSolvaneClientMain.h"
#include "testsupport/demo_site.h"
#include "testsupport/operator_input.h"
#include "testsupport/wait.h"

using namespace cv::client;
using cv::client::test::chooseItem;
using cv::client::test::scanEndedByTab;

namespace {

QString q(const std::u16string &s) { return QString::fromStdU16String(s); }


const char *const kLicenceLine = "US License Number 1234";

// What the label shows at a moment: the product in quadrant III and the
// collection facility's block in quadrant I.
struct Shown {
    bool product = false;
    QString facility;
};

}  // namespace

class RemovedProductTest : public QObject {
    Q_OBJECT

private:
    cv::test::DemoSite site_;
    QStringList boxes_;
    QList<Shown> shownAtBoxes_;  // the label behind each box as it opened
    TCVSolvaneClientMain *window_ = nullptr;

    Shown shown(TCVSolvaneClientMain &w) {
        Shown s;
        s.product = cv::client::test::namedControl<QLabel>(&w, "lblProductEyeReadable")->isVisible();
        s.facility = cv::client::test::namedControl<QLabel>(&w, "MemoFacilityInfo")->text();
        return s;
    }

private slots:
    void initTestCase() {
        QVERIFY(site_.make("removedproduct"));
        cv::test::writeTemplatePassword(site_);
        QVERIFY(site_.run());
        cv::test::useInstallation(site_);
        // The lookup lists are read below the folder the client starts in.
        QVERIFY(QDir::setCurrent(QStringLiteral(CV_SOURCE_DIR "/client")));
        gClientDir = u"" CV_SOURCE_DIR "/client";
        // Each box is answered OK; the label behind it is noted as it opens.
        uiServices().box = [this](QWidget *, BoxKind, const QString &text, BoxButtons) {
            boxes_ << text;
            if (window_) shownAtBoxes_ << shown(*window_);
            return BoxAnswer::kOk;
        };
        uiServices().quit = [] {};
    }
    void cleanupTestCase() { site_.stop(); }
    void init() {
        gSecurityLvl.clear();
        boxes_.clear();
        shownAtBoxes_.clear();
    }

    // W0001 is licensed for E0002, not for E0006.  After the refused scan
    // the label has no product: no licence line on screen behind the box
    // and none in the job; scanned again, the licensed product brings it
    // back.
    void aRefusedProductTakesItsLicenceLine_data() {
        QTest::addColumn<QString>("product");  // the product scanned first
        QTest::addColumn<bool>("licensed");    // its licence line shown
        QTest::addColumn<QString>("refused");  // the scan refused
        QTest::addColumn<QString>("told");     // the refusal box's start
        const QString notOnFile = QStringLiteral("ERR(012) Can't find referenced product code\nProduct code E9999V00 "
                                                 "is not on file, so the label has no product now");
        const QString badForm = QStringLiteral("=<e0002V00 is not a valid product code\nThe label has no product now");
        QTest::newRow("licensed E0002, E9999 not on file") << "=<E0002V00" << true << "=<E9999V00" << notOnFile;
        QTest::newRow("licensed E0002, not a product code") << "=<E0002V00" << true << "=<e0002V00" << badForm;
        QTest::newRow("unlicensed E0006, E9999 not on file") << "=<E0006V00" << false << "=<E9999V00" << notOnFile;
    }
    void aRefusedProductTakesItsLicenceLine() {
        QFETCH(QString, product);
        QFETCH(bool, licensed);
        QFETCH(QString, refused);
        QFETCH(QString, told);
        TCVSolvaneClientMain w;
        cv::test::logInAs(QStringLiteral("ADMIN"));
        w.FormCreate();
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w, cv::test::kGenerousWaitMs));
        QTRY_VERIFY_WITH_TIMEOUT(!gSecurityLvl.empty(), cv::test::kGenerousWaitMs);
        QTest::mouseClick(w.scanEntry->ChkBoxScan, Qt::LeftButton);
        QVERIFY(w.scanEntry->ChkBoxScan->isChecked());
        chooseItem(w.cbSelectLabel, QStringLiteral("Full Face"));
        chooseItem(w.cbSelectPrinter, QStringLiteral("Demo Zebra, full-face stock"));
        QCOMPARE(w.focusWidget(), static_cast<QWidget *>(w.edtScan));
        scanEndedByTab(QStringLiteral("=W00012600000100=%5100") + product);
        QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('|')));
        QVERIFY(shown(w).product);
        QCOMPARE(shown(w).facility.contains(QLatin1String(kLicenceLine)), licensed);

        window_ = &w;
        scanEndedByTab(refused);
        window_ = nullptr;
        QCOMPARE(boxes_.size(), 1);
        QVERIFY2(boxes_[0].startsWith(told), qPrintable(boxes_[0]));
        // Behind the open box the product and its licence are gone already.
        QVERIFY2(!shownAtBoxes_[0].product, "quadrant III showed the product while its box said it was gone");
        QVERIFY2(!shownAtBoxes_[0].facility.contains(QLatin1String(kLicenceLine)),
                 qPrintable(shownAtBoxes_[0].facility));
        QVERIFY(shownAtBoxes_[0].facility.contains(QStringLiteral("Northfield Blood Centre")));
        QCOMPARE(q(w.label.gProductCode), QString());
        QVERIFY(!w.label.gInclCollFDALicNmbr);
        QVERIFY(!shown(w).facility.contains(QLatin1String(kLicenceLine)));

        // Print sends the unit without a product, and without its licence.
        boxes_.clear();
        const int before = site_.jobsPrinted();
        QTest::mouseClick(w.printPanel->btnPrint, Qt::LeftButton);
        QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('|')));
        QCOMPARE(site_.jobsPrinted(), before + 1);
        const std::string job = site_.job(before + 1);
        QVERIFY2(job.find("W0001 26 000001") != std::string::npos, job.c_str());
        QVERIFY2(job.find("Northfield Blood Centre") != std::string::npos, job.c_str());
        QVERIFY2(job.find("License Number") == std::string::npos, job.c_str());

        // The product scanned again brings its own licence with it.
        scanEndedByTab(product);
        QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('|')));
        QVERIFY(shown(w).product);
        QCOMPARE(shown(w).facility.contains(QLatin1String(kLicenceLine)), licensed);
        QCOMPARE(w.label.gInclCollFDALicNmbr, licensed);
        w.close();
    }
};

QTEST_MAIN(RemovedProductTest)
#include "removed_product_qt.moc"
