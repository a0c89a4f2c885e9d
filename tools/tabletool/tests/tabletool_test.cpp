// The table tool as a user runs it: its answers to bad arguments, and check
// finding a damaged index that rebuild then mends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "library/storage/engine_codes.h"
#include "library/storage/table.h"
#include "testsupport/test_dirs.h"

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

// Runs the tool in folder `cwd` with the given arguments.
ToolRun runTool(const std::string &cwd, std::vector<std::string> args) {
    args.insert(args.begin(), CV_TABLETOOL);
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(127);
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

}  // namespace
