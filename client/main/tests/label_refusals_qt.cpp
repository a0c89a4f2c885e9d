// What the main window refuses on the way to a print, and what the label
// holds after, headless with real keys and clicks against a real print
// server on the demo data and the demo printer, in scan mode: a product
// code not on file leaves no product from before it; a count of zero
// labels is refused and an empty one prints one label; a count of five
// digits or more is refused whole, never cut, in the main window and in
// every label dialog with a count; the volume prompt names its range and
// shows its refusal inside itself, keeping the keyboard with the refused
// value selected.
#include <QClipboard>
#include <QGuiApplication>
#include <QtTest/QtTest>

#include <filesystem>
#include <functional>
#include <memory>

#include "client/labels/codabar_widgets.h"
#include "client/labels/label_print_frame.h"
#include "client/labels/uCBABORhDateTime.h"
#include "client/labels/uCBAutologous.h"
#include "client/labels/uCBExpirDateTime.h"
#include "client/labels/uCBProduct.h"
#include "client/labels/uInstructionLabel.h"
#include "client/labels/uIntendedRecInfo.h"
#include "client/labels/uLabelPrompts.h"
#include "client/labels/uWalletID.h"
#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/uLogIn.h"
#include "client/link/session.h"
#include "client/main/label_preview.h"
#include "client/main/print_panel.h"
#include "client/main/scan_entry.h"
#include "client/main/uCVSolvaneClientMain.h"
#include "client/model/label_print.h"
#include "testsupport/box_watch.h"
#include "testsupport/demo_site.h"
#include "testsupport/operator_input.h"
#include "testsupport/ui_capture.h"
#include "testsupport/wait.h"

using namespace cv::client;
using cv::client::test::AnyBox;
using cv::client::test::chooseItem;
using cv::client::test::scanEndedByTab;
using cv::client::test::openBox;
using cv::client::test::typeInto;
using cv::client::test::WhenReady;

namespace {

QString q(const std::u16string &s) { return QString::fromStdU16String(s); }


// How the count comes: typed key by key as a person types (the window
// handles all that each key caused before the next comes), at a scanner's
// pace (the keys back to back), or pasted from the clipboard.  Nothing of
// the count hangs on time between keys, only on what runs between them: a
// person's keys need no pause of real time.
enum class Pace { kPerson, kScanner, kPasted };

// Where the keyboard's keys go now: the control with the focus.
QWidget *keyboardTarget() { return QApplication::focusWidget(); }

// The operator clicks into the count, selects what it holds with Ctrl+A
// and enters text over it; every key goes where the focus is at that key.
void enterCount(QLineEdit *count, const QString &text, Pace pace) {
    QTest::mouseClick(count, Qt::LeftButton);
    QTest::keyClick(keyboardTarget(), Qt::Key_A, Qt::ControlModifier);
    if (pace == Pace::kPasted) {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(keyboardTarget(), Qt::Key_V, Qt::ControlModifier);
        return;
    }
    for (QChar c : text) {
        if (pace == Pace::kPerson) QCoreApplication::processEvents(QEventLoop::AllEvents);
        QTest::keyClick(keyboardTarget(), c.toLatin1());
    }
}

// The windows with a count, as the rows name them.
const char *const kMainScanning = "main window, scan mode";
const char *const kMain = "main window";

// A label dialog with a count, shown and active; fill makes it ready to
// print but for the count (empty when the rows only refuse at it).
struct DialogKind {
    const char *name, *caption;
    std::function<std::unique_ptr<TLabelPrintFrame>()> make;
    std::function<void(TLabelPrintFrame &)> fill;
};

const std::vector<DialogKind> &dialogKinds() {
    static const std::vector<DialogKind> kinds = {
        {"Codabar ABO-Rh Label", "Number of Labels", [] { return std::make_unique<TcbABORhDateTime>(); },
         [](TLabelPrintFrame &w) {
             auto &abo = static_cast<TcbABORhDateTime &>(w);
             chooseItem(abo.cbBloodType, QStringLiteral("A"));
             typeInto(abo.licensee->edtFacilityName, QStringLiteral("CITY BLOOD"));
             typeInto(abo.licensee->edtFacilityAddress, QStringLiteral("TOWN, ST 12345"));
             typeInto(abo.licensee->edtRegistrationNumber, QStringLiteral("01234567"));
         }},
        {"Codabar Autologous", "Number of Labels", [] { return std::make_unique<TcbAutologous>(); }, nullptr},
        {"Codabar Expiration Date and Time", "Number of Labels", [] { return std::make_unique<TCBExpirDateTime>(); },
         [](TLabelPrintFrame &) {}},
        {"Codabar Product Label Information", "Number of Labels", [] { return std::make_unique<TCBProduct>(); },
         nullptr},
        {"Instruction", "Number of Labels", [] { return std::make_unique<TInstructionLbl>(); },
         [](TLabelPrintFrame &w) {
             typeInto(static_cast<TInstructionLbl &>(w).edtTitle, QStringLiteral("KEEP REFRIGERATED"));
         }},
        {"Intended Recipient", "Number of Labels", [] { return std::make_unique<TintendedRecInfo>(); },
         [](TLabelPrintFrame &) {}},
        {"Wallet ID Card", "Number of Cards", [] { return std::make_unique<TWalletID>(); }, nullptr},
    };
    return kinds;
}

const DialogKind *dialogNamed(const QString &name) {
    for (const DialogKind &k : dialogKinds())
        if (name == QString::fromLatin1(k.name)) return &k;
    return nullptr;
}

}  // namespace

class LabelRefusalsTest : public QObject {
    Q_OBJECT

private:
    cv::test::DemoSite site_;
    cv::client::test::UiCapture ui_;
    decltype(UiServices::box) realBoxes_;

    // ADMIN's window, shown and active, in scan mode, with "Full Face" and
    // the demo printer chosen with the keys and labelScan scanned.
    void fullFaceFor(TCVSolvaneClientMain &w, const QString &labelScan) {
        cv::test::logInAs(QStringLiteral("ADMIN"));
        w.FormCreate();
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w, cv::test::kGenerousWaitMs));
        QTRY_VERIFY_WITH_TIMEOUT(!gSecurityLvl.empty(), cv::test::kGenerousWaitMs);
        QTest::mouseClick(w.scanEntry->ChkBoxScan, Qt::LeftButton);
        QVERIFY(w.scanEntry->ChkBoxScan->isChecked());
        chooseItem(w.cbSelectLabel, QStringLiteral("Full Face"));
        chooseItem(w.cbSelectPrinter, QStringLiteral("Demo Zebra, full-face stock"));
        QCOMPARE(w.focusWidget(), static_cast<QWidget *>(w.edtScan));
        scanEndedByTab(labelScan);
        ui_.clear();
    }

    // The count entered and Print clicked in the window of that name, made
    // ready to print first; after sees the count and the scan box (none in
    // a dialog) as Print left them.
    void enterAndPrint(const QString &window, const QString &typed, Pace pace, const QString &caption,
                       const std::function<void(QLineEdit *, QLineEdit *)> &after) {
        if (window == QLatin1String(kMainScanning) || window == QLatin1String(kMain)) {
            TCVSolvaneClientMain w;
            fullFaceFor(w, QStringLiteral("=W00002600000100=%5100"));
            if (QTest::currentTestFailed()) return;
            if (window == QLatin1String(kMain)) QTest::mouseClick(w.scanEntry->ChkBoxScan, Qt::LeftButton);
            QCOMPARE(w.scanEntry->ChkBoxScan->isChecked(), window == QLatin1String(kMainScanning));
            QCOMPARE(caption, QStringLiteral("Number of Labels"));
            enterCount(w.printPanel->edtNumberOfLabels, typed, pace);
            QTest::mouseClick(w.printPanel->btnPrint, Qt::LeftButton);
            after(w.printPanel->edtNumberOfLabels, w.edtScan);
            w.close();
            return;
        }
        const DialogKind *kind = dialogNamed(window);
        QVERIFY2(kind, qPrintable(window));
        QVERIFY(site_.logIn());
        std::unique_ptr<TLabelPrintFrame> w = kind->make();
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get(), cv::test::kGenerousWaitMs));
        if (kind->fill) kind->fill(*w);
        chooseItem(w->cbPrinters, 0);
        ui_.clear();
        enterCount(w->edtNumberOfLabels, typed, pace);
        QTest::mouseClick(w->btnPrint, Qt::LeftButton);
        after(w->edtNumberOfLabels, nullptr);
    }

private slots:
    void initTestCase() {
        QVERIFY(site_.make("refusals"));
        cv::test::writeTemplatePassword(site_);
        QVERIFY(site_.run());
        cv::test::useInstallation(site_);
        // The lookup lists are read below the folder the client starts in.
        QVERIFY(QDir::setCurrent(QStringLiteral(CV_SOURCE_DIR "/client")));
        gClientDir = u"" CV_SOURCE_DIR "/client";
        realBoxes_ = uiServices().box;
        ui_.install();
        uiServices().quit = [] {};
    }
    void cleanupTestCase() { site_.stop(); }
    void init() {
        gSecurityLvl.clear();
        ui_.install();
        ui_.clear();
    }

    // Over a label holding E0002 (quadrant III shows it), E9999 is scanned:
    // an error box names the code and says what to do, quadrant III is
    // empty again, and Print prints the unit without any product.
    void aProductCodeNotOnFileLeavesNoProduct() {
        TCVSolvaneClientMain w;
        fullFaceFor(w, QStringLiteral("=W00002600000100=%5100=<E0002V00"));
        if (QTest::currentTestFailed()) return;
        QCOMPARE(q(w.label.gProductCode), QStringLiteral("E0002"));
        QVERIFY(cv::client::test::namedControl<QLabel>(&w, "lblProductEyeReadable")->isVisible());
        scanEndedByTab(QStringLiteral("=<E9999V00"));
        QCOMPARE(ui_.boxes, QStringList{QStringLiteral(
                                "ERR(012) Can't find referenced product code\nProduct code E9999V00 is not on file, "
                                "so the label has no product now: scan the product again, or click the label's "
                                "Product information to choose it from the list.")});
        QCOMPARE(ui_.kinds, QList<BoxKind>{BoxKind::kError});
        QCOMPARE(q(w.label.gProductCode), QString());
        QVERIFY(!cv::client::test::namedControl<QLabel>(&w, "lblProductEyeReadable")->isVisible());
        QCOMPARE(q(w.label.gABORhCode), QStringLiteral("51"));
        QCOMPARE(w.focusWidget(), static_cast<QWidget *>(w.edtScan));
        ui_.clear();
        const int before = site_.jobsPrinted();
        QTest::mouseClick(w.printPanel->btnPrint, Qt::LeftButton);
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        QCOMPARE(site_.jobsPrinted(), before + 1);
        const std::string job = site_.job(before + 1);
        QVERIFY2(job.find("W0000 26 000001") != std::string::npos, job.c_str());
        QVERIFY2(job.find("E0002") == std::string::npos, job.c_str());
        w.close();
    }

    // "0" labels: refused with the range named, the count keeps the focus
    // with its text selected, and nothing prints.  The count typed over
    // with Delete is empty, and one label prints.
    void aCountOfZeroIsRefusedAndEmptyPrintsOne() {
        TCVSolvaneClientMain w;
        fullFaceFor(w, QStringLiteral("=W00002600000100=%5100"));
        if (QTest::currentTestFailed()) return;
        QLineEdit *count = w.printPanel->edtNumberOfLabels;
        const int before = site_.jobsPrinted();
        for (const QString &zero : {QStringLiteral("0"), QStringLiteral("0000")}) {
            ui_.clear();
            QTest::mouseClick(count, Qt::LeftButton);
            count->selectAll();
            QTest::keyClicks(count, zero);
            QTest::mouseClick(w.printPanel->btnPrint, Qt::LeftButton);
            QCOMPARE(ui_.boxes, QStringList{QStringLiteral("The Number of Labels must be from 1 to 9999. Type a "
                                                           "number in that range, or leave it empty to print one.")});
            QCOMPARE(ui_.kinds, QList<BoxKind>{BoxKind::kError});
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(count));
            QCOMPARE(count->selectedText(), zero);
            QVERIFY(w.printPanel->btnPrint->isEnabled());
            QCOMPARE(site_.jobsPrinted(), before);
        }
        ui_.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        QCOMPARE(count->text(), QString());
        QTest::mouseClick(w.printPanel->btnPrint, Qt::LeftButton);
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        QCOMPARE(site_.jobsPrinted(), before + 1);
        const std::string job = site_.job(before + 1);
        QVERIFY2(job.find("^PQ1") != std::string::npos, job.c_str());
        w.close();
    }

    // A count of five digits or more, typed at any pace or pasted, is
    // refused whole in every window with a count: the range message, the
    // count keeps the focus with what was entered, the scan box stays empty
    // and nothing reaches the printer.  A count from 1 to 9999, leading
    // zeros or not, prints that many labels.
    void aCountIsPrintedAsTypedOrRefusedWhole_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("pace");
        QTest::addColumn<QString>("shown");     // the count after Print
        QTest::addColumn<QString>("quantity");  // the job's label quantity; "" refused
        const struct {
            const char *typed;
            Pace pace;
            const char *shown, *quantity;
        } inputs[] = {
            {"10000", Pace::kPerson, "10000", ""},
            {"10000", Pace::kScanner, "10000", ""},
            {"99999", Pace::kPerson, "99999", ""},
            {"10000", Pace::kPasted, "10000", ""},
            {"123456789012", Pace::kPasted, "123456789012", ""},
            {"00000", Pace::kScanner, "00000", ""},
            {"9999", Pace::kPerson, "9999", "^PQ9999^"},
            {"00001", Pace::kScanner, "1", "^PQ1^"},
            {"000012", Pace::kPasted, "12", "^PQ12^"},
        };
        struct Window {
            QString name, caption;
            bool prints;  // ready to print but for the count
        };
        std::vector<Window> windows = {{kMainScanning, "Number of Labels", true}, {kMain, "Number of Labels", true}};
        for (const DialogKind &k : dialogKinds())
            windows.push_back({QString::fromLatin1(k.name), QString::fromLatin1(k.caption), bool(k.fill)});
        const char *paces[] = {"at a person's pace", "at a scanner's pace", "pasted"};
        for (const Window &w : windows)
            for (const auto &in : inputs) {
                if (*in.quantity && !w.prints) continue;
                QTest::addRow("%s: %s %s", qPrintable(w.name), in.typed, paces[int(in.pace)])
                    << w.name << w.caption << QString::fromLatin1(in.typed) << int(in.pace)
                    << QString::fromLatin1(in.shown) << QString::fromLatin1(in.quantity);
            }
    }
    void aCountIsPrintedAsTypedOrRefusedWhole() {
        QFETCH(QString, window);
        QFETCH(QString, caption);
        QFETCH(QString, typed);
        QFETCH(int, pace);
        QFETCH(QString, shown);
        QFETCH(QString, quantity);
        const int before = site_.jobsPrinted();
        enterAndPrint(window, typed, Pace(pace), caption, [&](QLineEdit *count, QLineEdit *scanBox) {
            QCOMPARE(count->text(), shown);
            if (scanBox) QCOMPARE(scanBox->text(), QString());
            if (quantity.isEmpty()) {
                QCOMPARE(ui_.boxes, QStringList{q(countRangeMessage(caption.toStdU16String()))});
                QCOMPARE(ui_.kinds, QList<BoxKind>{BoxKind::kError});
                QCOMPARE(ui_.sounds, 1);
                QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(count));
                QCOMPARE(count->selectedText(), shown);
                QCOMPARE(site_.jobsPrinted(), before);
                return;
            }
            QVERIFY2(!ui_.kinds.contains(BoxKind::kError), qPrintable(ui_.boxes.join('|')));
            const std::string job = site_.job(before + 1);
            QVERIFY2(job.find(quantity.toStdString()) != std::string::npos, job.c_str());
            QCOMPARE(site_.jobsPrinted(), before + 1);
        });
    }

    // E0006 asks its volume when printed: the prompt names the range (the
    // stored high bound 500 is refused).  500 typed and Enter: the prompt
    // shows the refusal inside itself, no box opens, and the keyboard stays
    // in the edit with 500 selected, so that 450 typed replaces it; Enter
    // prints "Approx 450 mL".
    void theVolumePromptNamesItsRangeAndKeepsTheKeyboardAfterARefusal() {
        TCVSolvaneClientMain w;
        fullFaceFor(w, QStringLiteral("=W00002600000100=<E0006V00"));
        if (QTest::currentTestFailed()) return;
        QCOMPARE(q(w.label.gProductCode), QStringLiteral("E0006"));
        const int before = site_.jobsPrinted();
        uiServices().box = realBoxes_;
        QString prompted, refusal, focusAfter, selectedAfter, box;
        QPointer<TUnknownVolumePrompt> prompt;
        // Any box while the prompt is open.
        AnyBox noBox(&box);
        // The prompt opens: 500 and Enter; where the keys go then; 450 and
        // Enter.
        WhenReady typed(
            [&] {
                prompt = qobject_cast<TUnknownVolumePrompt *>(QApplication::activeModalWidget());
                return prompt && prompt->isActiveWindow();
            },
            [&] {
                prompted = prompt->lblUnknownVolumePrompt->text();
                QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("500"));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                refusal = prompt->lblVolumeError->isVisible() ? prompt->lblVolumeError->text() : QString();
                QWidget *keys = QApplication::focusWidget();
                focusAfter = keys ? keys->objectName() : QStringLiteral("nothing");
                if (auto *edit = qobject_cast<QLineEdit *>(keys)) selectedAfter = edit->selectedText();
                QTest::keyClicks(keys, QStringLiteral("450"));
                QTest::keyClick(keys, Qt::Key_Return);
            },
            QStringLiteral("the volume prompt"));
        // Should the prompt never take its answer, it is closed, so that the
        // print ends (cancelled) and the test reports what went wrong.
        QTimer::singleShot(3 * cv::test::kGenerousWaitMs, &w, [&prompt] {
            if (prompt) prompt->reject();
        });
        QTest::mouseClick(w.printPanel->btnPrint, Qt::LeftButton);
        ui_.install();
        QVERIFY2(typed.acted(), qPrintable(typed.failure()));
        QCOMPARE(prompted, QStringLiteral("Please enter the Unit volume in mL\nA number from 100 to under 500."));
        QCOMPARE(refusal, QStringLiteral("The valid range is greater than or equal to 100 and less than 500."));
        QVERIFY2(box.isEmpty(), qPrintable(box));
        QCOMPARE(focusAfter, QStringLiteral("edtUnknownVolume"));
        QCOMPARE(selectedAfter, QStringLiteral("500"));
        QTRY_COMPARE_WITH_TIMEOUT(site_.jobsPrinted(), before + 1, cv::test::kGenerousWaitMs);
        const std::string job = site_.job(before + 1);
        QVERIFY2(job.find("Approx 450 mL") != std::string::npos, job.c_str());
        w.close();
    }
};

QTEST_MAIN(LabelRefusalsTest)
#include "label_refusals_qt.moc"
