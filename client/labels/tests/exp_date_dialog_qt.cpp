// The expiration dialog headless against a real cvprintserver with the demo
// facilities and products, on a fixed clock (2025-03-05 10:00); the
// special-testing dialogs are the real ones, the product look-up a fake.
#include <QtTest/QtTest>

#include "client/labels/register_label_dialogs.h"
#include "client/labels/uExpDateTime.h"
#include "client/labels/uSpecialTestDS.h"
#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/session.h"
#include "client/model/client_context.h"
#include "testsupport/demo_site.h"
#include "testsupport/operator_input.h"
#include "testsupport/ui_capture.h"
#include "testsupport/wait.h"

using namespace cv::client;
using namespace cv::client::test;
using namespace std::chrono;

namespace {

// Turns the label's UTF-16 fields into QString, so QCOMPARE can print both sides as text when a
// check fails.
QString q(const std::u16string &s) { return QString::fromStdU16String(s); }

// Runs work on the next modal dialog of type Dialog once it shows.
template <typename Dialog>
void onNextModal(std::function<void(Dialog *)> work) {
    // The zero-delay timer defers the wait until the event loop runs, which happens inside the
    // modal dialog the caller's next click opens. Without it, the wait would block before the
    // dialog exists. It polls for up to kGenerousWaitMs for an active modal widget of type Dialog.
    QTimer::singleShot(0, [work] {
        (void)QTest::qWaitFor([] { return qobject_cast<Dialog *>(QApplication::activeModalWidget()) != nullptr; },
                         cv::test::kGenerousWaitMs);
        // The wait's result is ignored and the cast is made again, so work runs only on a dialog
        // of the asked type. If none shows in time, work never runs and the test's own checks
        // fail.
        if (auto *dlg = qobject_cast<Dialog *>(QApplication::activeModalWidget())) work(dlg);
    });
}

}  // namespace

// Each slot builds its own TExpDateTime on the shared LabelState and reads back what the dialog
// wrote there or showed. init gives every test a fresh context and empty captures.
class ExpDateDialogTest : public QObject {
    Q_OBJECT

private:
    cv::test::DemoSite site_;
    cv::client::test::UiCapture ui_;
    // These references alias the capture's fields so init can reset them by short names: the texts
    // of the boxes shown, the count of sounds, and the answer the next box returns.
    QStringList &boxes_ = ui_.boxes;
    int &sounds_ = ui_.sounds;
    BoxAnswer &answer_ = ui_.answer;
    // Counts runs of the fake product look-up registered in initTestCase; init sets it back to
    // zero.
    int lookUps_ = 0;

    // Returns the label state inside the shared client context, so the test and the dialog read
    // and write the same object.
    LabelState &label() { return clientContext().label; }

private slots:
    // The capture is installed first, so any box shown during setup is caught. If starting the
    // server or logging in fails, the whole test case stops.
    void initTestCase() {
        ui_.install();
        // Fixes the clock at 2025-03-05 10:00, so every expiry row below is judged against that
        // minute.
        din::entryClock() = [] { return LocalNow{sys_days(year{2025} / 3 / 5), hours{10}}; };
        // The product look-up makes its product current itself.
        registerOpener(QStringLiteral("TProductLookUp"), [this](QWidget *) {
            ++lookUps_;
            label().gProductCode = u"E0005";
            label().gProductRec.assign(1, TStringArray(kProductRecFields));
            label().gProductRec[0][0] = u"E0005";
            return int(QDialog::Accepted);
        });
        registerLabelDialogs();
        gClientDir = u"" CV_SOURCE_DIR "/client";
        // The reply timeout is raised to the generous wait, so a slow answer from the real server
        // is not taken as a failure.
        gReplyTimeoutMs = cv::test::kGenerousWaitMs;  // the server here answers
        QVERIFY(site_.start("expdt"));
        QVERIFY(site_.logIn());
    }
    // Resets the captures, the look-up count and the box answer, then the context and the global
    // flags. The log-in is repeated after the context reset, and its result is not checked.
    void init() {
        boxes_.clear();
        sounds_ = 0;
        lookUps_ = 0;
        answer_ = BoxAnswer::kOk;
        resetClientContext();
        gMenuSet = std::u16string(127, u'0');
        // gCheckExpDate makes OK run the expiry checks. gUSDateTimeFormat makes the dialog open on
        // date and time; usFormatOffOpensOnDateOnly turns it off.
        gCheckExpDate = true;
        gUSDateTimeFormat = true;
        site_.logIn();
    }
    void cleanupTestCase() { site_.stop(); }

    void opensWithTheListsAndToday() {
        TExpDateTime dlg;
        dlg.show();
        QVERIFY(boxes_.isEmpty());
        // The demo site supplies two processing legends. The first one shown is "Collected and
        // Processed By", and the date opens on the fixed clock's day.
        QCOMPARE(dlg.cbProcessingLegend->count(), 2);
        QCOMPARE(dlg.cbProcessingLegend->currentText(), QStringLiteral("Collected and Processed By"));
        QVERIFY(dlg.rbDateTime->isChecked());
        QCOMPARE(dlg.dtpDate->date(), QDate(2025, 3, 5));
        QCOMPARE(dlg.btnGenMessage->text(), QStringLiteral("Special Test Message\n\r(No Bar Code)"));
        QCOMPARE(dlg.memoFacilityFields->toPlainText().section(u'\n', 0, 0),
                 QStringLiteral("Facility Identification Number:"));
    }

    void usFormatOffOpensOnDateOnly() {
        gUSDateTimeFormat = false;
        TExpDateTime dlg;
        dlg.show();
        QVERIFY(dlg.rbDateOnly->isChecked());
        // isVisibleTo judges visibility relative to the dialog itself, so the check holds whatever
        // the headless screen does.
        QVERIFY(dlg.dtpDate->isVisibleTo(&dlg));
        QVERIFY(!dlg.dtpTime->isVisibleTo(&dlg));
    }

    // Each row gives the date kind, the date, the time, the expected box (or none) and the
    // expected code. For the date-only tomorrow row, 2025-03-06 gives "025": the year's last three
    // digits. The day of the year is 31+28+6 = 65, hence "025065". For the minute ahead row, 10:01
    // on day 64 gives "064" plus "1001".
    void expiryChecks_data() {
        QTest::addColumn<bool>("withTime");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("code");
        QTest::newRow("date only today") << false << QDate(2025, 3, 5) << QTime()
                                         << "The selected date indicates the product has already expired." << "";
        QTest::newRow("date only tomorrow") << false << QDate(2025, 3, 6) << QTime() << "" << "025065";
        QTest::newRow("a minute past") << true << QDate(2025, 3, 5) << QTime(9, 59)
                                       << "The selected date and time indicates the product has already expired."
                                       << "";
        QTest::newRow("a minute ahead") << true << QDate(2025, 3, 5) << QTime(10, 1) << "" << "0250641001";
    }
    void expiryChecks() {
        QFETCH(bool, withTime);
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(QString, box);
        QFETCH(QString, code);
        TExpDateTime dlg;
        dlg.show();
        (withTime ? dlg.rbDateTime : dlg.rbDateOnly)->setChecked(true);
        dlg.dtpDate->setDate(date);
        if (withTime) dlg.dtpTime->setTime(time);
        // A refused OK shows one box and leaves the dialog open with no code written. An accepted
        // one writes the code and closes the dialog.
        dlg.btnOK->click();
        QCOMPARE(boxes_, box.isEmpty() ? QStringList() : QStringList{box});
        QCOMPARE(dlg.isVisible(), !box.isEmpty());
        QCOMPARE(q(label().gExpDateCode), code);
    }

    // 2026-12-12 09:05, processing facility W1234 typed, the second legend
    // and the FDA number: quadrant IV's values.
    void okWritesQuadrantIV() {
        TExpDateTime dlg;
        dlg.show();
        // The window is activated and awaited so the key clicks below reach the edit; the wait's
        // result is ignored.
        dlg.activateWindow();
        (void)QTest::qWaitForWindowActive(&dlg, cv::test::kGenerousWaitMs);
        dlg.dtpDate->setDate(QDate(2026, 12, 12));
        dlg.dtpTime->setTime(QTime(9, 5));
        dlg.edtFacilityWorldCode->setFocus();
        // "ow1234" typed as keys leaves "W1234": the leading "o" is refused with one sound, and
        // the "w" is kept upper-cased. Five known characters fetch the facility into the memo and
        // move the focus to the FDA check box.
        QTest::keyClicks(dlg.edtFacilityWorldCode, QStringLiteral("ow1234"));
        QCOMPARE(dlg.edtFacilityWorldCode->text(), QStringLiteral("W1234"));
        QCOMPARE(sounds_, 1);
        QVERIFY(dlg.memoFacilityData->toPlainText().contains(QStringLiteral("Westmoor")));
        QVERIFY(dlg.chkboxIncldFDANo->hasFocus());
        dlg.chkboxIncldFDANo->setChecked(true);
        dlg.cbProcessingLegend->setCurrentIndex(1);
        dlg.btnOK->click();
        QCOMPARE(boxes_, QStringList());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // For 2026-12-12 09:05, the code is "026", then day 346 (334 days through November in a
        // non-leap year plus 12), then "0905".
        QCOMPARE(q(label().gExpDateCode), QStringLiteral("0263460905"));
        QCOMPARE(q(label().gExpDateText), QStringLiteral("12 DEC 2026 09:05"));
        QVERIFY(label().gExpTimeSet && !label().gExpDateOnly);
        QCOMPARE(q(label().gProcFacCode), QStringLiteral("W1234"));
        // The facility's row is stored alongside its code, with the code as its first cell.
        QVERIFY(!label().gProcFacRow.empty() && label().gProcFacRow[0] == u"W1234");
        QCOMPARE(q(label().gProcMessage), QStringLiteral("Further Processing By"));
        QVERIFY(label().gInclProcFDALicNmbr);

        // Opened again, the dialog shows what the label holds.
        TExpDateTime again;
        // A second dialog on the same label state opens showing the time, facility, legend and FDA
        // choice just written.
        again.show();
        QCOMPARE(again.dtpTime->time(), QTime(9, 5));
        QCOMPARE(again.edtFacilityWorldCode->text(), QStringLiteral("W1234"));
        QCOMPARE(again.cbProcessingLegend->currentText(), QStringLiteral("Further Processing By"));
        QVERIFY(again.chkboxIncldFDANo->isChecked());
    }

    // A short code is refused each time the edit is left, and by Enter on
    // "OK" straight from the edit (an unknown five-character one the typing
    // rule already emptied).
    void okRefusesShortFacilityCodes_data() {
        QTest::addColumn<QString>("code");
        QTest::newRow("W12") << "W12";
        QTest::newRow("W") << "W";
    }
    void okRefusesShortFacilityCodes() {
        QFETCH(QString, code);
        // A facility code already on the label shows that a refused OK leaves it untouched.
        label().gProcFacCode = u"W0001";
        TExpDateTime dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg, cv::test::kGenerousWaitMs));
        // The date is moved past the clock, so only the facility code can be refused.
        dlg.dtpDate->setDate(QDate(2025, 4, 1));
        const QString fiveDigits = QStringLiteral("The Facility Identification Number must be five digits long.");
        typeInto(dlg.edtFacilityWorldCode, code);
        // Each Tab out of the edit adds the same box again and returns the focus to the edit.
        // QStringList(left, fiveDigits) expects left copies of it.
        for (int left = 1; left <= 2; ++left) {
            pressTab();
            QCOMPARE(boxes_, QStringList(left, fiveDigits));
            QVERIFY(dlg.edtFacilityWorldCode->hasFocus());
        }
        boxes_.clear();
        // Return in the edit triggers the default OK button. The leaving check runs there too, and
        // neither the facility nor an expiry code is written.
        QTest::keyClick(dlg.edtFacilityWorldCode, Qt::Key_Return);  // the default button, "OK"
        QCOMPARE(boxes_, QStringList{fiveDigits});
        QVERIFY(dlg.isVisible());
        QCOMPARE(q(label().gProcFacCode), QStringLiteral("W0001"));
        QVERIFY(label().gExpDateCode.empty());
    }

    void unknownFacilityIsEmptied() {
        TExpDateTime dlg;
        dlg.show();
        // setText with no keys still runs the check on the edit. An unknown five-character code
        // brings the box, and the edit is emptied.
        dlg.edtFacilityWorldCode->setText(QStringLiteral("W7777"));
        QCOMPARE(boxes_, QStringList{QStringLiteral("The Facility does not exist.")});
        QCOMPARE(dlg.edtFacilityWorldCode->text(), QString());
    }

    void buttonsFollowTheTestType_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("enabled");  // DS10, DS12, DS14, general
        // Each digit stands for one button in the order DS10, DS12, DS14, general, with 1 meaning
        // enabled. A set test type leaves only its own button, and an empty type enables all four.
        QTest::newRow("10") << "10" << "1000";
        QTest::newRow("12") << "12" << "0100";
        QTest::newRow("14") << "14" << "0010";
        QTest::newRow("gen") << "gen" << "0001";
        QTest::newRow("none") << "" << "1111";
    }
    void buttonsFollowTheTestType() {
        QFETCH(QString, type);
        QFETCH(QString, enabled);
        label().gTestType = type.toStdU16String();
        TExpDateTime dlg;
        dlg.show();
        QString state;
        for (QPushButton *b : {dlg.btnDS10, dlg.btnDS12, dlg.btnDS14, dlg.btnGenMessage})
            state += b->isEnabled() ? u'1' : u'0';
        QCOMPARE(state, enabled);
        // Clear Message enables every button again and empties the label's test type.
        dlg.btnClearMessage->click();
        QVERIFY(dlg.btnDS10->isEnabled() && dlg.btnDS12->isEnabled() && dlg.btnDS14->isEnabled() &&
                dlg.btnGenMessage->isEnabled());
        QVERIFY(label().gTestType.empty());
    }

    // The red-cell button opens the real dialog; its code shows in the memo
    // and the other buttons are disabled.
    void ds12ResultShowsInTheMemo() {
        TExpDateTime dlg;
        dlg.show();
        // The handler is queued before the click, because the click blocks in the modal DS12
        // dialog. It picks the fifth entry of the first list and presses OK.
        onNextModal<TSpecialTestDS12>([](TSpecialTestDS12 *d) {
            d->lists[0]->setCurrentIndex(4);
            d->btnOKClick();
        });
        dlg.btnDS12->click();
        QCOMPARE(q(label().gTestType), QStringLiteral("12"));
        // The code starts "=\4" and the memo "Bar Code: 4": the memo shows the code without its
        // first two characters.
        QVERIFY(label().gTestCode.starts_with(u"=\\4"));
        QVERIFY(dlg.memoTestMessage->toPlainText().startsWith(QStringLiteral("Bar Code: 4")));
        QVERIFY(dlg.btnDS12->isEnabled() && !dlg.btnDS10->isEnabled() && !dlg.btnDS14->isEnabled());
        // OK keeps the test type the DS12 dialog set.
        dlg.btnOK->click();
        QCOMPARE(q(label().gTestType), QStringLiteral("12"));
    }

    void cancelAfterDs14RestoresFiveValues() {
        LabelState &s = label();
        s.gTestMessage = u"Kept message";
        s.gDefaultTestMsgActive = true;
        // A full copy of the label taken before the DS14 dialog runs, compared field by field
        // after the dialog's Exit.
        const LabelState before = s;
        TExpDateTime dlg;
        dlg.show();
        onNextModal<TSpecialTestDS14>([](TSpecialTestDS14 *d) {
            d->cbHLAA1->setCurrentText(QStringLiteral("A1"));
            d->cbBarCode->setChecked(true);
            d->memoTestMessage->setPlainText(QStringLiteral("HLA typed"));
            d->btnOKClick();
        });
        dlg.btnDS14->click();
        QCOMPARE(q(s.gTestType), QStringLiteral("14"));
        QCOMPARE(q(s.gDS14Parts[0]), QStringLiteral("A1"));
        QVERIFY(!s.gTestCode.empty());
        // Exit (Cancel) puts back the test code, message, type, DS14 parts and default-message
        // flag, undoing what the DS14 dialog's OK wrote.
        dlg.btnExit->click();
        QCOMPARE(s.gTestCode, before.gTestCode);
        QCOMPARE(s.gTestMessage, before.gTestMessage);
        QCOMPARE(s.gTestType, before.gTestType);
        QCOMPARE(s.gDS14Parts, before.gDS14Parts);
        QCOMPARE(s.gDefaultTestMsgActive, before.gDefaultTestMsgActive);
    }

    // With no current product a typed code is fetched and shown, and only
    // reaches gEnteredProductCode; the product's own message is dropped
    // from the special test message.
    void typedProductWithoutCurrentProduct() {
        // Preset to the same text E0010 carries as its product message, so OK has to drop it.
        label().gTestMessage = u"Hemoglobin S negative";
        TExpDateTime dlg;
        dlg.show();
        // "12345" inserted at once keeps "2345": the "1" is refused for its position and costs one
        // sound, and the rest stay.
        dlg.edtProductCode->insert(QStringLiteral("12345"));
        QCOMPARE(dlg.edtProductCode->text(), QStringLiteral("2345"));
        QCOMPARE(sounds_, 1);
        dlg.edtProductCode->clear();
        dlg.edtProductCode->setFocus();
        // Typing "e0010" fetches the product from the server. The memo shows its code, name and a
        // "21D" line, and the product's message lands in gProdTestMessage.
        QTest::keyClicks(dlg.edtProductCode, QStringLiteral("e0010"));
        QCOMPARE(dlg.memoProductInfo->toPlainText(), QStringLiteral("E0010\nWhole Blood\n21D"));
        QCOMPARE(dlg.memoTestMessage->toPlainText(), QStringLiteral("Hemoglobin S negative"));
        QCOMPARE(q(label().gProdTestMessage), QStringLiteral("Hemoglobin S negative"));
        dlg.dtpDate->setDate(QDate(2025, 4, 1));
        dlg.btnOK->click();
        QCOMPARE(boxes_, QStringList());
        // With no current product, the typed code reaches only gEnteredProductCode, and the test
        // message equal to the product's is emptied.
        QCOMPARE(q(label().gEnteredProductCode), QStringLiteral("E0010"));
        QVERIFY(label().gProductCode.empty());
        QVERIFY(label().gTestMessage.empty());
    }

    // Another code for the current product asks the new product's
    // statement question (demo caution "A3").
    void changedProductAsksItsQuestion() {
        ClientContext &ctx = clientContext();
        // The session tables hold question Q1, statements S1 and S3, and a caution rule "A3":
        // default S1, with Q1 choosing S3. The box answer is Yes, so S3 is taken.
        ctx.session.gQnTable = {{u"Q1", u"Is the unit irradiated?"}};
        ctx.session.gSnTable = {{u"S1", u"Default stmt"}, {u"S3", u"Irradiated stmt"}};
        ctx.session.gSSTable = {{u"A3", u"S1", u"", u"Q1/S3", u""}};
        ctx.label.gProductCode = u"E0002";
        answer_ = BoxAnswer::kYes;
        TExpDateTime dlg;
        dlg.show();
        QCOMPARE(dlg.edtProductCode->text(), QStringLiteral("E0002"));
        dlg.edtProductCode->setText(QStringLiteral("E0001"));
        dlg.dtpDate->setDate(QDate(2025, 4, 1));
        dlg.btnOK->click();
        // The question box names the new code and its description before the question text.
        QCOMPARE(boxes_, QStringList{QStringLiteral(
                             "For product E0001 (RED BLOOD CELLS for further manufacturing):\nIs the unit irradiated?")});
        QCOMPARE(q(ctx.label.gProductCode), QStringLiteral("E0001"));
        QCOMPARE(q(ctx.label.gStmtText), QStringLiteral("Irradiated stmt"));
    }

    // After the look-up the edit shows the product it made current, not a
    // code an earlier search left behind.
    void findProductShowsTheLookedUpProduct() {
        label().gProductCode = u"E0002";
        // A stale found code, E0009, is set so the test can show the edit ignores it after the
        // look-up.
        label().gFoundProductCode = u"E0009";
        TExpDateTime dlg;
        dlg.show();
        // The click runs the fake opener at once, which makes E0005 current.
        dlg.btnFindProdCode->click();
        QCOMPARE(lookUps_, 1);
        QCOMPARE(dlg.edtProductCode->text(), QStringLiteral("E0005"));
        dlg.dtpDate->setDate(QDate(2025, 4, 1));
        dlg.btnOK->click();
        QCOMPARE(q(label().gProductCode), QStringLiteral("E0005"));
    }

    void legendWithAQuoteIsRefused() {
        TExpDateTime dlg;
        dlg.show();
        // A double quote in the typed legend is refused at OK. The dialog stays open and no legend
        // is written.
        dlg.cbProcessingLegend->setEditText(QStringLiteral("Processed \"here\""));
        dlg.dtpDate->setDate(QDate(2025, 4, 1));
        dlg.btnOK->click();
        QCOMPARE(boxes_, QStringList{QStringLiteral("The double quote (\") is a reserved character and is not permitted.")});
        QVERIFY(dlg.isVisible());
        QVERIFY(label().gProcMessage.empty());
    }

    void registeredByClassName() {
        // The dialog opened by class name is rejected as soon as it shows, so openDialog returns
        // and its value can be checked.
        onNextModal<TExpDateTime>([](TExpDateTime *d) { d->reject(); });
        QVERIFY(openDialog(QStringLiteral("TExpDateTime"), nullptr).has_value());
    }
};

QTEST_MAIN(ExpDateDialogTest)
#include "exp_date_dialog_qt.moc"
