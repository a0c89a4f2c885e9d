// The demo data tool's folder: run the tool, open the library on what it
// made, and read the tables the client reads at log-in through the server.
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>

#include "client/link/list_requests.h"
#include "client/link/requests.h"
#include "common/prot_ini.h"
#include "library/storage/log_files.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "cv_tables.h"
#include "platform/server_conf.h"
#include "testsupport/print_server_fixture.h"

using namespace cv::server;
using namespace cv::server::testing;
using cv::client::TStringArray2D;

namespace {

std::string gDemo;

bool runTool(const std::string &dir, const std::string &more = "") {
    std::string cmd =
        std::string(CV_BINARY_DIR) + "/tools/demodata/cv_make_demo_data " + more + " " + dir + " > /dev/null";
    return std::system(cmd.c_str()) == 0;
}

class DemoEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        char tmpl[] = "/tmp/cvserver_demo_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        gDemo = tmpl;
        // Twice: a second run keeps what the first made.
        ASSERT_TRUE(runTool(gDemo));
        ASSERT_TRUE(runTool(gDemo));
        ASSERT_EQ(CVOpen(gDemo.c_str(), 1, 0), 0);
        LibraryEnvironment::dir = gDemo;
    }
    void TearDown() override {
        {
            LibraryLock lock(libraryMutex());
            CVClose();
        }
        std::error_code ec;
        std::filesystem::remove_all(gDemo, ec);
    }
};
// The client's requests go to the server on port as the demo's ADMIN.
bool logInAsAdmin(int port) {
    cv::client::gRemoteIP = u"127.000.000.001";
    cv::client::gRemotePort = u16(std::to_string(port));
    cv::client::gUserID = u"ADMIN";
    cv::client::gUserPassword = u"Demo2025";
    return cv::client::LogInUser(u"ADMIN", u"Demo2025")[0] == u"ACK";
}

::testing::Environment *const kDemo = ::testing::AddGlobalTestEnvironment(new DemoEnvironment);

TEST(DemoData, StatementsComeFromTheCreatedTables) {
    LibraryLock lock(libraryMutex());
    for (const char *t : {"AnTable", "NCodes", "DS12TestText", "QnTable", "SnTable", "SSTable"}) {
        std::vector<char> def(4097, 0);
        EXPECT_EQ(CVTableDefinition(t, def.data()), 0) << t;
    }
    // The statement tables hold the built-in statements and rules, which the
    // demo products' caution codes use.
    EXPECT_STREQ(CVGetSnText("S1"), "CAUTION: FOR MANUFACTURING USE ONLY");
    EXPECT_STREQ(CVGetSnText("S2"), "CAUTION: FOR USE IN MANUFACTURING NONINJECTABLE PRODUCTS ONLY");
    EXPECT_STREQ(CVGetSnText("S9"), "");
    char def[513] = "untouched", other[513] = "untouched";
    CVGetStmts(def, other, "A5", "Q1");
    EXPECT_EQ(std::string(def), CVGetSnText("S3"));
    EXPECT_EQ(std::string(other), CVGetSnText("S0"));
    CVGetStmts(def, other, "A4", "");
    EXPECT_STREQ(def, "CAUTION: FOR LABORATORY RESEARCH USE ONLY");
    EXPECT_STREQ(other, "");
}

// The demo's activity log is a history: every entry of the current month
// stands in the order of its moment, and none after the moment the folder
// was made (a report of today would otherwise list a print still to come).
TEST(DemoData, TheActivityLogEndsBeforeTheFolderWasMade) {
    const std::string fresh = gDemo + "-log";
    ASSERT_TRUE(runTool(fresh));
    const cv::LocalTime made = cv::localNow();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d|%02d:%02d:%02d", made.year, made.month, made.day, made.hour,
                  made.minute, made.second);
    const std::string folder = cv::resolvePath(fresh, "Log");
    char month[8];
    std::snprintf(month, sizeof month, "%04d%02d", made.year, made.month);
    uint32_t count = 0;
    ASSERT_EQ(cv::logCheck(folder, month, &count), 0);
    ASSERT_GE(count, 40u);
    std::string previous;
    for (uint32_t n = 1; n <= count; ++n) {
        cv::LogEntry e;
        ASSERT_EQ(cv::logRead(folder, month, n, &e), 0) << n;
        const std::string moment = e.date + "|" + e.time;
        EXPECT_LE(moment, std::string(stamp)) << "entry " << n << " of " << e.user;
        EXPECT_LE(previous, moment) << "entry " << n;
        previous = moment;
    }
    std::filesystem::remove_all(fresh);
}

// The server's settings hold the template password for their owner alone;
// the client settings, which every workstation reads, hold it only in a
// client installation's own folder, where the synchronisation needs it.
TEST(DemoData, TemplatePasswordOnlyWhereItIsNeeded) {
    const std::string clientSite = gDemo + "-client";
    ASSERT_TRUE(runTool(clientSite, "--port 5599 --central-site " + gDemo));
    const std::string password = cv::ServerConf::load(gDemo).text("TemplatePassword");
    ASSERT_EQ(password.size(), 10u);
    struct Case {
        std::string dir, clientValue;
    } cases[] = {{gDemo, ""}, {clientSite, password}};
    for (const Case &c : cases) {
        EXPECT_EQ(cv::ServerConf::load(c.dir).text("TemplatePassword"), password) << c.dir;
        EXPECT_EQ(std::filesystem::status(c.dir + "/Config/cvprintserver.conf").permissions() &
                      std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << c.dir;
        cv::TProtIniFile client(c.dir + "/Config/CVClient.ini");
        EXPECT_EQ(client.ReadString(kIniSection, "TemplatePassword", ""), c.clientValue) << c.dir;
    }
    std::filesystem::remove_all(clientSite);
}

TEST_F(ServerTest, TheClientReadsTheSessionTables) {
    ASSERT_TRUE(logInAsAdmin(port));
    auto rows = [](const char16_t *table, const char16_t *key, const char16_t *start) {
        return cv::client::GetTableRows(table, {key}, {start}, {0});
    };
    TStringArray2D sn = rows(u"SnTable", u"SnCode", u"00");
    ASSERT_EQ(sn.size(), 6u);
    EXPECT_EQ(sn[1], (cv::client::TStringArray{u"S1", u"CAUTION: FOR MANUFACTURING USE ONLY"}));
    EXPECT_EQ(rows(u"QnTable", u"QnCode", u"00").size(), 2u);
    TStringArray2D ss = rows(u"SSTable", u"AnCode", u"00");
    ASSERT_EQ(ss.size(), 5u);
    EXPECT_EQ(ss[1], (cv::client::TStringArray{u"A3", u"S2", u"", u"Q1/S3", u""}));
    EXPECT_EQ(ss[3], (cv::client::TStringArray{u"A5", u"S2", u"S0", u"Q1/S3", u"Q2/S5"}));
    // Empty tables read as one row of two empty cells, not as an error.
    const TStringArray2D empty = {{u"", u""}};
    EXPECT_EQ(rows(u"AnTable", u"AnCode", u"00"), empty);
    // The demo's N-codes: one with a label text in "SpcTst", one without.
    EXPECT_EQ(rows(u"NCodes", u"NCode", u""),
              (TStringArray2D{{u"N0001", u"CMV antibody tested", u""}, {u"N0012", u"Hemoglobin S tested", u""}}));
    // The demo's red-cell-antigen rows switch the default test text on.
    cv::client::TStringArray ds12 = cv::client::GetTableRow(u"DS12TestText", {u"DS12Order"}, {u"1"});
    ASSERT_EQ(ds12.size(), 18u);
    EXPECT_EQ(ds12[15], u"1");
    EXPECT_EQ(ds12[17], u"T");
}

// The demo's "DS12TestText" as the default-text builder needs it: 134 rows
// in key order, print orders 1 to 134 each once, every digit of positions 1
// to 16 in exactly one result list of each row (so each row gives exactly
// one fragment), one separator and print switch, a second line.
TEST_F(ServerTest, TheRedCellAntigenTextTableKeepsTheBuildersRules) {
    ASSERT_TRUE(logInAsAdmin(port));
    const TStringArray2D rows = cv::client::GetTableRows(u"DS12TestText", {u"DS12Order"}, {u"0"}, {15});
    ASSERT_EQ(rows.size(), 134u);
    std::set<int> orders;
    int secondLine = 0, pairs = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const cv::client::TStringArray &r = rows[i];
        ASSERT_EQ(r.size(), 18u);
        SCOPED_TRACE(cv::client::toWire(r[1]));
        EXPECT_EQ(r[15], u16(std::to_string(i + 1)));
        orders.insert(std::stoi(cv::client::toWire(r[14])));
        EXPECT_EQ(r[16], u";^");
        EXPECT_EQ(r[17], u"T");
        if (r[8] != u"T") ++secondLine;
        if (r[3] == u"17") {
            ++pairs;
            EXPECT_EQ(r[5].size(), 2u);
            continue;
        }
        const int position = std::stoi(cv::client::toWire(r[3]));
        EXPECT_TRUE(position >= 1 && position <= 16);
        for (char16_t digit = u'0'; digit <= u'9'; ++digit) {
            int lists = 0;
            for (int c = 4; c <= 7; ++c) lists += r[static_cast<size_t>(c)].find(digit) != std::u16string::npos;
            EXPECT_EQ(lists, 1) << char(digit);
        }
    }
    EXPECT_EQ(orders.size(), 134u);
    EXPECT_EQ(*orders.begin(), 1);
    EXPECT_EQ(*orders.rbegin(), 134);
    EXPECT_EQ(pairs, 100);
    EXPECT_GT(secondLine, 0);
}

}  // namespace

// A demo product is found by the attributes its label states: the storage
// and additive codes of its search key (category 2, modifier 2,
// anticoagulant 2, additive 1, storage 2, ...) agree with the storage line
// of its additional information and with its additive solution.
TEST_F(ServerTest, EveryDemoProductsSearchKeyAgreesWithItsLabelText) {
    ASSERT_TRUE(logInAsAdmin(port));
    constexpr size_t kSearchKey = 1, kAdditive = 5, kAddAttributes = 8;
    struct Storage {
        std::u16string code, line;
    };
    const Storage storages[] = {{u"RF", u"Store at 1 to 6 C"},
                                {u"RT", u"Store at 20 to 24 C"},
                                {u"FZ", u"Store at -18 C or colder"}};
    const std::map<std::u16string, std::u16string> additives = {{u"A", u"AS-1"}, {u"B", u"AS-3"},
                                                                {u"C", u"AS-5"}, {u"N", u""}};
    const TStringArray2D codes = cv::client::GetAltPCodeList();
    ASSERT_GE(codes.size(), 10u);
    const TStringArray2D products = cv::client::GetProductInfoList(codes);
    ASSERT_EQ(products.size(), codes.size());
    for (const cv::client::TStringArray &p : products) {
        ASSERT_GT(p.size(), kAddAttributes);
        const std::string code = bytes(p[0]);
        std::u16string key = p[kSearchKey];
        for (char16_t &c : key) c = static_cast<char16_t>(std::toupper(c));
        ASSERT_EQ(key.size(), 12u) << code;
        const std::u16string storage = key.substr(7, 2), additive = key.substr(6, 1);
        const auto stated = std::find_if(std::begin(storages), std::end(storages), [&](const Storage &s) {
            return p[kAddAttributes].find(s.line) != std::u16string::npos;
        });
        ASSERT_NE(stated, std::end(storages)) << code << " states no storage";
        EXPECT_EQ(storage, stated->code) << code;
        ASSERT_TRUE(additives.count(additive)) << code;
        EXPECT_EQ(additives.at(additive), p[kAdditive]) << code;
    }
}

// Every label the client prints finds one demo printer, named for the stock
// its printer is loaded with, so that the operator sees which labels it
// takes: the labels of one stock share it, the Date & Time label the ABO/Rh
// label's, the unit ID sets the Codabar donation ID sets'.
TEST_F(ServerTest, EachDemoPrinterIsNamedForItsStock) {
    ASSERT_TRUE(logInAsAdmin(port));
    const TStringArray2D ports = cv::client::GetPortList();
    const struct {
        const char *label;  // a label type of the main window, or a dialog's caption
        std::u16string form, printer;
    } cases[] = {
        {"ABO-Rh", u"2", u"Demo Zebra, ABO/Rh, date, product stock"},
        {"Date & Time", u"2", u"Demo Zebra, ABO/Rh, date, product stock"},
        {"Product", u"2", u"Demo Zebra, ABO/Rh, date, product stock"},
        {"Instruction", u"2", u"Demo Zebra, ABO/Rh, date, product stock"},
        {"Facility", u"1", u"Demo Zebra, facility stock"},
        {"Facility / Product", u"3", u"Demo Zebra, facility and product stock"},
        {"ABO-Rh / Date & Time", u"5", u"Demo Zebra, ABO/Rh or product with date"},
        {"Product / Date & Time", u"5", u"Demo Zebra, ABO/Rh or product with date"},
        {"Full Face", u"6", u"Demo Zebra, full-face stock"},
        {"Unit ID Set", u"8", u"Demo Zebra, donation ID set stock"},
        {"Codabar Donation ID", u"8", u"Demo Zebra, donation ID set stock"},
        {"Codabar ABO-Rh Label", u"9", u"Demo Zebra, Codabar ABO/Rh"},
        {"Codabar Product Label Information", u"10", u"Demo Zebra, Codabar product"},
        {"Codabar Expiration Date and Time", u"11", u"Demo Zebra, Codabar expiration"},
    };
    for (const auto &c : cases) {
        std::vector<std::u16string> offered;
        for (const auto &row : ports)
            if (row.size() > 6 && row[6] == c.form) offered.push_back(row[2]);
        EXPECT_EQ(offered, std::vector<std::u16string>{c.printer}) << c.label;
    }
}
