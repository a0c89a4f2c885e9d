// A print's whole wait for its printer is bounded below the client's reply
// wait: every print either prints and answers ACK in time, or answers
// "printer busy" and never reaches the printer.  Jobs queued for a printer
// that never answers are dropped when their time is up or their client has
// gone, and the connections waiting on it keep no other workstation out.
//
// The printers are the test queues of testsupport/lpd_queue.h, each on a
// loopback address of its own at the one LPD port of the process.
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <system_error>

#include "platform/clock.h"
#include "platform/event_log.h"
#include "platform/paths.h"
#include "protocol/wire.h"
#include "server/library_lock.h"
#include "server/pending_records.h"
#include "server/printer_turns.h"
#include "testsupport/clock_held.h"
#include "testsupport/event_capture.h"
#include "testsupport/flock_held.h"
#include "testsupport/lpd_queue.h"
#include "testsupport/print_server_fixture.h"
#include "testsupport/wait.h"

using namespace cv::server;
using namespace cv::server::testing;
using cv::test::LoopbackQueue;
using cv::test::waitUntil;
using namespace std::chrono_literals;

namespace {

// The test queues' port, kept for this program while it runs.
cv::test::PortReservation *gLpdPortKept = nullptr;
int gLpdPort = 0;
// The least time a print keeps for its printer's answer to the job's data.
constexpr int kAnswerReserveMs = 500;

class QueuePortEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        gLpdPortKept = new cv::test::PortReservation;
        gLpdPort = gLpdPortKept->port();
        LibraryEnvironment::extraConf["LPDPort"] = std::to_string(gLpdPort);
        LibraryEnvironment::extraConf["PrintAnswerReserveMs"] = std::to_string(kAnswerReserveMs);
    }
    void TearDown() override {
        delete gLpdPortKept;
        gLpdPortKept = nullptr;
    }
};
::testing::Environment *const kQueuePort = ::testing::AddGlobalTestEnvironment(new QueuePortEnvironment);
::testing::Environment *const kLibrary = ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

const std::string kPrintAbo = "PAB,\"1\",\"2\",\"V\",\"0\",\"0\",\"0\",\"0\",\"1\"";

// A test queue behaving as `b` at `address`, the LPD port of the process.
cv::test::QueueBehaviour at(const std::string &address, cv::test::QueueBehaviour b) {
    b.address = address;
    b.port = gLpdPort;
    return b;
}

// A test queue at `address`, the LPD port of the process.
cv::test::QueueBehaviour at(const std::string &address, std::chrono::milliseconds answerAfter = 0ms,
                            bool held = false) {
    return at(address, {.answerAfter = answerAfter, .held = held});
}

bool isBusy(const std::string &reply) { return reply.rfind("ERR,\"705\",\"Printer busy", 0) == 0; }

class PrinterWaitTest : public ServerTest {
protected:
    // The whole wait of a print here; short, so that the tests are.
    int waitMs = 4000;
    int queueLength = 16;
    void adjust(ServerSettings &s) override {
        s.printWaitMs = waitMs;
        s.printQueueLength = queueLength;
    }
    void SetUp() override {
        ServerTest::SetUp();
        ASSERT_EQ(logIn(kAdmin, kAdminPassword), "ACK");
    }
    // Port 1 prints on the Zebra at `address`.
    void pointPortAt(const std::string &address) {
        ASSERT_EQ(ask(kAdmin, "SPT,\"1\",\"" + address + "\",\"test queue\",\"3\",\"9600\",\"0\",\"2\""), "ACK");
    }
    // One print as the client sends it, from `from` (logged in there first),
    // waiting for the reply as long as the client does.
    std::string print(const std::string &from = "") {
        WireClient c;
        c.sourceAddress = from;
        c.timeoutMs = cv::wire::kReplyWaitMs;
        if (!c.connect(port)) return "<no connection: " + c.refusal + ">";
        return c.request(kAdmin, kPrintAbo);
    }
    std::future<std::string> printLater(const std::string &from = "") {
        return std::async(std::launch::async, [this, from] { return print(from); });
    }
    // The server stopped, and started again on the same folder and
    // settings; ADMIN logged in again.
    void restart() {
        listener->stop();
        listener.reset();
        dispatcher.reset();
        SetUp();
    }
};

// A printer that answers every step late: either the whole job goes through
// with time left for the answer to its data, or it is dropped before its
// data file and answered "printer busy".  (In the field: 25 s a step against
// a client that waits 20 s.)
TEST_F(PrinterWaitTest, SlowPrinterPrintsInTimeOrNotAtAll) {
    struct Case {
        const char *what;
        const char *address;
        std::chrono::milliseconds answerAfter;
        bool prints;
    } cases[] = {
        {"prompt", "127.0.0.31", 0ms, true},
        {"slow, all five answers within the wait", "127.0.0.32", 400ms, true},
        {"four answers leave less than the reserve for the fifth", "127.0.0.33", 900ms, false},
        {"four answers leave the reserve, but less than its own pace", "127.0.0.34", 850ms, false},
        {"no answer within the whole wait", "127.0.0.35", 6000ms, false},
    };
    for (const Case &c : cases) {
        LoopbackQueue printer(at(c.address, c.answerAfter));
        pointPortAt(c.address);
        const std::string reply = print();
        ASSERT_FALSE(reply.empty()) << c.what << ": no reply within the client's wait";
        if (c.prints) {
            EXPECT_EQ(reply, "ACK") << c.what;
            EXPECT_EQ(printer.jobs.load(), 1) << c.what;
        } else {
            EXPECT_EQ(reply, "ERR,\"705\",\"Printer busy: port 1 (" + std::string(c.address) + ")\"") << c.what;
            EXPECT_EQ(printer.dataBegun.load(), 0) << c.what << ": the printer got data of a job reported failed";
        }
    }
}

// Operators printing to a printer that takes connections and never answers
// hear "printer busy" before their client gives up, and none of their jobs
// prints when the printer comes back.
TEST_F(PrinterWaitTest, JammedPrinterAnswersBusyAndPrintsNothingLater) {
    LoopbackQueue printer(at("127.0.0.36", 0ms, true));
    pointPortAt("127.0.0.36");
    std::vector<std::future<std::string>> prints;
    for (int i = 0; i < 4; ++i) prints.push_back(printLater());
    for (auto &p : prints) EXPECT_TRUE(isBusy(p.get())) << "every operator hears the printer is busy";
    EXPECT_GE(printer.connections.load(), 1);
    printer.release();
    // The printer is back: the next print is the first job it gets whole.
    EXPECT_EQ(print(), "ACK");
    EXPECT_EQ(printer.jobs.load(), 1);
    EXPECT_EQ(printer.dataBegun.load(), 1);
}

using Drop = cv::test::QueueBehaviour::DataDrop;

// The reply of a label the printer may hold unconfirmed.
std::string mayHavePrinted(const std::string &address) {
    return "ERR,\"707\",\"Label may have printed: port 1 (" + address +
           ") took the label without confirming it; look at the printer before printing it again\"";
}

// The activity log's record of the ABO/Rh label that print() sends, as "LFR"
// reads it back: marked when the label may have printed.
std::string loggedAboLabel(bool marked) {
    return "\" 009\",\"" + std::string(marked ? cv::wire::kMayHavePrintedLogMark : "") + "2, V, 0, 0, 0, 0, 1, 1\"";
}

// Printers that answer, close or reset the connection at each step of the
// label's data file.  Only the printer's zero byte after the whole file
// confirms the label (ACK); once any of the file has gone, every other end
// may have left the label in the printer (707), and the activity log keeps
// it, marked, for the label audit; a printer that ends the job before any
// of the file went answers with its step's own code, and the label is not
// logged.
TEST_F(PrinterWaitTest, OnlyThePrintersZeroByteConfirmsALabel) {
    enum Logged { kNotLogged, kLogged, kLoggedMayHavePrinted };
    struct Case {
        const char *what;
        const char *address;
        cv::test::QueueBehaviour printer;
        std::string reply;  // "": mayHavePrinted(address)
        bool labelBegun;    // any byte of the data file reached the printer
        Logged logged;
    } cases[] = {
        {"answers 0 to the label", "127.0.0.61", {}, "ACK", true, kLogged},
        {"refuses the label", "127.0.0.62", {.dataAnswer = '\x01'}, "ERR,\"127\",\"LPD data record ack invalid\"",
         true, kNotLogged},
        {"closes at the data file's subcommand", "127.0.0.63", {.dropInData = Drop{.where = Drop::kAtSubcommand}},
         "ERR,\"121\",\"LPD file name ack empty\"", false, kNotLogged},
        {"resets at the data file's subcommand", "127.0.0.64",
         {.dropInData = Drop{.where = Drop::kAtSubcommand, .reset = true}},
         "ERR,\"108\",\"LPD socket not vector member\"", false, kNotLogged},
        {"closes after 5 bytes of the label", "127.0.0.65", {.dropInData = Drop{.where = Drop::kInFile, .bytes = 5}},
         "", true, kLoggedMayHavePrinted},
        {"resets after 5 bytes of the label", "127.0.0.66",
         {.dropInData = Drop{.where = Drop::kInFile, .bytes = 5, .reset = true}}, "", true, kLoggedMayHavePrinted},
        {"closes after the label, before its zero byte", "127.0.0.67",
         {.dropInData = Drop{.where = Drop::kBeforeZeroByte}}, "", true, kLoggedMayHavePrinted},
        {"resets after the label, before its zero byte", "127.0.0.68",
         {.dropInData = Drop{.where = Drop::kBeforeZeroByte, .reset = true}}, "", true, kLoggedMayHavePrinted},
        {"closes after the label and its zero byte", "127.0.0.69", {.dropInData = Drop{.where = Drop::kAfterZeroByte}},
         "", true, kLoggedMayHavePrinted},
        {"resets after the label and its zero byte", "127.0.0.70",
         {.dropInData = Drop{.where = Drop::kAfterZeroByte, .reset = true}}, "", true, kLoggedMayHavePrinted},
    };
    for (const Case &c : cases) {
        LoopbackQueue printer(at(c.address, c.printer));
        pointPortAt(c.address);
        const size_t loggedBefore = thisMonthsLog(kAdmin).size();
        EXPECT_EQ(print(), c.reply.empty() ? mayHavePrinted(c.address) : c.reply) << c.what;
        EXPECT_EQ(printer.connections.load(), 1) << c.what << ": the label went out once";
        EXPECT_EQ(printer.dataBegun.load(), c.labelBegun ? 1 : 0) << c.what;
        const std::vector<std::string> logged = thisMonthsLog(kAdmin);
        if (c.logged == kNotLogged) {
            EXPECT_EQ(logged.size(), loggedBefore) << c.what;
            continue;
        }
        ASSERT_EQ(logged.size(), loggedBefore + 1) << c.what;
        EXPECT_TRUE(logged.back().ends_with(loggedAboLabel(c.logged == kLoggedMayHavePrinted)))
            << c.what << ": " << logged.back();
    }
}

class LateAnswerTest : public PrinterWaitTest {
protected:
    // Once the label has gone, its printer's answer is waited for until
    // here (from the request's arrival).
    int answerWaitMs = 9000;
    void adjust(ServerSettings &s) override {
        PrinterWaitTest::adjust(s);
        s.printAnswerWaitMs = answerWaitMs;
    }
    std::vector<std::string> events() { return events_.lines(); }
    cv::test::EventCapture events_;
};

// A printer that takes the whole label at once but confirms it late: within
// the answer wait the print is ACK, also past the print's wait; beyond it the
// operator is told the label may have printed and to look at the printer.
// Never a plain failure with the label in the printer, and the label never
// goes out twice.
TEST_F(LateAnswerTest, ALabelConfirmedLateIsAcknowledgedOrMayHavePrinted) {
    struct Case {
        const char *what;
        const char *address;
        std::chrono::milliseconds dataAnswerAfter;
        bool acknowledged;
    } cases[] = {
        {"confirmed at once", "127.0.0.51", 0ms, true},
        {"confirmed within the print's wait", "127.0.0.52", 1500ms, true},
        {"confirmed after the print's wait, within the answer wait", "127.0.0.53", 5000ms, true},
        {"not confirmed within the answer wait", "127.0.0.54", 12000ms, false},
    };
    for (const Case &c : cases) {
        cv::test::QueueBehaviour late = at(c.address);
        late.dataAnswerAfter = c.dataAnswerAfter;
        LoopbackQueue printer(late);
        pointPortAt(c.address);
        const size_t eventsBefore = events().size();
        const std::string reply = print();
        EXPECT_EQ(printer.jobs.load(), 1) << c.what << ": the label is in the printer";
        EXPECT_EQ(printer.connections.load(), 1) << c.what << ": the label went out once";
        if (c.acknowledged) {
            EXPECT_EQ(reply, "ACK") << c.what;
            continue;
        }
        EXPECT_EQ(reply, mayHavePrinted(c.address)) << c.what;
        const std::vector<std::string> logged = events();
        ASSERT_EQ(logged.size(), eventsBefore + 1) << c.what;
        EXPECT_NE(logged.back().find("Print PAB for ADMIN on port 1 (printer " + std::string(c.address) +
                                     ") may have printed: the printer did not confirm the label, 125"),
                  std::string::npos)
            << logged.back();
    }
}

class HeldLibraryTest : public PrinterWaitTest {
protected:
    void adjust(ServerSettings &s) override {
        waitMs = 3000;
        PrinterWaitTest::adjust(s);
        // Each case waits out the answer wait and the reply's margin with the
        // library held: the shortest the settings allow (the print's wait).
        // A confirmation the test lets through once it holds the library,
        // right after the label's exchange, still comes well within it.
        s.printAnswerWaitMs = waitMs;
    }
};

// This month's activity-log records as the library reads them, each as its
// code and text: "|code|text"; call holding the library lock.
std::vector<std::string> thisMonthsRecords() {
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

// The record of the ABO/Rh label that print() sends, as thisMonthsRecords()
// gives it.
std::string aboLabelRecord(bool marked) {
    return "| 009|" + std::string(marked ? cv::wire::kMayHavePrintedLogMark : "") + "2, V, 0, 0, 0, 0, 1, 1";
}

// Another request holds the library lock, far longer than the client waits,
// while a print's printer has the label: the print is answered all the same
// within its client's wait, by the end of its answer wait and the reply's
// margin, from how the printer ended the job, and its activity-log record
// is written before that reply, while the library is still held.
TEST_F(HeldLibraryTest, APrintIsAnsweredInTimeWhileAnotherRequestHoldsTheLibrary) {
    struct Case {
        const char *what;
        const char *address;
        cv::test::QueueBehaviour printer;
        bool printerEnds;   // the printer answers or drops the job while the lock is held
        std::string reply;  // "": mayHavePrinted(address)
    } cases[] = {
        {"the printer confirms the label", "127.0.0.71", {.holdData = true}, true, "ACK"},
        {"the printer resets the connection after the label", "127.0.0.72",
         {.dropInData = Drop{.where = Drop::kAfterZeroByte, .reset = true}, .holdData = true}, true, ""},
        {"the printer says nothing within the answer wait", "127.0.0.73", {.holdData = true}, false, ""},
    };
    for (const Case &c : cases) {
        LoopbackQueue printer(at(c.address, c.printer));
        pointPortAt(c.address);
        size_t loggedBefore = 0;
        {
            LibraryLock lock(libraryMutex());
            loggedBefore = thisMonthsRecords().size();
        }
        auto reply = printLater();
        ASSERT_TRUE(waitUntil([&] { return printer.jobs.load() == 1; })) << c.what;
        {
            LibraryLock otherRequest(libraryMutex());
            if (c.printerEnds) printer.release();
            // Held until the client has its reply, or has given up waiting.
            ASSERT_TRUE(waitUntil([&] { return reply.wait_for(0s) == std::future_status::ready; })) << c.what;
            const std::vector<std::string> logged = thisMonthsRecords();
            ASSERT_EQ(logged.size(), loggedBefore + 1) << c.what << ": the reply left before the record";
            EXPECT_EQ(logged.back(), aboLabelRecord(c.reply != "ACK")) << c.what;
        }
        EXPECT_EQ(reply.get(), c.reply.empty() ? mayHavePrinted(c.address) : c.reply)
            << c.what << ": no reply within the client's wait";
        EXPECT_EQ(printer.connections.load(), 1) << c.what;
        // Written once: the print's handler adds nothing once it has the
        // library, nor the next request.
        EXPECT_EQ(logIn(kAdmin, kAdminPassword), "ACK");
        LibraryLock lock(libraryMutex());
        EXPECT_EQ(thisMonthsRecords().size(), loggedBefore + 2) << c.what << ": the print, then the log-in";
    }
}

// Another request holds the library past a print's whole wait before the
// print has had it at all: the print is answered "printer busy" within its
// client's wait, and nothing of it reaches the printer, also once the
// library is free again.
TEST_F(PrinterWaitTest, APrintThatCannotHaveTheLibraryInTimeIsBusyAndNeverSent) {
    LoopbackQueue printer(at("127.0.0.74"));
    pointPortAt("127.0.0.74");
    std::future<std::string> reply;
    {
        LibraryLock otherRequest(libraryMutex());
        reply = printLater();
        ASSERT_TRUE(waitUntil([&] { return reply.wait_for(0s) == std::future_status::ready; }))
            << "no reply while the library was held";
    }
    EXPECT_TRUE(isBusy(reply.get()));
    EXPECT_EQ(print(), "ACK");
    EXPECT_EQ(printer.connections.load(), 1) << "the busy print reached the printer";
    EXPECT_EQ(printer.jobs.load(), 1);
}

using cv::test::ClockHeld;

// "Log/LogYYYY_MM" of this month (the library's clock is the machine's).
std::string thisMonthsStem() {
    char stem[16];
    std::time_t now = std::time(nullptr);
    std::strftime(stem, sizeof stem, "Log%Y_%m", std::localtime(&now));
    return LibraryEnvironment::dir + "/Log/" + stem;
}

// The log broken while this lives: the whole "Log" folder replaced by a
// plain file, or this month's files out of the way and a folder where its
// index would be made (as a month the log rolls over into whose files
// cannot be made).
class LogBroken {
public:
    enum How { kFolderReplaced, kMonthUnmade };
    explicit LogBroken(How how) : how_(how) {
        if (how == kFolderReplaced) {
            std::filesystem::rename(folder_, folder_ + ".kept");
            std::ofstream(folder_) << "not a folder";
            return;
        }
        for (const char *ext : {".idx", ".dat"}) std::filesystem::rename(month_ + ext, month_ + ext + ".kept");
        std::filesystem::create_directories(month_ + ".idx");
    }
    // The repair puts the kept files back in one step: the server's log
    // writer tries its owed records again all the while and would make a
    // new "Log" folder, or month, in a moment left empty.
    ~LogBroken() {
        if (how_ == kFolderReplaced) {
            swapBack(folder_);
            std::filesystem::remove(folder_ + ".kept");
            return;
        }
        std::filesystem::rename(month_ + ".dat.kept", month_ + ".dat");
        swapBack(month_ + ".idx");
        std::filesystem::remove(month_ + ".idx.kept");
    }
    LogBroken(const LogBroken &) = delete;
    LogBroken &operator=(const LogBroken &) = delete;

private:
    // Exchanges path and path + ".kept" at once (what broke it ends up at
    // ".kept").
    static void swapBack(const std::string &path) {
        const std::string kept = path + ".kept";
        if (renameat2(AT_FDCWD, kept.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) != 0)
            throw std::filesystem::filesystem_error("cannot exchange", kept, path,
                                                    std::error_code(errno, std::generic_category()));
    }

    const How how_;
    const std::string folder_ = LibraryEnvironment::dir + "/Log", month_ = thisMonthsStem();
};

std::vector<std::string> activityLogLines(const std::vector<std::string> &lines) {
    std::vector<std::string> out;
    for (const std::string &l : lines)
        if (l.starts_with("The activity log")) out.push_back(l);
    return out;
}

const std::string kLogDown = "ERR,\"709\",\"Nothing was printed: the activity log cannot take records; the administrator "
                             "must repair the activity log\"";
// ... and while its files are only held by another reader or writer.
const std::string kLogBusy = "ERR,\"710\",\"Nothing was printed: the activity log is busy; try again\"";

// This month's activity-log records, as thisMonthsRecords() gives them.
std::vector<std::string> recordsNow() {
    LibraryLock lock(libraryMutex());
    return thisMonthsRecords();
}

// The records the server keeps in its pending file.
std::vector<cv::server::PendingRecord> pendingRecords() {
    std::string text;
    if (!cv::readFile(pendingRecordsFileIn(LibraryEnvironment::dir), &text)) return {};
    return decodePendingRecords(text).records;
}

bool pendingFileGone() { return !std::filesystem::exists(pendingRecordsFileIn(LibraryEnvironment::dir)); }

// "YYYY/MM/DD|hh:mm:ss" of a held clock, as a record is stamped.
std::string stampOf(const cv::LocalTime &t) {
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d|%02d:%02d:%02d", t.year % 10000, t.month % 100, t.day % 100,
                  t.hour % 100, t.minute % 100, t.second % 100);
    return stamp;
}

// Every print checks that the month's files take a record before its label
// goes: while they cannot (a plain file where the "Log" folder was, from
// the start or since the server runs; a month rolled over into whose index
// cannot be made), no label goes to its printer, the first print included:
// each is refused 709 before any byte of it goes, and the event log says
// why.  Records of other requests meanwhile are kept, not lost, and land
// once the log is repaired, when prints go again by themselves.
TEST_F(PrinterWaitTest, NoLabelGoesWhileTheActivityLogCannotTakeItsRecord) {
    const struct {
        const char *what;
        LogBroken::How how;
        bool atStart;  // the server starts with the log broken
    } cases[] = {
        {"the log broke while the server ran", LogBroken::kFolderReplaced, false},
        {"the server started with the log broken", LogBroken::kFolderReplaced, true},
        {"the month's files cannot be made, as at a roll-over", LogBroken::kMonthUnmade, false},
    };
    LoopbackQueue printer(at("127.0.0.76"));
    pointPortAt("127.0.0.76");
    ClockHeld clock(10);  // one minute of the event log's counts
    for (const auto &c : cases) {
        const long before = printer.connections.load();
        const size_t loggedBefore = recordsNow().size();
        cv::test::EventCapture events;
        {
            LogBroken broken(c.how);
            if (c.atStart) restart();
            for (int i = 0; i < 3; ++i) EXPECT_EQ(print(), kLogDown) << c.what << ": print " << i + 1;
            EXPECT_EQ(printer.connections.load(), before) << c.what << ": a refused print reached the printer";
            if (c.atStart) {
                const std::vector<cv::server::PendingRecord> kept = pendingRecords();
                ASSERT_EQ(kept.size(), 1u) << c.what << ": the log-in's record is not kept";
                EXPECT_EQ(kept[0].verb, "LGI") << c.what;
            }
        }
        EXPECT_EQ(print(), "ACK") << c.what << ": prints did not resume once the log was repaired";
        EXPECT_EQ(printer.jobs.load(), before + 1) << c.what;
        const std::vector<std::string> logged = recordsNow();
        // After the restart the log-in's record, kept meanwhile, lands first.
        ASSERT_EQ(logged.size(), loggedBefore + (c.atStart ? 2 : 1)) << c.what;
        if (c.atStart) {
            EXPECT_EQ(logged[loggedBefore], "| 001|ADMIN") << c.what;
        }
        EXPECT_EQ(logged.back(), aboLabelRecord(false)) << c.what;
        EXPECT_TRUE(waitUntil(pendingFileGone)) << c.what << ": nothing is owed";

        const std::string cause = "45 Log index file create failed";
        std::vector<std::string> told;
        if (c.atStart) {
            told.push_back("The activity log cannot take records: prints are refused until it can (" + cause + ")");
            told.push_back("The activity log has not taken the record of LGI for ADMIN (" + cause +
                           "): it is kept until the log takes it");
        }
        told.push_back("The activity log cannot take records: print PAB for ADMIN refused, nothing printed (" + cause +
                       ")");
        told.push_back("The activity log takes records again: prints go to their printers");
        if (c.atStart) told.push_back("The activity log took the late record of LGI for ADMIN of " + stampOf(clock.at));
        // The minute's other refused prints, counted once it has ended.
        char minute[6];
        std::snprintf(minute, sizeof minute, "%02d:%02d", clock.at.hour, clock.at.minute);
        ++clock.at.minute;
        EXPECT_EQ(ask(kAdmin, "VER").rfind("Corvanta", 0), 0u);
        told.push_back("The activity log cannot take records: 2 more prints of PAB for ADMIN refused in the minute " +
                       std::string(minute) + " (the last: " + cause + ")");
        EXPECT_EQ(activityLogLines(events.lines()), told) << c.what;
    }
}

// Records kept and prints refused are told by verb and user, the first of a
// minute at once and the others of that minute as one count once it has
// ended.
TEST_F(PrinterWaitTest, RefusedRecordsAndPrintsAreToldOnceAMinute) {
    LoopbackQueue printer(at("127.0.0.75"));
    pointPortAt("127.0.0.75");
    ClockHeld clock(10);
    cv::test::EventCapture events;
    LogBroken noLogFolder(LogBroken::kFolderReplaced);
    const std::string cause = "45 Log index file create failed";
    for (int i = 0; i < 4; ++i) EXPECT_EQ(print(), kLogDown) << i;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(logIn(kAdmin, kAdminPassword), "ACK") << i;
    EXPECT_EQ(printer.connections.load(), 0);
    EXPECT_EQ(pendingRecords().size(), 3u) << "the log-ins' records are not all kept";
    std::vector<std::string> told = {
        "The activity log cannot take records: print PAB for ADMIN refused, nothing printed (" + cause + ")",
        "The activity log has not taken the record of LGI for ADMIN (" + cause + "): it is kept until the log takes it"};
    EXPECT_EQ(activityLogLines(events.lines()), told);
    // Any request once the minute has ended writes its counts.
    clock.at.minute = 11;
    EXPECT_EQ(ask(kAdmin, "VER").rfind("Corvanta", 0), 0u);
    char hour[3];
    std::snprintf(hour, sizeof hour, "%02d", clock.at.hour);
    const std::string minute = std::string(hour) + ":10";
    told.push_back("The activity log has not taken 2 more records of LGI for ADMIN of the minute " + minute +
                   " in time (the last: " + cause + "): they are kept until the log takes them");
    told.push_back("The activity log cannot take records: 3 more prints of PAB for ADMIN refused in the minute " +
                   minute + " (the last: " + cause + ")");
    EXPECT_EQ(activityLogLines(events.lines()), told);
}

// This month's index, held by a reader (as a reader of the log in any
// process holds it) while the result lives.
std::unique_ptr<cv::test::FlockHeld> monthsIndexHeld() {
    return std::make_unique<cv::test::FlockHeld>(thisMonthsStem() + ".idx", LOCK_SH);
}

// A reader takes this month's index once a print's label is at its
// printer, and holds it past the print's reply deadline, or the log's
// folder breaks then: the reply does not wait for the record beyond it,
// and comes within its client's wait; the record is owed, in the pending
// file before the reply, told late, kept across a stop, and lands once the
// log takes records again, once, with the time of the print; then the
// event log tells it landed.  On the early reply (another request holds
// the library) as on the usual road.
TEST_F(HeldLibraryTest, ARecordTheLogsFilesHoldPastTheReplysDeadlineFollowsTheReply) {
    const struct {
        const char *what;
        const char *address;
        bool libraryHeld;  // by another request from the label's exchange on
        bool restarted;    // the server stops and starts again while the index is held
        bool folderBroken = false;  // in place of a reader holding the index
    } cases[] = {
        {"another request holds the library", "127.0.0.77", true, false},
        {"the print has the library", "127.0.0.78", false, false},
        {"the server stops and starts again", "127.0.0.80", false, true},
        {"the log's folder breaks", "127.0.0.82", false, false, true},
    };
    int minute = 20;
    for (const auto &c : cases) {
        // A minute of its own, in which the event log tells its first record
        // late of a verb and user.
        ClockHeld clock(minute++);
        LoopbackQueue printer(at(c.address, {.holdData = true}));
        pointPortAt(c.address);
        const size_t loggedBefore = recordsNow().size();
        cv::test::EventCapture events;
        auto reply = printLater();
        // Past its check of the log: the label is at the printer.
        ASSERT_TRUE(waitUntil([&] { return printer.jobs.load() == 1; })) << c.what;
        std::unique_ptr<cv::test::FlockHeld> reader;
        std::optional<LogBroken> broken;
        if (c.folderBroken) {
            broken.emplace(LogBroken::kFolderReplaced);
        } else {
            reader = monthsIndexHeld();
            ASSERT_TRUE(reader->held()) << c.what;
        }
        std::optional<LibraryLock> otherRequest;
        if (c.libraryHeld) otherRequest.emplace(libraryMutex());
        printer.release();
        // Held until the client has its reply, or has given up waiting.
        ASSERT_TRUE(waitUntil([&] { return reply.wait_for(0s) == std::future_status::ready; })) << c.what;
        EXPECT_EQ(reply.get(), "ACK") << c.what << ": no reply within the client's wait";
        otherRequest.reset();
        if (!c.folderBroken) {
            EXPECT_EQ(recordsNow().size(), loggedBefore) << c.what << ": written while the reader held the index";
        }
        const std::vector<cv::server::PendingRecord> kept = pendingRecords();
        ASSERT_EQ(kept.size(), 1u) << c.what << ": the record owed was not kept before the reply";
        EXPECT_EQ("| 009|" + kept[0].text, aboLabelRecord(false)) << c.what;
        const std::vector<std::string> late = {
            "The activity log has not taken the record of PAB for ADMIN (" +
            std::string(c.folderBroken ? "45 Log index file create failed" : "42 Log index file locked") +
            "): it is kept until the log takes it"};
        EXPECT_EQ(activityLogLines(events.lines()), late) << c.what;
        if (c.restarted) {
            restart();
            const std::vector<std::string> told = activityLogLines(events.lines());
            EXPECT_NE(std::find(told.begin(), told.end(),
                                "The activity log did not take 1 record before the server stopped: it is kept in " +
                                    pendingRecordsFileIn(LibraryEnvironment::dir) + " and written at its next start"),
                      told.end())
                << c.what;
        }
        if (c.libraryHeld) otherRequest.emplace(libraryMutex());
        reader.reset();
        broken.reset();
        // The log-in of the restart owed its record after the print's.
        const size_t owed = c.restarted ? 2 : 1;
        ASSERT_TRUE(waitUntil([&] {
            return (otherRequest ? thisMonthsRecords() : recordsNow()).size() == loggedBefore + owed;
        })) << c.what << ": the record did not follow the reply";
        EXPECT_EQ((otherRequest ? thisMonthsRecords() : recordsNow())[loggedBefore], aboLabelRecord(false)) << c.what;
        otherRequest.reset();
        EXPECT_TRUE(waitUntil(pendingFileGone)) << c.what;
        const std::vector<std::string> told = activityLogLines(events.lines());
        const std::string landed = c.restarted ? "The activity log took 2 late records, the first of PAB for ADMIN of " + kept[0].stamp
                                               : "The activity log took the late record of PAB for ADMIN of " + kept[0].stamp;
        EXPECT_NE(std::find(told.begin(), told.end(), landed), told.end()) << c.what;
        // Written once: nor the print's handler once it has the library, nor
        // the next request, adds another.
        EXPECT_EQ(logIn(kAdmin, kAdminPassword), "ACK");
        EXPECT_EQ(recordsNow().size(), loggedBefore + owed + 1) << c.what << ": the print, then the log-in";
        EXPECT_EQ(printer.jobs.load(), 1) << c.what;
    }
}

// While a reader holds this month's index, a record owed waits for it, and
// every print is refused unsent, busy: its check finds the files held.  Once the
// reader lets go the record lands and prints go again.
TEST_F(HeldLibraryTest, ARecordOwedWhileTheIndexIsHeldStopsPrintsUntilItLands) {
    LoopbackQueue printer(at("127.0.0.79", {.holdData = true}));
    pointPortAt("127.0.0.79");
    const size_t loggedBefore = recordsNow().size();
    cv::test::EventCapture events;
    {
        auto first = printLater();
        ASSERT_TRUE(waitUntil([&] { return printer.jobs.load() == 1; }));
        const auto reader = monthsIndexHeld();
        ASSERT_TRUE(reader->held());
        printer.release();
        EXPECT_EQ(first.get(), "ACK");
        EXPECT_EQ(print(), kLogBusy);
        EXPECT_EQ(printer.connections.load(), 1) << "a refused print reached the printer";
    }
    EXPECT_EQ(print(), "ACK");
    EXPECT_EQ(printer.jobs.load(), 2);
    const std::vector<std::string> logged = recordsNow();
    ASSERT_EQ(logged.size(), loggedBefore + 2) << "the print before the reader let go, and the one after";
    EXPECT_EQ(logged[loggedBefore], aboLabelRecord(false));
    EXPECT_EQ(logged.back(), aboLabelRecord(false));
    // Whether a check or the record's own write finds the log sound first
    // is the machine's: the lines are told each once.
    std::vector<std::string> told = activityLogLines(events.lines());
    ASSERT_EQ(told.size(), 4u);
    EXPECT_EQ(told[0], "The activity log has not taken the record of PAB for ADMIN (42 Log index file locked): it is "
                       "kept until the log takes it");
    EXPECT_EQ(told[1], "The activity log is busy: print PAB for ADMIN refused, nothing printed (42 Log index file "
                       "locked)")
        << "told busy, not broken";
    std::sort(told.begin() + 2, told.end());
    EXPECT_EQ(told[2], "The activity log takes records again: prints go to their printers");
    EXPECT_TRUE(told[3].starts_with("The activity log took the late record of PAB for ADMIN of ")) << told[3];
}

// Whoever holds the month's index holds up only the requests whose own
// records wait for it, never the library: while a log-in's reply waits for
// its record, the library is free, and a port read is answered.
class RecordWaitTest : public PrinterWaitTest {
protected:
    void SetUp() override {
        // A log-in's reply waits for its record as long as the test holds
        // the index.
        ActivityLog::setTimingForTesting({.recordWait = 2 * cv::test::kGenerousWait});
        PrinterWaitTest::SetUp();
    }
    void TearDown() override {
        PrinterWaitTest::TearDown();
        ActivityLog::setTimingForTesting({});
    }
};

TEST_F(RecordWaitTest, NoRequestWaitsForTheLogsFilesUnderTheLibraryLock) {
    pointPortAt("127.0.0.81");
    const size_t loggedBefore = recordsNow().size();
    auto reader = monthsIndexHeld();
    ASSERT_TRUE(reader->held());
    auto logIn = std::async(std::launch::async, [this] { return this->logIn(kAdmin, kAdminPassword); });
    ASSERT_TRUE(waitUntil([&] { return dispatcher->activityLog().owed() == 1; }));
    {
        LibraryLock library(libraryMutex(), std::chrono::steady_clock::now() + cv::test::kGenerousWait);
        EXPECT_TRUE(library.held()) << "a record waits for the log's files under the library lock";
    }
    const std::string port = ask(kAdmin, "GPT,\"1\"");
    EXPECT_FALSE(port.empty());
    EXPECT_NE(port.rfind("ERR", 0), 0u) << port;
    EXPECT_EQ(logIn.wait_for(0s), std::future_status::timeout) << "the log-in was answered before its record";
    reader.reset();
    EXPECT_EQ(logIn.get(), "ACK");
    EXPECT_EQ(recordsNow().size(), loggedBefore + 1) << "the log-in's record precedes its reply";
}

class LongPrinterWaitTest : public PrinterWaitTest {
protected:
    void adjust(ServerSettings &s) override {
        waitMs = kMaxPrintWaitMs;
        queueLength = 2;
        PrinterWaitTest::adjust(s);
    }
};

// Beyond the jobs a printer may queue, a print is "printer busy" at once,
// while the queued ones go on waiting and print once the printer answers.
TEST_F(LongPrinterWaitTest, FullQueueAnswersBusyAtOnce) {
    LoopbackQueue printer(at("127.0.0.37", 0ms, true));
    pointPortAt("127.0.0.37");
    auto first = printLater();
    ASSERT_TRUE(waitUntil([&] { return printer.connections.load() == 1; }));
    auto second = printLater(), third = printLater();
    ASSERT_TRUE(waitUntil([&] { return printerTurns().waiting("127.0.0.37") == 2; }));
    EXPECT_TRUE(isBusy(print()));
    for (auto *queued : {&first, &second, &third})
        EXPECT_EQ(queued->wait_for(0s), std::future_status::timeout) << "a queued job gave up early";
    printer.release();
    for (auto *queued : {&first, &second, &third}) EXPECT_EQ(queued->get(), "ACK");
    EXPECT_EQ(printer.jobs.load(), 3);
}

// A job whose client closes its connection while the job waits for the
// printer is dropped at once and never sent.
TEST_F(LongPrinterWaitTest, QueuedJobOfAClientThatLeftIsNeverSent) {
    LoopbackQueue printer(at("127.0.0.38", 0ms, true));
    pointPortAt("127.0.0.38");
    auto first = printLater();
    ASSERT_TRUE(waitUntil([&] { return printer.connections.load() == 1; }));
    {
        WireClient leaving;
        ASSERT_TRUE(leaving.connect(port));
        ASSERT_TRUE(leaving.sendRaw(*cv::wire::buildRequestFrame(kAdmin, kPrintAbo, "Ab")));
        ASSERT_TRUE(waitUntil([&] { return printerTurns().waiting("127.0.0.38") == 1; }));
    }
    // Well before its time is up (kMaxPrintWaitMs).
    EXPECT_TRUE(waitUntil([&] { return printerTurns().waiting("127.0.0.38") == 0; }, 8s))
        << "the job of a client that left still waits";
    printer.release();
    EXPECT_EQ(first.get(), "ACK");
    EXPECT_EQ(print(), "ACK");
    EXPECT_EQ(printer.connections.load(), 2) << "the job of the client that left reached the printer";
    EXPECT_EQ(printer.jobs.load(), 2);
}

class CappedPrinterWaitTest : public PrinterWaitTest {
protected:
    void adjust(ServerSettings &s) override {
        waitMs = kMaxPrintWaitMs;
        s.maxConnections = 4;
        s.maxConnectionsPerPeer = 2;
        PrinterWaitTest::adjust(s);
    }
};

// Connections whose prints wait on a printer do not count against the
// connection caps: with more of them waiting than the caps allow, every
// workstation, those printing included, is still served.
TEST_F(CappedPrinterWaitTest, ConnectionsWaitingOnAPrinterKeepNobodyOut) {
    LoopbackQueue printer(at("127.0.0.39", 0ms, true));
    pointPortAt("127.0.0.39");
    const std::vector<std::string> stations = {"127.0.0.41", "127.0.0.42", "127.0.0.43"};
    for (const std::string &s : stations) {
        WireClient c;
        c.sourceAddress = s;
        ASSERT_TRUE(c.connect(port)) << s;
        ASSERT_EQ(c.request(kAdmin, logInRequest(kAdmin, kAdminPassword)), "ACK");
    }
    // One after another, each on its way to the printer before the next
    // connects: six prints, more than the caps hold.
    std::vector<std::future<std::string>> prints;
    for (const std::string &s : stations) {
        for (int i = 0; i < 2; ++i) {
            prints.push_back(printLater(s));
            const size_t atPrinter = prints.size();
            ASSERT_TRUE(waitUntil([&] {
                return printer.connections.load() + static_cast<long>(printerTurns().waiting("127.0.0.39")) ==
                       static_cast<long>(atPrinter);
            })) << s;
        }
    }
    for (const std::string &s : {stations[0], stations[1], stations[2], std::string("127.0.0.44")}) {
        WireClient other;
        other.sourceAddress = s;
        ASSERT_TRUE(other.connect(port)) << s << ": " << other.refusal;
        EXPECT_EQ(other.request("", "VER").rfind("Corvanta", 0), 0u) << s;
    }
    printer.release();
    for (auto &p : prints) EXPECT_EQ(p.get(), "ACK");
    EXPECT_EQ(printer.jobs.load(), 6);
}

// The bounds themselves stay below the client's reply wait whatever the
// settings say, so the client always hears how its print ended; the wait for
// a label's answer is never shorter than the print's wait.
TEST(PrintWaitSetting, StaysBelowTheClientsReplyWait) {
    struct Case {
        const char *wait, *answerWait;  // nullptr: no line
        int ms, answerMs;
    } cases[] = {
        {nullptr, nullptr, 12000, kMaxPrintAnswerWaitMs},
        {"3000", nullptr, 3000, kMaxPrintAnswerWaitMs},
        {"600000", "600000", kMaxPrintWaitMs, kMaxPrintAnswerWaitMs},
        {"0", "0", 1, 1},
        {"-5", nullptr, 1, kMaxPrintAnswerWaitMs},
        {"soon", "later", 12000, kMaxPrintAnswerWaitMs},
        {"3000", "5000", 3000, 5000},
        {"8000", "5000", 8000, 8000},
    };
    for (const Case &c : cases) {
        char tmpl[] = "/tmp/cv_printwait_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        DataFolderOptions o;
        if (c.wait) o.conf["PrintWaitMs"] = c.wait;
        if (c.answerWait) o.conf["PrintAnswerWaitMs"] = c.answerWait;
        std::string error;
        ASSERT_TRUE(writeDataFolder(tmpl, o, &error)) << error;
        const ServerSettings s = loadSettings(tmpl);
        const std::string what = std::string(c.wait ? c.wait : "(none)") + " " + (c.answerWait ? c.answerWait : "(none)");
        EXPECT_EQ(s.printWaitMs, c.ms) << what;
        EXPECT_EQ(s.printAnswerWaitMs, c.answerMs) << what;
        EXPECT_LT(s.printAnswerWaitMs, cv::wire::kReplyWaitMs);
        std::filesystem::remove_all(tmpl);
    }
}

}  // namespace
