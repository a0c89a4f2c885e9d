// The activity log, label audit and About windows headless: against a real
// print server on loopback over the demo folder's log history (reports
// written in batch mode and read back with poppler's tools), and against a
// scripted server where the exact requests matter.
#include <QtTest/QtTest>

#include "client/admin/core/about_info.h"
#include "client/admin/report_output.h"
#include "client/admin/uAbout.h"
#include "client/admin/uActivityLog.h"
#include "client/admin/uAuditLog.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "common/cipher.h"
#include "common/prot_ini.h"
#include "testsupport/demo_site.h"
#include "testsupport/pdf_text.h"
#include "testsupport/scripted_server.h"

using namespace cv::client;

namespace {

// The session of a logged-in ADMIN on a standalone installation.
bool logInTo(const cv::test::DemoSite &server) {
    // Points the session globals at the demo server on loopback, with the address written as a
    // zero-padded dotted quad and the server's port. It counts as logged in only when the first
    // reply element is "ACK", and the QVERIFY in init fails otherwise.
    gServerType = u"Standalone";
    gRemoteIP = u"127.000.000.001";
    gRemotePort = fromWire(std::to_string(server.serverPort));
    gUserID = u"ADMIN";
    gUserPassword = u"Demo2025";
    return LogInUser(u"ADMIN", u"Demo2025")[0] == u"ACK";
}

using cv::test::pdfPages;
using cv::test::pdfText;

// The set of codes (row column 3) a window kept. A set ignores how often each occurs.
QSet<QString> codes(const TLogWindow &w) {
    QSet<QString> out;
    for (const auto &row : w.rows()) out << QString::fromStdU16String(row[3]);
    return out;
}

// The first of the month before today's. Going from the 31st of a month to a 30-day month,
// addMonths gives the 30th, and adding 1 − 30 days lands on the 1st.
QDate previousMonthStart() {
    const QDate monthAgo = QDate::currentDate().addMonths(-1);
    return monthAgo.addDays(1 - monthAgo.day());
}

// One row column as text, in the window's row order.
QStringList column(const TLogWindow &w, int c) {
    QStringList out;
    for (const auto &row : w.rows()) out << QString::fromStdU16String(row[c]);
    return out;
}

}  // namespace

class LogWindowsTest : public QObject {
    Q_OBJECT

private:
    // Started once for the whole case in initTestCase and stopped in cleanupTestCase. init logs in
    // to it again before each test.
    cv::test::DemoSite server_;
    QStringList boxes_;
    // Every report written in batch mode lands here, through CORVANTA_REPORT_DIR.
    QTemporaryDir reports_;

    // The newest report written, or "".
    QString lastReport() {
        // QDir::Time sorts the newest first. An empty folder gives an empty string.
        QDir dir(reports_.path());
        auto files = dir.entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time);
        return files.isEmpty() ? QString() : files.first().absoluteFilePath();
    }
    template <typename Window>
    void searchDemoHistory(Window &w) {
        // The counts below assume that the demo history falls between the start of last month and
        // today.
        w.dtpStart->setDate(previousMonthStart());
        w.dtpEnd->setDate(QDate::currentDate());
        w.btnSearchClick();
    }
    // Gives the path of a report only when the newest file changed after Print. Otherwise it gives
    // an empty string, so a print that wrote nothing is seen.
    QString printed(TLogWindow &w, bool withKey) {
        w.cbIncludeKey->setChecked(withKey);
        QString before = lastReport();
        w.btnPrintClick();
        QString after = lastReport();
        return after == before ? QString() : after;
    }

private slots:
    void initTestCase() {
        QVERIFY(reports_.isValid());
        // With this folder set, Print writes there without asking. The chooser below aborts the
        // whole run if any report still asks.
        qputenv("CORVANTA_REPORT_DIR", reports_.path().toUtf8());
        QVERIFY(server_.start("logs", "", false));
        uiServices().box = [this](QWidget *, BoxKind, const QString &text, BoxButtons) {
            boxes_ << text;
            return BoxAnswer::kOk;
        };
        uiServices().closeSound = [] {};
        reportChooser() = [](QWidget *) {
            // qFatal ends the process, so the return only satisfies the signature.
            qFatal("a report in batch mode asked for the chooser");
            return ReportChoice::kCancel;
        };
    }
    void cleanupTestCase() { server_.stop(); }
    void init() {
        boxes_.clear();
        // Logging in again undoes any session setting a test changed, such as gServerType set to
        // "Client" in the About test.
        QVERIFY(logInTo(server_));
    }

    void activityReportListsTheKeptEntriesOverPagesWithItsKey() {
        TActivityLog w;
        searchDemoHistory(w);
        QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('|')));
        // 80 entries less 16 log-ins and the "@Admin" one.
        QCOMPARE(w.rows().size(), size_t(63));
        QVERIFY(!column(w, 3).contains(QStringLiteral("001")));
        QVERIFY(!column(w, 0).contains(QStringLiteral("@Admin")));
        // The grid shows exactly the kept rows, in the same order, so a row index found in rows()
        // addresses the same grid row.
        QCOMPARE(w.sgData->rowCount(), 63);
        // Code "099" has an empty "Activity" cell.
        int unknown = column(w, 3).indexOf(QStringLiteral("099"));
        QVERIFY(unknown >= 0);
        // Grid column 3 shows the event name where rows() hold the code, and column 4 shows the
        // message.
        QCOMPARE(w.sgData->item(unknown, 3)->text(), QString());
        QCOMPARE(w.sgData->item(unknown, 4)->text(), QStringLiteral("A code this client has no name for"));

        QString pdf = printed(w, true);
        QVERIFY(!pdf.isEmpty());
        QVERIFY(QFileInfo(pdf).fileName().startsWith(QStringLiteral("ActivityReport-")));
        QString text = pdfText(pdf);
        QVERIFY(text.contains(QStringLiteral("Activity Log")));
        // The same short-format start and end, joined by " - " as logReportData does.
        QString range = QLocale().toString(previousMonthStart(), QLocale::ShortFormat) + QStringLiteral(" - ") +
                        QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
        QVERIFY2(text.contains(range), qPrintable(range));
        for (const auto &row : w.rows()) {
            const QString info = QString::fromStdU16String(row[4]).left(30);
            QVERIFY2(text.contains(info), qPrintable(info));
        }
        QVERIFY(text.contains(QStringLiteral("Activity Log Key")));
        QVERIFY(text.contains(QStringLiteral("Print Codabar ABORh Date and Time")));
        // Log-ins are absent from the rows and from the key section, so no "Log In" event appears.
        QVERIFY(!text.contains(QStringLiteral("Log In")));
        QVERIFY(!text.contains(QStringLiteral("@Admin")));
        // A second page must repeat the column headings and carry "Page 2 of".
        QVERIFY(pdfPages(pdf) >= 2);
        QString page2 = pdfText(pdf, 2);
        QVERIFY(QRegularExpression(QStringLiteral("User Name\\s+Date\\s+Time\\s+Activity\\s+Activity Message"))
                    .match(page2)
                    .hasMatch());
        QVERIFY(page2.contains(QStringLiteral("Page 2 of")));
        // Every font embedded (pdffonts: the "emb" column).
        QStringList fonts = cv::test::programOutput(QStringLiteral("pdffonts"), {pdf}).split('\n', Qt::SkipEmptyParts).mid(2);
        QVERIFY(!fonts.isEmpty());
        for (const QString &line : fonts) {
            QVERIFY2(line.contains(QStringLiteral("DejaVuSans")), qPrintable(line));
            QVERIFY2(QRegularExpression(QStringLiteral("\\s+yes\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"))
                         .match(line)
                         .hasMatch(),
                     qPrintable(line));
        }
        // Without the key, the file gets the NoKey name and has no key section.
        QString noKey = printed(w, false);
        QVERIFY(QFileInfo(noKey).fileName().startsWith(QStringLiteral("ActivityReportNoKey-")));
        QVERIFY(!pdfText(noKey).contains(QStringLiteral("Activity Log Key")));
    }

    void auditReportOfFullFacePrints() {
        TAuditLog w;
        // The audit window opens on the "ISBT 128 Labels" group.
        QCOMPARE(w.cbSelectType->currentText(), QStringLiteral("ISBT 128 Labels"));
        w.cbSelectLabel->setCurrentText(QStringLiteral("Full Face"));
        searchDemoHistory(w);
        QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('|')));
        // Eight full-face prints; the "@Admin" one is not shown.
        QCOMPARE(w.rows().size(), size_t(8));
        QCOMPARE(codes(w), QSet<QString>{QStringLiteral("019")});
        // One of them may have printed (its printer never confirmed it): it
        // says so, its fields shown as every print's.
        const QString unsure = QStringLiteral("Print Full Face (may have printed)");
        const QStringList events = column(w, 5);
        QCOMPARE(events.count(unsure), 1);
        QCOMPARE(events.count(QStringLiteral("Print Full Face")), 7);
        const int row = events.indexOf(unsure);
        QCOMPARE(w.sgData->item(row, 3)->text(), unsure);
        // The unsure row's message equals that of another row (row 1 when it is row 0, otherwise
        // row 0), which shows that its mark is not shown.
        QCOMPARE(w.sgData->item(row, 4)->text(), w.sgData->item(row == 0 ? 1 : 0, 4)->text());
        QString pdf = printed(w, true);
        QVERIFY(QFileInfo(pdf).fileName().startsWith(QStringLiteral("AuditReport-")));
        QStringList lines = pdfText(pdf).split('\n');
        // The label title is written over two lines, which matches the "\r\n Audit Log" title that
        // logReportData builds: the label alone, then "Audit Log".
        int title = lines.indexOf(QRegularExpression(QStringLiteral("^\\s*Print Full Face\\s*$")));
        QVERIFY(title >= 0);
        QVERIFY2(lines.value(title + 1).trimmed() == QStringLiteral("Audit Log"), qPrintable(lines.value(title + 1)));
        QString text = lines.join('\n');
        QCOMPARE(text.count(unsure), 1);
        QVERIFY(text.contains(QStringLiteral("Audit Log Key")));
        QVERIFY(!text.contains(QStringLiteral("@Admin")));
        QVERIFY(!text.contains(QStringLiteral("Synchronisation print")));
    }

    void codabarOffersBothAboRhLabelsEachWithItsCode() {
        TAuditLog w;
        w.cbSelectType->setCurrentText(QStringLiteral("CodaBar Labels"));
        QStringList items;
        for (int i = 0; i < w.cbSelectLabel->count(); ++i) items << w.cbSelectLabel->itemText(i);
        QCOMPARE(items, (QStringList{"ABO-Rh", "ABO-Rh", "Autologus", "Donation ID", "Expiration Date and Time",
                                     "Product Label Information"}));
        // Changing the group selects its first label.
        QCOMPARE(w.cbSelectLabel->currentIndex(), 0);
        // Both "ABO-Rh" labels are chosen by index, since their texts are the same, and each must
        // keep only its own code: 012 at index 0, 013 at index 1.
        for (int i : {0, 1}) {
            w.cbSelectLabel->setCurrentIndex(i);
            searchDemoHistory(w);
            QVERIFY(!w.rows().empty());
            const QString code = i == 0 ? QStringLiteral("012") : QStringLiteral("013");
            QCOMPARE(codes(w), QSet<QString>{code});
        }
    }

    // Print before any search gives the box and no file. Then a range with no entries gives the
    // search's box followed by Print's, and still no new file.
    void printWithoutRowsSaysSoAndWritesNothing() {
        TActivityLog w;
        QString before = lastReport();
        w.btnPrintClick();
        QCOMPARE(boxes_, QStringList{QStringLiteral("No data exists to print.")});
        // A range without log lines, then Print.
        boxes_.clear();
        w.dtpStart->setDate(QDate(2001, 1, 1));
        w.dtpEnd->setDate(QDate(2001, 1, 31));
        w.btnSearchClick();
        w.btnPrintClick();
        QCOMPARE(boxes_, (QStringList{QStringLiteral("No activity exists within the selected date range."),
                                      QStringLiteral("No data exists to print.")}));
        QCOMPARE(lastReport(), before);
    }

    void reportsGoWhereTheSettingsSay() {
        TActivityLog w;
        searchDemoHistory(w);
        QVERIFY(!w.rows().empty());
        int asked = 0;
        // The chooser is kept and restored further down, so later tests again abort if a report
        // asks.
        auto chooser = reportChooser();
        reportChooser() = [&asked](QWidget *) {
            ++asked;
            return ReportChoice::kCancel;
        };
        // No report folder: the chooser; "Cancel" writes nothing.
        qunsetenv("CORVANTA_REPORT_DIR");
        gDataPath.clear();
        QString before = lastReport();
        w.btnPrintClick();
        QCOMPARE(asked, 1);
        QCOMPARE(lastReport(), before);
        // ReportOutputDir of "CVClient.ini" names the folder.
        QTemporaryDir fromIni;
        // The ini object lives only inside the block, and the reports run after it ends, once
        // gDataPath points at the server folder.
        cv::loadCipherTables(server_.dir);
        {
            cv::TProtIniFile ini(server_.dir + "/Config/CVClient.ini");
            ini.WriteString("CVPrtSrvr", "ReportOutputDir", fromIni.path().toStdString());
        }
        gDataPath = fromWire(server_.dir);
        const QString written = runReport(nullptr, QStringLiteral("ActivityReportNoKey"), w.reportData());
        // Reports of one name are numbered in turn (-1, then -2) in the ini's folder, and asked
        // stays 1, so the chooser is not used.
        QCOMPARE(written, fromIni.filePath(QStringLiteral("ActivityReportNoKey-1.pdf")));
        QCOMPARE(runReport(nullptr, QStringLiteral("ActivityReportNoKey"), w.reportData()),
                 fromIni.filePath(QStringLiteral("ActivityReportNoKey-2.pdf")));
        QCOMPARE(asked, 1);
        gDataPath.clear();
        reportChooser() = chooser;
        qputenv("CORVANTA_REPORT_DIR", reports_.path().toUtf8());
        // A folder that cannot be written: the reason, and no file.
        QString error;
        // No new file can be created under /proc on Linux, so the write must fail with a reason
        // and leave no file.
        QVERIFY(!writeReportPdf(QStringLiteral("/proc/no-such-folder/r.pdf"), *reportDefinition(u"ActivityReport"),
                                w.reportData(), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/no-such-folder/r.pdf")));
    }

    void searchReadsEachMonthOfTheRangeAndNothingForABadRange() {
        cv::client::test::ScriptedServer scripted;
        scripted.useFromClient(u"ADMIN", u"Demo2025");
        // Every request gets this error. It ends up as the "no activity" box rather than as an
        // error box.
        scripted.setHandler([](const cv::client::test::ScriptedServer::Request &) {
            return cv::client::test::ScriptedServer::Reply{"ERR,\"055\",\"Log read beyond end of file\""};
        });
        TActivityLog w;
        w.dtpStart->setDate(QDate(2026, 2, 10));
        w.dtpEnd->setDate(QDate(2026, 2, 9));
        // A bad range is refused before any request is sent.
        w.btnSearchClick();
        QCOMPARE(boxes_, QStringList{QStringLiteral("The start date must be before the end date.")});
        QCOMPARE(scripted.requests().size(), size_t(0));
        boxes_.clear();
        w.dtpStart->setDate(QDate(2025, 11, 15));
        w.dtpEnd->setDate(QDate(2026, 2, 10));
        w.btnSearchClick();
        // One LFR per month of the range, in month order, each with the "YYYYMM" month and "1".
        std::vector<std::string> expected;
        for (const char *month : {"202511", "202512", "202601", "202602"})
            expected.push_back(std::string("LFR,\"") + month + "\",\"1\"");
        QCOMPARE(scripted.texts(), expected);
        QCOMPARE(boxes_, QStringList{QStringLiteral("No activity exists within the selected date range.")});
    }

    void aboutShowsTheVersionLines() {
        TAbout about;
        about.FormShow();
        QStringList lines = about.reVersionInfo->toPlainText().split('\n');
        // On a standalone installation the values are fixed, and only the start of the
        // table-release line is checked.
        QCOMPARE(lines.value(0), QStringLiteral("Corvanta Version Number: v22110.2335 [Standalone]"));
        QCOMPARE(lines.value(1), QStringLiteral("Corvanta Client: Build 21193.1351"));
        QVERIFY(lines.value(2).startsWith(QStringLiteral("Product Code Table Release: ")));
        QVERIFY(!about.Image1->pixmap().isNull());
    }

    void aboutOnAClientInstallationFromTheExactReply() {
        cv::client::test::ScriptedServer scripted;
        scripted.useFromClient(u"ADMIN", u"Demo2025");
        // The reply as the request layer passes it on: its last CR LF trimmed.
        scripted.script({"Corvanta Print Server: Version 22110.2335[Build 7]\r\nPrint Server Build: 7\r\n"
                         "Table Engine: 3\r\nProduct Code Table Release: 20240115103000123",
                         "garbage without lines"});
        gServerType = u"Client";
        TAbout about;
        about.FormShow();
        // Only one VER request is sent before the check. The second FormShow uses the second
        // scripted reply.
        QCOMPARE(scripted.texts(), std::vector<std::string>{"VER"});
        // The version is cut before its "[Build …]" part and prefixed with "v", and the release is
        // taken from the reply's last line.
        QCOMPARE(about.reVersionInfo->toPlainText(),
                 QStringLiteral("Corvanta Version Number: Print Server v22110.2335 [Client]\n"
                                "Corvanta Client: Build 21193.1351\n"
                                "Product Code Table Release: 20240115103000123"));
        // A malformed reply: empty values, no box.
        about.FormShow();
        QCOMPARE(about.reVersionInfo->toPlainText(),
                 QStringLiteral("Corvanta Version Number: Print Server v [Client]\n"
                                "Corvanta Client: Build 21193.1351\n"
                                "Product Code Table Release: "));
        QVERIFY(boxes_.isEmpty());
    }

    // A JPEG cut to its first third is refused and leaves no picture. The whole one loads at
    // 600×166.
    void aboutWithADamagedPictureShowsNone() {
        TAbout about;
        auto whole = aboutPictureJpeg();
        QVERIFY(!about.showPicture(whole.first(whole.size() / 3)));
        QVERIFY(about.Image1->pixmap().isNull());
        QVERIFY(about.showPicture(whole));
        QCOMPARE(about.Image1->pixmap().size(), QSize(600, 166));
    }
};

QTEST_MAIN(LogWindowsTest)
#include "log_windows_qt.moc"
