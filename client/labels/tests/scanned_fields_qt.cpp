// The label windows' fields and controls under a scanner's keys and a
// person's, headless with real keys (Shift pressed around each capital
// and symbol, as a keyboard and a scanner send them) against a real print
// server on the demo data and the shipped lookup lists:
// - a donation number scanned into the donation number's parts, which
//   move on by themselves when full, is taken whole with no box: its
//   parts in their fields (the flags where the window has a field for
//   them), the focus staying in its field; a misread is refused in the scan's
//   own words, the fields as they were;
// - a person's Tab after a field has moved on by itself stays where the
//   move went, in every window whose fields move on, so that no field is
//   skipped and nothing typed next goes to a control the person did not
//   choose;
// - what is held at a control that takes no text is shown there as it is
//   typed, and a scan refused at a button, list, option or check box is
//   named whole, as the scanner sent it.
#include <QtTest/QtTest>

#include <QButtonGroup>
#include <QPointer>
#include <functional>
#include <memory>

#include "client/labels/register_label_dialogs.h"
#include "client/labels/uCBABORhDateTime.h"
#include "client/labels/uCBDonationID.h"
#include "client/labels/uWalletID.h"
#include "client/labels/uCBExpirDateTime.h"
#include "client/labels/uCBAutologous.h"
#include "client/labels/uCBProduct.h"
#include "client/labels/uDIN_ColFac.h"
#include "client/labels/uFormatFileLabel.h"
#include "client/labels/uInstructionLabel.h"
#include "client/labels/uIntendedRecInfo.h"
#include "client/labels/uMatchUnitIntendedRec.h"
#include "client/labels/uUnitIDSet.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/layout/layout_check.h"
#include "client/link/session.h"
#include "client/model/client_context.h"
#include "testsupport/demo_site.h"
#include "testsupport/operator_input.h"
#include "testsupport/ui_capture.h"
#include "testsupport/wait.h"

using namespace cv::client;
using cv::client::test::typeAsKeyboard;

namespace {

using Opening = std::function<std::unique_ptr<QDialog>()>;

template <typename Window>
Opening opening() {
    return [] { return std::unique_ptr<QDialog>(std::make_unique<Window>()); };
}

using cv::client::test::kPersonsPaceMs;
// A wireless scanner's pause between two batches of a scan.
constexpr int kBatchPauseMs = 300;

QString refusedAt(const QString &scan, const QString &control) {
    return QStringLiteral("The scan \"%1\" came while the focus was on %2 and was not used; scan it again.")
        .arg(scan, control);
}

// The note that shows the keys held at a control, when one is shown.
QString heldNote(const QWidget *window) {
    for (const QLabel *note : window->findChildren<QLabel *>(QString::fromLatin1(kHeldKeysNote)))
        if (note->isVisible()) return note->text();
    return {};
}

QString focusName() {
    const QWidget *at = QApplication::focusWidget();
    return at ? at->objectName() : QStringLiteral("nothing");
}

// The texts of the fields of those object names.
QStringList texts(const QWidget *window, const QStringList &fields) {
    QStringList out;
    for (const QString &name : fields)
        out << cv::client::test::namedControl<QLineEdit>(window, qPrintable(name))->text();
    return out;
}

}  // namespace

Q_DECLARE_METATYPE(Opening)

class ScannedFieldsTest : public QObject {
    Q_OBJECT

private:
    cv::test::DemoSite site_;
    cv::client::test::UiCapture ui_;

    // The window, shown and active, with the focus where it opens it.
    std::unique_ptr<QDialog> shown(const Opening &open) {
        std::unique_ptr<QDialog> w = open();
        w->show();
        QApplication::setActiveWindow(w.get());
        if (!QTest::qWaitForWindowActive(w.get(), cv::test::kGenerousWaitMs)) qFatal("the window never came up");
        return w;
    }

    // The focus put on the control reach names (the frame's "Print" or
    // "Exit", "option": the first option button, else an object name), with
    // Tab alone; false when Tab never got there.
    static bool tabTo(TLabelPrintFrame *window, const QString &reach) {
        auto there = [window, &reach] {
            const QWidget *at = QApplication::focusWidget();
            if (!at) return false;
            if (reach == QLatin1String("Print")) return at == window->btnPrint;
            if (reach == QLatin1String("Exit")) return at == window->btnExit;
            if (reach == QLatin1String("option")) return qobject_cast<const QRadioButton *>(at) != nullptr;
            return at->objectName() == reach;
        };
        for (int tabs = 0; tabs < 400 && !there(); ++tabs) cv::client::test::pressTab();
        return there();
    }

private slots:
    void initTestCase() {
        QVERIFY(site_.start("scannedfields"));
        QVERIFY(site_.logIn());
        // The windows' lookup lists are read below the folder the client
        // starts in.
        QVERIFY(QDir::setCurrent(QStringLiteral(CV_SOURCE_DIR "/client")));
        gMenuSet = std::u16string(127, u'0');
        labelClock() = [] { return QDateTime(QDate(2026, 3, 5), QTime(7, 9)); };
        ui_.install();
        registerLabelDialogs();
        // As for every window the dialog opener opens.
        refuseScansAtControls();
    }
    void cleanupTestCase() { site_.stop(); }
    void init() { ui_.clear(); }

    // A donation number scanned into its first part at a scanner's speed or
    // a person's, ended by Enter or Tab: the parts in their fields, no box,
    // no sound, the window open and the focus still in the field (a second
    // scan there replaces the first).  A number the scan at the main window would refuse is refused
    // in its words, with the sound, the fields as before.
    void aScannedDonationNumberIsTakenWhole_data() {
        QTest::addColumn<Opening>("open");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("paceMs");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("focusAfter");
        QTest::addColumn<QString>("box");
        const QStringList unit{"edtFIN", "edtCollectionYear", "edtSerialNumber"};
        const QStringList din{"edtFIN", "edtCollectionYear", "edtSerialNumber", "edtFlagCharacters"};
        const QStringList scanned{"W0001", "26", "123456"};
        const QStringList untouched{"", "26", ""};
        QTest::newRow("Unit ID Set, flags, Enter")
            << opening<TunitIDSet>() << "=W00012612345600\n" << 0 << unit << scanned << "edtFIN" << "";
        QTest::newRow("Unit ID Set, no flags, Enter")
            << opening<TunitIDSet>() << "=W000126123456\n" << 0 << unit << scanned << "edtFIN" << "";
        QTest::newRow("Unit ID Set, flags, Tab")
            << opening<TunitIDSet>() << "=W00012612345600\t" << 0 << unit << scanned << "edtFIN" << "";
        QTest::newRow("Unit ID Set, typed by a person") << opening<TunitIDSet>() << "=W00012612345600\n"
                                                        << kPersonsPaceMs << unit << scanned << "edtFIN"
                                                        << "";
        QTest::newRow("Unit ID Set, scanned again") << opening<TunitIDSet>() << "=W00012612345600\n=W00002599999900\n"
                                                    << 0 << unit << QStringList{"W0000", "25", "999999"} << "edtFIN"
                                                    << "";
        QTest::newRow("Unit ID Set, a letter in the flags")
            << opening<TunitIDSet>() << "=W0001261234560A\n" << 0 << unit << untouched << "edtFIN"
            << "=W0001261234560A is not a valid Donation Identification Number.";
        QTest::newRow("Unit ID Set, a facility beginning with O")
            << opening<TunitIDSet>() << "=O00012612345600\n" << 0 << unit << untouched << "edtFIN"
            << "=O00012612345600 is not a valid Donation Identification Number.";
        QTest::newRow("Unit ID Set, cut short")
            << opening<TunitIDSet>() << "=W0001261234\n" << 0 << unit << untouched << "edtFIN"
            << "=W0001261234 is not a valid Donation Identification Number.";
        QTest::newRow("Donation number window, flags")
            << opening<TDIN_ColFac>() << "=W00002612345601\n" << 0 << din
            << QStringList{"W0000", "26", "123456", "01"} << "edtFIN" << "";
        QTest::newRow("Donation number window, no flags")
            << opening<TDIN_ColFac>() << "=W000026123456\n" << 0 << din << QStringList{"W0000", "26", "123456", ""}
            << "edtFIN" << "";
    }
    void aScannedDonationNumberIsTakenWhole() {
        QFETCH(Opening, open);
        QFETCH(QString, keys);
        QFETCH(int, paceMs);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, values);
        QFETCH(QString, focusAfter);
        QFETCH(QString, box);
        std::unique_ptr<QDialog> w = shown(open);
        QCOMPARE(focusName(), QStringLiteral("edtFIN"));
        // The year the window offers (the fixed clock's) stands in the
        // expected values; the real clock's is the donation number window's.
        auto *year = cv::client::test::namedControl<QLineEdit>(w.get(), "edtCollectionYear");
        year->setText(QStringLiteral("26"));
        ui_.clear();
        typeAsKeyboard(keys, paceMs);
        QCOMPARE(ui_.boxes.join(QLatin1Char('|')), box);
        QCOMPARE(ui_.sounds, box.isEmpty() ? 0 : 1);
        QCOMPARE(texts(w.get(), fields), values);
        QCOMPARE(focusName(), focusAfter);
        QVERIFY2(w->isVisible(), "the scan's Enter closed the window");
        if (auto *set = qobject_cast<TunitIDSet *>(w.get())) {
            QVERIFY2(!set->chkBoxCheckDigit->isChecked(), "the scan changed the check box");
            QCOMPARE(heldNote(w.get()), QString());
        }
    }

    // Match Unit / Intended Recipient keeps its donation number in one
    // field: a scan there, its "=" first, is taken whole, with its flags and
    // check character, and no box; the scanner's Tab moves on, so that the
    // product code and the line typed after it land in their fields.  A
    // misread is refused in a box that names it as scanned, the field as it
    // was; a number typed without "=" meets the field's own check as it is
    // left.  A scan is read by its data identifier wherever it is typed in
    // the window: the demo's product codes go whole into Product Code from
    // the number's field (where the number's Enter left the focus), from
    // Product Code itself and from an empty line, the number staying; a
    // scan of another kind is named as scanned; a person's "=" in a line
    // is the person's text.
    void matchUnitTakesAScannedDonationNumber_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QStringList>("values");  // DIN, product code, Match Unit Line 1
        QTest::addColumn<QString>("focusAfter");
        QTest::addColumn<QString>("box");
        QTest::newRow("scanned, Tab, then the product and a line")
            << "=W12342600012300\tE0001V00\tJANE DOE" << QStringList{"W123426000123003", "E0001V00", "JANE DOE"}
            << "edtMatchUnit1" << "";
        QTest::newRow("scanned, Enter") << "=W12342600012300\n" << QStringList{"W123426000123003", "", ""}
                                        << "edtDIN" << "";
        QTest::newRow("scanned at a person's pace")
            << "=W12342600012301\t" << QStringList{"W123426000123013", "", ""} << "edtProductCode" << "";
        QTest::newRow("scanned without flags") << "=W123426000123\n" << QStringList{"W123426000123", "", ""}
                                               << "edtDIN" << "";
        QTest::newRow("a misread") << "=W1234260001230A\t" << QStringList{"", "", ""} << "edtDIN"
                                   << "=W1234260001230A is not a valid Donation Identification Number.";
        QTest::newRow("a product after the number's Enter")
            << "=W12342600012300\n=<E0002V00\n" << QStringList{"W123426000123003", "E0002V00", ""} << "edtDIN"
            << "";
        QTest::newRow("a product scanned into Product Code")
            << "=W12342600012300\t=<E0008VAb\n" << QStringList{"W123426000123003", "E0008VAb", ""}
            << "edtProductCode" << "";
        QTest::newRow("a product into Product Code, then Tab")
            << "\t=<E0002V00\tJANE DOE" << QStringList{"", "E0002V00", "JANE DOE"} << "edtMatchUnit1" << "";
        QTest::newRow("a product into an empty line")
            << "\t\t=<E0007V00\n" << QStringList{"", "E0007V00", ""} << "edtMatchUnit1" << "";
        QTest::newRow("a number and a product in one scan")
            << "=W12342600012300=<E0002V00\n" << QStringList{"W123426000123003", "E0002V00", ""} << "edtDIN" << "";
        QTest::newRow("a number into Product Code after a product")
            << "\t=<E0002V00\n=W12342600012301\n" << QStringList{"W123426000123013", "E0002V00", ""}
            << "edtProductCode" << "";
        QTest::newRow("a misread product") << "=<E0002V\n" << QStringList{"", "", ""} << "edtDIN"
                                           << "=<E0002V is not a valid Product Code.";
        QTest::newRow("a blood group")
            << "\t=%6200\n" << QStringList{"", "", ""} << "edtProductCode"
            << "=%6200 is no Donation Identification Number or Product Code, the scans this window reads.";
        QTest::newRow("a person's = in a line")
            << "\t\t2 = 1 UNIT\t" << QStringList{"", "", "2 = 1 UNIT"} << "edtMatchUnit2" << "";
        QTest::newRow("a person's line that begins with =")
            << "\t\t=2 UNITS\t" << QStringList{"", "", "=2 UNITS"} << "edtMatchUnit2" << "";
        QTest::newRow("typed without =") << "W12342600012300\tE0001V00" << QStringList{"W12342600012300", "E0001V00", ""}
                                         << "edtProductCode" << "";
        QTest::newRow("typed, a letter among the digits")
            << "W1234A600012300\t" << QStringList{"W1234A600012300", "", ""} << "edtDIN"
            << "W1234A600012300 is not a valid Donation Identification Number.";
    }
    void matchUnitTakesAScannedDonationNumber() {
        QFETCH(QString, keys);
        QFETCH(QStringList, values);
        QFETCH(QString, focusAfter);
        QFETCH(QString, box);
        std::unique_ptr<QDialog> w = shown(opening<TmatchUnitIntendedRec>());
        QCOMPARE(focusName(), QStringLiteral("edtDIN"));
        const bool personsPace = QByteArray(QTest::currentDataTag()).contains("person");
        typeAsKeyboard(keys, personsPace ? kPersonsPaceMs : 0);
        QCOMPARE(ui_.boxes.join(QLatin1Char('|')), box);
        QCOMPARE(texts(w.get(), {"edtDIN", "edtProductCode", "edtMatchUnit1"}), values);
        QCOMPARE(focusName(), focusAfter);
        QVERIFY2(w->isVisible(), "the scan's Enter closed the window");
    }

    // A scanner's burst of whole data structures typed into a line that
    // holds a person's text is read as one at an empty line: in Match Unit /
    // Intended Recipient by its data identifiers into its own field, the
    // line keeping its text, a misread named in a box; in a window that
    // reads no scans it is the line's text, never glued to what the line
    // held.  The same keys at a person's pace, and a burst of no data
    // structure, stay as typed.  The unit's number before the scan is
    // another's, so that a scan that is not read leaves it.
    void aScanIntoALineThatHoldsTextIsReadAsAtAnEmptyLine_data() {
        QTest::addColumn<Opening>("open");
        QTest::addColumn<QString>("line");    // the line clicked and typed into by hand first
        QTest::addColumn<QString>("keys");    // then, after a pause, typed at paceMs
        QTest::addColumn<int>("paceMs");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("box");
        const QStringList match{"edtDIN", "edtProductCode", "edtMatchUnit1"};
        const QString before = QStringLiteral("W123426000124011");  // the unit scanned before
        QTest::newRow("Match Unit, a donation number, Enter")
            << opening<TmatchUnitIntendedRec>() << "edtMatchUnit1" << "=W12342600012300\n" << 0 << match
            << QStringList{"W123426000123003", "", "abc"} << "";
        QTest::newRow("Match Unit, a product code, Tab")
            << opening<TmatchUnitIntendedRec>() << "edtMatchUnit1" << "=<E0002V00\t" << 0 << match
            << QStringList{before, "E0002V00", "abc"} << "";
        QTest::newRow("Match Unit, a number and a product in one scan")
            << opening<TmatchUnitIntendedRec>() << "edtMatchUnit1" << "=W12342600012300=<E0007V00\n" << 0 << match
            << QStringList{"W123426000123003", "E0007V00", "abc"} << "";
        QTest::newRow("Match Unit, a misread")
            << opening<TmatchUnitIntendedRec>() << "edtMatchUnit1" << "=W1234260001230A\n" << 0 << match
            << QStringList{before, "", "abc"} << "=W1234260001230A is not a valid Donation Identification Number.";
        QTest::newRow("Match Unit, a person's = in the line")
            << opening<TmatchUnitIntendedRec>() << "edtMatchUnit1" << "=2 UNITS\t" << kPersonsPaceMs << match
            << QStringList{before, "", "abc=2 UNITS"} << "";
        QTest::newRow("Intended Recipient, a scan")
            << opening<TintendedRecInfo>() << "edtPatient" << "=<E0002V00\t" << 0 << QStringList{"edtPatient"}
            << QStringList{"=<E0002V00"} << "";
        QTest::newRow("Intended Recipient, a code of no data structure")
            << opening<TintendedRecInfo>() << "edtPatient" << "MRN12345\t" << 0 << QStringList{"edtPatient"}
            << QStringList{"abcMRN12345"} << "";
        QTest::newRow("Intended Recipient, a person's text")
            << opening<TintendedRecInfo>() << "edtPatient" << " JR\t" << kPersonsPaceMs << QStringList{"edtPatient"}
            << QStringList{"abc JR"} << "";
        QTest::newRow("Instruction, a donation number")
            << opening<TInstructionLbl>() << "edtTitle" << "=W12342600012300\n" << 0 << QStringList{"edtTitle"}
            << QStringList{"=W12342600012300"} << "";
    }
    void aScanIntoALineThatHoldsTextIsReadAsAtAnEmptyLine() {
        QFETCH(Opening, open);
        QFETCH(QString, line);
        QFETCH(QString, keys);
        QFETCH(int, paceMs);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, values);
        QFETCH(QString, box);
        std::unique_ptr<QDialog> w = shown(open);
        if (auto *match = qobject_cast<TmatchUnitIntendedRec *>(w.get())) {
            QCOMPARE(focusName(), QStringLiteral("edtDIN"));
            typeAsKeyboard(QStringLiteral("=W12342600012401\n"));
            QCOMPARE(match->edtDIN->text(), QStringLiteral("W123426000124011"));
        }
        auto *at = cv::client::test::namedControl<QLineEdit>(w.get(), qPrintable(line));
        cv::client::test::click(at);
        typeAsKeyboard(QStringLiteral("abc"), kPersonsPaceMs);
        QCOMPARE(at->text(), QStringLiteral("abc"));
        ui_.clear();
        cv::client::test::passKeyTime(1000);
        typeAsKeyboard(keys, paceMs);
        QCOMPARE(ui_.boxes.join(QLatin1Char('|')), box);
        QCOMPARE(texts(w.get(), fields), values);
        QVERIFY2(w->isVisible(), "the scan's Enter closed the window");
    }

    // What Match Unit prints after a scan into a line that held text: the
    // line as the person typed it, the number scanned (not the unit's
    // before), never the two glued together.
    void aScanIntoAFilledLinePrintsWhatTheWindowShows() {
        const int jobsBefore = site_.jobsPrinted();
        std::unique_ptr<QDialog> w = shown(opening<TmatchUnitIntendedRec>());
        auto *match = qobject_cast<TmatchUnitIntendedRec *>(w.get());
        typeAsKeyboard(QStringLiteral("=W12342600012401\n"));
        cv::client::test::click(match->edtMatchUnit1);
        typeAsKeyboard(QStringLiteral("abc"), kPersonsPaceMs);
        cv::client::test::passKeyTime(1000);
        typeAsKeyboard(QStringLiteral("=W12342600012300\n"));
        cv::client::test::chooseItem(match->cbPrinters, 0);
        ui_.clear();
        cv::client::test::click(match->btnPrint);
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        QTRY_COMPARE_WITH_TIMEOUT(site_.jobsPrinted(), jobsBefore + 1, cv::test::kGenerousWaitMs);
        const std::string job = site_.job(jobsBefore + 1);
        // The line's field, and the number scanned as its bar code (Code 128
        // subsets marked) and eye-readable text.
        QVERIFY2(job.find("^FDabc^FS") != std::string::npos, job.c_str());
        QVERIFY2(job.find("^FD>:=W>512342600012300^FS") != std::string::npos, job.c_str());
        QVERIFY2(job.find("^FDW1234 26 000123^FS") != std::string::npos, job.c_str());
        QVERIFY2(job.find("000124") == std::string::npos, job.c_str());
    }

    // Tab goes round every label window in the order it shows its
    // controls: from the printer list through the window's own fields (the
    // label count and the format file where they stand below them) to
    // Print, Clear and Exit, the last three, then back to the printer list;
    // every control that takes the focus is reached once.
    void tabGoesRoundTheWindowAsItStands_data() {
        QTest::addColumn<Opening>("open");
        QTest::newRow("Codabar ABO-Rh") << opening<TcbABORhDateTime>();
        QTest::newRow("Codabar Autologous") << opening<TcbAutologous>();
        QTest::newRow("Codabar Product") << opening<TCBProduct>();
        QTest::newRow("Codabar Donation ID") << opening<TCBDonationID>();
        QTest::newRow("Codabar Expiration") << opening<TCBExpirDateTime>();
        QTest::newRow("Instruction") << opening<TInstructionLbl>();
        QTest::newRow("Intended Recipient") << opening<TintendedRecInfo>();
        QTest::newRow("Unit ID Set") << opening<TunitIDSet>();
        QTest::newRow("Patient Wristband") << opening<TpatientWB>();
        QTest::newRow("Custom") << opening<TcustomLabel>();
        QTest::newRow("Wallet ID Card") << opening<TWalletID>();
        QTest::newRow("Match Unit") << opening<TmatchUnitIntendedRec>();
    }
    void tabGoesRoundTheWindowAsItStands() {
        QFETCH(Opening, open);
        std::unique_ptr<QDialog> w = shown(open);
        auto *frame = qobject_cast<TLabelPrintFrame *>(w.get());
        QVERIFY(frame);
        frame->cbPrinters->setFocus(Qt::MouseFocusReason);
        QList<QWidget *> order;
        for (int tabs = 0; tabs < 400; ++tabs) {
            QWidget *at = QApplication::focusWidget();
            // A list one types into is reached at its edit.
            if (auto *list = qobject_cast<QComboBox *>(at ? at->parentWidget() : nullptr); list && list->lineEdit() == at)
                at = list;
            // A date's Tab goes through its parts before it leaves it.
            if (order.isEmpty() || order.last() != at) {
                if (order.contains(at)) break;
                order << at;
            }
            cv::client::test::pressTab();
        }
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(frame->cbPrinters));
        QStringList names;
        for (const QWidget *c : order) names << c->objectName() + ":" + c->metaObject()->className();
        const QList<QWidget *> last = order.mid(order.size() - 3);
        QVERIFY2((last == QList<QWidget *>{frame->btnPrint, frame->btnClear, frame->btnExit}), qPrintable(names.join(' ')));
        if (frame->cbFormatFile && frame->edtNumberOfLabels)
            QVERIFY2(order.indexOf(frame->edtNumberOfLabels) < order.indexOf(frame->cbFormatFile), qPrintable(names.join(' ')));
        // Every control Tab may reach is reached.
        for (QWidget *c : w->findChildren<QWidget *>()) {
            if (!c->isVisible() || !c->isEnabled() || !(c->focusPolicy() & Qt::TabFocus) || c->focusProxy()) continue;
            if (auto *list = qobject_cast<QComboBox *>(c->parentWidget()); list && list->lineEdit() == c) continue;
            // Of a set of options Tab reaches the one checked.
            if (auto *option = qobject_cast<QRadioButton *>(c); option && option->autoExclusive() && !option->isChecked()) continue;
            if (qobject_cast<QAbstractScrollArea *>(c->parentWidget()) || c->inherits("QCalendarWidget")) continue;
            QVERIFY2(order.contains(c), qPrintable(c->objectName() + ":" + c->metaObject()->className() + " never reached in " + names.join(' ')));
        }
    }

    // Match Unit reads a scan by its data identifier at its buttons, its
    // printer list and its birth date too: Tab through the window, a
    // scanner's donation number or one of the demo's product codes at each
    // control that takes no text (or no scan) goes into its field, with no
    // box; nothing is pressed or chosen, the focus stays, nothing prints.
    // A scan the window does not read is named there as scanned; a
    // person's text and Tab at a button is the person's: no box, and the Tab
    // moves on.
    void matchUnitReadsAScanAtEachControl() {
        const int jobsBefore = site_.jobsPrinted();
        std::unique_ptr<QDialog> w = shown(opening<TmatchUnitIntendedRec>());
        auto *match = qobject_cast<TmatchUnitIntendedRec *>(w.get());
        QStringList statesBefore;
        for (const QAbstractButton *b : w->findChildren<QAbstractButton *>()) statesBefore << QString::number(b->isChecked());
        for (const QComboBox *list : w->findChildren<QComboBox *>()) statesBefore << QString::number(list->currentIndex());
        const QStringList products{"E0002V00", "E0007V00", "E0008VAb", "E0004V00"};
        const QStringList numbers{"=W12342600012300", "=W12342600012401", "=W12342600012502", "=W12342600012603"};
        QStringList problems;
        QList<QWidget *> reached;
        for (int tabs = 0; tabs < 60; ++tabs) {
            QWidget *at = QApplication::focusWidget();
            const bool control = !qobject_cast<QLineEdit *>(at);
            if (control && !reached.contains(at)) {
                const int n = int(reached.size());
                reached << at;
                ui_.clear();
                const bool product = n % 2 == 1;
                const QString scan = product ? "=<" + products[(n / 2) % products.size()] : numbers[(n / 2) % numbers.size()];
                typeAsKeyboard(scan + "\n");
                const QString field = product ? match->edtProductCode->text() : "=" + match->edtDIN->text().left(15);
                if (field != scan.mid(product ? 2 : 0)) problems << scan + " at " + at->objectName() + ": " + field;
                if (!ui_.boxes.isEmpty()) problems << ui_.boxes;
                if (QApplication::focusWidget() != at) problems << "the focus left " + at->objectName();
            }
            cv::client::test::pressTab();
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        QVERIFY2(reached.size() >= 7, "Tab reached too few controls");
        QVERIFY(reached.contains(match->cbPrinters));
        QVERIFY(reached.contains(match->dtpBirthDate));
        // What the window does not read, named as scanned; a person's text.
        QVERIFY(tabTo(match, "Print"));
        ui_.clear();
        typeAsKeyboard(QStringLiteral("=%6200\n"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(match->btnPrint));
        typeAsKeyboard(QStringLiteral("DOE\t"), kPersonsPaceMs);
        QCOMPARE(ui_.boxes,
                 QStringList{"=%6200 is no Donation Identification Number or Product Code, the scans this window reads."});
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(match->btnClear));
        QStringList statesAfter;
        for (const QAbstractButton *b : w->findChildren<QAbstractButton *>()) statesAfter << QString::number(b->isChecked());
        for (const QComboBox *list : w->findChildren<QComboBox *>()) statesAfter << QString::number(list->currentIndex());
        QCOMPARE(statesAfter, statesBefore);
        QVERIFY2(w->isVisible(), "a scan closed the window");
        QCOMPARE(site_.jobsPrinted(), jobsBefore);
    }

    // The donation number window after a scan: a cue names the number
    // taken and that OK (Enter) uses it; a second scan changes it; the
    // window still shows every text whole; Enter then closes the window
    // with the second number in the label.
    void aScanIsCuedAndEnterUsesIt() {
        clientContext().label = LabelState{};
        std::unique_ptr<QDialog> w = shown(opening<TDIN_ColFac>());
        auto *din = qobject_cast<TDIN_ColFac *>(w.get());
        QVERIFY(din);
        QCOMPARE(din->lblScanned->text(), QString());
        typeAsKeyboard(QStringLiteral("=W00002612345601\n"));
        QCOMPARE(din->lblScanned->text(), QStringLiteral("Scanned: =W0000 26 123456 01 \u2014 press OK (Enter) to use it"));
        typeAsKeyboard(QStringLiteral("=W00002599999900\n"));
        QCOMPARE(din->lblScanned->text(), QStringLiteral("Scanned: =W0000 25 999999 00 \u2014 press OK (Enter) to use it"));
        QVERIFY(din->lblScanned->isVisible());
        const QStringList problems = cv::client::layoutProblems(w.get());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        QCOMPARE(ui_.boxes, QStringList{});
        QVERIFY(w->isVisible());
        typeAsKeyboard(QStringLiteral("\n"));
        QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), cv::test::kGenerousWaitMs);
        QCOMPARE(w->result(), int(QDialog::Accepted));
        const LabelState &label = clientContext().label;
        const std::u16string number =
            label.gFacilityCode + u" " + label.gCollectionYear + u" " + label.gSequenceNmbr + u" " + label.gFlagCharacters;
        QCOMPARE(number, std::u16string(u"W0000 25 999999 00"));
        clientContext().label = LabelState{};
    }

    // A part edited by hand after a scan is no longer the number scanned:
    // the cue goes; a scan without flags is cued without them.
    void aPartTypedByHandClearsTheCue() {
        clientContext().label = LabelState{};
        std::unique_ptr<QDialog> w = shown(opening<TDIN_ColFac>());
        auto *din = qobject_cast<TDIN_ColFac *>(w.get());
        QVERIFY(din);
        typeAsKeyboard(QStringLiteral("=W000026123456\n"));
        QCOMPARE(din->lblScanned->text(), QStringLiteral("Scanned: =W0000 26 123456 \u2014 press OK (Enter) to use it"));
        cv::client::test::typeInto(din->edtSerialNumber, QStringLiteral("654321"));
        QCOMPARE(din->lblScanned->text(), QString());
        QVERIFY(w->isVisible());
    }

    // The person's Tab after a field moved on by itself stays in the
    // control the move went to; what is typed next lands there.  Each
    // window whose fields move on when full, typed at a person's pace from
    // the field clicked first.
    void aTabAfterAnAutomaticMoveStays_data() {
        QTest::addColumn<Opening>("open");
        QTest::addColumn<QString>("start");  // the field clicked first ("": where the window opens)
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("focusAfter");
        QTest::newRow("Codabar Donation ID") << opening<TCBDonationID>() << "" << "1234567\t765432199"
                                             << QStringList{"edtBarCodeNumber", "edtDonationNumber"}
                                             << QStringList{"1234567", "765432199"} << "edtDonationNumber";
        QTest::newRow("Unit ID Set") << opening<TunitIDSet>() << "" << "W1234\t26\t123456\t"
                                     << QStringList{"edtFIN", "edtCollectionYear", "edtSerialNumber"}
                                     << QStringList{"W1234", "26", "123456"} << "chkBoxCheckDigit";
        QTest::newRow("Codabar Product") << opening<TCBProduct>() << "edtProductCode" << "12345\tLINE ONE"
                                         << QStringList{"edtProductCode", "edtAttribute1"}
                                         << QStringList{"12345", "LINE ONE"} << "edtAttribute1";
        QTest::newRow("Codabar ABO-Rh, licence number")
            << opening<TcbABORhDateTime>() << "edtLicenseNumber" << "1234\tGEN HOSP"
            << QStringList{"edtLicenseNumber", "edtFacilityName"} << QStringList{"1234", "GEN HOSP"}
            << "edtFacilityName";
        QTest::newRow("Codabar ABO-Rh, registration number")
            << opening<TcbABORhDateTime>() << "edtRegistrationNumber" << "12345678901\tMSG"
            << QStringList{"edtRegistrationNumber", "edtProcessingMsg"} << QStringList{"12345678901", "MSG"}
            << "edtProcessingMsg";
        QTest::newRow("Donation number window")
            << opening<TDIN_ColFac>() << "" << "W0000\t26\t123456\t01\t"
            << QStringList{"edtFIN", "edtCollectionYear", "edtSerialNumber", "edtFlagCharacters"}
            << QStringList{"W0000", "26", "123456", "01"} << "rbNoDate";
    }
    void aTabAfterAnAutomaticMoveStays() {
        QFETCH(Opening, open);
        QFETCH(QString, start);
        QFETCH(QString, keys);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, values);
        QFETCH(QString, focusAfter);
        std::unique_ptr<QDialog> w = shown(open);
        if (!start.isEmpty()) cv::client::test::click(cv::client::test::namedControl<QLineEdit>(w.get(), qPrintable(start)));
        ui_.clear();
        typeAsKeyboard(keys, kPersonsPaceMs);
        QCOMPARE(texts(w.get(), fields), values);
        QCOMPARE(focusName(), focusAfter);
        QCOMPARE(ui_.boxes, QStringList{});
        QCOMPARE(heldNote(w.get()), QString());
        // The next Tab moves on as usual.
        const QWidget *before = QApplication::focusWidget();
        cv::client::test::pressTab();
        QVERIFY2(QApplication::focusWidget() != before, "a second Tab stayed too");
    }

    // Keys typed at a scanner's pace at a control that takes no text are
    // shown there while held, named as the control a refusal names it; what
    // ends them then refuses them as a scan (Enter, Tab) or gives them to
    // the control as a person's (Escape), and the note goes.
    void keysHeldAtAControlAreShown_data() {
        QTest::addColumn<Opening>("open");
        QTest::addColumn<QString>("reach");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("then");
        QTest::addColumn<QString>("box");
        const QString list = QStringLiteral("the list \"Select Printer\"");
        QTest::newRow("Codabar Donation ID, printer list, Enter")
            << opening<TCBDonationID>() << "cbPrinters" << "765432199"
            << "Typed at " + list + ": 765432199" << "\n" << refusedAt("765432199", list);
        QTest::newRow("Patient Wristband, Exit, Tab")
            << opening<TpatientWB>() << "Exit" << "DOE JOHN" << "Typed at the button \"Exit\": DOE JOHN" << "\t"
            << refusedAt("DOE JOHN", "the button \"Exit\"");
        QTest::newRow("Unit ID Set, Print, Escape")
            << opening<TunitIDSet>() << "Print" << "Doe" << "Typed at the button \"Print\": Doe" << "escape"
            << "";
    }
    void keysHeldAtAControlAreShown() {
        QFETCH(Opening, open);
        QFETCH(QString, reach);
        QFETCH(QString, typed);
        QFETCH(QString, note);
        QFETCH(QString, then);
        QFETCH(QString, box);
        std::unique_ptr<QDialog> w = shown(open);
        auto *frame = qobject_cast<TLabelPrintFrame *>(w.get());
        QVERIFY(frame);
        QVERIFY2(tabTo(frame, reach), qPrintable("Tab never reached " + reach));
        const int chosen = frame->cbPrinters->currentIndex();
        ui_.clear();
        typeAsKeyboard(typed);
        QCOMPARE(heldNote(w.get()), note);
        QCOMPARE(ui_.boxes, QStringList{});
        if (then == QLatin1String("escape")) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else typeAsKeyboard(then);
        QCOMPARE(ui_.boxes.join(QLatin1Char('|')), box);
        QCOMPARE(heldNote(w.get()), QString());
        QCOMPARE(frame->cbPrinters->currentIndex(), chosen);
    }

    // A scan at a button, a list, an option or a check box is refused in
    // one box, with the sound, that names it whole as the scanner sent it
    // (its "=", its Shift-typed "<" and capitals, a person's name with its
    // space), and the control it reached; nothing is pressed or chosen,
    // the window stays open, nothing prints.  The same keys typed by a
    // person there, with no window in scan mode, are the person's: no box
    // calls them a scan, a Tab after them moves on, an Enter acts as it does
    // there.  A slow scanner's keys (a tenth of a second apart, or paused
    // once between two batches) are a scan as a fast one's are: refused
    // whole, none given to the control, its Enter or Tab pressing nothing.
    void aScanAtAControlIsNamedAsScannedAndAPersonsKeysAreNot_data() {
        QTest::addColumn<Opening>("open");
        QTest::addColumn<QString>("reach");  // as tabTo takes it
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("paceMs");
        QTest::addColumn<int>("pauseAt");  // a pause of kBatchPauseMs before this key; -1: none
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("control");  // as the box names it; "": no box
        QTest::addColumn<bool>("moved");       // the focus left the control
        QTest::newRow("Unit ID Set, Print") << opening<TunitIDSet>() << "Print" << "=<E0002A00" << 0 << -1 << "\n"
                                            << "the button \"Print\"" << false;
        QTest::newRow("Codabar Donation ID, printer list")
            << opening<TCBDonationID>() << "cbPrinters" << "=<E0002A00" << 0 << -1 << "\n" << "the list \"Select Printer\""
            << false;
        QTest::newRow("Intended Recipient, an option") << opening<TintendedRecInfo>() << "option" << "=<E0002V00" << 0 << -1
                                                       << "\n" << "the option \"None\"" << false;
        QTest::newRow("Unit ID Set, the check box")
            << opening<TunitIDSet>() << "chkBoxCheckDigit" << "=W00012612345600" << 0 << -1 << "\n"
            << "the check box \"Include Check Digit\"" << false;
        QTest::newRow("Patient Wristband, Exit, a name scanned and Tab")
            << opening<TpatientWB>() << "Exit" << "DOE JOHN" << 0 << -1 << "\t" << "the button \"Exit\"" << false;
        QTest::newRow("Patient Wristband, Exit, A~B scanned and Tab")
            << opening<TpatientWB>() << "Exit" << "A~B" << 0 << -1 << "\t" << "the button \"Exit\"" << false;
        QTest::newRow("Patient Wristband, Exit, A~B typed and Tab")
            << opening<TpatientWB>() << "Exit" << "A~B" << kPersonsPaceMs << -1 << "\t" << "" << true;
        QTest::newRow("Unit ID Set, Print, A~B typed and Tab")
            << opening<TunitIDSet>() << "Print" << "A~B" << kPersonsPaceMs << -1 << "\t" << "" << true;
        QTest::newRow("Unit ID Set, Print, a slow scanner")
            << opening<TunitIDSet>() << "Print" << "=<E0002A00" << 100 << -1 << "\n" << "the button \"Print\""
            << false;
        QTest::newRow("Codabar Donation ID, printer list, a slow scanner")
            << opening<TCBDonationID>() << "cbPrinters" << "=<E0002A00" << 100 << -1 << "\n"
            << "the list \"Select Printer\"" << false;
        QTest::newRow("Patient Wristband, Exit, a wireless scanner's batches")
            << opening<TpatientWB>() << "Exit" << "DOE JOHN" << 5 << 4 << "\t" << "the button \"Exit\"" << false;
        QTest::newRow("Unit ID Set, the check box, A~B typed and Enter")
            << opening<TunitIDSet>() << "chkBoxCheckDigit" << "A~B" << kPersonsPaceMs << -1 << "\n" << "" << false;
    }
    void aScanAtAControlIsNamedAsScannedAndAPersonsKeysAreNot() {
        QFETCH(Opening, open);
        QFETCH(QString, reach);
        QFETCH(QString, keys);
        QFETCH(int, paceMs);
        QFETCH(int, pauseAt);
        QFETCH(QString, end);
        QFETCH(QString, control);
        QFETCH(bool, moved);
        const int jobsBefore = site_.jobsPrinted();
        std::unique_ptr<QDialog> w = shown(open);
        auto *frame = qobject_cast<TLabelPrintFrame *>(w.get());
        QVERIFY(frame);
        QVERIFY2(tabTo(frame, reach), qPrintable("Tab never reached " + reach));
        QWidget *at = QApplication::focusWidget();
        QStringList statesBefore;
        for (const QAbstractButton *b : w->findChildren<QAbstractButton *>()) statesBefore << QString::number(b->isChecked());
        for (const QComboBox *list : w->findChildren<QComboBox *>()) statesBefore << QString::number(list->currentIndex());
        ui_.clear();
        cv::client::test::passKeyTime(1000);
        if (pauseAt >= 0) {
            typeAsKeyboard(keys.left(pauseAt), paceMs);
            cv::client::test::passKeyTime(kBatchPauseMs - paceMs);
            typeAsKeyboard(keys.mid(pauseAt) + end, paceMs);
        } else {
            typeAsKeyboard(keys + end, paceMs);
        }
        QCOMPARE(ui_.boxes, control.isEmpty() ? QStringList{} : QStringList{refusedAt(keys, control)});
        QCOMPARE(ui_.sounds, control.isEmpty() ? 0 : 1);
        QStringList statesAfter;
        for (const QAbstractButton *b : w->findChildren<QAbstractButton *>()) statesAfter << QString::number(b->isChecked());
        for (const QComboBox *list : w->findChildren<QComboBox *>()) statesAfter << QString::number(list->currentIndex());
        QCOMPARE(statesAfter, statesBefore);
        QVERIFY2(w->isVisible(), "the keys closed the window");
        QCOMPARE(QApplication::focusWidget() != at, moved);
        QCOMPARE(heldNote(w.get()), QString());
        QCOMPARE(site_.jobsPrinted(), jobsBefore);
    }
};

QTEST_MAIN(ScannedFieldsTest)
#include "scanned_fields_qt.moc"
