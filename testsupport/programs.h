#pragma once
// Programs a test starts as child processes of its own, and their ends.
//
// Each program runs in a process group of its own, so that what it starts
// in turn ends with it.  One started as another account becomes that
// account itself, in place: the process the test holds is the program (a
// server's process id, its account in /proc), never a runuser or su that
// forks it and may end before it, leaving it behind.  Stopping a program
// signals its group, waits for it and kills it past a bound.
//
// What a test program started and left running when it ends is a fault of
// that program: its tests fail (left_programs.cpp, a Google Test listener;
// a program without Google Test exits with status 1) and the programs are
// ended as stopProgram ends them (SIGTERM, SIGKILL past a bound), so that
// nothing outlives the run, nor what a server would leave when killed.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/accounts.h"
#include "testsupport/wait.h"

namespace cv::test {

// What /proc tells of a process: its state letter ('Z' a zombie), its
// process group and its start (clock ticks after boot, telling a process
// from a later one given the same id).
struct ProcessState {
    char state = 0;
    pid_t group = -1;
    unsigned long long start = 0;
};
inline bool processState(pid_t pid, ProcessState *out) {
    char path[32], text[1024];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return false;
    text[n] = '\0';
    // The name, in parentheses, may hold spaces and parentheses itself.
    const char *name = std::strrchr(text, ')');
    if (!name) return false;
    // After the name: state, parent, group, ... the start is field 22.
    unsigned long long start = 0;
    long group = 0;
    char state = 0;
    if (std::sscanf(name + 1, " %c %*d %ld %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
                    &state, &group, &start) != 3)
        return false;
    *out = {state, static_cast<pid_t>(group), start};
    return true;
}

// The live processes of group but its leader (which this process has not
// reaped, so that the group's id is not given to another meanwhile).
inline std::vector<pid_t> othersInGroup(pid_t group) {
    std::vector<pid_t> others;
    DIR *proc = opendir("/proc");
    if (!proc) return others;
    while (const dirent *entry = readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        ProcessState s;
        if (*end == '\0' && pid > 0 && pid != group && processState(static_cast<pid_t>(pid), &s) &&
            s.group == group && s.state != 'Z')
            others.push_back(static_cast<pid_t>(pid));
    }
    closedir(proc);
    return others;
}

// The programs startProgram started and none of the helpers below has
// reaped yet (a test that reaps one itself leaves it here, found reaped at
// the end).
struct StartedProgram {
    pid_t pid;
    unsigned long long start;
    std::string name;
};
// Never destroyed: the check at the program's exit reads them after the
// program's static objects are gone.
inline std::mutex &startedLock() {
    static std::mutex *const lock = new std::mutex;
    return *lock;
}
inline std::vector<StartedProgram> &startedPrograms() {
    static std::vector<StartedProgram> *const started = new std::vector<StartedProgram>;
    return *started;
}
inline void forgetProgram(pid_t pid) {
    std::lock_guard<std::mutex> hold(startedLock());
    auto &started = startedPrograms();
    for (auto it = started.begin(); it != started.end();) it = it->pid == pid ? started.erase(it) : it + 1;
}

// Whether pid, a child not reaped yet, has ended (it is then left
// unreaped, its id still its own).
inline bool programEnded(pid_t pid) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid;
}

// Sends sig to pid, a child not reaped yet, and to its process group when
// it leads one (startProgram's do; the group's id is the child's own, so
// no other process can lead it).
inline void signalProgram(pid_t pid, int sig) {
    kill(pid, sig);
    kill(-pid, sig);
}

// Ends the program pid (a child of this process, not reaped yet) and what
// it started in its group: SIGTERM, and SIGKILL to what is left past
// bound; returns its wait status once reaped.
inline int endProgramGroup(pid_t pid, std::chrono::steady_clock::duration bound) {
    signalProgram(pid, SIGTERM);
    if (!waitUntil([&] { return programEnded(pid); }, bound)) signalProgram(pid, SIGKILL);
    if (!waitUntil([&] { return othersInGroup(pid).empty(); }, bound)) {
        signalProgram(pid, SIGKILL);
        waitUntil([&] { return othersInGroup(pid).empty(); });
    }
    forgetProgram(pid);  // while its id is still its own
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// The programs this process started and left running (each named, "NAME
// (process PID)"), all of them ended and reaped now with what they started
// (endProgramGroup); none when every program was ended.
inline std::vector<std::string> endLeftPrograms() {
    std::vector<StartedProgram> started;
    {
        std::lock_guard<std::mutex> hold(startedLock());
        started.swap(startedPrograms());
    }
    std::vector<std::string> left;
    for (const StartedProgram &p : started) {
        siginfo_t info{};
        ProcessState s;
        // Reaped by the test itself, or its id since given to another.
        if (waitid(P_PID, static_cast<id_t>(p.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
            !processState(p.pid, &s) || s.start != p.start)
            continue;
        const std::string name = p.name + " (process " + std::to_string(p.pid) + ")";
        if (info.si_pid != p.pid)
            left.push_back(name);
        else
            for (pid_t other : othersInGroup(p.pid))
                left.push_back("process " + std::to_string(other) + ", started by " + name);
        // Asked to stop first, as the test should have (a server closes its
        // library, whose shared state goes with it), killed past the bound.
        endProgramGroup(p.pid, kGenerousWait);
    }
    return left;
}

// A test program without Google Test's listener (left_programs.cpp) checks
// at its exit: a program left running makes it exit with status 1.
inline void checkLeftProgramsAtExit() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::atexit([] {
            const std::vector<std::string> left = endLeftPrograms();
            for (const std::string &name : left)
                std::fprintf(stderr, "FAIL: left running at the end: %s\n", name.c_str());
            if (!left.empty()) _exit(1);
        });
    });
}

// The environment of a program started: this program's, each of vars
// ("NAME=value") in place of a variable of its name or added.
inline std::vector<std::string> environmentWith(const std::vector<std::string> &vars) {
    auto nameOf = [](const std::string &entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> env;
    for (char **e = environ; e && *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string &v : vars) replaced = replaced || nameOf(v) == nameOf(entry);
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), vars.begin(), vars.end());
    return env;
}

// Starts argv[0] with the arguments (and the environment variables env,
// "NAME=value", besides this program's; its standard error into the file
// errFile when one is named; its standard output and error into outputFd,
// the writing end of a pipe, when one is given), as the account when one is given (its user,
// groups, HOME, USER and LOGNAME); the child's process id.  The child ends
// with the test program, even when the test aborts.
//
// Everything the child needs (its account, arguments, environment) is
// made before the fork: the child of a process with threads makes only
// system calls until it execs, since another thread may have held a lock
// at the fork (the allocator's, the environment's) that no thread of the
// child will ever let go.
inline pid_t startProgram(const std::vector<std::string> &argv, const std::vector<std::string> &env = {},
                          const std::string &errFile = "", const Account *account = nullptr, int outputFd = -1) {
    checkLeftProgramsAtExit();
    AccountIds ids;
    std::vector<std::string> vars = env;
    if (account) {
        ids = accountIds(*account);
        vars.push_back(std::string("HOME=") + ids.home);
        vars.push_back(std::string("USER=") + account->user);
        vars.push_back(std::string("LOGNAME=") + account->user);
    }
    const std::vector<std::string> environment = environmentWith(vars);
    std::vector<char *> args, envp;
    for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    for (const auto &e : environment) envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    const pid_t parent = getpid();
    std::lock_guard<std::mutex> hold(startedLock());
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        if (account && !becomeAccount(ids)) _exit(125);
        // After the change of account, which clears it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(126);
        if (!errFile.empty()) {
            int fd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || dup2(fd, 2) < 0) _exit(126);
            close(fd);
        }
        if (outputFd >= 0 && (dup2(outputFd, 1) < 0 || dup2(outputFd, 2) < 0)) _exit(126);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    if (pid > 0) {
        setpgid(pid, pid);
        ProcessState s;
        processState(pid, &s);
        auto &started = startedPrograms();
        for (auto it = started.begin(); it != started.end();) it = it->pid == pid ? started.erase(it) : it + 1;
        started.push_back({pid, s.start, argv.empty() ? std::string() : argv.front()});
    }
    return pid;
}

// startProgram as the account, in place.
inline pid_t startProgramAs(const Account &account, const std::vector<std::string> &argv,
                            const std::vector<std::string> &env = {}, const std::string &errFile = "") {
    return startProgram(argv, env, errFile, &account);
}

// Ends a program startProgram started, and what it started, and waits for
// it: killed when it has not ended within bound.
inline void stopProgram(pid_t pid, std::chrono::steady_clock::duration bound = kGenerousWait) {
    if (pid <= 0) return;
    endProgramGroup(pid, bound);
}

// The exit status of a program startProgram started, once it ends by
// itself (128 + the signal that ended it); -1 when it has not ended within
// bound, and it is then stopped.  What it started and left is ended.
inline int exitStatus(pid_t pid, std::chrono::steady_clock::duration bound = kGenerousWait) {
    if (!waitUntil([&] { return programEnded(pid); }, bound)) {
        stopProgram(pid);
        return -1;
    }
    const int status = endProgramGroup(pid, bound);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// How long a program run to its end may take: far longer than any run of
// a test's takes on a loaded machine, so that only a program that hangs
// meets it, and the test then fails naming it, long before ctest's bound.
inline constexpr std::chrono::seconds kProgramRunBound{240};

// Runs argv to its end as the account, started by runuser as a log-in
// starts it (for a program that ends by itself: cvsync), with env
// ("NAME=value") added to its environment and the line input on its
// standard input: its exit status, its standard output and error together
// in *output.  Both go through a pipe: nothing is written to a file.  A
// run that has not ended within bound is ended, with all it started
// (stopProgram), and gives -1, *output ending with a line that names it.
inline int runToEnd(const Account &account, const std::vector<std::string> &argv,
                    const std::vector<std::string> &env, const std::string &input, std::string *output,
                    std::chrono::steady_clock::duration bound = kProgramRunBound) {
    // Each word as a shell takes it whole, in single quotes.
    const auto word = [](const std::string &w) {
        std::string quoted = "'";
        for (char c : w) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    };
    std::string command = "printf '%s\\n' " + word(input) + " | env";
    for (const std::string &e : env) command += " " + word(e);
    for (const std::string &w : runuser(account, argv)) command += " " + word(w);
    command += " 2>&1";
    output->clear();
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return -1;
    const auto end = std::chrono::steady_clock::now() + bound;
    const pid_t pid = startProgram({"/bin/sh", "-c", command}, {}, "", nullptr, out[1]);
    close(out[1]);
    if (pid <= 0) {
        close(out[0]);
        return -1;
    }
    // The output up to its end (every writer gone) or the bound.
    bool whole = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd p{out[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) == 0) break;
        char buffer[4096];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        whole = n <= 0;
        if (whole) break;
        output->append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    // A program that left what it started holding its output has not ended
    // either.
    const auto left = std::max<std::chrono::steady_clock::duration>(end - std::chrono::steady_clock::now(), {});
    const int status = whole ? exitStatus(pid, left) : -1;
    if (status >= 0) return status;
    if (!whole) stopProgram(pid);
    if (!output->empty() && output->back() != '\n') *output += "\n";
    *output += (argv.empty() ? std::string("the program") : argv.front()) + " did not end within " +
               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(bound).count()) +
               " s; it was ended, with what it started\n";
    return -1;
}

// A program startProgram started, ended (stopProgram) when this goes, so
// that a test that stops early leaves nothing running.  A test that ends
// and reaps the program itself (kill and waitpid, exitStatus) takes it over
// with release() first, so that a process id reaped is never signalled.
class Program {
public:
    explicit Program(pid_t pid) : pid_(pid) {}
    ~Program() { stopProgram(pid_); }
    Program(Program &&other) noexcept : pid_(other.release()) {}
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;
    Program &operator=(Program &&) = delete;

    pid_t pid() const { return pid_; }
    // The process, no longer ended by this.
    pid_t release() { return std::exchange(pid_, -1); }

private:
    pid_t pid_;
};

}  // namespace cv::test
