// Scanning into the main window, headless, against a real print server on
// the demo data: a scanner's TAB ends the scan and leaves the focus in the
// box, the structures fill the label, an N-code without text offers the
// N-code editor, a scan made while a question of the last one is open
// waits for the answer, a log-out ends what the operator typed, and what is
// typed at a label dialog stays there.
#include <QtTest/QtTest>

#include <QMenuBar>
#include <QMessageBox>

#include "client/admin/core/facilities.h"
#include "client/admin/uFacilityMaintenance.h"
#include "client/labels/label_print_frame.h"
#include "client/labels/uSpecialTestMessages.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/opener.h"
#include "client/link/list_requests.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/session.h"
#include "client/main/scan_entry.h"
#include "client/main/uCVSolvaneClientMain.h"
#include "testsupport/box_watch.h"
#include "testsupport/demo_site.h"
#include "testsupport/operator_input.h"
#include "testsupport/wait.h"

using namespace cv::client;
using cv::test::DemoSite;
using cv::client::test::BoxAfter;
using cv::client::test::openBox;
using cv::client::test::WhenReady;
using cv::test::logInAs;

namespace {

// Keys as a scanner sends them into the control that has the focus in the
// box; "\n" is Enter.
void scanInto(QMessageBox *box, const QString &keys) {
    for (QChar c : keys) {
        QWidget *at = box->focusWidget() ? box->focusWidget() : box;
        if (c == u'\n') QTest::keyClick(at, Qt::Key_Return);
        else QTest::keyClicks(at, QString(c));
    }
}

}  // namespace

class ScanEntryTest : public QObject {
    Q_OBJECT

private:
    DemoSite demo_;
    QStringList boxes_;
    QList<BoxAnswer> answers_;
    // The boxes as the operator sees them, for the tests that type into
    // one with real keys.
    decltype(UiServices::box) realBoxes_;
    decltype(UiServices::box) testBoxes_;

    QString text(const std::u16string &s) { return QString::fromStdU16String(s); }

    // A window logged in as ADMIN, shown and active, in scan mode.
    void openInScanMode(TCVSolvaneClientMain &w) {
        logInAs(QStringLiteral("ADMIN"));
        w.FormCreate();
        w.show();
        w.FormActivate();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w, cv::test::kGenerousWaitMs));
        QVERIFY(!w.scanEntry->ScanningOptions1->isVisible());
        w.scanEntry->ChkBoxScan->click();
        QVERIFY(w.scanEntry->ScanningOptions1->isVisible());
        QVERIFY(w.scanEntry->scanModeItem->isChecked());
    }

    // The next log-in is user's (logIns counts the log-in dialogs); from
    // then on the idle time is the site's own again.
    void nextOperator(TCVSolvaneClientMain &w, const QString &user, int *logIns) {
        logInAs(user, logIns);
        const DialogOpener fills = openerOf(QStringLiteral("TlogIn"));
        registerOpener(QStringLiteral("TlogIn"), [&w, fills](QWidget *parent) {
            w.logInTimer->setIntervalMsForTesting(0);
            return fills(parent);
        });
    }

private slots:
    void initTestCase() {
        QVERIFY(demo_.make("scan"));
        cv::test::writeTemplatePassword(demo_);
        QVERIFY(demo_.run(false));
        QVERIFY(QDir::setCurrent(QStringLiteral(CV_SOURCE_DIR "/client")));
        realBoxes_ = uiServices().box;
        testBoxes_ = [this](QWidget *, BoxKind, const QString &t, BoxButtons) {
            boxes_ << t;
            return answers_.isEmpty() ? BoxAnswer::kNo : answers_.takeFirst();
        };
        uiServices().box = testBoxes_;
        uiServices().closeSound = [] {};
        uiServices().quit = [] {};
    }
    void cleanupTestCase() { demo_.stop(); }
    void init() {
        uiServices().box = testBoxes_;
        gSecurityLvl.clear();
        boxes_.clear();
        answers_.clear();
        cv::test::useInstallation(demo_);
    }

    void tabEndsTheScanAndKeepsTheFocus() {
        TCVSolvaneClientMain w;
        openInScanMode(w);
        QTest::keyClicks(w.edtScan, QStringLiteral("=W00002600000100&>0260601430=%5100=<E0001VAb"));
        QTest::keyClick(w.edtScan, Qt::Key_Tab);
        // The demo's E0001 (caution "A3") asks its statement question; No
        // leaves the default statement.
        QCOMPARE(boxes_, QStringList{QString::fromLatin1(cv::test::kDemoCautionQuestionWhileScanning)});
        QCOMPARE(text(w.label.gStmtText), QString::fromLatin1(cv::test::kDemoCautionStatement));
        boxes_.clear();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.edtScan));
        QVERIFY(w.edtScan->text().isEmpty());
        QCOMPARE(w.scanEntry->gScanStructCount, 4);
        QCOMPARE(text(w.label.gDIN), QStringLiteral("W000026000001F"));
        QVERIFY(text(w.label.gExpDateText).endsWith(QStringLiteral(" 14:30")));
        QCOMPARE(text(w.label.gABORhCode), QStringLiteral("51"));
        QCOMPARE(text(w.label.gProductCode), QStringLiteral("E0001"));
        QCOMPARE(text(w.label.gProductRec[0][2]), QStringLiteral("RED BLOOD CELLS for further manufacturing"));
        // The product code's divisions show in the window.
        QVERIFY(w.cbDivUnit->isChecked());
        QCOMPARE(w.cbDivided1->currentText(), QStringLiteral("A"));
        QCOMPARE(w.cbDivided2->currentText(), QStringLiteral("b"));
        // Enter ends a scan too.
        QTest::keyClicks(w.edtScan, QStringLiteral("=>026366"));
        QTest::keyClick(w.edtScan, Qt::Key_Return);
        QCOMPARE(boxes_, QStringList{QStringLiteral("026366 is not a valid Date.")});
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.edtScan));
        w.scanEntry->ChkBoxScan->click();
        QVERIFY(!w.edtScan->isEnabled());
        QVERIFY(!w.scanEntry->ScanningOptions1->isVisible());
        w.close();
    }

    // "&(N0012" has no label text: Yes opens the editor on it and asks
    // again while there is still none; No ends the asking.
    void nCodeWithoutTextOffersTheEditor() {
        TCVSolvaneClientMain w;
        openInScanMode(w);
        QVERIFY(w.menuItem(QStringLiteral("&NCode Edit"))->isEnabled());
        QStringList edited;
        registerOpener(QStringLiteral("TNCodeEdit"), [&edited](QWidget *) {
            edited << QString::fromStdU16String(clientContext().label.gNCode);
            return 0;
        });
        answers_ = {BoxAnswer::kYes, BoxAnswer::kNo};
        w.edtScan->setText(QStringLiteral("&(N0012"));
        w.scanEntry->btnScanClick();
        const QString ask = QStringLiteral(
            "No message is associated with N0012. Would you like to open the NCode Edit screen and add a message?");
        QCOMPARE(boxes_, (QStringList{ask, ask}));
        QCOMPARE(edited, QStringList{QStringLiteral("N0012")});
        QCOMPARE(text(w.label.gTestCode), QStringLiteral("&(N0012"));
        boxes_.clear();
        w.edtScan->setText(QStringLiteral("&(N0001"));
        w.scanEntry->btnScanClick();
        QVERIFY(boxes_.isEmpty());
        QCOMPARE(text(w.label.gTestMessage), QStringLiteral("CMV NEG"));
        w.close();
    }

    // The editor the scan opens adds the code's text to "SpcTst" (no row
    // yet: "RAD"); the scan then takes it and asks no more.
    void editorAddsTheTextTheScanThenTakes() {
        TCVSolvaneClientMain w;
        openInScanMode(w);
        registerOpener(QStringLiteral("TNCodeEdit"), [](QWidget *parent) {
            TNCodeEdit dlg(parent);
            dlg.show();
            dlg.memoLongText->setText(QStringLiteral("HbS NEG"));
            dlg.btnUpdateClick();
            return 0;
        });
        answers_ = {BoxAnswer::kYes};
        w.edtScan->setText(QStringLiteral("&(N0012"));
        w.scanEntry->btnScanClick();
        QCOMPARE(boxes_.size(), 1);
        QCOMPARE(text(w.label.gTestMessage), QStringLiteral("HbS NEG"));
        TStringArray2D rows = GetTableRows(u"SpcTst", {u"NCode"}, {u""}, {0});
        QCOMPARE(rows.size(), size_t(2));
        QCOMPARE(text(rows[1][3]), QStringLiteral("HbS NEG"));
        w.close();
    }

    // E0001's statement question opens while the scanner goes on: the next
    // scan's keys reach the question, whose Enter answers nothing; the
    // question stays open and keeps the scan, the operator clicks an
    // answer, and the kept scan is decoded after it.
    void aScanWhileTheQuestionIsOpenWaitsForTheAnswer_data() {
        QTest::addColumn<QString>("typed");  // the keys the scanner sends while asked ("\n": Enter)
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("expiration");  // gExpDateCode after the answer
        QTest::addColumn<QString>("scanBox");     // what the scan box holds after it
        QTest::newRow("expiration, No") << "&>0270012359\n" << false << cv::test::kDemoCautionStatement
                                        << "0270012359" << "";
        QTest::newRow("expiration, Yes") << "&>0270012359\n" << true << cv::test::kDemoCautionStatementOnYes
                                         << "0270012359" << "";
        QTest::newRow("Enter alone, No") << "\n" << false << cv::test::kDemoCautionStatement << "" << "";
        QTest::newRow("a scan still arriving, No")
            << "&>02700" << false << cv::test::kDemoCautionStatement << "" << "&>02700";
    }
    void aScanWhileTheQuestionIsOpenWaitsForTheAnswer() {
        QFETCH(QString, typed);
        QFETCH(bool, yes);
        QFETCH(QString, statement);
        QFETCH(QString, expiration);
        QFETCH(QString, scanBox);
        uiServices().box = realBoxes_;
        TCVSolvaneClientMain w;
        openInScanMode(w);
        QString asked, kept;
        bool stillOpen = false;
        // The scanner's keys go where a keyboard's go: to the control with
        // the focus in the active window, the question's button.
        QTimer::singleShot(0, &w, [&] {
            QMessageBox *box = nullptr;
            (void)QTest::qWaitFor([&box] { return (box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())); },
                                  cv::test::kGenerousWaitMs);
            if (!box) return;
            asked = box->text();
            for (QChar c : typed) {
                QWidget *at = box->focusWidget() ? box->focusWidget() : box;
                if (c == u'\n') QTest::keyClick(at, Qt::Key_Return);
                else QTest::keyClicks(at, QString(c));
            }
            stillOpen = QApplication::activeModalWidget() == box && box->isVisible();
            kept = box->informativeText();
            QTest::mouseClick(box->button(yes ? QMessageBox::Yes : QMessageBox::No), Qt::LeftButton);
        });
        QTest::keyClicks(w.edtScan, QStringLiteral("=<E0001V00"));
        QTest::keyClick(w.edtScan, Qt::Key_Return);
        QCOMPARE(asked, QString::fromLatin1(cv::test::kDemoCautionQuestionWhileScanning));
        QVERIFY2(stillOpen, "the scanner's keys answered the question");
        QVERIFY2(kept.contains(typed.trimmed()), qPrintable(kept));
        QCOMPARE(text(w.label.gProductCode), QStringLiteral("E0001"));
        QCOMPARE(text(w.label.gStmtText), statement);
        QCOMPARE(text(w.label.gExpDateCode), expiration);
        QCOMPARE(w.label.gExpTimeSet, !expiration.isEmpty());
        QCOMPARE(w.edtScan->text(), scanBox);
        // The window's focus is back in the scan box (it has the keyboard
        // once the window is active again).
        QCOMPARE(w.focusWidget(), static_cast<QWidget *>(w.edtScan));
        QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('|')));
        w.close();
    }

    // What ADMIN left typed in the scan box goes with the log-out, by the
    // menu or by the idle time: SUPER's first scan is read alone.
    void aLogOutEmptiesTheScanBox_data() {
        QTest::addColumn<QString>("left");
        QTest::addColumn<bool>("idle");  // else "&Log Out"
        QTest::newRow("Log Out, a scan half made") << "=W0001" << false;
        QTest::newRow("idle log-out, text half typed") << "ADMINHALF TYPED" << true;
    }
    void aLogOutEmptiesTheScanBox() {
        QFETCH(QString, left);
        QFETCH(bool, idle);
        TCVSolvaneClientMain w;
        openInScanMode(w);
        int logIns = 0;
        nextOperator(w, QStringLiteral("SUPER"), &logIns);
        QTest::keyClicks(w.edtScan, left);
        if (idle) {
            w.logInTimer->setIntervalMsForTesting(1);
            QTRY_VERIFY_WITH_TIMEOUT(logIns == 1, cv::test::kGenerousWaitMs);
        } else {
            w.mnuLogOut->trigger();
        }
        QCOMPARE(logIns, 1);
        QCOMPARE(text(gUserID), QStringLiteral("SUPER"));
        QVERIFY(w.scanEntry->ChkBoxScan->isChecked());
        QVERIFY(w.edtScan->text().isEmpty());
        QTest::keyClicks(w.edtScan, QStringLiteral("=%5100"));
        QTest::keyClick(w.edtScan, Qt::Key_Return);
        QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('|')));
        QCOMPARE(text(w.label.gABORhCode), QStringLiteral("51"));
        w.close();
    }

    // ADMIN scans E0001, whose statement question opens; the scanner sends
    // the next scan into it (kept) and ADMIN walks away.  The idle log-out
    // closes the question and SUPER logs in before it unwinds: neither the
    // kept scan nor the rest of E0001's scan reaches SUPER's label, and no
    // box of ADMIN's scans opens on SUPER's screen.
    void theIdleLogOutDropsTheScansKeptAtABox() {
        uiServices().box = realBoxes_;
        TCVSolvaneClientMain w;
        openInScanMode(w);
        int logIns = 0;
        nextOperator(w, QStringLiteral("SUPER"), &logIns);
        QString asked, kept;
        WhenReady question([] { return openBox() != nullptr; },
                           [&] {
                               QMessageBox *box = openBox();
                               asked = box->text();
                               scanInto(box, QStringLiteral("=%6200\n=W00"));
                               kept = box->informativeText();
                               w.logInTimer->setIntervalMsForTesting(1);
                           },
                           QStringLiteral("the statement question"));
        QStringList shownToSuper;
        WhenReady afterLogIn([&] { return logIns == 1 && openBox() != nullptr; },
                             [&] {
                                 shownToSuper << openBox()->text();
                                 openBox()->reject();
                             },
                             QStringLiteral("a box after the log-in (none should come)"));
        QTest::keyClicks(w.edtScan, QStringLiteral("=<E0001V00"));
        QTest::keyClick(w.edtScan, Qt::Key_Return);
        QVERIFY2(question.acted(), qPrintable(question.failure()));
        QCOMPARE(asked, QString::fromLatin1(cv::test::kDemoCautionQuestionWhileScanning));
        QVERIFY2(kept.contains(QStringLiteral("=%6200")), qPrintable(kept));
        QCOMPARE(logIns, 1);
        QCOMPARE(text(gUserID), QStringLiteral("SUPER"));
        // The queued hand-over, had there been one, runs now.
        QCoreApplication::processEvents();
        QVERIFY2(shownToSuper.isEmpty(), qPrintable(shownToSuper.join('|')));
        QCOMPARE(text(w.label.gABORhCode), QString());
        QCOMPARE(text(w.label.gProductCode), QString());
        QCOMPARE(text(w.label.gStmtText), QString());
        QVERIFY(w.edtScan->text().isEmpty());
        // SUPER scans on as usual.
        QTest::keyClicks(w.edtScan, QStringLiteral("=%5100"));
        QTest::keyClick(w.edtScan, Qt::Key_Return);
        QCOMPARE(text(w.label.gABORhCode), QStringLiteral("51"));
        QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('|')));
        w.close();
    }

    // ADMIN's label holds E0001 and group 51; ADMIN scans a product that
    // is refused, whose box says the label has no product now.  However
    // that box is closed (OK, Escape, or the idle log-out while it is open,
    // SUPER logging in over it), the label has no product from then on; a
    // structure after the refused one in the same scan reaches the label
    // only when its operator is still there.
    void aRefusedProductLeavesNoProductHoweverItsBoxCloses_data() {
        QTest::addColumn<QString>("scanned");
        QTest::addColumn<QString>("told");     // the box's first line
        QTest::addColumn<QString>("closedBy");  // "OK", "Escape" or "idle log-out"
        QTest::addColumn<QString>("group");     // gABORhCode afterwards
        const QString notOnFile = QStringLiteral("ERR(012)");
        const QString badForm = QStringLiteral("=<e0001V00 is not a valid product code");
        for (const QString &closedBy : {QStringLiteral("OK"), QStringLiteral("Escape"), QStringLiteral("idle log-out")}) {
            const bool stays = closedBy != QStringLiteral("idle log-out");
            QTest::newRow(qPrintable(QStringLiteral("not on file, ") + closedBy))
                << "=<E9999V00" << notOnFile << closedBy << "51";
            QTest::newRow(qPrintable(QStringLiteral("not a product code, ") + closedBy))
                << "=<e0001V00" << badForm << closedBy << "51";
            QTest::newRow(qPrintable(QStringLiteral("not on file, a group after it, ") + closedBy))
                << "=<E9999V00=%6200" << notOnFile << closedBy << (stays ? "62" : "51");
        }
    }
    void aRefusedProductLeavesNoProductHoweverItsBoxCloses() {
        QFETCH(QString, scanned);
        QFETCH(QString, told);
        QFETCH(QString, closedBy);
        QFETCH(QString, group);
        const bool idle = closedBy == QStringLiteral("idle log-out");
        TCVSolvaneClientMain w;
        openInScanMode(w);
        // E0001's statement question is answered No by the test's boxes.
        QTest::keyClicks(w.edtScan, QStringLiteral("=%5100=<E0001V00"));
        QTest::keyClick(w.edtScan, Qt::Key_Return);
        QCOMPARE(text(w.label.gProductCode), QStringLiteral("E0001"));
        QCOMPARE(text(w.label.gABORhCode), QStringLiteral("51"));
        boxes_.clear();
        uiServices().box = realBoxes_;
        int logIns = 0;
        if (idle) nextOperator(w, QStringLiteral("SUPER"), &logIns);
        QString asked;
        bool productWhileTold = true;
        QPointer<QMessageBox> refusalBox;
        WhenReady refusal([] { return openBox() != nullptr; },
                          [&] {
                              QMessageBox *box = openBox();
                              refusalBox = box;
                              asked = box->text();
                              productWhileTold = !w.label.gProductCode.empty();
                              if (closedBy == QStringLiteral("OK"))
                                  QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
                              else if (closedBy == QStringLiteral("Escape"))
                                  QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Escape);
                              else
                                  w.logInTimer->setIntervalMsForTesting(1);
                          },
                          QStringLiteral("the product's refusal"));
        QString another;
        cv::client::test::AnyBox none(&another, [&] { return refusal.acted() && openBox() != refusalBox; });
        QTest::keyClicks(w.edtScan, scanned);
        QTest::keyClick(w.edtScan, Qt::Key_Return);
        QVERIFY2(refusal.acted(), qPrintable(refusal.failure()));
        QVERIFY2(asked.startsWith(told), qPrintable(asked));
        QVERIFY2(asked.contains(QStringLiteral("the label has no product now"), Qt::CaseInsensitive), qPrintable(asked));
        QVERIFY2(!productWhileTold, "the product was still on the label while its box said it was not");
        if (idle) {
            QCOMPARE(logIns, 1);
            QCOMPARE(text(gUserID), QStringLiteral("SUPER"));
        }
        QCoreApplication::processEvents();
        QVERIFY2(!none.acted(), qPrintable(another));
        QCOMPARE(text(w.label.gProductCode), QString());
        QVERIFY(w.label.gProductRec.empty() || w.label.gProductRec[0].empty() || w.label.gProductRec[0][0].empty());
        QVERIFY(!w.cbDivUnit->isChecked());
        QCOMPARE(text(w.label.gABORhCode), group);
        w.close();
    }

    // The main window scans; Unit ID Set is open and its Print check
    // refuses the empty form in a box.  The scanner's scan made at that box
    // keeps the box open and is named in it as not used, and in no box
    // after it; the main window's label, behind the dialog, is not touched.
    void aScanAtALabelDialogsBoxStaysAtTheDialog() {
        uiServices().box = realBoxes_;
        TCVSolvaneClientMain w;
        openInScanMode(w);
        QTest::keyClicks(w.edtScan, QStringLiteral("=%5100"));
        QTest::keyClick(w.edtScan, Qt::Key_Return);
        QCOMPARE(text(w.label.gABORhCode), QStringLiteral("51"));
        QString dialogName;
        WhenReady dialog([] { return QApplication::activeModalWidget() != nullptr && !openBox(); },
                         [&] {
                             auto *d = dynamic_cast<TLabelPrintFrame *>(QApplication::activeModalWidget());
                             if (!d) return;
                             dialogName = d->objectName();
                             cv::client::test::click(d->btnPrint);
                             cv::client::test::click(d->btnExit);
                         },
                         QStringLiteral("the Unit ID Set dialog"));
        QString refused, kept;
        bool stillOpen = false;
        WhenReady check([&] { return dialog.acted() && openBox() != nullptr; },
                        [&] {
                            QMessageBox *box = openBox();
                            refused = box->text();
                            scanInto(box, QStringLiteral("=%6200\n"));
                            stillOpen = openBox() == box;
                            kept = box->informativeText();
                            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
                        },
                        QStringLiteral("the dialog's check"));
        QString named;
        BoxAfter naming(check, &named, QStringLiteral("the box naming the scan"));
        w.menuItem(QStringLiteral("&Unit ID Set"))->trigger();
        QVERIFY2(dialog.acted(), qPrintable(dialog.failure()));
        QCOMPARE(dialogName, QStringLiteral("unitIDSet"));
        QVERIFY2(check.acted(), qPrintable(check.failure()));
        QVERIFY2(!refused.isEmpty(), "no check box");
        QVERIFY2(stillOpen, "the scanner's Enter closed the dialog's box");
        QCOMPARE(kept, QStringLiteral("Typed meanwhile, not used here; scan it again afterwards: =%6200"));
        // A hand-over to the main window, had there been one, runs now.
        QCoreApplication::processEvents();
        QVERIFY2(!naming.acted(), qPrintable(named));
        QCOMPARE(text(w.label.gABORhCode), QStringLiteral("51"));
        QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('|')));
        w.close();
    }

    // Facility Maintenance, a window that takes no scans, while the main
    // window scans: the box of its world-code check closes on Enter as a
    // box does anywhere, and the main window's label is not touched.
    void aBoxOfAWindowThatTakesNoScansClosesOnEnter() {
        uiServices().box = realBoxes_;
        TCVSolvaneClientMain w;
        openInScanMode(w);
        bool closedByEnter = false;
        QString told;
        WhenReady check([] { return openBox() != nullptr; },
                        [&] {
                            QMessageBox *box = openBox();
                            told = box->text();
                            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
                            closedByEnter = !box->isVisible();
                            if (!closedByEnter) QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
                        },
                        QStringLiteral("the world-code check"));
        // The window takes the keyboard once it is active.
        WhenReady dialog(
            [] {
                auto *d = qobject_cast<TFacilityMaintenance *>(QApplication::activeModalWidget());
                if (d && !d->isActiveWindow()) QApplication::setActiveWindow(d);
                return d && d->isActiveWindow();
            },
                         [&] {
                             auto *d = qobject_cast<TFacilityMaintenance *>(QApplication::activeModalWidget());
                             cv::client::test::typeInto(d->edits[kFeWorldCode], QStringLiteral("A123"));
                             cv::client::test::pressTab();
                             cv::client::test::click(d->btnExit);
                         },
                         QStringLiteral("Facility Maintenance"));
        w.menuItem(QStringLiteral("&Facility Maintenance"))->trigger();
        QVERIFY2(dialog.acted(), qPrintable(dialog.failure()));
        QVERIFY2(check.acted(), qPrintable(check.failure()));
        QVERIFY2(!told.isEmpty(), "no box");
        QVERIFY2(closedByEnter, "Enter did not close the box of a window that takes no scans");
        QVERIFY(w.label.gABORhCode.empty());
        QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('|')));
        w.close();
    }

    // The intended-use prompt follows its menu option.
    void promptOptionAsksForTheIntendedUse() {
        TCVSolvaneClientMain w;
        openInScanMode(w);
        int prompted = 0;
        registerOpener(QStringLiteral("TDonationTypePrompt"), [&prompted](QWidget *) {
            ++prompted;
            return 0;
        });
        w.edtScan->setText(QStringLiteral("=%5100"));
        w.scanEntry->btnScanClick();
        QCOMPARE(prompted, 0);
        w.scanEntry->promptDonationType->trigger();
        QVERIFY(w.scanEntry->options().promptDonationType);
        w.edtScan->setText(QStringLiteral("=%5100"));
        w.scanEntry->btnScanClick();
        QCOMPARE(prompted, 1);
        w.close();
    }

    // In scan mode the statement question says how it is answered: Enter,
    // as a scanner ends a scan, leaves it open; Alt+Y answers Yes and
    // prints the statement of the Yes.
    void theStatementQuestionSaysHowItIsAnswered() {
        uiServices().box = realBoxes_;
        TCVSolvaneClientMain w;
        openInScanMode(w);
        QString asked;
        bool openAfterEnter = false, closedByAltY = false;
        WhenReady question([] { return openBox() != nullptr; },
                           [&] {
                               QMessageBox *box = openBox();
                               asked = box->text();
                               auto keys = [box] { return box->focusWidget() ? box->focusWidget() : box; };
                               QTest::keyClick(keys(), Qt::Key_Return);
                               openAfterEnter = openBox() == box && box->isVisible();
                               // A desktop makes the box the active window, where
                               // its buttons' access keys work.
                               QApplication::setActiveWindow(box);
                               QTest::keyClick(keys(), Qt::Key_Y, Qt::AltModifier);
                               closedByAltY = QTest::qWaitFor([] { return openBox() == nullptr; },
                                                              cv::test::kGenerousWaitMs);
                               if (!closedByAltY) box->button(QMessageBox::No)->click();
                           },
                           QStringLiteral("the statement question"));
        QTest::keyClicks(w.edtScan, QStringLiteral("=<E0001V00"));
        QTest::keyClick(w.edtScan, Qt::Key_Return);
        QVERIFY2(question.acted(), qPrintable(question.failure()));
        QCOMPARE(asked, QString::fromLatin1(cv::test::kDemoCautionQuestionWhileScanning));
        QVERIFY2(openAfterEnter, "Enter answered the question");
        QVERIFY2(closedByAltY, "Alt+Y did not answer the question");
        QCOMPARE(text(w.label.gStmtText), QString::fromLatin1(cv::test::kDemoCautionStatementOnYes));
        w.close();
    }
};

QTEST_MAIN(ScanEntryTest)
#include "scan_entry_qt.moc"
