// Every program's command line, run as a user would: --help and --version
// answer with 0; a bad or unknown argument prints the usage and exits 2
// before anything starts or is created (the working folder stays empty, no
// port is taken); SIGHUP ends the print server as cleanly as TERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/shared_map.h"
#include "testsupport/loopback.h"
#include "testsupport/test_dirs.h"
#include "testsupport/wait.h"

namespace {

namespace fs = std::filesystem;

// exitCode is otherwise the exit status, or 128 plus the signal number when the process was ended
// by a signal (see reap).
struct Outcome {
    int exitCode = -1;  // -1: did not end by itself within the wait
    std::string out, err;
};

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Starts program (below the build folder) in cwd with a private
// environment: no installation settings, the offscreen Qt platform.
pid_t spawn(const std::string &program, const std::vector<std::string> &args, const std::string &cwd,
            const std::string &outFile, const std::string &errFile, const std::string &installation) {
    // In the child, a failure before exec exits 126 and a failed execv exits 127, so those codes
    // stand for the child setup and not for the program.
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(126);
        if (!freopen(outFile.c_str(), "w", stdout) || !freopen(errFile.c_str(), "w", stderr)) _exit(126);
        // run points this at a file under the logs folder that the tests never write, so the
        // programs find no installation settings.
        setenv("CORVANTA_INSTALLATION", installation.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // argv[0] is the full path; the arguments are copied so that execv gets non-const pointers
        // that stay valid until the exec.
        std::string path = std::string(CV_BINARY_DIR) + "/" + program;
        std::vector<char *> argv{path.data()};
        std::vector<std::string> copy = args;
        for (auto &a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

// Waits for pid at most `wait`; kills it after that.
int reap(pid_t pid, std::chrono::milliseconds wait) {
    auto end = std::chrono::steady_clock::now() + wait;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class CommandLines : public ::testing::Test {
protected:
    // Output and errors go to files in logs_, outside the working folder, so workEmpty sees only
    // what the program itself made; each run overwrites both files.
    Outcome run(const std::string &program, const std::vector<std::string> &args) {
        Outcome r;
        pid_t pid = spawn(program, args, work_, logs_.path() + "/out", logs_.path() + "/err",
                          logs_.path() + "/no-installation.ini");
        r.exitCode = reap(pid, cv::test::kGenerousWait);
        r.out = slurp(logs_.path() + "/out");
        r.err = slurp(logs_.path() + "/err");
        return r;
    }
    bool workEmpty() const { return fs::is_empty(work_); }

    cv::testing::TempDir logs_;
    cv::testing::TempDir cwd_;
    // cwd_ is declared before work_, so it exists when work_ takes its path.
    std::string work_ = cwd_.path();
};

const char *const kServer = "server/cvprintserver";
const char *const kDemoData = "tools/demodata/cv_make_demo_data";
const char *const kPrinter = "tools/demoprinter/cvdemoprinter";
const char *const kClient = "client/main/CVSolvaneClient";
const char *const kShots = "client/main/cvclient_screenshots";

TEST_F(CommandLines, HelpAndVersionAnswerWithoutStarting) {
    for (const char *program : {kServer, kDemoData, kPrinter, kClient, kShots}) {
        // A program missing from the build folder is skipped, so such a build checks only the
        // programs present.
        if (!fs::exists(std::string(CV_BINARY_DIR) + "/" + program)) continue;  // no Qt build
        std::string name = fs::path(program).filename();
        Outcome help = run(program, {"--help"});
        EXPECT_EQ(help.exitCode, 0) << program << help.err;
        // rfind at position 0 checks that the output starts with "usage: <name> ".
        EXPECT_EQ(help.out.rfind("usage: " + name + " ", 0), 0u) << program << help.out;
        Outcome version = run(program, {"--version"});
        EXPECT_EQ(version.exitCode, 0) << program;
        // Exact text, for example "cvprintserver 1.0\n".
        EXPECT_EQ(version.out, name + " 1.0\n") << program;
        EXPECT_TRUE(workEmpty()) << program << " created something";
    }
}

TEST_F(CommandLines, BadArgumentsPrintTheUsageAndExitTwo) {
    // Its port is passed wherever a case takes a valid port and is checked after every case, so a
    // program that started listening despite a bad argument would be caught.
    const cv::test::PortReservation reserved;  // where nothing may listen
    const std::string port = std::to_string(reserved.port());
    struct Case {
        const char *program;
        std::vector<std::string> args;
        const char *why;  // in the message
    };
    // Each case gives the program, its arguments and a piece of text that must appear on stderr.
    const std::vector<Case> cases = {
        {kServer, {"--port", "abc"}, "bad value for --port"},
        {kServer, {"--port", "99999"}, "bad value for --port"},
        {kServer, {"--port", "0"}, "bad value for --port"},
        {kServer, {"--port", "12x"}, "bad value for --port"},
        {kServer, {"--port=-1"}, "bad value for --port"},
        {kServer, {"--port"}, "--port needs a value"},
        {kServer, {"--data", ""}, "bad value for --data"},
        {kServer, {"--verbose"}, "unknown option --verbose"},
        {kServer, {"-p", port}, "unknown option -p"},
        {kServer, {"data"}, "unexpected argument"},
        {kDemoData, {}, "missing DIR"},
        {kDemoData, {"made", "--port", "abc"}, "bad value for --port"},
        {kDemoData, {"--lpd-port", "70000", "made"}, "bad value for --lpd-port"},
        {kDemoData, {"--templates", "maybe", "made"}, "--templates takes \"yes\" or \"no\""},
        {kDemoData, {"--bogus", "made"}, "unknown option --bogus"},
        {kDemoData, {"made", "other"}, "unexpected argument"},
        {kDemoData, {"-h"}, "unknown option -h"},
        {kPrinter, {}, "missing FOLDER"},
        {kPrinter, {"jobs", "abc"}, "bad PORT"},
        {kPrinter, {"jobs", "65536"}, "bad PORT"},
        {kPrinter, {"jobs", port, "CVPRINTER", "extra"}, "unexpected argument"},
        {kPrinter, {"--port", port, "jobs"}, "unknown option --port"},
        {kClient, {"-platform", "offscreen"}, "unknown option -platform"},
        {kClient, {"extra"}, "unexpected argument"},
        {kShots, {"shots", "ADMIN"}, "missing PASSWORD"},
        {kShots, {"shots", "ADMIN", "pw", "more"}, "unexpected argument"},
    };
    for (const Case &c : cases) {
        if (!fs::exists(std::string(CV_BINARY_DIR) + "/" + c.program)) continue;
        std::string name = fs::path(c.program).filename();
        // Builds a label such as "cvprintserver '--port' 'abc'" for the failure messages.
        std::string what = name;
        for (const auto &a : c.args) what += " '" + a + "'";
        Outcome r = run(c.program, c.args);
        // Exit 2, the reason, the usage on stderr and nothing on stdout must all hold for the same
        // run.
        EXPECT_EQ(r.exitCode, 2) << what << "\n" << r.err;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << what << "\n" << r.err;
        EXPECT_NE(r.err.find("usage: " + name + " "), std::string::npos) << what << "\n" << r.err;
        EXPECT_EQ(r.out, "") << what;
        EXPECT_TRUE(workEmpty()) << what << " created something";
        EXPECT_FALSE(cv::test::tcpListening(std::stoi(port))) << what;
    }
}

// With no settings file the client exits 1, not 2, and its message names the path it looked for,
// the one run passes.
TEST_F(CommandLines, TheClientWithoutInstallationSettingsSaysWhereItLooked) {
    if (!fs::exists(std::string(CV_BINARY_DIR) + "/" + kClient)) GTEST_SKIP() << "no Qt build";
    Outcome r = run(kClient, {});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find(logs_.path() + "/no-installation.ini"), std::string::npos) << r.err;
    EXPECT_TRUE(workEmpty());
}

// The print server on a demo folder, ended by a signal: each ends it with
// 0 after closing the library, which removes its shared maps and lock
// files and their folder.
TEST_F(CommandLines, HangUpAndTerminateStopTheServerCleanly) {
    // One data folder serves all three signals; the demo data is made into it again each round
    // with that round's port.
    cv::testing::TempDir data;
    for (int sig : {SIGHUP, SIGTERM, SIGINT}) {
        const cv::test::PortReservation reserved;
        const int port = reserved.port();
        // The server is started with only --data and is then awaited on this port, so the port
        // comes from the demo data.
        Outcome made = run(kDemoData, {data.path(), "--port", std::to_string(port)});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        // spawn and not run, since run would wait for the server to end.
        pid_t pid = spawn(kServer, {"--data", data.path()}, work_, logs_.path() + "/out", logs_.path() + "/err",
                          logs_.path() + "/no-installation.ini");
        ASSERT_TRUE(cv::test::waitUntil([port] { return cv::test::tcpListening(port); })) << slurp(logs_.path() + "/err");
        const std::string shared = cv::sharedStateFolder(data.path());
        // Counts the shared folder itself plus each entry in it; the error_code forms make a
        // missing folder count 0 instead of throwing.
        auto sharedEntries = [&] {
            int n = 0;
            std::error_code ec;
            n += fs::exists(shared, ec);
            for (const auto &e : fs::directory_iterator(shared, ec)) n += !e.path().empty();
            return n;
        };
        EXPECT_GT(sharedEntries(), 0) << "the open library holds shared maps";
        kill(pid, sig);
        // 0 means the server ended by itself after the signal; dying from the signal would give
        // 128 plus its number.
        EXPECT_EQ(reap(pid, cv::test::kGenerousWait), 0) << strsignal(sig);
        EXPECT_NE(slurp(logs_.path() + "/err").find("stopping (signal " + std::to_string(sig) + ")"),
                  std::string::npos)
            << strsignal(sig);
        // Checked after the exit, since the server removes these while closing the library.
        EXPECT_EQ(sharedEntries(), 0) << strsignal(sig) << ": shared maps or lock files left behind";
        EXPECT_FALSE(cv::test::tcpListening(port));
    }
}

}  // namespace
