// The main window's print controls headless, against a real print server on
// loopback with three printers: "Zebra A" (port 1, ABO/Rh stock), "Zebra B"
// (port 2, full-face stock) and "SATO C" (port 3, ABO/Rh stock).
#include <QtTest/QtTest>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/uLogIn.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/list_requests.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "client/admin/uPrinterPortConfiguration.h"
#include "client/main/print_panel.h"
#include "client/main/uCVSolvaneClientMain.h"
#include "common/prot_ini.h"
#include "testsupport/demo_site.h"
#include "testsupport/lpd_queue.h"
#include "testsupport/wait.h"
#include "testsupport/ui_capture.h"
#include "client/link/dialogs/qt_routines.h"
#include "testsupport/operator_input.h"

using namespace cv::client;

namespace {

QString q(const std::u16string &s) { return QString::fromStdU16String(s); }

QStringList items(const QComboBox *box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

// The operator picks an entry of a list.
void choose(QComboBox *box, const QString &text) {
    const int i = box->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    box->setCurrentIndex(i);
    emit box->activated(i);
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

}  // namespace

class PrintPanelTest : public QObject {
    Q_OBJECT

private:
    cv::test::DemoSite site_;
    cv::client::test::UiCapture ui_;
    QStringList &boxes_ = ui_.boxes;
    int &sounds_ = ui_.sounds;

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

private slots:
    void initTestCase() {
        QVERIFY(site_.make("print"));
        // Only the three printers of the test.
        std::filesystem::remove(site_.dir + "/Config/Portcfg.bin");
        cv::test::useInstallation(site_);
        // Short waits for the printer that never confirms a label.
        std::ofstream(site_.dir + "/Config/cvprintserver.conf", std::ios::app)
            << "\nPrintWaitMs=2000\nPrintAnswerWaitMs=4000\n";
        QVERIFY(site_.run(false));  // no printer listens on the test's queues
        const int port = site_.serverPort;
        QVERIFY(QDir::setCurrent(QStringLiteral(CV_SOURCE_DIR "/client")));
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
        QCOMPARE(count->maxLength(), 4);

        // Leading zeros go when "Print" is pressed, before anything is checked.
        count->setText(QStringLiteral("0012"));
        QTest::mouseClick(w.printPanel->btnPrint, Qt::LeftButton);
        QCOMPARE(count->text(), QStringLiteral("12"));
        count->setText(QStringLiteral("0000"));
        QTest::mouseClick(w.printPanel->btnPrint, Qt::LeftButton);
        QCOMPARE(count->text(), QString());
        QVERIFY(boxes_.isEmpty());  // no label type chosen: nothing to print, nothing said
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
            cv::client::test::typeInto(edit, QStringLiteral("1000"));
            for (int left = 1; left <= 2; ++left) {
                cv::client::test::pressTab();
                QCOMPARE(boxes_, QStringList(left, kOffsetRangeMessage));
                QCOMPARE(sounds_, left);
                QVERIFY(edit->hasFocus());
            }
            cv::client::test::typeInto(edit, QStringLiteral("-1.5"));
            cv::client::test::pressTab();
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

    // A printer takes the whole label and never confirms it: the operator
    // is warned that it may have printed, not told that the print failed.
    void aLabelThePrinterNeverConfirmedIsAWarning() {
        cv::test::LoopbackQueue silent({.address = "127.0.0.9",
                                        .port = site_.printerPort,
                                        .dataAnswerAfter = std::chrono::milliseconds(cv::test::kGenerousWaitMs)});
        PortStruct d = printerPort(u"4", u"Zebra D", u"3", u"2");
        d.PortIntrfc = u"127.0.0.9";
        QCOMPARE(q(SetPortDefinition(d)), QString());
        TCVSolvaneClientMain w;
        aboLabelFor(w, QStringLiteral("Zebra D"));
        QTest::mouseClick(w.printPanel->btnPrint, Qt::LeftButton);
        QCOMPARE(boxes_, QStringList{QStringLiteral(
                             "ERR(707) Label may have printed: port 4 (127.0.0.9) took the label without confirming "
                             "it; look at the printer before printing it again")});
        QCOMPARE(ui_.kinds, QList<BoxKind>{BoxKind::kWarning});
        QCOMPARE(silent.jobs.load(), 1L);
        QVERIFY(w.printPanel->btnPrint->isEnabled());
        w.close();
        PortStruct none;
        none.PortNmbr = u"4";
        none.BaudRate = none.Prtr = none.CRC = none.FormCode = u"0";
        QCOMPARE(q(SetPortDefinition(none)), QString());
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
};

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    PrintPanelTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "print_panel_qt.moc"
