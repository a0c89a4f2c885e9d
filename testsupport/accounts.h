#pragma once
// Another system account for a test that runs as root: the print server's
// account and a workstation's operator are two accounts on a site, and
// what one writes the other must still read.  The accounts are the host's
// own ("daemon", "nobody", "bin", "games"); a group is given to a process, never added to
// the host's group file, so a test changes nothing on the host.
//
//   std::string out = asAccount(kOperatorAccount, [&] { return ...; });
//   runuser(kOperatorAccount, {program, args...})   // the command line
//                                                   // of a real program as it
// A program the test holds and ends (a server) is started as the account
// in place: startProgramAs (testsupport/programs.h).
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testsupport/wait.h"

namespace cv::test {

// An account and the groups its processes are in: the first is its
// primary group, the others the groups it joined.
struct Account {
    const char *user;
    std::vector<const char *> groups;
};

// The print server's account (a service account: "daemon", whose group is
// the data folder's) and an operator who joined that group.
inline const Account kServerAccount{"daemon", {"daemon"}};
inline const Account kOperatorAccount{"nobody", {"nogroup", "daemon"}};
// A second operator of the same group: what one operator writes in the
// files the group shares must never steer another's log-in or the server.
inline const Account kSecondOperatorAccount{"bin", {"bin", "daemon"}};
// A local account outside the data folder's group: it reaches nothing of
// the site's, but may make what any account may make (in /dev/shm, /tmp).
inline const Account kOutsideAccount{"games", {"games"}};

inline gid_t groupId(const char *name) {
    const group *g = getgrnam(name);
    return g ? g->gr_gid : static_cast<gid_t>(-1);
}
inline uid_t userId(const char *name) {
    const passwd *p = getpwnam(name);
    return p ? p->pw_uid : static_cast<uid_t>(-1);
}

// What a process needs to become the account, looked up before a fork
// (the child of a process with threads may not look anything up).
struct AccountIds {
    uid_t user = static_cast<uid_t>(-1);
    std::vector<gid_t> groups;  // the primary group first
    std::string home;
};
inline AccountIds accountIds(const Account &account) {
    AccountIds ids;
    for (const char *g : account.groups) ids.groups.push_back(groupId(g));
    if (const passwd *p = getpwnam(account.user)) {
        ids.user = p->pw_uid;
        ids.home = p->pw_dir;
    }
    return ids;
}

// The threads this process runs (1: the caller's alone).  One on its way
// out is not counted: ended and not yet reaped ('Z', 'X'), or being taken
// down, its exit begun (the kernel's PF_EXITING among its flags, the
// ninth field of its stat, set before pthread_join can return for it): a
// thread just joined never counts, however long the system takes to
// remove it, so nobody waits for it.
inline int threadCount() {
    constexpr unsigned kExiting = 0x4;  // PF_EXITING
    int n = 0;
    DIR *tasks = opendir("/proc/self/task");
    if (!tasks) return -1;
    while (const dirent *entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        char path[300], text[512];
        std::snprintf(path, sizeof path, "/proc/self/task/%s/stat", entry->d_name);
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;  // gone meanwhile
        const ssize_t got = read(fd, text, sizeof text - 1);
        close(fd);
        text[got > 0 ? got : 0] = '\0';
        const char *name = std::strrchr(text, ')');
        char state = 0;
        unsigned flags = 0;
        if (!name || std::sscanf(name + 1, " %c %*d %*d %*d %*d %*d %u", &state, &flags) != 2) continue;
        if (state == 'Z' || state == 'X' || (flags & kExiting)) continue;
        ++n;
    }
    closedir(tasks);
    return n;
}

// Makes this process (a child just forked) the account: its user, primary
// group and joined groups; false when it could not, or is still root.
inline bool becomeAccount(const AccountIds &ids) {
    return !ids.groups.empty() && setgroups(ids.groups.size(), ids.groups.data()) == 0 &&
           setgid(ids.groups.front()) == 0 && setuid(ids.user) == 0 && getuid() != 0;
}

// A child process that is the account (its user, primary group and
// joined groups), running fn; wait() returns what fn returned, "(not run as
// USER)" when the child could not become the account or ended otherwise.
// The child shares nothing back but that text.
//
// fn is any code of the test's, run in a forked child: so the child is
// forked only while the test program runs no thread but the caller (the
// child of a process with threads may find a lock, the allocator's or the
// environment's, held by a thread it does not have, and wait on it for
// ever).  With another thread running, nothing is forked: wait() returns
// "(not run as USER: ...)", naming the threads, which fails the test's
// check.  Start every child before any thread, or after joining them all.
// A program of another account started while threads run is started with
// startProgramAs (testsupport/programs.h), which only execs.
class AccountRun {
public:
    AccountRun(const Account &account, const std::function<std::string()> &fn) : user_(account.user) {
        // Told at once: a thread just joined is not counted (threadCount).
        if (const int threads = threadCount(); threads != 1) {
            out_ = std::string("(not run as ") + user_ + ": the test program runs " + std::to_string(threads) +
                   " threads, and a child forked now may wait for ever on a lock one of them held)";
            std::fprintf(stderr, "%s\n", out_.c_str());
            waited_ = true;
            return;
        }
        const AccountIds ids = accountIds(account);
        int pipeFds[2];
        if (pipe(pipeFds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(pipeFds[0]);
            if (!becomeAccount(ids)) _exit(3);
            const std::string out = fn();
            size_t done = 0;
            while (done < out.size()) {
                ssize_t n = write(pipeFds[1], out.data() + done, out.size() - done);
                if (n <= 0) _exit(4);
                done += static_cast<size_t>(n);
            }
            _exit(0);
        }
        close(pipeFds[1]);
        fd_ = pid_ > 0 ? pipeFds[0] : (close(pipeFds[0]), -1);
    }
    AccountRun(const AccountRun &) = delete;
    AccountRun &operator=(const AccountRun &) = delete;
    ~AccountRun() { wait(); }

    std::string wait() {
        if (fd_ < 0) return waited_ ? out_ : "(no child process)";
        waited_ = true;
        char buf[4096];
        for (ssize_t n; (n = read(fd_, buf, sizeof buf)) > 0;) out_.append(buf, static_cast<size_t>(n));
        close(fd_);
        fd_ = -1;
        int status = 0;
        waitpid(pid_, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out_ = std::string("(not run as ") + user_ + ")";
        return out_;
    }

private:
    const char *user_;
    pid_t pid_ = -1;
    int fd_ = -1;
    bool waited_ = false;
    std::string out_;
};

// Runs fn as the account and returns what it returned (AccountRun).
inline std::string asAccount(const Account &account, const std::function<std::string()> &fn) {
    return AccountRun(account, fn).wait();
}

// The command line that runs argv as the account (runuser, as a log-in
// would start it), for a program that ends by itself, run through a shell.
// runuser forks the program and may end before it: a program the test
// holds and ends is started with startProgramAs instead.
inline std::vector<std::string> runuser(const Account &account, const std::vector<std::string> &argv) {
    std::vector<std::string> line{"/usr/sbin/runuser", "-u", account.user, "-g", account.groups.front()};
    for (size_t i = 1; i < account.groups.size(); ++i) {
        line.push_back("-G");
        line.push_back(account.groups[i]);
    }
    line.push_back("--");
    line.insert(line.end(), argv.begin(), argv.end());
    return line;
}

// Gives path and everything below it to the account's user and the group
// the accounts share; folders "rwxrws---" (setgid: what is made in them
// takes the group), files as they are.
inline bool giveFolder(const std::string &path, const Account &owner, const char *sharedGroup) {
    namespace fs = std::filesystem;
    const uid_t uid = userId(owner.user);
    const gid_t gid = groupId(sharedGroup);
    auto give = [&](const fs::path &p) {
        if (lchown(p.c_str(), uid, gid) != 0) return false;
        return !fs::is_directory(fs::symlink_status(p)) || chmod(p.c_str(), 02770) == 0;
    };
    if (!give(path)) return false;
    std::error_code ec;
    for (const auto &entry : fs::recursive_directory_iterator(path, ec))
        if (!give(entry.path())) return false;
    return !ec;
}

}  // namespace cv::test
