#include "platform/shared_map.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>
#include <thread>

namespace cv {
namespace {

// A scope of its own for every test, so that parallel runs never meet.
std::string freshScope() {
    std::random_device rd;
    return sharedScope("/nonexistent/cv-test-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
}

TEST(SharedMap, ScopeIsStablePerFolder) {
    EXPECT_EQ(sharedScope("/tmp"), sharedScope("/tmp/"));
    EXPECT_NE(sharedScope("/tmp/a"), sharedScope("/tmp/b"));
    EXPECT_EQ(sharedScope("/tmp/a").find('/'), std::string::npos);
}

TEST(SharedMap, FirstAttachZeroFillsLaterAttachJoins) {
    std::string scope = freshScope();
    bool fresh = false;
    auto a = SharedMap::open(scope, "M", 4096, &fresh);
    ASSERT_TRUE(a);
    EXPECT_TRUE(fresh);
    std::memcpy(a->data(), "hello", 5);
    a->data()[4095] = 7;

    // A second process attaching while the first is alive sees its data.
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        bool childFresh = true;
        auto b = SharedMap::open(scope, "M", 4096, &childFresh);
        char ok = b && !childFresh && std::memcmp(b->data(), "hello", 5) == 0 && b->data()[4095] == 7;
        if (b) std::memcpy(b->data(), "HELLO", 5);
        (void)!write(p[1], &ok, 1);
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(p[0], &ok, 1), 1);
    waitpid(pid, nullptr, 0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(std::memcmp(a->data(), "HELLO", 5), 0);  // and the first sees the second's writes
    close(p[0]);
    close(p[1]);

    // After all detach, a new attach starts empty.
    a.reset();
    auto c = SharedMap::open(scope, "M", 4096, &fresh);
    ASSERT_TRUE(c);
    EXPECT_TRUE(fresh);
    for (size_t i = 0; i < 4096; ++i) ASSERT_EQ(c->data()[i], 0) << i;
}

TEST(SharedMap, DeadProcessLeavesNothingBehind) {
    std::string scope = freshScope();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        auto b = SharedMap::open(scope, "M", 100);
        if (b) std::memset(b->data(), 0xAB, 100);
        _exit(0);  // no clean detach
    }
    waitpid(pid, nullptr, 0);
    bool fresh = false;
    auto a = SharedMap::open(scope, "M", 100, &fresh);
    ASSERT_TRUE(a);
    EXPECT_TRUE(fresh);
    EXPECT_EQ(a->data()[0], 0);
}

TEST(SharedMap, LastDetachRemovesTheMemoryObject) {
    std::string scope = freshScope();
    std::string object = "/dev/shm/" + scope + "-M";
    auto a = SharedMap::open(scope, "M", 64);
    auto b = SharedMap::open(scope, "M", 64);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(access(object.c_str(), F_OK), 0);
    a.reset();
    EXPECT_EQ(access(object.c_str(), F_OK), 0) << "removed while still attached";
    b->data()[0] = 9;
    b.reset();
    EXPECT_NE(access(object.c_str(), F_OK), 0) << "left behind after the last detach";
}

// The /dev/shm entries (objects and lock files) of a scope.
std::vector<std::string> entriesOf(const std::string &scope) {
    std::vector<std::string> found;
    for (const auto &e : std::filesystem::directory_iterator("/dev/shm"))
        if (e.path().filename().string().rfind(scope, 0) == 0) found.push_back(e.path().filename().string());
    return found;
}

TEST(SharedMap, LastProcessToLeaveRemovesEveryFile) {
    std::string scope = freshScope();
    {
        auto map = SharedMap::open(scope, "M", 64);
        NamedMutex mutex(scope, "Mx");
        ASSERT_TRUE(map && mutex.valid());
        ASSERT_TRUE(mutex.lock(1000));
        mutex.unlock();
        // Another process joins both and leaves cleanly: everything stays
        // while this one is still attached.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int rc = 1;
            {
                auto m = SharedMap::open(scope, "M", 64);
                NamedMutex x(scope, "Mx");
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
        EXPECT_FALSE(entriesOf(scope).empty());
        ASSERT_TRUE(mutex.lock(1000)) << "the mutex file went while still in use";
        mutex.unlock();
        map->data()[0] = 1;
    }
    EXPECT_EQ(entriesOf(scope), std::vector<std::string>{});
}

TEST(SharedMap, WhatADeadProcessLeftGoesWithTheNextLastLeaver) {
    std::string scope = freshScope();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        auto m = SharedMap::open(scope, "M", 64);
        NamedMutex x(scope, "Mx");
        x.lock(1000);
        _exit(0);  // no clean leave: the files stay behind
    }
    waitpid(pid, nullptr, 0);
    EXPECT_FALSE(entriesOf(scope).empty());
    {
        auto map = SharedMap::open(scope, "M", 64);
        NamedMutex mutex(scope, "Mx");
        ASSERT_TRUE(map);
        EXPECT_TRUE(mutex.lock(500));
        mutex.unlock();
    }
    EXPECT_EQ(entriesOf(scope), std::vector<std::string>{});
}

TEST(SharedMap, JoinsAndLeavesOfManyProcessesLeaveNothing) {
    // Processes joining while others leave must never lock a removed file
    // (two holders of one mutex) nor leave a file behind.
    std::string scope = freshScope();
    std::vector<pid_t> kids;
    for (int k = 0; k < 6; ++k) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int bad = 0;
            for (int i = 0; i < 40; ++i) {
                auto m = SharedMap::open(scope, "M", 64);
                NamedMutex x(scope, "Mx");
                if (!m || !x.lock(5000)) {
                    ++bad;
                    continue;
                }
                // Inside the mutex nobody else is: the counter goes 0 -> 1 -> 0.
                auto *inside = reinterpret_cast<std::atomic<int> *>(m->data());
                if (inside->fetch_add(1) != 0) ++bad;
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
    EXPECT_EQ(entriesOf(scope), std::vector<std::string>{});
}

TEST(SharedMap, MapsOfOneScopeAreSeparate) {
    std::string scope = freshScope();
    auto a = SharedMap::open(scope, "A", 64);
    auto b = SharedMap::open(scope, "B", 64);
    ASSERT_TRUE(a && b);
    a->data()[0] = 1;
    EXPECT_EQ(b->data()[0], 0);
}

TEST(NamedMutex, ExcludesOtherProcessesAndTimesOut) {
    std::string scope = freshScope();
    NamedMutex m(scope, "Mx");
    ASSERT_TRUE(m.valid());
    ASSERT_TRUE(m.lock(1000));
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        NamedMutex other(scope, "Mx");
        auto start = std::chrono::steady_clock::now();
        bool got = other.lock(200);
        auto waited = std::chrono::steady_clock::now() - start;
        _exit(!got && waited >= std::chrono::milliseconds(150) ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a second process took a held mutex";
    m.unlock();

    pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        NamedMutex other(scope, "Mx");
        bool got = other.lock(1000);
        if (got) other.unlock();
        _exit(got ? 0 : 1);
    }
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a released mutex was not obtained";
}

TEST(NamedMutex, ReleasedWhenItsHolderDies) {
    std::string scope = freshScope();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        NamedMutex m(scope, "Mx");
        m.lock(1000);
        _exit(0);  // dies holding it
    }
    waitpid(pid, nullptr, 0);
    NamedMutex m(scope, "Mx");
    EXPECT_TRUE(m.lock(500));
    m.unlock();
}

TEST(NamedMutex, ExcludesThreadsOfOneProcess) {
    std::string scope = freshScope();
    NamedMutex m(scope, "Mx");
    std::atomic<int> inside{0}, worst{0};
    auto work = [&] {
        for (int i = 0; i < 200; ++i) {
            NamedLock lock(m, 5000);
            ASSERT_TRUE(lock.locked());
            int now = ++inside;
            worst = std::max(worst.load(), now);
            --inside;
        }
    };
    std::thread t1(work), t2(work), t3(work);
    t1.join();
    t2.join();
    t3.join();
    EXPECT_EQ(worst.load(), 1);
}

}  // namespace
}  // namespace cv
