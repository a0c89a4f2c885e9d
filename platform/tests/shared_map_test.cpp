/*
 * Tests the shared memory maps and named mutexes kept in one shared-state folder per data folder,
 * using forked processes and threads. Each test starts from a folder path that does not exist yet.
 * Tests open maps and mutexes in the parent and in children, then check the bytes, the lock and
 * what files remain. A map's first opener gets it fresh and zero-filled, and later openers join it
 * while any opener is attached. The last to leave removes every object, lock file and the folder,
 * including what a process that died without leaving left behind. Children report only through
 * their exit status or a pipe, and end with _exit.
 */
#include "platform/shared_map.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <vector>
#include <thread>

#include "testsupport/accounts.h"
#include "testsupport/test_dirs.h"

namespace cv {
namespace {

// A shared-state folder of its own for every test, not made yet, in a
// temporary folder removed afterwards.
struct Fresh {
    // Declared before folder so it is built first, since folder's initializer reads its path.
    cv::testing::TempDir parent;
    // Only a path: the folder is made by a case's set-up or by the first open.
    const std::string folder = parent.path() + "/run";
};

TEST(SharedMap, TheFolderIsTheDataFoldersOwn) {
    // The folder lies under the data folder's Config, so two data folders never share maps or
    // mutexes.
    EXPECT_EQ(sharedStateFolder("/srv/site"), "/srv/site/Config/cvprintserver.run");
    EXPECT_NE(sharedStateFolder("/srv/a"), sharedStateFolder("/srv/b"));
}

// What may stand at the folder before a process opens its objects: an
// account outside the data folder's group, or an operator where an older
// set-up let the group write "Config", made it, or a killed process left it.
// Only a folder of this process's account that no other may reach, holding
// files of that account's alone, is used; anything else fails every open and
// is named, with why and the command that mends it.
TEST(SharedMap, OnlyAFolderAndFilesNoOtherAccountCanReachAreUsed) {
    // Files must be given to an account other than this one, so that account has to exist.
    // Changing a file's owner to another account also needs root.
    const uid_t other = cv::test::userId(cv::test::kOutsideAccount.user);
    ASSERT_NE(other, static_cast<uid_t>(-1));
    // Spelled as the refusal spells another owner: uid 1001 reads "(user 1001)".
    const std::string otherUser = "(user " + std::to_string(other) + ")";
    // Makes an empty file, then sets its mode and owner; a gid of -1 leaves the group as it is. It
    // is false if either call fails, so the case's set-up assertion stops the test.
    auto file = [](const std::string &path, mode_t mode, uid_t owner) {
        std::ofstream(path) << "";
        return chmod(path.c_str(), mode) == 0 && chown(path.c_str(), owner, static_cast<gid_t>(-1)) == 0;
    };
    // put builds the state at the folder, with beside as a sibling path for link targets. A null
    // named means the state must be accepted and used.
    const struct Case {
        const char *what;
        std::function<bool(const std::string &folder, const std::string &beside)> put;
        const char *named;  // what the refusal names below the folder, "" the folder; nullptr: used
        std::string why;
    } cases[] = {
        {"nothing", [](const std::string &, const std::string &) { return true; }, nullptr, ""},
        {"a folder of another account's",
         [&](const std::string &f, const std::string &) {
             // chmod after mkdir because the umask may strip bits from mkdir's mode.
             return mkdir(f.c_str(), 0777) == 0 && chmod(f.c_str(), 0777) == 0 && chown(f.c_str(), other, -1) == 0;
         },
         "", "belongs to another account " + otherUser},
        {"a folder of its own that others may reach",
         [](const std::string &f, const std::string &) { return mkdir(f.c_str(), 0700) == 0 && chmod(f.c_str(), 02770) == 0; },
         "", "can be reached by other accounts than its owner (mode 2770)"},
        {"a link to a private folder of its own",
         [](const std::string &f, const std::string &beside) {
             // The target is private and this account's own, so only the link itself can be the
             // reason for the refusal.
             return mkdir(beside.c_str(), 0700) == 0 && symlink(beside.c_str(), f.c_str()) == 0;
         },
         "", "is a symbolic link, which is never followed"},
        {"a file", [&](const std::string &f, const std::string &) { return file(f, 0600, getuid()); }, "",
         "is not a folder"},
        {"a guard lock file of another account's",
         [&](const std::string &f, const std::string &) {
             // The folder itself is acceptable, so the refusal must name the guard file inside it,
             // not the folder.
             return mkdir(f.c_str(), 0700) == 0 && file(f + "/M.init.lock", 0600, other);
         },
         "/M.init.lock", "belongs to another account " + otherUser},
        {"a map others may read and write",
         [&](const std::string &f, const std::string &) {
             return mkdir(f.c_str(), 0700) == 0 && file(f + "/M", 0666, getuid());
         },
         "/M", "can be read or written by other accounts than its owner (mode 0666)"},
        {"a named pipe for the mutex's lock file",
         [](const std::string &f, const std::string &) {
             // A FIFO stands where the mutex's lock file goes, and it is refused by its type
             // alone.
             return mkdir(f.c_str(), 0700) == 0 && mkfifo((f + "/Mx.lock").c_str(), 0600) == 0;
         },
         "/Mx.lock", "is a named pipe, which is never opened"},
        {"a link to a file of its own",
         [&](const std::string &f, const std::string &beside) {
             // The link sits inside the folder and points to a private file beside it.
             return mkdir(f.c_str(), 0700) == 0 && file(beside, 0600, getuid()) &&
                    symlink(beside.c_str(), (f + "/M.presence.lock").c_str()) == 0;
         },
         "/M.presence.lock", "is a symbolic link, which is never followed"},
        {"what a killed process of its own left",
         [](const std::string &f, const std::string &) {
             // The child opens both objects and exits without leaving, so its files stay as a
             // killed process would leave them. That state must be accepted and reset.
             const pid_t pid = fork();
             if (pid == 0) {
                 auto m = SharedMap::open(f, "M", 64);
                 NamedMutex x(f, "Mx");
                 if (m) m->data()[0] = 7;
                 // Exit status 1 if the open or the lock failed, which fails this case's set-up.
                 _exit(m && x.lock(1000) ? 0 : 1);  // no leave: its files stay
             }
             int status = 0;
             return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
         },
         nullptr, ""},
    };
    for (const Case &c : cases) {
        const Fresh place;
        const std::string &folder = place.folder;
        ASSERT_TRUE(c.put(folder, place.parent.path() + "/beside")) << c.what;
        // Asked before anything is opened. For "nothing" the folder does not exist yet, and that
        // must still give no complaint.
        const std::string told = sharedStateDistrust(folder);
        bool fresh = false;
        auto map = SharedMap::open(folder, "M", 64, &fresh);
        NamedMutex mutex(folder, "Mx");
        if (!c.named) {
            EXPECT_EQ(told, "") << c.what;
            ASSERT_TRUE(map && mutex.valid()) << c.what;
            EXPECT_TRUE(fresh) << c.what;
            // The child wrote 7 into byte 0, so seeing fresh and 0 shows its leftover map was
            // dropped, not joined.
            EXPECT_EQ(map->data()[0], 0) << c.what << ": what the last run left is not taken as this run's";
            EXPECT_TRUE(mutex.lock(1000)) << c.what;
            mutex.unlock();
            continue;
        }
        // At least one of the two must refuse.
        EXPECT_FALSE(map && mutex.valid()) << c.what << ": used";
        // rfind at 0 checks that the message starts with the path, the part below the folder, a
        // blank and the reason, e.g. folder + "/M can be read or written…".
        EXPECT_EQ(told.rfind(folder + c.named + " " + c.why, 0), 0u) << c.what << "\n" << told;
        // The mend command names the folder itself, whichever file inside it was refused.
        EXPECT_NE(told.find("; mend it as root while no print server runs on the data folder: rm -r " + folder),
                  std::string::npos)
            << c.what << "\n" << told;
    }
}

TEST(SharedMap, FirstAttachZeroFillsLaterAttachJoins) {
    const Fresh place;
    const std::string &folder = place.folder;
    bool fresh = false;
    // The last byte (index 4095) is also written, so the whole size is checked as shared, not just
    // the start.
    auto a = SharedMap::open(folder, "M", 4096, &fresh);
    ASSERT_TRUE(a);
    EXPECT_TRUE(fresh);
    std::memcpy(a->data(), "hello", 5);
    a->data()[4095] = 7;

    // A second process attaching while the first is alive sees its data.
    int p[2];
    // The child's gtest checks would not reach the parent, so it sends its verdict as one byte.
    ASSERT_EQ(pipe(p), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Starts true so that only the open can make it false.
        bool childFresh = true;
        auto b = SharedMap::open(folder, "M", 4096, &childFresh);
        char ok = b && !childFresh && std::memcmp(b->data(), "hello", 5) == 0 && b->data()[4095] == 7;
        if (b) std::memcpy(b->data(), "HELLO", 5);
        (void)!write(p[1], &ok, 1);
        // _exit skips b's destructor, so the child never detaches cleanly. The fresh open below
        // shows this does not keep the map alive.
        _exit(0);
    }
    char ok = 0;
    // The read blocks until the child has written, so the child's write into the map comes before
    // the parent's check.
    ASSERT_EQ(read(p[0], &ok, 1), 1);
    waitpid(pid, nullptr, 0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(std::memcmp(a->data(), "HELLO", 5), 0);  // and the first sees the second's writes
    close(p[0]);
    close(p[1]);

    // After all detach, a new attach starts empty.
    a.reset();
    auto c = SharedMap::open(folder, "M", 4096, &fresh);
    ASSERT_TRUE(c);
    EXPECT_TRUE(fresh);
    // ASSERT stops at the first nonzero byte and reports its index.
    for (size_t i = 0; i < 4096; ++i) ASSERT_EQ(c->data()[i], 0) << i;
}

TEST(SharedMap, DeadProcessLeavesNothingBehind) {
    const Fresh place;
    const std::string &folder = place.folder;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        auto b = SharedMap::open(folder, "M", 100);
        // Fills the map with a non-zero pattern so the parent can tell a joined map from a fresh
        // one.
        if (b) std::memset(b->data(), 0xAB, 100);
        _exit(0);  // no clean detach
    }
    waitpid(pid, nullptr, 0);
    bool fresh = false;
    auto a = SharedMap::open(folder, "M", 100, &fresh);
    ASSERT_TRUE(a);
    EXPECT_TRUE(fresh);
    EXPECT_EQ(a->data()[0], 0);
}

TEST(SharedMap, LastDetachRemovesTheMemoryObject) {
    const Fresh place;
    const std::string &folder = place.folder;
    std::string object = folder + "/M";
    auto a = SharedMap::open(folder, "M", 64);
    // Two opens in one process count as two attachers.
    auto b = SharedMap::open(folder, "M", 64);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(access(object.c_str(), F_OK), 0);
    a.reset();
    EXPECT_EQ(access(object.c_str(), F_OK), 0) << "removed while still attached";
    // b stays usable after a's detach.
    b->data()[0] = 9;
    b.reset();
    EXPECT_NE(access(object.c_str(), F_OK), 0) << "left behind after the last detach";
}

// The files (objects and lock files) in a shared-state folder; "(folder)"
// for the folder itself, which goes with its last file.
std::vector<std::string> entriesOf(const std::string &folder) {
    std::vector<std::string> found;
    std::error_code ec;
    // "(folder)" comes first, so an expected empty list also means the folder is gone; an empty
    // folder that remains gives {"(folder)"}. The error_code keeps a missing folder from throwing,
    // and the iterator then yields nothing.
    if (std::filesystem::exists(folder, ec)) found.push_back("(folder)");
    for (const auto &e : std::filesystem::directory_iterator(folder, ec)) found.push_back(e.path().filename().string());
    return found;
}

TEST(SharedMap, LastProcessToLeaveRemovesEveryFile) {
    const Fresh place;
    const std::string &folder = place.folder;
    {
        auto map = SharedMap::open(folder, "M", 64);
        NamedMutex mutex(folder, "Mx");
        ASSERT_TRUE(map && mutex.valid());
        ASSERT_TRUE(mutex.lock(1000));
        mutex.unlock();
        // Another process joins both and leaves cleanly: everything stays
        // while this one is still attached.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // The child's objects sit in an inner block, so their destructors run (a clean leave)
        // before _exit.
        if (pid == 0) {
            int rc = 1;
            {
                auto m = SharedMap::open(folder, "M", 64);
                NamedMutex x(folder, "Mx");
                if (m && x.lock(1000)) {
                    x.unlock();
                    rc = 0;
                }
            }
            _exit(rc);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // The child's clean leave must not remove files while this process is still attached.
        EXPECT_FALSE(entriesOf(folder).empty());
        ASSERT_TRUE(mutex.lock(1000)) << "the mutex file went while still in use";
        mutex.unlock();
        map->data()[0] = 1;
    }
    // Leaving the block detaches this process's map and mutex, the last ones.
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{});
}

TEST(SharedMap, WhatADeadProcessLeftGoesWithTheNextLastLeaver) {
    const Fresh place;
    const std::string &folder = place.folder;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        auto m = SharedMap::open(folder, "M", 64);
        NamedMutex x(folder, "Mx");
        // The child dies holding the lock.
        x.lock(1000);
        _exit(0);  // no clean leave: the files stay behind
    }
    waitpid(pid, nullptr, 0);
    EXPECT_FALSE(entriesOf(folder).empty());
    {
        auto map = SharedMap::open(folder, "M", 64);
        NamedMutex mutex(folder, "Mx");
        ASSERT_TRUE(map);
        // Getting the lock within 500 ms shows the dead holder's lock went with its process.
        EXPECT_TRUE(mutex.lock(500));
        mutex.unlock();
    }
    // This clean leave also removes what the dead child left.
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{});
}

TEST(SharedMap, JoinsAndLeavesOfManyProcessesLeaveNothing) {
    // Processes joining while others leave must never lock a removed file
    // (two holders of one mutex) nor leave a file behind.
    const Fresh place;
    const std::string &folder = place.folder;
    std::vector<pid_t> kids;
    // Six children of 40 join-lock-leave rounds each, so joins and last leaves overlap.
    for (int k = 0; k < 6; ++k) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int bad = 0;
            for (int i = 0; i < 40; ++i) {
                auto m = SharedMap::open(folder, "M", 64);
                NamedMutex x(folder, "Mx");
                // Counts a failure and moves to the next round instead of exiting, so the round
                // count stays fixed.
                if (!m || !x.lock(5000)) {
                    ++bad;
                    continue;
                }
                // Inside the mutex nobody else is: the counter goes 0 -> 1 -> 0.
                auto *inside = reinterpret_cast<std::atomic<int> *>(m->data());
                // fetch_add returns the previous value, so a non-zero result means another process
                // was inside the mutex too.
                if (inside->fetch_add(1) != 0) ++bad;
                // Widens the window in which a second holder would be seen.
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                inside->fetch_sub(1);
                x.unlock();
            }
            _exit(bad ? 1 : 0);
        }
        kids.push_back(pid);
    }
    for (pid_t pid : kids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // After every child has left, no file or folder may remain.
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{});
}

TEST(SharedMap, MapsOfOneScopeAreSeparate) {
    const Fresh place;
    const std::string &folder = place.folder;
    auto a = SharedMap::open(folder, "A", 64);
    auto b = SharedMap::open(folder, "B", 64);
    ASSERT_TRUE(a && b);
    a->data()[0] = 1;
    // Each name gets its own zero-filled object.
    EXPECT_EQ(b->data()[0], 0);
}

TEST(NamedMutex, ExcludesOtherProcessesAndTimesOut) {
    const Fresh place;
    const std::string &folder = place.folder;
    NamedMutex m(folder, "Mx");
    ASSERT_TRUE(m.valid());
    ASSERT_TRUE(m.lock(1000));
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        NamedMutex other(folder, "Mx");
        auto start = std::chrono::steady_clock::now();
        // The parent holds the lock, so this must time out after about 200 ms.
        bool got = other.lock(200);
        auto waited = std::chrono::steady_clock::now() - start;
        // The 150 ms floor checks that it waited rather than failing at once, with slack for the
        // timer.
        _exit(!got && waited >= std::chrono::milliseconds(150) ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a second process took a held mutex";
    // Released before the second child, which must then get the lock.
    m.unlock();

    pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        NamedMutex other(folder, "Mx");
        bool got = other.lock(1000);
        if (got) other.unlock();
        _exit(got ? 0 : 1);
    }
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a released mutex was not obtained";
}

TEST(NamedMutex, ReleasedWhenItsHolderDies) {
    const Fresh place;
    const std::string &folder = place.folder;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        NamedMutex m(folder, "Mx");
        m.lock(1000);
        _exit(0);  // dies holding it
    }
    waitpid(pid, nullptr, 0);
    NamedMutex m(folder, "Mx");
    // Waiting at most 500 ms must be enough, because the holder's death released the lock.
    EXPECT_TRUE(m.lock(500));
    m.unlock();
}

TEST(NamedMutex, ExcludesThreadsOfOneProcess) {
    const Fresh place;
    const std::string &folder = place.folder;
    NamedMutex m(folder, "Mx");
    std::atomic<int> inside{0}, worst{0};
    auto work = [&] {
        for (int i = 0; i < 200; ++i) {
            // NamedLock unlocks at the end of each iteration. A failed ASSERT only returns from
            // the lambda.
            NamedLock lock(m, 5000);
            ASSERT_TRUE(lock.locked());
            int now = ++inside;
            // worst is only written while holding the lock, so a plain load-then-store is enough.
            worst = std::max(worst.load(), now);
            --inside;
        }
    };
    std::thread t1(work), t2(work), t3(work);
    t1.join();
    t2.join();
    t3.join();
    // A peak of 1 means no two threads were ever inside at once.
    EXPECT_EQ(worst.load(), 1);
}

}  // namespace
}  // namespace cv
