// The database report window headless against a real print server on
// loopback: the demo folder plus this test's own rows (facilities up to
// 30, a product with every report line, an older product table), the
// reports written in batch mode and read back with poppler's pdftotext.
#include <QtTest/QtTest>

#include "client/admin/register_admin_dialogs.h"
#include "client/admin/report_output.h"
#include "client/admin/uDatabaseReports.h"
#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/list_requests.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "testsupport/demo_site.h"
#include "testsupport/pdf_text.h"
#include "testsupport/ui_capture.h"
#include "testsupport/wait.h"

using namespace cv::client;

namespace {

using cv::test::pdfText;

// A match anywhere in the text, so patterns need no anchors; their \s+ spans the spaces and line
// breaks the extracted text puts between columns.
bool matches(const QString &text, const char *pattern) {
    return QRegularExpression(QString::fromLatin1(pattern)).match(text).hasMatch();
}

// First-column texts top to bottom, skipping missing or empty cells, so the blank rows of a
// fixed-size grid are not counted.
QStringList column0(const QTableWidget *g) {
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r)
        if (const QTableWidgetItem *i = g->item(r, 0); i && !i->text().isEmpty()) out << i->text();
    return out;
}

// The row holding exactly this code in column 0, or -1 when none does.
int rowOf(const QTableWidget *g, const QString &code) {
    for (int r = 0; r < g->rowCount(); ++r)
        if (const QTableWidgetItem *i = g->item(r, 0); i && i->text() == code) return r;
    return -1;
}

// The older product table as an installation that kept one has it.
const char16_t *kOlderDefinition =
    u"PCode:|ICCBBAProdCode,C,5,|CorvProdCode,C,12,|ProdDescription,C,128,|Modifier,C,40,|ComponentClass,C,40,|"
    u"AdditiveSolution,C,40,|Attributes,C,100,|MfrCaution,C,65,|AddAttributes,C,500,|OtherInfo,C,500,|"
    u"VolCode1,C,1,|VolPrompt1,C,40,|VolRngLow1,C,8,|VolRngHigh1,C,8,|VolCode2,C,1,|VolPrompt2,C,40,|"
    u"VolRngLow2,C,8,|VolRngHigh2,C,8,|VolCode3,C,1,|VolPrompt3,C,40,|VolRngLow3,C,8,|VolRngHigh3,C,8,|"
    u"VolCode4,C,1,|VolPrompt4,C,40,|VolRngLow4,C,8,|VolRngHigh4,C,8,|NotUSA,L,0,|ProdLife,I,0,|"
    u"ProdLifeUnit,C,1,|CollDateFlag,C,1;|ICCBBA_Code: ICCBBAProdCode;|Corvanta_Code:[DUPS] CorvProdCode;";

}  // namespace

class DatabaseReportsTest : public QObject {
    Q_OBJECT

private:
    cv::test::DemoSite site_;
    cv::client::test::UiCapture ui_;
    // References into the capture, so tests read the error boxes and sound count directly; init
    // clears both before each test.
    QStringList &boxes_ = ui_.boxes;
    int &sounds_ = ui_.sounds;
    // Every batch report lands in this folder, which goes away with the test object.
    QTemporaryDir reports_;

    // The list's rows follow the DatabaseList order, so the enum value is the row to select.
    void choose(TDatabaseReports &w, DatabaseList list) { w.cbDatabaseList->setCurrentIndex(static_cast<int>(list)); }
    void clickAll(TDatabaseReports &w) {
        // The click handler is called after checking the button, as a click would call it.
        w.rbAll->setChecked(true);
        w.rbAllClick();
    }
    void range(TDatabaseReports &w, const QString &from, const QString &to) {
        w.rbRange->setChecked(true);
        w.rbRangeClick();
        w.edtStart1->setText(from);
        w.edtEnd1->setText(to);
        w.btnSearch1Click();
    }
    // Empty when no file was written or the last file belongs to another report: for "Database"
    // the prefix is "Database-", which "Database2-3.pdf" does not start with, so a wrong report
    // fails the text checks.
    QString print(TDatabaseReports &w, const QString &report) {
        w.btnPrintClick();
        const QString pdf = w.lastReport();
        if (!QFileInfo(pdf).fileName().startsWith(report + QLatin1Char('-'))) return {};
        return pdfText(pdf);
    }

private slots:
    void initTestCase() {
        QVERIFY(reports_.isValid());
        // Set before any window reads the folder, so every print in this run goes straight to
        // files.
        qputenv("CORVANTA_REPORT_DIR", reports_.path().toUtf8());
        QVERIFY(site_.start("dbrep", "", false));
        QVERIFY(site_.logIn(u"ADMIN"));
        ui_.install();
        // Any report that reaches the chooser stops the run, so a dialog can never block the
        // headless test.
        reportChooser() = [](QWidget *) {
            qFatal("a report in batch mode asked for the chooser");
            return ReportChoice::kCancel;
        };
        // Facilities up to 30, beside those of the demo.
        const TStringArray facilityColumns{u"CollFacWrldCode",     u"PrimaryFacilityName", u"PrimaryCityStateZip",
                                           u"LicHldrName",         u"LicHldrCityStateZip", u"RegistrationNo",
                                           u"LicenseNo"};
        TStringArray2D facilities;
        // The demo's facility count decides how many test facilities bring the total to 30.
        const size_t demoFacilities = GetTableRows(u"Facility", {u"CollFacWrldCode"}, {u"00000"}, {0}).size();
        QVERIFY(demoFacilities > 0 && demoFacilities < 30);
        for (int i = 1; i <= 30 - static_cast<int>(demoFacilities); ++i) {
            // Codes T0001, T0002 and so on: the number padded to four digits with zeros.
            std::u16string code = QStringLiteral("T%1").arg(i, 4, 10, QLatin1Char('0')).toStdU16String();
            facilities.push_back({code, u"Test facility " + code, u"Testtown", u"Holder", u"Testtown", u"1", u"2"});
        }
        // The first reply field is ACK when the rows were added.
        QCOMPARE(AddTableRows(u"Facility", facilityColumns, facilities)[0], std::u16string(u"ACK"));
        // A product with every line of its report.
        TStringArray product(38);
        // A 38-field row with the unset fields empty; the report later shows fields 35 and 36 as
        // Product Life 42D, and field 2 appears in the grid's second column.
        product[0] = u"E0901", product[1] = u"RBNMCPART5T9", product[2] = u"Test Red Blood Cells";
        // Field 8 holds three attributes split at "|", printed as Other Attributes1 to 3.
        product[4] = u"RED BLOOD CELLS", product[8] = u"Irradiated|Store at 1 to 6 C|Approx ? mL";
        // The prompt and range in fields 12 to 14 must print on one line as "Unit volume in mL 150
        // 450".
        product[10] = u"F", product[11] = u"V", product[12] = u"Unit volume in mL", product[13] = u"150";
        product[14] = u"450", product[35] = u"42", product[36] = u"D", product[37] = u"2";
        QCOMPARE(SetProduct(product)[0], std::u16string(u"ACK"));
    }
    void cleanupTestCase() { site_.stop(); }
    // Each test starts with no boxes and no sounds recorded, so its comparisons see only what it
    // caused.
    void init() {
        boxes_.clear();
        sounds_ = 0;
    }

    void openedByItsClassName() {
        // After registering, the window is openable by its class name; a fresh window has six
        // lists, the range group and facility grid hidden, no facility chosen and no message.
        registerAdminDialogs();
        QVERIFY(hasOpener(QStringLiteral("TDatabaseReports")));
        TDatabaseReports w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Database Reports"));
        QCOMPARE(w.cbDatabaseList->count(), 6);
        QCOMPARE(w.cbDatabaseList->itemText(5), QStringLiteral("Product Codes"));
        QVERIFY(w.GroupBox1->isHidden());
        QVERIFY(w.sgFacility->isHidden());
        QVERIFY(!w.sgFacility->selectionModel()->hasSelection());
        QVERIFY(boxes_.isEmpty());
    }

    void allProductsPrintTheProductLabelReport() {
        TDatabaseReports w;
        choose(w, DatabaseList::kAltPCodes);
        QVERIFY(!w.GroupBox1->isHidden());
        clickAll(w);
        QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('|')));
        // All Codes fills the fixed bounds A0000 to ZZZZZ, locks the start edit and disables
        // Search.
        QCOMPARE(w.edtStart1->text(), QStringLiteral("A0000"));
        QCOMPARE(w.edtEnd1->text(), QStringLiteral("ZZZZZ"));
        QVERIFY(w.edtStart1->isReadOnly());
        QVERIFY(!w.btnSearch1->isEnabled());
        QStringList codes = column0(w.sgData);
        QVERIFY(codes.contains(QStringLiteral("E0001")));
        QVERIFY(codes.contains(QStringLiteral("E0901")));
        QCOMPARE(w.sgData->item(rowOf(w.sgData, QStringLiteral("E0901")), 1)->text(),
                 QStringLiteral("Test Red Blood Cells"));
        // The grid keeps its fixed row count however many codes are found.
        QCOMPARE(w.sgData->rowCount(), TDatabaseReports::kDataRows);

        // Product lists print the Database2 report.
        const QString text = print(w, QStringLiteral("Database2"));
        QVERIFY(text.contains(QStringLiteral("Product Label Report")));
        QVERIFY(matches(text, "ICCBBA Code:\\s+E0001"));
        QVERIFY(matches(text, "Product Life:\\s+42D"));
        QVERIFY(text.contains(QStringLiteral("Expirationtion Date Required")));
        QVERIFY(matches(text, "Other Attributes1:\\s+Irradiated"));
        QVERIFY(matches(text, "Other Attributes3:\\s+Approx \\? mL"));
        // The prompt stands whole beside its range.
        QVERIFY(matches(text, "Unit volume in mL\\s+150\\s+450"));

        // "Range of Codes" empties the edits and enables Search again.
        w.rbRange->setChecked(true);
        w.rbRangeClick();
        QCOMPARE(w.edtStart1->text(), QString());
        QVERIFY(!w.edtStart1->isReadOnly());
        QVERIFY(w.btnSearch1->isEnabled());
        w.edtStart1->setText(QStringLiteral("E0002"));
        w.edtEnd1->setText(QStringLiteral("E0003"));
        w.btnSearch1Click();
        // The range includes both of its ends.
        QCOMPARE(column0(w.sgData), (QStringList{"E0002", "E0003"}));
        range(w, QStringLiteral("F0000"), QStringLiteral("F9999"));
        // A range without a hit gives one message naming the table and the range.
        QCOMPARE(boxes_, QStringList{QStringLiteral("No data exists in the Alternate Product Code table for the range selected.")});
    }

    // Range values as wide as their field, beside long product texts: each
    // number stands whole on the line of its prompt.
    void rangeValuesStandWholeInTheProductReport() {
        TStringArray product(38);
        product[0] = u"E0902", product[1] = u"RBNMCPART5T8";
        // Long texts beside eight-digit bounds crowd the line, to check that no number is cut.
        product[2] = u"RED BLOOD CELLS|CPD>AS1/450mL/refg|Irradiated|ResLeu:<5E6|Open|Approx 300 mL of whole blood";
        product[4] = u"RED BLOOD CELLS", product[6] = u"Irradiated, leukocytes reduced, for further manufacturing";
        product[8] = u"Store at 1 to 6 C|Do not freeze|Use within 24 hours of opening the system";
        product[11] = u"V", product[12] = u"Volume of the unit in mL", product[13] = u"10000000";
        product[14] = u"99999998", product[35] = u"42", product[36] = u"D";
        QCOMPARE(SetProduct(product)[0], std::u16string(u"ACK"));
        TDatabaseReports w;
        choose(w, DatabaseList::kAltPCodes);
        range(w, QStringLiteral("E0902"), QStringLiteral("E0902"));
        QCOMPARE(column0(w.sgData), QStringList{QStringLiteral("E0902")});
        const QString text = print(w, QStringLiteral("Database2"));
        QVERIFY2(matches(text, "Volume of the unit in mL\\s+10000000\\s+99999998"), qPrintable(text));
        // No line may end in 9999999, which would mean 99999998 lost its last digit to a wrap.
        QVERIFY2(!matches(text, "\\b9999999\\s*\\n"), qPrintable(text));
        // The extra product is removed so later tests see only the shared rows.
        QCOMPARE(DeleteProduct(u"E0902")[0], std::u16string(u"ACK"));
    }

    void anEmptyProductTableSaysSo() {
        TDatabaseReports w;
        // A reader returning one row of empty fields stands for an empty table, which the window
        // treats as no data.
        w.reader.rows = [](std::u16string_view, const TStringArray &, const TStringArray &, const TIntegerArray &) {
            return TStringArray2D{{u"", u""}};
        };
        choose(w, DatabaseList::kAltPCodes);
        clickAll(w);
        QCOMPARE(boxes_, QStringList{QStringLiteral("No data exists in the Alternate Product Code table.")});
        // After the message, All Codes is unchecked again and Search re-enabled.
        QVERIFY(!w.rbAll->isChecked());
        QVERIFY(w.btnSearch1->isEnabled());
    }

    void thirtyFacilitiesGiveThirtyRows() {
        TDatabaseReports w;
        choose(w, DatabaseList::kFacilities);
        QVERIFY(w.GroupBox1->isHidden());
        // Facilities fill a seven-column grid, one row per facility, 30 with the rows added in
        // initTestCase.
        QCOMPARE(w.sgData->columnCount(), 7);
        QCOMPARE(w.sgData->rowCount(), 30);
        QCOMPARE(column0(w.sgData).size(), 30);
        // Facility lists print the Database report, with demo and test facilities alike.
        const QString text = print(w, QStringLiteral("Database"));
        QVERIFY(text.contains(QStringLiteral("Facility Information Report")));
        QVERIFY(matches(text, "Facility World Code:\\s+W1234"));
        QVERIFY(text.contains(QStringLiteral("Westmoor Regional Blood")));
        QVERIFY(matches(text, "Facility World Code:\\s+T0001"));
    }

    void nCodesAllAndRange() {
        TDatabaseReports w;
        choose(w, DatabaseList::kNCodes);
        clickAll(w);
        // All Codes for NCodes uses the bounds 1aaaa to N9999.
        QCOMPARE(w.edtStart1->text(), QStringLiteral("1aaaa"));
        QCOMPARE(w.edtEnd1->text(), QStringLiteral("N9999"));
        QCOMPARE(column0(w.sgData), (QStringList{"N0001", "N0012"}));
        // Column 2 holds the short text, which the report prints as Text (Short).
        QCOMPARE(w.sgData->item(0, 2)->text(), QStringLiteral("CMV NEG"));
        const QString text = print(w, QStringLiteral("Database"));
        QVERIFY(text.contains(QStringLiteral("NCode Report")));
        QVERIFY(matches(text, "NCode:\\s+N0012"));
        QVERIFY(matches(text, "Text \\(Short\\):\\s+CMV NEG"));
        // A range without a hit: our message and an empty grid.
        range(w, QStringLiteral("N5000"), QStringLiteral("N9999"));
        QCOMPARE(boxes_, QStringList{QStringLiteral("No data exists for the range selected.")});
        QVERIFY(column0(w.sgData).isEmpty());
        range(w, QStringLiteral("N0010"), QStringLiteral("N0020"));
        QCOMPARE(column0(w.sgData), QStringList{"N0012"});
    }

    void licensedProductsOfTheSelectedFacility() {
        TDatabaseReports w;
        // The licensed list shows the facility grid; All Codes without a chosen facility is
        // refused and unchecked.
        choose(w, DatabaseList::kLicensed);
        QVERIFY(!w.sgFacility->isHidden());
        QCOMPARE(w.sgFacility->rowCount(), 30);
        clickAll(w);
        QCOMPARE(boxes_, QStringList{QStringLiteral("You must select a facility first")});
        QVERIFY(!w.rbAll->isChecked());
        boxes_.clear();
        // With a facility chosen first, All Codes lists that facility's five licensed products.
        w.sgFacility->selectRow(rowOf(w.sgFacility, QStringLiteral("W0001")));
        clickAll(w);
        QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('|')));
        QCOMPARE(column0(w.sgData), (QStringList{"E0001", "E0002", "E0003", "E0004", "E0005"}));
        // Licensed products print the Database3 report.
        const QString text = print(w, QStringLiteral("Database3"));
        QVERIFY(text.contains(QStringLiteral("Licensed Product Report")));
        QVERIFY(text.contains(QStringLiteral("Northfield Blood Centre")));
        QVERIFY(matches(text, "W0001\\s+E0001\\s+RED BLOOD CELLS for further manufacturing"));
        // Another facility: the grid emptied, "All Codes" read again.
        w.sgFacility->selectRow(rowOf(w.sgFacility, QStringLiteral("W0002")));
        // Selecting another facility re-reads All Codes at once, without another click.
        QCOMPARE(column0(w.sgData), (QStringList{"E0007", "E0008"}));
        range(w, QStringLiteral("F0000"), QStringLiteral("F9999"));
        QCOMPARE(boxes_, QStringList{QStringLiteral("No data exists for the range selected.")});
        QVERIFY(column0(w.sgData).isEmpty());
        boxes_.clear();
        // A facility with no licensed products gets its own message even for the widest range.
        w.sgFacility->selectRow(rowOf(w.sgFacility, QStringLiteral("W4321")));
        range(w, QStringLiteral("A0000"), QStringLiteral("Z9999"));
        QCOMPARE(boxes_, QStringList{QStringLiteral("No Licensed Products exists for the selected Facility.")});
    }

    // The demo site, like most, has no older product table.
    void productCodesOnASiteWithoutTheOlderTable() {
        TDatabaseReports w;
        // Shown and exposed so that key and mouse clicks reach real widgets.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w, cv::test::kGenerousWaitMs));
        choose(w, DatabaseList::kPCodes);
        w.edtStart2->setFocus();
        // Typed key by key, so the edit's input rules apply as they would for an operator.
        QTest::keyClicks(w.edtStart2, QStringLiteral("E0000"));
        QTest::keyClicks(w.edtEnd2, QStringLiteral("E9999"));
        QTest::mouseClick(w.btnSearch2, Qt::LeftButton);
        // Without the older table the search says so and leaves the grid empty; printing then
        // finds no data.
        QCOMPARE(boxes_, QStringList{QStringLiteral("The Product Code table does not exist on this print server.")});
        QVERIFY(column0(w.sgData).isEmpty());
        boxes_.clear();
        QTest::mouseClick(w.btnPrint, Qt::LeftButton);
        QCOMPARE(w.lastReport(), QString());
        QCOMPARE(boxes_, QStringList{QStringLiteral("No data exists to print.")});
    }

    void olderProductCodesByTheirOwnColumns() {
        // The older product table, as an installation that kept one has it.
        const std::u16string created = CreateTable(u"PCode", u"\"" + std::u16string(kOlderDefinition) + u"\"");
        // An empty error text in the reply means the table was created.
        QVERIFY2(ReplyErrorText(created).empty(), qPrintable(QString::fromStdU16String(created)));
        const TStringArray older{u"ICCBBAProdCode", u"ProdDescription", u"VolPrompt4", u"VolRngLow4",
                                 u"VolRngHigh4",    u"ProdLife",        u"ProdLifeUnit"};
        // Only seven columns are filled, and the second row has no volume prompt or range.
        QCOMPARE(AddTableRows(u"PCode", older,
                              {{u"E0401", u"Older platelets", u"Bag volume", u"10", u"20", u"5", u"D"},
                               {u"E0402", u"Older plasma", u"", u"", u"", u"1", u"Y"}})[0],
                 std::u16string(u"ACK"));
        TDatabaseReports w;
        choose(w, DatabaseList::kPCodes);
        // Product codes use the second range group, with its own edits and Search.
        QVERIFY(!w.GroupBox2->isHidden());
        w.edtStart2->setText(QStringLiteral("E0000"));
        w.edtEnd2->setText(QStringLiteral("E9999"));
        w.btnSearch2Click();
        QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('|')));
        QCOMPARE(column0(w.sgData), (QStringList{"E0401", "E0402"}));
        const QString text = print(w, QStringLiteral("Database2"));
        // Product life joins ProdLife and ProdLifeUnit: 5 and D print as 5D, 1 and Y as 1Y.
        QVERIFY(matches(text, "Product Life:\\s+5D"));
        QVERIFY(matches(text, "Product Life:\\s+1Y"));
        QVERIFY(matches(text, "Bag volume\\s+10\\s+20"));
        w.edtStart2->setText(QStringLiteral("A0000"));
        w.edtEnd2->setText(QStringLiteral("B0000"));
        w.btnSearch2Click();
        // This list's no-hit message is worded differently from the other lists'.
        QCOMPARE(boxes_, QStringList{QStringLiteral("No data exists in the Product Code table for the selected range.")});
    }

    void rangeEditsRefuseWhatNoCodeHolds() {
        TDatabaseReports w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w, cv::test::kGenerousWaitMs));
        choose(w, DatabaseList::kNCodes);
        // Lower case is turned to upper case without a sound.
        QTest::keyClicks(w.edtStart1, QStringLiteral("n"));
        QCOMPARE(w.edtStart1->text(), QStringLiteral("N"));
        QCOMPARE(sounds_, 0);
        w.edtStart1->clear();
        // After a leading digit the NCode edit refuses b, keeps 1 and sounds once.
        QTest::keyClicks(w.edtStart1, QStringLiteral("1b"));
        QCOMPARE(w.edtStart1->text(), QStringLiteral("1"));
        QCOMPARE(sounds_, 1);
        choose(w, DatabaseList::kAltPCodes);
        // For product codes the leading digit is refused with one more sound, e becomes E, and
        // after five characters focus moves on to the end edit.
        QTest::keyClicks(w.edtStart1, QStringLiteral("1e0001"));
        QCOMPARE(w.edtStart1->text(), QStringLiteral("E0001"));
        QCOMPARE(sounds_, 2);
        QCOMPARE(w.focusWidget(), static_cast<QWidget *>(w.edtEnd1));
        choose(w, DatabaseList::kPCodes);
        QTest::keyClicks(w.edtStart2, QStringLiteral("e04x"));
        // The product code edit takes a letter in any place, here an X in fourth place.
        QCOMPARE(w.edtStart2->text(), QStringLiteral("E04X"));
    }

    void printWithoutRowsWritesNothing() {
        TDatabaseReports w;
        choose(w, DatabaseList::kNCodes);
        // Printing with an empty grid writes no file and says so.
        w.btnPrintClick();
        QCOMPARE(w.lastReport(), QString());
        QCOMPARE(boxes_, QStringList{QStringLiteral("No data exists to print.")});
    }
};

QTEST_MAIN(DatabaseReportsTest)
#include "database_reports_qt.moc"
