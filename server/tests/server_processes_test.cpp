// The real server started by a test as its account (daemon) is the process
// the test holds, in place: that process is the server, of the server's
// account, a child of the test, so that stopping it ends the server itself,
// never only a runuser that may end before the server it forked.  And a
// test program that leaves a server it started running fails at its end,
// naming it, and leaves nothing behind: the server is asked to stop, as a
// test's own end would, and its shared state goes with it.  A program is
// started as it should be while another thread of the test changes the
// environment, and code of the test's runs as another account only while
// no other thread of the test runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/shared_map.h"
#include "testsupport/accounts.h"
#include "testsupport/loopback.h"
#include "testsupport/programs.h"
#include "testsupport/server_site.h"
#include "testsupport/test_dirs.h"
#include "testsupport/wait.h"

namespace {

namespace test = cv::test;

using test::bytesOf;

// The value of a "Name:\tvalue..." line of /proc/PID/status, its first word.
std::string statusField(pid_t pid, const std::string &name) {
    const std::string status = bytesOf("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find("\n" + name + ":\t");
    if (at == std::string::npos) return "";
    const size_t from = at + name.size() + 3;
    return status.substr(from, status.find_first_of("\t\n", from) - from);
}

// The live processes whose command line names dir (a server on it).
std::vector<pid_t> processesOn(const std::string &dir) {
    std::vector<pid_t> found;
    for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string line = bytesOf(entry.path().string() + "/cmdline");
        for (char &c : line)
            if (c == '\0') c = ' ';
        test::ProcessState s;
        if (line.find(" " + dir + " ") != std::string::npos && test::processState(std::stoi(name), &s) &&
            s.state != 'Z')
            found.push_back(std::stoi(name));
    }
    return found;
}

// The folder a test program run by ATestProgramThatLeavesAServerRunning...
// keeps its left server's site and standard error in (the folder of the
// file CV_LEAVE_A_SERVER names, the running test's), or "" in any other run.
std::string leftServersFolder() {
    const char *pidFile = std::getenv("CV_LEAVE_A_SERVER");
    return pidFile ? std::filesystem::path(pidFile).parent_path().string() : std::string();
}

// A site of the server's account, and the server started on it as that
// account, its standard error into the logs folder.
class ServerProcesses : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(site_.make(), ""); }
    pid_t startServer() const { return site_.start(); }
    bool listening() const {
        return test::waitUntil([&] { return test::tcpListening(site_.port()); });
    }

    cv::testing::TempDir root_, logs_;
    const std::string left_ = leftServersFolder();
    const std::string dir_ = left_.empty() ? root_.path() : left_ + "/site";
    const std::string err_ = (left_.empty() ? logs_.path() : left_) + "/server.err";
    const test::ServersSite site_{CV_PRINTSERVER, dir_, logs_.path(), err_};
};

TEST_F(ServerProcesses, TheHeldProcessIsTheServerAsItsAccountAndItsStopLeavesNothing) {
    test::Program server(startServer());
    ASSERT_TRUE(listening()) << bytesOf(err_);
    const pid_t pid = server.pid();
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe"),
              std::filesystem::canonical(CV_PRINTSERVER));
    EXPECT_EQ(statusField(pid, "Uid"), std::to_string(test::userId("daemon")));
    EXPECT_EQ(statusField(pid, "Gid"), std::to_string(test::groupId("daemon")));
    EXPECT_EQ(statusField(pid, "PPid"), std::to_string(getpid()));
    EXPECT_EQ(processesOn(dir_), std::vector<pid_t>{pid});

    test::stopProgram(server.release());
    EXPECT_EQ(processesOn(dir_), std::vector<pid_t>{});
    EXPECT_FALSE(test::tcpListening(site_.port()));
}

// Run as a test program of its own (CV_LEAVE_A_SERVER names a file): the
// test starts the server, writes its process id to that file and leaves it
// running.  Otherwise it runs that test program and finds it failed, the
// server named, and nothing of it left.
TEST_F(ServerProcesses, ATestProgramThatLeavesAServerRunningFailsAndEndsIt) {
    if (const char *pidFile = std::getenv("CV_LEAVE_A_SERVER")) {
        test::Program server(startServer());
        ASSERT_TRUE(listening()) << bytesOf(err_);
        std::ofstream(pidFile) << server.pid() << " " << dir_;
        server.release();
        return;
    }
    const std::string pidFile = logs_.path() + "/left.pid", out = logs_.path() + "/run.out";
    const std::string run = "CV_LEAVE_A_SERVER=" + pidFile + " /proc/" + std::to_string(getpid()) +
                            "/exe "
                            "--gtest_filter=ServerProcesses."
                            "ATestProgramThatLeavesAServerRunningFailsAndEndsIt >" +
                            out + " 2>&1";
    const int status = std::system(run.c_str());
    const std::string output = bytesOf(out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << output;
    std::string leftPid, leftDir;
    std::istringstream(bytesOf(pidFile)) >> leftPid >> leftDir;
    ASSERT_FALSE(leftPid.empty()) << output;
    EXPECT_NE(output.find("a program this test program started is left running at its end: " +
                          std::string(CV_PRINTSERVER) + " (process " + leftPid + ")"),
              std::string::npos)
        << output;
    // Ended by the time the test program was, asked to stop first: it
    // closed its library, and nothing of its shared state is left.
    EXPECT_EQ(processesOn(leftDir), std::vector<pid_t>{});
    EXPECT_NE(bytesOf(logs_.path() + "/server.err").find("cvprintserver: stopping (signal " + std::to_string(SIGTERM) + ")"),
              std::string::npos)
        << bytesOf(logs_.path() + "/server.err");
    EXPECT_FALSE(std::filesystem::exists(cv::sharedStateFolder(leftDir)));
}

// Programs started (here a shell that checks what it was given) while
// another thread of the test changes the environment all the time: each
// runs and ends with what it was given, none hangs before it runs.  They
// start in rounds, a round's programs all started before the first is
// waited for, so that on a busy machine the test takes the time of its
// starts, not that of the turns the machine gives each child in sequence.
TEST(StartedPrograms, StartWhileAnotherThreadChangesTheEnvironment) {
    ASSERT_EQ(setenv("CV_CHANGED_ALL_THE_TIME", "a", 1), 0);
    std::atomic<bool> done{false};
    std::thread changer([&] {
        for (bool a = false; !done; a = !a) setenv("CV_CHANGED_ALL_THE_TIME", a ? "a" : "b", 1);
    });
    const std::shared_ptr<void> stop(nullptr, [&](void *) {
        done = true;
        changer.join();
    });
    constexpr int kStarts = 300, kRound = 20;
    for (int first = 0; first < kStarts; first += kRound) {
        std::vector<std::pair<int, pid_t>> round;
        for (int i = first; i < first + kRound; ++i) {
            const pid_t pid = test::startProgram(
                {"/bin/sh", "-c", "test \"$CV_GIVEN\" = \"" + std::to_string(i) + "\""}, {"CV_GIVEN=" + std::to_string(i)});
            EXPECT_GT(pid, 0) << "start " << i;
            if (pid > 0) round.emplace_back(i, pid);
        }
        for (const auto &[i, pid] : round) EXPECT_EQ(test::exitStatus(pid), 0) << "start " << i << " (-1: it never ran)";
        if (::testing::Test::HasFailure()) return;
    }
}

// A program run to its end as another account (as the synchronisation's
// tests run cvsync) gives its exit status and its output; one that has not
// ended within its bound, or that left a program it started holding its
// output, is ended with all it started, and the run gives -1 and names it
// at the end of the output, where it once waited for ever, until ctest's
// own bound ended the whole test program.
TEST(StartedPrograms, ARunToItsEndEndsWithinItsBound) {
    const cv::testing::TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const std::string never = dir.path() + "/never";
    ASSERT_TRUE(std::ofstream(never).good());
    ASSERT_EQ(chmod(never.c_str(), 0644), 0);
    const std::string waits = "tail -f " + never;
    const std::string named = "/bin/sh did not end within 1 s; it was ended, with what it started\n";
    const struct {
        const char *what;
        std::string script;
        int status;
        std::string output;  // the whole output, or how it ends
    } cases[] = {
        {"a program that ends", "echo out; echo err >&2; read line; echo \"$line\"; exit 3", 3, "out\nerr\ngiven\n"},
        {"one that waits for ever", "echo started; " + waits + "; :", -1, named},
        {"one that closed its output and waits", "echo started; exec >&- 2>&-; " + waits + " >/dev/null; :", -1,
         named},
        {"one that ended, leaving what it started holding its output", "echo started; " + waits + " & :", -1,
         named},
    };
    for (const auto &c : cases) {
        std::string output;
        const int status = test::runToEnd(test::kOutsideAccount, {"/bin/sh", "-c", c.script}, {}, "given", &output,
                                          c.status < 0 ? std::chrono::seconds(1) : test::kProgramRunBound);
        EXPECT_EQ(status, c.status) << c.what << ": " << output;
        if (c.status >= 0) {
            EXPECT_EQ(output, c.output) << c.what;
        } else {
            EXPECT_TRUE(output.ends_with(c.output)) << c.what << ": " << output;
        }
        EXPECT_TRUE(test::waitUntil([&] { return processesOn(never).empty(); })) << c.what << ": left running";
    }
}

// Code of the test's runs as another account only in a child forked while
// the test runs no other thread: with one running, nothing is forked, and
// the run says why.  Once the thread is joined, it runs.
TEST(StartedPrograms, CodeRunsAsAnotherAccountOnlyWhileNoOtherThreadRuns) {
    std::mutex held;
    std::unique_lock<std::mutex> hold(held);
    std::thread other([&] { std::lock_guard<std::mutex> wait(held); });
    const std::string refused = test::asAccount(test::kOutsideAccount, [] { return std::string("ran"); });
    hold.unlock();
    other.join();
    EXPECT_EQ(refused.rfind("(not run as games: the test program runs 2 threads", 0), 0u) << refused;
    EXPECT_EQ(test::asAccount(test::kOutsideAccount, [] { return std::to_string(geteuid()); }),
              std::to_string(test::userId("games")));
}

}  // namespace
