// The demo data tool's folder: run the tool, open the library on what it
// made, and read the tables the client reads at log-in through the server.
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "client/link/list_requests.h"
#include "client/link/requests.h"
#include "cv_tables.h"
#include "testsupport/print_server_fixture.h"

using namespace cv::server;
using namespace cv::server::testing;
using cv::client::TStringArray2D;

namespace {

std::string gDemo;

bool runTool(const std::string &dir) {
    std::string cmd = std::string(CV_BINARY_DIR) + "/tools/demodata/cv_make_demo_data " + dir + " > /dev/null";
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
::testing::Environment *const kDemo = ::testing::AddGlobalTestEnvironment(new DemoEnvironment);

TEST(DemoData, StatementsComeFromTheCreatedTables) {
    LibraryLock lock(libraryMutex());
    for (const char *t : {"AnTable", "NCodes", "DS12TestText", "QnTable", "SnTable", "SSTable"}) {
        std::vector<char> def(4097, 0);
        EXPECT_EQ(CVTableDefinition(t, def.data()), 0) << t;
    }
    // The statement tables hold the built-in statements, except that the
    // demo products' caution code "01" brings its own question and two
    // statements in place of Q1, S1 and S3; the library answers from them.
    EXPECT_STREQ(CVGetSnText("S1"), "Default stmt");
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

TEST_F(ServerTest, TheClientReadsTheSessionTables) {
    cv::client::gRemoteIP = u"127.000.000.001";
    cv::client::gRemotePort = u16(std::to_string(port));
    cv::client::gUserID = u"ADMIN";
    cv::client::gUserPassword = u"Demo2025";
    ASSERT_EQ(cv::client::LogInUser(u"ADMIN", u"Demo2025")[0], u"ACK");
    auto rows = [](const char16_t *table, const char16_t *key, const char16_t *start) {
        return cv::client::GetTableRows(table, {key}, {start}, {0});
    };
    TStringArray2D sn = rows(u"SnTable", u"SnCode", u"00");
    ASSERT_EQ(sn.size(), 6u);
    EXPECT_EQ(sn[1], (cv::client::TStringArray{u"S1", u"Default stmt"}));
    EXPECT_EQ(rows(u"QnTable", u"QnCode", u"00").size(), 2u);
    TStringArray2D ss = rows(u"SSTable", u"AnCode", u"00");
    ASSERT_EQ(ss.size(), 6u);
    EXPECT_EQ(ss[0], (cv::client::TStringArray{u"01", u"S1", u"", u"Q1/S3", u""}));
    EXPECT_EQ(ss[4], (cv::client::TStringArray{u"A5", u"S2", u"S0", u"Q1/S3", u"Q2/S5"}));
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

}  // namespace
