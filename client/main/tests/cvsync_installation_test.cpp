// An operator's synchronisation (cvsync) sends the log-in to the central
// server the installation file names only where that file is the
// administrator's: root's (or the operator's own, run by that operator),
// written by no group and no other account, in a folder only such an
// account writes, the file itself and never a symbolic link.  Any other is
// refused, naming the file and the command that mends it, and no
// connection is made: another operator's file would otherwise have this
// operator's password sent to its own listener.  An empty file, or one
// without DataPath, or one whose DataPath is no absolute path (taken from
// the folder it was started in, it would read another folder's settings),
// is named as such.  cvsync runs as the second operator ("bin") of the
// README's accounts, in the folder that holds the data folder; the
// listener is the test's own.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/prot_ini.h"
#include "platform/paths.h"
#include "testsupport/accounts.h"
#include "testsupport/installation_files.h"
#include "testsupport/loopback.h"
#include "testsupport/programs.h"
#include "testsupport/test_dirs.h"
#include "testsupport/wait.h"

namespace {

namespace fs = std::filesystem;
namespace test = cv::test;

std::string slurp(const std::string &path) {
    std::string text;
    return cv::readFile(path, &text) ? text : std::string();
}

TEST(CvsyncInstallation, TheLogInGoesWhereOnlyAnInstallationFileOfRootsOwnSays) {
    cv::testing::TempDir root, logs;
    ASSERT_EQ(chmod(root.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(logs.path().c_str(), 0777), 0);
    // The workstation's data folder, as far as cvsync reads it before the
    // log-in: the server's settings, readable by the operator.
    const std::string data = root.path() + "/data";
    ASSERT_TRUE(fs::create_directories(data + "/Config"));
    {
        cv::TProtIniFile ini(data + "/Config/CVPrintServer.ini");
        ini.WriteString("CVPrtSrvr", "MaxIdle", "30");
        ASSERT_TRUE(ini.UpdateFile()) << ini.Error();
    }
    ASSERT_EQ(chmod((data + "/Config/CVPrintServer.ini").c_str(), 0644), 0);
    // The listener an installation file names as the central server.
    int port = 0;
    const int listener = test::listenOnLoopback(16, port);
    ASSERT_GE(listener, 0);
    const std::string settings =
        "DataPath=" + data + "\nServerType=Client\nRemoteIP=127.0.0.1\nRemotePort=" + std::to_string(port) + "\n";
    const struct {
        const char *what;
        std::string text;
        test::InstallationShape shape;
        std::vector<std::string> told;  // empty: the log-in is sent ({file}, {folder} stand for the paths)
    } cases[] = {
        {"root's, written by root alone", settings, {"root", 0644, false, "root", 0755}, {}},
        {"the operator's own", settings, {"bin", 0644, false, "root", 0755}, {}},
        {"the other operator's", settings, {"nobody", 0644, false, "root", 0755},
         {"{file} belongs to nobody, not to root: nothing is taken from it", "mends it as root: chown root:root {file}"}},
        {"the print server's account's", settings, {"daemon", 0644, false, "root", 0755},
         {"{file} belongs to daemon, not to root", "chown root:root {file}"}},
        {"an account's outside the group", settings, {"games", 0644, false, "root", 0755},
         {"{file} belongs to games, not to root", "chown root:root {file}"}},
        {"root's, which the data folder's group may write", settings, {"root", 0664, false, "root", 0755},
         {"{file} may be written by its group (mode 664)", "mends it as root: chmod 644 {file}"}},
        {"root's, which any account may write", settings, {"root", 0646, false, "root", 0755},
         {"{file} may be written by other accounts (mode 646)", "chmod 644 {file}"}},
        {"a symbolic link to a file of root's", settings, {"root", 0644, true, "root", 0755},
         {"{file} is a symbolic link, which is never followed: nothing is taken from it"}},
        {"a symbolic link to the other operator's file", settings, {"nobody", 0644, true, "root", 0755},
         {"{file} is a symbolic link, which is never followed"}},
        {"in a folder the group may write", settings, {"root", 0644, false, "root", 0775},
         {"{file} lies in the folder {folder}, which may be written by its group (mode 775)", "chmod go-w {folder}"}},
        {"in the other operator's folder", settings, {"root", 0644, false, "nobody", 0755},
         {"{file} lies in the folder {folder}, which belongs to nobody", "chown root:root {folder}"}},
        {"empty", "", {"root", 0644, false, "root", 0755},
         {"cvsync: The installation settings could not be read: {file} is empty (it holds no Name=Value line)"}},
        {"without DataPath", "ServerType=Client\nRemoteIP=127.0.0.1\nRemotePort=" + std::to_string(port) + "\n",
         {"root", 0644, false, "root", 0755},
         {"cvsync: The installation settings could not be read: {file} names no DataPath"}},
        {"a DataPath relative to the folder cvsync was started in (which holds the data folder)",
         "DataPath=data\nServerType=Client\nRemoteIP=127.0.0.1\nRemotePort=" + std::to_string(port) + "\n",
         {"root", 0644, false, "root", 0755},
         {"cvsync: The installation settings could not be read: DataPath=data of {file} is no absolute path: each "
          "program would take it from the folder it was started in",
          "the administrator writes the data folder's whole path, starting with /, as DataPath"}},
    };
    int run = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = test::makeInstallationFile(root.path(), c.text, c.shape);
        ASSERT_FALSE(file.empty());
        const std::string out = logs.path() + "/cvsync" + std::to_string(++run) + ".out";
        const pid_t sync = test::startProgramAs(
            test::kSecondOperatorAccount,
            {"/bin/sh", "-c", "cd \"$1\" && echo Demo2025 | \"$0\" SUPER", CV_BINARY_DIR "/client/main/cvsync",
             root.path()},
            {"CORVANTA_INSTALLATION=" + file}, out);
        ASSERT_GT(sync, 0);
        // Every connection that comes is taken and closed at once, so that
        // a log-in sent ends without waiting for a greeting.
        int connections = 0;
        auto takeConnections = [&] {
            pollfd p{listener, POLLIN, 0};
            while (poll(&p, 1, 0) == 1) {
                const int fd = accept(listener, nullptr, nullptr);
                if (fd < 0) break;
                ++connections;
                close(fd);
            }
        };
        EXPECT_TRUE(test::waitUntil([&] {
            takeConnections();
            return test::programEnded(sync);
        }));
        EXPECT_EQ(test::exitStatus(sync), 1) << slurp(out);
        takeConnections();
        if (c.told.empty()) {
            EXPECT_GT(connections, 0) << slurp(out);
            continue;
        }
        EXPECT_EQ(connections, 0) << slurp(out);
        for (const std::string &told : c.told)
            EXPECT_NE(slurp(out).find(test::withInstallationPaths(told, file)), std::string::npos)
                << told << "\n" << slurp(out);
    }
    close(listener);
}

}  // namespace
