// The demo-data maker changes a folder's tables: on a folder a print
// server holds it changes nothing and says who holds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "server/data_folder.h"
#include "server/rights.h"
#include "testsupport/loopback.h"
#include "testsupport/programs.h"
#include "testsupport/test_dirs.h"
#include "testsupport/wait.h"
#include "testsupport/wire_client.h"

namespace {

// The same password is written into the folder's configuration and used for the log-in that proves
// the server still serves.
constexpr const char *kTemplatePassword = "Tmpl4site7";

// Returns an empty string for an unreadable file, so failure messages still print.
std::string slurp(const std::string &path) {
    std::string text;
    return cv::readFile(path, &text) ? text : std::string();
}

// Starts a real print server on a fresh folder, then runs the demo-data maker on it. The maker
// must exit with 1, name the server's pid and lock file, leave every table byte for byte as it
// was, and the server must still accept a log-in.
TEST(DemoDataMaker, LeavesAFolderAPrintServerHoldsAlone) {
    cv::testing::TempDir root, logs;
    const std::string dir = root.path(), data = dir + "/Data/";
    cv::server::DataFolderOptions options;
    options.conf["TemplatePassword"] = kTemplatePassword;
    std::string error;
    ASSERT_TRUE(cv::server::writeDataFolder(dir, options, &error)) << error;
    const cv::test::PortReservation reserved;
    const int port = reserved.port();
    cv::test::Program server(cv::test::startProgram(
        {CV_PRINTSERVER, "--data", dir, "--port", std::to_string(port), "--bind", "127.0.0.1"},
        {"CORVANTA_INSTALLATION=" + logs.path() + "/no-installation.ini"}, logs.path() + "/server.err"));
    ASSERT_TRUE(cv::test::waitUntil([&] { return cv::test::tcpListening(port); }))
        << slurp(logs.path() + "/server.err");
    // Snapshot of every file in Data as its name followed by its content, sorted so directory
    // order does not matter.
    auto tables = [&] {
        std::vector<std::string> out;
        for (const auto &e : std::filesystem::directory_iterator(data))
            out.push_back(e.path().filename().string() + " " + slurp(e.path().string()));
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::vector<std::string> before = tables();
    const std::string err = logs.path() + "/maker.err";
    EXPECT_EQ(cv::test::exitStatus(cv::test::startProgram({CV_MAKE_DEMO_DATA, dir}, {}, err)), 1);
    EXPECT_EQ(slurp(err), "cv_make_demo_data: the data folder " + dir + " is in use by cvprintserver (process " +
                              std::to_string(server.pid()) + "), which holds " + dir +
                              "/Config/cvprintserver.lck; nothing was changed\n");
    // Any table the maker touched would change the snapshot.
    EXPECT_EQ(tables(), before);
    cv::test::WireClient c;
    ASSERT_TRUE(c.connect(port));
    EXPECT_EQ(c.request(cv::server::kTemplateAdmin,
                        cv::test::logInRequest(cv::server::kTemplateAdmin, kTemplatePassword)),
              "ACK")
        << "the server serves on";
}

}  // namespace
