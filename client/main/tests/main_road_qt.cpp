// The operator's main road through the main window, headless, driven with
// real key and mouse events against a real print server on the demo data
// and the demo printer: log in, choose the label type and the printer,
// four scans, Clear All, one more scan, print; in scan mode the focus is
// back in the scan box after every step, so that a keyboard-wedge scanner
// loses no scan.  And the idle time-out over the volume prompt: the print
// is cancelled and nothing prints under the operator who logs in next.
#include <QAbstractItemView>
#include <QtTest/QtTest>

#include <filesystem>

#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/uLogIn.h"
#include "client/link/session.h"
#include "client/main/label_preview.h"
#include "client/main/print_panel.h"
#include "client/main/scan_entry.h"
#include "client/main/uCVSolvaneClientMain.h"
#include "testsupport/demo_site.h"
#include "testsupport/operator_input.h"
#include "testsupport/ui_capture.h"
#include "testsupport/wait.h"

using namespace cv::client;

namespace {

QString q(const std::u16string &s) { return QString::fromStdU16String(s); }

// The log-in dialog as an operator fills it: the user ID and the demo
// password typed, Enter pressed.  before runs first, as the dialog opens.
void typedLogIn(const QString &user, std::function<void()> before = {}) {
    registerOpener(QStringLiteral("TlogIn"), [user, before](QWidget *parent) {
        if (before) before();
        TlogIn dlg(parent);
        QTimer::singleShot(0, &dlg, [&dlg, user] {
            dlg.edtUserName->setFocus();
            QTest::keyClicks(dlg.edtUserName, user);
            QTest::keyClick(dlg.edtUserName, Qt::Key_Tab);
            QTest::keyClicks(dlg.edtPassword, QString::fromStdU16String(cv::test::kDemoPassword));
            QTest::keyClick(dlg.edtPassword, Qt::Key_Return);
        });
        // A failed log-in must not hang the test.
        QTimer::singleShot(cv::test::kGenerousWaitMs, &dlg, &QDialog::reject);
        return dlg.exec();
    });
}

// The operator opens a list with the mouse and picks an item with the
// arrow keys and Enter (the popup takes no click right after opening: it
// would count as the release of the press that opened it).
void chooseWithMouse(QComboBox *list, const QString &item) {
    const int index = list->findText(item);
    QVERIFY2(index >= 0, qPrintable(item));
    QTest::mouseClick(list, Qt::LeftButton);
    QAbstractItemView *view = list->view();
    QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), cv::test::kGenerousWaitMs);
    QTest::keyClick(view, Qt::Key_Home);
    for (int i = 0; i < list->count() && view->currentIndex().row() != index; ++i) QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!view->isVisible(), cv::test::kGenerousWaitMs);
    QCOMPARE(list->currentText(), item);
}

// A scan as a keyboard-wedge scanner types it into the focused scan box,
// ended by TAB.
void scan(TCVSolvaneClientMain &w, const QString &data) {
    QTest::keyClicks(QApplication::focusWidget(), data);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(w.edtScan->text().isEmpty());
}

}  // namespace

class MainRoadTest : public QObject {
    Q_OBJECT

private:
    cv::test::DemoSite site_;
    cv::client::test::UiCapture ui_;

    // The window of an operator logged in through the log-in dialog,
    // shown and active, in scan mode (switched on with the mouse).
    void openInScanMode(TCVSolvaneClientMain &w, const QString &user) {
        typedLogIn(user);
        w.FormCreate();
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w, cv::test::kGenerousWaitMs));
        QTRY_VERIFY_WITH_TIMEOUT(!gSecurityLvl.empty() && w.logInTimer->intervalMs() > 0, cv::test::kGenerousWaitMs);
        QCOMPARE(q(gUserID), user);
        QTest::mouseClick(w.scanEntry->ChkBoxScan, Qt::LeftButton);
        QVERIFY(w.scanEntry->ChkBoxScan->isChecked());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.edtScan));
    }

private slots:
    void initTestCase() {
        QVERIFY(site_.make("road"));
        cv::test::writeTemplatePassword(site_);
        QVERIFY(site_.run());
        cv::test::useInstallation(site_);
        // The lookup lists are read below the folder the client starts in.
        QVERIFY(QDir::setCurrent(QStringLiteral(CV_SOURCE_DIR "/client")));
        ui_.install();
        uiServices().quit = [] {};
    }
    void cleanupTestCase() { site_.stop(); }
    void init() {
        gSecurityLvl.clear();
        ui_.clear();
        ui_.answer = BoxAnswer::kNo;  // the product's statement question
    }

    void logInScanClearScanAndPrint() {
        TCVSolvaneClientMain w;
        openInScanMode(w, QStringLiteral("ADMIN"));
        if (QTest::currentTestFailed()) return;
        const int printedBefore = site_.jobsPrinted();
        // The window's focus: where its keys go.  (Once the window handles
        // its events, a print's wait included, the offscreen platform makes
        // a closed list's popup the active window, which no operator's
        // window system does.)
        auto focusIsInTheScanBox = [&w](const char *step) {
            QVERIFY2(w.focusWidget() == w.edtScan,
                     qPrintable(QStringLiteral("after %1 the focus is on %2")
                                    .arg(QString::fromLatin1(step),
                                         w.focusWidget() ? w.focusWidget()->objectName() : QStringLiteral("nothing"))));
        };
        chooseWithMouse(w.cbSelectLabel, QStringLiteral("Full Face"));
        focusIsInTheScanBox("choosing the label type");
        chooseWithMouse(w.cbSelectPrinter, QStringLiteral("Demo Zebra, full-face stock"));
        focusIsInTheScanBox("choosing the printer");

        const struct {
            const char *data;
            const std::u16string LabelState::*field;
            const char *value;
        } scans[] = {
            {"=W00002600000100", &LabelState::gDIN, "W000026000001F"},
            {"=%5100", &LabelState::gABORhCode, "51"},
            {"=<E0001V00", &LabelState::gProductCode, "E0001"},
            {"&>0260601430", &LabelState::gExpDateCode, "0260601430"},
        };
        for (const auto &s : scans) {
            scan(w, QString::fromLatin1(s.data));
            QCOMPARE(q(w.label.*s.field), QString::fromLatin1(s.value));
            focusIsInTheScanBox(s.data);
        }
        QCOMPARE(ui_.boxes, QStringList{QString::fromLatin1(cv::test::kDemoCautionQuestionWhileScanning)});

        // "Clear All" sits with the 2-D preview.
        QTest::mouseClick(w.preview->btn3sectionpanels, Qt::LeftButton);
        focusIsInTheScanBox("2D Bar Code Preview");
        QTest::mouseClick(cv::client::test::namedControl<QPushButton>(&w, "btnClearAll"), Qt::LeftButton);
        focusIsInTheScanBox("Clear All");
        for (const auto &s : scans) QCOMPARE(q(w.label.*s.field), QString());
        QTest::mouseClick(w.preview->btn4quadpanels, Qt::LeftButton);
        focusIsInTheScanBox("Linear Bar Code Preview");

        scan(w, QStringLiteral("=W00002600000100"));
        focusIsInTheScanBox("the scan after Clear All");
        QTest::mouseClick(w.printPanel->btnPrint, Qt::LeftButton);
        focusIsInTheScanBox("Print");
        QCOMPARE(ui_.boxes.size(), 1);  // a print answered "ACK" says nothing
        const std::string job = site_.job(printedBefore + 1);
        QVERIFY2(job.find("W0000 26 000001") != std::string::npos, job.c_str());
        QCOMPARE(site_.jobsPrinted(), printedBefore + 1);
        w.close();
    }

    // Every control of the left panel and both preview buttons, pressed
    // with the mouse in scan mode, leave the focus in the scan box.
    void everyButtonGivesTheFocusBack_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("twoD");  // shown with the 2-D preview in front
        for (const char *name : {"btnDINClear", "btnCollDateClear", "btnABOClear", "btnProductClear", "btnExpDateClear",
                                 "btnTestMsgClear", "btnProcFacilityClear", "btnClearOtherText", "btnClearAll"})
            QTest::newRow(name) << name << true;
        for (const char *name : {"rbQ1", "rbQ4", "rbAll", "btnClear", "cbDivUnit", "btnSetXYOffest", "btnPrint",
                                 "btn4quadpanels", "btn3sectionpanels"})
            QTest::newRow(name) << name << false;
    }
    void everyButtonGivesTheFocusBack() {
        QFETCH(QString, control);
        QFETCH(bool, twoD);
        TCVSolvaneClientMain w;
        openInScanMode(w, QStringLiteral("ADMIN"));
        if (QTest::currentTestFailed()) return;
        if (twoD) w.preview->show2D();
        auto *button = w.findChild<QAbstractButton *>(control);
        QVERIFY2(button && button->isVisible(), qPrintable(control));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.edtScan));
        w.close();
    }

    // The idle time-out while the volume prompt of a print is open: the
    // prompt is dropped, the next operator logs in, and the print that
    // was waiting is cancelled.  That operator's own print then goes out
    // as the first job, with the volume answered.
    void timeOutOverTheVolumePromptPrintsNothing() {
        TCVSolvaneClientMain w;
        openInScanMode(w, QStringLiteral("ADMIN"));
        if (QTest::currentTestFailed()) return;
        chooseWithMouse(w.cbSelectLabel, QStringLiteral("Full Face"));
        chooseWithMouse(w.cbSelectPrinter, QStringLiteral("Demo Zebra, full-face stock"));
        scan(w, QStringLiteral("=W00002600000100=<E0006V00"));
        QCOMPARE(q(w.label.gProductCode), QStringLiteral("E0006"));
        ui_.clear();
        const int printedBefore = site_.jobsPrinted();

        // Records each modal window as it opens (the log-in dialog, filled at
        // once, as it is asked for); answers the volume prompt only when told
        // to.
        QStringList modals;
        QString answer;
        QTimer watcher;
        watcher.setInterval(20);
        connect(&watcher, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            const QString name = modal ? QString::fromLatin1(modal->metaObject()->className()).section(u':', -1)
                                       : QString();
            if (!modal || (!modals.isEmpty() && modals.back() == name)) return;
            modals << name;
            if (name == QStringLiteral("TUnknownVolumePrompt") && !answer.isEmpty()) {
                auto *edit = cv::client::test::namedControl<QLineEdit>(modal, "edtUnknownVolume");
                edit->setFocus();
                QTest::keyClicks(edit, answer);
                QTest::keyClick(edit, Qt::Key_Return);
            }
        });
        watcher.start();
        // CLERK logs in over the prompt; from then on the idle time is the
        // site's own again.
        typedLogIn(QStringLiteral("CLERK"), [&] {
            modals << QStringLiteral("TlogIn");
            w.logInTimer->setIntervalMsForTesting(0);
        });
        w.logInTimer->setIntervalMsForTesting(400);
        QTest::mouseClick(w.printPanel->btnPrint, Qt::LeftButton);
        QCOMPARE(modals, (QStringList{QStringLiteral("TUnknownVolumePrompt"), QStringLiteral("TlogIn")}));
        QCOMPARE(q(gUserID), QStringLiteral("CLERK"));
        // The window's own focus (what has it when the window is active
        // again after the dialogs) is the scan box.
        QCOMPARE(w.focusWidget(), static_cast<QWidget *>(w.edtScan));
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
        QVERIFY(w.printPanel->btnPrint->isEnabled());

        // The label was kept; CLERK chooses the label type and printer again
        // (the log-in emptied both lists) and prints it, answering the prompt.
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w, cv::test::kGenerousWaitMs));
        QCOMPARE(w.cbSelectLabel->currentIndex(), -1);
        chooseWithMouse(w.cbSelectLabel, QStringLiteral("Full Face"));
        chooseWithMouse(w.cbSelectPrinter, QStringLiteral("Demo Zebra, full-face stock"));
        modals.clear();
        answer = QStringLiteral("450");
        QTest::mouseClick(w.printPanel->btnPrint, Qt::LeftButton);
        QCOMPARE(modals, QStringList{QStringLiteral("TUnknownVolumePrompt")});
        const std::string job = site_.job(printedBefore + 1);
        QVERIFY2(job.find("Approx 450 mL") != std::string::npos, job.c_str());
        QCOMPARE(site_.jobsPrinted(), printedBefore + 1);
        watcher.stop();
        w.close();
    }
};

QTEST_MAIN(MainRoadTest)
#include "main_road_qt.moc"
