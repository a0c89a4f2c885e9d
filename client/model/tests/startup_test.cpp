#include "client/model/startup.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "client/link/session.h"
#include "common/prot_ini.h"

namespace cv::client {
namespace {

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/cvstartupXXXXXX";
        dir_ = mkdtemp(tmpl);
        std::filesystem::create_directories(dir_ + "/Config");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    void writeIni(const std::string &name, const std::vector<std::pair<std::string, std::string>> &keys) {
        TProtIniFile ini(dir_ + "/Config/" + name);
        for (const auto &[k, v] : keys) ini.WriteString("CVPrtSrvr", k, v);
    }
    Installation installation(const std::string &type) {
        Installation inst;
        inst.values = {{"DataPath", dir_}, {"ServerType", type}, {"PatchNumber", "3"}};
        return inst;
    }
    std::string dir_;
};

TEST_F(StartupTest, LocalInstallationsReachThisMachineAtPort) {
    writeIni("CVPrintServer.ini", {{"Port", "6001"}, {"MaxIdle", "15"}});
    writeIni("CVClient.ini", {{"RemoteIP", "010.000.000.009"}, {"RemotePort", "07000"}});
    for (const char *type : {"Standalone", "Nonproduction", "", "client"}) {
        ASSERT_EQ(loadConfiguration(installation(type)), ConfigResult::kOk) << type;
        EXPECT_EQ(gRemoteIP, u"127.000.000.001");
        EXPECT_EQ(gRemotePort, u"6001");
        EXPECT_EQ(gMaxIdle, 15);
        EXPECT_EQ(gPatchNumber, u"3");
    }
}

TEST_F(StartupTest, RemoteInstallationsReadTheClientSettings) {
    writeIni("CVPrintServer.ini", {{"Port", "6001"}, {"MaxIdle", "0"}});
    writeIni("CVClient.ini", {{"RemoteIP", "010.000.000.009"}, {"RemotePort", "07000"}});
    for (const char *type : {"Client", "Server"}) {
        ASSERT_EQ(loadConfiguration(installation(type)), ConfigResult::kOk);
        EXPECT_EQ(gRemoteIP, u"010.000.000.009");
        EXPECT_EQ(gRemotePort, u"07000");
        EXPECT_EQ(gPort, u"6001");
        EXPECT_FALSE(gLocalMode);
    }
}

TEST_F(StartupTest, MaxIdleThatIsNoNumberStopsBeforeTheServerType) {
    for (const char *idle : {"", "ten", "5x"}) {
        writeIni("CVPrintServer.ini", {{"Port", "6001"}, {"MaxIdle", idle}});
        gServerType = u"unchanged";
        EXPECT_EQ(loadConfiguration(installation("Client")), ConfigResult::kBadMaxIdle) << idle;
        EXPECT_EQ(gServerType, u"unchanged");
    }
}

TEST_F(StartupTest, MissingInstallationReadsNothing) {
    EXPECT_EQ(loadConfiguration(std::nullopt), ConfigResult::kNoInstallation);
}

}  // namespace
}  // namespace cv::client
