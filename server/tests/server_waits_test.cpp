// What other holders of the server's files make a request wait for, and
// what the server says meanwhile:
//   - another process of the server's account (a backup, the table tool)
//     holds the user file's lock: requests that need no user file of their
//     own go on at once, the acting user found as the file was last read
//     whole; a user record read waits a bounded time and answers 218; a
//     hold right after a change leaves those requests answered once the
//     change has settled, however long it lasts;
//   - a link, pipe or folder is put in the user file's place: nothing is
//     followed or waited on, 218 at once;
//   - a reader holds the activity log's index while a print's printer
//     confirms its label: the reply waits for the record briefly, and the
//     record follows it, once;
//   - a log that is busy (its files held) is told apart from a broken one;
//   - in a burst of connections, every connection that sent a request is
//     answered, "server busy" at the least.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <latch>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "cv_log.h"
#include "library/storage/user_file_cache.h"
#include "platform/paths.h"
#include "protocol/wire.h"
#include "server/library_lock.h"
#include "server/pending_records.h"
#include "testsupport/event_capture.h"
#include "testsupport/flock_held.h"
#include "testsupport/loopback.h"
#include "testsupport/pipe_trap.h"
#include "testsupport/lpd_queue.h"
#include "testsupport/print_server_fixture.h"
#include "testsupport/programs.h"
#include "testsupport/test_dirs.h"
#include "testsupport/wait.h"

using namespace cv::server;
using namespace cv::server::testing;
using cv::test::FlockHeld;
using cv::test::LoopbackQueue;
using cv::test::waitUntil;
using namespace std::chrono_literals;

namespace {

// The test queues' port, kept for this program while it runs.
cv::test::PortReservation *gLpdPortKept = nullptr;
int gLpdPort = 0;

class QueuePortEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        gLpdPortKept = new cv::test::PortReservation;
        gLpdPort = gLpdPortKept->port();
        LibraryEnvironment::extraConf["LPDPort"] = std::to_string(gLpdPort);
    }
    void TearDown() override {
        delete gLpdPortKept;
        gLpdPortKept = nullptr;
    }
};
::testing::Environment *const kQueuePort = ::testing::AddGlobalTestEnvironment(new QueuePortEnvironment);
::testing::Environment *const kLibrary = ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

const std::string kPrintAbo = "PAB,\"1\",\"2\",\"V\",\"0\",\"0\",\"0\",\"0\",\"1\"";
const std::string kUserFileUnreadableReply = "ERR,\"218\",\"User file could not be read\"";
const std::string kServerBusyReply = "ERR,\"706\",\"Server busy\"";
const std::string kLogDown = "ERR,\"709\",\"Nothing was printed: the activity log cannot take records; the "
                             "administrator must repair the activity log\"";
const std::string kLogBusy = "ERR,\"710\",\"Nothing was printed: the activity log is busy; try again\"";

// A test queue behaving as `b` at `address`, the LPD port of the process.
cv::test::QueueBehaviour at(const std::string &address, cv::test::QueueBehaviour b = {}) {
    b.address = address;
    b.port = gLpdPort;
    return b;
}

std::string usersFile() { return LibraryEnvironment::dir + "/Config/paswrd.dat"; }

// "Log/LogYYYY_MM" of this month.
std::string thisMonthsStem() {
    char stem[16];
    std::time_t now = std::time(nullptr);
    std::strftime(stem, sizeof stem, "Log%Y_%m", std::localtime(&now));
    return LibraryEnvironment::dir + "/Log/" + stem;
}

// This month's activity-log records, each as "|code|text".
std::vector<std::string> recordsNow() {
    LibraryLock lock(libraryMutex());
    uint32_t count = 0;
    std::vector<std::string> out;
    if (CVLogCheck("", &count) != 0) return out;
    for (uint32_t n = 1; n <= count; ++n) {
        char user[12], date[12], time[10], code[6];
        std::vector<char> text(4097);
        if (CVLogRead("", n, user, date, time, code, text.data()) != 0) break;
        out.push_back("|" + std::string(code) + "|" + text.data());
    }
    return out;
}

const std::string kAboRecord = "| 009|2, V, 0, 0, 0, 0, 1, 1";

std::vector<PendingRecord> pendingRecords() {
    std::string text;
    if (!cv::readFile(pendingRecordsFileIn(LibraryEnvironment::dir), &text)) return {};
    return decodePendingRecords(text).records;
}

bool pendingFileGone() { return !std::filesystem::exists(pendingRecordsFileIn(LibraryEnvironment::dir)); }

class WaitsTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        ASSERT_EQ(logIn(kAdmin, kAdminPassword), "ACK");
    }
    // Port 1 prints on the Zebra at `address`.
    void pointPortAt(const std::string &address) {
        ASSERT_EQ(ask(kAdmin, "SPT,\"1\",\"" + address + "\",\"test queue\",\"3\",\"9600\",\"0\",\"2\""), "ACK");
    }
    // One request as the client sends it, waiting for the reply as long as
    // the client does: "" when none came by then.
    std::string asClient(const std::string &request) {
        WireClient c;
        c.timeoutMs = cv::wire::kReplyWaitMs;
        if (!c.connect(port)) return "<no connection: " + c.refusal + ">";
        return c.request(kAdmin, request);
    }
    std::future<std::string> printLater() {
        return std::async(std::launch::async, [this] { return asClient(kPrintAbo); });
    }
    // A request asked while another process holds the users file.
    struct WhileHeld {
        const char *what;
        std::string request;
        std::string reply;  // "": as answered before the file was held (asked now)
    };
    std::vector<std::string> repliesBefore(const std::vector<WhileHeld> &cases) {
        std::vector<std::string> before;
        for (const auto &c : cases) before.push_back(c.reply.empty() ? asClient(c.request) : c.reply);
        return before;
    }
    // Another process takes the users file and holds it: each request is
    // answered as `before`, each while it still holds the file.
    void expectAnsweredWhileHeld(const std::vector<WhileHeld> &cases, const std::vector<std::string> &before);
};

// The user file's lock, held by another process of this account (a shell
// that locks the file as flock(1) does and sleeps), from its making until
// it goes; `thenTouch`: the holder changes the file's times once it holds
// it, as a program that writes it would.
class UsersFileHeld {
public:
    explicit UsersFileHeld(bool thenTouch = false)
        : holder_(cv::test::startProgram({"/bin/sh", "-c",
                                          std::string("exec 9<\"$0\" && /usr/bin/flock -x 9 && ") +
                                              (thenTouch ? "touch \"$0\" && " : "") + "exec sleep 600",
                                          usersFile()})) {}
    // Whether the holder holds the lock now (no shared lock can be had).
    static bool held() { return !FlockHeld(usersFile(), LOCK_SH).held(); }

private:
    cv::test::Program holder_;
};

// The server reads the user file again on a use unless its last change
// lies kSettledMarginNs behind the moment it was read: waits for the clock
// to pass that, then has the server look its user up (`ask`), so that it
// knows the file as it is.
void letTheServerKnowTheUsersFile(const std::function<std::string(const std::string &)> &ask) {
    struct stat st;
    ASSERT_EQ(::stat(usersFile().c_str(), &st), 0);
    auto ns = [](const timespec &s) { return static_cast<long long>(s.tv_sec) * 1'000'000'000 + s.tv_nsec; };
    const long long settledAt = std::max(ns(st.st_mtim), ns(st.st_ctim)) + cv::kSettledMarginNs;
    ASSERT_TRUE(waitUntil([&] {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        return ns(now) > settledAt;
    }));
    ASSERT_EQ(ask("PSS").rfind("ERR", 0), std::string::npos);
}

void WaitsTest::expectAnsweredWhileHeld(const std::vector<WhileHeld> &cases, const std::vector<std::string> &before) {
    UsersFileHeld holder;
    ASSERT_TRUE(waitUntil(UsersFileHeld::held)) << "the holder never held the user file";
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(asClient(cases[i].request), before[i]) << cases[i].what;
        EXPECT_TRUE(UsersFileHeld::held()) << cases[i].what << ": answered only once the holder had let go";
    }
}

// While another process holds the user file's lock, the requests that need
// no user file of their own are answered as before it held it, the print
// included, and each while it still holds it: none waited for it.  A user
// record read waits a bounded time and answers the library's 218, in time
// for the client.
TEST_F(WaitsTest, RequestsGoOnWhileAnotherProcessHoldsTheUserFile) {
    LoopbackQueue printer(at("127.0.0.91"));
    pointPortAt("127.0.0.91");
    const std::vector<WhileHeld> cases = {
        {"the version", "VER", ""},
        {"a product read", "GPD,\"E0002\"", ""},
        {"a product search", "FPM,\"E0002\"", ""},
        {"a table's definition", "TDF,\"ProcMsg\"", ""},
        {"the settings", "PSS", ""},
        {"a log-in, checked against the file as last read", logInRequest(kAdmin, kAdminPassword), "ACK"},
        {"a print", kPrintAbo, "ACK"},
        {"a user record read, which needs the file itself", "UFR,\"1\"", kUserFileUnreadableReply},
    };
    const std::vector<std::string> before = repliesBefore(cases);
    letTheServerKnowTheUsersFile([this](const std::string &r) { return asClient(r); });
    expectAnsweredWhileHeld(cases, before);
    EXPECT_EQ(printer.jobs.load(), 1) << "the print's label";
}

// A request whose own work waits for the user file holds up no other: while
// user record reads wait for the holder (here for as long as it holds the
// file), the version and a product read are answered, and the reads come
// once the holder lets go.
TEST_F(WaitsTest, AWaitForTheUserFileHoldsUpOnlyItsOwnRequest) {
    const std::string version = asClient("VER");
    const std::string product = asClient("GPD,\"E0002\"");
    letTheServerKnowTheUsersFile([this](const std::string &r) { return asClient(r); });
    std::vector<std::future<std::string>> reads;
    {
        UsersFileHeld holder;
        ASSERT_TRUE(waitUntil(UsersFileHeld::held));
        // Longer than anything here waits; the server's again at the end.
        CVSetUserFileWait(cv::test::kGenerousWaitMs);
        const std::shared_ptr<void> restore(nullptr, [](void *) { CVSetUserFileWait(kUserFileWaitMs); });
        for (int i = 0; i < 3; ++i)
            reads.push_back(std::async(std::launch::async, [this] { return asClient("UFR,\"1\""); }));
        EXPECT_EQ(asClient("VER"), version);
        EXPECT_EQ(asClient("GPD,\"E0002\""), product);
        for (auto &r : reads)
            EXPECT_EQ(r.wait_for(0s), std::future_status::timeout) << "a read was answered while the file was held";
        EXPECT_TRUE(UsersFileHeld::held());
    }
    for (auto &r : reads) EXPECT_EQ(r.get().rfind("\"1\",\"@Admin\"", 0), 0u);
}

// A holder that changed the file: who the acting user is cannot be known,
// and is not guessed; requests that need it are answered 218 in time (not
// 704 "Not allowed"), a log-in so too without counting as a wrong
// password; the version is answered at once.  Once the holder has let go,
// everything goes again.
TEST_F(WaitsTest, AUserFileChangedWhileHeldIsToldUnreadableNotRefused) {
    const std::string version = asClient("VER");
    const std::string product = asClient("GPD,\"E0002\"");
    struct stat was;
    ASSERT_EQ(::stat(usersFile().c_str(), &was), 0);
    auto changed = [&was] {
        struct stat now;
        return ::stat(usersFile().c_str(), &now) == 0 &&
               (now.st_ctim.tv_sec != was.st_ctim.tv_sec || now.st_ctim.tv_nsec != was.st_ctim.tv_nsec);
    };
    {
        UsersFileHeld holder(true);
        ASSERT_TRUE(waitUntil([&] { return UsersFileHeld::held() && changed(); }));
        const struct {
            const char *what;
            std::string request;
            std::string reply;
        } cases[] = {
            {"a product read", "GPD,\"E0002\"", kUserFileUnreadableReply},
            {"a log-in", logInRequest(kAdmin, kAdminPassword), kUserFileUnreadableReply},
            {"a second log-in", logInRequest(kAdmin, kAdminPassword), kUserFileUnreadableReply},
            {"a user record read", "UFR,\"1\"", kUserFileUnreadableReply},
            {"the version", "VER", version},
        };
        for (const auto &c : cases) EXPECT_EQ(asClient(c.request), c.reply) << c.what;
    }
    ASSERT_TRUE(waitUntil([] { return !UsersFileHeld::held(); }));
    // Not slowed as after wrong passwords.
    EXPECT_EQ(asClient(logInRequest(kAdmin, kAdminPassword)), "ACK");
    EXPECT_EQ(asClient("GPD,\"E0002\""), product);
}

// Another process of the server's account takes the users file's lock
// right after the file changed (a backup started just after a user was
// changed) and holds it for longer than anything here waits.  The server
// read the file within the margin after the change, in which a second
// write could leave the file's times as they were: once the margin has
// passed, the file as read then is settled, and a product read, the
// settings, a log-in and a wristband print are answered as before the
// change, each while the holder still holds the file; none is told the
// file cannot be read.
TEST_F(WaitsTest, AHoldRightAfterAChangeLeavesReadsAndLogInsAnsweredOnceTheChangeHasSettled) {
    LoopbackQueue printer(at("127.0.0.92"));
    // Port 2: a wristband printer (the template form).
    ASSERT_EQ(ask(kAdmin, "SPT,\"2\",\"127.0.0.92\",\"band printer\",\"3\",\"9600\",\"0\",\"13\""), "ACK");
    std::ofstream(LibraryEnvironment::dir + "/Format/HOLDBAND.FMT", std::ios::binary)
        << "# PARAMETER BEGIN\n# %0 = Name\n# PARAMETER END\n70 25.4\n~FB\n~AO0,0~RT0\n"
           "~RX2~RY2~CH3~CW2{Name: %0}\n~PN1~FE\n";
    const std::vector<WhileHeld> cases = {
        {"a product read", "GPD,\"E0002\"", ""},
        {"the settings", "PSS", ""},
        {"a log-in", logInRequest(kAdmin, kAdminPassword), "ACK"},
        {"a wristband print", "PWB,\"2\",\"HOLDBAND.FMT\",\"SMITH\"", "ACK"},
    };
    const std::vector<std::string> before = repliesBefore(cases);
    // Another program of the folder writes a user's line again (under a
    // fresh key), and the server reads the file just after.
    {
        LibraryLock lock(libraryMutex());
        UserRecStruct clerk{};
        std::snprintf(clerk.UserID, sizeof clerk.UserID, "%s", kClerk);
        int32_t index = -1;
        ASSERT_EQ(CVUserFind(&clerk, &index), 0);
        std::snprintf(clerk.Memo, sizeof clerk.Memo, "changed just before a backup");
        ASSERT_EQ(CVUserWrite(clerk, index + 1), 0);
    }
    ASSERT_EQ(asClient("PSS"), before[1]);
    expectAnsweredWhileHeld(cases, before);
    EXPECT_EQ(printer.jobs.load(), 1) << "the wristband";
}

// Something other than the users file put in its place while the server
// runs (at the start it would be set aside), as an older set-up's group or
// any account that may write "Config" could: a link to another folder's
// users file, a named pipe, a folder.  The users file is opened by the one
// rule: nothing is followed or waited on.  A log-in is refused at once with
// 218, as a users file that cannot be read, not as a wrong password; the
// version asked beside it is answered; once the users file is back, the
// log-in goes again, not slowed.  The event log tells what stands there
// once, however many requests it refuses.
TEST_F(WaitsTest, WhatIsPutInTheUsersFilesPlaceIsNeitherFollowedNorWaitedOn) {
    const std::string version = asClient("VER");
    const std::string users = usersFile(), kept = users + ".kept";
    // Another folder's users file: the same users, so that a link followed
    // would let the log-in in.
    cv::testing::TempDir other;
    const std::string otherUsers = other.path() + "/paswrd.dat";
    std::filesystem::copy_file(users, otherUsers);
    const struct {
        const char *what;
        std::function<bool()> put;  // null: a named pipe
    } cases[] = {
        {"a link to another folder's users file",
         [&] { return ::symlink(otherUsers.c_str(), users.c_str()) == 0; }},
        {"a named pipe", nullptr},
        {"a folder", [&] { return std::filesystem::create_directory(users); }},
    };
    for (const auto &c : cases) {
        cv::test::EventCapture events;
        ASSERT_EQ(std::rename(users.c_str(), kept.c_str()), 0) << c.what;
        std::optional<cv::test::PipeTrap> trap;
        if (c.put) {
            ASSERT_TRUE(c.put()) << c.what;
        } else {
            trap.emplace(users);
            ASSERT_TRUE(trap->made()) << c.what;
        }
        auto logIn = std::async(std::launch::async, [this] { return asClient(logInRequest(kAdmin, kAdminPassword)); });
        EXPECT_EQ(asClient("VER"), version) << c.what;
        EXPECT_EQ(logIn.get(), kUserFileUnreadableReply) << c.what;
        EXPECT_EQ(asClient("UFR,\"1\""), kUserFileUnreadableReply) << c.what;
        int told = 0;
        for (const std::string &line : events.lines())
            if (line.starts_with("The users file " + users + " ") && line.find("(218)") != std::string::npos) ++told;
        EXPECT_EQ(told, 1) << c.what << "\n" << ::testing::PrintToString(events.lines());
        if (trap) {
            // A server that opened the pipe would wait there still: set free,
            // so that the test ends.
            const int fd = ::open(users.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
        }
        std::filesystem::remove(users);
        ASSERT_EQ(std::rename(kept.c_str(), users.c_str()), 0) << c.what;
        EXPECT_EQ(asClient(logInRequest(kAdmin, kAdminPassword)), "ACK") << c.what;
    }
}

// A reader holds this month's index while a print's printer confirms its
// label: the reply waits for the record only briefly, well before the
// print's answer wait would end; the record is in the pending file when the
// reply comes, and lands once the reader lets go, exactly once.
TEST_F(WaitsTest, APrintConfirmedWhileAReaderHoldsTheLogIsAnsweredAndItsRecordFollowsOnce) {
    LoopbackQueue printer(at("127.0.0.92", {.holdData = true}));
    pointPortAt("127.0.0.92");
    const size_t loggedBefore = recordsNow().size();
    const auto sent = std::chrono::steady_clock::now();
    auto reply = printLater();
    // Past its check of the log: the label is at the printer.
    ASSERT_TRUE(waitUntil([&] { return printer.jobs.load() == 1; }));
    auto reader = std::make_unique<FlockHeld>(thisMonthsStem() + ".idx", LOCK_SH);
    ASSERT_TRUE(reader->held());
    printer.release();
    ASSERT_TRUE(waitUntil([&] { return reply.wait_for(0s) == std::future_status::ready; }));
    const auto answeredAfter = std::chrono::steady_clock::now() - sent;
    EXPECT_EQ(reply.get(), "ACK");
    EXPECT_LT(answeredAfter, std::chrono::milliseconds(dispatcher->settings().printAnswerWaitMs))
        << "the reply waited for its record to the end of the print's answer wait";
    EXPECT_EQ(recordsNow().size(), loggedBefore) << "written while the reader held the index";
    const std::vector<PendingRecord> kept = pendingRecords();
    ASSERT_EQ(kept.size(), 1u) << "the record owed was not kept before the reply";
    EXPECT_EQ("| 009|" + kept[0].text, kAboRecord);
    reader.reset();
    ASSERT_TRUE(waitUntil([&] { return recordsNow().size() == loggedBefore + 1; }))
        << "the record did not follow the reply";
    EXPECT_EQ(recordsNow().back(), kAboRecord);
    EXPECT_TRUE(waitUntil(pendingFileGone));
    EXPECT_EQ(logIn(kAdmin, kAdminPassword), "ACK");
    const std::vector<std::string> logged = recordsNow();
    ASSERT_EQ(logged.size(), loggedBefore + 2) << "the print once, then the log-in";
    EXPECT_EQ(logged[loggedBefore], kAboRecord);
    EXPECT_EQ(logged.back(), "| 001|ADMIN");
}

// A print the log cannot take a record for is refused unsent; the operator
// is told whether the log is busy (another reader or writer holds its
// files: try again) or broken (its files cannot be made or written: the
// administrator repairs it).  Prints go again once it takes records.
TEST_F(WaitsTest, ABusyLogIsToldApartFromABrokenOne) {
    LoopbackQueue printer(at("127.0.0.93"));
    pointPortAt("127.0.0.93");
    const std::string log = LibraryEnvironment::dir + "/Log";
    const struct {
        const char *what;
        std::function<std::shared_ptr<void>()> fault;  // in effect while the result lives
        std::string reply;
    } cases[] = {
        {"a reader holds the month's index",
         [] { return std::make_shared<FlockHeld>(thisMonthsStem() + ".idx", LOCK_SH); }, kLogBusy},
        {"a writer holds the month's index",
         [] { return std::make_shared<FlockHeld>(thisMonthsStem() + ".idx", LOCK_EX); }, kLogBusy},
        {"a plain file where the log's folder was",
         [log]() -> std::shared_ptr<void> {
             std::filesystem::rename(log, log + ".kept");
             std::ofstream(log) << "not a folder";
             return std::shared_ptr<void>(nullptr, [log](void *) {
                 std::filesystem::remove(log);
                 std::filesystem::rename(log + ".kept", log);
             });
         },
         kLogDown},
    };
    for (const auto &c : cases) {
        const long before = printer.connections.load();
        {
            const auto fault = c.fault();
            EXPECT_EQ(asClient(kPrintAbo), c.reply) << c.what;
            EXPECT_EQ(printer.connections.load(), before) << c.what << ": a refused print reached the printer";
        }
        EXPECT_EQ(asClient(kPrintAbo), "ACK") << c.what << ": prints did not go again";
        EXPECT_TRUE(waitUntil(pendingFileGone)) << c.what;
    }
}

class BurstTest : public ServerTest {
protected:
    static constexpr int kPlaces = 16;
    void adjust(ServerSettings &s) override {
        s.maxConnections = kPlaces;
        // Every request of the burst comes within the request wait.
        s.requestWaitSeconds = 60;
    }
    // A connection waits for its place until room is made, however long
    // that takes.
    void adjustListener(ListenerOptions &o) override { o.placeWaitMs = cv::test::kGenerousWaitMs; }
};

// Workstations, many more than the places, each connect and, once all are
// greeted or turned away, send a request: every connection that was greeted
// and sent one is answered; those whose places went to others meanwhile
// "server busy", the others as usual; none is closed unanswered.
TEST_F(BurstTest, EveryConnectionThatSentARequestIsAnswered) {
    constexpr int kWorkstations = 96;
    std::latch allConnected(kWorkstations);
    std::vector<std::string> replies(kWorkstations);
    std::vector<std::thread> workstations;
    for (int i = 0; i < kWorkstations; ++i) {
        workstations.emplace_back([&, i] {
            WireClient w;
            w.sourceAddress = "127.0.6." + std::to_string(i + 1);
            w.timeoutMs = cv::wire::kReplyWaitMs;
            const bool greeted = w.connect(port);
            allConnected.count_down();
            if (!greeted) {
                replies[i] = "<turned away: " + w.refusal + ">";
                return;
            }
            allConnected.wait();
            const std::string reply = w.request("", "VER");
            replies[i] = reply.empty() ? "<no answer>" : reply;
        });
    }
    for (std::thread &t : workstations) t.join();
    int served = 0, busy = 0, turnedAway = 0;
    for (int i = 0; i < kWorkstations; ++i) {
        const std::string &r = replies[i];
        if (r.rfind("Corvanta", 0) == 0) ++served;
        else if (r == kServerBusyReply) ++busy;
        else if (r == "<turned away: " + kServerBusyReply + ">") ++turnedAway;
        else ADD_FAILURE() << "workstation " << i + 1 << ": " << r;
    }
    EXPECT_EQ(served + busy + turnedAway, kWorkstations);
    // The places went round: connections greeted first gave theirs up to
    // those waiting, and were answered all the same.
    EXPECT_GE(served, 1);
    EXPECT_GE(busy, 1) << "no place was given up";
}

}  // namespace
