// Two operators of a "Client" workstation, set up as the README says: both
// in the data folder's group, which writes "Config/CVClient.ini" and
// "Config/CVPrintServer.ini".  One points the central server's address
// and this machine's server's port there at a listener of its own; the
// other logs in and synchronises (cvsync, and the client's own log-in
// path): every log-in goes where the installation file says, the first
// operator's listener gets no connection and no byte, and the second is
// told which values were not used.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "client/link/dialogs/uConnectionSettings.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "client/model/startup.h"
#include "common/prot_ini.h"
#include "platform/cp1252.h"
#include "platform/paths.h"
#include "testsupport/accounts.h"
#include "testsupport/demo_site.h"
#include "testsupport/loopback.h"
#include "testsupport/programs.h"
#include "testsupport/test_dirs.h"
#include "testsupport/wait.h"

namespace cv::client {
namespace {

std::string bytesOf(const std::string &path) {
    std::string text;
    return readFile(path, &text) ? text : std::string();
}

class LogInAddress : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(central_.make("addrc", "--central"));
        ASSERT_TRUE(central_.run(false));
        local_.serverType = "Client";
        ASSERT_TRUE(local_.make("addrl", "--central-site " + central_.dir));
        ASSERT_TRUE(test::giveFolder(local_.dir, test::kServerAccount, "daemon"));
        // The README's set-up of a "Client" workstation.
        const std::string d = local_.dir;
        for (const char *folder : {"", "/Config"}) ASSERT_EQ(chmod((d + folder).c_str(), 02750), 0) << folder;
        ASSERT_EQ(chmod((d + "/Format").c_str(), 02770), 0);
        for (const char *folder : {"/Data", "/Log", "/Quenmar"})
            if (std::filesystem::exists(d + folder)) {
                ASSERT_EQ(chmod((d + folder).c_str(), 0700), 0) << folder;
            }
        // The installation file is root's, as installing writes it.
        ASSERT_EQ(chown(local_.installationFile().c_str(), 0, 0), 0);
        ASSERT_EQ(chmod(local_.installationFile().c_str(), 0644), 0);
        ASSERT_EQ(chmod(logs_.path().c_str(), 0777), 0);
    }

    test::Program startServer() {
        return test::Program(test::startProgramAs(
            test::kServerAccount,
            {CV_BINARY_DIR "/server/cvprintserver", "--data", local_.dir, "--port", std::to_string(local_.serverPort)},
            {"CORVANTA_INSTALLATION=" + local_.installationFile()}, logs_.path() + "/server.err"));
    }

    // The first operator's listener on loopback: socat, as that operator,
    // keeping whatever arrives; it tells each connection it accepts.
    test::Program listenAsFirstOperator() {
        test::Program listener(test::startProgramAs(
            test::kOperatorAccount,
            {"/usr/bin/socat", "-d", "-d", "-u", "TCP-LISTEN:" + std::to_string(trap_.port()) + ",bind=127.0.0.1,reuseaddr,fork",
             "OPEN:" + received() + ",creat,append"},
            {}, listenerLog()));
        EXPECT_TRUE(test::waitUntil([&] { return bytesOf(listenerLog()).find("listening on") != std::string::npos; }))
            << bytesOf(listenerLog());
        return listener;
    }
    std::string received() const { return logs_.path() + "/received"; }
    std::string listenerLog() const { return logs_.path() + "/listener.log"; }

    // The first operator points both shared files at its listener, with the
    // programs' own writers: the connection settings and the settings file.
    void redirectAsFirstOperator() {
        const std::string port = std::to_string(trap_.port());
        EXPECT_EQ(test::asAccount(test::kOperatorAccount,
                                  [&] {
                                      std::string error;
                                      if (!writeClientSettings(fromWire(local_.dir), u"127.000.000.001",
                                                               fromWire(port), &error))
                                          return error;
                                      TProtIniFile ini(local_.dir + "/Config/CVPrintServer.ini");
                                      ini.WriteString("CVPrtSrvr", "Port", port);
                                      return ini.UpdateFile() ? std::string("written") : ini.Error();
                                  }),
                  "written");
    }

    // cvsync as the second operator; its exit status, its output in *output.
    int syncAsSecondOperator(std::string *output) {
        const std::string log = logs_.path() + "/sync.log";
        std::string line;
        for (const std::string &word :
             test::runuser(test::kSecondOperatorAccount, {CV_BINARY_DIR "/client/main/cvsync", "CLERK"}))
            line += word + " ";
        const std::string cmd = "echo Demo2025 | CORVANTA_INSTALLATION=" + local_.installationFile() + " " + line +
                                "> " + log + " 2>&1";
        const int rc = std::system(cmd.c_str());
        *output = bytesOf(log);
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }

    test::DemoSite central_, local_;
    cv::testing::TempDir logs_;
    const test::PortReservation trap_;
};

TEST_F(LogInAddress, AnotherOperatorsAddressInTheSharedFilesGetsNoLogIn) {
    test::Program server = startServer();
    ASSERT_TRUE(test::waitUntil([&] { return test::tcpListening(local_.serverPort); }))
        << bytesOf(logs_.path() + "/server.err");
    test::Program listener = listenAsFirstOperator();
    redirectAsFirstOperator();

    // The synchronisation logs in at the central server and, as the
    // template, at this machine's.
    std::string output;
    EXPECT_EQ(syncAsSecondOperator(&output), 0) << output;
    EXPECT_NE(output.find("Synchronizing"), std::string::npos) << output;
    const std::string trap = std::to_string(trap_.port());
    const std::string clientIni = local_.dir + "/Config/CVClient.ini";
    EXPECT_NE(output.find("cvsync: RemotePort=" + trap + " of " + clientIni +
                          " is not used: the central print server is reached at port " +
                          std::to_string(central_.serverPort) + ", as RemotePort of " + local_.installationFile() +
                          " says (the operators' group writes that file, so it never decides where a password "
                          "goes)."),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("cvsync: Port=" + trap + " of " + local_.dir + "/Config/CVPrintServer.ini" +
                          " is not used: this machine's print server is reached at port " +
                          std::to_string(local_.serverPort) + ", as ServerPort of " + local_.installationFile()),
              std::string::npos)
        << output;

    // The client's own log-in path as the second operator: its start-up
    // reading, the log-in at the central server, then local mode's log-in
    // at this machine's server.
    const std::string installation = local_.installationFile();
    const std::string reached = test::asAccount(test::kSecondOperatorAccount, [&] {
        if (loadConfiguration(readInstallation(installation)) != ConfigResult::kOk) return std::string("no configuration");
        std::string out = toWire(gRemoteIP) + ":" + toWire(gRemotePort) + " " + toWire(gPort);
        TStringArray central = LogInUser(u"CLERK", test::kDemoPassword);
        out += central.empty() || central[0] == kError ? " refused" : " in";
        LogOutUser();
        gRemoteIP = u"127.000.000.001";
        gRemotePort = gPort;
        const std::u16string version = GetServerVersion();
        out += version.rfind(u"ERR(", 0) == 0 || version == kConnectionFailed ? " local unreachable" : " local reached";
        return out;
    });
    EXPECT_EQ(reached, "127.000.000.001:" + std::to_string(central_.serverPort) + " " +
                           std::to_string(local_.serverPort) + " in local reached");

    // Nothing of either reached the first operator's listener.
    EXPECT_EQ(bytesOf(listenerLog()).find("accepting connection"), std::string::npos) << bytesOf(listenerLog());
    EXPECT_EQ(bytesOf(received()), "");
}

}  // namespace
}  // namespace cv::client
