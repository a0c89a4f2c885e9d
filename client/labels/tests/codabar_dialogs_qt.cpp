// The Codabar label dialogs headless on a fixed clock (2025-03-05 07:09):
// the exact requests against a scripted print server, their messages, the
// patterns and the help, and labels printed through a real cvprintserver
// into the demo printer.
#include <QtTest/QtTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "client/labels/register_label_dialogs.h"
#include "client/labels/tests/filled_codabar_dialog.h"
#include "client/labels/tests/refused_on_leaving.h"
#include "client/labels/tests/rendered_symbols.h"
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
#include "testsupport/operator_input.h"
#include "testsupport/render_helpers.h"
#include "testsupport/scripted_ports.h"
#include "testsupport/test_dirs.h"
#include "testsupport/ui_capture.h"
#include "testsupport/wait.h"

using namespace cv::client;
using namespace cv::client::test;

namespace {

// The fixed clock that initTestCase installs as labelClock; every expected date and time text
// below comes from it, such as "030525" and "05-Mar-2025" at the expiration dialog's opening, and
// the "07","09" hour and minute fields of the requests.
const QDateTime kNow(QDate(2025, 3, 5), QTime(7, 9));

// Sets the printer combo, then runs the dialog's own change handler directly, so the choice takes
// effect even for dialogs activated with FormActivate and never shown, and the printer check at
// Print passes.
void choosePrinter(TLabelPrintFrame &w, int index = 0) {
    w.cbPrinters->setCurrentIndex(index);
    w.cbPrintersChange();
}

// Fills only what the ABO/Rh check needs to pass: blood type, facility name and city line,
// registration number and printer. The processing message stays at the dialog's default, which
// appears in the request as "Collected and processed by"; the licensee name, address and licence
// number stay empty.
void fillAbo(TcbABORhDateTime &w) {
    // findText gives -1 when "A" is not among the loaded blood types, which would leave none
    // chosen, so this depends on the BloodType.txt read from gClientDir.
    w.cbBloodType->setCurrentIndex(w.cbBloodType->findText(QStringLiteral("A")));
    w.licensee->edtFacilityName->setText(QStringLiteral("CITY BLOOD"));
    w.licensee->edtFacilityAddress->setText(QStringLiteral("TOWN, ST 12345"));
    w.licensee->edtRegistrationNumber->setText(QStringLiteral("01234567"));
    choosePrinter(w);
}

// The quoted fields of a request text.
std::vector<std::string> fields(const std::string &request) {
    // Each pair of double quotes delimits one field; anything outside the quotes, such as the
    // leading "PCE," and the separating commas, is skipped, so PCE,"2","05-Mar-2025" gives
    // {"2","05-Mar-2025"} and "" gives an empty string.
    std::vector<std::string> out;
    for (size_t at = request.find('"'); at != std::string::npos;) {
        size_t end = request.find('"', at + 1);
        out.push_back(request.substr(at + 1, end - at - 1));
        // The search resumes after the closing quote, so the next opening quote starts the next
        // field.
        at = request.find('"', end + 1);
    }
    return out;
}

}  // namespace

// QtTest runs initTestCase once, then each test slot in declaration order with init before it; the
// data slot feeds its namesake one row at a time.
class CodabarDialogsTest : public QObject {
    Q_OBJECT

private:
    // The scripted print server the dialogs talk to, except while a DemoSite test has its real
    // server running.
    ScriptedServer server_;
    // Answers the dialogs' port reads from `ports` and records every request they send in `sent`,
    // in order.
    ScriptedPorts ports_;
    // Takes the message boxes and refusal sounds instead of showing them, so tests compare `boxes`
    // and count `sounds`.
    cv::client::test::UiCapture ui_;
    // dataDir_ must be declared before formatDir_, because members are built in declaration order
    // and formatDir_ is initialised from its path.
    const cv::testing::TempDir dataDir_;  // its own: made by mkdtemp
    const std::string formatDir_ = dataDir_.path();

private slots:
    void initTestCase() {
        // Installed before any dialog exists, so no message box is ever shown for real.
        ui_.install();
        labelClock() = [] { return kNow; };
        // Each dialog reads every port (256 requests): answered whole, not in
        // pieces a pause apart, which cost over half a second a dialog and
        // many seconds on a busy machine.
        server_.pieces = 1;
        server_.pauseMs = 0;
        // The client folder of the source tree, where the ABO/Rh dialog reads BloodType.txt;
        // missingBloodTypesLeaveThePrinters swaps it out briefly.
        gClientDir = u"" CV_SOURCE_DIR "/client";
        // The donation dialog lists the .FMT files of gDataPath's Format folder, so this one file
        // is the single entry that donationRequestAndMessages expects and sends as "SET1".
        std::filesystem::create_directories(formatDir_ + "/Format");
        std::ofstream(formatDir_ + "/Format/SET1.FMT") << "50.8 76.2\n2\n0 0 1\n0 38.1 0\n";
    }
    void init() {
        ui_.clear();
        // Reset before every test, so a value set by one test never reaches the next.
        gMenuSet = std::u16string(127, u'0');
        // Reset here because emptyFormatFolder points it at a missing folder.
        gDataPath = fromWire(formatDir_);
        // Makes the scripted server the one in use again, as the demo-site tests also do when they
        // end.
        server_.useFromClient();
        // A fresh ScriptedPorts empties `sent` and drops any ports from the previous test.
        ports_ = ScriptedPorts{};
        // The first field of each port becomes the first field of its requests: port 1 (ABO) for
        // PCA and LCA, 2 (EXP) for PCE, 3 (SETS) for PCD, 6 (PROD) for PCP. Each dialog lists one
        // printer from these.
        ports_.ports[1] = {"1", "COM1", "ABO", "3", "9600", "0", "9"};
        ports_.ports[2] = {"2", "COM2", "EXP", "3", "9600", "0", "11"};
        ports_.ports[3] = {"3", "COM3", "SETS", "3", "9600", "0", "8"};
        ports_.ports[6] = {"6", "COM6", "PROD", "3", "9600", "0", "10"};
        ports_.attach(server_);
    }

    void aboRequests() {
        // FormActivate loads the blood types and printers without showing the window; no focus is
        // checked here.
        TcbABORhDateTime w;
        w.FormActivate();
        QCOMPARE(w.cbBloodType->currentIndex(), -1);
        fillAbo(w);
        w.btnPrintClick();
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        // Button 2 switches to the long-date request, LCA, with the day before the month: fields 2
        // and 3 are "05" then "MAR".
        w.rgExpDateFmt->button(2)->setChecked(true);  // as DDMMYYYY
        w.btnPrintClick();
        // Button 1 is the other long-date order, month first, so fields 2 and 3 come out "MAR"
        // then "05".
        w.rgExpDateFmt->button(1)->setChecked(true);  // as MMDDYYYY
        w.btnPrintClick();
        // Turning the date bar code off shows only in field 14, which becomes "F" in place of the
        // first request's "T"; button 0 returns to the standard PCA request.
        w.licensee->rgExpDateBarCode->button(1)->setChecked(true);
        w.rgExpDateFmt->button(0)->setChecked(true);
        w.btnPrintClick();
        // One request per Print, in the order pressed.
        QCOMPARE(ports_.sent.size(), size_t(4));
        // Fields in order: port, the blood type's code "16", month name, zero-padded day, year,
        // hour, minute, three empty fields, processing message, facility name, city line,
        // registration, bar code flag, and the request's last value "1".
        QCOMPARE(ports_.sent[0], std::string("PCA,\"1\",\"16\",\"MAR\",\"05\",\"2025\",\"07\",\"09\",\"\",\"\",\"\","
                                             "\"Collected and processed by\",\"CITY BLOOD\",\"TOWN, ST 12345\","
                                             "\"01234567\",\"T\",\"1\""));
        // rfind with position 0 only matches at the start, so this checks the request kind is LCA.
        QVERIFY(ports_.sent[1].rfind("LCA,", 0) == 0);
        QCOMPARE(fields(ports_.sent[1])[2], std::string("05"));
        QCOMPARE(fields(ports_.sent[1])[3], std::string("MAR"));
        QCOMPARE(fields(ports_.sent[2])[2], std::string("MAR"));
        QCOMPARE(fields(ports_.sent[2])[3], std::string("05"));
        QCOMPARE(fields(ports_.sent[3])[14], std::string("F"));
    }

    void aboMessages() {
        TcbABORhDateTime w;
        // Shown and active, because focus moves are checked below.
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w, cv::test::kGenerousWaitMs));
        fillAbo(w);
        // A licensee name without its city line is refused at Print. Focus moves to the missing
        // field and nothing is sent.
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
        // Every key is dropped: no leading 0 or 1 can ever form from these digits, and each
        // dropped key gives one sound, 7 in all, as registrationKept reports 7 rounds for
        // "2345678".
        QTest::keyClicks(reg, "2345678");
        QCOMPARE(reg->text(), QString());
        QCOMPARE(ui_.sounds, 7);
        // Seven digits are kept while typing. Only leaving the field runs the 8-digit check, which
        // returns focus to the number.
        QTest::keyClicks(reg, "0123456");
        w.licensee->edtProcessingMsg->setFocus();
        QCOMPARE(ui_.boxes, QStringList{"The Registration Number entered is invalid it must contain at least 8 digits."});
        QVERIFY(reg->hasFocus());
    }

    // The registration number of each demo facility, typed into the ABO/Rh
    // dialog, is taken whole: digits only, a first digit "0" or "1", 8 to 11
    // of them.
    void demoFacilitiesRegistrationNumbersAreTaken() {
        cv::test::DemoSite site;
        // A real demo site whose Facility rows supply the numbers; logging in lets GetTableRows
        // read them.
        QVERIFY(site.start("codabarreg", "", false));
        QVERIFY(site.logIn());
        const TStringArray2D facilities = GetTableRows(u"Facility", {u"CollFacWrldCode"}, {u"00000"}, {0});
        QVERIFY(facilities.size() >= 6);
        TcbABORhDateTime w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w, cv::test::kGenerousWaitMs));
        QLineEdit *reg = w.licensee->edtRegistrationNumber;
        int numbers = 0;
        for (const TStringArray &row : facilities) {
            // Column 5 of each row is the value typed, and rows where it is empty are skipped.
            const QString number = QString::fromStdU16String(row.at(5));
            if (number.isEmpty()) continue;
            ++numbers;
            // Cleared per row, so a box or sound is charged to the number that caused it.
            ui_.clear();
            cv::client::test::typeInto(reg, number);
            // Clicking another field makes the registration field lose focus, which runs the leave
            // check.
            cv::client::test::click(w.licensee->edtProcessingMsg);
            QVERIFY2(ui_.boxes.isEmpty(), qPrintable(number + ": " + ui_.boxes.join('|')));
            QCOMPARE(ui_.sounds, 0);
            // Text unchanged shows that not a single character was dropped while typing.
            QCOMPARE(reg->text(), number);
        }
        // At least 6 non-empty numbers, so the loop cannot pass by checking almost nothing.
        QVERIFY(numbers >= 6);
        site.stop();
        // Later tests must talk to server_ again.
        server_.useFromClient();
    }

    void missingBloodTypesLeaveThePrinters() {
        // Set before FormActivate so BloodType.txt cannot be found, and restored before any check,
        // so a failing check cannot leave later tests pointed at the missing folder.
        gClientDir = u"/nonexistent-client";
        TcbABORhDateTime w;
        w.FormActivate();
        gClientDir = u"" CV_SOURCE_DIR "/client";
        // One box naming the file. The blood type list stays empty, but the printers are still
        // loaded.
        QCOMPARE(ui_.boxes.size(), 1);
        QVERIFY2(ui_.boxes[0].contains("BloodType.txt"), qPrintable(ui_.boxes[0]));
        QCOMPARE(w.cbBloodType->count(), 0);
        QCOMPARE(w.cbPrinters->count(), 1);
    }

    void autologousRequestAndPattern() {
        TcbAutologous w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w, cv::test::kGenerousWaitMs));
        QCOMPARE(w.cbPrinters->count(), 1);
        // The typed lowercase "mm" is shown as "MM", and the collection date edit follows the new
        // pattern at once.
        w.cbCDateFormat->lineEdit()->selectAll();
        QTest::keyClicks(w.cbCDateFormat->lineEdit(), "mm/dd/yyyy");
        QCOMPARE(w.cbCDateFormat->currentText(), QStringLiteral("MM/dd/yyyy"));
        QCOMPARE(w.edtColDate->text(), QStringLiteral("03/05/2025"));
        // The autologous check refuses a missing registration number before anything else, so only
        // this and the printer are filled.
        w.licensee->edtRegistrationNumber->setText(QStringLiteral("01234567"));
        choosePrinter(w);
        w.btnPrintClick();
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        QCOMPARE(ports_.sent.size(), size_t(1));
        std::vector<std::string> f = fields(ports_.sent[0]);
        // Fields 1 to 5 are month name, day without leading zero ("5"), year, hour and minute;
        // field 8 is the collection date as shown.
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
        // The cursor is moved to the end so the key lands after the 14 characters, where the
        // length limit refuses it.
        w.edtColDate->end(false);
        QTest::keyClicks(w.edtColDate, "5");
        QCOMPARE(w.edtColDate->text(), QStringLiteral("12345678901234"));
    }

    void productRequestAndMessages() {
        TCBProduct w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w, cv::test::kGenerousWaitMs));
        w.edtTitle->setText(QStringLiteral("RBC"));
        w.edtProductCode->setFocus();
        // Four digits are kept while typing; leaving runs the 5-digit check and focus returns to
        // the code.
        QTest::keyClicks(w.edtProductCode, "1234");
        w.edtTitle->setFocus();
        QCOMPARE(ui_.boxes, QStringList{"The Product Code entered is invalid it must contain at least 5 digits."});
        QVERIFY(w.edtProductCode->hasFocus());
        // The fifth digit completes the code and moves focus on to the first attribute field by
        // itself.
        QTest::keyClicks(w.edtProductCode, "5");
        QVERIFY(w.edtAttribute[0]->hasFocus());
        w.edtInformation[2]->setText(QStringLiteral("Store 1-6C"));
        choosePrinter(w);
        ui_.boxes.clear();
        w.btnPrintClick();
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        // Port 6, title, three empty attribute fields, code, the three information lines, two more
        // empty fields and "1".
        QCOMPARE(ports_.sent, (std::vector<std::string>{"PCP,\"6\",\"RBC\",\"\",\"\",\"\",\"12345\",\"\",\"\","
                                                        "\"Store 1-6C\",\"\",\"\",\"1\""}));
    }

    void donationRequestAndMessages() {
        TCBDonationID w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w, cv::test::kGenerousWaitMs));
        // The single format comes from the SET1.FMT written in initTestCase.
        QCOMPARE(w.cbFormatFile->count(), 1);
        w.edtBarCodeNumber->setFocus();
        QTest::keyClicks(w.edtBarCodeNumber, "123456");
        w.edtDonationNumber->setFocus();
        QCOMPARE(ui_.boxes, QStringList{"The Bar Code Number entered is invalid it must contain 7 digits."});
        // The seventh digit completes the number and moves focus to the donation number.
        QTest::keyClicks(w.edtBarCodeNumber, "7");
        QVERIFY(w.edtDonationNumber->hasFocus());
        choosePrinter(w);
        ui_.boxes.clear();
        // The number is valid, but no format is chosen yet, and the format is checked first.
        w.edtDonationNumber->setText(QStringLiteral("W1234260001"));
        w.btnPrintClick();
        QCOMPARE(ui_.boxes, QStringList{"The Format must be selected"});
        ui_.boxes.clear();
        w.cbFormatFile->setCurrentIndex(0);
        // Five characters, under the donation number's minimum of 6, are refused with focus on the
        // number.
        w.edtDonationNumber->setText(QStringLiteral("W1234"));
        w.btnPrintClick();
        QCOMPARE(ui_.boxes, QStringList{qs(std::u16string(codabar::kDonationTooShort))});
        QVERIFY(w.edtDonationNumber->hasFocus());
        QVERIFY(ports_.sent.empty());
        ui_.boxes.clear();
        w.edtDonationNumber->setText(QStringLiteral("W1234260001"));
        w.btnPrintClick();
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        // Port 3, the format's name without its .FMT extension, the bar code number and the
        // donation number.
        QCOMPARE(ports_.sent, (std::vector<std::string>{"PCD,\"3\",\"SET1\",\"1234567\",\"W1234260001\""}));
    }

    void emptyFormatFolder() {
        // A missing folder leaves the format list empty, so Print can never pass the format check;
        // init restores gDataPath.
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
        QVERIFY(QTest::qWaitForWindowActive(&w, cv::test::kGenerousWaitMs));
        // On opening, the bar-coded date is MMDDYY and the eye-readable one follows the
        // dd-MMM-yyyy pattern, both from kNow.
        QCOMPARE(w.edtBarCodedExpDate->text(), QStringLiteral("030525"));
        QCOMPARE(w.edtEyeReadExpDate->text(), QStringLiteral("05-Mar-2025"));
        choosePrinter(w);
        w.btnPrintClick();
        QCOMPARE(ports_.sent, (std::vector<std::string>{"PCE,\"2\",\"05-Mar-2025\",\"030525\",\"1\""}));
        // The time pattern as typed; the time before the date.
        w.cbTimeFormat->lineEdit()->selectAll();
        // The typed "MM" in the time pattern is shown as "mm".
        QTest::keyClicks(w.cbTimeFormat->lineEdit(), "hh:MM AM/PM");
        QCOMPARE(w.cbTimeFormat->currentText(), QStringLiteral("hh:mm AM/PM"));
        // With "hh:nn" the time 14:30 reads "14:30", and rbBefore puts it ahead of the date.
        w.cbTimeFormat->setEditText(QStringLiteral("hh:nn"));
        w.dtpTime->setTime(QTime(14, 30));
        w.rbBefore->click();
        QCOMPARE(w.edtEyeReadExpDate->text(), QStringLiteral("14:30 05-Mar-2025"));
        // The four-digit year lengthens only the bar-coded date, from 6 to 8 digits.
        w.chkBx4DigitYear->click();
        QCOMPARE(w.edtBarCodedExpDate->text(), QStringLiteral("03052025"));
        // An eye-readable text over 22 characters is refused at Print.
        w.cbDateFormat->setEditText(QStringLiteral("dddd, MMMM dd, yyyy"));
        w.btnPrintClick();
        QCOMPARE(ui_.boxes, QStringList{qs(std::u16string(codabar::kEyeReadableTooLong))});
        QCOMPARE(ports_.sent.size(), size_t(1));
        // Clear keeps the number of labels.
        w.edtNumberOfLabels->setText(QStringLiteral("3"));
        // Clear resets the date texts and the time placement to no time shown, but keeps the
        // number of labels.
        w.btnClearClick();
        QCOMPARE(w.edtNumberOfLabels->text(), QStringLiteral("3"));
        QVERIFY(w.rbNoShow->isChecked());
        QCOMPARE(w.edtEyeReadExpDate->text(), QStringLiteral("05-Mar-2025"));
    }

    // Every check made on leaving a field is made on each leaving and again
    // at Print, before anything is sent, naming the field.
    void refusedOnEveryLeavingAndAtPrint_data() {
        // Declares the columns that refusedOnEveryLeavingAndAtPrint reads, starting with `dialog`.
        // Each row then names the field, a refused and an accepted text, the box expected on
        // leaving and at Print, and a final count.
        refusedTextColumns();
        // On leaving as at Print, the box names the field.
        const QString reg8Named = "The Registration Number entered is invalid it must contain at least 8 digits.";
        const QString lic3Named = "The License Number entered is invalid it must contain at least 3 digits.";
        QTest::newRow("ABO registration 01")
            << "abo" << "edtRegistrationNumber" << "01" << "01234567" << reg8Named << reg8Named << 0;
        QTest::newRow("ABO registration of 7")
            << "abo" << "edtRegistrationNumber" << "0123456" << "01234567" << reg8Named << reg8Named << 0;
        QTest::newRow("ABO licence 7") << "abo" << "edtLicenseNumber" << "7" << "123" << lic3Named << lic3Named << 0;
        QTest::newRow("ABO licence 12") << "abo" << "edtLicenseNumber" << "12" << "" << lic3Named << lic3Named << 0;
        QTest::newRow("ABO facility quote")
            << "abo" << "edtFacilityName" << "CITY \"A\"" << "CITY A"
            << "The double quote (\") is a reserved character and is not permitted in the Facility Name."
            << "The double quote (\") is a reserved character and is not permitted in the Facility Name." << 0;
        QTest::newRow("ABO facility tilde")
            << "abo" << "edtFacilityName" << "CITY~A" << "CITY A"
            << "The tilde (~) is a reserved character and is not permitted in the Facility Name."
            << "The tilde (~) is a reserved character and is not permitted in the Facility Name." << 0;
        QTest::newRow("autologous registration 01")
            << "autologous" << "edtRegistrationNumber" << "01" << "1234567890" << reg8Named << reg8Named << 0;
        QTest::newRow("autologous licence 7") << "autologous" << "edtLicenseNumber" << "7" << "1234" << lic3Named
                                              << lic3Named << 0;
        QTest::newRow("product code 1234")
            << "product" << "edtProductCode" << "1234" << "12345"
            << "The Product Code entered is invalid it must contain at least 5 digits."
            << "The Product Code entered is invalid it must contain at least 5 digits." << 0;
        QTest::newRow("product code 1")
            << "product" << "edtProductCode" << "1" << "54321"
            << "The Product Code entered is invalid it must contain at least 5 digits."
            << "The Product Code entered is invalid it must contain at least 5 digits." << 0;
        QTest::newRow("bar code number 123456")
            << "donation" << "edtBarCodeNumber" << "123456" << "7654321"
            << "The Bar Code Number entered is invalid it must contain 7 digits."
            << "The Bar Code Number entered is invalid it must contain 7 digits." << 0;
    }
    void refusedOnEveryLeavingAndAtPrint() {
        QFETCH(QString, dialog);
        // filledDialog builds the dialog named by the row and fills it so that Print would pass;
        // QVERIFY stops on an unknown name before it is dereferenced.
        std::unique_ptr<TLabelPrintFrame> w = filledDialog(dialog);
        QVERIFY(w);
        // The shared helper types the row's texts into the named field, leaves it and presses
        // Print, comparing boxes against ui_ and requests against ports_.
        cv::client::test::refusedOnEveryLeavingAndAtPrint(*w, ui_, ports_);
    }

    // A long pattern reports the collection date's length when chosen and
    // when the picker is left, not at every step of the picker.
    void collectionDateLengthWhenThePickerIsLeft() {
        TcbAutologous w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w, cv::test::kGenerousWaitMs));
        // MouseFocusReason gives the focus as a click would, which the dialog's leave handling
        // sees.
        w.cbCDateFormat->setFocus(Qt::MouseFocusReason);
        w.cbCDateFormat->lineEdit()->selectAll();
        QTest::keyClicks(w.cbCDateFormat->lineEdit(), "dd-MMM-yyyy yyyy");
        const QString tooLong = qs(std::u16string(codabar::kCollectionDateTooLong));
        // contains rather than an exact list: the box comes at least once while the pattern is
        // typed key by key.
        QVERIFY(ui_.boxes.contains(tooLong));
        ui_.boxes.clear();
        w.dtpColDate->setFocus(Qt::MouseFocusReason);
        // Three Up keys step the picker's date away from kNow; the collection date follows every
        // step, but no box is raised while focus stays in the picker.
        for (int step = 0; step < 3; ++step) QTest::keyClick(w.dtpColDate, Qt::Key_Up);
        QVERIFY(w.dtpColDate->date() != kNow.date());
        QCOMPARE(w.edtColDate->text(), w.dtpColDate->date().toString(QStringLiteral("dd-MMM-yyyy yyyy")));
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        // Tab steps through the picker's day and year; a click leaves it.
        click(w.edtHospital);
        // Leaving the picker raises the length message once and returns focus to the pattern
        // combo, the field checkAutologous names for a date over 14 characters.
        QCOMPARE(ui_.boxes, QStringList{tooLong});
        QVERIFY(w.cbCDateFormat->hasFocus());
    }

    void timeFormatHelp() {
        // The help dialog picks its text by this topic, so it is set before TformatHelp is built.
        gFormatHelpTopic = u"uCBEExpirDateTimeTime";
        TformatHelp help;
        QCOMPARE(help.windowTitle(), QStringLiteral("Time Format Help"));
        // The help text is one string of CRLF-separated lines, here 13.
        QStringList lines = help.lblHelp->text().split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 13);
        QCOMPARE(lines[0], QStringLiteral("h\t=\tHour number no-leading 0"));
    }

    // The demo folder's Codabar ports print into the demo printer, the
    // dialogs filled by key clicks: a refused short number prints nothing,
    // and each job's bar codes and licence carry what the dialog was given
    // (the blood type's block, the date of the pickers, the registration,
    // licence and product code typed); the symbols also scan back.
    void codabarLabelsPrintIntoTheDemoPrinter() {
        cv::test::DemoSite site;
        // A real cvprintserver and demo printer; each Print that passes makes one job, numbered in
        // order, which site.job reads back.
        QVERIFY(site.start("codabar"));
        QVERIFY(site.logIn());
        {
            auto abo = filledDialog("abo");
            QVERIFY(abo);
            // filledDialog("abo") builds a TcbABORhDateTime, so the cast reaches its licensee
            // block and date-form buttons.
            auto *w = static_cast<TcbABORhDateTime *>(abo.get());
            typeInto(w->licensee->edtLicenseeName, QStringLiteral("STATE BLOOD"));
            typeInto(w->licensee->edtLicenseeAddress, QStringLiteral("CAPITAL, ST 11111"));
            typeInto(w->licensee->edtLicenseNumber, QStringLiteral("123"));
            typeInto(w->licensee->edtRegistrationNumber, QStringLiteral("01"));
            // Registration "01" is refused at Print with one box and no job, so the job numbers
            // below start at this dialog's next Print.
            click(w->btnPrint);  // refused: nothing prints
            QCOMPARE(ui_.boxes.size(), 1);
            ui_.boxes.clear();
            typeInto(w->licensee->edtRegistrationNumber, QStringLiteral("01234567"));
            click(w->btnPrint);                      // job 1: MMDDYY
            click(w->rgExpDateFmt->button(2));       // as DDMMYYYY
            click(w->btnPrint);                      // job 2

            // The expiration dialog at its opening dates makes job 3, with its single date symbol.
            TCBExpirDateTime exp;
            exp.show();
            QVERIFY(QTest::qWaitForWindowActive(&exp, cv::test::kGenerousWaitMs));
            chooseItem(exp.cbPrinters, 0);
            click(exp.btnPrint);  // job 3

            auto autologous = filledDialog("autologous");
            QVERIFY(autologous);
            typeInto(field(*autologous, "edtLicenseNumber"), QStringLiteral("987"));
            typeInto(field(*autologous, "edtRegistrationNumber"), QStringLiteral("1098765432"));
            click(autologous->btnPrint);  // job 4

            auto product = filledDialog("product");
            QVERIFY(product);
            typeInto(field(*product, "edtProductCode"), QStringLiteral("1234"));
            click(product->btnPrint);  // refused
            QCOMPARE(ui_.boxes.size(), 1);
            ui_.boxes.clear();
            typeInto(field(*product, "edtProductCode"), QStringLiteral("54321"));
            click(product->btnPrint);  // job 5

            auto donation = filledDialog("donation");
            QVERIFY(donation);
            // The donation label is only checked for having a job, after the table.
            click(donation->btnPrint);  // job 6
        }
        // The only boxes allowed were the two refusals, each cleared after its count was checked.
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        // Date A..C (MMDDYY, or DDMMYYYY on the long label), the block of
        // blood type "A" (code 16), the registration A..1B.
        const struct {
            int job;
            std::vector<std::string> codabar;
            std::string licence;  // "": the job has no licence line
        } jobs[] = {
            {1, {"A030525C", "D660B", "A012345671B"}, "123"},
            {2, {"A05032025C", "D660B", "A012345671B"}, "123"},
            {3, {"A030525C"}, ""},
            {4, {"A030525C", "D400B", "A10987654321B"}, "987"},
            {5, {"A0543213B"}, ""},
        };
        // The site's folder is where codabarRoundTrip works.
        const std::filesystem::path dir = site.dir;
        for (const auto &j : jobs) {
            const std::string job = site.job(j.job);
            QCOMPARE(cv::test::codabarFields(job), j.codabar);
            for (const std::string &data : j.codabar)
                QCOMPARE(cv::test::codabarRoundTrip(dir, data), "Codabar:" + data);
            if (!j.licence.empty())
                QVERIFY2(job.find("License #23 " + j.licence) != std::string::npos, job.c_str());
        }
        QVERIFY(!site.job(6).empty());
        // Each label as the printer draws it: its Codabar symbols read back
        // from a render are the ones its job carries.
        QVERIFY(std::filesystem::exists(cv::test::kNodeModules / "zpl-renderer-js" / "package.json"));
        // The stock of each label: ABO/Rh and autologous 43.2 by 76.2, expiration 43.2 by 10.16,
        // product 58.4 by 25.4.
        const struct {
            int job;
            double width, height;  // the label's stock, mm
        } renders[] = {{1, 43.2, 76.2}, {2, 43.2, 76.2}, {3, 43.2, 10.16}, {4, 43.2, 76.2}, {5, 58.4, 25.4}};
        for (const auto &r : renders) {
            const std::string tag = "codabar" + std::to_string(r.job);
            // The job's symbols are sorted, so the comparison does not depend on the order in
            // which the job lists them.
            QCOMPARE(codabarRead(site, r.job, tag, r.width, r.height), sorted(cv::test::codabarFields(site.job(r.job))));
        }
        site.stop();
        // Later tests must talk to server_ again.
        server_.useFromClient();
    }
};

// Creates the Qt application and runs the slots above.
QTEST_MAIN(CodabarDialogsTest)
#include "codabar_dialogs_qt.moc"
