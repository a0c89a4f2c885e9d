// The donation-number dialog headless against a real cvprintserver with the
// demo facilities, on a fixed clock (2025-03-05 07:09); the empty facility
// table comes from a scripted server.
#include <QtTest/QtTest>

#include "client/labels/register_label_dialogs.h"
#include "client/labels/uDIN_ColFac.h"
#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/session.h"
#include "client/model/client_context.h"
#include "testsupport/demo_site.h"
#include "testsupport/operator_input.h"
#include "testsupport/scripted_server.h"
#include "testsupport/ui_capture.h"
#include "testsupport/wait.h"

using namespace cv::client;
using namespace std::chrono;
using cv::client::test::ScriptedServer;

namespace {

// Turns model strings into QString so they can be compared with widget text.
QString q(const std::u16string &s) { return QString::fromStdU16String(s); }

// Types text into edit and leaves it, as the operator does.
void typeAndLeave(QLineEdit *edit, const QString &text, QWidget *next) {
    // The window must be active before focus moves count. Moving focus to next runs the edit's
    // leaving checks, and processEvents delivers them before the caller looks.
    edit->activateWindow();
    (void)QTest::qWaitForWindowActive(edit->window(), cv::test::kGenerousWaitMs);
    edit->setFocus();
    QTest::keyClicks(edit, text);
    next->setFocus();
    QCoreApplication::processEvents();
}

}  // namespace

class DinDialogTest : public QObject {
    Q_OBJECT

private:
    // One demo server, started once, serves every test function.
    cv::test::DemoSite site_;
    // Catches message boxes and sounds in place of showing or playing them. The references below
    // alias its fields, and answer_ is what the next box returns.
    cv::client::test::UiCapture ui_;
    QStringList &boxes_ = ui_.boxes;
    int &sounds_ = ui_.sounds;
    BoxAnswer &answer_ = ui_.answer;

private slots:
    // The capture is installed before any dialog opens. The fixed clock makes the dialog's default
    // collection year "25".
    void initTestCase() {
        ui_.install();
        cv::client::din::entryClock() = [] {
            return LocalNow{sys_days(year{2025} / 3 / 5), hours{7} + minutes{9}};
        };
        gReplyTimeoutMs = cv::test::kGenerousWaitMs;  // the server here answers
        // The tag "din" selects this program's demo site. If start or log-in fails, no test
        // function runs.
        QVERIFY(site_.start("din"));
        QVERIFY(site_.logIn());
    }
    // State is reset for each test function. gMenuSet is filled with '0', which the maintenance
    // rows treat as an allowed right. The client context is also cleared, so log-in runs again.
    void init() {
        boxes_.clear();
        sounds_ = 0;
        answer_ = BoxAnswer::kOk;
        resetClientContext();
        gMenuSet = std::u16string(127, u'0');
        site_.logIn();
    }
    void cleanupTestCase() { site_.stop(); }

    // On an empty label the check box is ticked but disabled. It is enabled once the label holds a
    // number, as cancelKeepsTheCheckCharacter shows.
    void freshDialogShowsThisYearAndFlags() {
        TDIN_ColFac dlg;
        dlg.show();
        QCOMPARE(dlg.edtFIN->text(), QString());
        QCOMPARE(dlg.edtCollectionYear->text(), QStringLiteral("25"));
        QCOMPARE(dlg.edtFlagCharacters->text(), QStringLiteral("00"));
        QVERIFY(dlg.chkBoxCheckDigit->isChecked());
        QVERIFY(!dlg.chkBoxCheckDigit->isEnabled());
        QVERIFY(dlg.rbNoDate->isChecked());
        QVERIFY(dlg.btnFacilityMaintenance->isVisibleTo(&dlg));
        QVERIFY(boxes_.isEmpty());
    }

    // The first position refuses the letter O and the digit 0 with a sound, and shows a lower-case
    // letter in upper case. Later positions refuse letters, so W1A keeps W1 after one sound.
    void facilityFirstCharacter_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<int>("sounds");
        QTest::newRow("o refused") << "o" << "" << 1;
        QTest::newRow("0 refused") << "0" << "" << 1;
        QTest::newRow("a shown upper case") << "a" << "A" << 0;
        QTest::newRow("letter later refused") << "W1A" << "W1" << 1;
    }
    // Keys go in without leaving the edit, so only the per-key filter is tested.
    void facilityFirstCharacter() {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(int, sounds);
        TDIN_ColFac dlg;
        dlg.show();
        dlg.edtFIN->setFocus();
        QTest::keyClicks(dlg.edtFIN, typed);
        QCOMPARE(dlg.edtFIN->text(), kept);
        QCOMPARE(sounds_, sounds);
    }

    // A short facility or serial number is refused each time its edit is
    // left, and again by Enter on "OK" straight from the edit.
    void shortNumbersOnEveryLeavingAndAtOK_data() {
        // The serial row first types a valid facility, so leaving that edit shows no box of its
        // own.
        QTest::addColumn<bool>("serial");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("facility of 3") << false << "W12" << q(std::u16string(din::kFacilityFiveDigits));
        QTest::newRow("serial of 5") << true << "12345" << q(std::u16string(din::kSerialSixDigits));
    }
    void shortNumbersOnEveryLeavingAndAtOK() {
        QFETCH(bool, serial);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        TDIN_ColFac dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg, cv::test::kGenerousWaitMs));
        if (serial) typeAndLeave(dlg.edtFIN, QStringLiteral("A9999"), dlg.edtCollectionYear);
        QLineEdit *edit = serial ? dlg.edtSerialNumber : dlg.edtFIN;
        cv::client::test::typeInto(edit, typed);
        // Each Tab adds one more copy of the message, and focus goes back to the short edit.
        for (int left = 1; left <= 2; ++left) {
            cv::client::test::pressTab();
            QCOMPARE(boxes_, QStringList(left, message));
            QVERIFY(edit->hasFocus());
        }
        boxes_.clear();
        QTest::keyClick(edit, Qt::Key_Return);  // the default button, "OK"
        // Enter shows the message once more, and the dialog stays open.
        QCOMPARE(boxes_, QStringList{message});
        QVERIFY(dlg.isVisible());
        // Nothing is written to the label while a part is refused.
        QVERIFY(clientContext().label.gDIN.empty());
    }

    // Leaving the year edit pads a one-digit year with a zero.
    void yearOfOneDigitGetsAZero() {
        TDIN_ColFac dlg;
        dlg.show();
        dlg.edtCollectionYear->clear();
        typeAndLeave(dlg.edtCollectionYear, QStringLiteral("7"), dlg.edtSerialNumber);
        QCOMPARE(dlg.edtCollectionYear->text(), QStringLiteral("07"));
        QVERIFY(boxes_.isEmpty());
    }

    // A9999 / 25 / 000001 gives "P"; OK writes the number and the
    // collection date and time.
    void okWritesNumberAndCollectionDate() {
        TDIN_ColFac dlg;
        dlg.show();
        typeAndLeave(dlg.edtFIN, QStringLiteral("A9999"), dlg.edtCollectionYear);
        // Leaving a known facility fills the memo from the demo site's facility table.
        QVERIFY(dlg.memoFacilityData->toPlainText().contains(QStringLiteral("Alder Point Donor Centre")));
        typeAndLeave(dlg.edtSerialNumber, QStringLiteral("000001"), dlg.edtFlagCharacters);
        // The check character appears once the serial edit is left.
        QCOMPARE(dlg.lblCheckDigit->text(), QStringLiteral("P"));
        dlg.rbDateTime->setChecked(true);
        dlg.dtpDate->setDate(QDate(2026, 3, 5));
        dlg.dtpTime->setTime(QTime(14, 7));
        dlg.btnOK->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        const LabelState &s = clientContext().label;
        // The number is facility, year, serial, the flags "00" and the check character.
        QCOMPARE(q(s.gDIN), QStringLiteral("A999925000001") + QStringLiteral("00P"));
        // The code is "0", the year 26, day 064 of the year (31 + 28 + 5) and 1407 for the time.
        QCOMPARE(q(s.gCollDateCode), QStringLiteral("0260641407"));
        QCOMPARE(q(s.gCollDateText), QStringLiteral("05 MAR 2026 14:07"));
        QVERIFY(s.gCollTimeSet && !s.gCollDateOnly);
    }

    // A facility already on the label is looked up when the dialog opens. A "|" in its name shows
    // as a line break in the memo.
    void dateOnlyOnALeapDay() {
        clientContext().label.gFacilityCode = u"W1234";
        TDIN_ColFac dlg;
        dlg.show();
        QVERIFY(dlg.memoFacilityData->toPlainText().contains(QStringLiteral("Westmoor Health Trust\nTransfusion")));
        dlg.rbDateOnly->setChecked(true);
        dlg.dtpDate->setDate(QDate(2024, 2, 29));
        dlg.btnOK->click();
        // 2024 is a leap year, so 29 February is day 31 + 29 = 060. A date-only code has no time
        // digits.
        QCOMPARE(q(clientContext().label.gCollDateCode), QStringLiteral("024060"));
        QVERIFY(clientContext().label.gCollDateOnly);
    }

    // Enter on OK straight from the edits: the checks of leaving them run.
    void okRefusals_data() {
        // setText leaves no edit, so only OK's own checks run. Each row shows exactly one box;
        // when the year is empty, its message comes before the serial's.
        QTest::addColumn<QString>("fin");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("box");
        QTest::newRow("serial without year") << "W1234" << "" << "123456" << "The Collection Year must be entered.";
        QTest::newRow("short serial") << "W1234" << "26" << "1234" << "The Serial Number must be 6 digits long.";
        QTest::newRow("short facility") << "W12" << "26" << "123456"
                                        << "The Facility Identification Number must be five digits long.";
        QTest::newRow("unknown facility") << "W7777" << "26" << "123456" << "The Facility does not exist.";
    }
    void okRefusals() {
        QFETCH(QString, fin);
        QFETCH(QString, year);
        QFETCH(QString, serial);
        QFETCH(QString, box);
        TDIN_ColFac dlg;
        dlg.show();
        dlg.edtFIN->setText(fin);
        dlg.edtCollectionYear->setText(year);
        dlg.edtSerialNumber->setText(serial);
        dlg.btnOK->click();
        QCOMPARE(boxes_, QStringList{box});
        QVERIFY(dlg.isVisible());
        // A refusal writes neither the number nor the facility code.
        QVERIFY(clientContext().label.gDIN.empty() && clientContext().label.gFacilityCode.empty());
    }

    // Leaving an unknown facility shows a box and empties the edit.
    void unknownFacilityIsEmptiedOnLeaving() {
        TDIN_ColFac dlg;
        dlg.show();
        typeAndLeave(dlg.edtFIN, QStringLiteral("W7777"), dlg.edtCollectionYear);
        QCOMPARE(boxes_, QStringList{QStringLiteral("The Facility does not exist.")});
        QCOMPARE(dlg.edtFIN->text(), QString());
    }

    // Unticking the check box and cancelling keeps the label's check character.
    void cancelKeepsTheCheckCharacter() {
        // The label holds a full number, so the dialog opens with the check box enabled and the
        // label's check character shown.
        LabelState &s = clientContext().label;
        s.gFacilityCode = u"W1234";
        s.gCollectionYear = u"26";
        s.gSequenceNmbr = u"123456";
        s.gCheckDigit = u"7";
        s.gDIN = u"W1234261234567";
        TDIN_ColFac dlg;
        dlg.show();
        QVERIFY(dlg.chkBoxCheckDigit->isEnabled());
        QCOMPARE(dlg.lblCheckDigit->text(), QStringLiteral("7"));
        dlg.chkBoxCheckDigit->click();
        QCOMPARE(dlg.lblCheckDigit->text(), QString());
        dlg.btnCancel->click();
        QCOMPARE(q(s.gCheckDigit), QStringLiteral("7"));
    }

    void registeredByClassName() {
        registerLabelDialogs();
        // The timer fires inside openDialog's modal loop. It waits for the modal dialog and
        // rejects it so that openDialog returns.
        QTimer::singleShot(0, [] {
            (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, cv::test::kGenerousWaitMs);
            auto *dlg = qobject_cast<TDIN_ColFac *>(QApplication::activeModalWidget());
            if (dlg) dlg->reject();
        });
        // A value comes back only if the class name reaches the dialog.
        QVERIFY(openDialog(QStringLiteral("TDIN_ColFac"), nullptr).has_value());
    }

    // right9 is written into gMenuSet at index 8. '0' leads to the question, and '1' leads to no
    // question and a hidden maintenance button.
    void emptyFacilityTableOffersMaintenance_data() {
        QTest::addColumn<QChar>("right9");
        QTest::addColumn<int>("questions");
        QTest::newRow("right 9 allowed") << QChar(u'0') << 1;
        QTest::newRow("right 9 denied") << QChar(u'1') << 0;
    }
    void emptyFacilityTableOffersMaintenance() {
        QFETCH(QChar, right9);
        QFETCH(int, questions);
        // For this test the client talks to the scripted server instead of the demo site.
        ScriptedServer server;
        server.useFromClient();
        // Every request gets an end-of-file error, which the dialog takes as an empty facility
        // table.
        server.setHandler([](const ScriptedServer::Request &) {
            return ScriptedServer::Reply{"ERR,\"211\",\"ISAM - Read past end of file\""};
        });
        gMenuSet[8] = right9.unicode();
        // Answering No keeps the maintenance screen from opening.
        answer_ = BoxAnswer::kNo;
        TDIN_ColFac dlg;
        dlg.show();
        // The question, if any, is asked while the dialog is shown, before any input.
        QCOMPARE(int(boxes_.size()), questions);
        if (questions)
            QCOMPARE(boxes_[0], QStringLiteral("The facility database does not have any entries. Would you like to "
                                               "open up the Facility Maintenance screen?"));
        QCOMPARE(dlg.btnFacilityMaintenance->isVisibleTo(&dlg), questions == 1);
    }
};

QTEST_MAIN(DinDialogTest)
#include "din_dialog_qt.moc"
