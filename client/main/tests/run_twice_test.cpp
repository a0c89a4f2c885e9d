// The README's first command runs again on what it made: scripts/run of
// each demo kind, on programs already built, three times on its own folder,
// the third time with other ports.  Each run's servers listen where the
// installation file it wrote sends the clients (ServerPort, and RemotePort
// of a "Client" demo), the demo folder's own Port agreeing with it, and a
// "Client" demo's operator is synchronised from the central server each
// time: the central users reach this machine's server at the first run,
// and a later run, which changes nothing of a demo folder but its ports,
// finds them there.  What stands in for the window greets each server the
// installation file names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/installation.h"
#include "platform/paths.h"
#include "platform/server_conf.h"
#include "testsupport/loopback.h"
#include "testsupport/test_dirs.h"

namespace {

std::string readAll(const std::string &path) {
    std::string text;
    return cv::readFile(path, &text) ? text : std::string("(unreadable)");
}

// In place of the window: the greeting of each server the installation file
// names, with the key that named it; on a "Client" demo the operator's
// synchronisation after a log-in at the central server.
constexpr const char *kStandIn =
    "for key in ServerPort RemotePort; do"
    "  port=$(sed -n \"s/^$key=//p\" \"$CORVANTA_INSTALLATION\");"
    "  [ -n \"$port\" ] || continue;"
    "  exec 3<>\"/dev/tcp/127.0.0.1/$port\" && head -c 31 <&3 && echo \" at $key $port\"; exec 3<&-;"
    " done;"
    " if grep -q '^ServerType=Client$' \"$CORVANTA_INSTALLATION\"; then echo Demo2025 | ./cvsync CLERK; fi";

class RunTwice : public ::testing::TestWithParam<const char *> {};

TEST_P(RunTwice, EachRunOnItsOwnFolderReachesItsServersWhereTheInstallationSays) {
    const std::string kind = GetParam();
    const cv::testing::TempDir dir;
    const std::string site = dir.path() + "/site", log = dir.path() + "/run.log";
    const cv::test::PortReservation first[3], other[3];
    struct Run {
        const char *what;
        const cv::test::PortReservation *ports;  // this machine's server, the central one, the printer
        bool usersCopied;                         // on a "Client" demo
    } const runs[] = {
        {"the first run", first, true}, {"again", first, false}, {"again, with other ports", other, false}};
    for (const Run &run : runs) {
        SCOPED_TRACE(run.what);
        const std::string local = std::to_string(run.ports[0].port()), central = std::to_string(run.ports[1].port());
        const std::string cmd = std::string("env CV_BUILD=" CV_BINARY_DIR " CV_RUN_SKIP_BUILD=1") +
                                " CORVANTA_DEMO_SERVER_TYPE=" + kind + " CV_SERVER_PORT=" + local +
                                " CV_CENTRAL_PORT=" + central +
                                " CV_PRINTER_PORT=" + std::to_string(run.ports[2].port()) + " CV_RUN_CLIENT='" +
                                kStandIn + "' timeout 240 bash " CV_SOURCE_DIR "/scripts/run " + site + " > " + log +
                                " 2>&1 < /dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << readAll(log);
        const std::string output = readAll(log);
        EXPECT_NE(output.find("Corvanta Print Server ready 1.0 at ServerPort " + local), std::string::npos)
            << output;
        const auto installation = cv::readInstallation(site + "/installation.ini");
        ASSERT_TRUE(installation.has_value());
        EXPECT_EQ(installation->value("ServerType"), kind);
        EXPECT_EQ(installation->value("ServerPort"), local);
        EXPECT_EQ(cv::ServerConf::load(site).text("Port"), local);
        if (kind == "Client") {
            EXPECT_NE(output.find("Corvanta Print Server ready 1.0 at RemotePort " + central), std::string::npos)
                << output;
            EXPECT_EQ(cv::ServerConf::load(site + "-central").text("Port"), central);
            EXPECT_EQ(cv::readInstallation(site + "-central/installation.ini")->value("ServerPort"), central);
            // cvsync's exit status is the run's: 0, no error box.
            EXPECT_NE(output.find("Checking the Format files for updates."), std::string::npos) << output;
            EXPECT_EQ(output.find("Synchronizing the user data file.") != std::string::npos, run.usersCopied)
                << output;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryDemoKind, RunTwice, ::testing::Values("Standalone", "Nonproduction", "Client"));

}  // namespace
