// A print's whole wait for its printer is bounded below the client's reply
// wait: every print either prints and answers ACK in time, or answers
// "printer busy" and never reaches the printer.  Jobs queued for a printer
// that never answers are dropped when their time is up or their client has
// gone, and the connections waiting on it keep no other workstation out.
//
// The printers are the test queues of testsupport/lpd_queue.h, each on a
// loopback address of its own at the one LPD port of the process.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>

#include "platform/clock.h"
#include "platform/event_log.h"
#include "protocol/wire.h"
#include "server/library_lock.h"
#include "server/printer_turns.h"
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

// The process's clock held at a minute of this hour, for the event log's
// counts by the minute, and given back at the test's end.
class ClockHeld {
public:
    explicit ClockHeld(int minute) : at(cv::localNow()) {
        at.minute = minute;
        at.second = 0;
        cv::setClockForTesting([this] { return at; });
    }
    ~ClockHeld() { cv::setClockForTesting(nullptr); }
    ClockHeld(const ClockHeld &) = delete;
    ClockHeld &operator=(const ClockHeld &) = delete;
    cv::LocalTime at;
};

// A plain file where the data folder's "Log" folder was, while this lives.
class LogFolderReplaced {
public:
    LogFolderReplaced() {
        std::filesystem::rename(folder_, kept_);
        std::ofstream(folder_) << "not a folder";
    }
    ~LogFolderReplaced() {
        std::filesystem::remove(folder_);
        std::filesystem::rename(kept_, folder_);
    }
    LogFolderReplaced(const LogFolderReplaced &) = delete;
    LogFolderReplaced &operator=(const LogFolderReplaced &) = delete;

private:
    const std::string folder_ = LibraryEnvironment::dir + "/Log", kept_ = folder_ + ".kept";
};

std::vector<std::string> activityLogLines(const std::vector<std::string> &lines) {
    std::vector<std::string> out;
    for (const std::string &l : lines)
        if (l.starts_with("The activity log")) out.push_back(l);
    return out;
}

const std::string kLogDown = "ERR,\"709\",\"Nothing was printed: the activity log cannot take records; the administrator "
                             "must repair the activity log\"";

// This month's activity-log records, as thisMonthsRecords() gives them.
std::vector<std::string> recordsNow() {
    LibraryLock lock(libraryMutex());
    return thisMonthsRecords();
}

// While the activity log cannot take records (a plain file stands where
// its folder was), no label goes to its printer: once a record has been
// refused, or from the start when the server found the log so, every print
// is refused 709 before any byte of it goes, and the event log says why.
// A print whose label went before the log was known to refuse is answered
// from its printer, its record lost and told.  Once the log is repaired,
// prints go again by themselves, with their records.
TEST_F(PrinterWaitTest, NoLabelGoesWhileTheActivityLogCannotTakeItsRecord) {
    const struct {
        const char *what;
        bool atStart;  // the server starts with the log broken
    } cases[] = {
        {"the log broke while the server ran", false},
        {"the server started with the log broken", true},
    };
    LoopbackQueue printer(at("127.0.0.76"));
    pointPortAt("127.0.0.76");
    ClockHeld clock(10);  // one minute of the event log's counts
    for (const auto &c : cases) {
        const long before = printer.connections.load();
        const size_t loggedBefore = recordsNow().size();
        const long wentFirst = c.atStart ? 0 : 1;
        cv::test::EventCapture events;
        {
            LogFolderReplaced noLogFolder;
            if (c.atStart) restart();
            EXPECT_EQ(print(), c.atStart ? kLogDown : "ACK") << c.what << ": the first print";
            for (int i = 0; i < 2; ++i) EXPECT_EQ(print(), kLogDown) << c.what;
            EXPECT_EQ(printer.connections.load(), before + wentFirst) << c.what << ": a refused print reached the printer";
            EXPECT_EQ(printer.jobs.load(), before + wentFirst) << c.what;
        }
        EXPECT_EQ(print(), "ACK") << c.what << ": prints did not resume once the log was repaired";
        EXPECT_EQ(printer.jobs.load(), before + wentFirst + 1) << c.what;
        const std::vector<std::string> logged = recordsNow();
        ASSERT_EQ(logged.size(), loggedBefore + 1) << c.what << ": the print after the repair alone";
        EXPECT_EQ(logged.back(), aboLabelRecord(false)) << c.what;

        const std::string cause = "45 Log index file create failed";
        std::vector<std::string> told = {
            c.atStart ? "The activity log cannot take records: prints are refused until it can (" + cause + ")"
                      : "The activity log did not take the record of PAB for ADMIN: " + cause,
            "The activity log cannot take records: print PAB for ADMIN refused, nothing printed (" + cause + ")"};
        // The log-in after the restart was refused its record too.
        if (c.atStart) told.insert(told.begin() + 1, "The activity log did not take the record of LGI for ADMIN: " + cause);
        told.push_back("The activity log takes records again: prints go to their printers");
        // The minute's other refused prints, counted once it has ended.
        char minute[6];
        std::snprintf(minute, sizeof minute, "%02d:%02d", clock.at.hour, clock.at.minute);
        ++clock.at.minute;
        EXPECT_EQ(ask(kAdmin, "VER").rfind("Corvanta", 0), 0u);
        const int more = c.atStart ? 2 : 1;
        told.push_back("The activity log cannot take records: " + std::to_string(more) +
                       (more == 1 ? " more print" : " more prints") + " of PAB for ADMIN refused in the minute " +
                       minute + " (the last: " + cause + ")");
        EXPECT_EQ(activityLogLines(events.lines()), told) << c.what;
    }
}

// Refused records and refused prints are told by verb and user, the first
// of a minute at once and the others of that minute as one count once it
// has ended.
TEST_F(PrinterWaitTest, RefusedRecordsAndPrintsAreToldOnceAMinute) {
    LoopbackQueue printer(at("127.0.0.75"));
    pointPortAt("127.0.0.75");
    ClockHeld clock(10);
    cv::test::EventCapture events;
    LogFolderReplaced noLogFolder;
    const std::string cause = "45 Log index file create failed";
    EXPECT_EQ(print(), "ACK");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(print(), kLogDown) << i;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(logIn(kAdmin, kAdminPassword), "ACK") << i;
    EXPECT_EQ(printer.jobs.load(), 1);
    std::vector<std::string> told = {
        "The activity log did not take the record of PAB for ADMIN: " + cause,
        "The activity log cannot take records: print PAB for ADMIN refused, nothing printed (" + cause + ")",
        "The activity log did not take the record of LGI for ADMIN: " + cause};
    EXPECT_EQ(activityLogLines(events.lines()), told);
    // Any request once the minute has ended writes its counts.
    clock.at.minute = 11;
    EXPECT_EQ(ask(kAdmin, "VER").rfind("Corvanta", 0), 0u);
    char hour[3];
    std::snprintf(hour, sizeof hour, "%02d", clock.at.hour);
    const std::string minute = std::string(hour) + ":10";
    told.push_back("The activity log did not take 2 more records of LGI for ADMIN in the minute " + minute +
                   " (the last: " + cause + ")");
    told.push_back("The activity log cannot take records: 2 more prints of PAB for ADMIN refused in the minute " +
                   minute + " (the last: " + cause + ")");
    EXPECT_EQ(activityLogLines(events.lines()), told);
}

// This month's index, held by a reader (as a reader of the log in any
// process holds it) while the result lives.
std::unique_ptr<cv::test::FlockHeld> monthsIndexHeld() {
    char stem[16];
    std::time_t now = std::time(nullptr);
    std::strftime(stem, sizeof stem, "Log%Y_%m", std::localtime(&now));
    return std::make_unique<cv::test::FlockHeld>(LibraryEnvironment::dir + "/Log/" + stem + ".idx", LOCK_SH);
}

// A reader holds this month's index past a print's reply deadline: the
// reply does not wait for the record beyond it, and comes within its
// client's wait; the record follows as soon as the reader lets go, once.
// On the early reply (another request holds the library) as on the usual
// road.
TEST_F(HeldLibraryTest, ARecordTheLogsFilesHoldPastTheReplysDeadlineFollowsTheReply) {
    const struct {
        const char *what;
        const char *address;
        bool libraryHeld;  // by another request from the label's exchange on
    } cases[] = {
        {"another request holds the library", "127.0.0.77", true},
        {"the print has the library", "127.0.0.78", false},
    };
    for (const auto &c : cases) {
        LoopbackQueue printer(at(c.address, {.holdData = c.libraryHeld}));
        pointPortAt(c.address);
        const size_t loggedBefore = recordsNow().size();
        std::unique_ptr<cv::test::FlockHeld> reader = monthsIndexHeld();
        ASSERT_TRUE(reader->held()) << c.what;
        auto reply = printLater();
        std::optional<LibraryLock> otherRequest;
        if (c.libraryHeld) {
            ASSERT_TRUE(waitUntil([&] { return printer.jobs.load() == 1; })) << c.what;
            otherRequest.emplace(libraryMutex());
            printer.release();
        }
        // Held until the client has its reply, or has given up waiting.
        ASSERT_TRUE(waitUntil([&] { return reply.wait_for(0s) == std::future_status::ready; })) << c.what;
        EXPECT_EQ(reply.get(), "ACK") << c.what << ": no reply within the client's wait";
        otherRequest.reset();
        EXPECT_EQ(recordsNow().size(), loggedBefore) << c.what << ": written while the reader held the index";
        if (c.libraryHeld) otherRequest.emplace(libraryMutex());
        reader.reset();
        ASSERT_TRUE(waitUntil([&] {
            return (otherRequest ? thisMonthsRecords() : recordsNow()).size() == loggedBefore + 1;
        })) << c.what << ": the record did not follow the reply";
        EXPECT_EQ((otherRequest ? thisMonthsRecords() : recordsNow()).back(), aboLabelRecord(false)) << c.what;
        otherRequest.reset();
        // Written once: nor the print's handler once it has the library, nor
        // the next request, adds another.
        EXPECT_EQ(logIn(kAdmin, kAdminPassword), "ACK");
        EXPECT_EQ(recordsNow().size(), loggedBefore + 2) << c.what << ": the print, then the log-in";
        EXPECT_EQ(printer.jobs.load(), 1) << c.what;
    }
}

// A reader holds this month's index through the whole of the write that
// follows a print's reply: the record is lost, which the event log tells,
// and the log counts as one that cannot take records: the next print is
// refused unsent while the index stays held, and prints go again once it
// is let go.
TEST_F(HeldLibraryTest, ARecordThatCannotFollowItsReplyIsToldAndStopsPrints) {
    LoopbackQueue printer(at("127.0.0.79"));
    pointPortAt("127.0.0.79");
    const size_t loggedBefore = recordsNow().size();
    cv::test::EventCapture events;
    {
        const auto reader = monthsIndexHeld();
        ASSERT_TRUE(reader->held());
        EXPECT_EQ(print(), "ACK");
        const std::string lost = "The activity log did not take the record of PAB for ADMIN: 42 Log index file locked";
        ASSERT_TRUE(waitUntil([&] {
            const std::vector<std::string> told = activityLogLines(events.lines());
            return std::find(told.begin(), told.end(), lost) != told.end();
        })) << "the lost record was not told";
        EXPECT_EQ(print(), kLogDown);
        EXPECT_EQ(printer.connections.load(), 1) << "a refused print reached the printer";
    }
    EXPECT_EQ(print(), "ACK");
    EXPECT_EQ(printer.jobs.load(), 2);
    const std::vector<std::string> logged = recordsNow();
    ASSERT_EQ(logged.size(), loggedBefore + 1) << "the print after the reader let go alone";
    EXPECT_EQ(logged.back(), aboLabelRecord(false));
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
