// The print server takes its data folder, its server type and its port from
// the installation file only as the administrator wrote it: root's (or the
// account the server runs as), written by no group and no other account, in
// a folder only such an account writes, the file itself and never a
// symbolic link.  Any other stops the start, naming the file and the
// command that mends it: an operator of the data folder's group could
// otherwise move the data folder or turn a central "Server" into a
// "Client" that takes template writes.  An empty file, or one without
// DataPath, or one whose DataPath is no absolute path (taken from the
// folder the server was started in, it would serve another folder), is
// named as such.  The real server is started as its account
// ("daemon"); the files belong to the README's accounts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "server/data_folder.h"
#include "testsupport/accounts.h"
#include "testsupport/installation_files.h"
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

TEST(ServerInstallation, OnlyAFileOfRootsOwnInAFolderOfRootsOwnIsTaken) {
    cv::testing::TempDir root, logs;
    const std::string site = root.path() + "/site";
    // The port this machine's clients look at, where the server listens.
    const test::PortReservation reserved;
    {
        server::DataFolderOptions options;
        options.port = reserved.port();
        options.conf["TemplatePassword"] = "Tmpl4site7";
        std::string error;
        ASSERT_TRUE(server::writeDataFolder(site, options, &error)) << error;
        ASSERT_TRUE(test::giveFolder(site, test::kServerAccount, "daemon"));
        ASSERT_EQ(chmod(root.path().c_str(), 0755), 0);
        ASSERT_EQ(chmod(logs.path().c_str(), 0777), 0);
    }
    const std::string port = "ServerPort=" + std::to_string(reserved.port()) + "\n";
    const std::string settings = "DataPath=" + site + "\nServerType=Server\n" + port;
    const struct {
        const char *what;
        std::string text;
        test::InstallationShape shape;
        bool withData;                  // --data given as well
        std::vector<std::string> told;  // empty: it starts ({file}, {folder} stand for the paths)
    } cases[] = {
        {"root's, written by root alone", settings, {"root", 0644, false, "root", 0755}, false, {}},
        {"the server's account's own", settings, {"daemon", 0644, false, "root", 0755}, false, {}},
        {"the server's account's, for it alone, in a folder of its own", settings,
         {"daemon", 0600, false, "daemon", 0755}, false, {}},
        {"an operator's", settings, {"nobody", 0644, false, "root", 0755}, false,
         {"{file} belongs to nobody, not to root: nothing is taken from it", "mends it as root: chown root:root {file}"}},
        {"an account's outside the group", settings, {"games", 0644, false, "root", 0755}, false,
         {"{file} belongs to games, not to root", "chown root:root {file}"}},
        {"an operator's, with --data", settings, {"nobody", 0644, false, "root", 0755}, true,
         {"{file} belongs to nobody, not to root", "chown root:root {file}"}},
        {"root's, which the data folder's group may write", settings, {"root", 0664, false, "root", 0755}, false,
         {"{file} may be written by its group (mode 664)", "mends it as root: chmod 644 {file}"}},
        {"root's, which any account may write", settings, {"root", 0646, false, "root", 0755}, false,
         {"{file} may be written by other accounts (mode 646)", "chmod 644 {file}"}},
        {"an operator's, which the group may write", settings, {"nobody", 0664, false, "root", 0755}, false,
         {"{file} belongs to nobody, not to root, and may be written by its group (mode 664)",
          "chown root:root {file} && chmod 644 {file}"}},
        {"a symbolic link to a file of root's", settings, {"root", 0644, true, "root", 0755}, false,
         {"{file} is a symbolic link, which is never followed: nothing is taken from it"}},
        {"a symbolic link to an operator's file", settings, {"nobody", 0644, true, "root", 0755}, false,
         {"{file} is a symbolic link, which is never followed"}},
        {"in a folder the group may write", settings, {"root", 0644, false, "root", 0775}, false,
         {"{file} lies in the folder {folder}, which may be written by its group (mode 775)", "chmod go-w {folder}"}},
        {"in an operator's folder", settings, {"root", 0644, false, "nobody", 0755}, false,
         {"{file} lies in the folder {folder}, which belongs to nobody", "chown root:root {folder}"}},
        {"empty", "", {"root", 0644, false, "root", 0755}, false,
         {"no data folder: {file} is empty (it holds no Name=Value line)"}},
        {"empty, with --data", "", {"root", 0644, false, "root", 0755}, true, {}},
        {"without DataPath", "ServerType=Server\n", {"root", 0644, false, "root", 0755}, false,
         {"no data folder: {file} names no DataPath"}},
        {"a DataPath relative to the folder the server was started in (which holds the site)",
         "DataPath=" + std::filesystem::relative(site).string() + "\nServerType=Server\n" + port,
         {"root", 0644, false, "root", 0755}, false,
         {"no data folder: DataPath=" + std::filesystem::relative(site).string() +
              " of {file} is no absolute path: each program would take it from the folder it was started in",
          "the administrator writes the data folder's whole path, starting with /, as DataPath"}},
    };
    int run = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = test::makeInstallationFile(root.path(), c.text, c.shape);
        ASSERT_FALSE(file.empty());
        std::vector<std::string> argv{CV_PRINTSERVER, "--port", std::to_string(reserved.port()), "--bind",
                                      "127.0.0.1"};
        if (c.withData) argv.insert(argv.end(), {"--data", site});
        const std::string err = logs.path() + "/server" + std::to_string(++run) + ".err";
        test::Program server(
            test::startProgramAs(test::kServerAccount, argv, {"CORVANTA_INSTALLATION=" + file}, err));
        if (c.told.empty()) {
            EXPECT_TRUE(test::waitUntil([&] { return test::tcpListening(reserved.port()); })) << bytesOf(err);
            continue;
        }
        // A server that took the file listens: told at once, not at the
        // end of the wait for its exit.
        EXPECT_TRUE(test::waitUntil(
            [&] { return test::programEnded(server.pid()) || test::tcpListening(reserved.port()); }));
        const bool listens = test::tcpListening(reserved.port());
        EXPECT_FALSE(listens) << bytesOf(err);
        if (!listens) {
            EXPECT_EQ(test::exitStatus(server.release()), 1) << bytesOf(err);
        }
        for (const std::string &told : c.told)
            EXPECT_NE(bytesOf(err).find(test::withInstallationPaths(told, file)), std::string::npos)
                << told << "\n" << bytesOf(err);
    }
}

}  // namespace
}  // namespace cv
