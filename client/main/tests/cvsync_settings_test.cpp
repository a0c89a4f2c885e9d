// The operator's synchronisation (cvsync) on a "Client" workstation whose
// print server settings ("Config/CVPrintServer.ini") cannot be read: it
// names the file and why (a symbolic link in its place, a lock another
// program holds), does nothing on built-in values, and ends with 1.  Never
// "MaxIdle ... is not a valid integer value", which is about a file read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "common/prot_ini.h"
#include "platform/paths.h"
#include "testsupport/flock_holder.h"
#include "testsupport/programs.h"
#include "testsupport/test_dirs.h"
#include "testsupport/wait.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const std::string &path) {
    std::string text;
    return cv::readFile(path, &text) ? text : std::string();
}

TEST(CvsyncSettings, AServerSettingsFileThatCannotBeReadIsNamedWithWhy) {
    cv::testing::TempDir folder;
    const std::string dir = folder.path();
    const std::string ini = dir + "/Config/CVPrintServer.ini";
    const std::string installation = dir + "/installation.ini";
    fs::create_directories(dir + "/Config");
    std::ofstream(installation) << "DataPath=" << dir << "\nServerType=Client\n";
    {
        cv::TProtIniFile client(dir + "/Config/CVClient.ini");
        client.WriteString("CVPrtSrvr", "RemoteIP", "127.000.000.001");
        client.WriteString("CVPrtSrvr", "RemotePort", "1");
    }
    const std::string settingsText = [&] {
        cv::TProtIniFile server(dir + "/Config/elsewhere.ini");
        server.WriteString("CVPrtSrvr", "Port", "6001");
        server.WriteString("CVPrtSrvr", "MaxIdle", "5");
        server.UpdateFile();
        return dir + "/Config/elsewhere.ini";
    }();
    const std::string told = "cvsync: The print server's settings could not be read: " + ini;
    const std::string rest = ".  Nothing is done with built-in values in their place; try again once the file can be "
                             "read.\n";

    // A real holder of the file's lock, ended by the case.
    std::optional<cv::test::Program> holder;
    const struct {
        const char *what;
        std::function<void()> make;
        std::string why;
    } cases[] = {
        {"a symbolic link in its place", [&] { fs::create_symlink(settingsText, ini); },
         " is a symbolic link, which is never followed: only a regular file is read or written there"},
        {"held by another program",
         [&] {
             fs::copy_file(settingsText, ini);
             holder.emplace(cv::test::holdFlock(ini));
             ASSERT_GT(holder->pid(), 0);
         },
         " is held by another program: its lock was not given up within 0.2 s"},
    };
    for (const auto &c : cases) {
        fs::remove(ini);
        c.make();
        const std::string out = dir + "/cvsync.out";
        cv::test::Program sync(cv::test::startProgram(
            {"/bin/sh", "-c", "echo Secret7 | \"$0\" CLERK", CV_BINARY_DIR "/client/main/cvsync"},
            {"CORVANTA_INSTALLATION=" + installation, "CORVANTA_SETTINGS_LOCK_WAIT_MS=200"}, out));
        EXPECT_EQ(cv::test::exitStatus(sync.release()), 1) << c.what;
        EXPECT_EQ(slurp(out), told + c.why + rest) << c.what;
        holder.reset();
    }
}

}  // namespace
