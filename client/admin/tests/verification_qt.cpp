// The verification window headless against a real print server on
// loopback: scans decoded and saved in the shared table, the report written
// in batch mode and read back with pdftotext, and only the printed rows
// removed.
#include <QtTest/QtTest>

#include "client/admin/report_output.h"
#include "client/admin/uVerification.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/list_requests.h"
#include "client/link/requests.h"
#include "client/model/client_context.h"
#include "testsupport/demo_site.h"
#include "testsupport/operator_input.h"
#include "testsupport/pdf_text.h"
#include "testsupport/wait.h"

using namespace cv::client;

namespace {

using cv::test::pdfText;

// Collects the non-empty texts of column c from top to bottom, skipping missing cells and blank
// ones, so the empty rows the grid keeps below its data do not count; an empty grid gives an empty
// list.
QStringList gridColumn(const TVerification &w, int c) {
    QStringList out;
    for (int r = 0; r < w.sgVerificationTable->rowCount(); ++r)
        if (auto *item = w.sgVerificationTable->item(r, c); item && !item->text().isEmpty()) out << item->text();
    return out;
}

// A row saved by another workstation.
bool addOtherRow(const char16_t *index, const char16_t *unit) {
    // Fifteen fields, of which only the first two are filled: Index and the unit number. The rest
    // stay empty, as a row saved elsewhere with no decoded texts.
    TStringArray row(15);
    row[0] = index;
    row[1] = unit;
    // AddTableRow reports failure as kError in its first element, so anything else counts as
    // saved.
    return AddTableRow(kVerificationTable, verificationColumns(), row)[0] != kError;
}

}  // namespace

class VerificationTest : public QObject {
    Q_OBJECT

private:
    // Demo print server on loopback that every test but the fresh-site one talks to.
    cv::test::DemoSite site_;
    // Text of every message box shown, in order, so a test can assert that none appeared or
    // exactly which ones did.
    QStringList boxes_;
    // What a Yes/No box answers; init resets it to Yes before each test.
    BoxAnswer answer_ = BoxAnswer::kYes;
    // Batch-mode reports land here through CORVANTA_REPORT_DIR, set in initTestCase.
    QTemporaryDir reports_;

    QString lastReport() {
        // QDir::Time sorts newest first, so the first entry is the latest report; with no PDF yet
        // the result is an empty string, which still differs from any real path.
        auto files = QDir(reports_.path()).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time);
        return files.isEmpty() ? QString() : files.first().absoluteFilePath();
    }
    void scan(TVerification &w, const QString &text) {
        // Fills the scan field and calls the Enter handler directly, without keyboard events or a
        // shown window.
        w.edtScan->setText(text);
        w.btnEnterClick();
    }

private slots:
    void initTestCase() {
        QVERIFY(reports_.isValid());
        // Set before any window exists so every report is written into the temporary directory.
        qputenv("CORVANTA_REPORT_DIR", reports_.path().toUtf8());
        QVERIFY(site_.start("verify"));
        QVERIFY(site_.logIn());
        // The donation-type and group lists are read from the source tree's client directory; a
        // missing file leaves an empty table rather than failing here.
        const std::u16string data = fromWire(std::string(CV_SOURCE_DIR) + "/client");
        clientContext().session.gDonationTypes = loadDataFile(u"ABORh\\DonationType.txt", data).value_or(TStringArray2D{});
        clientContext().session.gABORhGroups = loadDataFile(u"ABORh\\ABORhGroups.txt", data).value_or(TStringArray2D{});
        // Replaces every message box: the text is recorded, Yes/No questions get answer_ and all
        // other boxes get Ok, so no modal dialog blocks the test.
        uiServices().box = [this](QWidget *, BoxKind, const QString &text, BoxButtons buttons) {
            boxes_ << text;
            return buttons == BoxButtons::kYesNo ? answer_ : BoxAnswer::kOk;
        };
        uiServices().closeSound = [] {};
        // Batch mode must never open the report chooser; if it does, the whole run aborts at once
        // instead of hanging on a dialog.
        reportChooser() = [](QWidget *) {
            qFatal("a report in batch mode asked for the chooser");
            return ReportChoice::kCancel;
        };
    }
    void cleanupTestCase() { site_.stop(); }
    void init() {
        boxes_.clear();
        answer_ = BoxAnswer::kYes;
    }

    void aScanIsDecodedSavedPrintedAndOnlyThePrintedRowsRemoved() {
        // A window opened on an empty table shows no box and no rows; Save then has nothing to
        // store and says so.
        TVerification w(nullptr);
        QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('|')));
        QVERIFY(w.rows().empty());
        w.btnSaveClick();
        QCOMPARE(boxes_, QStringList{QStringLiteral("There is no data to save.")});
        boxes_.clear();

        // One scan string holding several codes: unit number, blood group and expiration, decoded
        // into the fields and the memo.
        scan(w, QStringLiteral("=W123426123456=%5100&>0261252359"));
        QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('|')));
        QCOMPARE(w.scanned().DIN, u"W123426123456");
        QCOMPARE(w.scanned().facilityName, u"Westmoor Regional Blood and Tissue Centre of the Upper Valley Counties");
        QCOMPARE(w.scanned().groupFactor, u"O Pos");
        QVERIFY(w.memoData->toPlainText().startsWith(
            QStringLiteral("W123426123456\nWestmoor Regional Blood and Tissue Centre of the Upper Valley Counties\n")));
        w.btnSaveClick();
        // A second unit with a product code, saved right away; the two saves get Index 1 and 2 and
        // clear the scanned record.
        scan(w, QStringLiteral("=W123426123457=<E0001V00"));
        w.btnSaveClick();
        QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('|')));
        QCOMPARE(gridColumn(w, 0), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        QVERIFY(w.scanned().empty());

        // Another workstation saves a third row before this one prints.
        QVERIFY(addOtherRow(u"3", u"W123426999999"));
        // Answered No, every row stays.
        answer_ = BoxAnswer::kNo;
        // With No, Print must leave all three table rows in place, including the one from the
        // other workstation.
        w.btnPrintClick();
        QCOMPARE(GetTableRows(kVerificationTable, {u"Index"}, {u"0"}, {0}).size(), size_t(3));
        answer_ = BoxAnswer::kYes;
        // Comparing the newest PDF before and after shows that this Print wrote a new report.
        const QString before = lastReport();
        w.btnPrintClick();
        const QString pdf = lastReport();
        QVERIFY(pdf != before);
        // The question about removing printed rows is the last box shown.
        QCOMPARE(boxes_.last(), QString::fromStdU16String(std::u16string(kVerificationPrintedQuestion)));
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("W123426123456")), qPrintable(text));
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Facility Name:\\s+Westmoor Regional Blood"))),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("W123426999999")));
        // The other row was saved before Print read the table: it printed and
        // went with the others.
        QCOMPARE(gridColumn(w, 0), QStringList{});
    }

    // A blood group the list cannot read leaves no group of an earlier scan
    // beside its code: the group fields are emptied and the operator told.
    void aGroupThatDoesNotDecodeEmptiesTheGroup() {
        TVerification w(nullptr);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w, cv::test::kGenerousWaitMs));
        for (const char *code : {"=%5100", "=%9900"}) {
            // Typed key by key into the shown window, then Return, so the real key handling
            // decodes each code.
            cv::client::test::typeInto(w.edtScan, QString::fromLatin1(code));
            QTest::keyClick(w.edtScan, Qt::Key_Return);
            // Only while no box has appeared does the first, readable code have to yield O Pos.
            if (boxes_.isEmpty()) QCOMPARE(w.scanned().groupFactor, u"O Pos");
        }
        // Exactly one box: the first code is accepted silently and only the second is refused.
        QCOMPARE(boxes_, QStringList{QStringLiteral("9900 is not a valid Blood Group.")});
        QCOMPARE(w.scanned().ABORhCode, u"");
        QCOMPARE(w.scanned().groupFactor, u"");
        QCOMPARE(w.scanned().intendedUse1, u"");
        QVERIFY(!w.memoData->toPlainText().contains(QStringLiteral("O Pos")));
        w.close();
    }

    void aRowSavedDuringThePrintSurvives() {
        TVerification w(nullptr);
        scan(w, QStringLiteral("=W123426123458"));
        w.btnSaveClick();
        // The operator's answer comes after another workstation saved.
        uiServices().box = [this](QWidget *, BoxKind, const QString &text, BoxButtons buttons) {
            boxes_ << text;
            // The other row is added while the Yes/No question is open, after Print has read the
            // table and before it removes rows, so row 99 is not in the report.
            if (buttons == BoxButtons::kYesNo) addOtherRow(u"99", u"W123426888888");
            return buttons == BoxButtons::kYesNo ? BoxAnswer::kYes : BoxAnswer::kOk;
        };
        w.btnPrintClick();
        // Restores the usual hook so later tests see answer_ again.
        uiServices().box = [this](QWidget *, BoxKind, const QString &text, BoxButtons buttons) {
            boxes_ << text;
            return buttons == BoxButtons::kYesNo ? answer_ : BoxAnswer::kOk;
        };
        // Only the row saved during the question remains, in both the Index and unit columns.
        QCOMPARE(gridColumn(w, 0), QStringList{QStringLiteral("99")});
        QCOMPARE(gridColumn(w, 1), QStringList{QStringLiteral("W123426888888")});
        // Removed here because Print only deletes printed rows, and
        // indexTenIsListedAfterNineAndTheGridGrows expects exactly Index 1 to 11.
        QVERIFY(DeleteTableRow(kVerificationTable, {u"Index"}, {u"99"})[0] != kError);
    }

    // A supervisor (right 30) saves on a site where no administrator has
    // opened the window: the server made the table at its start.  When the
    // table was dropped since, the window says it cannot be made (only an
    // administrator may) and Save stores nothing.
    void aSupervisorSavesOnAFreshSite() {
        // A separate server, so dropping the table cannot affect site_.
        cv::test::DemoSite fresh;
        QVERIFY(fresh.start("verifyfresh", "", false));
        QVERIFY(fresh.logIn(u"SUPER"));
        // Drives the window as an operator does: focus, typed text, Return, then a mouse click on
        // Save.
        auto scanAndSave = [](TVerification &w) {
            w.edtScan->setFocus();
            QTest::keyClicks(w.edtScan, QStringLiteral("=W123426123456"));
            QTest::keyClick(w.edtScan, Qt::Key_Return);
            QCOMPARE(w.scanned().DIN, u"W123426123456");
            QTest::mouseClick(w.btnSave, Qt::LeftButton);
        };
        {
            TVerification w(nullptr);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w, cv::test::kGenerousWaitMs));
            scanAndSave(w);
            QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('|')));
            QCOMPARE(gridColumn(w, 1), QStringList{QStringLiteral("W123426123456")});
        }
        // Only the administrator drops the table; the supervisor then logs in again.
        QVERIFY(fresh.logIn(u"ADMIN"));
        QCOMPARE(DropTable(kVerificationTable), std::u16string(u"ACK"));
        QVERIFY(fresh.logIn(u"SUPER"));
        {
            TVerification w(nullptr);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w, cv::test::kGenerousWaitMs));
            // Opening the window reports the refusal once, and pressing Save shows the same text a
            // second time.
            const QString refused = QStringLiteral("The verification table could not be created: ERR(704) Not allowed");
            QCOMPARE(boxes_, QStringList{refused});
            scanAndSave(w);
            QCOMPARE(boxes_, (QStringList{refused, refused}));
            // After both refusals the table still has no definition, so nothing was stored.
            QCOMPARE(GetTableDefinition(kVerificationTable), std::u16string(kNoTableDefinition));
        }
        fresh.stop();
        // Later tests run against the shared site again, so its login is restored.
        QVERIFY(site_.logIn());
    }

    // Forty-two labels scanned and saved as an operator does: the report
    // gives each its codes on one line and its decoded texts under them,
    // one line each.
    void aRecordTakesAFewLinesOfTheReport() {
        TVerification w(nullptr);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w, cv::test::kGenerousWaitMs));
        for (int i = 0; i < 42; ++i) {
            w.edtScan->setFocus();
            // The loop counter is padded to four digits: i = 0 gives W123426100000 and i = 41
            // gives W123426100041, so each record has its own unit number.
            QTest::keyClicks(w.edtScan, QStringLiteral("=W12342610%1=%5100&>0261252359").arg(i, 4, 10, QLatin1Char('0')));
            QTest::keyClick(w.edtScan, Qt::Key_Return);
            // The product code is scanned separately before Save, giving each record group,
            // product and expiration texts.
            QTest::keyClicks(w.edtScan, QStringLiteral("=<E0001V00"));
            QTest::keyClick(w.edtScan, Qt::Key_Return);
            QTest::mouseClick(w.btnSave, Qt::LeftButton);
        }
        QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('|')));
        QCOMPARE(gridColumn(w, 0).size(), 42);
        const QString before = lastReport();
        QTest::mouseClick(w.btnPrint, Qt::LeftButton);
        const QString pdf = lastReport();
        QVERIFY(pdf != before);
        const QStringList lines = pdfText(pdf).split(QLatin1Char('\n'));
        // Locates the line where the first record lists its codes side by side.
        const int codes = lines.indexOf(QRegularExpression(QStringLiteral("^\\s*W123426100000\\s+5100\\s+E0001\\s+0261252359")));
        QVERIFY2(codes >= 0, qPrintable(lines.join('\n')));
        const QString facility = QStringLiteral("Facility Name:\\s+Westmoor Regional Blood and Tissue Centre of the Upper Valley Counties$");
        QVERIFY2(QRegularExpression(facility).match(lines.value(codes + 1)).hasMatch(), qPrintable(lines.value(codes + 1)));
        // The codes, facility, group, intended use, product, intended use,
        // expiration: seven lines, then the next record.
        QVERIFY2(lines.value(codes + 6).contains(QStringLiteral("Exp. Date:")), qPrintable(lines.mid(codes, 8).join('\n')));
        // The next record's unit number must appear within the three lines that follow.
        QVERIFY(lines.mid(codes + 7, 3).join(' ').contains(QStringLiteral("W123426100001")));
        // Forty-two records of about seven lines each must fit in six pages or fewer.
        QVERIFY2(cv::test::pdfPages(pdf) <= 6, qPrintable(QString::number(cv::test::pdfPages(pdf))));
        QCOMPARE(gridColumn(w, 0), QStringList{});
    }

    void indexTenIsListedAfterNineAndTheGridGrows() {
        // Indexes 1 to 11 are saved as text; the grid must list 10 and 11 after 9, in numeric
        // order.
        for (int i = 1; i <= 11; ++i) {
            const std::u16string index = fromWire(std::to_string(i));
            QVERIFY(addOtherRow(index.c_str(), u"W123426000001"));
        }
        TVerification w(nullptr);
        QStringList expected;
        for (int i = 1; i <= 11; ++i) expected << QString::number(i);
        QCOMPARE(gridColumn(w, 0), expected);
        // More grid rows than data rows, so blank rows remain after the eleven.
        QVERIFY(w.sgVerificationTable->rowCount() > 11);
        // The next save follows the greatest Index.
        scan(w, QStringLiteral("=W123426123459"));
        w.btnSaveClick();
        // The new Index follows the greatest saved one: 11 plus 1 gives 12.
        QCOMPARE(gridColumn(w, 0).last(), QStringLiteral("12"));
        w.btnPrintClick();
        // Print with the default Yes removes all twelve printed rows.
        QCOMPARE(gridColumn(w, 0), QStringList{});
    }
};

// Creates the application and runs the private slots in the order they are declared; the moc
// include is needed because the Q_OBJECT class sits in this file.
QTEST_MAIN(VerificationTest)
#include "verification_qt.moc"
