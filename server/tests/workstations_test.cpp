// A user's workstations outlast the print server: its file, what it holds
// and refuses, its lapse and bound, a crash in the middle of its writing,
// and the real server restarted between a log-in at a workstation and a
// guessing attack on its user.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "CorvantaLIB.h"
#include "platform/paths.h"
#include "server/data_folder.h"
#include "server/rights.h"
#include "server/workstations.h"
#include "testsupport/event_capture.h"
#include "testsupport/hostile_hosts.h"
#include "testsupport/loopback.h"
#include "testsupport/programs.h"
#include "testsupport/test_dirs.h"
#include "testsupport/wait.h"
#include "testsupport/wire_client.h"

using namespace cv::server;
using namespace std::chrono_literals;
using Stamp = Workstations::Stamp;
using All = std::map<std::pair<std::string, std::string>, Stamp>;

namespace {

const std::string kHeader = std::string(Workstations::kHeader) + "\n";
// The longest text of an address (IPv6 with an IPv4 tail).
const std::string kLongAddress = "ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255";
constexpr std::chrono::hours kDay{24};

std::string slurp(const std::string &path) {
    std::string text;
    return cv::readFile(path, &text) ? text : std::string();
}

// The file's text holding one workstation of user at peer, logged in at `at`.
std::string fileWith(const std::string &peer, const std::string &user, Stamp at) {
    return Workstations::encode({{{user, peer}, at}});
}

// A file as the server writes it is read back whole; any other is damaged
// at its first line not as drawn.
TEST(WorkstationsFile, ReadsWhatItWritesAndNamesTheFirstDamagedLine) {
    const struct {
        const char *what;
        std::string text;
        size_t badLine;  // 0: read whole
    } cases[] = {
        {"no workstation", kHeader, 0},
        {"two", kHeader + "1765802113\t127.0.0.1\tADMIN\n1\t10.0.0.2\tCLERK 2\n", 0},
        {"empty", "", 1},
        {"another version", "Corvanta workstations 2\n", 1},
        {"no header", "1765802113\t127.0.0.1\tADMIN\n", 1},
        {"a last line cut short", kHeader + "1765802113\t127.0.0.1\tADM", 2},
        {"a header cut short", "Corvanta work", 1},
        {"a stamp that is no number", kHeader + "17x5\t127.0.0.1\tADMIN\n", 2},
        {"a negative stamp", kHeader + "-5\t127.0.0.1\tADMIN\n", 2},
        {"no stamp", kHeader + "\t127.0.0.1\tADMIN\n", 2},
        {"no address", kHeader + "1\t\tADMIN\n", 2},
        {"no user ID", kHeader + "1\t127.0.0.1\t\n", 2},
        {"one field", kHeader + "1765802113\n", 2},
        {"a fourth field", kHeader + "1\t127.0.0.1\tADMIN\tx\n", 2},
        {"a control character in the user ID", kHeader + "1\t127.0.0.1\tAD\x01MIN\n", 2},
        {"a double quote in the user ID", kHeader + "1\t127.0.0.1\tAD\"MIN\n", 2},
        {"a CR LF line", kHeader + "1\t127.0.0.1\tADMIN\r\n", 2},
        {"the third line damaged", kHeader + "1\t127.0.0.1\tADMIN\nx\n", 3},
        {"the latest stamp the clock holds", kHeader + std::to_string(Workstations::kLatestStamp) + "\t127.0.0.1\tADMIN\n", 0},
        {"a stamp past the year 2262", kHeader + std::to_string(Workstations::kLatestStamp + 1) + "\t127.0.0.1\tADMIN\n", 2},
        {"a stamp past any number", kHeader + "99999999999999999999\t127.0.0.1\tADMIN\n", 2},
        {"the longest address", kHeader + "1\t" + kLongAddress + "\tADMIN\n", 0},
        {"an address longer than any a peer has", kHeader + "1\t" + kLongAddress + "0\tADMIN\n", 2},
        {"a user ID of 10 characters", kHeader + "1\t127.0.0.1\tABCDEFGHIJ\n", 0},
        {"a user ID of 11 characters", kHeader + "1\t127.0.0.1\tABCDEFGHIJK\n", 2},
    };
    for (const auto &c : cases) {
        All all;
        size_t badLine = 0;
        const bool whole = Workstations::decode(c.text, &all, &badLine);
        EXPECT_EQ(whole, c.badLine == 0) << c.what;
        if (whole) {
            EXPECT_EQ(Workstations::encode(all), c.text) << c.what;
        } else {
            EXPECT_EQ(badLine, c.badLine) << c.what;
        }
    }
}

// A log-in that makes a workstation is on file once its save has been
// waited for: a store that reads the file then (the next server) holds it,
// and the file is the server's alone.
TEST(Workstations, AWorkstationMadeIsOnFileWhenItsSaveIsWaitedFor) {
    cv::testing::TempDir dir;
    const std::string file = dir.path() + "/" + Workstations::kFileName;
    Workstations first(file, Workstations::kDefaultLapse);
    const uint64_t save = first.loggedIn("127.0.0.2", "ADMIN");
    ASSERT_NE(save, 0u) << "a new workstation is saved before its reply";
    EXPECT_TRUE(first.waitSaved(save));
    Workstations next(file, Workstations::kDefaultLapse);
    EXPECT_TRUE(next.holds("127.0.0.2", "ADMIN"));
    EXPECT_FALSE(next.holds("127.0.0.2", "CLERK"));
    EXPECT_FALSE(next.holds("127.0.0.3", "ADMIN"));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(first.loggedIn("127.0.0.2", "ADMIN"), 0u) << "a workstation again: nothing to wait for";
}

// A workstation lapses once the lapse has passed since its last successful
// log-in there, whether the stamp came from the file or from a log-in of
// this run; a log-in there moves it on.  A stamp later than the clock (set
// back since) is read as the time it is read.
TEST(Workstations, LapseAfterTheirTimeWithoutALogIn) {
    const Stamp now = Workstations::WallClock::now();
    const struct {
        const char *what;
        int lapseDays;
        std::chrono::hours age;  // of the stamp on file
        std::chrono::hours later;  // when it is asked, after the file was read
        bool held;
    } cases[] = {
        {"29 days old", 30, 29 * kDay, 0h, true},
        {"30 days old", 30, 30 * kDay, 0h, false},
        {"31 days old", 30, 31 * kDay, 0h, false},
        {"29 days old, asked a day later", 30, 29 * kDay, 25h, false},
        {"a day old, a lapse of 2 days", 2, 1 * kDay, 0h, true},
        {"3 days old, a lapse of 2 days", 2, 3 * kDay, 0h, false},
        {"in the future", 30, -400 * kDay, 29 * kDay, true},
        {"in the future, asked 30 days on", 30, -400 * kDay, 30 * kDay, false},
    };
    for (const auto &c : cases) {
        cv::testing::TempDir dir;
        const std::string file = dir.path() + "/" + Workstations::kFileName;
        ASSERT_TRUE(cv::writeFileAtomic(file, fileWith("10.1.2.3", "CLERK", now - c.age), 0600));
        Workstations w(file, c.lapseDays * kDay, now);
        EXPECT_EQ(w.holds("10.1.2.3", "CLERK", now + c.later), c.held) << c.what;
    }
    Workstations w(30 * kDay);
    w.loggedIn("10.1.2.3", "CLERK", now);
    w.loggedIn("10.1.2.3", "CLERK", now + 20 * kDay);
    EXPECT_TRUE(w.holds("10.1.2.3", "CLERK", now + 45 * kDay)) << "a log-in there moves its stamp";
    EXPECT_FALSE(w.holds("10.1.2.3", "CLERK", now + 50 * kDay));
}

// The address of the n-th of a host's many addresses.
std::string address(const std::string &prefix, size_t n) {
    return prefix + std::to_string(n / 250) + "." + std::to_string(n % 250);
}

// Each user ID keeps its own workstations: one ID logging in from more
// addresses than its bound (a low-level account, a template user whose
// password every Client workstation holds) loses its own oldest, never
// another user's, in memory and on file.
TEST(Workstations, EachUserIdLosesOnlyItsOwnOldestBeyondItsBound) {
    const Stamp t0 = Workstations::WallClock::now() - kDay;
    const struct {
        const char *what;
        std::string flooder;
        size_t addresses;
    } cases[] = {
        {"a low-level user at its bound", "CLERK", Workstations::kPerUser},
        {"a low-level user past its bound", "CLERK", Workstations::kPerUser + 10},
        {"the template administrator past its bound", "@Admin", Workstations::kPerUser + 10},
    };
    for (const auto &c : cases) {
        cv::testing::TempDir dir;
        const std::string file = dir.path() + "/" + Workstations::kFileName;
        {
            Workstations w(file, Workstations::kDefaultLapse);
            // The others' workstations are older than any of the flood.
            w.loggedIn("10.1.0.1", "ADMIN", t0);
            w.loggedIn("10.1.0.2", "NURSE", t0 + 1s);
            for (size_t i = 0; i < c.addresses; ++i)
                w.loggedIn(address("10.0.", i), c.flooder, t0 + 1h + std::chrono::seconds(i));
        }
        Workstations read(file, Workstations::kDefaultLapse);
        const size_t gone = c.addresses - std::min(c.addresses, Workstations::kPerUser);
        EXPECT_TRUE(read.holds("10.1.0.1", "ADMIN")) << c.what;
        EXPECT_TRUE(read.holds("10.1.0.2", "NURSE")) << c.what;
        EXPECT_EQ(read.size(), 2 + std::min(c.addresses, Workstations::kPerUser)) << c.what;
        EXPECT_EQ(read.holds(address("10.0.", 0), c.flooder), gone == 0) << c.what << ": its oldest";
        if (gone > 0) {
            EXPECT_FALSE(read.holds(address("10.0.", gone - 1), c.flooder)) << c.what;
            EXPECT_TRUE(read.holds(address("10.0.", gone), c.flooder)) << c.what;
        }
        EXPECT_TRUE(read.holds(address("10.0.", c.addresses - 1), c.flooder)) << c.what << ": its newest";
    }
}

// At the bound of all workstations a new one is not remembered, and said
// once; no user's workstation goes to make room for another's.  A user at
// its own bound still replaces its own oldest, and the lapsed make room.
TEST(Workstations, AtTheTotalBoundANewOneIsRefusedAndNoOtherGoes) {
    const Stamp now = Workstations::WallClock::now();
    Workstations w(Workstations::kDefaultLapse);
    const size_t users = Workstations::kTotal / Workstations::kPerUser;
    // U0's log-ins are 20 days old, the others' from now.
    for (size_t u = 0; u < users; ++u)
        for (size_t i = 0; i < Workstations::kPerUser; ++i)
            w.loggedIn(address("10.0.", i), "U" + std::to_string(u), (u == 0 ? now - 20 * kDay : now) + std::chrono::seconds(i));
    ASSERT_EQ(w.size(), Workstations::kTotal);
    const std::string last = "U" + std::to_string(users - 1);
    cv::test::EventCapture events;
    const struct {
        const char *what;
        std::string user, peer;
        std::chrono::hours later;
        bool held;  // the new one, afterwards
        size_t told;  // event-log lines by then
    } steps[] = {
        {"a new user", "NEW1", "10.9.0.1", 0h, false, 1},
        {"another new user: told once", "NEW2", "10.9.0.2", 0h, false, 1},
        {"a new address of a user below its bound", "ADMIN", "10.9.0.3", 0h, false, 1},
        {"a new address of a user at its bound: its own oldest goes", last, "10.9.0.4", 0h, true, 1},
        {"once U0's have lapsed", "NEW1", "10.9.0.1", 11 * kDay, true, 1},
    };
    for (const auto &s : steps) {
        w.loggedIn(s.peer, s.user, now + s.later + 1h);
        EXPECT_EQ(w.holds(s.peer, s.user, now + s.later + 1h), s.held) << s.what;
        EXPECT_EQ(events.lines().size(), s.told) << s.what;
        for (size_t u = 1; u < users; ++u) {
            const std::string user = "U" + std::to_string(u);
            ASSERT_TRUE(w.holds(address("10.0.", 1), user, now + 1h)) << s.what << ": " << user;
        }
    }
    EXPECT_FALSE(w.holds(address("10.0.", 0), last, now)) << "its own oldest";
    ASSERT_FALSE(events.lines().empty());
    EXPECT_NE(events.lines()[0].find("NEW1 from a new address is the first"), std::string::npos) << events.lines()[0];
}

// A file beyond the bounds: larger than the largest the server writes (told
// from its size, before it is read), or holding more workstations than the
// server keeps, is damaged and set aside; one holding more of one user than
// its bound (an older server kept one bound for all) keeps its newest.
TEST(Workstations, AFileBeyondTheBoundsIsSetAsideOrCutToEachUsersBound) {
    const Stamp now = Workstations::WallClock::now();
    std::string manyOfOne = kHeader, tooMany = kHeader;
    for (size_t i = 0; i < Workstations::kPerUser + 5; ++i)
        manyOfOne += fileWith(address("10.0.", i), "CLERK", now - kDay + std::chrono::seconds(i)).substr(kHeader.size());
    for (size_t i = 0; i <= Workstations::kTotal; ++i)
        tooMany += "1\t" + address("10.", i) + "\tU" + std::to_string(i % 97) + "\n";
    const struct {
        const char *what;
        std::string text;
        size_t size;  // 0: the text's; else a file of this many zero bytes
        std::string told;  // "": nothing
        size_t held;
    } cases[] = {
        {"larger than the largest", "", Workstations::kLargestFile + 1,
         "larger than " + std::to_string(Workstations::kLargestFile) + " bytes", 0},
        {"the largest size, not as drawn", "", Workstations::kLargestFile, "line 1", 0},
        {"more workstations than kept", tooMany, 0, "more than " + std::to_string(Workstations::kTotal) + " workstations", 0},
        {"more of one user than its bound", manyOfOne, 0, "", Workstations::kPerUser},
    };
    for (const auto &c : cases) {
        cv::testing::TempDir dir;
        const std::string file = dir.path() + "/" + Workstations::kFileName;
        if (c.size > 0) {
            // Sparse: no disk is spent on it.
            std::ofstream(file).close();
            std::filesystem::resize_file(file, c.size);
        } else {
            ASSERT_TRUE(cv::writeFileAtomic(file, c.text, 0600));
        }
        cv::test::EventCapture events;
        Workstations w(file, Workstations::kDefaultLapse);
        EXPECT_EQ(w.size(), c.held) << c.what;
        if (c.told.empty()) {
            EXPECT_TRUE(events.lines().empty()) << c.what;
            EXPECT_FALSE(w.holds(address("10.0.", 4), "CLERK")) << c.what << ": the oldest";
            EXPECT_TRUE(w.holds(address("10.0.", 5), "CLERK")) << c.what;
            continue;
        }
        EXPECT_EQ(events.lines(), std::vector<std::string>{file + " is damaged (" + c.told +
                                                           "): no workstation of a user is remembered; the file is "
                                                           "kept as " + file + ".damaged"})
            << c.what;
        EXPECT_TRUE(std::filesystem::exists(file + ".damaged")) << c.what;
    }
}

// A damaged file is told, set aside whole and replaced at the next
// workstation made; a file that cannot be read is told and left as it is,
// and nothing is written this run.  Either way none is remembered.
TEST(Workstations, ADamagedFileIsSetAsideAndAnUnreadableOneLeftAlone) {
    cv::testing::TempDir dir;
    const std::string file = dir.path() + "/" + Workstations::kFileName;
    const std::string damaged = kHeader + "1765802113\t127.0.0.1\tADMIN\ngarbage\n";
    ASSERT_TRUE(cv::writeFileAtomic(file, damaged, 0600));
    {
        cv::test::EventCapture events;
        Workstations w(file, Workstations::kDefaultLapse);
        EXPECT_FALSE(w.holds("127.0.0.1", "ADMIN"));
        EXPECT_EQ(events.lines(), std::vector<std::string>{file + " is damaged (line 3): no workstation of a user is "
                                                                  "remembered; the file is kept as " +
                                                           file + ".damaged"});
        EXPECT_EQ(slurp(file + ".damaged"), damaged);
        EXPECT_TRUE(w.waitSaved(w.loggedIn("127.0.0.2", "CLERK")));
        EXPECT_TRUE(Workstations(file, Workstations::kDefaultLapse).holds("127.0.0.2", "CLERK"));
    }
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);  // no file a read can open
    {
        cv::test::EventCapture events;
        Workstations w(file, Workstations::kDefaultLapse);
        ASSERT_EQ(events.lines().size(), 1u);
        EXPECT_NE(events.lines()[0].find(file + " is not a regular file"), std::string::npos) << events.lines()[0];
        EXPECT_EQ(w.loggedIn("127.0.0.2", "CLERK"), 0u) << "nothing to wait for: it is not written";
        EXPECT_TRUE(w.holds("127.0.0.2", "CLERK")) << "remembered until the server stops";
    }
    EXPECT_TRUE(std::filesystem::is_directory(file)) << "left as it was";
}

// A file that cannot be written is told once, not at every log-in; the
// log-in's wait for it ends.
TEST(Workstations, AFileThatCannotBeWrittenIsToldOnce) {
    cv::testing::TempDir dir;
    const std::string file = dir.path() + "/missing/" + Workstations::kFileName;
    cv::test::EventCapture events;
    Workstations w(file, Workstations::kDefaultLapse);
    EXPECT_FALSE(w.waitSaved(w.loggedIn("127.0.0.2", "CLERK")));
    EXPECT_FALSE(w.waitSaved(w.loggedIn("127.0.0.3", "CLERK")));
    EXPECT_TRUE(w.holds("127.0.0.3", "CLERK"));
    ASSERT_EQ(events.lines().size(), 1u);
    EXPECT_NE(events.lines()[0].find(file + " could not be written"), std::string::npos) << events.lines()[0];
}

// A process killed at any moment while it writes the file leaves the old
// file or the new one, never a part of one: each kill below lands wherever
// the writing has got to, and the file is read whole each time.
TEST(Workstations, AServerKilledWhileItWritesLeavesTheOldFileOrTheNew) {
    cv::testing::TempDir dir;
    const std::string file = dir.path() + "/" + Workstations::kFileName;
    size_t before = 0;
    for (int round = 0; round < 20; ++round) {
        const pid_t child = fork();
        if (child == 0) {
            // Workstations made one after another, each saved as a log-in
            // would have it saved, until killed.
            Workstations w(file, Workstations::kDefaultLapse);
            for (int i = 0;; ++i)
                w.waitSaved(w.loggedIn("10." + std::to_string(round) + "." + std::to_string(i / 250) + "." +
                                           std::to_string(i % 250),
                                       "U"));
        }
        ASSERT_GT(child, 0);
        cv::test::Program writer(child);
        // Killed once it has written at least once more (after a number of
        // writes that grows with the round, so that kills land all over).
        ASSERT_TRUE(cv::test::waitUntil([&] {
            All all;
            size_t bad = 0;
            return Workstations::decode(slurp(file), &all, &bad) && all.size() > before + static_cast<size_t>(round);
        }));
        kill(writer.release(), SIGKILL);
        waitpid(child, nullptr, 0);
        All all;
        size_t badLine = 0;
        const std::string text = slurp(file);
        ASSERT_TRUE(Workstations::decode(text, &all, &badLine)) << "round " << round << ": line " << badLine;
        EXPECT_GE(all.size(), before) << "round " << round;
        before = all.size();
    }
}

// ---- The real server, restarted between two steps ----

constexpr const char *kTemplatePassword = "Tmpl4site7";
constexpr const char *kAdmin = "ADMIN";
constexpr const char *kAdminPassword = "Adm1nPass";

// A site's data folder with the administrator ADMIN, made once and copied
// for each case.
class SiteEnvironment : public ::testing::Environment {
public:
    static inline std::string folder;
    void SetUp() override {
        folder = root_.path() + "/site";
        DataFolderOptions options;
        options.conf["TemplatePassword"] = kTemplatePassword;
        std::string error;
        ASSERT_TRUE(writeDataFolder(folder, options, &error)) << error;
        ASSERT_EQ(CVOpen(folder.c_str(), 1, 0), 0);
        EXPECT_EQ(addUser(kAdmin, kAdminPassword, "3", std::string(kRightsLength, '1')), 0);
        CVClose();
    }

private:
    cv::testing::TempDir root_;
};
::testing::Environment *const kSite = ::testing::AddGlobalTestEnvironment(new SiteEnvironment);

std::string askFrom(int port, const std::string &from, const std::string &user, const std::string &request) {
    cv::test::WireClient w;
    w.sourceAddress = from;
    if (!w.connect(port)) return "<refused: " + w.refusal + ">";
    const std::string reply = w.request(user, request);
    return reply.empty() ? "<no reply>" : reply;
}

// After a restart of the server (stopped, or killed right after the reply
// of the log-in that made the workstation), 20 addresses guessing ADMIN's
// password slow its log-ins everywhere but at its workstation, until the
// workstation has lapsed (its stamp on file aged between the two steps).
// The address the log-ins come from has typed one wrong password itself
// before the guessing began (no newcomer at ADMIN, which would wait for
// the delay's end in place of being slowed); at its workstation that is
// one of its own free failures.  The longest delay from the first on.
TEST(WorkstationsAcrossARestart, GuessingHostsDoNotLockAUserOutOfItsWorkstation) {
    const std::string workstation = "127.0.0.2";
    const struct {
        const char *what;
        int endSignal;  // how the first server ends
        const char *lapseDays;  // WorkstationLapseDays, "": the default
        int ageDays;  // the stamp on file is set this old; -1: as written
        const char *from;  // the second step's log-ins
        bool served;  // every one ACK; otherwise slowed (703)
    } cases[] = {
        {"stopped", SIGTERM, "", -1, "127.0.0.2", true},
        {"killed right after the log-in", SIGKILL, "", -1, "127.0.0.2", true},
        {"from an address that is no workstation", SIGTERM, "", -1, "127.0.0.3", false},
        {"its last log-in 29 days ago", SIGTERM, "", 29, "127.0.0.2", true},
        {"its last log-in 31 days ago", SIGKILL, "", 31, "127.0.0.2", false},
        {"WorkstationLapseDays=2, its last log-in a day ago", SIGTERM, "2", 1, "127.0.0.2", true},
        {"WorkstationLapseDays=2, its last log-in 3 days ago", SIGTERM, "2", 3, "127.0.0.2", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        cv::testing::TempDir root, logs;
        const std::string data = root.path() + "/site";
        std::filesystem::copy(SiteEnvironment::folder, data, std::filesystem::copy_options::recursive);
        {
            std::ofstream conf(cv::resolvePath(data, "Config/cvprintserver.conf"), std::ios::app);
            conf << "LogInFailDelayMs=8000\n";
            if (*c.lapseDays) conf << "WorkstationLapseDays=" << c.lapseDays << "\n";
        }
        auto start = [&](int port, const std::string &errFile) {
            cv::test::Program server(cv::test::startProgram(
                {CV_PRINTSERVER, "--data", data, "--port", std::to_string(port), "--bind", "127.0.0.1"},
                {"CORVANTA_INSTALLATION=" + logs.path() + "/no-installation.ini"}, logs.path() + "/" + errFile));
            EXPECT_TRUE(cv::test::waitUntil([&] { return cv::test::tcpListening(port); })) << slurp(logs.path() + "/" + errFile);
            return server;
        };
        const std::string file = Workstations::fileIn(data);
        {
            const cv::test::PortReservation reserved;
            const int port = reserved.port();
            cv::test::Program first = start(port, "first.err");
            ASSERT_EQ(askFrom(port, workstation, kAdmin, cv::test::logInRequest(kAdmin, kAdminPassword)), "ACK");
            kill(first.pid(), c.endSignal);
            waitpid(first.release(), nullptr, 0);
        }
        struct stat st {};
        EXPECT_EQ(::stat(file.c_str(), &st), 0) << "the workstation on file";
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        if (c.ageDays >= 0) {
            ASSERT_TRUE(cv::writeFileAtomic(
                file, fileWith(workstation, kAdmin, Workstations::WallClock::now() - c.ageDays * kDay), 0600));
        }

        const cv::test::PortReservation reserved;
        const int port = reserved.port();
        cv::test::Program second = start(port, "second.err");
        ASSERT_EQ(askFrom(port, c.from, kAdmin, cv::test::logInRequest(kAdmin, "wrong1")), "ERR,\"703\",\"Log in failed\"");
        cv::test::HostileHosts guessers(
            port, cv::test::HostileHosts::hosts(cv::test::HostileHosts::addresses("127.0.9.", 1, 20), 1,
                                                cv::test::HostileHosts::Kind::kBusy,
                                                cv::test::HostileHosts::wrongLogInRequest(kAdmin), 0ms));
        // Past the user ID's free failures: the address's own, and the
        // hosts' first guess answered (any later one is slowed).
        ASSERT_TRUE(cv::test::waitUntil([&] { return guessers.answered >= 1; })) << "the hosts never guessed";
        int served = 0, slowed = 0;
        for (int i = 0; i < 15; ++i) {
            const std::string reply = askFrom(port, c.from, kAdmin, cv::test::logInRequest(kAdmin, kAdminPassword));
            if (reply == "ACK") ++served;
            if (reply.rfind("ERR,\"703\",\"Too many failed log-ins just now", 0) == 0) ++slowed;
        }
        if (c.served) {
            EXPECT_EQ(served, 15) << slowed << " slowed";
        } else {
            // The guesses go on all the while: an attempt may come just as
            // a delay ends, but not every one.
            EXPECT_GT(slowed, 0) << served << " served";
        }
    }
}

}  // namespace
