// The additional label dialogs headless on a fixed clock (2025-03-05): the
// exact requests against a scripted print server and their messages, and
// the labels printed through a real cvprintserver into the demo printer.
#include <QtTest/QtTest>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "client/labels/tests/refused_on_leaving.h"
#include "client/labels/tests/rendered_symbols.h"
#include "client/labels/uCBDonationID.h"
#include "client/labels/uFormatFileLabel.h"
#include "client/labels/uIntendedRecInfo.h"
#include "client/labels/uMatchUnitIntendedRec.h"
#include "client/labels/uUnitIDSet.h"
#include "client/labels/uWalletID.h"
#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/session.h"
#include "testsupport/box_watch.h"
#include "testsupport/demo_site.h"
#include "testsupport/operator_input.h"
#include "testsupport/render_helpers.h"
#include "testsupport/scripted_ports.h"
#include "testsupport/test_dirs.h"
#include "testsupport/ui_capture.h"
#include "testsupport/wait.h"

using namespace cv::client;
using namespace cv::client::test;

namespace {

const QDateTime kNow(QDate(2025, 3, 5), QTime(7, 9));
// A set of two Codabar donation-number labels.
const char *const kCodabarSet = "50.8 76.2\n2\n0 0 1\n0 38.1 0\n";
// A custom label's template without a parameter block.
const char *const kCustomTemplate = "101.6 50.8\n~FB\n~RX4~RY4{%0}\n~PN1~FE\n";

void choosePrinter(TLabelPrintFrame &w) {
    w.cbPrinters->setCurrentIndex(0);
    w.cbPrintersChange();
}

void chooseFormat(TLabelPrintFrame &w, const char *name) {
    w.cbFormatFile->setCurrentIndex(w.cbFormatFile->findText(QString::fromLatin1(name)));
}

}  // namespace

class AdditionalDialogsTest : public QObject {
    Q_OBJECT

private:
    ScriptedServer server_;
    ScriptedPorts ports_;
    cv::client::test::UiCapture ui_;
    const cv::testing::TempDir temp_;  // its own: made by mkdtemp
    const std::string dataDir_ = temp_.path();

private slots:
    void initTestCase() {
        ui_.install();
        labelClock() = [] { return kNow; };
        // Each dialog reads every port (256 requests): answered whole, not in
        // pieces a pause apart, which cost over half a second a dialog and
        // many seconds on a busy machine.
        server_.pieces = 1;
        server_.pauseMs = 0;
        gClientDir = u"" CV_SOURCE_DIR "/client";
        std::filesystem::create_directories(dataDir_ + "/Format");
        std::ofstream(dataDir_ + "/Format/SET1.FMT") << kCodabarSet;
        std::ofstream(dataDir_ + "/Format/UNIT1.FMT") << "101.6 76.2\n2\n10 0 1 0\n10 26 1 5\n";
        std::ofstream(dataDir_ + "/Format/WB1.fmt") << "^XA\n# PARAMETER BEGIN\n#%2 = Hospital\n# %1=  Patient Name\n"
                                                       "#%10 Barcode\n#comment\n#parameter end\n^XZ\n";
        std::ofstream(dataDir_ + "/Format/CUST1.FMT") << kCustomTemplate;
    }
    void init() {
        ui_.clear();
        gMenuSet = std::u16string(127, u'0');
        gDataPath = fromWire(dataDir_);
        server_.useFromClient();
        ports_ = ScriptedPorts{};
        ports_.ports[2] = {"2", "COM2", "RECIPIENT", "3", "9600", "0", "4"};
        ports_.ports[4] = {"4", "COM4", "MATCH", "3", "9600", "0", "12"};
        ports_.ports[5] = {"5", "COM5", "SETS", "3", "9600", "0", "8"};
        ports_.ports[6] = {"6", "COM6", "WALLET", "3", "9600", "0", "7"};
        ports_.ports[7] = {"7", "COM7", "BANDS", "3", "9600", "0", "13"};
        ports_.attach(server_);
    }

    void intendedRecipientRequestAndMessages() {
        TintendedRecInfo w;
        w.FormActivate();
        QCOMPARE(w.cbBDateFormat->currentText(), QStringLiteral("MM/dd/yyyy"));
        w.edtPatient->setText(QStringLiteral("DOE"));
        w.edtIDNmbr->setText(QStringLiteral("123"));
        w.edtHospital->setText(QStringLiteral("GEN HOSP"));
        w.cbBDateFormat->setEditText(QStringLiteral("dd mmm yyyy"));
        QCOMPARE(w.cbBDateFormat->currentText(), QStringLiteral("dd MMM yyyy"));
        w.cbCDateFormat->setEditText(QStringLiteral("dd MMM yyyy"));
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        w.rgProductCode->button(2)->setChecked(true);
        w.rgIrradiated->button(0)->setChecked(true);
        w.rgBloodRelative->button(2)->setChecked(true);
        w.rgDonationType->button(3)->setChecked(true);
        w.btnPrintClick();
        QCOMPARE(ui_.boxes, QStringList{"A Printer must be selected"});
        ui_.boxes.clear();
        choosePrinter(w);
        w.btnPrintClick();
        QCOMPARE(ui_.boxes, QStringList{"Your label is printing"});
        QCOMPARE(ports_.sent, (std::vector<std::string>{"PIR,\"2\",\"DOE\",\"123\",\"GEN HOSP\",\"05 Mar 2025\","
                                                        "\"05 Mar 2025\",\"2\",\"T\",\"F\",\"\",\"2\",\"3\",\"1\""}));
        // Other Product goes with any product choice; three labels.
        ui_.boxes.clear();
        w.edtOtherProduct->setText(QStringLiteral("GRAN"));
        w.edtNumberOfLabels->setText(QStringLiteral("3"));
        w.btnPrintClick();
        QCOMPARE(ui_.boxes, QStringList{"Your labels are printing"});
        QVERIFY(ports_.sent[1].find("\"T\",\"F\",\"GRAN\",\"2\",\"3\",\"3\"") != std::string::npos);
        QCOMPARE(w.edtPatient->text(), QStringLiteral("DOE"));  // the entries stay
        // A long date is reported when chosen and refused at Print.
        ui_.boxes.clear();
        w.cbBDateFormat->setEditText(QStringLiteral("dd MMMM yyyy"));
        QCOMPARE(ui_.boxes,
                 QStringList{"The Birth Date can not be longer than 11 characters. Please select a different format."});
        ui_.boxes.clear();
        w.btnPrintClick();
        QCOMPARE(ui_.boxes,
                 QStringList{"The Birth Date can not be longer than 11 characters. Please select a different format."});
        QCOMPARE(ports_.sent.size(), size_t(2));
        // A quote typed into a date is refused too.
        ui_.boxes.clear();
        w.cbBDateFormat->setCurrentIndex(0);
        w.edtColDate->setText(QStringLiteral("5\"3"));
        w.btnPrintClick();
        QCOMPARE(ui_.boxes.size(), 1);
        QCOMPARE(ports_.sent.size(), size_t(2));
    }

    // The defaults of the choices not made: blood relative "Not Specified",
    // leukocytes not reduced, no other product, one label.
    void intendedRecipientDefaults() {
        TintendedRecInfo w;
        w.FormActivate();
        w.edtPatient->setText(QStringLiteral("DOE"));
        w.edtIDNmbr->setText(QStringLiteral("123"));
        w.edtHospital->setText(QStringLiteral("GEN HOSP"));
        w.cbBDateFormat->setEditText(QStringLiteral("dd MMM yyyy"));
        w.cbCDateFormat->setEditText(QStringLiteral("dd MMM yyyy"));
        w.rgProductCode->button(2)->setChecked(true);
        w.rgIrradiated->button(0)->setChecked(true);
        w.rgDonationType->button(3)->setChecked(true);
        choosePrinter(w);
        w.btnPrintClick();
        QCOMPARE(ports_.sent, (std::vector<std::string>{"PIR,\"2\",\"DOE\",\"123\",\"GEN HOSP\",\"05 Mar 2025\","
                                                        "\"05 Mar 2025\",\"2\",\"T\",\"F\",\"\",\"0\",\"3\",\"1\""}));
    }

    void unitIdSetRequests() {
        TunitIDSet w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w, cv::test::kGenerousWaitMs));
        QCOMPARE(w.edtCollectionYear->text(), QStringLiteral("25"));
        // The unit-ID set only: not the Codabar set, not the wristband template.
        QCOMPARE(w.cbFormatFile->count(), 1);
        QCOMPARE(w.cbFormatFile->itemText(0), QStringLiteral("UNIT1"));
        w.btnPrintClick();
        QCOMPARE(ui_.boxes, QStringList{"The Format must be selected"});
        ui_.boxes.clear();
        w.cbFormatFile->setCurrentIndex(0);
        w.edtFIN->setFocus();
        QTest::keyClicks(w.edtFIN, "w1234");
        QCOMPARE(w.edtFIN->text(), QStringLiteral("W1234"));
        QVERIFY(w.edtCollectionYear->hasFocus());
        w.edtCollectionYear->setText(QStringLiteral("26"));
        w.edtSerialNumber->setText(QStringLiteral("123456"));
        // Ticked before the serial number was left: computed from the edits.
        w.chkBoxCheckDigit->click();
        QCOMPARE(w.lblCheckDigit->text(), QStringLiteral("7"));
        choosePrinter(w);
        w.btnPrintClick();
        w.chkBoxCheckDigit->click();
        w.btnPrintClick();
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        QCOMPARE(ports_.sent, (std::vector<std::string>{"PUN,\"5\",\"UNIT1\",\"W1234\",\"26\",\"123456\",\"7\"",
                                                        "PUN,\"5\",\"UNIT1\",\"W1234\",\"26\",\"123456\",\"\""}));
        QVERIFY(w.edtFIN->hasFocus());
        // A short serial number not left is refused at Print; nothing stale is sent.
        w.chkBoxCheckDigit->click();
        w.edtSerialNumber->setText(QStringLiteral("12345"));
        w.btnPrintClick();
        QCOMPARE(ui_.boxes, QStringList{"The Serial Number entered is invalid. It must contain 6 digits."});
        QCOMPARE(ports_.sent.size(), size_t(2));
        ui_.boxes.clear();
        QVERIFY(w.edtSerialNumber->hasFocus());
        pressTab();
        QCOMPARE(w.lblCheckDigit->text(), QString());
        QCOMPARE(ui_.boxes, QStringList{"The Serial Number entered is invalid. It must contain 6 digits."});
    }

    void wristbandAndCustomData() {
        TpatientWB wb;
        wb.FormActivate();
        // The templates, no set file: CUST1, WB1.
        QCOMPARE(wb.cbFormatFile->count(), 2);
        wb.sgWristbandData->item(0, 1)->setText(QStringLiteral("A"));
        wb.sgWristbandData->item(2, 1)->setText(QStringLiteral("C"));
        wb.cbFormatFile->setCurrentIndex(wb.cbFormatFile->findText(QStringLiteral("WB1")));
        QCOMPARE(wb.sgWristbandData->item(0, 0)->text(), QStringLiteral("Patient Name"));
        QCOMPARE(wb.sgWristbandData->item(1, 0)->text(), QStringLiteral("Hospital"));
        QCOMPARE(wb.sgWristbandData->item(2, 0)->text(), QStringLiteral("Barcode"));
        QCOMPARE(wb.sgWristbandData->item(0, 1)->text(), QStringLiteral("A"));  // typed values stay
        choosePrinter(wb);
        wb.btnPrintClick();
        QCOMPARE(ui_.boxes, QStringList{"Your label is printing"});
        QCOMPARE(ports_.sent, (std::vector<std::string>{"PWB,\"7\",\"WB1\",\"A||C|||||\""}));
        ui_.boxes.clear();
        wb.sgWristbandData->item(4, 1)->setText(QStringLiteral("x|y"));
        wb.btnPrintClick();
        QCOMPARE(ui_.boxes.size(), 1);
        QVERIFY(ui_.boxes[0].contains(QStringLiteral("row 5 ")));
        QCOMPARE(ports_.sent.size(), size_t(1));

        ui_.boxes.clear();
        TcustomLabel custom;
        custom.FormActivate();
        custom.cbFormatFile->setCurrentIndex(custom.cbFormatFile->findText(QStringLiteral("CUST1")));
        QCOMPARE(custom.sgWristbandData->item(0, 0)->text(), QString());  // no parameter block
        custom.sgWristbandData->item(0, 1)->setText(QStringLiteral("X"));
        choosePrinter(custom);
        custom.btnPrintClick();
        QCOMPARE(ports_.sent[1], "PWB,\"7\",\"CUST1\",\"X" + std::string(99, '|') + "\"");
        // The file is read under the name the listing found, below Format only.
        ui_.boxes.clear();
        std::filesystem::remove(dataDir_ + "/Format/CUST1.FMT");
        custom.cbFormatFile->setCurrentIndex(-1);
        custom.cbFormatFile->setCurrentIndex(custom.cbFormatFile->findText(QStringLiteral("CUST1")));
        QCOMPARE(ui_.boxes.size(), 1);
        std::ofstream(dataDir_ + "/Format/CUST1.FMT") << kCustomTemplate;
    }

    // A member of the operators' group leaves a sparse file of many GB in
    // "Format".  Every window that lists format files opens at once, leaves
    // it out unread and names it, larger than any format file; a listed
    // file swapped for such a one is named so when it is chosen.
    void aFormatFileTooLargeIsNamedUnread() {
        const std::string big = dataDir_ + "/Format/BIG.FMT";
        {
            std::ofstream made(big);
        }
        std::filesystem::resize_file(big, std::uintmax_t(6) << 30);  // 6 GB, none of it on disk
        const std::shared_ptr<void> removed(nullptr, [&big](void *) { std::filesystem::remove(big); });
        const struct {
            const char *what;
            std::function<std::unique_ptr<TLabelPrintFrame>()> open;
        } windows[] = {
            {"Unit ID Set", [] { return std::make_unique<TunitIDSet>(); }},
            {"Codabar Donation ID Set", [] { return std::make_unique<TCBDonationID>(); }},
            {"Patient Wristband", [] { return std::make_unique<TpatientWB>(); }},
            {"Custom Label", [] { return std::make_unique<TcustomLabel>(); }},
        };
        for (const auto &w : windows) {
            ui_.clear();
            const std::unique_ptr<TLabelPrintFrame> window = w.open();
            window->FormActivate();
            QVERIFY2(window->cbFormatFile->count() > 0, w.what);
            QCOMPARE(window->cbFormatFile->findText(QStringLiteral("BIG")), -1);
            QCOMPARE(ui_.boxes,
                     QStringList{QStringLiteral("The format file BIG.FMT can not be read: is larger than 4194304 bytes")});
        }
        ui_.clear();
        TpatientWB wb;
        wb.FormActivate();
        ui_.clear();
        const std::string wb1 = dataDir_ + "/Format/WB1.fmt", kept = wb1 + ".kept";
        std::filesystem::rename(wb1, kept);
        std::filesystem::rename(big, wb1);
        chooseFormat(wb, "WB1");
        std::filesystem::rename(wb1, big);
        std::filesystem::rename(kept, wb1);
        QCOMPARE(ui_.boxes,
                 QStringList{QStringLiteral("The format file WB1.fmt can not be read: is larger than 4194304 bytes")});
        QCOMPARE(wb.sgWristbandData->item(0, 0)->text(), QString());
    }

    void walletCard() {
        TWalletID w;
        w.FormActivate();
        w.edits[0]->setText(QStringLiteral("DONOR CARD"));
        w.edits[10]->setText(QStringLiteral("JANE"));
        w.cbDonorBloodType->setEditText(QStringLiteral("o pos"));
        choosePrinter(w);
        w.btnPrintClick();
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        QCOMPARE(ports_.sent, (std::vector<std::string>{"PWC,\"6\",\"DONOR CARD\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
                                                        "\"\",\"\",\"JANE\",\"\",\"\",\"\",\"\",\"\",\"2\",\"1\""}));
        // Clear keeps the printer and leaves no blood type: refused until
        // one is chosen, "N/A" sending none.
        w.btnClear->click();
        QCOMPARE(w.cbPrinters->currentIndex(), 0);
        QCOMPARE(w.edits[0]->text(), QString());
        w.btnPrintClick();
        QCOMPARE(ui_.boxes, QStringList{qs(additional::kBloodTypeMissing)});
        QCOMPARE(ports_.sent.size(), size_t(1));
        ui_.boxes.clear();
        w.cbDonorBloodType->setCurrentIndex(w.cbDonorBloodType->findText(QStringLiteral("N/A")));
        w.btnPrintClick();
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        std::string empty = "PWC,\"6\"";
        for (int i = 0; i < 17; ++i) empty += ",\"\"";  // sixteen texts and the blood type
        QCOMPARE(ports_.sent[1], empty + ",\"1\"");
    }

    // "Number of Cards" 0, typed with the keys: refused naming the range
    // and the caption, the focus back in the count with the 0 selected, and
    // nothing sent; typed over with Delete, the empty count prints one card.
    void aCardCountOfZeroIsRefused() {
        TWalletID w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w, cv::test::kGenerousWaitMs));
        typeInto(w.edits[10], QStringLiteral("JANE"));
        chooseItem(w.cbDonorBloodType, QStringLiteral("O Pos"));
        chooseItem(w.cbPrinters, 0);
        typeInto(w.edtNumberOfLabels, QStringLiteral("0"));
        click(w.btnPrint);
        QCOMPARE(ui_.boxes, QStringList{"The Number of Cards must be from 1 to 9999. Type a number in that range, or "
                                        "leave it empty to print one."});
        QCOMPARE(ui_.sounds, 1);
        QVERIFY(w.edtNumberOfLabels->hasFocus());
        QCOMPARE(w.edtNumberOfLabels->selectedText(), QStringLiteral("0"));
        QVERIFY(ports_.sent.empty());
        ui_.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        click(w.btnPrint);
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        QCOMPARE(ports_.sent.size(), size_t(1));
        QVERIFY2(ports_.sent[0].ends_with(",\"2\",\"1\""), ports_.sent[0].c_str());
    }

    // While the card's request is out (the server holds its reply), Print is
    // disabled and says so and the busy cursor shows; the window paints
    // meanwhile.  After the reply all is as before and the request carries
    // the fields as they were at Print.
    void aPrintShowsItIsOnItsWay() {
        // Shared with the server's thread, which may still hold the reply
        // when a failed check ends the test; released then too.
        auto release = std::make_shared<std::atomic<bool>>(false);
        auto arrived = std::make_shared<std::atomic<bool>>(false);
        struct ReleaseAtEnd {
            std::shared_ptr<std::atomic<bool>> release;
            ~ReleaseAtEnd() { *release = true; }
        } releaseAtEnd{release};
        server_.setHandler([this, release, arrived](const ScriptedServer::Request &q) {
            if (q.text.starts_with("PWC")) {
                *arrived = true;
                cv::test::waitUntil([&] { return release->load(); });
            }
            return ports_.answer(q.text);
        });
        TWalletID w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w, cv::test::kGenerousWaitMs));
        typeInto(w.edits[10], QStringLiteral("JANE"));
        chooseItem(w.cbPrinters, 0);
        chooseItem(w.cbDonorBloodType, QStringLiteral("O Pos"));
        PrintButtonSeen during;
        WhenReady whilePrinting(
            [&] { return arrived->load(); },
            [&] {
                during = PrintButtonSeen::of(w.btnPrint);
                *release = true;
            },
            QStringLiteral("the card's request at the server"));
        click(w.btnPrint);
        QVERIFY2(whilePrinting.acted(), qPrintable(whilePrinting.failure()));
        QVERIFY(!during.enabled);
        QCOMPARE(during.caption, kPrintingCaption);
        QVERIFY(during.busyCursor);
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        QVERIFY(w.btnPrint->isEnabled());
        QCOMPARE(w.btnPrint->text(), kPrintCaption);
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(ports_.sent, (std::vector<std::string>{"PWC,\"6\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
                                                        "\"\",\"\",\"JANE\",\"\",\"\",\"\",\"\",\"\",\"2\",\"1\""}));
    }

    // The demo folder's format files: the Codabar set "SET1", the unit-ID
    // set "UNIT1" and the wristband template "WB1".  Each set dialog offers
    // the files of its own kind of set, and every file it offers prints a
    // set of labels with their fields, all chosen and typed with the keys.
    // A file changed on the server after the list was read, into one that
    // lays out no field, is refused there with the library's message, and no
    // blank label is printed.
    void everyFormatASetDialogOffersPrintsItsLabels() {
        cv::test::DemoSite site;
        QVERIFY(site.start("sets"));
        QVERIFY(site.logIn());
        const auto offered = [](const TLabelPrintFrame &w) {
            QStringList names;
            for (int i = 0; i < w.cbFormatFile->count(); ++i) names << w.cbFormatFile->itemText(i);
            return names;
        };
        // Every text of the printer's job n.
        const auto texts = [&site](int n) {
            QStringList out;
            for (const cv::test::ZplField &f : cv::test::zplFields(site.job(n)))
                if (!f.barCode) out << QString::fromStdString(f.data);
            return out;
        };
        int jobs = 0;
        // The format chosen and the donation number typed with the keys, a
        // printer chosen, Print clicked.
        const auto printSet = [](TLabelPrintFrame &w, const QString &format,
                                 const std::vector<std::pair<QLineEdit *, QString>> &typed) {
            chooseItem(w.cbFormatFile, format);
            for (const auto &[field, text] : typed) typeInto(field, text);
            chooseItem(w.cbPrinters, 0);
            click(w.btnPrint);
        };
        {
            TunitIDSet unit;
            unit.show();
            QVERIFY(QTest::qWaitForWindowActive(&unit, cv::test::kGenerousWaitMs));
            QCOMPARE(offered(unit), QStringList{"UNIT1"});
            printSet(unit, QStringLiteral("UNIT1"),
                     {{unit.edtFIN, QStringLiteral("W1234")},
                      {unit.edtCollectionYear, QStringLiteral("26")},
                      {unit.edtSerialNumber, QStringLiteral("123456")}});
            QVERIFY2(ui_.boxes.isEmpty(), qPrintable("UNIT1: " + ui_.boxes.join('|')));
            const QStringList printed = texts(++jobs);
            QVERIFY2(printed.contains(QStringLiteral("W1234 26 123456")), qPrintable(printed.join('|')));
            QCOMPARE(code128Read(site, jobs, "unit", 101.6, 76.2),
                     (std::vector<std::string>{"=W12342612345600", "=W12342612345605"}));

            // The server's UNIT1 becomes the Codabar set while the dialog
            // still lists it.
            const std::string unitFile = site.dir + "/Format/UNIT1.FMT", kept = unitFile + ".kept";
            std::filesystem::rename(unitFile, kept);
            std::filesystem::copy_file(site.dir + "/Format/SET1.FMT", unitFile);
            click(unit.btnPrint);
            QCOMPARE(ui_.boxes.size(), 1);
            QVERIFY2(ui_.boxes[0].contains(QStringLiteral("Empty label: no field to print")), qPrintable(ui_.boxes[0]));
            ui_.clear();
            std::filesystem::rename(kept, unitFile);
        }
        {
            TCBDonationID codabar;
            codabar.show();
            QVERIFY(QTest::qWaitForWindowActive(&codabar, cv::test::kGenerousWaitMs));
            QCOMPARE(offered(codabar), QStringList{"SET1"});
            printSet(codabar, QStringLiteral("SET1"),
                     {{codabar.edtBarCodeNumber, QStringLiteral("1234567")},
                      {codabar.edtDonationNumber, QStringLiteral("W1234260001")}});
            QVERIFY2(ui_.boxes.isEmpty(), qPrintable("SET1: " + ui_.boxes.join('|')));
            // The set printed here is the next job: the refused one above
            // printed nothing.
            QCOMPARE(texts(++jobs), (QStringList{"W1234260001", "W1234260001"}));
        }
        site.stop();
        server_.useFromClient();
    }

    void matchUnit() {
        TmatchUnitIntendedRec w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w, cv::test::kGenerousWaitMs));
        choosePrinter(w);
        w.btnPrintClick();
        QCOMPARE(ports_.sent, (std::vector<std::string>{
                                  "MUR,\"4\",\"\",\"\",\"\",\"\",\"\",\"3\",\"5\",\"2025\",\"\",\"\",\"\""}));
        struct Case {
            QString din;
            bool refused;
        } cases[] = {{"W12342612345", true},
                     {"WA23426123456", true},
                     {"W123426123456", true},
                     {"W12342612345600X", false}};
        for (const Case &c : cases) {
            ui_.boxes.clear();
            typeInto(w.edtDIN, c.din);
            pressTab();
            QCOMPARE(ui_.boxes.size(), c.refused ? 1 : 0);
        }
        QCOMPARE(ui_.boxes, QStringList{});
        w.edtDIN->setText(QStringLiteral("W123426123456"));
        ui_.boxes.clear();
        w.btnPrintClick();
        QCOMPARE(ui_.boxes, QStringList{"The Donation Identification Number must contain 15 or 16 characters."});
        w.edtDIN->setText(QStringLiteral("W12342612345600X"));
        for (const char *code : {"E0001A0a", "e0001A00"}) {
            ui_.boxes.clear();
            typeInto(w.edtProductCode, QString::fromLatin1(code));
            pressTab();
            QCOMPARE(ui_.boxes.size(), code[0] == 'e' ? 1 : 0);
        }
        QCOMPARE(w.edtPatientName->maxLength(), 36);
        w.btnClear->click();
        QCOMPARE(w.edtDIN->text(), QString());
        QCOMPARE(w.cbPrinters->currentIndex(), -1);
    }

    // Every check made on leaving a field is made on each leaving (with its
    // sound where it has one) and again at Print, before anything is sent.
    void refusedOnEveryLeavingAndAtPrint_data() {
        refusedTextColumns();
        // On leaving as at Print, the box names the field.
        const QString quote = "The double quote (\") is a reserved character and is not permitted in the %1.";
        QTest::newRow("unit FIN of 3") << "unit" << "edtFIN" << "W12" << "W1234" << qs(additional::kFinShort)
                                       << qs(additional::kFinShort) << 0;
        QTest::newRow("unit year of 1") << "unit" << "edtCollectionYear" << "2" << "26" << qs(additional::kYearShort)
                                        << qs(additional::kYearShort) << 0;
        QTest::newRow("unit serial of 5") << "unit" << "edtSerialNumber" << "12345" << "123456"
                                          << qs(additional::kSerialShort) << qs(additional::kSerialShort) << 0;
        QTest::newRow("match DIN of 13")
            << "match" << "edtDIN" << "W123426123456" << "W12342612345600X" << qs(additional::kDinShort)
            << qs(additional::kDinShort) << 1;
        QTest::newRow("match DIN letter") << "match" << "edtDIN" << "WA23426123456" << "W123426123456007"
                                          << "WA23426123456 is not a valid Donation Identification Number."
                                          << "WA23426123456 is not a valid Donation Identification Number." << 1;
        QTest::newRow("match product code") << "match" << "edtProductCode" << "e0001A00" << "E0001A00"
                                            << "e0001A00 is not a valid Product Code."
                                            << "e0001A00 is not a valid Product Code." << 1;
        QTest::newRow("recipient quote")
            << "recipient" << "edtPatient" << "DOE \"J\"" << "DOE J" << quote.arg("Patient Name")
            << quote.arg("Patient Name") << 0;
        QTest::newRow("wallet quote")
            << "wallet" << "edtDonorID" << "D\"1" << "D1" << quote.arg("Donor ID Number")
            << quote.arg("Donor ID Number") << 0;
        const QString tilde = "The tilde (~) is a reserved character and is not permitted in the %1.";
        QTest::newRow("recipient tilde")
            << "recipient" << "edtPatient" << "DOE ~J" << "DOE J" << tilde.arg("Patient Name")
            << tilde.arg("Patient Name") << 0;
        QTest::newRow("wallet tilde")
            << "wallet" << "edtDonorID" << "D~1" << "D1" << tilde.arg("Donor ID Number")
            << tilde.arg("Donor ID Number") << 0;
    }
    void refusedOnEveryLeavingAndAtPrint() {
        QFETCH(QString, dialog);
        std::unique_ptr<TLabelPrintFrame> w;
        if (dialog == "unit") w = std::make_unique<TunitIDSet>();
        if (dialog == "match") w = std::make_unique<TmatchUnitIntendedRec>();
        if (dialog == "recipient") w = std::make_unique<TintendedRecInfo>();
        if (dialog == "wallet") w = std::make_unique<TWalletID>();
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get(), cv::test::kGenerousWaitMs));
        if (auto *unit = dynamic_cast<TunitIDSet *>(w.get())) {
            chooseItem(unit->cbFormatFile, QStringLiteral("UNIT1"));
            typeInto(unit->edtFIN, QStringLiteral("W1234"));
            typeInto(unit->edtCollectionYear, QStringLiteral("26"));
            typeInto(unit->edtSerialNumber, QStringLiteral("123456"));
        }
        // The card opens with no blood type; the refusals here are the field's.
        if (auto *wallet = dynamic_cast<TWalletID *>(w.get()))
            chooseItem(wallet->cbDonorBloodType, QStringLiteral("O Pos"));
        chooseItem(w->cbPrinters, 0);
        cv::client::test::refusedOnEveryLeavingAndAtPrint(*w, ui_, ports_);
    }

    // The demo folder's ports, unit ID set file and wristband template: each
    // dialog prints into the demo printer; the bar codes of the unit ID set,
    // the wristband, the wallet card and the match unit label read back from
    // renders of their jobs.
    void additionalLabelsPrintIntoTheDemoPrinter() {
        QVERIFY(std::filesystem::exists(cv::test::kNodeModules / "zpl-renderer-js" / "package.json"));
        cv::test::DemoSite site;
        QVERIFY(site.start("additional"));
        QVERIFY(site.logIn());
        {
            TunitIDSet unit;
            unit.FormActivate();
            chooseFormat(unit, "UNIT1");
            unit.edtFIN->setText(QStringLiteral("W1234"));
            unit.edtCollectionYear->setText(QStringLiteral("26"));
            unit.edtSerialNumber->setText(QStringLiteral("123456"));
            unit.chkBoxCheckDigit->click();
            choosePrinter(unit);
            unit.btnPrintClick();

            TpatientWB band;
            band.FormActivate();
            chooseFormat(band, "WB1");
            QCOMPARE(band.sgWristbandData->item(1, 0)->text(), QStringLiteral("Patient ID"));
            const char *values[] = {"DOE, JANE", "MRN12345", "05 Mar 1970", "GENERAL HOSPITAL"};
            for (int row = 0; row < 4; ++row) band.sgWristbandData->item(row, 1)->setText(values[row]);
            choosePrinter(band);
            band.btnPrintClick();

            TcustomLabel custom;
            custom.FormActivate();
            chooseFormat(custom, "WB1");
            custom.sgWristbandData->item(0, 1)->setText(QStringLiteral("CUSTOM TEXT"));
            custom.sgWristbandData->item(1, 1)->setText(QStringLiteral("C-777"));
            choosePrinter(custom);
            custom.btnPrintClick();

            TWalletID wallet;
            wallet.FormActivate();
            wallet.edits[0]->setText(QStringLiteral("DONOR CARD"));
            wallet.edits[10]->setText(QStringLiteral("JANE DONOR"));
            wallet.edits[15]->setText(QStringLiteral("D12345"));
            wallet.cbDonorBloodType->setEditText(QStringLiteral("o pos"));
            choosePrinter(wallet);
            wallet.btnPrintClick();

            TmatchUnitIntendedRec match;
            match.FormActivate();
            match.edtDIN->setText(QStringLiteral("W123426123456007"));
            match.edtProductCode->setText(QStringLiteral("E0001V00"));
            match.edtPatientName->setText(QStringLiteral("MATCH PATIENT"));
            match.edtPatientID->setText(QStringLiteral("MRN777"));
            choosePrinter(match);
            match.btnPrintClick();

            TintendedRecInfo recipient;
            recipient.FormActivate();
            recipient.edtPatient->setText(QStringLiteral("RECIPIENT DOE"));
            choosePrinter(recipient);
            recipient.btnPrintClick();
        }
        QCOMPARE(ui_.boxes,
                 (QStringList{"Your label is printing", "Your label is printing", "Your label is printing"}));
        const std::vector<std::pair<int, std::string>> texts = {
            {3, "CUSTOM TEXT"}, {4, "JANE DONOR"}, {5, "MATCH PATIENT"}, {6, "RECIPIENT DOE"}};
        for (const auto &[job, text] : texts)
            QVERIFY2(site.job(job).find(text) != std::string::npos, (text + " in " + site.job(job)).c_str());
        // The set's two bar-coded labels: the number with flags 00 and 05.
        QCOMPARE(code128Read(site, 1, "unit", 101.6, 76.2),
                 (std::vector<std::string>{"=W12342612345600", "=W12342612345605"}));
        QCOMPARE(code128Read(site, 2, "band", 150, 25.4), std::vector<std::string>{"MRN12345"});
        // The card's donor ID and the code of "o pos" (O POS).
        QCOMPARE(code128Read(site, 4, "card", 85.8, 54.0), (std::vector<std::string>{"&;D12345", "=%5100"}));
        // The match label's patient ID, birth date (the dialog's today),
        // product code and donation number.
        QCOMPARE(code128Read(site, 5, "match", 101.6, 63.5),
                 (std::vector<std::string>{"&#0706MRN777", "=#0720250305", "=<E0001V00", "=W12342612345600"}));
        site.stop();
        server_.useFromClient();
    }

    // The wristband's and the custom label's values typed with the keys
    // alone, on the demo with the shipped template WB1 (four named rows, in
    // a grid of 8 and of 100): Tab goes from a value to the next row's and,
    // past the template's last row, on to Print, Clear, Exit and round the
    // window's controls in the order it shows them, the template's list
    // above the grid, back into the grid's first value.  A value typed
    // below the template's rows is still reached; Shift+Tab from Print
    // comes back to the last row in use.  Print's label carries what was
    // typed.
    void aGridsValuesAreTypedRowByRowAndTabLeavesIt() {
        cv::test::DemoSite site;
        QVERIFY(site.start("grid"));
        QVERIFY(site.logIn());
        const struct {
            const char *what;
            std::function<std::unique_ptr<TFormatFileLabel>()> open;
        } cases[] = {
            {"wristband", [] { return std::make_unique<TpatientWB>(); }},
            {"custom label", [] { return std::make_unique<TcustomLabel>(); }},
        };
        constexpr int kTemplateRows = 4;  // WB1's named values
        auto focus = [] { return QApplication::focusWidget(); };
        auto key = [&](int k, Qt::KeyboardModifiers modifiers = {}) {
            QTest::keyClick(focus(), static_cast<Qt::Key>(k), modifiers);
        };
        // Each key to whatever has the focus then, as a keyboard's: the
        // first opens the cell's editor, the others go into it.
        auto type = [&](const char *text) {
            for (const char *c = text; *c; ++c) QTest::keyClick(focus(), *c);
        };
        int job = 0;
        for (const auto &c : cases) {
            std::unique_ptr<TFormatFileLabel> w = c.open();
            w->show();
            QVERIFY(QTest::qWaitForWindowActive(w.get(), cv::test::kGenerousWaitMs));
            cv::client::test::chooseItem(w->cbFormatFile, QStringLiteral("WB1"));
            cv::client::test::chooseItem(w->cbPrinters, 0);
            QTableWidget *grid = w->sgWristbandData;
            QCOMPARE(grid->item(kTemplateRows - 1, 0)->text(), QStringLiteral("Hospital"));
            QCOMPARE(grid->item(kTemplateRows, 0)->text(), QString());
            auto inGrid = [&] { return focus() == grid || grid->isAncestorOf(focus()); };
            cv::client::test::clickCell(grid, 0, 1);
            type("DOE JANE");
            key(Qt::Key_Tab);
            type("MRN12345");
            int tabs = 0;
            while (inGrid() && tabs <= grid->rowCount()) {
                key(Qt::Key_Tab);
                ++tabs;
            }
            // One for each of the template's rows left, one out of the grid.
            QCOMPARE(tabs, kTemplateRows - 1);
            QVERIFY2(focus() == w->btnPrint, c.what);
            QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("DOE JANE"));
            QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("MRN12345"));
            for (int row = 2; row < grid->rowCount(); ++row) QCOMPARE(grid->item(row, 1)->text(), QString());
            key(Qt::Key_Backtab, Qt::ShiftModifier);
            QVERIFY2(inGrid(), c.what);
            QCOMPARE(grid->currentIndex(), grid->model()->index(kTemplateRows - 1, 1));
            key(Qt::Key_Tab);
            QCOMPARE(focus(), static_cast<QWidget *>(w->btnPrint));
            // Round the window from Print, every control once, in the order
            // the window shows them.
            QList<QWidget *> expected;
            for (QWidget *control : std::initializer_list<QWidget *>{
                     w->btnClear, w->btnExit, w->cbPrinters, w->btnPrinterSetUp, w->edtXOffset, w->edtYOffset,
                     w->btnSetXYOffest, w->cbFormatFile})
                if (control->isVisible()) expected << control;
            QList<QWidget *> walked;
            for (int i = 0; i < expected.size(); ++i) {
                key(Qt::Key_Tab);
                walked << focus();
            }
            QCOMPARE(walked, expected);
            key(Qt::Key_Tab);
            QVERIFY2(inGrid(), c.what);
            QCOMPARE(grid->currentIndex(), grid->model()->index(0, 1));
            // A value typed below the template's rows is in use too.
            QVERIFY(cv::client::test::typeIntoCell(grid, kTemplateRows + 2, 1, QStringLiteral("WARD 7")));
            key(Qt::Key_Tab);
            QCOMPARE(focus(), static_cast<QWidget *>(w->btnPrint));
            key(Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(grid->currentIndex(), grid->model()->index(kTemplateRows + 2, 1));
            QVERIFY(cv::client::test::typeIntoCell(grid, kTemplateRows + 2, 1, QString()));
            key(Qt::Key_Tab);
            QCOMPARE(focus(), static_cast<QWidget *>(w->btnPrint));
            key(Qt::Key_Space);
            QCOMPARE(ui_.boxes, QStringList{"Your label is printing"});
            ui_.boxes.clear();
            const std::string printed = site.job(++job);
            for (const char *typed : {"DOE JANE", "MRN12345"})
                QVERIFY2(printed.find(typed) != std::string::npos, (std::string(c.what) + ": " + printed).c_str());
        }
        site.stop();
        server_.useFromClient();
    }

    // A tilde typed into a row of the shipped wristband template's grid, in
    // the wristband and the custom label windows, is refused at Print with
    // the row named by its description (as every other print field names
    // itself), or by its number where the template gives it none; nothing
    // is printed.
    void aTildeInTheGridNamesItsRow() {
        cv::test::DemoSite site;
        QVERIFY(site.start("tilde"));
        QVERIFY(site.logIn());
        const QString tilde = QStringLiteral("The tilde (~) is a reserved character and is not permitted in the %1.");
        const struct {
            int row;
            const char *named;
        } rows[] = {{0, "Patient Name"}, {1, "Patient ID"}, {2, "Birth Date"}, {3, "Hospital"}, {4, "Row 5"}};
        const struct {
            const char *what;
            std::function<std::unique_ptr<TFormatFileLabel>()> open;
        } windows[] = {
            {"wristband", [] { return std::make_unique<TpatientWB>(); }},
            {"custom label", [] { return std::make_unique<TcustomLabel>(); }},
        };
        for (const auto &window : windows) {
            std::unique_ptr<TFormatFileLabel> w = window.open();
            w->show();
            QVERIFY(QTest::qWaitForWindowActive(w.get(), cv::test::kGenerousWaitMs));
            chooseItem(w->cbFormatFile, QStringLiteral("WB1"));
            chooseItem(w->cbPrinters, 0);
            QTableWidget *grid = w->sgWristbandData;
            for (const auto &r : rows) {
                const QString at = QStringLiteral("%1, %2").arg(window.what, r.named);
                QVERIFY2(typeIntoCell(grid, r.row, 1, QStringLiteral("A~B")), qPrintable(at));
                ui_.boxes.clear();
                click(w->btnPrint);
                QCOMPARE(ui_.boxes, QStringList{tilde.arg(QString::fromLatin1(r.named))});
                QVERIFY2(typeIntoCell(grid, r.row, 1, QString()), qPrintable(at));
                QCOMPARE(grid->item(r.row, 1)->text(), QString());
            }
        }
        QCOMPARE(site.jobsPrinted(), 0);
        site.stop();
        server_.useFromClient();
    }
};

QTEST_MAIN(AdditionalDialogsTest)
#include "additional_dialogs_qt.moc"
