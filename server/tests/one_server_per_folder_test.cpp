// One data folder, one print server.  A second cvprintserver started on a
// folder another one serves ends at once, naming the one that holds it,
// before it touches anything: the side table and the temporary files that
// the first one's table copy may be writing stay, and the first goes on
// serving.  The lock dies with its holder: a server killed outright leaves
// its lock file behind, and the next start on the folder takes it (and,
// the folder now its own, clears what the unfinished copy left).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <fstream>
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

constexpr const char *kTemplatePassword = "Tmpl4site7";

// The file's content, "" when it cannot be read.
std::string slurp(const std::string &path) {
    std::string text;
    return cv::readFile(path, &text) ? text : std::string();
}

class OneServerPerFolder : public ::testing::Test {
protected:
    void SetUp() override {
        cv::server::DataFolderOptions options;
        options.conf["TemplatePassword"] = kTemplatePassword;
        std::string error;
        ASSERT_TRUE(cv::server::writeDataFolder(dir_, options, &error)) << error;
    }

    // cvprintserver on the folder at port, its standard error into errFile.
    cv::test::Program start(int port, const std::string &errFile) {
        return cv::test::Program(cv::test::startProgram(
            {CV_PRINTSERVER, "--data", dir_, "--port", std::to_string(port), "--bind", "127.0.0.1"},
            {"CORVANTA_INSTALLATION=" + logs_.path() + "/no-installation.ini"}, logs_.path() + "/" + errFile));
    }

    // The server at port answers a log-in, which reads the folder's users.
    static bool serves(int port) {
        cv::test::WireClient c;
        return c.connect(port) &&
               c.request(cv::server::kTemplateAdmin,
                         cv::test::logInRequest(cv::server::kTemplateAdmin, kTemplatePassword)) == "ACK";
    }

    cv::testing::TempDir root_, logs_;
    const std::string dir_ = root_.path();
    const std::string data_ = dir_ + "/Data/";
};

TEST_F(OneServerPerFolder, ASecondServerOnTheFolderChangesNothingAndEnds) {
    const cv::test::PortReservation firstReserved, secondReserved, nextReserved;
    const int firstPort = firstReserved.port();
    cv::test::Program first = start(firstPort, "first.err");
    ASSERT_TRUE(cv::test::waitUntil([&] { return cv::test::tcpListening(firstPort); }))
        << slurp(logs_.path() + "/first.err");
    ASSERT_TRUE(serves(firstPort));

    // What a table copy of the first server has under way.
    const std::vector<std::string> copying = {"_SyncCopy.tbl", "_SyncCopy.def",       "_SyncCopy.i00",
                                              "_SyncCopy.chg", "_SyncCopy.dte",       "Verification.tbl.new~",
                                              "_SyncCopy.rpl.new~"};
    for (const std::string &name : copying) std::ofstream(data_ + name) << "copy under way";

    // Another port, so that only the folder stands in its way.
    const int secondPort = secondReserved.port();
    cv::test::Program second = start(secondPort, "second.err");
    EXPECT_EQ(cv::test::exitStatus(second.release()), 1);
    EXPECT_EQ(slurp(logs_.path() + "/second.err"),
              "cvprintserver: the data folder " + dir_ + " is in use by cvprintserver (process " +
                  std::to_string(first.pid()) + "), which holds " + dir_ +
                  "/Config/cvprintserver.lck; this server does not start\n");
    for (const std::string &name : copying) EXPECT_EQ(slurp(data_ + name), "copy under way") << name;
    EXPECT_FALSE(cv::test::tcpListening(secondPort));
    EXPECT_TRUE(serves(firstPort));

    // Killed outright: its lock file stays, its lock does not.
    kill(first.pid(), SIGKILL);
    waitpid(first.release(), nullptr, 0);
    ASSERT_TRUE(cv::fileExists(dir_ + "/Config/cvprintserver.lck"));
    const int nextPort = nextReserved.port();
    cv::test::Program next = start(nextPort, "next.err");
    EXPECT_TRUE(cv::test::waitUntil([&] { return cv::test::tcpListening(nextPort); }))
        << slurp(logs_.path() + "/next.err");
    EXPECT_TRUE(serves(nextPort));
    for (const std::string &name : copying) EXPECT_FALSE(cv::fileExists(data_ + name)) << name;
    kill(next.pid(), SIGTERM);
    EXPECT_EQ(cv::test::exitStatus(next.release()), 0);
}

}  // namespace
