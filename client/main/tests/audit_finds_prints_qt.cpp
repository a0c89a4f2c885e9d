// The label audit finds every label kind the main window prints, the 2-D
// full faces among them: headless, against a real print server on the demo
// data.  The operator scans the README's first demo scan, then prints it
// with the keys and a click as "Full Face 2D" on the demo's full-face
// printer, and as "Full Face 2D Transition" on the same printer once it
// takes labels without confirming them: that warning names the printer.  A
// supervisor then picks each kind in "Label Audit Reports" with the keys,
// clicks Search and finds its print, the unconfirmed one marked so, with
// its event in the audit's key.
#include <QtTest/QtTest>

#include <fstream>

#include "client/admin/uAuditLog.h"
#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/uLogIn.h"
#include "client/link/session.h"
#include "client/main/print_panel.h"
#include "client/main/scan_entry.h"
#include "client/main/uCVSolvaneClientMain.h"
#include "testsupport/demo_site.h"
#include "testsupport/lpd_queue.h"
#include "testsupport/operator_input.h"
#include "testsupport/ui_capture.h"
#include "testsupport/wait.h"

using namespace cv::client;
using cv::client::test::chooseItem;
using cv::client::test::click;

namespace {

QString q(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// The README's first demo scan: a donation number, collection and
// expiration dates, O RhD positive and the product E0001, whose statement
// question it asks.
const QString kDemoScan = QStringLiteral("=W00002600000100&*0260321030&>0990601430=%5100=<E0001V00");
const QString kFullFacePrinter = QStringLiteral("Demo Zebra, full-face stock");

// The log-in window as an operator fills it: the user ID, Tab, the demo
// password, Enter.
void typedLogIn(const QString &user) {
    registerOpener(QStringLiteral("TlogIn"), [user](QWidget *parent) {
        TlogIn dlg(parent);
        QTimer::singleShot(0, &dlg, [&dlg, user] {
            dlg.edtUserName->setFocus();
            QTest::keyClicks(dlg.edtUserName, user);
            QTest::keyClick(dlg.edtUserName, Qt::Key_Tab);
            QTest::keyClicks(dlg.edtPassword, q(cv::test::kDemoPassword));
            QTest::keyClick(dlg.edtPassword, Qt::Key_Return);
        });
        QTimer::singleShot(cv::test::kGenerousWaitMs, &dlg, &QDialog::reject);  // a failed log-in must not hang
        return dlg.exec();
    });
}

QStringList column(const TLogWindow &w, int c) {
    QStringList out;
    for (const auto &row : w.rows()) out << q(row[c]);
    return out;
}

}  // namespace

class AuditFindsPrintsTest : public QObject {
    Q_OBJECT

private:
    cv::test::DemoSite site_;
    cv::client::test::UiCapture ui_;

private slots:
    void initTestCase() {
        QVERIFY(site_.make("audit2d"));
        cv::test::useInstallation(site_);
        // Short waits for the printer that never confirms a label (as the
        // print panel's tests have them).
        std::ofstream(site_.dir + "/Config/cvprintserver.conf", std::ios::app)
            << "\nPrintWaitMs=4000\nPrintAnswerReserveMs=500\nPrintAnswerWaitMs=4000\n";
        QVERIFY(site_.run(false));  // the test's own queues stand for the demo printer
        QVERIFY(QDir::setCurrent(QStringLiteral(CV_SOURCE_DIR "/client")));
        ui_.install();
        uiServices().quit = [] {};
    }

    void cleanupTestCase() {
        registerOpener(QStringLiteral("TlogIn"), nullptr);
        site_.stop();
    }

    void theAuditFindsBothTwoDimensionalFullFaces() {
        typedLogIn(QStringLiteral("ADMIN"));
        TCVSolvaneClientMain w;
        w.FormCreate();
        QCOMPARE(q(gUserID), QStringLiteral("ADMIN"));
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w, cv::test::kGenerousWaitMs));
        click(w.scanEntry->ChkBoxScan);
        QTRY_COMPARE_WITH_TIMEOUT(w.focusWidget(), static_cast<QWidget *>(w.edtScan), cv::test::kGenerousWaitMs);
        ui_.clear();
        QTest::keyClicks(w.edtScan, kDemoScan);
        QTest::keyClick(w.edtScan, Qt::Key_Return);
        // The statement question names the product it is asked for.
        QCOMPARE(ui_.boxes, QStringList{QString::fromLatin1(cv::test::kDemoCautionQuestionWhileScanning)});
        QCOMPARE(q(w.label.gProductCode), QStringLiteral("E0001"));

        // "Full Face 2D" on a printer that confirms it: printed, no box.
        ui_.clear();
        {
            cv::test::LoopbackQueue printer({.address = "127.0.0.1", .port = site_.printerPort});
            chooseItem(w.cbSelectLabel, QStringLiteral("Full Face 2D"));
            chooseItem(w.cbSelectPrinter, kFullFacePrinter);
            QCOMPARE(w.cbSelectPrinter->currentText(), kFullFacePrinter);
            click(w.printPanel->btnPrint);
            QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
            QCOMPARE(printer.jobs.load(), 1L);
        }
        // "Full Face 2D Transition" on the printer once it takes labels
        // without confirming them: a warning that names the printer.
        {
            cv::test::LoopbackQueue silent({.address = "127.0.0.1",
                                            .port = site_.printerPort,
                                            .dataAnswerAfter = std::chrono::milliseconds(cv::test::kGenerousWaitMs)});
            chooseItem(w.cbSelectLabel, QStringLiteral("Full Face 2D Transition"));
            chooseItem(w.cbSelectPrinter, kFullFacePrinter);
            click(w.printPanel->btnPrint);
            QCOMPARE(ui_.boxes,
                     QStringList{QStringLiteral(
                         "Label may have printed: the printer Demo Zebra, full-face stock (port 5, address "
                         "127.0.0.1) took the label without confirming it; look at the printer before printing it "
                         "again (707)")});
            QCOMPARE(ui_.kinds, QList<BoxKind>{BoxKind::kWarning});
            QCOMPARE(silent.jobs.load(), 1L);
        }
        ui_.clear();

        // The audit, today: each kind picked with the keys finds its print.
        TAuditLog audit(&w);
        audit.show();
        QApplication::setActiveWindow(&audit);
        QVERIFY(QTest::qWaitForWindowActive(&audit, cv::test::kGenerousWaitMs));
        QCOMPARE(audit.cbSelectType->currentText(), QStringLiteral("ISBT 128 Labels"));
        const struct {
            const char *label, *code, *event, *keyEvent;
        } cases[] = {
            {"Full Face 2D", "045", "Print Full Face 2D", "Print Full Face 2D"},
            {"Full Face 2D Transition", "044", "Print Full Face (2D Transition) (may have printed)",
             "Print Full Face (2D Transition)"},
        };
        for (const auto &c : cases) {
            chooseItem(audit.cbSelectLabel, QString::fromLatin1(c.label));
            QCOMPARE(audit.cbSelectLabel->currentText(), QString::fromLatin1(c.label));
            click(audit.btnSearch);
            QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join('|')));
            QCOMPARE(column(audit, 0), QStringList{QStringLiteral("ADMIN")});
            QCOMPARE(column(audit, 3), QStringList{QString::fromLatin1(c.code)});
            QCOMPARE(column(audit, 5), QStringList{QString::fromLatin1(c.event)});
            QVERIFY2(column(audit, 4).value(0).contains(QStringLiteral("W000026000001")),
                     qPrintable(column(audit, 4).value(0)));
            QCOMPARE(audit.keyUsed().size(), size_t(1));
            QCOMPARE(q(audit.keyUsed()[0].event), QString::fromLatin1(c.keyEvent));
        }
        audit.close();
        w.close();
    }
};

QTEST_MAIN(AuditFindsPrintsTest)
#include "audit_finds_prints_qt.moc"
