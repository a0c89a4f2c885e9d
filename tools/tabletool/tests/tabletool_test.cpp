// The table tool as a user runs it: its answers to bad arguments, check
// finding a damaged index that rebuild then mends, and a whole-table
// replacement killed under way finished before anything is checked, and
// what it leaves alone while a print server holds the folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "library/storage/check.h"
#include "library/storage/engine_codes.h"
#include "library/storage/engine_io.h"
#include "library/storage/engine_table_access.h"
#include "library/storage/library_open.h"
#include "library/storage/table.h"
#include "library/storage/table_replace.h"
#include "platform/paths.h"
#include "testsupport/loopback.h"
#include "testsupport/programs.h"
#include "testsupport/test_dirs.h"
#include "testsupport/wait.h"

namespace fs = std::filesystem;

namespace {

struct ToolRun {
    int status = -1;
    std::string out, err;
};

std::string readAll(int fd) {
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    close(fd);
    return text;
}

// Runs the tool in folder `cwd` with the given arguments (and the
// installation file named, when one is).
ToolRun runTool(const std::string &cwd, std::vector<std::string> args, const std::string &installation = "") {
    args.insert(args.begin(), CV_TABLETOOL);
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(127);
        if (!installation.empty()) setenv("CORVANTA_INSTALLATION", installation.c_str(), 1);
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]), close(err[0]), close(out[1]), close(err[1]);
        std::vector<char *> argv;
        for (std::string &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]), close(err[1]);
    ToolRun r;
    r.out = readAll(out[0]);  // the outputs are small: one pipe is read at a time
    r.err = readAll(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// A table of 30 rows whose index root then names a block that does not exist.
void makeDamagedTable(const std::string &dir) {
    ASSERT_EQ(cv::PliSAM_TableCreate(dir, "Fix: K,C,6, V,C,20; KI: K;"), cv::PL_NOERROR);
    int h = cv::PliSAM_TableOpen(dir, "Fix");
    for (int i = 0; i < 30; ++i) {
        cv::PliSAM_NewRow(h);
        cv::PliSAM_SetColumn(h, "K", "k" + std::to_string(i));
        cv::PliSAM_SetColumn(h, "V", "v");
        ASSERT_EQ(cv::PliSAM_RowAdd(h), cv::PL_NOERROR);
    }
    cv::PliSAM_TableClose(h);
    int fd = open((dir + "Fix.i00").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const unsigned char root[4] = {9, 0, 0, 0};
    EXPECT_EQ(pwrite(fd, root, 4, 12), 4);
    close(fd);
}

std::vector<std::string> entries(const std::string &dir) {
    std::vector<std::string> names;
    for (const auto &e : fs::recursive_directory_iterator(dir)) names.push_back(e.path().string());
    return names;
}

TEST(TableTool, HelpAndVersion) {
    cv::testing::TempDir dir;
    ToolRun help = runTool(dir.path(), {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: cv_tabletool check|rebuild FOLDER TABLE"), std::string::npos);
    ToolRun version = runTool(dir.path(), {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("cv_tabletool ") + CV_VERSION_TEXT + "\n");
    EXPECT_TRUE(entries(dir.path()).empty());
}

TEST(TableTool, BadArgumentsGiveUsageAndExitTwoTouchingNothing) {
    cv::testing::TempDir dir;
    const std::string data = dir.sub("data");
    makeDamagedTable(data);
    const std::vector<std::string> before = entries(dir.path());
    struct Case {
        std::vector<std::string> args;
        const char *says;
    } cases[] = {
        {{}, "expected a command"},
        {{"check"}, "expected a command"},
        {{"check", data}, "expected a command"},
        {{"check", data, "Fix", "more"}, "expected a command"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"--help", "extra"}, "unknown option --help"},
        {{"check", data, "Fix", "-v"}, "unknown option -v"},
        {{"repair", data, "Fix"}, "unknown command repair"},
        {{"rebuild", dir.path() + "/missing", "Fix"}, "no such folder"},
        {{"rebuild", data, "Nothing"}, "no table Nothing"},
        {{"rebuild", data, "../data/Fix"}, "no table"},
        {{"check", data, ""}, "no table"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0] + " " + (c.args.size() > 1 ? c.args.back() : ""));
        ToolRun r = runTool(dir.path(), c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("usage: cv_tabletool"), std::string::npos);
        EXPECT_TRUE(r.out.empty());
        EXPECT_EQ(entries(dir.path()), before);
    }
}

TEST(TableTool, CheckFindsDamageRebuildMendsIt) {
    cv::testing::TempDir dir;
    const std::string data = dir.sub("data");
    makeDamagedTable(data);
    ToolRun damaged = runTool(dir.path(), {"check", data, "Fix"});
    EXPECT_EQ(damaged.status, 1) << damaged.out;
    ToolRun rebuilt = runTool(dir.path(), {"rebuild", data, "Fix"});
    EXPECT_EQ(rebuilt.status, 0) << rebuilt.out << rebuilt.err;
    EXPECT_EQ(rebuilt.out.rfind("30 live rows, 0 deleted rows\n", 0), 0u) << rebuilt.out;
    ToolRun sound = runTool(dir.path(), {"check", data.substr(0, data.size() - 1), "Fix"});
    EXPECT_EQ(sound.status, 0) << sound.out;
}

// ---- a replacement killed under way -----------------------------------------

// The old table has one index; the rows that replace it have two.
constexpr int kNewRows = 300;

std::string key(int i) { return "k" + std::to_string(1000 + i); }

void makeTableAndSide(const std::string &data) {
    cv::closeKeptTables();
    cv::engine_io::setDurable(false);
    ASSERT_EQ(cv::tableCreate(data, "T", "T:|K,C,8,|V,C,40;|KIdx: K;"), 0);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(cv::rowAdd(data, "T", {{"K", key(i)}, {"V", "old"}}), 0);
    ASSERT_EQ(cv::tableCreate(data, cv::kSideTable,
                              std::string(cv::kSideTable) + ":|K,C,8,|V,C,40;|KIdx: K;|VIdx:[DUPS] V;"),
              0);
    for (int i = 0; i < kNewRows; ++i)
        ASSERT_EQ(cv::rowAdd(data, cv::kSideTable, {{"K", key(i)}, {"V", "v" + std::to_string(i % 7)}}), 0);
    cv::closeKeptTables();
    cv::engine_io::setDurable(true);
}

uint64_t gKillAt = 0;
void killAtWrite(uint64_t n) {
    if (n == gKillAt) raise(SIGKILL);
}

// Replaces T by the side table in a child process killed at its killAt-th
// write; true when it was killed.
bool replacementKilledAt(const std::string &data, uint64_t killAt) {
    pid_t pid = fork();
    if (pid == 0) {
        gKillAt = killAt;
        cv::engine_io::setWriteHook(killAtWrite);
        _exit(cv::tableReplace(data, "T", kNewRows) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return true;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the replacement failed without being killed";
    return false;
}

// The keys each index of T walks to.
std::vector<std::set<std::string>> keysByIndex(const std::string &data) {
    std::vector<std::set<std::string>> out;
    int h = cv::PliSAM_TableOpen(data, "T");
    if (h <= 0) return out;
    for (const char *index : {"KIdx", "VIdx"}) {
        std::set<std::string> keys;
        if (cv::PliSAM_UseIndex(h, index) == cv::PL_NOERROR) {
            for (int f = cv::PliSAM_FindFirst(h); f >= 0; f = cv::PliSAM_FindNext(h))
                if (cv::PliSAM_RowRead(h) == cv::PL_NOERROR) keys.insert(cv::PliSAM_GetColumn(h, "K"));
        }
        out.push_back(keys);
    }
    cv::PliSAM_TableClose(h);
    return out;
}

// The replacement killed at each write once its record is written: check
// and rebuild finish it first, so the library's start has nothing left to
// finish over a rebuilt index, and every row is read by every index.
TEST(TableTool, AReplacementKilledUnderWayIsFinishedBeforeCheckAndRebuild) {
    std::set<std::string> all;
    for (int i = 0; i < kNewRows; ++i) all.insert(key(i));
    int killedAfterRecord = 0;
    for (uint64_t k = 1;; ++k) {
        cv::testing::TempDir home;
        const std::string data = home.sub("Data");
        makeTableAndSide(data);
        const bool killed = replacementKilledAt(data, k);
        if (!killed) break;
        if (!cv::recordedReplacement(data)) continue;  // killed before the record: the old table stands
        ++killedAfterRecord;
        SCOPED_TRACE("killed at write " + std::to_string(k));
        for (const char *command : {"check", "rebuild"}) {
            ToolRun r = runTool(home.path(), {command, data, "T"});
            EXPECT_EQ(r.status, 0) << command << ": " << r.out << r.err;
            if (std::string(command) == "check") {
                EXPECT_EQ(r.out.rfind("finished the replacement of table T recorded in " + data + "_SyncCopy.rpl\n", 0), 0u)
                    << r.out;
            }
            EXPECT_NE(r.out.find(std::to_string(kNewRows) + " live rows, 0 deleted rows\n"), std::string::npos)
                << command << ": " << r.out;
        }
        EXPECT_FALSE(cv::recordedReplacement(data));
        cv::openLibrary(home.path() + "/", 1, false);
        cv::closeLibrary();
        cv::closeKeptTables();
        EXPECT_EQ(keysByIndex(data), (std::vector<std::set<std::string>>{all, all}));
    }
    EXPECT_GT(killedAfterRecord, 3) << "kills fell after the record";
}

// A record the tool cannot finish is named, and nothing is checked.
TEST(TableTool, AReplacementThatCannotBeFinishedIsNamed) {
    cv::testing::TempDir dir;
    const std::string data = dir.sub("data");
    makeDamagedTable(data);
    std::ofstream(data + "_SyncCopy.rpl") << "CVRPL1\n../outside\n.tbl\n";
    ToolRun r = runTool(dir.path(), {"rebuild", data, "Fix"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the replacement of an unreadable table recorded in " + data + "_SyncCopy.rpl could not be "
                         "finished"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(r.out.empty());
    // Nothing was rebuilt: the table is as damaged as before.
    std::filesystem::remove(data + "_SyncCopy.rpl");
    EXPECT_EQ(runTool(dir.path(), {"check", data, "Fix"}).status, 1);
}

// ---- beside a running print server ------------------------------------------

// A print server on a demo folder holds it: a rebuild of one of its tables
// is refused and changes nothing, also through a link to the folder; a
// check still runs (it reads under the table's change lock, as the server's
// readers do), unless a replacement left recorded there would have to be
// finished first, which is the server's to do.  Once the server has ended,
// the rebuild runs.
TEST(TableTool, NothingChangesAFolderARunningServerHolds) {
    cv::testing::TempDir dir;
    const std::string site = dir.path() + "/site", data = site + "/Data/", link = dir.path() + "/link";
    const cv::test::PortReservation reserved;
    const int port = reserved.port();
    ASSERT_EQ(std::system((std::string(CV_MAKE_DEMO_DATA) + " " + site + " --port " + std::to_string(port) +
                           " > /dev/null")
                              .c_str()),
              0);
    makeDamagedTable(data);
    fs::create_directory_symlink(data, link);
    cv::test::Program server(cv::test::startProgram(
        {CV_PRINTSERVER, "--data", site, "--port", std::to_string(port), "--bind", "127.0.0.1"},
        {"CORVANTA_INSTALLATION=" + dir.path() + "/no-installation.ini"}));
    ASSERT_TRUE(cv::test::waitUntil([port] { return cv::test::tcpListening(port); }));
    const std::string held = "cv_tabletool: the data folder " + fs::canonical(site).string() +
                             " is in use by cvprintserver (process " + std::to_string(server.pid()) + "), which holds " +
                             fs::canonical(site).string() + "/Config/cvprintserver.lck; ";
    struct Case {
        const char *what;
        std::vector<std::string> args;
        bool recorded;  // a replacement record the tool would finish first
        std::string err, out;
    } cases[] = {
        {"a rebuild", {"rebuild", data, "Fix"}, false, held + "nothing was rebuilt\n", ""},
        {"a rebuild through a link", {"rebuild", link, "Fix"}, false, held + "nothing was rebuilt\n", ""},
        {"a check", {"check", data, "Fix"}, false, "", "30 live rows, 0 deleted rows\n"},
        {"a check with a replacement recorded", {"check", data, "Fix"}, true,
         held + "the table replacement recorded in " + data + "_SyncCopy.rpl is left to it; nothing was checked\n",
         ""},
    };
    for (const Case &c : cases) {
        const std::string record = data + cv::kSideTable + ".rpl";
        if (c.recorded) std::ofstream(record) << "CVRPL1\n../outside\n.tbl\n";
        ToolRun r = runTool(dir.path(), c.args);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << c.what;
        EXPECT_FALSE(cv::checkTable(data, "Fix").ok()) << c.what << ": the table was rebuilt";
        EXPECT_EQ(cv::fileExists(record), c.recorded) << c.what;
        fs::remove(record);
    }

    kill(server.pid(), SIGTERM);
    EXPECT_EQ(cv::test::exitStatus(server.release()), 0);
    ToolRun rebuilt = runTool(dir.path(), {"rebuild", data, "Fix"});
    EXPECT_EQ(rebuilt.status, 0) << rebuilt.err;
    EXPECT_TRUE(cv::checkTable(data, "Fix").ok());
}

// A site whose "Data" is a link to tables kept elsewhere: its print server
// holds it whether the tool is given the link or, from the site's own
// installation, the tables the link names.  Once the server has ended the
// rebuild runs and holds the lock itself, as it does on a folder where no
// server has ever run, whose lock file it makes; a check takes it too.
TEST(TableTool, TheDataFolderOfTablesBehindALinkIsFoundAndLocked) {
    cv::testing::TempDir dir;
    const std::string site = dir.path() + "/site", store = dir.path() + "/store";
    const cv::test::PortReservation reserved;
    const int port = reserved.port();
    ASSERT_EQ(std::system((std::string(CV_MAKE_DEMO_DATA) + " " + site + " --port " + std::to_string(port) +
                           " > /dev/null")
                              .c_str()),
              0);
    fs::rename(site + "/Data", store);
    fs::create_directory_symlink(store, site + "/Data");
    makeDamagedTable(store + "/");
    const std::string installation = dir.path() + "/installation.ini";
    std::ofstream(installation) << "DataPath=" << site << "\nServerType=Server\n";
    const std::string noInstallation = dir.path() + "/no-installation.ini";
    cv::test::Program server(cv::test::startProgram(
        {CV_PRINTSERVER, "--data", site, "--port", std::to_string(port), "--bind", "127.0.0.1"},
        {"CORVANTA_INSTALLATION=" + noInstallation}));
    ASSERT_TRUE(cv::test::waitUntil([port] { return cv::test::tcpListening(port); }));
    const std::string held = "cv_tabletool: the data folder " + site + " is in use by cvprintserver (process " +
                             std::to_string(server.pid()) + "), which holds " + site +
                             "/Config/cvprintserver.lck; nothing was rebuilt\n";
    struct Case {
        const char *what;
        std::string folder, installation;
    } cases[] = {
        {"the link", site + "/Data", noInstallation},
        {"the link, ending in a slash", site + "/Data/", noInstallation},
        {"the tables it names, the site the installation's", store, installation},
    };
    for (const Case &c : cases) {
        ToolRun r = runTool(dir.path(), {"rebuild", c.folder, "Fix"}, c.installation);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.err, held) << c.what;
        EXPECT_FALSE(cv::checkTable(store + "/", "Fix").ok()) << c.what << ": the table was rebuilt";
    }

    kill(server.pid(), SIGTERM);
    EXPECT_EQ(cv::test::exitStatus(server.release()), 0);
    auto holder = [](const std::string &dataFolder) {
        std::ifstream in(dataFolder + "/Config/cvprintserver.lck");
        std::string pid, program;
        in >> pid >> program;
        return program;
    };
    ToolRun rebuilt = runTool(dir.path(), {"rebuild", site + "/Data", "Fix"}, noInstallation);
    EXPECT_EQ(rebuilt.status, 0) << rebuilt.err;
    EXPECT_TRUE(cv::checkTable(store + "/", "Fix").ok());
    EXPECT_EQ(holder(site), "cv_tabletool");

    const std::string fresh = dir.path() + "/fresh";
    fs::create_directories(fresh + "/Data");
    makeDamagedTable(fresh + "/Data/");
    ASSERT_FALSE(fs::exists(fresh + "/Config/cvprintserver.lck"));
    rebuilt = runTool(dir.path(), {"rebuild", fresh + "/Data", "Fix"}, noInstallation);
    EXPECT_EQ(rebuilt.status, 0) << rebuilt.err;
    EXPECT_EQ(holder(fresh), "cv_tabletool") << "the rebuild made the lock file and held it";

    // A check takes the lock before it looks for a replacement to finish,
    // so that it never finishes one a server records meanwhile beside it.
    const std::string checked = dir.path() + "/checked";
    fs::create_directories(checked + "/Data");
    makeDamagedTable(checked + "/Data/");
    EXPECT_EQ(runTool(dir.path(), {"check", checked + "/Data", "Fix"}, noInstallation).status, 1);
    EXPECT_EQ(holder(checked), "cv_tabletool");
}

}  // namespace
