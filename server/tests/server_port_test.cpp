// Where the real print server listens, started as its account without
// --port: its own settings decide ("Config/cvprintserver.conf" Port, else
// ServerPort of the installation file, else 5500), never the Port of
// "Config/CVPrintServer.ini" that every operator of the data folder's group
// may write; a value that is no port, or a Port other than the
// installation's ServerPort (where this machine's clients look for the
// server), stops the start, naming the files and the keys.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>

#include "common/prot_ini.h"
#include "platform/paths.h"
#include "server/data_folder.h"
#include "server/settings.h"
#include "testsupport/accounts.h"
#include "testsupport/loopback.h"
#include "testsupport/programs.h"
#include "testsupport/test_dirs.h"
#include "testsupport/wait.h"

namespace cv {
namespace {

std::string bytesOf(const std::string &path) {
    std::string text;
    return readFile(path, &text) ? text : std::string();
}

// A site of the server's account; conf: its Port line's value (none when
// nullopt); installation: the installation file's extra lines.
class ServerPort : public ::testing::Test {
protected:
    void makeSite(const std::optional<std::string> &confPort, const std::string &installationLines = "") {
        server::DataFolderOptions options;
        options.conf["TemplatePassword"] = "Tmpl4site7";
        if (confPort) options.conf["Port"] = *confPort;
        std::string error;
        ASSERT_TRUE(server::writeDataFolder(dir_, options, &error)) << error;
        if (!confPort) {
            // As a site set up before the port was the server's own: no
            // Port line in its settings.
            std::string conf = bytesOf(server::serverConfPath(dir_));
            const size_t at = conf.find("Port=");
            ASSERT_NE(at, std::string::npos);
            conf.erase(at, conf.find('\n', at) + 1 - at);
            std::ofstream(server::serverConfPath(dir_), std::ios::trunc) << conf;
        }
        ASSERT_TRUE(test::giveFolder(dir_, test::kServerAccount, "daemon"));
        ASSERT_EQ(chmod(logs_.path().c_str(), 0777), 0);
        // As the administrator keeps it: root's, in a folder of root's.
        ASSERT_EQ(chmod(etc_.path().c_str(), 0755), 0);
        std::ofstream(installation()) << "DataPath=" << dir_ << "\nServerType=Client\n" << installationLines;
        ASSERT_EQ(chmod(installation().c_str(), 0644), 0);
    }
    std::string installation() const { return etc_.path() + "/installation.ini"; }
    std::string errFile() const { return logs_.path() + "/server" + std::to_string(starts_) + ".err"; }
    test::Program start() {
        ++starts_;
        return test::Program(test::startProgramAs(test::kServerAccount,
                                                  {CV_PRINTSERVER, "--data", dir_, "--bind", "127.0.0.1"},
                                                  {"CORVANTA_INSTALLATION=" + installation()}, errFile()));
    }

    cv::testing::TempDir root_, logs_, etc_;
    const std::string dir_ = root_.path();
    int starts_ = 0;
};

// An operator of the group sets Port in "CVPrintServer.ini" to a port of
// its own choosing: the server started again listens where its own settings
// say, and tells that the ini's Port is not read.
TEST_F(ServerPort, AGroupMembersPortInTheSharedSettingsNeverMovesTheServer) {
    const test::PortReservation own, chosen;
    makeSite(std::to_string(own.port()));
    {
        // The first start gives the shared settings file to the group.
        test::Program server = start();
        ASSERT_TRUE(test::waitUntil([&] { return test::tcpListening(own.port()); })) << bytesOf(errFile());
    }
    const std::string ini = server::iniFilePath(dir_);
    EXPECT_EQ(test::asAccount(test::kOperatorAccount,
                              [&] {
                                  TProtIniFile settings(ini);
                                  settings.WriteString(server::kIniSection, "Port", std::to_string(chosen.port()));
                                  return settings.UpdateFile() ? std::string("written") : settings.Error();
                              }),
              "written");
    test::Program server = start();
    ASSERT_TRUE(test::waitUntil([&] { return test::tcpListening(own.port()); })) << bytesOf(errFile());
    EXPECT_FALSE(test::tcpListening(chosen.port()));
    EXPECT_NE(bytesOf(errFile()).find("Port=" + std::to_string(chosen.port()) + " of " + ini +
                                      " is not read: the server listens on " + std::to_string(own.port()) +
                                      " (Port of " + server::serverConfPath(dir_) + ")"),
              std::string::npos)
        << bytesOf(errFile());
}

// Each way the server's own settings may name its port: the port it listens
// on, or the start refused with the file and the key named.
TEST_F(ServerPort, ItsOwnSettingsNameThePortOrTheStartStopsNamingThem) {
    const test::PortReservation reserved;
    const std::string port = std::to_string(reserved.port());
    // A port another program listens on (the server binds with
    // SO_REUSEADDR, which takes no port that is listened on).
    int takenPort = 0;
    const int taken = test::listenOn("127.0.0.1", 1, takenPort);
    ASSERT_GE(taken, 0);
    std::ifstream unprivileged("/proc/sys/net/ipv4/ip_unprivileged_port_start");
    int firstUnprivileged = 1024;
    unprivileged >> firstUnprivileged;
    const struct {
        const char *what;
        std::optional<std::string> confPort;
        std::string installationLines;
        std::string listensOn;  // empty: the start stops
        std::string told;       // what standard error says ({conf}, {inst} stand for the files)
    } cases[] = {
        {"its own Port", port, "", port,
         "this machine's clients look for this server at 5500 while ServerPort of {inst} names no port, but the "
         "server listens on " + port + " (Port of {conf})"},
        {"zero (a random port no client knows)", "0", "", "", "Port=0 of {conf} is no port number (1 to 65535)"},
        {"past 65535 (never cut to 16 bits)", "70000", "", "", "Port=70000 of {conf} is no port number (1 to 65535)"},
        {"letters (never the default in silence)", "abc", "", "", "Port=abc of {conf} is no port number (1 to 65535)"},
        {"negative", "-1", "", "", "Port=-1 of {conf} is no port number (1 to 65535)"},
        {"empty", "", "", "", "Port= of {conf} is no port number (1 to 65535)"},
        {"a sign", "+" + port, "", "", "Port=+" + port + " of {conf} is no port number (1 to 65535)"},
        {"a port another program listens on", std::to_string(takenPort), "", "",
         "cannot listen on port " + std::to_string(takenPort) + " (Port of {conf}): bind: Address already in use"},
        {"a privileged port", "22", "", "", "cannot listen on port 22 (Port of {conf}): bind: "},
        {"none: the installation's ServerPort", std::nullopt, "ServerPort=" + port + "\n", port, ""},
        {"none, and the installation's is no port", std::nullopt, "ServerPort=65536\n", "",
         "ServerPort=65536 of {inst} is no port number (1 to 65535)"},
        {"its own and the installation's agree", port, "ServerPort=" + port + "\n", port, ""},
        {"its own and the installation's differ (the clients' port left to any account)", port, "ServerPort=1\n",
         "", "Port=" + port + " of {conf} and ServerPort=1 of {inst} name different ports"},
        {"its own, and the installation's is no port", port, "ServerPort=65536\n", "",
         "ServerPort=65536 of {inst} is no port number (1 to 65535)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.confPort == "22" && firstUnprivileged <= 22) continue;  // any account may bind it here
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        makeSite(c.confPort, c.installationLines);
        std::string told = c.told;
        for (const auto &[name, path] : {std::pair<std::string, std::string>{"{conf}", server::serverConfPath(dir_)},
                                         {"{inst}", installation()}})
            for (size_t at; (at = told.find(name)) != std::string::npos;) told.replace(at, name.size(), path);
        test::Program server = start();
        if (!c.listensOn.empty()) {
            EXPECT_TRUE(test::waitUntil([&] { return test::tcpListening(std::stoi(c.listensOn)); }))
                << bytesOf(errFile());
        } else {
            EXPECT_EQ(test::exitStatus(server.release()), 1) << bytesOf(errFile());
        }
        if (!told.empty()) {
            EXPECT_NE(bytesOf(errFile()).find(told), std::string::npos) << bytesOf(errFile());
        }
    }
    close(taken);
}

}  // namespace
}  // namespace cv
