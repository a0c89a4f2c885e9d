// The set-up that scripts/run starts, end to end: a demo data folder, the
// demo printer and the print server as separate programs; an ABO/Rh label
// printed through the client's request layer lands as a job file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "client/link/print_requests.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "platform/paths.h"
#include "testsupport/child_program.h"
#include "testsupport/loopback.h"

namespace {

namespace fs = std::filesystem;
using namespace cv::client;

using cv::test::startProgram;
using cv::test::stopProgram;

std::u16string u16(const std::string &s) { return std::u16string(s.begin(), s.end()); }

class DemoSetup : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/cvdemosetupXXXXXX";
        dir_ = mkdtemp(tmpl);
        serverPort_ = cv::test::freeTcpPort();
        printerPort_ = cv::test::freeTcpPort();
        const std::string bin = CV_BINARY_DIR;
        std::string make = bin + "/tools/demodata/cv_make_demo_data " + dir_ + " --port " + std::to_string(serverPort_) +
                           " --lpd-port " + std::to_string(printerPort_) + " > /dev/null";
        ASSERT_EQ(std::system(make.c_str()), 0);
        printer_ = startProgram({bin + "/tools/demoprinter/cvdemoprinter", dir_ + "/Printed",
                                 std::to_string(printerPort_), "CVPRINTER"});
        server_ = startProgram(
            {bin + "/server/cvprintserver", "--data", dir_, "--port", std::to_string(serverPort_)});
        for (int i = 0; i < 100 && !(cv::test::tcpListening(serverPort_) && cv::test::tcpListening(printerPort_)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(cv::test::tcpListening(serverPort_) && cv::test::tcpListening(printerPort_));
        gRemoteIP = u"127.000.000.001";
        gRemotePort = u16(std::to_string(serverPort_));
    }
    void TearDown() override {
        stopProgram(server_);
        stopProgram(printer_);
        fs::remove_all(dir_);
    }
    // Logs in as the demo administrator and prints one ABO/Rh label of
    // group O RhD positive for the donation type `code`; the job's text.
    std::string printAboRh(const std::u16string &code) {
        TStringArray login = LogInUser(u"ADMIN", u"Demo2025");
        EXPECT_FALSE(!login.empty() && login[0] == u"ERROR") << std::string(login[1].begin(), login[1].end());
        gUserID = u"ADMIN";
        gUserPassword = u"Demo2025";

        PrintABORhStruct label{};
        label.PortNmbr = u"1";
        label.BloodTypeCode = u"2";  // O
        label.DonCode = code;
        label.KellTestCode = u"0";
        label.AntiCcCode = u"0";
        label.AntiEeCode = u"0";
        label.MiltTestCode = u"0";
        label.NmbrOfLbls = u"1";
        std::u16string reply = SendPrintABORh(label);
        EXPECT_EQ(reply, u"ACK") << std::string(reply.begin(), reply.end());

        std::string job, path = dir_ + "/Printed/job-0001.zpl";
        for (int i = 0; i < 100 && !cv::readFile(path, &job); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return job;
    }

    std::string dir_;
    int serverPort_ = 0, printerPort_ = 0;
    pid_t server_ = -1, printer_ = -1;
};

TEST_F(DemoSetup, DemoAccountPrintsToTheDemoPrinter) {
    std::string job = printAboRh(u"V");
    EXPECT_NE(job.find("^XA"), std::string::npos) << job;
    EXPECT_NE(job.find("^PQ1"), std::string::npos) << job;
    EXPECT_NE(job.find("=%5100"), std::string::npos) << job;
}

// The demo's autologous donation type: its intended-use text prints in two
// lines under the group, with the autologous group code.
TEST_F(DemoSetup, AutologousLabelCarriesItsIntendedUse) {
    std::string job = printAboRh(u"A");
    EXPECT_NE(job.find("=%4700"), std::string::npos) << job;
    EXPECT_NE(job.find("FOR AUTOLOGOUS"), std::string::npos) << job;
    EXPECT_NE(job.find("USE ONLY"), std::string::npos) << job;
    EXPECT_EQ(job.find("FOR AUTOLOGOUS|USE ONLY"), std::string::npos) << job;
}

}  // namespace
