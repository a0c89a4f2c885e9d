// The main window's printer list against a real print server on the demo
// data, headless: for every label type ADMIN may print, each demo printer
// of its stock, chosen with the keys, is shown whole, and no item of the
// list is cut (the layout check).  The demo's printers are named for their
// stock ("Demo Zebra, ABO/Rh, date, product stock"), longer than the left
// panel of an 800-pixel window holds: the window widens for them, for all
// of them from the log-in on, so that choosing a label type or a printer
// never moves "Print".
#include <QtTest/QtTest>

#include "client/link/dialogs/ui_services.h"
#include "client/link/layout/layout_check.h"
#include "client/link/session.h"
#include "client/main/print_panel.h"
#include "client/main/uCVSolvaneClientMain.h"
#include "testsupport/demo_site.h"
#include "testsupport/operator_input.h"
#include "testsupport/ui_capture.h"
#include "testsupport/wait.h"

using namespace cv::client;

class PrinterNamesTest : public QObject {
    Q_OBJECT

private:
    cv::test::DemoSite site_;
    cv::client::test::UiCapture ui_;

private slots:
    void initTestCase() {
        QVERIFY(site_.make("printernames"));
        cv::test::writeTemplatePassword(site_);
        QVERIFY(site_.run(false));
        cv::test::useInstallation(site_);
        QVERIFY(QDir::setCurrent(QStringLiteral(CV_SOURCE_DIR "/client")));
        ui_.install();
        uiServices().quit = [] {};
    }
    void cleanupTestCase() { site_.stop(); }

    void everyLabelTypesPrintersAreShownWhole() {
        cv::test::logInAs(QStringLiteral("ADMIN"));
        TCVSolvaneClientMain w;
        w.FormCreate();
        w.show();
        w.FormActivate();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w, cv::test::kGenerousWaitMs));
        QVERIFY(w.cbSelectLabel->count() > 0);
        // Where the window and "Print" stand before anything is chosen.
        QTRY_VERIFY_WITH_TIMEOUT(w.width() >= w.minimumWidth(), cv::test::kGenerousWaitMs);
        const int width = w.width();
        const QRect print(w.printPanel->btnPrint->mapTo(&w, QPoint()), w.printPanel->btnPrint->size());
        const auto steady = [&w, width, print] {
            return w.width() == width &&
                   QRect(w.printPanel->btnPrint->mapTo(&w, QPoint()), w.printPanel->btnPrint->size()) == print;
        };
        const auto where = [&w] {
            const QPushButton *b = w.printPanel->btnPrint;
            const QPoint at = b->mapTo(&w, QPoint());
            return QStringLiteral("window %1 wide, Print %2x%3 at %4,%5")
                .arg(w.width())
                .arg(b->width())
                .arg(b->height())
                .arg(at.x())
                .arg(at.y());
        };
        const QString before = where();
        int printersSeen = 0;
        for (int type = 0; type < w.cbSelectLabel->count(); ++type) {
            cv::client::test::chooseItem(w.cbSelectLabel, type);
            const QString labelType = w.cbSelectLabel->currentText();
            for (int printer = 0; printer < w.cbSelectPrinter->count(); ++printer) {
                cv::client::test::chooseItem(w.cbSelectPrinter, printer);
                QCOMPARE(w.cbSelectPrinter->currentIndex(), printer);
                ++printersSeen;
                // The window takes the width its layout asks for.
                QTRY_VERIFY_WITH_TIMEOUT(w.width() >= w.minimumWidth(), cv::test::kGenerousWaitMs);
                QStringList cut;
                for (const QString &problem : layoutProblems(&w))
                    if (problem.startsWith(QStringLiteral("cbSelect"))) cut << problem;
                QVERIFY2(cut.isEmpty(), qPrintable(labelType + QStringLiteral(": ") + cut.join(QLatin1Char('\n'))));
                // Laid out again for the new choice, the window and "Print"
                // stand where they stood.
                QApplication::processEvents();
                QVERIFY2(steady(), qPrintable(labelType + QStringLiteral(", ") + w.cbSelectPrinter->currentText() +
                                              QStringLiteral(": ") + where() + QStringLiteral(", before ") + before));
            }
            QApplication::processEvents();
            QVERIFY2(steady(), qPrintable(labelType + QStringLiteral(": ") + where() + QStringLiteral(", before ") + before));
        }
        QVERIFY2(printersSeen > 0, "the demo offers no printer for any label type");
        // The window stays within a client area 792 wide and a frame 808
        // wide when a name needs no more.
        QVERIFY(w.minimumWidth() >= 792);
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join(QLatin1Char('|'))));
        w.close();
    }
};

QTEST_MAIN(PrinterNamesTest)
#include "printer_names_qt.moc"
