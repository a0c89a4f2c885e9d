#include "platform/shared_map.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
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
