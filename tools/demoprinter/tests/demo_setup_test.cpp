// The set-up that scripts/run starts, end to end: a demo data folder, the
// demo printer and the print server as separate programs; an ABO/Rh label
// printed through the client's request layer lands as a job file.
#include <gtest/gtest.h>

#include "client/link/print_requests.h"
#include "client/link/session.h"
#include "testsupport/demo_site.h"

namespace {

using namespace cv::client;

class DemoSetup : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(site_.start("setup")); }
    // Logs in as the demo administrator and prints one ABO/Rh label of
    // group O RhD positive for the donation type `code`; the job's text.
    std::string printAboRh(const std::u16string &code) {
        EXPECT_TRUE(site_.logIn(u"ADMIN"));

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
        return site_.job(1);
    }

    cv::test::DemoSite site_;
};

TEST_F(DemoSetup, DemoAccountPrintsToTheDemoPrinter) {
    std::string job = printAboRh(u"V");
    EXPECT_NE(job.find("^XA"), std::string::npos) << job;
    EXPECT_NE(job.find("^PQ1"), std::string::npos) << job;
    EXPECT_NE(job.find("=%5100"), std::string::npos) << job;
}

// The demo's donation type "for autologous use only": its intended-use text
// prints in two lines under the group, with the group code of that use.
TEST_F(DemoSetup, AutologousLabelCarriesItsIntendedUse) {
    std::string job = printAboRh(u"1");
    EXPECT_NE(job.find("=%5200"), std::string::npos) << job;
    EXPECT_NE(job.find("FOR AUTOLOGOUS"), std::string::npos) << job;
    EXPECT_NE(job.find("USE ONLY"), std::string::npos) << job;
    EXPECT_EQ(job.find("FOR AUTOLOGOUS|USE ONLY"), std::string::npos) << job;
}

}  // namespace
