// The printer port window headless: the exact requests against a scripted
// print server, and ports saved through a real cvprintserver.
#include <QtTest/QtTest>

#include "client/admin/register_admin_dialogs.h"
#include "client/admin/uPrinterPortConfiguration.h"
#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/qt_routines.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/session.h"
#include "testsupport/demo_site.h"
#include "testsupport/operator_input.h"
#include "testsupport/scripted_ports.h"
#include "testsupport/ui_capture.h"

using namespace cv::client;
using cv::client::test::ScriptedPorts;
using cv::client::test::ScriptedServer;

namespace {

const QString kAddressMessage = qs(std::u16string(ports::kAddressFormatMessage));

// Fills the editors as the operator would.
void fill(TPrinterPortConfiguration &w, int port, const QString &address, const QString &description, int model,
          const QString &baud, bool crc, int form, const QString &x = "0", const QString &y = "0") {
    // Each editor is set directly through its widget member, with no typing and no focus change,
    // so none of the checks that run on leaving a field fire here; the CRC button is picked by id,
    // 0 when crc is true and 1 when false.
    w.cbPortNumbers->setCurrentIndex(port);
    w.edtPortInterface->setText(address);
    w.edtPortDescription->setText(description);
    w.cbPrinterModels->setCurrentIndex(model);
    // The baud button is found by its caption; if no caption equals baud, this loop checks nothing
    // and the earlier choice stays.
    for (QAbstractButton *b : w.rgBaudRate->buttons())
        if (b->text() == baud) b->setChecked(true);
    w.rgCOMCRC->button(crc ? 0 : 1)->setChecked(true);
    w.cbLabelForms->setCurrentIndex(form);
    w.edtXOffset->setText(x);
    w.edtYOffset->setText(y);
}

// Walks down from the top row and stops at the first row whose first cell is empty, so blank rows
// left in the grid are not collected; every visited row's column-0 item is read, so those items
// must exist.
QStringList gridColumn(const TPrinterPortConfiguration &w, int column) {
    QStringList out;
    for (int r = 0; r < w.sgPrinterPorts->rowCount() && !w.sgPrinterPorts->item(r, 0)->text().isEmpty(); ++r)
        out << w.sgPrinterPorts->item(r, column)->text();
    return out;
}

}  // namespace

// Each test builds its own window, and init clears the captured boxes and sounds and re-scripts
// the ports, so no test sees another's saves or replies.
class PortConfigurationTest : public QObject {
    Q_OBJECT

private:
    // Answers the client's requests in place of a print server; ports_ is attached to it and
    // records every request sent to it in sent.
    ScriptedServer server_;
    ScriptedPorts ports_;
    // Records the message boxes and sounds the window raises instead of showing them, so tests
    // compare the boxes list and the sounds count.
    cv::client::test::UiCapture ui_;

    // Points the client at the scripted server and stores ports 2 and 5; each row is number,
    // address, description, model, baud, CRC flag and label form, and only port 5 has offsets.
    void scripted() {
        server_.useFromClient();
        // Assigning a fresh ScriptedPorts drops the sent requests, scripted replies and list
        // failure that an earlier test set, before it is attached again.
        ports_ = ScriptedPorts{};
        ports_.ports[2] = {"2", "COM2", "Lab A", "3", "9600", "0", "2"};
        ports_.ports[5] = {"5", "192.168.000.010", "Shelf", "3", "9600", "1", "9"};
        ports_.offsets[5] = {"1.5", "-2"};
        ports_.attach(server_);
    }

private slots:
    void initTestCase() {
        // The window loads its lists from this folder, the same one port_rules_test reads the
        // shipped lists from.
        gClientDir = u"" CV_SOURCE_DIR "/client";
        // Installed once for the whole run; init only clears what it has captured.
        ui_.install();
    }
    void init() {
        ui_.clear();
        scripted();
    }

    // FormActivate reads the stored ports into the grid: column 5 shows port 2's flag "0" as No
    // and port 5's "1" as Yes, and the editors start on port None, baud 9600 and CRC No.
    void gridShowsTheServersPorts() {
        TPrinterPortConfiguration w;
        w.FormActivate();
        QCOMPARE(gridColumn(w, 0), (QStringList{"Port 2", "Port 5"}));
        QCOMPARE(gridColumn(w, 5), (QStringList{"No", "Yes"}));
        QCOMPARE(w.sgPrinterPorts->horizontalHeaderItem(6)->text(), QStringLiteral("Label Form"));
        QCOMPARE(w.cbPortNumbers->currentText(), QStringLiteral("None"));
        QCOMPARE(w.rgBaudRate->checkedButton()->text(), QStringLiteral("9600"));
        QCOMPARE(w.rgCOMCRC->checkedId(), 1);
        // A click on port 5 fills the editors with its offsets.
        w.sgPrinterPorts->setCurrentCell(1, 0);
        // Setting the current cell does not fill the editors by itself, so the click handler is
        // called directly.
        w.sgPrinterPortsClick();
        QCOMPARE(w.edtPortInterface->text(), QStringLiteral("192.168.000.010"));
        // The combo index equals the port number, since index 0 is None and index n is port n on
        // the shipped list.
        QCOMPARE(w.cbPortNumbers->currentIndex(), 5);
        QCOMPARE(w.rgCOMCRC->checkedId(), 0);
        QCOMPARE(w.cbLabelForms->currentIndex(), 9);
        QCOMPARE(w.edtXOffset->text(), QStringLiteral("1.5"));
        QCOMPARE(w.edtYOffset->text(), QStringLiteral("-2"));
        // Choosing a port without a row leaves the grid without selection.
        w.cbPortNumbers->setCurrentIndex(7);
        // Changing the index from code does not run the change handler, so it is called by hand;
        // port 7 has no row, so nothing stays selected.
        w.cbPortNumbersChange();
        QVERIFY(w.sgPrinterPorts->selectedItems().isEmpty());
        w.cbPortNumbers->setCurrentIndex(2);
        w.cbPortNumbersChange();
        // Port 2 is the grid's first row, so choosing it selects row 0.
        QCOMPARE(w.sgPrinterPorts->selectedItems().first()->row(), 0);
    }

    void addSendsTheDefinitionThenTheOffsets() {
        TPrinterPortConfiguration w;
        w.FormActivate();
        // Port index 3, model 3, form 6, CRC Yes, and both offsets at fill's default "0".
        fill(w, 3, "COM1", "Lab|1", 3, "9600", true, 6);
        w.btnAddUpdateClick();
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        // The definition goes out first as SPT, with the bar in the description escaped by a
        // backslash and the CRC as T; the offsets follow as a separate SXY for the same port.
        QCOMPARE(ports_.sent, (std::vector<std::string>{"SPT,\"3\",\"COM1\",\"Lab\\|1\",\"3\",\"9600\",\"T\",\"6\"",
                                                        "SXY,\"3\",\"0\",\"0\""}));
    }

    // Each leaving of a field checks it, not only the first after a change.
    void checksOnLeavingAField_data() {
        // Each row names the edit that gets the text, the text typed, and the box expected on
        // leaving it.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");  // empty: taken
        // Rows are named by the refused address itself; each expects the address-format message.
        for (const char *bad : {"COM", "CO1", "1.2.3.4.5", "1234.1.1.1", "a.b.c.d"})
            QTest::newRow(bad) << "address" << bad << kAddressMessage;
        // An empty address passes the leave check; refusing a missing address is left to
        // Add/Update.
        for (const char *good : {"COM12", "192.168.000.001", "12", ""})
            QTest::newRow(good) << "address" << good << QString();
        // 1000 and 1.234 are both refused with the range message, while -1.25 is taken.
        QTest::newRow("X offset 1000") << "x" << "1000" << kOffsetRangeMessage;
        QTest::newRow("Y offset 1.234") << "y" << "1.234" << kOffsetRangeMessage;
        QTest::newRow("X offset -1.25") << "x" << "-1.25" << QString();
    }
    void checksOnLeavingAField() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        TPrinterPortConfiguration w;
        w.FormActivate();
        // The check runs when focus leaves the edit, so the window has to be shown and active for
        // Tab to move real focus.
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w, cv::test::kGenerousWaitMs));
        QLineEdit *edit = field == "address" ? w.edtPortInterface : field == "x" ? w.edtXOffset : w.edtYOffset;
        cv::client::test::typeInto(edit, typed);
        // A refused field keeps the focus and is checked again on the next Tab: after the second
        // Tab the capture holds two copies of the message and two sounds; an accepted field stops
        // after one Tab with no box and no sound.
        for (int left = 1; left <= 2; ++left) {
            cv::client::test::pressTab();
            // QStringList(left, message) is a list of left copies of the message.
            QCOMPARE(ui_.boxes, message.isEmpty() ? QStringList{} : QStringList(left, message));
            QCOMPARE(ui_.sounds, message.isEmpty() ? 0 : left);
            if (message.isEmpty()) break;
            QVERIFY(edit->hasFocus());
        }
    }

    void typedAddressIsUpperCase() {
        TPrinterPortConfiguration w;
        w.FormActivate();
        // keyClicks sends real key events, so the upper-casing the edit applies to typed text is
        // what gets checked.
        QTest::keyClicks(w.edtPortInterface, "com7");
        QCOMPARE(w.edtPortInterface->text(), QStringLiteral("COM7"));
    }

    void checksStopTheSave_data() {
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("message");
        // Index 0 is port None; with the address empty as well, the port number message comes
        // first, since the save checks run in a fixed order.
        QTest::newRow("port None, no address") << 0 << "" << "x" << "You must select a Port Number";
        // Port 4 using port 2's description in lower case is refused, and the message names port
        // 2.
        QTest::newRow("description of port 2")
            << 4 << "COM4" << "lab a"
            << "You must enter a unique Printer Description. This description is already used for Port 2";
        // Port 2 changing only the case of its own description is refused too: the search ignores
        // case and the row it finds is port 2's own.
        QTest::newRow("own description in other letters")
            << 2 << "COM2" << "LAB A"
            << "You must enter a unique Printer Description. This description is already used for Port 2";
    }
    void checksStopTheSave() {
        QFETCH(int, port);
        QFETCH(QString, address);
        QFETCH(QString, description);
        QFETCH(QString, message);
        TPrinterPortConfiguration w;
        w.FormActivate();
        fill(w, port, address, description, 3, "9600", false, 2);
        w.btnAddUpdateClick();
        // Exactly one box and no request: each refusal stops the save before anything is sent.
        QCOMPARE(ui_.boxes, QStringList{message});
        QVERIFY(ports_.sent.empty());
    }

    void offsetsAndRefusals() {
        TPrinterPortConfiguration w;
        w.FormActivate();
        // An empty Y saves the definition only.
        fill(w, 6, "COM6", "Six", 3, "9600", false, 2, "1", "");
        w.btnAddUpdateClick();
        QCOMPARE(ports_.sent.size(), size_t(1));
        // rfind from position 0 tests that the request starts with SPT for port 6.
        QVERIFY(ports_.sent[0].rfind("SPT,\"6\"", 0) == 0);
        // A refused SXY: the definition stays saved, the fixed message.
        ports_.sent.clear();
        // Only the SXY is refused; the SPT before it is answered as saved.
        ports_.sxyReply = "ERR,\"702\",\"Bad field value\"";
        fill(w, 6, "COM6", "Six", 3, "9600", false, 2);
        w.btnAddUpdateClick();
        // The refused SXY shows a fixed message rather than the server's text, after both requests
        // were sent.
        QCOMPARE(ui_.boxes, QStringList{qs(std::u16string(ports::kOffsetsNotSetMessage))});
        QCOMPARE(ports_.sent.size(), size_t(2));
        // A refused SPT: its text, nothing more sent.
        ui_.boxes.clear();
        ports_.sent.clear();
        // The editors still hold port 6 from the last fill; a refused SPT shows the server's code
        // and text as ERR(code) text.
        ports_.sptReply = "ERR,\"078\",\"Port set printer model invalid\"";
        w.btnAddUpdateClick();
        QCOMPARE(ui_.boxes, QStringList{"ERR(078) Port set printer model invalid"});
        // Only the SPT is sent: a refused definition stops the offsets from going out.
        QCOMPARE(ports_.sent.size(), size_t(1));
    }

    void unreadablePortListSavesNothing() {
        TPrinterPortConfiguration w;
        w.FormActivate();
        fill(w, 6, "COM6", "Six", 3, "9600", false, 2);
        // The failure is scripted after FormActivate, and Add/Update still meets it, so the save
        // reads the port list again and sends nothing when that read fails.
        ports_.portListFailure = "ERR,\"144\",\"Mutex wait failed\"";
        w.btnAddUpdateClick();
        QCOMPARE(ui_.boxes, QStringList{"ERR(144) Mutex wait failed"});
        QVERIFY(ports_.sent.empty());
    }

    // Deleting sends an SPT for port 5 with empty address and description and "0" in every other
    // field, and raises no confirmation box.
    void deleteSendsABlankPortWithoutQuestion() {
        TPrinterPortConfiguration w;
        w.FormActivate();
        w.cbPortNumbers->setCurrentIndex(5);
        w.btnDeleteClick();
        QCOMPARE(ports_.sent, (std::vector<std::string>{"SPT,\"5\",\"\",\"\",\"0\",\"0\",\"0\",\"0\""}));
        QVERIFY(ui_.boxes.isEmpty());
        // A refused delete says why.
        ports_.sptReply = "ERR,\"704\",\"Not allowed\"";
        w.btnDeleteClick();
        QCOMPARE(ui_.boxes, QStringList{"ERR(704) Not allowed"});
    }

    void closingRunsTheClosedHandler() {
        int closed = 0;
        // The handler is set before opening and cleared at the end so later tests do not count
        // closings.
        setPortConfigurationClosedHandler([&closed] { ++closed; });
        // Registration lets openDialog create the window from its class name.
        registerAdminDialogs();
        // openDialog does not return until the window closes, so the Exit click is queued with a
        // zero timer and runs from the event loop once the window is among the top-level widgets.
        QTimer::singleShot(0, [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<TPrinterPortConfiguration *>(w)) d->btnExitClick();
        });
        QVERIFY(openDialog(QStringLiteral("TPrinterPortConfiguration"), nullptr).has_value());
        QCOMPARE(closed, 1);
        setPortConfigurationClosedHandler({});
    }

    // Through a real print server: the CRC flag as "Yes" and "No".
    void realServerKeepsBothCrcFlags() {
        // A real print server started with the "ports" site data, replacing the scripted one for
        // this test.
        cv::test::DemoSite site;
        QVERIFY(site.start("ports"));
        QVERIFY(site.logIn());
        {
            TPrinterPortConfiguration w;
            w.FormActivate();
            // Ports 14 and 15, one saved with CRC Yes and one with No, so the grid shows whether
            // both flags come back as saved.
            fill(w, 14, "COM1", "Serial yes", 3, "9600", true, 2);
            w.btnAddUpdateClick();
            fill(w, 15, "COM1", "Serial no", 3, "9600", false, 2);
            w.btnAddUpdateClick();
            QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
            // Ports 1 to 13 are the demo printer's.
            QStringList ports = gridColumn(w, 0);
            QCOMPARE(ports.size(), 15);
            QCOMPARE(ports.mid(13), (QStringList{"Port 14", "Port 15"}));
            QCOMPARE(gridColumn(w, 5).mid(13), (QStringList{"Yes", "No"}));
            // After a save the grid selects the row of the port just saved: port 15 is row 14.
            QCOMPARE(w.sgPrinterPorts->selectedItems().first()->row(), 14);
            w.cbPortNumbers->setCurrentIndex(15);
            // A deleted port is blanked on the server and no longer listed, so its row leaves the
            // grid.
            w.btnDeleteClick();
            QCOMPARE(gridColumn(w, 0).mid(13), QStringList{"Port 14"});
        }
        site.stop();
        // The site pointed the client at the real server; this points it back at the scripted one.
        server_.useFromClient();
    }
};

// QTEST_MAIN builds the QApplication the widgets need and runs every private slot as a test.
QTEST_MAIN(PortConfigurationTest)
#include "port_configuration_qt.moc"
