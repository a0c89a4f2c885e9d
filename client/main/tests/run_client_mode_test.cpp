// scripts/run on a "Client" installation, end to end, with cvsync logging
// the operator in where the window would: a central print server on a
// demo folder of its own and this machine's server on another, and after
// the log-in this machine's folder holds what the central site changed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "client/link/list_requests.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "platform/paths.h"
#include "testsupport/demo_site.h"
#include "testsupport/test_dirs.h"

namespace cv::client {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path &path) {
    std::string text;
    return cv::readFile(path.string(), &text) ? text : std::string("(unreadable)");
}

const TStringArray *findRow(const TStringArray2D &rows, size_t column, std::u16string_view value) {
    for (const auto &row : rows)
        if (row.size() > column && row[column] == value) return &row;
    return nullptr;
}

TEST(RunClientMode, TheLocalServerHoldsTheCentralChangesAfterTheLogIn) {
    const cv::testing::TempDir temp;  // its own: made by mkdtemp
    const fs::path dir = temp.path();
    const test::PortReservation localReserved, centralReserved, printerReserved;
    const int localPort = localReserved.port(), centralPort = centralReserved.port(),
              printerPort = printerReserved.port();
    const fs::path local = dir / "site", log = dir / "run.log";
    const std::string cmd = std::string("echo Demo2025 | env CV_BUILD=" CV_BINARY_DIR " CV_RUN_SKIP_BUILD=1") +
                            " CORVANTA_DEMO_SERVER_TYPE=Client CV_SERVER_PORT=" + std::to_string(localPort) +
                            " CV_CENTRAL_PORT=" + std::to_string(centralPort) +
                            " CV_PRINTER_PORT=" + std::to_string(printerPort) +
                            " CV_RUN_CLIENT='./cvsync CLERK' timeout 120 bash " CV_SOURCE_DIR "/scripts/run " +
                            local.string() + " > " + log.string() + " 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << readAll(log);
    const std::string output = readAll(log);
    EXPECT_NE(output.find("Synchronizing: Facility.tbl"), std::string::npos) << output;
    EXPECT_NE(output.find("Synchronizing the WB1.fmt file."), std::string::npos) << output;
    EXPECT_TRUE(fs::exists(dir / "site-central" / "Format" / "WB1.fmt"));
    EXPECT_EQ(readAll(local / "Format" / "WB1.fmt"), readAll(dir / "site-central" / "Format" / "WB1.fmt"));

    // This machine's server, started again on its folder, answers with the
    // central site's data, and knows the password of the operator who
    // logged in at the central server from here.
    test::DemoSite site;
    site.dir = local.string();
    site.serverPort = localPort;
    site.writeInstallation("Client");
    ASSERT_TRUE(site.run(false));
    ASSERT_TRUE(site.logIn(u"CLERK"));
    const TStringArray2D facilities =
        GetTableRows(u"Facility", {u"CollFacWrldCode"}, {u""}, {0});
    const TStringArray *central = findRow(facilities, 0, u"W0099");
    ASSERT_TRUE(central);
    EXPECT_EQ((*central)[1], u"Central Blood Bank");
    const TStringArray2D users = GetUserList();
    const TStringArray *clerk = findRow(users, 1, u"CLERK");
    ASSERT_TRUE(clerk);
    EXPECT_EQ((*clerk)[3], u"Central");
    EXPECT_EQ(LogInUser(u"CUSTOM1", test::kDemoPassword), (TStringArray{std::u16string(kError), u"ERR(703) Log in failed"}));
    // An operator who never logged in here is told how to.
    EXPECT_EQ(LogInUser(u"FULLFACE", test::kDemoPassword),
              (TStringArray{std::u16string(kError), u"ERR(708) No password here yet: log in once while the central server is up"}));
    site.stop();
}

}  // namespace
}  // namespace cv::client
