// The print server's shared state (the logged-in users, the file reads,
// their locks) is its own: the real server, started as its account
// (daemon), never uses a lock file or map that another account made first
// or can open.  A local account outside the site's group ("games") and an
// operator of the group ("nobody", who could write "Config" where an older
// set-up let the group write it) each make and hold, before the start,
// every object the server makes, where the server makes it: the server
// either never uses it (a log-in is answered, and the account reads no
// logged-in user) or does not start, naming what the account made.  A
// normal stop leaves nothing, and what a killed server left is its own and
// is taken again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cctype>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/shared_map.h"
#include "server/rights.h"
#include "testsupport/accounts.h"
#include "testsupport/loopback.h"
#include "testsupport/programs.h"
#include "testsupport/server_site.h"
#include "testsupport/test_dirs.h"
#include "testsupport/wait.h"
#include "testsupport/wire_client.h"

namespace {

namespace fs = std::filesystem;
namespace test = cv::test;

using test::bytesOf;

// The files a process holds open (its standard streams aside, which it
// was given) or mapped, by path.
std::set<std::string> heldFiles(pid_t pid) {
    std::set<std::string> held;
    const std::string proc = "/proc/" + std::to_string(pid);
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(proc + "/fd", ec)) {
        if (std::stoi(e.path().filename().string()) <= 2) continue;
        std::error_code linkError;
        const fs::path target = fs::read_symlink(e.path(), linkError);
        if (!linkError && target.is_absolute()) held.insert(target.string());
    }
    std::istringstream maps(bytesOf(proc + "/maps"));
    for (std::string line; std::getline(maps, line);)
        if (const size_t slash = line.find('/'); slash != std::string::npos) held.insert(line.substr(slash));
    return held;
}

// Whether any local account may make a file where path stands: its folder
// is one others may write (/dev/shm, /tmp, /var/tmp, /run/lock).  A file
// below such a folder in one of its own (a build folder in /tmp, whose
// programs and ctest's log the server holds) is not.
bool inAFolderAnyoneWrites(const std::string &path) {
    struct stat st;
    return stat(fs::path(path).parent_path().c_str(), &st) == 0 && (st.st_mode & S_IWOTH);
}

class SharedState : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(site_.make(), ""); }
    pid_t startServer() const { return site_.start(); }
    // The template administrator's log-in: its reply ("" when none came
    // within the client's reply wait).
    std::string logIn() const {
        test::WireClient c;
        if (!c.connect(site_.port())) return "(no connection)";
        return c.request(cv::server::kTemplateAdmin, test::logInRequest(cv::server::kTemplateAdmin, test::kSiteTemplatePassword));
    }
    // A file the server holds that is shared state: in its shared-state
    // folder, or anywhere else any account may make a file (the test's own
    // folders aside: its site and the server's standard error).
    bool sharedObject(const std::string &path) const {
        if (path.rfind(shared_, 0) == 0) return true;
        return inAFolderAnyoneWrites(path) && path.rfind(dir_ + "/", 0) != 0 && path.rfind(logs_.path() + "/", 0) != 0;
    }
    // Listening, or ended by itself: whether it listens.
    bool listensOrEnds(pid_t pid) const {
        test::waitUntil([&] { return test::tcpListening(site_.port()) || test::programEnded(pid); });
        return test::tcpListening(site_.port());
    }

    cv::testing::TempDir root_, logs_;
    const std::string dir_ = root_.path(), err_ = logs_.path() + "/server.err";
    const std::string shared_ = cv::sharedStateFolder(dir_);
    const test::ServersSite site_{CV_PRINTSERVER, dir_, logs_.path(), err_};
};

// Every object the server makes, found on a running server that has let a
// user in: what it made in its shared-state folder (and the folder), and
// any file it holds in a folder any account writes.  Then, for each object
// and each account, "Config" as an older set-up left it (the group may
// write it) or as the server keeps it: the account makes the object where
// the server makes it (its folders first), mode 0666 or 0777, and holds
// it (an exclusive flock) through the server's start.  What the account
// could make, the server names and does not start on (exit 1, told on its
// standard error); where it could make nothing, the server starts, lets
// the user in, holds only files of its own that no other account may open,
// and the account reads no logged-in user.
TEST_F(SharedState, NoObjectAnotherAccountMadeOrCanOpenIsEverUsed) {
    std::vector<std::string> objects;
    {
        test::Program server(startServer());
        ASSERT_TRUE(listensOrEnds(server.pid())) << bytesOf(err_);
        ASSERT_EQ(logIn(), "ACK") << bytesOf(err_);
        std::error_code ec;
        for (const std::string &path : heldFiles(server.pid()))
            if (sharedObject(path) && path.rfind(shared_, 0) != 0) objects.push_back(path);
        if (fs::is_directory(shared_, ec)) objects.push_back(shared_);
        for (const auto &e : fs::directory_iterator(shared_, ec)) objects.push_back(e.path().string());
        test::stopProgram(server.release());
        EXPECT_FALSE(fs::exists(shared_)) << "a normal stop leaves its shared state behind";
    }
    ASSERT_FALSE(objects.empty()) << "the server made no shared object";
    std::sort(objects.begin(), objects.end());

    const std::string released = logs_.path() + "/released";
    for (const test::Account *account : {&test::kOutsideAccount, &test::kOperatorAccount}) {
        for (const mode_t configMode : {02770, 02750}) {
            for (const std::string &object : objects) {
                const std::string what = std::string(account->user) + " makes " + object + " (Config " +
                                         (configMode == 02770 ? "the group may write" : "as the server keeps it") + ")";
                SCOPED_TRACE(what);
                ASSERT_EQ(chmod((dir_ + "/Config").c_str(), configMode), 0);
                std::remove(released.c_str());
                const std::string plantedFile = logs_.path() + "/planted";
                std::remove(plantedFile.c_str());
                // The account makes the object and its folders, holds it,
                // and says what it made first ("" when it could make none)
                // or why not; it lets go once the test is done.
                test::AccountRun holder(*account, [&] {
                    std::string made, why;
                    std::vector<int> held;
                    const bool isFolder = object == shared_;
                    fs::path path(object);
                    std::vector<fs::path> missing;
                    std::error_code ec;
                    for (fs::path p = isFolder ? path : path.parent_path(); !fs::exists(p, ec); p = p.parent_path())
                        missing.insert(missing.begin(), p);
                    for (const fs::path &p : missing) {
                        if (mkdir(p.c_str(), 0777) != 0 || chmod(p.c_str(), 0777) != 0) {
                            why = p.string() + ": " + std::strerror(errno);
                            break;
                        }
                        if (made.empty()) made = p.string();
                    }
                    if (why.empty() && !isFolder) {
                        const int fd = open(object.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
                        if (fd < 0) {
                            why = object + ": " + std::strerror(errno);
                        } else {
                            fchmod(fd, 0666);
                            flock(fd, LOCK_EX);
                            held.push_back(fd);
                            if (made.empty()) made = object;
                        }
                    }
                    std::ofstream(plantedFile + ".new") << made << "\n" << why << "\n";
                    std::rename((plantedFile + ".new").c_str(), plantedFile.c_str());
                    test::waitUntil([&] { return access(released.c_str(), F_OK) == 0; }, std::chrono::minutes(10));
                    return std::string("held");
                });
                // However the case ends, a failed ASSERT's return among the
                // ways, the account lets go before the holder is waited for
                // (destroyed first, as made last): the failure is told at
                // once, where the wait for the child once ran into ctest's
                // time-out.
                const std::shared_ptr<void> letGo(nullptr, [&](void *) { std::ofstream(released) << ""; });
                ASSERT_TRUE(test::waitUntil([&] { return access(plantedFile.c_str(), F_OK) == 0; }));
                std::string made;
                std::getline(std::istringstream(bytesOf(plantedFile)), made);

                test::Program server(startServer());
                const bool listens = listensOrEnds(server.pid());
                if (!made.empty()) {
                    EXPECT_FALSE(listens) << "started on " << made;
                    if (!listens) {
                        EXPECT_EQ(test::exitStatus(server.release()), 1);
                    }
                    const std::string err = bytesOf(err_);
                    EXPECT_NE(err.find("cvprintserver: " + made + " "), std::string::npos) << err;
                    EXPECT_NE(err.find("rm -r " + shared_ + "; this server does not start"), std::string::npos)
                        << err;
                } else {
                    ASSERT_TRUE(listens) << bytesOf(err_);
                    EXPECT_EQ(logIn(), "ACK") << bytesOf(err_);
                    for (const std::string &path : heldFiles(server.pid())) {
                        if (!sharedObject(path)) continue;
                        struct stat st;
                        ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
                        EXPECT_EQ(path.rfind(shared_, 0), 0u) << path;
                        EXPECT_EQ(st.st_uid, test::userId("daemon")) << path;
                        EXPECT_EQ(st.st_mode & 077, 0u) << path;
                    }
                    // What the account may read of the objects' places.
                    const std::string seen = test::asAccount(*account, [&] {
                        std::string all;
                        for (const std::string &path : objects) all += bytesOf(path);
                        for (char &c : all) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                        return all.find("@ADMIN") != std::string::npos ? std::string("a logged-in user")
                                                                        : std::string("nothing");
                    });
                    EXPECT_EQ(seen, "nothing");
                    test::stopProgram(server.release());
                    EXPECT_FALSE(fs::exists(shared_)) << "a normal stop leaves its shared state behind";
                }
                std::ofstream(released) << "";
                EXPECT_EQ(holder.wait(), "held");
                // What the account made goes before the next case.
                std::error_code ec;
                if (!made.empty()) fs::remove_all(made, ec);
            }
        }
    }
}

// A server killed (SIGKILL) leaves its shared state, its own and no other
// account's way in; the next start takes it again and lets users in, and
// its normal stop removes it.
TEST_F(SharedState, WhatAKilledServerLeftIsTakenAgainAndGoesAtTheNextStop) {
    {
        test::Program server(startServer());
        ASSERT_TRUE(listensOrEnds(server.pid())) << bytesOf(err_);
        ASSERT_EQ(logIn(), "ACK");
        kill(server.pid(), SIGKILL);
        EXPECT_EQ(test::exitStatus(server.release()), 128 + SIGKILL);
    }
    struct stat st;
    ASSERT_EQ(lstat(shared_.c_str(), &st), 0) << "nothing left to take again";
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, test::userId("daemon"));
    EXPECT_EQ(st.st_mode & 077, 0u);
    ASSERT_FALSE(fs::is_empty(shared_));
    test::Program server(startServer());
    ASSERT_TRUE(listensOrEnds(server.pid())) << bytesOf(err_);
    EXPECT_EQ(logIn(), "ACK") << bytesOf(err_);
    test::stopProgram(server.release());
    EXPECT_FALSE(fs::exists(shared_));
}

}  // namespace
