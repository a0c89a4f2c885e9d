// scripts/run on the data folder it is given, on programs already built: a
// new folder becomes a demo folder, marked as one; a demo folder keeps what
// its site set (the idle time and the session time-out an administrator
// changed) and takes only this run's ports; any other folder, such as the
// one the installation's own command makes with the demo data maker, is
// refused, named, and left as it was, byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/prot_ini.h"
#include "platform/paths.h"
#include "platform/server_conf.h"
#include "testsupport/loopback.h"
#include "testsupport/test_dirs.h"

namespace {

namespace fs = std::filesystem;

std::string readAll(const std::string &path) {
    std::string text;
    return cv::readFile(path, &text) ? text : std::string("(unreadable)");
}

// Every name below dir with its kind, mode and content (a link's target),
// for telling that nothing in a folder changed.
std::map<std::string, std::string> contents(const std::string &dir) {
    std::map<std::string, std::string> out;
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(dir)) {
        struct stat st{};
        lstat(e.path().c_str(), &st);
        std::string what = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + ":" +
                           std::to_string(st.st_gid) + " ";
        if (S_ISLNK(st.st_mode)) what += fs::read_symlink(e.path()).string();
        else if (S_ISREG(st.st_mode)) what += readAll(e.path().string());
        out[fs::relative(e.path(), dir).string()] = what;
    }
    return out;
}

// The names below a folder that one of two of its contents() holds
// otherwise than the other, or alone.
std::vector<std::string> changedNames(const std::map<std::string, std::string> &before,
                                      const std::map<std::string, std::string> &after) {
    std::vector<std::string> out;
    for (const auto &[name, what] : before)
        if (const auto it = after.find(name); it == after.end() || it->second != what) out.push_back(name);
    for (const auto &[name, what] : after)
        if (!before.count(name)) out.push_back(name);
    return out;
}

// scripts/run on dir with its server and printer on the ports given, the
// client's place taken by a command that ends at once; its exit status,
// its output in *output.
int runScript(const std::string &dir, int serverPort, int printerPort, const std::string &log, std::string *output) {
    const std::string cmd = std::string("env CV_BUILD=" CV_BINARY_DIR " CV_RUN_SKIP_BUILD=1") +
                            " CORVANTA_DEMO_SERVER_TYPE=Standalone CV_SERVER_PORT=" + std::to_string(serverPort) +
                            " CV_PRINTER_PORT=" + std::to_string(printerPort) +
                            " CV_RUN_CLIENT=true timeout 240 bash " CV_SOURCE_DIR "/scripts/run " + dir + " > " + log +
                            " 2>&1 < /dev/null";
    const int status = std::system(cmd.c_str());
    *output = readAll(log);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A key of the server's settings file, as the settings program reads it.
std::string serverSetting(const std::string &dir, const char *name) {
    return cv::TProtIniFile(dir + "/Config/CVPrintServer.ini").ReadString("CVPrtSrvr", name, "");
}

enum class Folder {
    kNew,            // no folder yet
    kDemoChanged,    // made by an earlier run, its idle time and session time-out changed since
    kInstallations,  // made by the installation's command: cv_make_demo_data DIR --port N
};

TEST(RunFolders, OnlyADemoFolderIsMadeOrTakesTheRunsPortsAndKeepsItsOwnSettings) {
    const struct {
        const char *what;
        Folder folder;
        bool refused;
        const char *maxIdle;         // after the run
        const char *sessionTimeout;  // after the run
    } cases[] = {
        {"a new folder", Folder::kNew, false, "30", ""},
        {"a demo folder whose settings the site changed", Folder::kDemoChanged, false, "1", "90"},
        {"the data folder the installation's command made", Folder::kInstallations, true, "30", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const cv::testing::TempDir temp;
        const std::string site = temp.path() + "/site", log = temp.path() + "/run.log";
        const cv::test::PortReservation earlierServer, earlierPrinter, server, printer;
        std::string output;
        switch (c.folder) {
        case Folder::kNew: break;
        case Folder::kDemoChanged: {
            ASSERT_EQ(runScript(site, earlierServer.port(), earlierPrinter.port(), log, &output), 0) << output;
            cv::TProtIniFile ini(site + "/Config/CVPrintServer.ini");
            ini.WriteString("CVPrtSrvr", "MaxIdle", "1");
            ASSERT_TRUE(ini.UpdateFile()) << ini.Error();
            std::ofstream(site + "/Config/cvprintserver.conf", std::ios::app) << "SessionTimeout=90\n";
            break;
        }
        case Folder::kInstallations: {
            const std::string make = std::string(CV_BINARY_DIR "/tools/demodata/cv_make_demo_data ") + site +
                                     " --port " + std::to_string(earlierServer.port()) + " > " + log + " 2>&1";
            ASSERT_EQ(std::system(make.c_str()), 0) << readAll(log);
            break;
        }
        }
        const auto before = fs::exists(site) ? contents(site) : std::map<std::string, std::string>{};

        const int status = runScript(site, server.port(), printer.port(), log, &output);
        if (c.refused) {
            EXPECT_EQ(status, 1) << output;
            EXPECT_NE(output.find("scripts/run: " + site + " "), std::string::npos) << output;
            EXPECT_EQ(output.find("Print server on"), std::string::npos) << output;
            EXPECT_EQ(changedNames(before, contents(site)), std::vector<std::string>{});
        } else {
            ASSERT_EQ(status, 0) << output;
            const cv::ServerConf conf = cv::ServerConf::load(site);
            EXPECT_EQ(conf.text("Port"), std::to_string(server.port()));
            EXPECT_EQ(conf.text("LPDPort"), std::to_string(printer.port()));
            EXPECT_EQ(serverSetting(site, "Port"), std::to_string(server.port()));
            // The mark that lets a later run set its ports.
            EXPECT_TRUE(cv::fileExists(site + "/Config/demo.mark"));
        }
        EXPECT_EQ(serverSetting(site, "MaxIdle"), c.maxIdle);
        EXPECT_EQ(cv::ServerConf::load(site).text("SessionTimeout"), c.sessionTimeout);
    }
}

}  // namespace
