// The red-cell-antigen and HLA special-testing dialogs, headless; the
// default text comes from a real print server with the demo data.
#include <QtTest/QtTest>

#include "client/labels/uRCATestText.h"
#include "client/labels/uSpecialTestDS.h"
#include "client/link/dialogs/address_edits.h"
#include "client/link/session.h"
#include "client/model/client_context.h"
#include "client/model/label_preview_core.h"
#include "common/rca_test_text.h"
#include "testsupport/demo_site.h"
#include "testsupport/operator_input.h"
#include "testsupport/ui_capture.h"

using namespace cv::client;
using namespace cv::client::test;

namespace {

// The demo table's row of a DS12Order as the print server holds it now.
TStringArray storedRow(int ds12Order) {
    // Reads the whole table from the server on each call and matches the order column against the
    // wire form of the number; an empty array when no row matches.
    for (const TStringArray &row : readDS12Table())
        if (row[cv::kDS12Order] == fromWire(std::to_string(ds12Order))) return row;
    return {};
}

}  // namespace

// Runs the dialogs headless; message boxes are captured by ui_ instead of shown.
class SpecialTestingDialogsTest : public QObject {
    Q_OBJECT

private:
    // Captured message-box texts in ui_.boxes, which tests compare against; emptied before each
    // test.
    cv::client::test::UiCapture ui_;

    // Calls the OK handler directly rather than clicking the button.
    static void ok(TSpecialTestDS12 &d) { d.btnOKClick(); }

private slots:
    // Capture is installed once for the whole run; gClientDir points at the source tree so the
    // dialogs find their data files.
    void initTestCase() {
        ui_.install();
        gClientDir = u"" CV_SOURCE_DIR "/client";
    }
    // Each test starts with no captured boxes, a fresh client context and an empty gMenuSet, so
    // what one dialog's OK stored cannot reach the next test.
    void init() {
        ui_.clear();
        resetClientContext();
        gMenuSet.clear();
    }

    // Traces the code digit by digit: list 0 at index 4 gives "4" after the prefix, list 1 at 5
    // gives "5", list 8 at 8 puts "8" at position 8, and grid cell row 3, column 0 gives "03" as
    // the last two digits.
    void ds12BuildsAndRestores() {
        LabelState &label = clientContext().label;
        {
            TSpecialTestDS12 d(nullptr);
            // An untouched dialog with an empty context shows a leading 9 and zeros elsewhere.
            QCOMPARE(d.code(), u"=\\900000000000000000");
            d.lists[0]->setCurrentIndex(4);
            d.lists[1]->setCurrentIndex(5);
            d.lists[8]->setCurrentIndex(8);
            d.cellClicked(3, 0);  // value 03 (23 is "reserved for future use" in our list)
            QCOMPARE(d.code(), u"=\\450000008000000003");
            // Setting cE writes "8" at position 14 and also forces position 0 to 9 and disables
            // list 0.
            d.lists[kListcE]->setCurrentIndex(8);
            QVERIFY(!d.lists[0]->isEnabled());
            QCOMPARE(d.code(), u"=\\950000008000008003");
            ok(d);
        }
        // Checked after the scope ended, so these are what OK stored, not the dialog's own view.
        QCOMPARE(label.gTestCode, u"=\\950000008000008003");
        QCOMPARE(label.gTestType, u"12");
        {
            // Reopened: the lists restored and Rh still locked.
            TSpecialTestDS12 d(nullptr);
            QVERIFY(!d.lists[0]->isEnabled());
            // While locked, list 0 shows index 9, matching the "9" in the code.
            QCOMPARE(d.lists[0]->currentIndex(), 9);
            QCOMPARE(d.code(), u"=\\950000008000008003");
            // Clearing cE unlocks list 0 but leaves it at 9.
            d.lists[kListcE]->setCurrentIndex(0);
            QVERIFY(d.lists[0]->isEnabled());
            QCOMPARE(d.lists[0]->currentIndex(), 9);
        }
        // A stored code with 4 in the Rh place and cE set: opening rewrites the place to 9 and
        // locks the list.
        label.gTestCode = u"=\\450000008000008003";  // a stored code that kept Rh
        TSpecialTestDS12 d(nullptr);
        QVERIFY(!d.lists[0]->isEnabled());
        QCOMPARE(d.code(), u"=\\950000008000008003");
    }

    void ds12GridAndMessage() {
        LabelState &label = clientContext().label;
        TSpecialTestDS12 d(nullptr);
        int removed = -1;
        // Grid cells are scanned column by column (row k % 10, column k / 10) for the first one
        // marked unusable.
        for (int k = 0; k < 100 && removed < 0; ++k) {
            const QTableWidgetItem *item = d.sgPos17_18->item(k % 10, k / 10);
            if (item && (item->text() == "removed" || item->text() == "reserved for future use")) removed = k;
        }
        QVERIFY(removed >= 0);
        d.cellClicked(removed % 10, removed / 10);
        // An unusable cell sets the last two digits to 99.
        QCOMPARE(d.code().substr(18), u"99");

        // Unticked, the limit is 300; ticking cuts the 250 characters to 200 and the counter shows
        // 200/200.
        d.cbBarCode->setChecked(false);
        d.memoTestMessage->setPlainText(QString(250, QLatin1Char('m')));
        QCOMPARE(d.lblCharCount->text(), QStringLiteral("Message Length: 250/300"));
        d.cbBarCode->setChecked(true);
        QCOMPARE(d.memoTestMessage->toPlainText().size(), 200);
        QCOMPARE(d.lblCharCount->text(), QStringLiteral("Message Length: 200/200"));

        d.memoTestMessage->setPlainText(QStringLiteral("a \"b\""));
        ok(d);
        // A double quote gives one box and OK stores no code.
        QCOMPARE(ui_.boxes.size(), 1);
        QVERIFY(ui_.boxes[0].contains("double quote"));
        QVERIFY(label.gTestCode.empty());

        // Outer pipes are dropped and the doubled pipe collapses: "|a||b|" is stored as "a|b".
        d.memoTestMessage->setPlainText(QStringLiteral("|a||b|"));
        ok(d);
        QCOMPARE(label.gTestMessage, u"a|b");
        QCOMPARE(label.gTestCode, u"=\\900000000000000099");
    }

    void ds12MessageWithoutBarCode() {
        LabelState &label = clientContext().label;
        {
            TSpecialTestDS12 d(nullptr);
            d.cbBarCode->setChecked(false);
            d.memoTestMessage->setPlainText(QStringLiteral("x"));
            ok(d);
        }
        // Without the bar code, OK keeps the message and type "12" but stores an empty code.
        QCOMPARE(label.gTestCode, u"");
        QCOMPARE(label.gTestMessage, u"x");
        QCOMPARE(label.gTestType, u"12");
        TSpecialTestDS12 d(nullptr);  // a message without code opens unticked
        QVERIFY(!d.cbBarCode->isChecked());
        QCOMPARE(d.memoTestMessage->toPlainText(), QStringLiteral("x"));
        // A 127-character menu set with only position 31 set to '1' hides the builder button.
        gMenuSet = std::u16string(127, u'0');
        gMenuSet[31] = u'1';
        TSpecialTestDS12 denied(nullptr);
        QVERIFY(denied.btnRCABuilder->isHidden());
    }

    void ds14BuildsAndRestores() {
        LabelState &label = clientContext().label;
        {
            TSpecialTestDS14 d(nullptr);
            d.cbHLAA1->setCurrentText(QStringLiteral("A1"));
            d.cbHLAA2->setCurrentText(QStringLiteral("A2"));
            d.cbHLAB1->setCurrentText(QStringLiteral("B7"));
            d.cbHLAB2->setCurrentText(QStringLiteral("B8"));
            const int results[8] = {5, 8, 0, 0, 0, 0, 0, 4};
            for (int i = 0; i < 8; ++i) d.results[i]->setCurrentIndex(results[i]);
            d.btnOKClick();
        }
        // After "&{" the four types give 01 02 07 08, then one digit per result index (5, 8, 0, 0,
        // 0, 0, 0, 4), then "00".
        QCOMPARE(label.gTestCode, u"&{010207085800000400");
        QCOMPARE(label.gTestType, u"14");
        QCOMPARE(label.gDS14Parts, (TStringArray{u"A1", u"A2", u"B7", u"B8"}));
        TSpecialTestDS14 d(nullptr);
        QCOMPARE(d.cbHLAA2->currentText(), QStringLiteral("A2"));
        QCOMPARE(d.cbHLAB2->currentText(), QStringLiteral("B8"));
        QCOMPARE(d.results[1]->currentIndex(), 8);
        QCOMPARE(d.code(), u"&{010207085800000400");
        // A kept type gone from the list: the structure's own code selects it.
        label.gDS14Parts = {u"A1", u"gone", u"B7", u"gone"};
        TSpecialTestDS14 again(nullptr);
        QCOMPARE(again.code(), u"&{010207085800000400");
    }

    // With the default text switched on, a changed list refills the memo
    // from the server's "DS12TestText"; typed text stops that.
    void ds12DefaultTextFromServer() {
        // Each server test starts its own demo site under its own name and logs in before opening
        // windows.
        cv::test::DemoSite site;
        QVERIFY(site.start("rca"));
        QVERIFY(site.logIn());
        LabelState &label = clientContext().label;
        // Both switches are set so that a list change fills the memo automatically.
        label.gPrintDefaultTestMsg = true;
        label.gDefaultTestMsgActive = true;
        TSpecialTestDS12 d(nullptr);
        QVERIFY(d.memoTestMessage->toPlainText().isEmpty());  // none on opening
        d.lists[0]->setCurrentIndex(4);
        const std::u16string expected = readDS12DefaultText(d.code());
        QVERIFY(!expected.empty());
        QCOMPARE(us(d.memoTestMessage->toPlainText()), expected);
        d.memoTestMessage->moveCursor(QTextCursor::End);
        // Typing turns the automatic text off, so the next list change keeps the typed "z".
        d.memoTestMessage->insertPlainText(QStringLiteral("z"));  // typed
        QVERIFY(!label.gDefaultTestMsgActive);
        d.lists[1]->setCurrentIndex(5);
        QVERIFY(d.memoTestMessage->toPlainText().endsWith(QLatin1Char('z')));
        // Use Default refills from the server for the current code and switches the automatic text
        // back on.
        d.btnUseDefaultClick();
        QCOMPARE(us(d.memoTestMessage->toPlainText()), readDS12DefaultText(d.code()));
        QVERIFY(label.gDefaultTestMsgActive);
    }
    // What the maintenance window saved stays saved: a search (or Clear)
    // after a Save shows the saved texts, and the next Save of another text
    // of the same row does not write the old one back.
    void maintenanceKeepsWhatWasSaved() {
        cv::test::DemoSite site;
        QVERIFY(site.start("rcasaved"));
        QVERIFY(site.logIn());
        TRCATestTextBuilder w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w, cv::test::kGenerousWaitMs));
        // Grid row 0 holds the table's order-1 row.
        QCOMPARE(w.sgTestText->item(0, kTcName)->text(), QStringLiteral("C"));  // DS12 order 1
        clickCell(w.sgTestText, 0, kTcName);
        QCOMPARE(w.edtPositive->text(), QStringLiteral("C+"));
        typeInto(w.edtPositive, QStringLiteral("C POS A"));
        click(w.btnSave);
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));

        typeInto(w.edtSearch, QStringLiteral("rh'"));
        click(w.btnSearch);
        // The search after the Save raises no box, so nothing was left counted as unsaved.
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));  // no question: nothing unsaved
        QCOMPARE(w.sgTestText->item(0, kTcName)->text(), QStringLiteral("C"));
        QCOMPARE(w.sgTestText->item(0, kTcPos)->text(), QStringLiteral("C POS A"));
        clickCell(w.sgTestText, 0, kTcName);
        QCOMPARE(w.edtPositive->text(), QStringLiteral("C POS A"));
        typeInto(w.edtNegative, QStringLiteral("C NEG A"));
        click(w.btnSave);
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        // The second Save stored the new negative text and kept the positive text of the first.
        TStringArray stored = storedRow(1);
        QCOMPARE(qs(stored[cv::kDS12TextPos]), QStringLiteral("C POS A"));
        QCOMPARE(qs(stored[cv::kDS12TextNeg]), QStringLiteral("C NEG A"));

        // Button1 is the Clear button; it reloads every row with the saved texts.
        click(w.Button1);  // Clear: every row, as saved
        QCOMPARE(w.sgTestText->item(0, kTcPos)->text(), QStringLiteral("C POS A"));
        QCOMPARE(w.sgTestText->item(0, kTcNeg)->text(), QStringLiteral("C NEG A"));
        // After an unchanged Save the stored positive text is still the saved one.
        click(w.btnSave);  // nothing changed: the row is not sent again
        QCOMPARE(qs(storedRow(1)[cv::kDS12TextPos]), QStringLiteral("C POS A"));
    }

    // A grid cell takes the characters its table column holds: 30 for the
    // other name, 20 for a text; the edit, the cell and what is saved agree.
    void maintenanceCellsTakeTheTableWidths() {
        cv::test::DemoSite site;
        QVERIFY(site.start("rcacells"));
        QVERIFY(site.logIn());
        TRCATestTextBuilder w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w, cv::test::kGenerousWaitMs));
        // 36 characters, longer than either column's width.
        const QString typed = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
        QVERIFY(typeIntoCell(w.sgTestText, 1, kTcAKA, typed));
        QVERIFY(typeIntoCell(w.sgTestText, 1, kTcNeg, typed));
        QCOMPARE(w.sgTestText->item(1, kTcAKA)->text(), typed.left(30));
        QCOMPARE(w.sgTestText->item(1, kTcNeg)->text(), typed.left(20));
        // The edit below the grid shows the same truncated text as the cell.
        QCOMPARE(w.edtNegative->text(), typed.left(20));
        click(w.btnSave);
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        // Grid row 1 is the table's order-2 row.
        const TStringArray stored = storedRow(2);
        QCOMPARE(qs(stored[cv::kDS12AKA]), typed.left(30));
        QCOMPARE(qs(stored[cv::kDS12TextNeg]), typed.left(20));
    }

    // The separator refuses "^" anywhere in it, also beside another
    // character, and Save stores nothing while it is there.
    void separatorRefusesAnyCaret() {
        cv::test::DemoSite site;
        QVERIFY(site.start("rcacaret"));
        QVERIFY(site.logIn());
        const QString caret = QString::fromUtf16(kCaretSeparator.data(), kCaretSeparator.size());
        TRCATestTextPrintOrderSettings order;
        order.show();
        QVERIFY(QTest::qWaitForWindowActive(&order, cv::test::kGenerousWaitMs));
        // The box appears while typing ";^", not only on Save.
        typeInto(order.edtSeparatorCharacters, QStringLiteral(";^"));
        QCOMPARE(ui_.boxes, QStringList{caret});
        ui_.boxes.clear();
        click(order.btnSave);
        QCOMPARE(ui_.boxes, QStringList{caret});
        // Focus is back in the separator edit after the refused Save.
        QVERIFY(order.edtSeparatorCharacters->hasFocus());
        // Every row still holds the demo separator ";^", so nothing was written.
        for (const TStringArray &row : readDS12Table()) QCOMPARE(qs(row[cv::kDS12Separator]), QStringLiteral(";^"));
    }

    // "Get Default Message" builds the text even where the site switched
    // default texts off; the automatic text follows the switch.
    void getDefaultMessageWhateverTheSwitch() {
        cv::test::DemoSite site;
        QVERIFY(site.start("rcaoff"));
        QVERIFY(site.logIn());
        {
            TRCATestTextPrintOrderSettings order;
            order.show();
            QVERIFY(QTest::qWaitForWindowActive(&order, cv::test::kGenerousWaitMs));
            // Saving with Do Not Print clears gPrintDefaultTestMsg for this session.
            click(order.rbDoNotPrint);
            click(order.btnSave);
            QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        }
        LabelState &label = clientContext().label;
        QVERIFY(!label.gPrintDefaultTestMsg);
        TSpecialTestDS12 d(nullptr);
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d, cv::test::kGenerousWaitMs));
        chooseItem(d.lists[0], 4);
        QVERIFY(d.memoTestMessage->toPlainText().isEmpty());  // switched off: nothing automatic
        // The server gives no default text while the switch is off.
        QVERIFY(readDS12DefaultText(d.code()).empty());
        click(d.btnUseDefault);
        // kIgnored builds the text from the table rows whatever the switch says; here it begins
        // "C+; c+; E+; e+" for list 0 at index 4.
        const std::u16string built = ds12TextFromRows(readDS12Table(), d.code(), DS12Switch::kIgnored);
        QVERIFY(!built.empty());
        QVERIFY2(built.starts_with(u"C+; c+; E+; e+"), toWire(built).c_str());
        QCOMPARE(us(d.memoTestMessage->toPlainText()), built);
        QVERIFY(!label.gPrintDefaultTestMsg);  // printing stays off
    }

    // The maintenance windows against the demo table: a search, an edited
    // other name saved and read again, the separator and print switch of
    // every row.
    void defaultTextWindowsOnServer() {
        cv::test::DemoSite site;
        QVERIFY(site.start("rcamaint"));
        QVERIFY(site.logIn());
        {
            TRCATestTextBuilder w;
            w.show();
            QVERIFY(QTest::qWaitForWindowActive(&w, cv::test::kGenerousWaitMs));
            const int all = w.sgTestText->rowCount();
            QVERIFY(all > 0);
            // "fy" matches "Fya" and "Fyb", so the search ignores case.
            w.edtSearch->setText(QStringLiteral("fy"));
            w.btnSearchClick();
            QCOMPARE(w.sgTestText->rowCount(), 2);  // "Fya" and "Fyb" of the demo rows
            QCOMPARE(w.sgTestText->item(0, 0)->text(), QStringLiteral("Fya"));
            QCOMPARE(w.sgTestText->item(1, 0)->text(), QStringLiteral("Fyb"));
            w.edtSearch->setText(QStringLiteral("zzz"));
            w.btnSearchClick();
            // A search with no match shows a box and keeps the previous two rows.
            QCOMPARE(ui_.boxes.value(0), QStringLiteral("No results found."));
            QCOMPARE(w.sgTestText->rowCount(), 2);
            w.btnClearClick();
            QCOMPARE(w.sgTestText->rowCount(), all);
            clickCell(w.sgTestText, 0, 0);
            // The other-name edit writes through to grid column 1 at once.
            typeInto(w.edtAlsoKnownAs, QStringLiteral("Other name"));
            QCOMPARE(w.sgTestText->item(0, 1)->text(), QStringLiteral("Other name"));
            click(w.btnSave);
            QVERIFY(!w.model.changed());
        }
        // A new window reads the saved other name back from the server.
        TRCATestTextBuilder again;
        QCOMPARE(again.sgTestText->item(0, 1)->text(), QStringLiteral("Other name"));

        ui_.clear();
        TRCATestTextPrintOrderSettings order;
        // The stored "^" is shown as a space, so ";^" appears as "; ".
        QCOMPARE(order.edtSeparatorCharacters->text(), QStringLiteral("; "));  // stored ";^"
        order.edtSeparatorCharacters->setText(QStringLiteral("^"));
        QCOMPARE(ui_.boxes.value(0), QString::fromUtf16(kCaretSeparator.data(), kCaretSeparator.size()));
        // The space is stored as "^", giving "^:" in every row.
        order.edtSeparatorCharacters->setText(QStringLiteral(" :"));
        order.rbDoNotPrint->click();
        // Set true first so that the Save is seen to turn it off.
        clientContext().label.gPrintDefaultTestMsg = true;
        order.btnSaveClick();
        QVERIFY(!clientContext().label.gPrintDefaultTestMsg);
        for (const auto &row : readDS12Table()) {
            QCOMPARE(row[cv::kDS12Separator], u"^:");
            QCOMPARE(row[cv::kDS12UseBuilder], u"F");
        }
    }
};

// Creates the application and runs each private slot in turn, calling init before each one.
QTEST_MAIN(SpecialTestingDialogsTest)
#include "special_testing_dialogs_qt.moc"
