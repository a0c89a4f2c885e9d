// The label print frame and the instruction label headless: the exact
// requests against a scripted print server, and a label printed through a
// real cvprintserver into the demo printer.
#include <QtTest/QtTest>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/labels/register_label_dialogs.h"
#include "client/labels/uInstructionLabel.h"
#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/dialogs/qt_routines.h"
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

// A format-file member of the family, to see the frame's format list.
class FormatFileDialog : public TLabelPrintFrame {
public:
    // Builds a frame that lists format files, with no parent widget; formatFilesListedByName
    // relies on it filling cbFormatFile from the Format folder under gDataPath.
    FormatFileDialog() : TLabelPrintFrame(nullptr, {QStringLiteral("Format"), u"8", false, true}) {}
    using TLabelPrintFrame::selectedFormat;

protected:
    // Only a chosen printer is required, so nothing else in this dialog can block a print.
    bool checkFields() override { return requirePrinter(); }
    // The request ignores both arguments and returns a sender that answers "ACK" without any port
    // traffic, so this dialog only shows the frame's own behaviour.
    PrintSend printRequest(const std::u16string &, const std::u16string &) override {
        return [] { return std::u16string(u"ACK"); };
    }
    void clearFields() override {}
};

// Collects every entry's text in index order, so a whole combo box can be compared in one
// QCOMPARE.
QStringList items(const QComboBox *box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

// If the description is not listed, findText gives -1 and the selection is cleared. The frame's
// change handler is then run directly, which loads the printer's offsets;
// printerSetUpSelectsThePrinterAgain checks this with "1.5".
void choosePrinter(TLabelPrintFrame &w, const QString &description) {
    w.cbPrinters->setCurrentIndex(w.cbPrinters->findText(description));
    w.cbPrintersChange();
}

// Builds the exact PIN request a print should send: port, title, ten empty lines, justification
// and count, each quoted. For example, pin("2", "", "0", "7") gives PIN,"2","" followed by ten ,""
// and then ,"0","7".
std::string pin(const std::string &port, const std::string &title, const std::string &justify,
                const std::string &count) {
    std::string text = "PIN,\"" + port + "\",\"" + title + "\"";
    for (int i = 0; i < 10; ++i) text += ",\"\"";
    return text + ",\"" + justify + "\",\"" + count + "\"";
}

}  // namespace

// Checks requests against a scripted server and ports that init rebuilds before each slot. The
// last two slots start a real demo site and hand the client back to the scripted server when they
// finish.
class LabelPrintFrameTest : public QObject {
    Q_OBJECT

private:
    // Answers the client's requests; useFromClient points the session at it again after a demo
    // site has been used.
    ScriptedServer server_;
    // Holds the port table, the offsets, the canned replies and every request sent, in order, in
    // sent.
    ScriptedPorts ports_;
    // Records message boxes and sounds instead of showing them; clear() empties both lists.
    cv::client::test::UiCapture ui_;

private slots:
    // The capture is installed and the dialogs registered once for the whole run; everything else
    // is reset per slot.
    void initTestCase() {
        ui_.install();
        registerLabelDialogs();
    }
    // Every one of the 127 menu rights starts as '0'. rightsHideSetUpAndOffsets changes one
    // position and relies on all the others staying '0'.
    void init() {
        ui_.clear();
        gMenuSet = std::u16string(127, u'0');
        server_.useFromClient();
        // A fresh table each slot, so an added Bench port, offsets or an error reply never reaches
        // the next slot.
        ports_ = ScriptedPorts{};
        // Port 1 ends in "9" and port 2 in "2". Only ports ending in "2" (INST, and Bench later
        // on) appear in the instruction window.
        ports_.ports[1] = {"1", "COM1", "CB1", "3", "9600", "0", "9"};
        ports_.ports[2] = {"2", "COM2", "INST", "3", "9600", "0", "2"};
        ports_.attach(server_);
    }

    // CB1 is left out. Nothing is selected and the offsets are empty until a printer is chosen.
    // Print is refused first, with nothing sent.
    void listsOnlyThePrintersOfItsStock() {
        TInstructionLbl w;
        w.FormActivate();
        QCOMPARE(items(w.cbPrinters), QStringList{"INST"});
        QCOMPARE(w.cbPrinters->currentIndex(), -1);
        QVERIFY(w.edtXOffset->text().isEmpty());
        w.btnPrintClick();
        QCOMPARE(ui_.boxes, QStringList{"A Printer must be selected"});
        QVERIFY(ports_.sent.empty());
    }

    // Each row gives the text typed, the text left in the field after Print, the count sent (empty
    // if nothing is sent) and the refusal shown.
    void numberOfLabels_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("box");  // a refusal: nothing is sent
        const QString range = QStringLiteral(
            "The Number of Labels must be from 1 to 9999. Type a number in that range, or leave it empty to print one.");
        // Leading zeros are stripped before sending: "0007" is shown and sent as "7". An all-zero
        // text is refused as typed, without stripping.
        QTest::newRow("leading zeros") << "0007" << "7" << "7" << "";
        QTest::newRow("zeros only") << "0000" << "0000" << "" << range;
        QTest::newRow("zero") << "0" << "0" << "" << range;
        // An empty count prints one label, as the refusal text promises.
        QTest::newRow("empty") << "" << "" << "1" << "";
        QTest::newRow("four digits") << "9999" << "9999" << "9999" << "";
        QTest::newRow("five digits") << "10000" << "10000" << "" << range;
        QTest::newRow("one with four leading zeros") << "00001" << "1" << "1" << "";
    }
    void numberOfLabels() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, sent);
        QFETCH(QString, box);
        TInstructionLbl w;
        w.FormActivate();
        choosePrinter(w, "INST");
        // setText bypasses the digit filter, so the refusal at Print is what gets tested.
        w.edtNumberOfLabels->setText(typed);
        w.btnPrintClick();
        QCOMPARE(w.edtNumberOfLabels->text(), shown);
        QCOMPARE(ui_.boxes, box.isEmpty() ? QStringList() : QStringList{box});
        // Sent exactly once, to port "2" (INST), with an empty title and justification "0".
        if (sent.isEmpty()) QVERIFY(ports_.sent.empty());
        else QCOMPARE(ports_.sent, (std::vector<std::string>{pin("2", "", "0", sent.toStdString())}));
    }

    // A letter is dropped where it was typed: the cursor stays after "12" and one sound is played.
    void digitFieldDropsOtherCharacters() {
        TInstructionLbl w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w, cv::test::kGenerousWaitMs));
        w.edtNumberOfLabels->setFocus();
        QTest::keyClicks(w.edtNumberOfLabels, "12a");
        QCOMPARE(w.edtNumberOfLabels->text(), QStringLiteral("12"));
        QCOMPARE(w.edtNumberOfLabels->cursorPosition(), 2);
        QCOMPARE(ui_.sounds, 1);
        // The count is no field that moves on when full: a fifth digit
        // stays in it.
        QTest::keyClicks(w.edtNumberOfLabels, "345");
        // Five digits stay in the field; the count is only refused at Print, as in the "five
        // digits" row.
        QCOMPARE(w.edtNumberOfLabels->text(), QStringLiteral("12345"));
        QVERIFY(w.edtNumberOfLabels->hasFocus());
    }

    // Set sends the chosen port with empty offsets as "0". On an error reply, the box shows the
    // code in parentheses with its text, and focus goes to the X offset.
    void setStoresTheOffsets() {
        ports_.ports[3] = {"3", "COM3", "Bench", "3", "9600", "0", "2"};
        TInstructionLbl w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w, cv::test::kGenerousWaitMs));
        choosePrinter(w, "Bench");
        w.btnSetXYOffestClick();
        QCOMPARE(ports_.sent, (std::vector<std::string>{"SXY,\"3\",\"0\",\"0\""}));
        QCOMPARE(ui_.boxes, QStringList{"The X and Y Offsets have been set"});
        ui_.boxes.clear();
        // Replaced before the second Set, so the same click now gets a refusal from the server.
        ports_.sxyReply = "ERR,\"071\",\"Port not defined\"";
        w.btnSetXYOffestClick();
        QCOMPARE(ui_.boxes, QStringList{"ERR(071) Port not defined"});
        QVERIFY(w.edtXOffset->hasFocus());
    }

    // Rights positions are 1-based, and both '1' and '2' count as set.
    void rightsHideSetUpAndOffsets_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QChar>("value");
        QTest::newRow("11 is 1") << 11 << QChar('1');
        QTest::newRow("11 is 2") << 11 << QChar('2');
        QTest::newRow("12 is 1") << 12 << QChar('1');
        QTest::newRow("12 is 2") << 12 << QChar('2');
    }
    // Position 11 hides Printer Set Up. Position 12 hides Set and makes the X offset read-only.
    // With '0' everywhere else, only the named control changes.
    void rightsHideSetUpAndOffsets() {
        QFETCH(int, position);
        QFETCH(QChar, value);
        // gMenuSet is 0-based, so position 11 is index 10.
        gMenuSet[position - 1] = value.unicode();
        TInstructionLbl w;
        w.show();
        QCOMPARE(w.btnPrinterSetUp->isVisible(), position != 11);
        QCOMPARE(w.btnSetXYOffest->isVisible(), position != 12);
        QCOMPARE(w.edtXOffset->isReadOnly(), position == 12);
    }

    // After setup, the frame finds the printer again by its description. While INST keeps its
    // name, it stays selected and its offsets {"1.5", "2"} are reloaded. Once the description is
    // renamed, nothing is selected, both offsets are empty and the list shows the new name.
    void printerSetUpSelectsThePrinterAgain() {
        ports_.offsets[2] = {"1.5", "2"};
        int opened = 0;
        std::string renameTo;
        // Replaces the port configuration window; each open is counted, and the port may be
        // renamed while it is "open".
        registerOpener(QStringLiteral("TPrinterPortConfiguration"), [&](QWidget *) {
            ++opened;
            // Index 2 of a port row is the description the combo box shows ("INST").
            if (!renameTo.empty()) ports_.ports[2][2] = renameTo;
            return 1;
        });
        TInstructionLbl w;
        w.FormActivate();
        choosePrinter(w, "INST");
        QCOMPARE(w.edtXOffset->text(), QStringLiteral("1.5"));
        w.btnPrinterSetUpClick();
        QCOMPARE(w.cbPrinters->currentText(), QStringLiteral("INST"));
        QCOMPARE(w.edtYOffset->text(), QStringLiteral("2"));
        renameTo = "Instructions";
        w.btnPrinterSetUpClick();
        QCOMPARE(opened, 2);
        QCOMPARE(w.cbPrinters->currentIndex(), -1);
        QVERIFY(w.edtXOffset->text().isEmpty() && w.edtYOffset->text().isEmpty());
        QCOMPARE(items(w.cbPrinters), QStringList{"Instructions"});
    }

    // A refused print leaves the title and the printer as they were, so the operator can retry.
    void refusedPrintKeepsTheEntries() {
        ports_.printReply = "ERR,\"088\",\"Printer label form mismatch\"";
        TInstructionLbl w;
        w.FormActivate();
        choosePrinter(w, "INST");
        w.edtTitle->setText("Keep");
        w.btnPrintClick();
        QCOMPARE(ui_.boxes, QStringList{"ERR(088) Printer label form mismatch"});
        QCOMPARE(w.edtTitle->text(), QStringLiteral("Keep"));
        QCOMPARE(w.cbPrinters->currentText(), QStringLiteral("INST"));
    }

    // The names are listed without their extensions, whatever the case of the extension, and
    // sorted: "DIN4" comes before "Set1". The list cannot be edited, and selectedFormat stays
    // empty until an entry is chosen.
    void formatFilesListedByName() {
        const cv::testing::TempDir temp;
        const std::string dir = temp.path();
        std::filesystem::create_directories(dir + "/Format");
        for (const char *f : {"Set1.fmt", "DIN4.FMT"}) std::ofstream(dir + "/Format/" + f) << "x";
        // The frame looks for the Format folder under gDataPath, which here is the temporary
        // directory.
        gDataPath = fromWire(dir);
        FormatFileDialog w;
        w.FormActivate();
        QCOMPARE(items(w.cbFormatFile), (QStringList{"DIN4", "Set1"}));
        QCOMPARE(w.cbFormatFile->currentIndex(), -1);
        QVERIFY(!w.cbFormatFile->isEditable());
        QVERIFY(w.selectedFormat().empty());
        w.cbFormatFile->setCurrentIndex(1);
        QCOMPARE(qs(w.selectedFormat()), QStringLiteral("Set1"));
    }

    // The first Print sends justification "0". After Clear deselects the printer, the next Print
    // sends "-1", and clicking button 1 sends "1". All three go to Bench's port "3".
    void instructionRequest() {
        ports_.ports[3] = {"3", "COM3", "Bench", "3", "9600", "0", "2"};
        TInstructionLbl w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w, cv::test::kGenerousWaitMs));
        choosePrinter(w, "Bench");
        w.btnPrintClick();
        w.btnClearClick();
        QCOMPARE(w.cbPrinters->currentIndex(), -1);
        choosePrinter(w, "Bench");
        w.btnPrintClick();
        w.rgJustify->button(1)->click();
        w.btnPrintClick();
        QCOMPARE(ports_.sent,
                 (std::vector<std::string>{pin("3", "", "0", "1"), pin("3", "", "-1", "1"), pin("3", "", "1", "1")}));
        // A 27th character cannot be typed.
        w.edtLine[0]->setFocus();
        // Twenty-seven characters are typed but only twenty-six are kept; the line's limit is 26.
        QTest::keyClicks(w.edtLine[0], QString(27, QChar('x')));
        QCOMPARE(w.edtLine[0]->text().size(), 26);
    }

    // The double quote is reported each time the field is left, not when
    // it is typed; Print names the field and sends nothing.
    void quoteOnEveryLeavingAndAtPrint() {
        // Uses the real widget path (show, keys, Tab), because the refusal comes from leaving the
        // field.
        TInstructionLbl w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w, cv::test::kGenerousWaitMs));
        choosePrinter(w, "INST");
        // Typing a quote draws no box yet.
        typeInto(w.edtLine[2], "a\"b");
        QVERIFY(ui_.boxes.isEmpty());
        const QString leaving = "The double quote (\") is a reserved character and is not permitted in the Line 3.";
        for (int left = 1; left <= 2; ++left) {
            pressTab();
            QCOMPARE(ui_.boxes, QStringList(left, leaving));
            QVERIFY(w.edtLine[2]->hasFocus());
        }
        ui_.boxes.clear();
        click(w.btnPrint);
        QCOMPARE(ui_.boxes,
                 QStringList{"The double quote (\") is a reserved character and is not permitted in the Line 3."});
        QVERIFY(w.edtLine[2]->hasFocus());
        QVERIFY(ports_.sent.empty());
        QCOMPARE(w.edtLine[2]->text(), QStringLiteral("a\"b"));  // the text is kept
    }

    // The offsets: refused each time an edit is left, and "Set" checks them
    // as the main window's does, so the server never gets a text it would
    // refuse without naming the edit.
    void offsetsOnEveryLeavingAndAtSet_data() {
        // Each row names the edit that is refused, or "" when Set should send both texts as typed.
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("y");
        QTest::addColumn<QString>("refused");  // "x", "y" or "" (sent)
        // 1000 is out of range, while 999.99 and -999.99 are accepted. Three decimals, two points,
        // a trailing sign or a sign alone are refused. A leading "+" and a bare ".5" are accepted.
        QTest::newRow("1000") << "1000" << "" << "x";
        QTest::newRow("-1000") << "" << "-1000" << "y";
        QTest::newRow("three decimals") << "1.234" << "0" << "x";
        QTest::newRow("two points") << "0" << "1.2.3" << "y";
        QTest::newRow("sign last") << "5-" << "" << "x";
        QTest::newRow("sign alone") << "-" << "" << "x";
        QTest::newRow("limits") << "999.99" << "-999.99" << "";
        QTest::newRow("plus and point") << "+5" << ".5" << "";
    }
    void offsetsOnEveryLeavingAndAtSet() {
        QFETCH(QString, x);
        QFETCH(QString, y);
        QFETCH(QString, refused);
        TInstructionLbl w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w, cv::test::kGenerousWaitMs));
        choosePrinter(w, "INST");
        // The edit under test is typed last and left twice.
        const bool yTested = refused == "y";
        QLineEdit *tested = yTested ? w.edtYOffset : w.edtXOffset;
        // The other edit is filled first, so the only edit that Tab leaves is the one under test.
        typeInto(yTested ? w.edtXOffset : w.edtYOffset, yTested ? x : y);
        typeInto(tested, yTested ? y : x);
        if (!refused.isEmpty()) {
            for (int left = 1; left <= 2; ++left) {
                pressTab();
                // One more message and one more sound for each leaving: two Tabs give two of each.
                QCOMPARE(ui_.boxes, QStringList(left, kOffsetRangeMessage));
                QCOMPARE(ui_.sounds, left);
                QVERIFY(tested->hasFocus());
            }
            // Cleared so that the counts below come from Set alone.
            ui_.clear();
        }
        click(w.btnSetXYOffest);
        if (refused.isEmpty()) {
            // The texts go out unchanged: the "limits" row sends SXY,"2","999.99","-999.99" to
            // INST's port.
            QCOMPARE(ports_.sent, (std::vector<std::string>{"SXY,\"2\",\"" + x.toStdString() + "\",\"" +
                                                            y.toStdString() + "\""}));
            QCOMPARE(ui_.boxes, QStringList{"The X and Y Offsets have been set"});
            return;
        }
        QCOMPARE(ui_.boxes, QStringList{kOffsetRangeMessage});
        QCOMPARE(ui_.sounds, 1);
        QVERIFY(tested->hasFocus());
        QVERIFY(ports_.sent.empty());
    }

    // A count of four digits, typed and printed as an operator does, reaches
    // the printer as that many labels.
    void fourDigitCountsPrintThatManyLabels() {
        // A real server and printer are used here, so the count is checked in the printed job
        // rather than in the request.
        cv::test::DemoSite site;
        QVERIFY(site.start("count"));
        QVERIFY(site.logIn());
        const struct {
            const char *typed;
            const char *quantity;
        } cases[] = {{"1000", "^PQ1000^"}, {"9999", "^PQ9999^"}};
        // Each print is the demo printer's next job: the first case is job 1, the second is job 2.
        int job = 0;
        for (const auto &c : cases) {
            TInstructionLbl w;
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w, cv::test::kGenerousWaitMs));
            QCOMPARE(w.cbPrinters->count(), 1);
            w.cbPrinters->setFocus();
            // The down key selects the only printer, as an operator would.
            QTest::keyClick(w.cbPrinters, Qt::Key_Down);
            QCOMPARE(w.cbPrinters->currentIndex(), 0);
            w.edtTitle->setFocus();
            QTest::keyClicks(w.edtTitle, "KEEP REFRIGERATED");
            w.edtNumberOfLabels->setFocus();
            QTest::keyClicks(w.edtNumberOfLabels, c.typed);
            QCOMPARE(w.edtNumberOfLabels->text(), QString::fromUtf8(c.typed));
            QTest::mouseClick(w.btnPrint, Qt::LeftButton);
            QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
            const std::string text = site.job(++job);
            // The job must carry the quantity command with the full four-digit count.
            QVERIFY2(text.find(c.quantity) != std::string::npos, text.c_str());
        }
        // The scripted server is restored so that any later slot talks to it again.
        site.stop();
        server_.useFromClient();
    }

    // The demo folder's form-2 port is the demo printer.
    void instructionPrintsIntoTheDemoPrinter() {
        cv::test::DemoSite site;
        QVERIFY(site.start("instruction"));
        QVERIFY(site.logIn());
        {
            TInstructionLbl w;
            w.FormActivate();
            QCOMPARE(w.cbPrinters->count(), 1);
            w.cbPrinters->setCurrentIndex(0);
            w.edtTitle->setText("KEEP REFRIGERATED");
            w.edtLine[0]->setText("Store at 1-6 C");
            w.btnPrintClick();
            QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        }
        // The first job on the demo printer is the label printed above, once the window has
        // closed.
        std::string job = site.job(1);
        std::vector<cv::test::ZplField> texts;
        // Bar codes are skipped, so exactly the title and the first line should remain, in that
        // order.
        for (const cv::test::ZplField &f : cv::test::zplFields(job))
            if (!f.barCode) texts.push_back(f);
        QCOMPARE(texts.size(), size_t(2));
        QCOMPARE(texts[0].data, std::string("KEEP REFRIGERATED"));
        QCOMPARE(texts[1].data, std::string("Store at 1-6 C"));
        // The render's marks: they begin where the first text stands, end
        // below the last one, and stay on the label (50.8 mm at 12 dots).
        QVERIFY(std::filesystem::exists(cv::test::kNodeModules / "zpl-renderer-js" / "package.json"));
        const std::string png = site.dir + "/instruction.png";
        // Renders the job on a 50.8 by 50.8 mm label. The output gives the image path and then the
        // inked box as x0, y0, x1, y1.
        cv::test::Command r = cv::test::renderZpl(site.jobPath(1), png, 50.8, 50.8);
        QVERIFY2(r.status == 0, r.out.c_str());
        std::istringstream marks(r.out);
        std::string drawn;
        int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
        marks >> drawn >> x0 >> y0 >> x1 >> y1;
        QCOMPARE(drawn, png);
        // 50.8 × 12 = 609.6, truncated to 609 dots; the box must lie within 0..608 on both axes.
        const int label = int(50.8 * 12);
        QVERIFY2(x0 >= 0 && y0 >= 0 && x1 < label && y1 < label, r.out.c_str());
        // The text fields' top-left corner and lowest bottom edge, taken from the job, frame where
        // the ink is expected.
        int left = label, top = label, bottom = 0;
        for (const cv::test::ZplField &t : texts) {
            left = std::min(left, t.x);
            top = std::min(top, t.y);
            bottom = std::max(bottom, t.y + t.height);
        }
        // A glyph's ink starts a little inside its cell.
        QVERIFY2(x0 >= left && x0 <= left + 6 && y0 >= top && y0 <= top + 6, r.out.c_str());
        // The ink's lower edge must fall within the lowest text field's height: below its top and
        // not past its bottom.
        QVERIFY2(y1 > bottom - texts.back().height && y1 <= bottom, r.out.c_str());
        site.stop();
        server_.useFromClient();
    }
};

// Creates the application and runs every private slot in order, with init before each one.
QTEST_MAIN(LabelPrintFrameTest)
#include "label_print_frame_qt.moc"
