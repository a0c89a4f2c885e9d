// What the operator types while a box or a print holds the input, headless
// with real keys and clicks in the real windows against a real print server
// on the demo data, the main window in scan mode and every demo printer at
// an LPD queue of the test's own (one that can hold a label until the test
// lets it go):
// - a scan made at a label dialog's refusal box is named in that box, with
//   the sound "Close", and nowhere else: no box opens after the operator
//   has closed it, and what the operator types then goes where the focus
//   is;
// - the volume prompt shows its range error inside itself: the corrected
//   value is typed at once, at a person's pace or a scanner's, and Enter
//   takes it in scan mode; a scan made at the main window during the print
//   that follows is decoded after it;
// - a scan at a label window's button, list, check box or grid (a control
//   that takes no text) is refused in one box naming it and the control,
//   with the sound: no button is pressed, no list changes, no other window
//   opens and nothing prints; each label window opens with the focus in its
//   first field, and a person's Enter on a focused button still presses it;
// - a person's letter at a label window's list chooses there as at a plain
//   list once a click or an arrow shows it was no scan, with no box.
#include <QtTest/QtTest>

#include <QPointer>
#include <algorithm>

#include "client/labels/label_print_frame.h"
#include "client/labels/uCBDonationID.h"
#include "client/labels/uLabelPrompts.h"
#include "client/labels/uUnitIDSet.h"
#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/uLogIn.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/session.h"
#include "client/main/print_panel.h"
#include "client/main/scan_entry.h"
#include "client/main/uCVSolvaneClientMain.h"
#include "testsupport/box_watch.h"
#include "testsupport/demo_site.h"
#include "testsupport/lpd_queue.h"
#include "testsupport/operator_input.h"
#include "testsupport/wait.h"

using namespace cv::client;
using cv::client::test::AnyBox;
using cv::client::test::chooseItem;
using cv::client::test::namedControl;
using cv::client::test::openBox;
using cv::client::test::WhenReady;

namespace {

QString q(const std::u16string &s) { return QString::fromStdU16String(s); }

using cv::client::test::kPersonsPaceMs;
using cv::client::test::passKeyTime;

// Where the keyboard's keys go: the control with the focus in the open
// modal window, else in the active window.
QWidget *keyboardTarget() {
    if (QWidget *modal = QApplication::activeModalWidget()) return modal->focusWidget() ? modal->focusWidget() : modal;
    return QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
}

// The window the operator's keys go to once the modal window over it has
// closed.  A desktop gives it the activation back at once; the headless
// platform only when asked.
[[nodiscard]] bool backAt(QWidget *window) {
    QCoreApplication::processEvents();
    if (!window->isActiveWindow()) window->windowHandle()->requestActivate();
    return QTest::qWaitFor([window] { return window->isActiveWindow(); }, cv::test::kGenerousWaitMs);
}

// Keys typed where they go, paceMs apart on the keys' held time (the
// window's queued work done between a person's keys); "\n" is Enter, "\t"
// Tab.
void typeKeys(const QString &keys, int paceMs = 0) {
    for (QChar c : keys) {
        passKeyTime(paceMs);
        if (paceMs > 0) QCoreApplication::processEvents();
        QWidget *at = keyboardTarget();
        if (c == u'\n') QTest::keyClick(at, Qt::Key_Return);
        else if (c == u'\t') QTest::keyClick(at, Qt::Key_Tab);
        else QTest::keyClicks(at, QString(c));
    }
}

// A scan as a scanner sends it: its characters, then Enter.
void scan(const QString &code) { typeKeys(code + QLatin1Char('\n')); }

// The blood group quadrant II shows (its eye-readable code).
QString groupShown(const TCVSolvaneClientMain &w) { return namedControl<QLabel>(&w, "lblAboRhEyeReadable")->text(); }

// What a control shows of itself: a list's choice, a check mark.
QStringList controlStates(const QWidget *window) {
    QStringList out;
    for (const QComboBox *list : window->findChildren<QComboBox *>()) out << QString::number(list->currentIndex());
    for (const QAbstractButton *b : window->findChildren<QAbstractButton *>()) out << (b->isChecked() ? "x" : "-");
    return out;
}

// A control no typing goes into: a button, a check box, a list to choose
// from, a grid.
bool takesNoTyping(const QWidget *control) {
    if (qobject_cast<const QAbstractButton *>(control)) return true;
    // A grid takes typing where its current cell opens for it.
    if (auto *grid = qobject_cast<const QAbstractItemView *>(control))
        return !(grid->currentIndex().flags() & Qt::ItemIsEditable);
    auto *list = qobject_cast<const QComboBox *>(control);
    return list && !list->isEditable();
}

// Becomes true once a label window is the open modal window, which it
// makes active (the headless platform does not on its own) and keeps in
// dialog.
std::function<bool()> labelWindowActive(QPointer<TLabelPrintFrame> &dialog) {
    return [&dialog] {
        dialog = qobject_cast<TLabelPrintFrame *>(QApplication::activeModalWidget());
        if (dialog && !dialog->isActiveWindow()) QApplication::setActiveWindow(dialog);
        return dialog && dialog->isActiveWindow();
    };
}

// Every window that opens over the label window where none should: named
// and closed, so that the test goes on to report it.
class OtherWindows {
public:
    explicit OtherWindows(const QPointer<TLabelPrintFrame> &labelWindow) : labelWindow_(labelWindow) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!labelWindow_ || !modal || modal == labelWindow_ || qobject_cast<QMessageBox *>(modal)) return;
            opened << modal->windowTitle();
            modal->close();
        });
        timer_.start();
    }
    // Names any other dialog still shown over the main window.
    void lookOver(const QWidget *mainWindow) {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible() && top != labelWindow_ && top != mainWindow && qobject_cast<QDialog *>(top))
                opened << top->windowTitle();
    }
    QStringList opened;

private:
    const QPointer<TLabelPrintFrame> &labelWindow_;
    QTimer timer_;
};

// A donation identification number as the scanner sends it.
const QString kUnitScan = QStringLiteral("=W00002600000100");

// The scanner's code typed meanwhile: A POS, shown as "6200".
const QString kNextScan = QStringLiteral("=%6200");
const QString kNextGroup = QStringLiteral("6200");

}  // namespace

class TypedAtBoxesTest : public QObject {
    Q_OBJECT

private:
    cv::test::DemoSite site_;
    int sounds_ = 0;

    // ADMIN's window, shown and active, in scan mode, with labelScan
    // scanned and, when given, the label type and the printer chosen with
    // the keys.
    void scanningWindow(TCVSolvaneClientMain &w, const QString &labelScan, const QString &type = {},
                        const QString &printer = {}) {
        cv::test::logInAs(QStringLiteral("ADMIN"));
        w.FormCreate();
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w, cv::test::kGenerousWaitMs));
        QTRY_VERIFY_WITH_TIMEOUT(!gSecurityLvl.empty(), cv::test::kGenerousWaitMs);
        QTest::mouseClick(w.scanEntry->ChkBoxScan, Qt::LeftButton);
        QVERIFY(w.scanEntry->ChkBoxScan->isChecked());
        if (!type.isEmpty()) chooseItem(w.cbSelectLabel, type);
        if (!printer.isEmpty()) chooseItem(w.cbSelectPrinter, printer);
        QCOMPARE(w.focusWidget(), static_cast<QWidget *>(w.edtScan));
        scan(labelScan);
        sounds_ = 0;
    }

private slots:
    void initTestCase() {
        // Every label window of the menus is offered on this installation type.
        site_.serverType = "Nonproduction";
        QVERIFY(site_.make("typed"));
        cv::test::writeTemplatePassword(site_);
        QVERIFY(site_.run(false));  // each test's own queue takes the demo printers' jobs
        cv::test::useInstallation(site_);
        // The lookup lists are read below the folder the client starts in.
        QVERIFY(QDir::setCurrent(QStringLiteral(CV_SOURCE_DIR "/client")));
        uiServices().quit = [] {};
        uiServices().closeSound = [this] { ++sounds_; };
        cv::client::test::holdKeyTime();
    }
    void cleanupTestCase() { site_.stop(); }
    void init() { gSecurityLvl.clear(); }

    // A label dialog opened from the scanning main window, nothing typed
    // but the format and the printer: Print is refused for the first empty
    // field.  A scan made while that box is open is named in it; Escape
    // closes it, and no other box opens, then or later.  The operator then
    // types the fields where the focus is, at a person's pace, and the set
    // prints.
    void aScanAtALabelDialogsRefusalIsNamedOnceThere_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("refusedField");
        QTest::addColumn<QString>("typedAfter");  // a Tab after a field moved on by itself stays, the next one leaves
        QTest::addColumn<QStringList>("fields");  // object names of the fields typed
        QTest::addColumn<QStringList>("values");  // their texts once typed
        QTest::newRow("Unit ID Set") << "&Unit ID Set" << "UNIT1" << "The Facility ID Number must be entered"
                                     << "edtFIN" << "W1234\t\t123456"
                                     << QStringList{"edtFIN", "edtSerialNumber"}
                                     << QStringList{"W1234", "123456"};
        QTest::newRow("Codabar Donation ID") << "&Donation ID" << "SET1" << "A Bar Code Number must be entered"
                                             << "edtBarCodeNumber" << "1234567W1234260001"
                                             << QStringList{"edtBarCodeNumber", "edtDonationNumber"}
                                             << QStringList{"1234567", "W1234260001"};
    }
    void aScanAtALabelDialogsRefusalIsNamedOnceThere() {
        QFETCH(QString, menu);
        QFETCH(QString, format);
        QFETCH(QString, refusal);
        QFETCH(QString, refusedField);
        QFETCH(QString, typedAfter);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, values);
        cv::test::LoopbackQueue printer({.port = site_.printerPort});
        TCVSolvaneClientMain w;
        scanningWindow(w, QStringLiteral("=%5100"));
        if (QTest::currentTestFailed()) return;
        QPointer<TLabelPrintFrame> dialog;
        QString refused, named, focusAfter, later;
        QStringList typed;
        bool openAfterScan = false, escaped = false;
        int soundsAtBox = 0, soundsBeforePrint = 0;
        // Any box that opens once the refusal's box has been closed.
        AnyBox afterTheRefusal(&later, [&escaped] { return escaped; });
        WhenReady refusalBox([&] { return openBox() != nullptr; },
                             [&] {
                                 QMessageBox *box = openBox();
                                 refused = box->text();
                                 scan(kNextScan);
                                 openAfterScan = openBox() == box;
                                 named = box->informativeText();
                                 QTest::keyClick(box, Qt::Key_Escape);
                                 escaped = !box->isVisible();
                                 soundsAtBox = sounds_;
                             },
                             QStringLiteral("the refusal's box"));
        WhenReady atTheDialog(
            labelWindowActive(dialog),
            [&] {
                chooseItem(dialog->cbFormatFile, format);
                chooseItem(dialog->cbPrinters, 0);
                cv::client::test::click(dialog->btnPrint);
                QWidget *keys = backAt(dialog) ? QApplication::focusWidget() : nullptr;
                focusAfter = keys ? keys->objectName() : QStringLiteral("nothing");
                typeKeys(typedAfter, kPersonsPaceMs);
                for (const QString &field : fields)
                    typed << namedControl<QLineEdit>(dialog, qPrintable(field))->text();
                soundsBeforePrint = sounds_;
                cv::client::test::click(dialog->btnPrint);
                cv::client::test::click(dialog->btnExit);
            },
            QStringLiteral("the label dialog"));
        w.menuItem(menu)->trigger();
        QVERIFY2(atTheDialog.acted(), qPrintable(atTheDialog.failure()));
        QVERIFY2(refusalBox.acted(), qPrintable(refusalBox.failure()));
        // Enter does not close it while the operator scans, and it says so.
        QCOMPARE(refused, refusal + QStringLiteral("\n\n") + q(std::u16string(kEnterHeldAtBox)));
        QVERIFY2(openAfterScan, "the scanner's Enter closed the box");
        QVERIFY2(escaped, "Escape did not close the box");
        QVERIFY2(named.contains(kNextScan), qPrintable(named));
        QVERIFY2(!afterTheRefusal.acted(), qPrintable(QStringLiteral("a box after the refusal's: ") + later));
        QCOMPARE(focusAfter, refusedField);
        QCOMPARE(typed, values);
        // The scan refused as it ended, and nothing since.
        QCOMPARE(soundsAtBox, 1);
        QCOMPARE(soundsBeforePrint, 1);
        QTRY_COMPARE_WITH_TIMEOUT(printer.jobs.load(), 1L, cv::test::kGenerousWaitMs);
        // The main window's label behind the dialog is as it was.
        QCoreApplication::processEvents();
        QCOMPARE(q(w.label.gABORhCode), QStringLiteral("51"));
        w.close();
    }

    // E0006 asks its volume when printed, in scan mode.  500 and Enter: the
    // prompt shows the range error inside itself with the sound, no box
    // opens, the prompt still names its range and has the keyboard with 500
    // selected, so that 450 typed at once replaces it and Enter takes it.
    // The label goes to a printer that holds it; a scan made at the main
    // window meanwhile is decoded once the print has its answer, no box
    // naming it.
    void theVolumeIsTypedAgainAtOnceAfterItsRangeError_data() {
        QTest::addColumn<int>("paceMs");
        QTest::newRow("a person's pace") << kPersonsPaceMs;
        QTest::newRow("as fast as keys come") << 0;
    }
    void theVolumeIsTypedAgainAtOnceAfterItsRangeError() {
        QFETCH(int, paceMs);
        cv::test::LoopbackQueue printer({.port = site_.printerPort, .held = true});
        TCVSolvaneClientMain w;
        scanningWindow(w, QStringLiteral("=W00002600000100=%5100=<E0006V00"), QStringLiteral("Full Face"),
                       QStringLiteral("Demo Zebra, full-face stock"));
        if (QTest::currentTestFailed()) return;
        QCOMPARE(q(w.label.gProductCode), QStringLiteral("E0006"));
        QPointer<TUnknownVolumePrompt> prompt;
        QString prompted, shownError, promptAfter, focusAfter, selectedAfter, box;
        bool errorVisible = false, closedByEnter = false;
        int soundsAtError = 0;
        // Any box while the prompt is open or the label prints.
        AnyBox noBox(&box);
        WhenReady atThePrompt(
            [&] {
                prompt = qobject_cast<TUnknownVolumePrompt *>(QApplication::activeModalWidget());
                return prompt && prompt->isActiveWindow();
            },
            [&] {
                prompted = prompt->lblUnknownVolumePrompt->text();
                typeKeys(QStringLiteral("500\n"), paceMs);
                auto *error = namedControl<QLabel>(prompt, "lblVolumeError");
                shownError = error->text();
                errorVisible = error->isVisible();
                soundsAtError = sounds_;
                promptAfter = prompt->lblUnknownVolumePrompt->text();
                QWidget *keys = QApplication::focusWidget();
                focusAfter = keys ? keys->objectName() : QStringLiteral("nothing");
                if (auto *edit = qobject_cast<QLineEdit *>(keys)) selectedAfter = edit->selectedText();
                typeKeys(QStringLiteral("450\n"), paceMs);
                closedByEnter = !prompt->isVisible();
            },
            QStringLiteral("the volume prompt"));
        WhenReady whilePrinting(
            [&] {
                return w.printPanel->btnPrint->text() == kPrintingCaption && printer.connections.load() >= 1;
            },
            [&] {
                if (backAt(&w)) scan(kNextScan);
                printer.release();
            },
            QStringLiteral("the label at the printer"));
        // Should the prompt never take its answer, it is closed, so that the
        // print ends (cancelled) and the test reports what went wrong.
        QTimer::singleShot(3 * cv::test::kGenerousWaitMs, &w, [&prompt] {
            if (prompt) prompt->reject();
        });
        QTest::mouseClick(w.printPanel->btnPrint, Qt::LeftButton);
        QVERIFY2(atThePrompt.acted(), qPrintable(atThePrompt.failure()));
        QCOMPARE(prompted, QStringLiteral("Please enter the Unit volume in mL\nA number from 100 to under 500."));
        QCOMPARE(shownError, QStringLiteral("The valid range is greater than or equal to 100 and less than 500."));
        QVERIFY(errorVisible);
        QCOMPARE(soundsAtError, 1);
        QCOMPARE(promptAfter, prompted);
        QCOMPARE(focusAfter, QStringLiteral("edtUnknownVolume"));
        QCOMPARE(selectedAfter, QStringLiteral("500"));
        QVERIFY2(closedByEnter, "Enter did not take the corrected volume");
        QVERIFY2(whilePrinting.acted(), qPrintable(whilePrinting.failure()));
        QTRY_COMPARE_WITH_TIMEOUT(groupShown(w), kNextGroup, cv::test::kGenerousWaitMs);
        QCOMPARE(q(w.label.gABORhCode), QStringLiteral("62"));
        QVERIFY2(box.isEmpty(), qPrintable(box));
        QCOMPARE(printer.jobs.load(), 1L);
        QCOMPARE(w.focusWidget(), static_cast<QWidget *>(w.edtScan));
        w.close();
    }

    // Each label window of the menus, opened from the scanning main window:
    // it opens with the focus in its first field; the operator then Tabs
    // through all its controls, and a scan at each one that takes no typing
    // is refused in one box that names it and the control, with the sound.
    // Its Enter presses no button: no other window opens and the printer
    // takes no job; no list or check box changes.  A person's Enter on the
    // focused "Exit" then closes the window.
    void aScanAtAControlThatTakesNoTextIsRefusedThere_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("firstField");
        QTest::addColumn<QStringList>("refusedAt");  // the controls named, in the order Tab reaches them
        // Tab goes through the window's own controls from its first field,
        // the format file below them, then Print, Clear and Exit, and round
        // to the printer list, "Printer Set Up" and "Set" above them.
        const QStringList frame{"the button \"Print\"",        "the button \"Clear\"",          "the button \"Exit\"",
                                "the list \"Select Printer\"", "the button \"Printer Set Up\"", "the button \"Set\""};
        const QString formatFile = QStringLiteral("the list \"Format File\"");
        const QString help = QStringLiteral("the button \"?\"");
        QTest::newRow("Codabar ABO-Rh") << "A&BO-Rh" << "cbBloodType"
                                        << QStringList{"the list \"Blood Type\"", "the option \"as MMDDYY\"",
                                                       "the option \"Yes\""} + frame;
        QTest::newRow("Codabar Autologous") << "&Autologous" << "dtpExpDate"
                                            << QStringList{help, "the option \"Yes\""} + frame;
        QTest::newRow("Codabar Donation ID") << "&Donation ID" << "edtBarCodeNumber" << QStringList{formatFile} + frame;
        QTest::newRow("Codabar Expiration")
            << "&Expiration Date and Time" << "dtpDate"
            << QStringList{help, help, "the option \"Show Time After Date\"", "the check box \"Use 4 digit year\""} +
                   frame;
        QTest::newRow("Codabar Product") << "&Product Label Information" << "edtTitle" << frame;
        QTest::newRow("Instruction") << "&Instruction" << "edtTitle" << QStringList{"the option \"Left\""} + frame;
        QTest::newRow("Intended Recipient")
            << "Intended &Recipient" << "edtPatient"
            << QStringList{help, help, "the option \"None\"", "the option \"Yes\"", "the option \"Yes\"",
                           "the option \"Not Specified\"", "the option \"None Specified\""} +
                   frame;
        // Match Unit reads a scan at its controls into its fields
        // (scanned_fields_qt: matchUnitReadsAScanAtEachControl).
        // The format file comes first: the grid's rows are the file's.  Tab
        // goes into the grid's values, which take a scan, then on to Print
        // and round the window in the order it shows its controls.
        const QStringList templateFirst = QStringList{formatFile} + frame;
        QTest::newRow("Patient Wristband") << "Patient &Wristband" << "cbFormatFile" << templateFirst;
        QTest::newRow("Unit ID Set") << "&Unit ID Set" << "edtFIN"
                                     << QStringList{"the check box \"Include Check Digit\"", formatFile} + frame;
        QTest::newRow("Wallet ID Card") << "W&allet ID Card" << "edtTitle" << frame;
        QTest::newRow("Custom") << "&Custom" << "cbFormatFile" << templateFirst;
    }
    void aScanAtAControlThatTakesNoTextIsRefusedThere() {
        QFETCH(QString, menu);
        QFETCH(QString, firstField);
        QFETCH(QStringList, refusedAt);
        cv::test::LoopbackQueue printer({.port = site_.printerPort});
        TCVSolvaneClientMain w;
        scanningWindow(w, QStringLiteral("=%5100"));
        if (QTest::currentTestFailed()) return;
        QPointer<TLabelPrintFrame> dialog;
        QString focusAtOpening;
        QStringList told, statesBefore, statesAfter;
        OtherWindows otherWindows(dialog);
        bool exitFocused = false, closedByEnter = false;
        WhenReady atTheDialog(
            labelWindowActive(dialog),
            [&] {
                QWidget *first = QApplication::focusWidget();
                focusAtOpening = first ? first->objectName() : QStringLiteral("nothing");
                statesBefore = controlStates(dialog);
                QList<QWidget *> scannedAt;
                bool left = false;
                for (int tabs = 0; tabs < 400; ++tabs) {
                    QWidget *at = QApplication::focusWidget();
                    if (takesNoTyping(at) && !scannedAt.contains(at)) {
                        scannedAt << at;
                        const int soundsBefore = sounds_;
                        QString box;
                        {
                            cv::client::test::NextBox refusal([&box](QMessageBox *b) {
                                box = b->text();
                                QTest::mouseClick(b->button(QMessageBox::Ok), Qt::LeftButton);
                            });
                            scan(kUnitScan);
                        }
                        told << (box.isEmpty() ? QStringLiteral("no box at ") + at->objectName() : box);
                        if (sounds_ != soundsBefore + 1) told << QStringLiteral("sounds: %1").arg(sounds_ - soundsBefore);
                        otherWindows.lookOver(&w);
                        if (!backAt(dialog)) return;
                    }
                    cv::client::test::pressTab();
                    left = left || QApplication::focusWidget() != first;
                    if (left && QApplication::focusWidget() == first) break;
                }
                statesAfter = controlStates(dialog);
                for (int tabs = 0; tabs < 400 && QApplication::focusWidget() != dialog->btnExit; ++tabs)
                    cv::client::test::pressTab();
                exitFocused = QApplication::focusWidget() == dialog->btnExit;
                passKeyTime(kPersonsPaceMs);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                closedByEnter = !dialog->isVisible();
                if (!closedByEnter) dialog->reject();
            },
            QStringLiteral("the label window"));
        w.menuItem(menu)->trigger();
        QVERIFY2(atTheDialog.acted(), qPrintable(atTheDialog.failure()));
        QCOMPARE(focusAtOpening, firstField);
        QStringList expected;
        for (const QString &control : refusedAt)
            expected << QStringLiteral("The scan \"%1\" came while the focus was on %2 and was not used; scan it "
                                       "again.\n\n%3")
                            .arg(kUnitScan, control, q(std::u16string(kEnterHeldAtBox)));
        QCOMPARE(told.join(" / "), expected.join(" / "));
        QCOMPARE(otherWindows.opened, QStringList{});
        QCOMPARE(statesAfter, statesBefore);
        QVERIFY2(exitFocused, "Tab never reached Exit");
        QVERIFY2(closedByEnter, "a person's Enter on Exit did not close the window");
        QCOMPARE(printer.connections.load(), 0L);
        QCOMPARE(printer.jobs.load(), 0L);
        w.close();
    }

    // A person's letter at a label window's printer list (or at one of its
    // buttons) is no scan: a click, an arrow or Escape after it shows that,
    // and the letter then acts as at a plain list, choosing the first item
    // that starts with it after the current one; what came after it then
    // acts as usual.  No box opens and no sound plays.  A letter then Enter
    // at a person's pace is a person's too: the letter chooses, the Enter
    // presses nothing at the list.  A letter then Enter at a scanner's pace
    // is what a scanner sends for a one-character code: that stays refused,
    // the list unchanged and the window open.
    void aPersonsLetterAtAListChoosesThereAsUsual_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("typedAt");  // the control
        QTest::addColumn<QString>("then");     // what ends the hold: a click on a control, else a key
        QTest::addColumn<int>("paceMs");       // before the letter's next key
        QTest::addColumn<int>("moveAfter");    // rows the list moves after the letter's choice
        QTest::addColumn<bool>("closes");      // the window closes
        QTest::addColumn<bool>("refused");     // as a scan, in one box, the list unchanged
        const QString product = QStringLiteral("&Product Label Information");
        const QString instruction = QStringLiteral("&Instruction");
        const int person = kPersonsPaceMs;
        QTest::newRow("list, click Exit") << product << "Select Printer" << "Exit" << person << 0 << true << false;
        QTest::newRow("list, click an offset")
            << instruction << "Select Printer" << "X offset" << person << 0 << false << false;
        QTest::newRow("list, Down") << product << "Select Printer" << "Down" << person << 1 << false << false;
        QTest::newRow("list, Up") << "W&allet ID Card" << "Select Printer" << "Up" << person << -1 << false << false;
        QTest::newRow("list, Escape") << instruction << "Select Printer" << "Escape" << person << 0 << true << false;
        QTest::newRow("list, Enter") << product << "Select Printer" << "Return" << person << 0 << false << false;
        QTest::newRow("list, Tab") << instruction << "Select Printer" << "Tab" << person << 0 << false << false;
        QTest::newRow("button, click Exit")
            << instruction << "Printer Set Up" << "Exit" << person << 0 << true << false;
        QTest::newRow("button Exit, Enter") << instruction << "Exit" << "Return" << person << 0 << true << false;
        // One character then Enter at a scanner's pace: a scanner's scan
        // of a one-character code, refused as a scan.
        QTest::newRow("list, a scanner's letter and Enter")
            << product << "Select Printer" << "Return" << 0 << 0 << false << true;
        QTest::newRow("button Exit, a scanner's letter and Tab")
            << instruction << "Exit" << "Tab" << 0 << 0 << false << true;
    }
    void aPersonsLetterAtAListChoosesThereAsUsual() {
        QFETCH(QString, menu);
        QFETCH(QString, typedAt);
        QFETCH(QString, then);
        QFETCH(int, paceMs);
        QFETCH(int, moveAfter);
        QFETCH(bool, closes);
        QFETCH(bool, refused);
        const QString letter = QStringLiteral("d");
        cv::test::LoopbackQueue printer({.port = site_.printerPort});
        TCVSolvaneClientMain w;
        scanningWindow(w, QStringLiteral("=%5100"));
        if (QTest::currentTestFailed()) return;
        QPointer<TLabelPrintFrame> dialog;
        QString box;
        int before = -2, expected = -2, chosen = -2;
        bool reached = false, closed = false, clickedHasFocus = false;
        AnyBox anyBox(&box);
        WhenReady atTheDialog(
            labelWindowActive(dialog),
            [&] {
                auto control = [&dialog](const QString &name) -> QWidget * {
                    if (name == QLatin1String("Select Printer")) return dialog->cbPrinters;
                    if (name == QLatin1String("Printer Set Up")) return dialog->btnPrinterSetUp;
                    if (name == QLatin1String("Exit")) return dialog->btnExit;
                    if (name == QLatin1String("X offset")) return dialog->edtXOffset;
                    return nullptr;
                };
                QWidget *at = control(typedAt);
                QWidget *clicked = control(then);
                for (int tabs = 0; tabs < 400 && QApplication::focusWidget() != at; ++tabs)
                    cv::client::test::pressTab();
                reached = QApplication::focusWidget() == at;
                if (!reached) return;
                QPointer<QComboBox> list = dialog->cbPrinters;
                before = list->currentIndex();
                // As a plain list chooses: the first item after the current
                // one (from the top when none is) that starts with the
                // letter, round to the top.
                expected = before;
                if (at == list && !refused) {
                    for (int step = 1; step <= list->count(); ++step) {
                        const int row = (std::max(before, -1) + step) % list->count();
                        if (list->itemText(row).startsWith(letter, Qt::CaseInsensitive)) {
                            expected = std::clamp(row + moveAfter, 0, list->count() - 1);
                            break;
                        }
                    }
                }
                // The list's choice as it goes, also once the window is gone.
                chosen = before;
                const QMetaObject::Connection watch =
                    QObject::connect(list, &QComboBox::currentIndexChanged, list, [&chosen](int row) { chosen = row; });
                passKeyTime(kPersonsPaceMs);
                QTest::keyClicks(at, letter);
                passKeyTime(paceMs);
                if (clicked) {
                    QTest::mouseClick(clicked, Qt::LeftButton);
                } else {
                    const QKeySequence key = QKeySequence::fromString(then);
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key[0].key()));
                }
                closed = !dialog || !dialog->isVisible();
                clickedHasFocus = clicked && QApplication::focusWidget() == clicked;
                QObject::disconnect(watch);
                if (!closed) dialog->reject();
            },
            QStringLiteral("the label window"));
        w.menuItem(menu)->trigger();
        QVERIFY2(atTheDialog.acted(), qPrintable(atTheDialog.failure()));
        QVERIFY2(reached, "Tab never reached the control");
        const QString told =
            QStringLiteral("The scan \"%1\" came while the focus was on %2 and was not used; scan it again.\n\n%3|")
                .arg(letter,
                     typedAt == QLatin1String("Exit") ? QStringLiteral("the button \"Exit\"")
                                                      : QStringLiteral("the list \"Select Printer\""),
                     q(std::u16string(kEnterHeldAtBox)));
        QCOMPARE(box, refused ? told : QString());
        QCOMPARE(sounds_, refused ? 1 : 0);
        QCOMPARE(chosen, expected);
        if (typedAt == QLatin1String("Select Printer") && !refused)
            QVERIFY2(expected != before, "the letter chooses no other printer here: the case shows nothing");
        QCOMPARE(closed, closes);
        if (then == QLatin1String("X offset")) QVERIFY2(clickedHasFocus, "the click on the offset did not act");
        QCOMPARE(printer.jobs.load(), 0L);
        w.close();
    }

    // A scan made as the label window opens lands in its first field, and
    // its Enter there presses no button: the window stays open, the field
    // holds the scan, no other window or box opens and nothing prints.
    void aScanAtALabelWindowAsItOpensFillsItsFirstField_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("shown");  // the first field's text after the scan
        QTest::newRow("Instruction") << "&Instruction" << kUnitScan;
        QTest::newRow("Codabar Product") << "&Product Label Information" << kUnitScan;
        // Its donation number, one field, takes a scanned number whole, its
        // check character after the flags.
        QTest::newRow("Match Unit") << "&Match Unit / Intended Recipient" << "W00002600000100F";
        QTest::newRow("Wallet ID Card") << "W&allet ID Card" << kUnitScan;
    }
    void aScanAtALabelWindowAsItOpensFillsItsFirstField() {
        QFETCH(QString, menu);
        QFETCH(QString, shown);
        cv::test::LoopbackQueue printer({.port = site_.printerPort});
        TCVSolvaneClientMain w;
        scanningWindow(w, QStringLiteral("=%5100"));
        if (QTest::currentTestFailed()) return;
        QPointer<TLabelPrintFrame> dialog;
        QString field, box;
        bool stillOpen = false;
        AnyBox noBox(&box);
        OtherWindows otherWindows(dialog);
        WhenReady atTheDialog(
            labelWindowActive(dialog),
            [&] {
                scan(kUnitScan);
                if (auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget())) field = edit->text();
                otherWindows.lookOver(&w);
                stillOpen = dialog->isVisible();
                dialog->reject();
            },
            QStringLiteral("the label window"));
        w.menuItem(menu)->trigger();
        QVERIFY2(atTheDialog.acted(), qPrintable(atTheDialog.failure()));
        QCOMPARE(field, shown);
        QCOMPARE(otherWindows.opened, QStringList{});
        QVERIFY2(box.isEmpty(), qPrintable(box));
        QVERIFY(stillOpen);
        QCOMPARE(printer.connections.load(), 0L);
        w.close();
    }
};

QTEST_MAIN(TypedAtBoxesTest)
#include "typed_at_boxes_qt.moc"
