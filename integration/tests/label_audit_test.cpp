// A label that may have printed is in the label audit: the print server
// answers a label its printer took and never confirmed "may have printed",
// keeps it in the activity log, and the client's label audit, read through
// the server's log verbs, lists and reports it as such beside the labels
// that printed.
#include <algorithm>
#include <ctime>
#include <map>

#include "client/admin/core/log_reports.h"
#include "client/admin/core/report_layout.h"
#include "client/link/list_requests.h"
#include "client/link/print_requests.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "testsupport/lpd_queue.h"
#include "testsupport/print_server_fixture.h"

using namespace cv::server;
using namespace cv::server::testing;
using cv::test::LoopbackQueue;
using Drop = cv::test::QueueBehaviour::DataDrop;

namespace {

::testing::Environment *const kPrinter = ::testing::AddGlobalTestEnvironment(new JammedPrinterEnvironment);
::testing::Environment *const kLibrary = ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

std::string narrow(std::u16string_view s) { return std::string(s.begin(), s.end()); }

// One O Pos label of a volunteer donation on `port`.
cv::client::PrintABORhStruct aboLabelOn(const std::u16string &port) {
    cv::client::PrintABORhStruct abo;
    abo.PortNmbr = port;
    abo.BloodTypeCode = u"2";
    abo.DonCode = u"V";
    abo.KellTestCode = abo.AntiCcCode = abo.AntiEeCode = abo.MiltTestCode = u"0";
    abo.NmbrOfLbls = u"1";
    return abo;
}

// Every character half the font size wide.
class FixedMetrics : public cv::client::TextMetrics {
public:
    double width(std::u16string_view text, const cv::client::ReportFont &f) const override {
        return static_cast<double>(text.size()) * f.size / 2;
    }
    double lineHeight(const cv::client::ReportFont &f) const override { return f.size + 2; }
};

// The lines of a report's column, top to bottom over its pages, each cell's
// wrapped lines joined again.
std::vector<std::string> columnOf(const std::vector<cv::client::ReportPage> &pages, const std::u16string &caption) {
    std::vector<std::string> out;
    for (const auto &page : pages) {
        auto head = std::find_if(page.texts.begin(), page.texts.end(),
                                 [&](const cv::client::ReportText &t) { return t.text == caption; });
        if (head == page.texts.end()) continue;
        std::map<double, std::string> lines;
        for (const auto &t : page.texts)
            if (t.x == head->x && t.y > head->y) lines[t.y] = narrow(t.text);
        for (const auto &[y, text] : lines) out.push_back(text);
    }
    return out;
}

class LabelAuditTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        cv::client::gRemoteIP = u"127.000.000.001";
        cv::client::gRemotePort = u16(std::to_string(port));
        cv::client::gUserID = u16(kAdmin);
        cv::client::gUserPassword = u16(kAdminPassword);
        ASSERT_EQ(cv::client::LogInUser(u16(kAdmin), u16(kAdminPassword))[0], u"ACK");
    }
};

TEST_F(LabelAuditTest, ALabelThatMayHavePrintedIsAuditedAsSuch) {
    // Port 2: a printer that takes the whole label, then resets the
    // connection instead of confirming it; port 3: one that confirms it.
    LoopbackQueue dropping({.address = "127.0.0.6",
                            .port = gJammedPrinter->port,
                            .dropInData = Drop{.where = Drop::kAfterZeroByte, .reset = true}});
    LoopbackQueue healthy({.address = "127.0.0.7", .port = gJammedPrinter->port});
    ASSERT_EQ(ask(kAdmin, "SPT,\"2\",\"127.0.0.6\",\"dropping\",\"3\",\"9600\",\"0\",\"2\""), "ACK");
    ASSERT_EQ(ask(kAdmin, "SPT,\"3\",\"127.0.0.7\",\"healthy\",\"3\",\"9600\",\"0\",\"2\""), "ACK");
    EXPECT_TRUE(cv::client::mayHavePrinted(cv::client::SendPrintABORh(aboLabelOn(u"2"))));
    EXPECT_EQ(cv::client::SendPrintABORh(aboLabelOn(u"3")), u"ACK");
    EXPECT_EQ(dropping.jobs.load(), 1);
    EXPECT_EQ(healthy.jobs.load(), 1);

    // The label audit of today's ABO/Rh labels, as its window searches.
    std::time_t now = std::time(nullptr);
    const std::tm *local = std::localtime(&now);
    const cv::client::Day today{local->tm_year + 1900, local->tm_mon + 1, local->tm_mday};
    const auto found = cv::client::searchLogs({today, today, u"009"}, [](const cv::client::TStringArray2D &months) {
        return cv::client::ReadServerLogs(months);
    });
    ASSERT_EQ(found.outcome, cv::client::LogSearchResult::Outcome::kFound) << narrow(found.message);
    // Each with its fields as every print's, the port last.
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto &row : found.rows) rows.emplace_back(narrow(row[5]), narrow(row[4]));
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::string>>{
                        {"Print ABO-Rh (may have printed)", "2, V, 0, 0, 0, 0, 1, 2"},
                        {"Print ABO-Rh", "2, V, 0, 0, 0, 0, 1, 3"}}));

    // Its report, as the report layer lays it out.
    const auto pages = cv::client::layOutReport(*cv::client::reportDefinition(u"AuditReportNoKey"),
                                                cv::client::logReportData(true, found.rows, found.keyUsed, u"today",
                                                                          u"today"),
                                                FixedMetrics());
    EXPECT_EQ(columnOf(pages, u"Activity"), (std::vector<std::string>{"Print ABO-Rh (may have printed)", "Print ABO-Rh"}));
}

}  // namespace
