// The Codabar label dialogs headless on a fixed clock (2025-03-05 07:09):
// the exact requests against a scripted print server, their messages, the
// patterns and the help, and labels printed through a real cvprintserver
// into the demo printer.
#include <QtTest/QtTest>

#include <filesystem>
#include <fstream>

#include "client/labels/register_label_dialogs.h"
#include "client/labels/uCBABORhDateTime.h"
#include "client/labels/uCBAutologous.h"
#include "client/labels/uCBDonationID.h"
#include "client/labels/uCBExpirDateTime.h"
#include "client/labels/uCBProduct.h"
#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/list_requests.h"
#include "client/link/session.h"
#include "testsupport/demo_site.h"
#include "testsupport/render_helpers.h"
#include "testsupport/scripted_ports.h"
#include "testsupport/ui_capture.h"

using namespace cv::client;
using cv::client::test::ScriptedPorts;
using cv::client::test::ScriptedServer;

namespace {

const QDateTime kNow(QDate(2025, 3, 5), QTime(7, 9));

void choosePrinter(TLabelPrintFrame &w, int index = 0) {
    w.cbPrinters->setCurrentIndex(index);
    w.cbPrintersChange();
}

void fillAbo(TcbABORhDateTime &w) {
    w.cbBloodType->setCurrentIndex(w.cbBloodType->findText(QStringLiteral("A")));
    w.licensee->edtFacilityName->setText(QStringLiteral("CITY BLOOD"));
    w.licensee->edtFacilityAddress->setText(QStringLiteral("TOWN, ST 12345"));
    w.licensee->edtRegistrationNumber->setText(QStringLiteral("01234567"));
    choosePrinter(w);
}

// The quoted fields of a request text.
std::vector<std::string> fields(const std::string &request) {
    std::vector<std::string> out;
    for (size_t at = request.find('"'); at != std::string::npos;) {
        size_t end = request.find('"', at + 1);
        out.push_back(request.substr(at + 1, end - at - 1));
        at = request.find('"', end + 1);
    }
    return out;
}

}  // namespace

class CodabarDialogsTest : public QObject {
    Q_OBJECT

private:
    ScriptedServer server_;
    ScriptedPorts ports_;
    cv::client::test::UiCapture ui_;
    std::string formatDir_;

private slots:
    void initTestCase() {
        ui_.install();
        labelClock() = [] { return kNow; };
        gClientDir = u"" CV_SOURCE_DIR "/client";
        formatDir_ = "/tmp/cvcodabarqt" + std::to_string(getpid());
        std::filesystem::create_directories(formatDir_ + "/Format");
        std::ofstream(formatDir_ + "/Format/SET1.FMT") << "x";
    }
    void cleanupTestCase() { std::filesystem::remove_all(formatDir_); }
    void init() {
        ui_.clear();
        gMenuSet = std::u16string(127, u'0');
        gDataPath = fromWire(formatDir_);
        server_.useFromClient();
        ports_ = ScriptedPorts{};
        ports_.ports[1] = {"1", "COM1", "ABO", "3", "9600", "0", "9"};
        ports_.ports[2] = {"2", "COM2", "EXP", "3", "9600", "0", "11"};
        ports_.ports[3] = {"3", "COM3", "SETS", "3", "9600", "0", "8"};
        ports_.ports[6] = {"6", "COM6", "PROD", "3", "9600", "0", "10"};
        ports_.attach(server_);
    }

    void aboRequests() {
        TcbABORhDateTime w;
        w.FormActivate();
        QCOMPARE(w.cbBloodType->currentIndex(), -1);
        fillAbo(w);
        w.btnPrintClick();
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        w.rgExpDateFmt->button(2)->setChecked(true);  // as DDMMYYYY
        w.btnPrintClick();
        w.rgExpDateFmt->button(1)->setChecked(true);  // as MMDDYYYY
        w.btnPrintClick();
        w.licensee->rgExpDateBarCode->button(1)->setChecked(true);
        w.rgExpDateFmt->button(0)->setChecked(true);
        w.btnPrintClick();
        QCOMPARE(ports_.sent.size(), size_t(4));
        QCOMPARE(ports_.sent[0], std::string("PCA,\"1\",\"16\",\"MAR\",\"05\",\"2025\",\"07\",\"09\",\"\",\"\",\"\","
                                             "\"Collected and processed by\",\"CITY BLOOD\",\"TOWN, ST 12345\","
                                             "\"01234567\",\"T\",\"1\""));
        QVERIFY(ports_.sent[1].rfind("LCA,", 0) == 0);
        QCOMPARE(fields(ports_.sent[1])[2], std::string("05"));
        QCOMPARE(fields(ports_.sent[1])[3], std::string("MAR"));
        QCOMPARE(fields(ports_.sent[2])[2], std::string("MAR"));
        QCOMPARE(fields(ports_.sent[2])[3], std::string("05"));
        QCOMPARE(fields(ports_.sent[3])[14], std::string("F"));
    }

    void aboMessages() {
        TcbABORhDateTime w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        fillAbo(w);
        w.licensee->edtLicenseeName->setText(QStringLiteral("STATE LICENSE"));
        w.btnPrintClick();
        QCOMPARE(ui_.boxes, QStringList{"The Licensee City, State and Zip Code must be entered"});
        QVERIFY(w.licensee->edtLicenseeAddress->hasFocus());
        QVERIFY(ports_.sent.empty());
        // The registration number keeps only a leading 0 or 1.
        ui_.boxes.clear();
        QLineEdit *reg = w.licensee->edtRegistrationNumber;
        reg->clear();
        reg->setFocus();
        QTest::keyClicks(reg, "2345678");
        QCOMPARE(reg->text(), QString());
        QCOMPARE(ui_.sounds, 7);
        QTest::keyClicks(reg, "0123456");
        w.licensee->edtProcessingMsg->setFocus();
        QCOMPARE(ui_.boxes, QStringList{"The number entered is invalid it must contain at least 8 digits."});
        QVERIFY(reg->hasFocus());
    }

    // The registration number of each demo facility, typed into the ABO/Rh
    // dialog, is taken whole: digits only, a first digit "0" or "1", 8 to 11
    // of them.
    void demoFacilitiesRegistrationNumbersAreTaken() {
        cv::test::DemoSite site;
        QVERIFY(site.start("codabarreg", "", false));
        QVERIFY(site.logIn());
        const TStringArray2D facilities = GetTableRows(u"Facility", {u"CollFacWrldCode"}, {u"00000"}, {0});
        QVERIFY(facilities.size() >= 6);
        TcbABORhDateTime w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QLineEdit *reg = w.licensee->edtRegistrationNumber;
        int numbers = 0;
        for (const TStringArray &row : facilities) {
            const QString number = QString::fromStdU16String(row.at(5));
            if (number.isEmpty()) continue;
            ++numbers;
            ui_.clear();
            reg->clear();
            reg->setFocus();
            QTest::keyClicks(reg, number);
            w.licensee->edtProcessingMsg->setFocus();
            QVERIFY2(ui_.boxes.isEmpty(), qPrintable(number + ": " + ui_.boxes.join('|')));
            QCOMPARE(ui_.sounds, 0);
            QCOMPARE(reg->text(), number);
        }
        QVERIFY(numbers >= 6);
        site.stop();
        server_.useFromClient();
    }

    void missingBloodTypesLeaveThePrinters() {
        gClientDir = u"/nonexistent-client";
        TcbABORhDateTime w;
        w.FormActivate();
        gClientDir = u"" CV_SOURCE_DIR "/client";
        QCOMPARE(ui_.boxes.size(), 1);
        QVERIFY2(ui_.boxes[0].contains("BloodType.txt"), qPrintable(ui_.boxes[0]));
        QCOMPARE(w.cbBloodType->count(), 0);
        QCOMPARE(w.cbPrinters->count(), 1);
    }

    void autologousRequestAndPattern() {
        TcbAutologous w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.cbPrinters->count(), 1);
        w.cbCDateFormat->lineEdit()->selectAll();
        QTest::keyClicks(w.cbCDateFormat->lineEdit(), "mm/dd/yyyy");
        QCOMPARE(w.cbCDateFormat->currentText(), QStringLiteral("MM/dd/yyyy"));
        QCOMPARE(w.edtColDate->text(), QStringLiteral("03/05/2025"));
        w.licensee->edtRegistrationNumber->setText(QStringLiteral("01234567"));
        choosePrinter(w);
        w.btnPrintClick();
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        QCOMPARE(ports_.sent.size(), size_t(1));
        std::vector<std::string> f = fields(ports_.sent[0]);
        QCOMPARE(std::vector<std::string>(f.begin() + 1, f.begin() + 6),
                 (std::vector<std::string>{"MAR", "5", "2025", "07", "09"}));
        QCOMPARE(f[8], std::string("03/05/2025"));
        // A pattern giving 16 characters: the message, and Print sends nothing.
        w.cbCDateFormat->setEditText(QStringLiteral("dd-MMM-yyyy yyyy"));
        QCOMPARE(w.edtColDate->text(), QStringLiteral("05-Mar-2025 2025"));
        QCOMPARE(ui_.boxes, QStringList{qs(std::u16string(codabar::kCollectionDateTooLong))});
        ui_.boxes.clear();
        w.btnPrintClick();
        QCOMPARE(ui_.boxes, QStringList{qs(std::u16string(codabar::kCollectionDateTooLong))});
        QCOMPARE(ports_.sent.size(), size_t(1));
        // A 15th character cannot be typed into the collection date.
        w.edtColDate->setText(QStringLiteral("12345678901234"));
        w.edtColDate->setFocus();
        w.edtColDate->end(false);
        QTest::keyClicks(w.edtColDate, "5");
        QCOMPARE(w.edtColDate->text(), QStringLiteral("12345678901234"));
    }

    void productRequestAndMessages() {
        TCBProduct w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.edtTitle->setText(QStringLiteral("RBC"));
        w.edtProductCode->setFocus();
        QTest::keyClicks(w.edtProductCode, "1234");
        w.edtTitle->setFocus();
        QCOMPARE(ui_.boxes, QStringList{"The number entered is invalid it must contain at least 5 digits."});
        QVERIFY(w.edtProductCode->hasFocus());
        QTest::keyClicks(w.edtProductCode, "5");
        QVERIFY(w.edtAttribute[0]->hasFocus());
        w.edtInformation[2]->setText(QStringLiteral("Store 1-6C"));
        choosePrinter(w);
        ui_.boxes.clear();
        w.btnPrintClick();
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        QCOMPARE(ports_.sent, (std::vector<std::string>{"PCP,\"6\",\"RBC\",\"\",\"\",\"\",\"12345\",\"\",\"\","
                                                        "\"Store 1-6C\",\"\",\"\",\"1\""}));
    }

    void donationRequestAndMessages() {
        TCBDonationID w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.cbFormatFile->count(), 1);
        w.edtBarCodeNumber->setFocus();
        QTest::keyClicks(w.edtBarCodeNumber, "123456");
        w.edtDonationNumber->setFocus();
        QCOMPARE(ui_.boxes, QStringList{"The number entered is invalid it must contain 7 digits."});
        QTest::keyClicks(w.edtBarCodeNumber, "7");
        QVERIFY(w.edtDonationNumber->hasFocus());
        choosePrinter(w);
        ui_.boxes.clear();
        w.edtDonationNumber->setText(QStringLiteral("W1234260001"));
        w.btnPrintClick();
        QCOMPARE(ui_.boxes, QStringList{"The Format must be selected"});
        ui_.boxes.clear();
        w.cbFormatFile->setCurrentIndex(0);
        w.edtDonationNumber->setText(QStringLiteral("W1234"));
        w.btnPrintClick();
        QCOMPARE(ui_.boxes, QStringList{qs(std::u16string(codabar::kDonationTooShort))});
        QVERIFY(w.edtDonationNumber->hasFocus());
        QVERIFY(ports_.sent.empty());
        ui_.boxes.clear();
        w.edtDonationNumber->setText(QStringLiteral("W1234260001"));
        w.btnPrintClick();
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        QCOMPARE(ports_.sent, (std::vector<std::string>{"PCD,\"3\",\"SET1\",\"1234567\",\"W1234260001\""}));
    }

    void emptyFormatFolder() {
        gDataPath = u"/nonexistent-data";
        TCBDonationID w;
        w.FormActivate();
        QCOMPARE(w.cbFormatFile->count(), 0);
        choosePrinter(w);
        w.edtBarCodeNumber->setText(QStringLiteral("1234567"));
        w.edtDonationNumber->setText(QStringLiteral("W1234260001"));
        w.btnPrintClick();
        QCOMPARE(ui_.boxes, QStringList{"The Format must be selected"});
    }

    void expirationRequestAndPatterns() {
        TCBExpirDateTime w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.edtBarCodedExpDate->text(), QStringLiteral("030525"));
        QCOMPARE(w.edtEyeReadExpDate->text(), QStringLiteral("05-Mar-2025"));
        choosePrinter(w);
        w.btnPrintClick();
        QCOMPARE(ports_.sent, (std::vector<std::string>{"PCE,\"2\",\"05-Mar-2025\",\"030525\",\"1\""}));
        // The time pattern as typed; the time before the date.
        w.cbTimeFormat->lineEdit()->selectAll();
        QTest::keyClicks(w.cbTimeFormat->lineEdit(), "hh:MM AM/PM");
        QCOMPARE(w.cbTimeFormat->currentText(), QStringLiteral("hh:mm AM/PM"));
        w.cbTimeFormat->setEditText(QStringLiteral("hh:nn"));
        w.dtpTime->setTime(QTime(14, 30));
        w.rbBefore->click();
        QCOMPARE(w.edtEyeReadExpDate->text(), QStringLiteral("14:30 05-Mar-2025"));
        w.chkBx4DigitYear->click();
        QCOMPARE(w.edtBarCodedExpDate->text(), QStringLiteral("03052025"));
        // An eye-readable text over 22 characters is refused at Print.
        w.cbDateFormat->setEditText(QStringLiteral("dddd, MMMM dd, yyyy"));
        w.btnPrintClick();
        QCOMPARE(ui_.boxes, QStringList{qs(std::u16string(codabar::kEyeReadableTooLong))});
        QCOMPARE(ports_.sent.size(), size_t(1));
        // Clear keeps the number of labels.
        w.edtNumberOfLabels->setText(QStringLiteral("3"));
        w.btnClearClick();
        QCOMPARE(w.edtNumberOfLabels->text(), QStringLiteral("3"));
        QVERIFY(w.rbNoShow->isChecked());
        QCOMPARE(w.edtEyeReadExpDate->text(), QStringLiteral("05-Mar-2025"));
    }

    void timeFormatHelp() {
        gFormatHelpTopic = u"uCBEExpirDateTimeTime";
        TformatHelp help;
        QCOMPARE(help.windowTitle(), QStringLiteral("Time Format Help"));
        QStringList lines = help.lblHelp->text().split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 13);
        QCOMPARE(lines[0], QStringLiteral("h\t=\tHour number no-leading 0"));
    }

    // The demo folder's Codabar ports print into the demo printer; the
    // Codabar symbols of the jobs read back as sent.
    void codabarLabelsPrintIntoTheDemoPrinter() {
        cv::test::DemoSite site;
        QVERIFY(site.start("codabar"));
        QVERIFY(site.logIn());
        {
            TcbABORhDateTime abo;
            abo.FormActivate();
            QCOMPARE(abo.cbPrinters->count(), 1);
            fillAbo(abo);
            abo.btnPrintClick();
            TCBExpirDateTime exp;
            exp.FormActivate();
            choosePrinter(exp);
            exp.btnPrintClick();
            TcbAutologous autologous;
            autologous.FormActivate();
            autologous.licensee->edtRegistrationNumber->setText(QStringLiteral("01234567"));
            choosePrinter(autologous);
            autologous.btnPrintClick();
            TCBProduct product;
            product.FormActivate();
            product.edtTitle->setText(QStringLiteral("RBC"));
            product.edtProductCode->setText(QStringLiteral("12345"));
            product.edtInformation[0]->setText(QStringLiteral("Store 1-6C"));
            choosePrinter(product);
            product.btnPrintClick();
            TCBDonationID donation;
            donation.FormActivate();
            donation.cbFormatFile->setCurrentIndex(donation.cbFormatFile->findText(QStringLiteral("SET1")));
            QCOMPARE(donation.cbFormatFile->currentText(), QStringLiteral("SET1"));
            donation.edtBarCodeNumber->setText(QStringLiteral("1234567"));
            donation.edtDonationNumber->setText(QStringLiteral("W1234260001"));
            choosePrinter(donation);
            donation.btnPrintClick();
        }
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        const std::filesystem::path dir = site.dir;
        std::vector<std::string> pca = cv::test::codabarFields(site.job(1));
        std::vector<std::string> pce = cv::test::codabarFields(site.job(2));
        QVERIFY(!site.job(5).empty());
        QVERIFY(!pca.empty());
        for (const std::string &data : pca)
            QCOMPARE(cv::test::codabarRoundTrip(dir, data), "Codabar:" + data);
        QCOMPARE(pce, std::vector<std::string>{"A030525C"});
        QCOMPARE(cv::test::codabarRoundTrip(dir, pce[0]), std::string("Codabar:A030525C"));
        if (std::filesystem::exists(cv::test::kNodeModules)) {
            cv::test::Command r = cv::test::renderZpl(site.jobPath(2), dir / "pce.png", 50.8, 25.4);
            QVERIFY2(r.status == 0, r.out.c_str());
        }
        site.stop();
        server_.useFromClient();
    }
};

QTEST_MAIN(CodabarDialogsTest)
#include "codabar_dialogs_qt.moc"
