// Where the real print server listens, started as its account, as its
// unit starts it (no --data where the installation file names the data
// folder): where that file names a data folder, only where this machine's
// clients and cvsync look for it, ServerPort of the file, else 5500, on
// every installation type; a --port or a Port of
// "Config/cvprintserver.conf" naming another port stops the start, naming
// each file, key and value and the mend.  Without such a file, --port, else
// Port, else 5500.  Never the Port of "Config/CVPrintServer.ini" that every
// operator of the data folder's group may write; a value that is no port
// stops the start, naming the file and the key.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
        writeInstallation("Client", installationLines);
    }
    void writeInstallation(const std::string &type, const std::string &lines) const {
        std::ofstream(installation(), std::ios::trunc) << "DataPath=" << dir_ << "\nServerType=" << type << "\n"
                                                       << lines;
        ASSERT_EQ(chmod(installation().c_str(), 0644), 0);
    }
    std::string installation() const { return etc_.path() + "/installation.ini"; }
    std::string errFile() const { return logs_.path() + "/server" + std::to_string(starts_) + ".err"; }
    test::Program start() { return run({"--data", dir_, "--bind", "127.0.0.1"}, installation()); }
    // The program with args, as its account, reading installationFile.
    test::Program run(std::vector<std::string> args, const std::string &installationFile) {
        ++starts_;
        args.insert(args.begin(), CV_PRINTSERVER);
        return test::Program(test::startProgramAs(test::kServerAccount, args,
                                                  {"CORVANTA_INSTALLATION=" + installationFile}, errFile()));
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
    makeSite(std::to_string(own.port()), "ServerPort=" + std::to_string(own.port()) + "\n");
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
                                      " (ServerPort of " + installation() + ")"),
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
        {"zero (a random port no client knows)", "0", "", "", "Port=0 of {conf} is no port number (1 to 65535)"},
        {"past 65535 (never cut to 16 bits)", "70000", "", "", "Port=70000 of {conf} is no port number (1 to 65535)"},
        {"letters (never the default in silence)", "abc", "", "", "Port=abc of {conf} is no port number (1 to 65535)"},
        {"negative", "-1", "", "", "Port=-1 of {conf} is no port number (1 to 65535)"},
        {"empty", "", "", "", "Port= of {conf} is no port number (1 to 65535)"},
        {"a sign", "+" + port, "", "", "Port=+" + port + " of {conf} is no port number (1 to 65535)"},
        {"a port another program listens on", std::to_string(takenPort),
         "ServerPort=" + std::to_string(takenPort) + "\n", "",
         "cannot listen on port " + std::to_string(takenPort) +
             " (ServerPort of {inst}): bind: Address already in use"},
        {"a privileged port", "22", "ServerPort=22\n", "", "cannot listen on port 22 (ServerPort of {inst}): bind: "},
        {"none: the installation's ServerPort", std::nullopt, "ServerPort=" + port + "\n", port, ""},
        {"none, and the installation's is no port", std::nullopt, "ServerPort=65536\n", "",
         "ServerPort=65536 of {inst} is no port number (1 to 65535)"},
        {"its own and the installation's agree", port, "ServerPort=" + port + "\n", port, ""},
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

// Each way the port may be named (--port, Port of the server's settings,
// ServerPort of the installation file: absent, the same port, another), on
// each installation type and without an installation file, the server
// started as its account as its unit starts it (the installation's data
// folder, no --data, --port as "systemctl edit" adds it): the port it
// listens on, or the start stopped, naming what names another port than the
// one this machine's clients and cvsync look at, and the mend.  {P} and {Q}
// stand for two ports, {conf} and {inst} for the files.
TEST_F(ServerPort, ItListensOnlyWhereThisMachinesClientsLookForIt) {
    const test::PortReservation first, second;
    const std::string p = std::to_string(first.port()), q = std::to_string(second.port());
    // A used site (its template users made once), on loopback alone.
    makeSite(std::nullopt);
    const std::string conf = server::serverConfPath(dir_);
    std::ofstream(conf, std::ios::app) << "BindAddress=127.0.0.1\n";
    const std::string siteConf = bytesOf(conf), noInstallation = logs_.path() + "/no-installation.ini";
    {
        test::Program server = run({"--data", dir_, "--port", p}, noInstallation);
        ASSERT_TRUE(test::waitUntil([&] { return test::tcpListening(first.port()); })) << bytesOf(errFile());
    }
    const struct {
        const char *what;
        bool installation;  // a file naming the data folder, of each type; else none
        const char *commandLine, *confPort, *serverPort;  // "": not given
        const char *listensOn;                           // "": the start stops
        const char *names, *clientsPort, *mend;          // what the stop says
    } cases[] = {
        {"none: the default", false, "", "", "", "5500", "", "", ""},
        {"none: Port", false, "", "{P}", "", "{P}", "", "", ""},
        {"none: --port", false, "{P}", "", "", "{P}", "", "", ""},
        {"none: --port and the same Port", false, "{P}", "{P}", "", "{P}", "", "", ""},
        {"none: --port before another Port", false, "{P}", "{Q}", "", "{P}", "", "", ""},
        {"ServerPort alone", true, "", "", "{P}", "{P}", "", "", ""},
        {"ServerPort and the same Port", true, "", "{P}", "{P}", "{P}", "", "", ""},
        {"ServerPort and another Port", true, "", "{Q}", "{P}", "", "Port={Q} of {conf} is not",
         "{P} (ServerPort of {inst})", "sets Port={P} in {conf}, or sets ServerPort={Q} in {inst}"},
        {"ServerPort and the same --port", true, "{P}", "", "{P}", "{P}", "", "", ""},
        {"ServerPort and the same --port and Port", true, "{P}", "{P}", "{P}", "{P}", "", "", ""},
        {"ServerPort and the same --port, another Port", true, "{P}", "{Q}", "{P}", "", "Port={Q} of {conf} is not",
         "{P} (ServerPort of {inst})",
         "sets Port={P} in {conf}, or sets ServerPort={Q} in {inst} and --port {Q} (or none) on the print server's "
         "command line"},
        {"ServerPort and another --port (the clients' port left to any account)", true, "{Q}", "", "{P}", "",
         "--port {Q} of the print server's command line is not", "{P} (ServerPort of {inst})",
         "takes --port {Q} off the print server's command line (systemctl edit cvprintserver), or sets "
         "ServerPort={Q} in {inst}"},
        {"ServerPort and the same Port, another --port", true, "{Q}", "{P}", "{P}", "",
         "--port {Q} of the print server's command line is not", "{P} (ServerPort of {inst})",
         "takes --port {Q} off the print server's command line (systemctl edit cvprintserver), or sets "
         "ServerPort={Q} in {inst} and Port={Q} in {conf}"},
        {"ServerPort, and another --port and Port", true, "{Q}", "{Q}", "{P}", "",
         "--port {Q} of the print server's command line and Port={Q} of {conf} are not", "{P} (ServerPort of {inst})",
         "takes --port {Q} off the print server's command line (systemctl edit cvprintserver) and sets Port={P} in "
         "{conf}, or sets ServerPort={Q} in {inst}"},
        {"no ServerPort: the default", true, "", "", "", "5500", "", "", ""},
        {"no ServerPort, Port (a site upgraded from a version that kept its port there)", true, "", "{P}", "", "",
         "Port={P} of {conf} is not", "5500 (the default: {inst} names no ServerPort)",
         "sets Port=5500 in {conf}, or sets ServerPort={P} in {inst}"},
        {"no ServerPort, --port", true, "{P}", "", "", "", "--port {P} of the print server's command line is not",
         "5500 (the default: {inst} names no ServerPort)",
         "takes --port {P} off the print server's command line (systemctl edit cvprintserver), or sets "
         "ServerPort={P} in {inst}"},
        {"no ServerPort, --port and the same Port", true, "{P}", "{P}", "", "",
         "--port {P} of the print server's command line and Port={P} of {conf} are not",
         "5500 (the default: {inst} names no ServerPort)",
         "takes --port {P} off the print server's command line (systemctl edit cvprintserver) and sets Port=5500 "
         "in {conf}, or sets ServerPort={P} in {inst}"},
        {"no ServerPort, --port and another Port", true, "{P}", "{Q}", "", "",
         "--port {P} of the print server's command line and Port={Q} of {conf} are not",
         "5500 (the default: {inst} names no ServerPort)",
         "takes --port {P} off the print server's command line (systemctl edit cvprintserver) and sets Port=5500 "
         "in {conf}, or sets ServerPort={P} in {inst} and Port={P} in {conf}"},
    };
    const auto filled = [&](std::string text) {
        for (const auto &[name, value] : {std::pair<std::string, std::string>{"{P}", p}, {"{Q}", q}, {"{conf}", conf},
                                          {"{inst}", installation()}})
            for (size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), value);
        return text;
    };
    for (const auto &c : cases) {
        for (const char *type : {"Client", "Server", "Standalone"}) {
            if (!c.installation && type != std::string("Client")) continue;  // one run without the file
            SCOPED_TRACE(std::string(c.what) + (c.installation ? std::string(", ") + type : std::string()));
            // The row's settings; the server's copy of them, which holds a
            // Port the row may lack, goes with the last row.
            std::ofstream(conf, std::ios::trunc)
                << siteConf << (*c.confPort ? "Port=" + filled(c.confPort) + "\n" : "");
            std::filesystem::remove(conf + ".last");
            std::vector<std::string> args;
            if (!c.installation) args = {"--data", dir_};
            if (*c.commandLine) args.insert(args.end(), {"--port", filled(c.commandLine)});
            if (c.installation)
                writeInstallation(type, *c.serverPort ? "ServerPort=" + filled(c.serverPort) + "\n" : "");
            test::Program server = run(args, c.installation ? installation() : noInstallation);
            ASSERT_TRUE(test::waitUntil([&] {
                return test::programEnded(server.pid()) ||
                       bytesOf(errFile()).find("cvprintserver: listening on ") != std::string::npos;
            }));
            const std::string out = bytesOf(errFile());
            if (*c.listensOn) {
                // 5500 may be another program's: then the start names it.
                const std::string port = filled(c.listensOn);
                EXPECT_TRUE(out.find("cvprintserver: listening on 127.0.0.1:" + port + ", ") != std::string::npos ||
                            (port == "5500" && out.find("cvprintserver: cannot listen on port 5500 (") !=
                                                   std::string::npos))
                    << out;
                continue;
            }
            const std::string clients = *c.serverPort ? p : std::string("5500");
            EXPECT_NE(out.find("cvprintserver: " + filled(c.names) + " the port of this machine's print server, " +
                               filled(c.clientsPort) +
                               ", where this machine's clients and cvsync look for it: a server listening "
                               "elsewhere would leave " +
                               clients + " to any local account, to receive their log-ins; the administrator " +
                               filled(c.mend) +
                               " (this machine's clients and cvsync then connect there); this server does not "
                               "start\n"),
                      std::string::npos)
                << out;
            EXPECT_EQ(out.find("listening on"), std::string::npos) << out;
            if (test::programEnded(server.pid())) {
                EXPECT_EQ(test::exitStatus(server.release()), 1) << out;
            }
        }
    }
}

}  // namespace
}  // namespace cv
