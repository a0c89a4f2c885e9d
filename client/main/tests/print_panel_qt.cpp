// The main window's print controls headless, against a real print server on
// loopback with three printers: "Zebra A" (port 1, ABO/Rh stock), "Zebra B"
// (port 2, full-face stock) and "SATO C" (port 3, ABO/Rh stock); no printer
// listens on their queues.  Tests that need a printer that answers point
// port 4 ("Zebra D", ABO/Rh stock) at a test queue of their own.
//
// Scans come as a scanner sends them, real keys into the control with the
// focus, while the boxes and the print's wait are open.
#include <QRegularExpression>
#include <QtTest/QtTest>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>

#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/uLogIn.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/list_requests.h"
#include "client/link/operator_texts.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "client/admin/uPrinterPortConfiguration.h"
#include "client/labels/uUnitIDSet.h"
#include "client/main/print_panel.h"
#include "client/main/scan_entry.h"
#include "client/main/uCVSolvaneClientMain.h"
#include "common/prot_ini.h"
#include "testsupport/box_watch.h"
#include "testsupport/demo_site.h"
#include "testsupport/lpd_queue.h"
#include "testsupport/wire_client.h"
#include "testsupport/wait.h"
#include "testsupport/ui_capture.h"
#include "client/link/dialogs/qt_routines.h"
#include "testsupport/operator_input.h"

using namespace cv::client;
using cv::client::test::BoxAfter;
using cv::client::test::chooseItem;
using cv::client::test::namedControl;
using cv::client::test::NextBox;
using cv::client::test::openBox;
using cv::client::test::pressTab;
using cv::client::test::PrintButtonSeen;
using cv::client::test::typeInto;
using cv::client::test::UiCapture;
using cv::client::test::WhenReady;

namespace {

QString q(const std::u16string &s) { return QString::fromStdU16String(s); }

QStringList items(const QComboBox *box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

// The operator picks an entry of a list with the keys.
void choose(QComboBox *box, const QString &text) {
    const int i = box->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    chooseItem(box, i);
}

PortStruct printerPort(const char16_t *number, const char16_t *description, const char16_t *model,
                const char16_t *form) {
    PortStruct p;
    p.PortNmbr = number;
    p.PortIntrfc = u"127.0.0.1";
    p.PortDesc = description;
    p.BaudRate = u"9600";
    p.Prtr = model;
    p.CRC = u"0";
    p.XOffset = u"0";
    p.YOffset = u"0";
    p.FormCode = form;
    return p;
}

// Port 4 ("Zebra D", ABO/Rh stock) at a test queue's address while the
// guard lives; removed again however the test ends, so that no other test
// finds it in a printer list.
class PortFour {
public:
    // form: the label stock the port's printer holds (the set dialogs'
    // printers are those of their own form).
    explicit PortFour(const char *address, const char16_t *form = u"2") {
        PortStruct d = printerPort(u"4", u"Zebra D", u"3", form);
        d.PortIntrfc = QString::fromLatin1(address).toStdU16String();
        defined = q(SetPortDefinition(d));
    }
    ~PortFour() {
        PortStruct none;
        none.PortNmbr = u"4";
        none.BaudRate = none.Prtr = none.CRC = none.FormCode = u"0";
        SetPortDefinition(none);
    }
    PortFour(const PortFour &) = delete;
    PortFour &operator=(const PortFour &) = delete;
    QString defined;  // the server's refusal; "" when defined
};

// Where the keyboard's keys go: the control with the focus in the open
// box, else in the active window.
QWidget *keyboardTarget() {
    if (QWidget *modal = QApplication::activeModalWidget()) return modal->focusWidget() ? modal->focusWidget() : modal;
    return QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
}

// A scan as a scanner sends it: its characters, then Enter.
void scan(const QString &code) {
    QWidget *at = keyboardTarget();
    QTest::keyClicks(at, code);
    QTest::keyClick(at, Qt::Key_Return);
}

// The blood group quadrant II shows (its eye-readable code).
QString groupShown(const TCVSolvaneClientMain &w) { return namedControl<QLabel>(&w, "lblAboRhEyeReadable")->text(); }

// The server's cap of connections from one address here: few, so that a
// test can take every place.
constexpr size_t kConnectionsPerAddress = 8;

// The scanner's next code in the cases below: A POS, shown as "6200".
const QString kNextScan = QStringLiteral("=%6200");
const QString kNextGroup = QStringLiteral("6200");

}  // namespace

class PrintPanelTest : public QObject {
    Q_OBJECT

private:
    cv::test::DemoSite site_;
    UiCapture ui_;
    QStringList &boxes_ = ui_.boxes;
    int &sounds_ = ui_.sounds;
    // The boxes as the operator sees them, for the tests that type into
    // one with real keys.
    decltype(UiServices::box) realBoxes_;

    void logIn(TCVSolvaneClientMain &w) {
        cv::test::logInAs(QStringLiteral("ADMIN"));
        w.FormCreate();
        w.FormActivate();
        ui_.clear();
    }
    // Logged in, an ABO/Rh label composed and `printer` chosen for it.
    void aboLabelFor(TCVSolvaneClientMain &w, const QString &printer) {
        logIn(w);
        w.label.gABORhCode = u"51";
        w.label.gDonationType = u"Volunteer Allogeneic Donation";
        choose(w.cbSelectLabel, QStringLiteral("ABO-Rh"));
        choose(w.cbSelectPrinter, printer);
    }
    // Logged in, shown and active, in scan mode; labelScan scanned, then
    // the label type and the printer chosen with the keys.
    void scannedLabelFor(TCVSolvaneClientMain &w, const QString &labelScan, const QString &type,
                         const QString &printer) {
        logIn(w);
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w, cv::test::kGenerousWaitMs));
        w.scanEntry->ChkBoxScan->click();
        QCOMPARE(w.focusWidget(), static_cast<QWidget *>(w.edtScan));
        scan(labelScan);
        chooseItem(w.cbSelectLabel, type);
        chooseItem(w.cbSelectPrinter, printer);
        QCOMPARE(w.cbSelectPrinter->currentText(), printer);
        QCOMPARE(w.focusWidget(), static_cast<QWidget *>(w.edtScan));
        ui_.clear();
    }

private slots:
    void initTestCase() {
        QVERIFY(site_.make("print"));
        // Only the three printers of the test.
        std::filesystem::remove(site_.dir + "/Config/Portcfg.bin");
        cv::test::useInstallation(site_);
        // Short waits for the printer that never confirms a label, with the
        // margin of the server's own tests: 3.5 s to reach the printer's
        // data step, so that a loaded machine does not make it "busy".  A
        // slow-down long enough that log-ins sent right after the free
        // failures are refused unchecked, and a cap of connections a test
        // can fill.
        std::ofstream(site_.dir + "/Config/cvprintserver.conf", std::ios::app)
            << "\nPrintWaitMs=4000\nPrintAnswerReserveMs=500\nPrintAnswerWaitMs=4000\nLogInFailDelayMs=5000"
               "\nMaxConnectionsPerAddress="
            << kConnectionsPerAddress << "\n";
        QVERIFY(site_.run(false));  // no printer listens on the test's queues
        const int port = site_.serverPort;
        QVERIFY(QDir::setCurrent(QStringLiteral(CV_SOURCE_DIR "/client")));
        realBoxes_ = uiServices().box;
        ui_.install();
        uiServices().quit = [] {};

        gRemoteIP = u"127.000.000.001";
        gRemotePort = fromWire(std::to_string(port));
        QCOMPARE(q(LogInUser(u"ADMIN", u"Demo2025")[0]), QStringLiteral("ACK"));
        gUserID = u"ADMIN";
        gUserPassword = u"Demo2025";
        for (const PortStruct &p : {printerPort(u"1", u"Zebra A", u"3", u"2"),
                                    printerPort(u"2", u"Zebra B", u"3", u"6"),
                                    printerPort(u"3", u"SATO C", u"2", u"2")})
            QCOMPARE(q(SetPortDefinition(p)), QString());
    }

    void cleanupTestCase() {
        site_.stop();
    }

    void printersFollowTheLabelsStock() {
        TCVSolvaneClientMain w;
        logIn(w);
        QCOMPARE(w.cbSelectLabel->currentIndex(), -1);
        // The on-screen label follows the type (the 2-D sections for "Full Face 2D").
        QStringList shown;
        w.printPanel->showLabelType = [&shown](const QString &type) { shown << type; };
        const struct {
            const char *type;
            QStringList printers;
        } cases[] = {
            {"ABO-Rh", {QStringLiteral("Zebra A"), QStringLiteral("SATO C")}},
            {"Full Face", {QStringLiteral("Zebra B")}},
            {"Full Face 2D", {QStringLiteral("Zebra B")}},
            {"Facility / Product", {}},
        };
        for (const auto &c : cases) {
            choose(w.cbSelectLabel, QString::fromUtf8(c.type));
            QCOMPARE(items(w.cbSelectPrinter), c.printers);
            QCOMPARE(w.cbSelectPrinter->currentIndex(), -1);
        }
        QCOMPARE(shown, (QStringList{QStringLiteral("ABO-Rh"), QStringLiteral("Full Face"),
                                     QStringLiteral("Full Face 2D"), QStringLiteral("Facility / Product")}));
        // No printer carries the stock: "Print" asks for one and sends nothing.
        w.label.gProductCode = u"E0001";
        QTest::mouseClick(w.printPanel->btnPrint, Qt::LeftButton);
        QCOMPARE(boxes_, QStringList{QStringLiteral("A Printer must be selected")});
        QVERIFY(w.printPanel->btnPrint->isEnabled());
        w.close();
    }

    void setStoresTheOffsetsOfTheChosenPrinter() {
        TCVSolvaneClientMain w;
        logIn(w);
        choose(w.cbSelectLabel, QStringLiteral("ABO-Rh"));
        choose(w.cbSelectPrinter, QStringLiteral("Zebra A"));
        QCOMPARE(q(w.printPanel->chosenPort()), QStringLiteral("1"));
        w.edtXOffset->setText(QString());
        w.edtYOffset->setText(QStringLiteral("1.5"));
        QTest::mouseClick(w.btnSetOffsets, Qt::LeftButton);
        QCOMPARE(boxes_, QStringList{QStringLiteral("The X and Y Offsets have been set")});
        QCOMPARE(sounds_, 1);
        TStringArray2D offsets = GetPortOffsetList();
        QCOMPARE(q(offsets.at(0).at(0) + u"|" + offsets[0].at(1) + u"|" + offsets[0].at(2)), QStringLiteral("1|0|1.5"));

        // Choosing the printer again shows what is stored.
        choose(w.cbSelectPrinter, QStringLiteral("SATO C"));
        QCOMPARE(w.edtYOffset->text(), QStringLiteral("0"));
        choose(w.cbSelectPrinter, QStringLiteral("Zebra A"));
        QCOMPARE(w.edtXOffset->text() + "|" + w.edtYOffset->text(), QStringLiteral("0|1.5"));

        // "Set" checks both edits again, whatever leaving them said.
        boxes_.clear();
        w.edtYOffset->setText(QStringLiteral("12.345"));
        QTest::mouseClick(w.btnSetOffsets, Qt::LeftButton);
        QCOMPARE(boxes_, QStringList{QStringLiteral(
                             "The valid range is between -999.99 to 999.99 and can have up to two decimal places")});
        offsets = GetPortOffsetList();
        QCOMPARE(q(offsets[0].at(2)), QStringLiteral("1.5"));
        w.close();
    }

    void setWithoutAPrinterShowsTheServersRefusal() {
        TCVSolvaneClientMain w;
        logIn(w);
        choose(w.cbSelectLabel, QStringLiteral("ABO-Rh"));
        w.edtXOffset->setText(QStringLiteral("1"));
        QTest::mouseClick(w.btnSetOffsets, Qt::LeftButton);
        QCOMPARE(boxes_.size(), 1);
        QVERIFY2(boxes_[0].startsWith(QStringLiteral("ERR(")), qPrintable(boxes_[0]));
        w.close();
    }

    void countTakesDigitsOnly() {
        TCVSolvaneClientMain w;
        logIn(w);
        w.show();
        QLineEdit *count = w.printPanel->edtNumberOfLabels;
        count->setFocus();
        QTest::keyClicks(count, QStringLiteral("12x"));
        QCOMPARE(count->text(), QStringLiteral("12"));
        QCOMPARE(sounds_, 1);
        // A fifth digit stays in the count, which keeps the focus.
        QTest::keyClicks(count, QStringLiteral("345"));
        QCOMPARE(count->text(), QStringLiteral("12345"));
        QCOMPARE(w.focusWidget(), static_cast<QWidget *>(count));

        // Leading zeros go when "Print" is pressed, before anything is checked.
        count->setText(QStringLiteral("0012"));
        QTest::mouseClick(w.printPanel->btnPrint, Qt::LeftButton);
        QCOMPARE(count->text(), QStringLiteral("12"));
        count->setText(QString());
        QTest::mouseClick(w.printPanel->btnPrint, Qt::LeftButton);
        QCOMPARE(count->text(), QString());
        QVERIFY(boxes_.isEmpty());  // no label type chosen: nothing to print, nothing said
        // A count of zero is refused before anything else.
        count->setText(QStringLiteral("0000"));
        QTest::mouseClick(w.printPanel->btnPrint, Qt::LeftButton);
        QCOMPARE(count->text(), QStringLiteral("0000"));
        QCOMPARE(boxes_, QStringList{q(countRangeMessage(u"Number of Labels"))});
        w.close();
    }

    // An offset out of range is refused each time its edit is left, not only
    // the first time after a change.
    void anOffsetIsCheckedOnEveryLeaving() {
        TCVSolvaneClientMain w;
        logIn(w);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w, cv::test::kGenerousWaitMs));
        for (QLineEdit *edit : {w.edtXOffset, w.edtYOffset}) {
            ui_.clear();
            typeInto(edit, QStringLiteral("1000"));
            for (int left = 1; left <= 2; ++left) {
                pressTab();
                QCOMPARE(boxes_, QStringList(left, kOffsetRangeMessage));
                QCOMPARE(sounds_, left);
                QVERIFY(edit->hasFocus());
            }
            typeInto(edit, QStringLiteral("-1.5"));
            pressTab();
            QCOMPARE(boxes_.size(), 2);
        }
        w.close();
    }

    // No printer listens on Zebra A's queue: the server's refusal is shown,
    // and "Print" is usable again.
    void printShowsTheRefusalInAnErrorBox() {
        TCVSolvaneClientMain w;
        aboLabelFor(w, QStringLiteral("Zebra A"));
        w.printPanel->edtNumberOfLabels->setText(QStringLiteral("002"));
        QTest::mouseClick(w.printPanel->btnPrint, Qt::LeftButton);
        QCOMPARE(w.printPanel->edtNumberOfLabels->text(), QStringLiteral("2"));
        QCOMPARE(boxes_.size(), 1);
        QVERIFY2(boxes_[0].startsWith(QStringLiteral("ERR(")), qPrintable(boxes_[0]));
        QVERIFY(w.printPanel->btnPrint->isEnabled());
        w.close();
    }

    // What the printer did, told by name where the operator must look or
    // act: a printer that takes the whole label and never confirms it is a
    // warning that it may have printed, not a failure; a jammed printer that
    // takes no job in time leaves the label unsent, and the box says so and
    // to print again.
    void aPrintThePrinterDidNotTakeNamesThePrinter_data() {
        QTest::addColumn<bool>("jammed");  // else: takes the label, never confirms it
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("kind");  // BoxKind
        QTest::addColumn<long>("jobs");
        QTest::newRow("may have printed")
            << false
            << "Label may have printed: the printer Zebra D (port 4, address 127.0.0.9) took the label without "
               "confirming it; look at the printer before printing it again (707)"
            << int(BoxKind::kWarning) << 1L;
        QTest::newRow("printer busy")
            << true
            << "ERR(705) Printer busy: port 4 (127.0.0.9)\nThe printer Zebra D (port 4, address 127.0.0.9) is busy "
               "with other labels: nothing was printed; print the label again in a moment. If this keeps happening, "
               "the printer may be hung: have it looked at."
            << int(BoxKind::kError) << 0L;
    }
    void aPrintThePrinterDidNotTakeNamesThePrinter() {
        QFETCH(bool, jammed);
        QFETCH(QString, box);
        QFETCH(int, kind);
        QFETCH(long, jobs);
        cv::test::QueueBehaviour behaviour{.address = "127.0.0.9", .port = site_.printerPort, .held = jammed};
        if (!jammed) behaviour.dataAnswerAfter = std::chrono::milliseconds(cv::test::kGenerousWaitMs);
        cv::test::LoopbackQueue printer(behaviour);
        PortFour port("127.0.0.9");
        QCOMPARE(port.defined, QString());
        TCVSolvaneClientMain w;
        aboLabelFor(w, QStringLiteral("Zebra D"));
        QTest::mouseClick(w.printPanel->btnPrint, Qt::LeftButton);
        QCOMPARE(boxes_, QStringList{box});
        QCOMPARE(ui_.kinds, QList<BoxKind>{BoxKind(kind)});
        QCOMPARE(printer.jobs.load(), jobs);
        QVERIFY(w.printPanel->btnPrint->isEnabled());
        w.close();
    }

    // A Print that sends nothing says why, since a print that printed says
    // nothing either: a full face whose every quadrant was cleared, a
    // product label or a 2-D full face whose product code was refused.  No
    // job goes out.
    void aPrintThatPrintsNothingSaysWhy_data() {
        QTest::addColumn<QString>("labelScan");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("form");  // the stock of the type's printer
        QTest::addColumn<bool>("clearAll");
        QTest::addColumn<bool>("donationAndGroup");  // what the label keeps
        QTest::addColumn<QString>("box");
        const QString noProduct = QStringLiteral(
            "Nothing was printed: the label has no product. Scan the product code or choose the product, then "
            "print again.");
        QTest::newRow("Full Face, every quadrant cleared")
            << "=W00012512345600=%5100=<E0001V00" << "Full Face" << "6" << true << false
            << "Nothing was printed: the label is empty (no donation number, blood group or product). Scan or "
               "enter what it should carry, then print again.";
        QTest::newRow("Product, its product code refused")
            << "=<E9999V00" << "Product" << "2" << false << false << noProduct;
        QTest::newRow("Full Face 2D, its product code refused")
            << "=W00012512345600=%5100=<E9999V00" << "Full Face 2D" << "6" << false << true << noProduct;
    }
    void aPrintThatPrintsNothingSaysWhy() {
        QFETCH(QString, labelScan);
        QFETCH(QString, type);
        QFETCH(QString, form);
        QFETCH(bool, clearAll);
        QFETCH(bool, donationAndGroup);
        QFETCH(QString, box);
        cv::test::LoopbackQueue printer({.address = "127.0.0.13", .port = site_.printerPort});
        PortFour port("127.0.0.13", form == QStringLiteral("6") ? u"6" : u"2");
        QCOMPARE(port.defined, QString());
        TCVSolvaneClientMain w;
        scannedLabelFor(w, labelScan, type, QStringLiteral("Zebra D"));
        if (clearAll) {
            QTest::mouseClick(w.rbQuadrants[4], Qt::LeftButton, {}, QPoint(4, w.rbQuadrants[4]->height() / 2));
            QVERIFY(w.rbQuadrants[4]->isChecked());
            QTest::mouseClick(namedControl<QPushButton>(&w, "btnClear"), Qt::LeftButton);
        }
        QCOMPARE(!w.label.gFacilityCode.empty(), donationAndGroup);
        QCOMPARE(!w.label.gABORhCode.empty(), donationAndGroup);
        QVERIFY(w.label.gProductCode.empty());
        QTest::mouseClick(w.printPanel->btnPrint, Qt::LeftButton);
        QCOMPARE(boxes_, QStringList{box});
        QCOMPARE(ui_.kinds, QList<BoxKind>{BoxKind::kError});
        QCOMPARE(printer.connections.load(), 0L);
        QVERIFY(w.printPanel->btnPrint->isEnabled());
        QCOMPARE(w.focusWidget(), static_cast<QWidget *>(w.edtScan));
        w.close();
    }

    // Every box that can open while the operator scans, in scan mode with
    // the scanner going on: its next scan, Enter included, neither closes
    // the box nor is lost; the box shows it, and once OK is clicked the
    // scan is read and quadrant II shows its group.
    void aScanWhileABoxIsOpenIsReadAfterIt_data() {
        QTest::addColumn<QString>("labelScan");  // the label on the screen
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("action");  // "print", or a scan that opens the box
        QTest::addColumn<int>("kind");        // QMessageBox::Icon of the box
        QTest::addColumn<QString>("text");    // the box's text, as far as it goes
        QTest::newRow("a collection date the product requires, after Print")
            << "=W00012512345600=%5100=<E0004V00" << "Full Face" << "Zebra B" << "print" << int(QMessageBox::Critical)
            << "Product E0004 requires a Collection Date";
        QTest::newRow("a label the printer never confirmed, after Print")
            << "=%5100" << "ABO-Rh" << "Zebra D" << "print" << int(QMessageBox::Warning)
            << "Label may have printed: the printer Zebra D (port 4, address 127.0.0.10)";
        QTest::newRow("the print server's error, after Print")
            << "=%5100" << "ABO-Rh" << "Zebra A" << "print" << int(QMessageBox::Critical) << "ERR(104) ";
        QTest::newRow("a product the site lacks, after a scan")
            << "=%5100" << "ABO-Rh" << "Zebra A" << "=<E9999V00" << int(QMessageBox::Critical)
            << QString::fromStdU16String(std::u16string(kProductNotFound));
    }
    void aScanWhileABoxIsOpenIsReadAfterIt() {
        QFETCH(QString, labelScan);
        QFETCH(QString, type);
        QFETCH(QString, printer);
        QFETCH(QString, action);
        QFETCH(int, kind);
        QFETCH(QString, text);
        cv::test::LoopbackQueue silent({.address = "127.0.0.10",
                                        .port = site_.printerPort,
                                        .dataAnswerAfter = std::chrono::milliseconds(cv::test::kGenerousWaitMs)});
        PortFour port("127.0.0.10");
        TCVSolvaneClientMain w;
        scannedLabelFor(w, labelScan, type, printer);
        QCOMPARE(groupShown(w), QStringLiteral("5100"));
        uiServices().box = realBoxes_;
        QString shown, kept;
        int icon = -1;
        bool open = false;
        NextBox box([&](QMessageBox *b) {
            shown = b->text();
            icon = b->icon();
            scan(kNextScan);
            open = openBox() == b;
            kept = b->informativeText();
            QTest::mouseClick(b->button(QMessageBox::Ok), Qt::LeftButton);
        });
        if (action == QStringLiteral("print")) QTest::mouseClick(w.printPanel->btnPrint, Qt::LeftButton);
        else scan(action);
        ui_.install();
        QVERIFY2(box.acted(), qPrintable(box.failure()));
        QVERIFY2(shown.startsWith(text), qPrintable(shown));
        // Enter does not close it, and it says how to.
        QVERIFY2(shown.endsWith(q(std::u16string(kEnterHeldAtBox))), qPrintable(shown));
        QCOMPARE(icon, kind);
        QVERIFY2(open, "the scanner's keys closed the box");
        QVERIFY2(kept.contains(kNextScan), qPrintable(kept));
        QTRY_COMPARE_WITH_TIMEOUT(groupShown(w), kNextGroup, cv::test::kGenerousWaitMs);
        QCOMPARE(QString::fromStdU16String(w.label.gABORhCode), QStringLiteral("62"));
        QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('|')));
        QCOMPARE(w.focusWidget(), static_cast<QWidget *>(w.edtScan));
        w.close();
    }

    // While a print waits for its printer, "Print" says so and takes no
    // click, the busy cursor shows, and a scan made meanwhile changes
    // nothing of the label on its way: it is read after the reply, however
    // the print ends.
    void aScanDuringAPrintIsReadAfterTheReply_data() {
        QTest::addColumn<bool>("held");       // the queue answers once the scan is made
        QTest::addColumn<bool>("refuses");    // the queue refuses the label
        QTest::addColumn<bool>("confirms");   // the queue confirms the label it took
        QTest::addColumn<QString>("box");     // the box after the reply, as far as it goes; "" none
        QTest::newRow("printed") << true << false << true << "";
        QTest::newRow("may have printed") << false << false << false << "Label may have printed: ";
        QTest::newRow("refused by the printer") << true << true << true << "ERR(127) ";
    }
    void aScanDuringAPrintIsReadAfterTheReply() {
        QFETCH(bool, held);
        QFETCH(bool, refuses);
        QFETCH(bool, confirms);
        QFETCH(QString, box);
        cv::test::QueueBehaviour behaviour{.address = "127.0.0.11", .port = site_.printerPort, .held = held};
        if (!confirms) behaviour.dataAnswerAfter = std::chrono::milliseconds(cv::test::kGenerousWaitMs);
        if (refuses) behaviour.dataAnswer = '\1';  // any byte but 0 refuses the label
        cv::test::LoopbackQueue printer(behaviour);
        PortFour port("127.0.0.11");
        TCVSolvaneClientMain w;
        scannedLabelFor(w, QStringLiteral("=%5100"), QStringLiteral("ABO-Rh"), QStringLiteral("Zebra D"));
        QPushButton *print = w.printPanel->btnPrint;
        PrintButtonSeen during;
        QString groupDuring;
        WhenReady whilePrinting(
            [&] { return print->text() == kPrintingCaption && printer.connections.load() >= 1; },
            [&] {
                during = PrintButtonSeen::of(print);
                scan(kNextScan);
                QTest::mouseClick(print, Qt::LeftButton);
                groupDuring = QString::fromStdU16String(w.label.gABORhCode);
                printer.release();
            },
            QStringLiteral("the print at the printer"));
        QTest::mouseClick(print, Qt::LeftButton);
        QVERIFY2(whilePrinting.acted(), qPrintable(whilePrinting.failure()));
        QVERIFY(!during.enabled);
        QCOMPARE(during.caption, kPrintingCaption);
        QVERIFY(during.busyCursor);
        QCOMPARE(groupDuring, QStringLiteral("51"));
        if (box.isEmpty()) QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('|')));
        else QVERIFY2(boxes_.size() == 1 && boxes_[0].startsWith(box), qPrintable(boxes_.join('|')));
        QTRY_COMPARE_WITH_TIMEOUT(groupShown(w), kNextGroup, cv::test::kGenerousWaitMs);
        QCOMPARE(printer.connections.load(), 1L);
        QCOMPARE(printer.jobs.load(), 1L);
        QVERIFY(print->isEnabled());
        QCOMPARE(print->text(), kPrintCaption);
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(w.focusWidget(), static_cast<QWidget *>(w.edtScan));
        w.close();
    }

    // The main window scans while Unit ID Set prints to a printer that
    // holds the label: the scan made during that print is named at the
    // dialog after the reply, and the main window's label behind the
    // dialog is not touched.
    void aScanDuringALabelDialogsPrintStaysAtTheDialog() {
        cv::test::LoopbackQueue printer({.address = "127.0.0.12", .port = site_.printerPort, .held = true});
        PortFour port("127.0.0.12", u"8");
        QCOMPARE(port.defined, QString());
        TCVSolvaneClientMain w;
        scannedLabelFor(w, QStringLiteral("=%5100"), QStringLiteral("ABO-Rh"), QStringLiteral("Zebra A"));
        uiServices().box = realBoxes_;
        TunitIDSet *unit = nullptr;
        WhenReady dialog(
            [&unit] {
                unit = dynamic_cast<TunitIDSet *>(QApplication::activeModalWidget());
                if (unit && !unit->isActiveWindow()) QApplication::setActiveWindow(unit);
                return unit && unit->isActiveWindow();
            },
            [&unit] {
                chooseItem(unit->cbFormatFile, QStringLiteral("UNIT1"));
                typeInto(unit->edtFIN, QStringLiteral("W1234"));
                typeInto(unit->edtCollectionYear, QStringLiteral("26"));
                typeInto(unit->edtSerialNumber, QStringLiteral("123456"));
                chooseItem(unit->cbPrinters, QStringLiteral("Zebra D"));
                cv::client::test::click(unit->btnPrint);
                cv::client::test::click(unit->btnExit);
            },
            QStringLiteral("the Unit ID Set dialog"));
        WhenReady whilePrinting(
            [&] { return unit && unit->btnPrint->text() == kPrintingCaption && printer.connections.load() >= 1; },
            [&] {
                scan(kNextScan);
                printer.release();
            },
            QStringLiteral("the set at the printer"));
        QString named;
        BoxAfter naming(whilePrinting, &named, QStringLiteral("the box naming the scan"));
        w.menuItem(QStringLiteral("&Unit ID Set"))->trigger();
        ui_.install();
        QVERIFY2(dialog.acted(), qPrintable(dialog.failure()));
        QVERIFY2(whilePrinting.acted(), qPrintable(whilePrinting.failure()));
        QVERIFY2(naming.acted(), qPrintable(naming.failure()));
        // Enter does not close it either, and it says so.
        QCOMPARE(named, unusedScanMessage({kNextScan}, kWhilePrinting) + QStringLiteral("\n\n") +
                            q(std::u16string(kEnterHeldAtBox)));
        // A hand-over to the main window, had there been one, runs now.
        QCoreApplication::processEvents();
        QCOMPARE(groupShown(w), QStringLiteral("5100"));
        QCOMPARE(QString::fromStdU16String(w.label.gABORhCode), QStringLiteral("51"));
        QCOMPARE(printer.jobs.load(), 1L);
        QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('|')));
        w.close();
    }

    void logOutDropsTheChoicesAndKeepsTheOffsets() {
        TCVSolvaneClientMain w;
        logIn(w);
        choose(w.cbSelectLabel, QStringLiteral("ABO-Rh"));
        choose(w.cbSelectPrinter, QStringLiteral("SATO C"));
        w.edtXOffset->setText(QStringLiteral("2.5"));
        w.LogOut1Click();
        QCOMPARE(w.cbSelectLabel->currentIndex(), -1);
        QCOMPARE(w.cbSelectPrinter->currentIndex(), -1);
        QCOMPARE(w.cbSelectPrinter->count(), 0);
        QCOMPARE(w.edtXOffset->text(), QStringLiteral("2.5"));
        QCOMPARE(w.cbSelectLabel->count(), 10);
        w.close();
    }

    void portConfigurationKeepsThePrinterUnderItsNewDescription() {
        registerOpener(QStringLiteral("TPrinterPortConfiguration"), [](QWidget *) {
            SetPortDefinition(printerPort(u"3", u"SATO C renamed", u"2", u"2"));
            portConfigurationClosed();  // as the port window does when it closes
            return int(QDialog::Accepted);
        });
        TCVSolvaneClientMain w;
        logIn(w);
        choose(w.cbSelectLabel, QStringLiteral("ABO-Rh"));
        choose(w.cbSelectPrinter, QStringLiteral("SATO C"));
        w.menuItem(QStringLiteral("&Printer Port Configuration"))->trigger();
        QCOMPARE(w.cbSelectPrinter->currentText(), QStringLiteral("SATO C renamed"));
        QCOMPARE(q(w.printPanel->chosenPort()), QStringLiteral("3"));
        SetPortDefinition(printerPort(u"3", u"SATO C", u"2", u"2"));
        registerOpener(QStringLiteral("TPrinterPortConfiguration"), nullptr);
        w.close();
    }

    // Last: see its cases.
    void operatorTextsOfTheErrors();
};

// What the operator is shown for the errors they can act on, as the real
// server and printers give them: the system's code and text, and a line
// saying what to do.  The slow-down's refusal comes last: the failed
// log-ins it takes slow this address's log-ins from then on.
void PrintPanelTest::operatorTextsOfTheErrors() {
    using Shown = std::function<QStringList(PrintPanelTest &)>;
    // The box after Print on an ABO/Rh label for printer.
    const auto printOn = [](const QString &printer) {
        return [printer](PrintPanelTest &t) {
            TCVSolvaneClientMain w;
            t.aboLabelFor(w, printer);
            QTest::mouseClick(w.printPanel->btnPrint, Qt::LeftButton);
            w.close();
            return t.boxes_;
        };
    };
    const struct {
        const char *what;
        Shown shown;
        QStringList expected;
    } cases[] = {
        {"the printer does not answer", printOn(QStringLiteral("Zebra A")),
         {QStringLiteral("ERR(104) LPD socket connect failed\nThe printer Zebra A (port 1, address 127.0.0.1) does "
                         "not answer: check that it is switched on and connected, then print again.")}},
        {"the printer refuses the label",
         [printOn](PrintPanelTest &t) {
             cv::test::LoopbackQueue refusing(
                 {.address = "127.0.0.12", .port = t.site_.printerPort, .dataAnswer = '\1'});
             PortFour port("127.0.0.12");
             return printOn(QStringLiteral("Zebra D"))(t);
         },
         {QStringLiteral("ERR(127) LPD data record ack invalid\n") + QString::fromStdU16String(std::u16string(kPrinterRefusedAdvice))}},
        {"the activity log cannot take records",
         [printOn](PrintPanelTest &t) {
             cv::test::LoopbackQueue printer({.address = "127.0.0.13", .port = t.site_.printerPort});
             PortFour port("127.0.0.13");
             QStringList shown;
             {
                 // A plain file where the site's "Log" folder was: the
                 // log-in's record is refused, and so is the print.
                 const std::string log = t.site_.dir + "/Log", kept = log + ".kept";
                 std::filesystem::rename(log, kept);
                 std::ofstream(log) << "not a folder";
                 shown = printOn(QStringLiteral("Zebra D"))(t);
                 std::filesystem::remove(log);
                 std::filesystem::rename(kept, log);
             }
             return shown << QStringLiteral("labels the printer took: %1").arg(printer.jobs.load());
         },
         {QStringLiteral("ERR(709) Nothing was printed: the activity log cannot take records; the administrator "
                         "must repair the activity log\n") +
              QString::fromStdU16String(std::u16string(kActivityLogDownAdvice)),
          QStringLiteral("labels the printer took: 0")}},
        {"the server is busy",
         [](PrintPanelTest &t) {
             TCVSolvaneClientMain w;
             t.aboLabelFor(w, QStringLiteral("SATO C"));
             // This address's cap of connections, all taken (a place the
             // server has not yet given up after an earlier request is
             // taken once it has).
             std::vector<std::unique_ptr<cv::test::WireClient>> holding;
             while (holding.size() < kConnectionsPerAddress) {
                 const bool taken = cv::test::waitUntil([&] {
                     auto c = std::make_unique<cv::test::WireClient>();
                     if (!c->connect(t.site_.serverPort)) return false;
                     holding.push_back(std::move(c));
                     return true;
                 });
                 if (!taken) return QStringList{QStringLiteral("<the cap was never reached>")};
             }
             // The client's retries let no real time pass, so that no
             // place frees meanwhile: the server stays busy past their
             // bound.
             const auto realPause = RequestChannel::busyPause;
             const auto realClock = RequestChannel::busyClock;
             std::chrono::steady_clock::time_point now{};
             RequestChannel::busyPause = [&now](std::chrono::milliseconds pause) { now += pause; };
             RequestChannel::busyClock = [&now] { return now; };
             QTest::mouseClick(w.printPanel->btnPrint, Qt::LeftButton);
             RequestChannel::busyPause = realPause;
             RequestChannel::busyClock = realClock;
             holding.clear();
             w.close();
             return t.boxes_;
         },
         {QStringLiteral("ERR(706) Server busy\n") + QString::fromStdU16String(std::u16string(kServerBusyAdvice))}},
        {"a log-in the slow-down refuses unchecked",
         [](PrintPanelTest &) {
             const auto logIn = [] { return QString::fromStdU16String(LogInUser(u"ADMIN", u"Wrong2025").at(1)); };
             QStringList shown;
             for (int i = 0; i < 2; ++i) shown << logIn();
             // Two more at once, within the delay: both are refused without
             // a check, told the rest of the delay (5 s at most; "N" here).
             auto first = std::async(std::launch::async, logIn), second = std::async(std::launch::async, logIn);
             shown << first.get() << second.get();
             shown.replaceInStrings(QRegularExpression(QStringLiteral("in [1-5] seconds?$")),
                                    QStringLiteral("in N seconds"));
             std::sort(shown.begin(), shown.end());
             return shown;
         },
         {QStringLiteral("ERR(703) Log in failed"), QStringLiteral("ERR(703) Log in failed"),
          QStringLiteral("ERR(703) Too many failed log-ins just now; try again in N seconds"),
          QStringLiteral("ERR(703) Too many failed log-ins just now; try again in N seconds")}},
    };
    QStringList wrong;
    for (const auto &c : cases) {
        ui_.clear();
        const QStringList shown = c.shown(*this);
        if (shown != c.expected)
            wrong << QStringLiteral("%1: shown \"%2\", expected \"%3\"")
                         .arg(QString::fromLatin1(c.what), shown.join(QStringLiteral("\" \"")),
                              c.expected.join(QStringLiteral("\" \"")));
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    PrintPanelTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "print_panel_qt.moc"
