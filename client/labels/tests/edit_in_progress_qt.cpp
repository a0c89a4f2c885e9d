// A button that prints or saves while an edit is still in progress, headless
// with real keys and clicks against a real cvprintserver on the demo data:
// Print (a click, which leaves the focus where it is, or Alt+P) and Save
// (Alt+S) first end the edit at the control with the focus and take what it
// shows, checked as any typed value:
// - the Patient Wristband's and the Custom label's grid: the value still
//   open in its cell is what prints, and one the label cannot carry is
//   refused at that first Print, naming its row;
// - Match Unit's birth date: the date that prints is the one the field
//   shows;
// - the Red Cell Antigen Default Test Message Maintenance grid: the text
//   still open in its cell is what is saved, and one refused as typed is
//   refused at Save, nothing saved.
#include <QtTest/QtTest>

#include <functional>
#include <memory>

#include "client/labels/register_label_dialogs.h"
#include "client/labels/uFormatFileLabel.h"
#include "client/labels/uMatchUnitIntendedRec.h"
#include "client/labels/uRCATestText.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/session.h"
#include "common/rca_test_text.h"
#include "testsupport/demo_site.h"
#include "testsupport/operator_input.h"
#include "testsupport/render_helpers.h"
#include "testsupport/ui_capture.h"
#include "testsupport/wait.h"

using namespace cv::client;
using namespace cv::client::test;

namespace {

// The button pressed as the operator does: "mouse" clicks it, "Alt+P" or
// "Alt+S" presses its letter with Alt where the keys go.
void press(QPushButton *button, const QString &how) {
    if (how == QLatin1String("mouse")) {
        click(button);
        return;
    }
    const Qt::Key letter = static_cast<Qt::Key>(how.back().toLatin1());
    QTest::keyClick(keysGoTo(), letter, Qt::AltModifier);
}

// The editor open in a grid's cell and what it shows; "" when none is open.
QString openEditorText(const QAbstractItemView *grid) {
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    return editor && grid->viewport()->isAncestorOf(editor) ? editor->text() : QString();
}

// A template window shown with the demo's wristband template "WB1" and
// its printer chosen with the keys, the Patient Name's cell clicked.
std::unique_ptr<TFormatFileLabel> atPatientName(const QString &caption) {
    std::unique_ptr<TFormatFileLabel> w;
    if (caption == QLatin1String("Patient Wristband")) w = std::make_unique<TpatientWB>();
    else w = std::make_unique<TcustomLabel>();
    w->show();
    if (!QTest::qWaitForWindowActive(w.get(), cv::test::kGenerousWaitMs)) return nullptr;
    chooseItem(w->cbFormatFile, QStringLiteral("WB1"));
    chooseItem(w->cbPrinters, 0);
    clickCell(w->sgWristbandData, 0, 1);
    return w;
}

// stored typed into the Patient Name and "42" into the Patient ID, each
// ended by Tab, then the Patient Name clicked and typed over with shown,
// its cell left open.
std::unique_ptr<TFormatFileLabel> typedOver(const QString &caption, const QString &stored, const QString &shown) {
    std::unique_ptr<TFormatFileLabel> w = atPatientName(caption);
    if (!w) return nullptr;
    typeAsKeyboard(stored + QStringLiteral("\t42\t"));
    clickCell(w->sgWristbandData, 0, 1);
    typeAsKeyboard(shown);
    return w;
}

}  // namespace

class EditInProgressTest : public QObject {
    Q_OBJECT

private:
    cv::test::DemoSite site_;
    UiCapture ui_;

    // The texts of the printer's job n (from 1).
    QStringList texts(int n) const {
        QStringList out;
        for (const cv::test::ZplField &f : cv::test::zplFields(site_.job(n)))
            if (!f.barCode) out << QString::fromStdString(f.data);
        return out;
    }
    // Waits for the first box the button brings.
    bool boxShown() {
        return QTest::qWaitFor([this] { return !ui_.boxes.isEmpty(); }, cv::test::kGenerousWaitMs);
    }

private slots:
    void initTestCase() {
        QVERIFY(site_.start("editends"));
        QVERIFY(site_.logIn());
        QVERIFY(QDir::setCurrent(QStringLiteral(CV_SOURCE_DIR "/client")));
        gMenuSet = std::u16string(127, u'0');
        ui_.install();
        registerLabelDialogs();
        refuseScansAtControls();  // as for every window the dialog opener opens
    }
    void cleanupTestCase() { site_.stop(); }
    void init() { ui_.clear(); }

    // The Patient Name still open in its cell when Print is pressed is the
    // name that prints; the grid keeps it.
    void printTakesTheCellShown_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        for (const char *how : {"mouse", "Alt+P"}) {
            QTest::addRow("Patient Wristband, %s", how) << "Patient Wristband" << how << "SMITH" << "JONES";
            QTest::addRow("Custom, %s", how) << "Custom" << how << "AB" << "ZED";
        }
    }
    void printTakesTheCellShown() {
        QFETCH(QString, window);
        QFETCH(QString, how);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        std::unique_ptr<TFormatFileLabel> w = typedOver(window, stored, shown);
        QVERIFY(w);
        QTableWidget *grid = w->sgWristbandData;
        QCOMPARE(openEditorText(grid), shown);
        QCOMPARE(grid->item(0, 1)->text(), stored);
        const int printed = site_.jobsPrinted();
        press(w->btnPrint, how);
        QVERIFY2(boxShown(), "Print brought nothing");
        QCOMPARE(ui_.boxes, QStringList{"Your label is printing"});
        const QStringList job = texts(printed + 1);
        QVERIFY2(job.contains(shown) && job.contains(QStringLiteral("ID 42")) && !job.contains(stored),
                 qPrintable(job.join('|')));
        QCOMPARE(grid->item(0, 1)->text(), shown);
        QCOMPARE(openEditorText(grid), QString());
        QVERIFY(grid->hasFocus());
    }

    // A value the label cannot carry, still open in its cell, is refused at
    // the first Print with the box naming its row; nothing is sent, the
    // value stays for the operator to correct.
    void aValueShownIsCheckedAtTheFirstPrint_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("how");
        for (const char *window : {"Patient Wristband", "Custom"})
            for (const char *how : {"mouse", "Alt+P"}) QTest::addRow("%s, %s", window, how) << window << how;
    }
    void aValueShownIsCheckedAtTheFirstPrint() {
        QFETCH(QString, window);
        QFETCH(QString, how);
        std::unique_ptr<TFormatFileLabel> w = atPatientName(window);
        QVERIFY(w);
        QTableWidget *grid = w->sgWristbandData;
        typeAsKeyboard(QStringLiteral("A~B"));
        QCOMPARE(openEditorText(grid), QStringLiteral("A~B"));
        const int printed = site_.jobsPrinted();
        press(w->btnPrint, how);
        QVERIFY2(boxShown(), "Print brought nothing");
        QCOMPARE(ui_.boxes, QStringList{"The tilde (~) is a reserved character and is not permitted in the Patient Name."});
        QCOMPARE(site_.jobsPrinted(), printed);  // refused before any request
        QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("A~B"));
        QVERIFY(grid->hasFocus());
    }

    // Match Unit's birth date typed whole and then partly taken back: the
    // date printed is the whole one the field shows again.
    void printTakesTheDateShown_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("mouse") << "mouse";
        QTest::newRow("Alt+P") << "Alt+P";
    }
    void printTakesTheDateShown() {
        QFETCH(QString, how);
        TmatchUnitIntendedRec w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w, cv::test::kGenerousWaitMs));
        chooseItem(w.cbPrinters, 0);
        typeInto(w.edtPatientID, QStringLiteral("42"));
        w.dtpBirthDate->setFocus(Qt::TabFocusReason);
        typeAsKeyboard(QStringLiteral("07141961"));
        QCOMPARE(w.dtpBirthDate->text(), QStringLiteral("07/14/1961"));
        QTest::keyClick(w.dtpBirthDate, Qt::Key_End);
        QTest::keyClick(w.dtpBirthDate, Qt::Key_Backspace);
        QTest::keyClick(w.dtpBirthDate, Qt::Key_Backspace);
        QCOMPARE(w.dtpBirthDate->text(), QStringLiteral("07/14/19"));
        const int printed = site_.jobsPrinted();
        press(w.btnPrint, how);
        // The window says nothing of a label it printed.
        QVERIFY2(QTest::qWaitFor([&] { return site_.jobsPrinted() > printed || !ui_.boxes.isEmpty(); },
                                 cv::test::kGenerousWaitMs),
                 "Print brought nothing");
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        const QStringList job = texts(printed + 1);
        QVERIFY2(job.contains(QStringLiteral("Born: 14 JUL 1961")), qPrintable(job.join('|')));
        QCOMPARE(w.dtpBirthDate->text(), QStringLiteral("07/14/1961"));
    }

    // The text still open in a cell of the maintenance grid is what Save
    // stores; a double quote there is refused at Save as it is when the
    // cell is left, and nothing is stored.
    void saveTakesTheCellShown_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("told");
        QTest::addColumn<bool>("stored");
        QTest::newRow("a text") << "C pos" << QStringList{} << true;
        QTest::newRow("a double quote")
            << "C \"pos\"" << QStringList{"The double quote (\") is a reserved character and is not permitted."}
            << false;
    }
    void saveTakesTheCellShown() {
        QFETCH(QString, typed);
        QFETCH(QStringList, told);
        QFETCH(bool, stored);
        TRCATestTextBuilder b;
        // Hidden before it goes, also when a check fails early: its open
        // cell is closed while the window still stands.
        const std::shared_ptr<void> hidden(nullptr, [&b](void *) { b.hide(); });
        b.show();
        QVERIFY(QTest::qWaitForWindowActive(&b, cv::test::kGenerousWaitMs));
        const std::u16string order = b.model.rows().at(0)[cv::kDS12Order];
        const QString before = b.sgTestText->item(0, kTcPos)->text();
        clickCell(b.sgTestText, 0, kTcPos);
        typeAsKeyboard(typed);
        QCOMPARE(openEditorText(b.sgTestText), typed);
        press(b.btnSave, QStringLiteral("Alt+S"));
        // Save has run once the cell is closed and nothing is left unsaved.
        QVERIFY2(QTest::qWaitFor([&] { return openEditorText(b.sgTestText).isEmpty() && !b.model.changed(); },
                                 cv::test::kGenerousWaitMs),
                 "Save never ran");
        QCOMPARE(ui_.boxes, told);
        QString onFile;
        for (const TStringArray &row : readDS12Table())
            if (row[cv::kDS12Order] == order) onFile = QString::fromStdU16String(row[cv::kDS12TextPos]);
        QCOMPARE(onFile, stored ? typed : before);
        QCOMPARE(b.sgTestText->item(0, kTcPos)->text(), stored ? typed : before);
    }
};

QTEST_MAIN(EditInProgressTest)
#include "edit_in_progress_qt.moc"
