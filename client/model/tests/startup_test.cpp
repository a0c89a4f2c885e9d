/*
 * Tests loadConfiguration, which reads an optional installation's key/value map and two shared ini
 * files under DataPath's Config folder. From these it sets the globals for the address, the ports,
 * the idle limit and the patch number. It also fills gAddressNotices with each shared value it did
 * not use, sets gAddressError on failure and returns a ConfigResult. tellAddressNotices then turns
 * the notices into operator text and event log lines. Each test works in its own temporary folder,
 * which TearDown removes.
 */
#include "client/model/startup.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <vector>

#include "client/link/session.h"
#include "common/prot_ini.h"
#include "platform/cp1252.h"
#include "testsupport/event_capture.h"

namespace cv::client {
namespace {

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/cvstartupXXXXXX";
        // mkdtemp replaces the XXXXXX in tmpl with a unique name and creates that folder.
        dir_ = mkdtemp(tmpl);
        std::filesystem::create_directories(dir_ + "/Config");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    void writeIni(const std::string &name, const std::vector<std::pair<std::string, std::string>> &keys) {
        TProtIniFile ini(dir_ + "/Config/" + name);
        // Every key goes into the same section, the one loadConfiguration reads.
        for (const auto &[k, v] : keys) ini.WriteString("CVPrtSrvr", k, v);
    }
    Installation installation(const std::string &type) {
        Installation inst;
        inst.values = {{"DataPath", dir_}, {"ServerType", type}, {"PatchNumber", "3"}};
        return inst;
    }
    std::string dir_;
};

TEST_F(StartupTest, LocalInstallationsReachThisMachineAtTheInstallationsServerPort) {
    writeIni("CVPrintServer.ini", {{"Port", "6001"}, {"MaxIdle", "15"}});
    writeIni("CVClient.ini", {{"RemoteIP", "010.000.000.009"}, {"RemotePort", "07000"}});
    // The empty type and lowercase "client" count as local installations just like Standalone and
    // Nonproduction. Each gets this machine's loopback address at ServerPort, and the shared
    // client file's address is passed over without a notice.
    for (const char *type : {"Standalone", "Nonproduction", "", "client"}) {
        Installation inst = installation(type);
        inst.values["ServerPort"] = "6001";
        ASSERT_EQ(loadConfiguration(inst), ConfigResult::kOk) << type;
        EXPECT_EQ(gRemoteIP, u"127.000.000.001");
        EXPECT_EQ(gRemotePort, u"6001");
        // MaxIdle comes from the print server's ini file.
        EXPECT_EQ(gMaxIdle, 15);
        EXPECT_EQ(gPatchNumber, u"3");
        EXPECT_TRUE(gAddressNotices.empty()) << type;
    }
}

// "Client" and "Server" installations reach the central server the
// installation file names.  The operators' group writes both settings
// files: what they say of a server's address is never where a log-in goes.  A value that differs
// from the installation file's is told, naming its file and key; a value
// of the installation file that is no address stops every log-in.
TEST_F(StartupTest, AnAddressTheSharedFilesSayOtherwiseIsToldAndNotUsed) {
    const std::string ini = dir_ + "/Config/CVPrintServer.ini", client = dir_ + "/Config/CVClient.ini";
    // Every expected notice ends with this reason.
    const std::string why = " (the operators' group writes that file, so it never decides where a password goes)";
    const std::string file = installationFile();
    const struct {
        const char *what;
        std::map<std::string, std::string> installation;  // besides DataPath and ServerType "Client"
        std::string iniPort, remoteIP, remotePort;        // of the shared files
        ConfigResult result;
        std::u16string ip, port, localPort;
        std::vector<std::string> told;
    } cases[] = {
        {"all alike",
         {{"ServerPort", "6001"}, {"RemoteIP", "10.0.0.9"}, {"RemotePort", "7000"}},
         "6001", "010.000.000.009", "07000", ConfigResult::kOk, u"010.000.000.009", u"7000", u"6001", {}},
        {"another central port",
         {{"ServerPort", "6001"}, {"RemoteIP", "10.0.0.9"}, {"RemotePort", "7000"}},
         "6001", "010.000.000.009", "07001", ConfigResult::kOk, u"010.000.000.009", u"7000", u"6001",
         {"RemotePort=07001 of " + client + " is not used: the central print server is reached at port 7000, as "
          "RemotePort of " + file + " says" + why}},
        {"another central address",
         {{"ServerPort", "6001"}, {"RemoteIP", "10.0.0.9"}, {"RemotePort", "7000"}},
         "6001", "127.000.000.001", "7000", ConfigResult::kOk, u"010.000.000.009", u"7000", u"6001",
         {"RemoteIP=127.000.000.001 of " + client + " is not used: the central print server is 010.000.000.009, as "
          "RemoteIP of " + file + " says" + why}},
        {"another port of this machine's server",
         {{"ServerPort", "6001"}, {"RemoteIP", "10.0.0.9"}, {"RemotePort", "7000"}},
         "7649", "010.000.000.009", "7000", ConfigResult::kOk, u"010.000.000.009", u"7000", u"6001",
         {"Port=7649 of " + ini + " is not used: this machine's print server is reached at port 6001, as "
          "ServerPort of " + file + " says" + why}},
        {"no ServerPort: the server's own default",
         {{"RemoteIP", "10.0.0.9"}, {"RemotePort", "7000"}},
         "6001", "010.000.000.009", "7000", ConfigResult::kOk, u"010.000.000.009", u"7000", u"5500",
         {"Port=6001 of " + ini + " is not used: this machine's print server is reached at port 5500, the port "
          "it takes while ServerPort of " + file + " names none" + why}},
        {"no central server",
         {{"ServerPort", "6001"}},
         "6001", "010.000.000.009", "7000", ConfigResult::kOk, u"", u"", u"6001",
         {"The central print server's address is not set: the administrator sets RemoteIP and RemotePort in " +
          file + "; RemoteIP=010.000.000.009 and RemotePort=7000 of " + client + " are not used" + why}},
        {"no central server, and the shared file names none",
         {{"ServerPort", "6001"}},
         "6001", "", "", ConfigResult::kOk, u"", u"", u"6001",
         {"The central print server's address is not set: the administrator sets RemoteIP and RemotePort in " +
          file + "; RemoteIP and RemotePort of " + client + " are not used" + why}},
        {"a central port that is none",
         {{"ServerPort", "6001"}, {"RemoteIP", "10.0.0.9"}, {"RemotePort", "70000"}},
         "6001", "010.000.000.009", "7000", ConfigResult::kBadAddress, u"", u"", u"", {}},
        {"a central address that is none",
         {{"ServerPort", "6001"}, {"RemoteIP", "10.0.0.256"}, {"RemotePort", "7000"}},
         "6001", "010.000.000.009", "7000", ConfigResult::kBadAddress, u"", u"", u"", {}},
        {"a server port that is none",
         {{"ServerPort", "abc"}, {"RemoteIP", "10.0.0.9"}, {"RemotePort", "7000"}},
         "6001", "010.000.000.009", "7000", ConfigResult::kBadAddress, u"", u"", u"", {}},
    };
    for (const char *type : {"Client", "Server"})
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(type) + ": " + c.what);
            // The files are removed and written again for each case, so nothing from an earlier
            // case carries over.
            std::filesystem::remove(ini);
            std::filesystem::remove(client);
            writeIni("CVPrintServer.ini", {{"Port", c.iniPort}, {"MaxIdle", "0"}});
            writeIni("CVClient.ini", {{"RemoteIP", c.remoteIP}, {"RemotePort", c.remotePort}});
            Installation inst = installation(type);
            for (const auto &[k, v] : c.installation) inst.values[k] = v;
            ASSERT_EQ(loadConfiguration(inst), c.result);
            EXPECT_EQ(gRemoteIP, c.ip);
            EXPECT_EQ(gRemotePort, c.port);
            EXPECT_EQ(gPort, c.localPort);
            EXPECT_FALSE(gLocalMode);
            EXPECT_EQ(gAddressNotices, c.told);
            // gAddressError is set exactly when the result is not kOk.
            EXPECT_EQ(gAddressError.empty(), c.result == ConfigResult::kOk) << gAddressError;
            // The operator is told what it means and whom to tell, never a
            // file or key the operator can neither read nor change; those
            // are the event log's.
            cv::test::EventCapture events;
            const std::u16string told = tellAddressNotices(gAddressNotices);
            // Operator text appears only when there is at least one notice.
            EXPECT_EQ(told.empty(), c.told.empty());
            for (const char16_t *word : {u".ini", u"RemotePort", u"RemoteIP", u"Port=", u"ServerPort"}) {
                EXPECT_EQ(told.find(word), std::u16string::npos) << cv::utf16ToCp1252(told);
            }
            if (!c.told.empty()) {
                EXPECT_NE(told.find(u"let your administrator know"), std::u16string::npos);
            }
            std::vector<std::string> expectedLog;
            for (const std::string &line : c.told) expectedLog.push_back("CVSolvaneClient: " + line + ".");
            EXPECT_EQ(events.lines(), expectedLog);
        }
}

TEST_F(StartupTest, MaxIdleThatIsNoNumberStopsBeforeTheServerType) {
    for (const char *idle : {"", "ten", "5x"}) {
        writeIni("CVPrintServer.ini", {{"Port", "6001"}, {"MaxIdle", idle}});
        // The sentinel shows that a refused MaxIdle returns before gServerType is written.
        gServerType = u"unchanged";
        // An empty value and trailing letters ("5x") are refused just like a word.
        EXPECT_EQ(loadConfiguration(installation("Client")), ConfigResult::kBadMaxIdle) << idle;
        EXPECT_EQ(gServerType, u"unchanged");
    }
}

TEST_F(StartupTest, MissingInstallationReadsNothing) {
    // Without an installation nothing is read and the result is kNoInstallation.
    EXPECT_EQ(loadConfiguration(std::nullopt), ConfigResult::kNoInstallation);
}

}  // namespace
}  // namespace cv::client
