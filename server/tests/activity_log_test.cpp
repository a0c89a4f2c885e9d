// The activity log's records owed, its pending file and its refusal state,
// against stand-ins for the library's log calls (the server's tests drive
// the real log: server_printer_wait_test.cpp).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "common/crc32.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "server/activity_log.h"
#include "server/pending_records.h"
#include "testsupport/clock_held.h"
#include "testsupport/event_capture.h"
#include "testsupport/test_dirs.h"
#include "testsupport/wait.h"

using namespace cv::server;
using namespace std::chrono_literals;
using cv::test::waitUntil;

namespace {

constexpr uint16_t kCreateFailed = 45, kFilesHeld = 42;

// The library's log as the stand-in calls see it: what it answers, and the
// records it took, in order.
struct FakeLog {
    std::mutex m;
    uint16_t writeAnswer = 0;
    uint16_t checkAnswer = 0;
    std::vector<PendingRecord> taken;
    std::vector<bool> takenLate;  // written with the stamp it was owed with

    ActivityLog::Calls calls() {
        return {[this](int32_t) {
                    std::lock_guard<std::mutex> lock(m);
                    return checkAnswer;
                },
                [this](const PendingRecord &r, int32_t, bool late, uint32_t *) {
                    std::lock_guard<std::mutex> lock(m);
                    if (writeAnswer == 0) {
                        taken.push_back(r);
                        takenLate.push_back(late);
                    }
                    return writeAnswer;
                }};
    }
    void answer(uint16_t write, uint16_t check) {
        std::lock_guard<std::mutex> lock(m);
        writeAnswer = write;
        checkAnswer = check;
    }
    std::vector<PendingRecord> records() {
        std::lock_guard<std::mutex> lock(m);
        return taken;
    }
};

bool told(cv::test::EventCapture &events, const std::string &line) {
    const std::vector<std::string> lines = events.lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool toldStarting(cv::test::EventCapture &events, const std::string &start) {
    const std::vector<std::string> lines = events.lines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string &l) { return l.starts_with(start); });
}

class ActivityLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ActivityLog::setTimingForTesting({.tryWait = 10ms, .retryPause = 10ms, .recordWait = 60s, .stopWait = 10ms});
        std::filesystem::create_directories(dir.path() + "/Config");
    }
    void TearDown() override {
        ActivityLog::setTimingForTesting({});
        cv::setClockForTesting(nullptr);
    }
    std::string pendingFile() const { return pendingRecordsFileIn(dir.path()); }

    cv::testing::TempDir dir;
    FakeLog log;
    cv::test::EventCapture events;
};

const PendingRecord kPrint{"2026/12/15|22:40:01", "PAB", "ADMIN", "9", "2, V, 0, 0, 0, 0, 1, 1"};
const PendingRecord kLogIn{"2026/12/15|22:40:02", "LGI", "CLERK", "1", "CLERK"};

// The file as drawn: each record's line carries its check digits, and a
// line whose digits or fields do not hold is passed over, never the lines
// around it.
TEST(PendingRecords, EveryReadableRecordOfAFileIsRead) {
    const std::string whole = encodePendingRecords({kPrint, kLogIn});
    const size_t second = whole.find('\n', whole.find('\n') + 1) + 1;  // the second record's line
    const struct {
        const char *what;
        std::string text;
        std::vector<PendingRecord> records;
        std::vector<size_t> damagedLines;
    } cases[] = {
        {"whole", whole, {kPrint, kLogIn}, {}},
        {"none owed", encodePendingRecords({}), {}, {}},
        {"the last line cut short", whole.substr(0, whole.size() - 5), {kPrint}, {3}},
        {"a byte of the first record changed",
         [&] {
             std::string t = whole;
             t[whole.find("ADMIN")] = 'B';
             return t;
         }(),
         {kLogIn},
         {2}},
        {"its first line lost", whole.substr(whole.find('\n') + 1), {kPrint, kLogIn}, {1}},
        {"a line of zeros between", whole.substr(0, second) + std::string(40, '\0') + "\n" + whole.substr(second),
         {kPrint, kLogIn},
         {3}},
        {"a field too many", whole.substr(0, second - 1) + "\textra\n" + whole.substr(second), {kLogIn}, {2}},
    };
    for (const auto &c : cases) {
        const DecodedPendingRecords d = decodePendingRecords(c.text);
        EXPECT_EQ(d.records, c.records) << c.what;
        EXPECT_EQ(d.damagedLines, c.damagedLines) << c.what;
    }
    // A control byte in a field is written as a space, as the log writes it.
    PendingRecord withTab = kPrint;
    withTab.text = "a\tb\nc";
    PendingRecord asWritten = kPrint;
    asWritten.text = "a b c";
    EXPECT_EQ(decodePendingRecords(encodePendingRecords({withTab})).records, std::vector<PendingRecord>{asWritten});
}

// A file of each version, one line of record r whose fields after the code
// (the counts its version has, then the text) are `rest`.
std::string fileOfVersion(int version, const PendingRecord &r, const std::string &rest) {
    const std::string fields = r.stamp + "\t" + r.verb + "\t" + r.user + "\t" + r.code + "\t" + rest;
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(cv::crc32(fields)));
    return "Corvanta pending records " + std::to_string(version) + "\n" + digits + "\t" + fields + "\n";
}

// Every version of the file is read, each by its own layout.  Version 2
// kept one count, the month's, or, where the log could not count the
// stamp's month, the refused file's; this version keeps both apart.
TEST(PendingRecords, EveryVersionOfTheFileIsRead) {
    PendingRecord noDate = kPrint;
    noDate.stamp = "ABCD/EF/GH|ij:kl:mn";
    PendingRecord noTime = kPrint;
    noTime.stamp = "2026/11/20|25:00:00";
    auto counted = [](PendingRecord r, std::optional<uint32_t> after, std::optional<uint32_t> refusedAfter) {
        r.after = after;
        r.refusedAfter = refusedAfter;
        return r;
    };
    const struct {
        const char *what;
        std::string text;
        PendingRecord read;
    } cases[] = {
        {"version 1: no count", fileOfVersion(1, kPrint, kPrint.text), kPrint},
        {"version 2, no count yet", fileOfVersion(2, kPrint, "\t" + kPrint.text), kPrint},
        {"version 2, a month counted", fileOfVersion(2, kPrint, "1041\t" + kPrint.text), counted(kPrint, 1041, {})},
        {"version 2, a month but no time counted", fileOfVersion(2, noTime, "7\t" + noTime.text),
         counted(noTime, 7, {})},
        {"version 2, no month: the refused file's count", fileOfVersion(2, noDate, "3\t" + noDate.text),
         counted(noDate, {}, 3)},
        {"version 3, both counts", fileOfVersion(3, noTime, "7\t3\t" + noTime.text), counted(noTime, 7, 3)},
        {"version 3, the refused file's alone", fileOfVersion(3, noDate, "\t3\t" + noDate.text),
         counted(noDate, {}, 3)},
        {"version 3, the month's alone", fileOfVersion(3, kPrint, "1041\t\t" + kPrint.text),
         counted(kPrint, 1041, {})},
        {"as this version writes it", encodePendingRecords({counted(noTime, 0, 1)}), counted(noTime, 0, 1)},
    };
    for (const auto &c : cases) {
        const DecodedPendingRecords d = decodePendingRecords(c.text);
        EXPECT_EQ(d.records, std::vector<PendingRecord>{c.read}) << c.what;
        EXPECT_TRUE(d.damagedLines.empty()) << c.what;
    }
    // A count that is no number is a damaged line.
    EXPECT_EQ(decodePendingRecords(fileOfVersion(3, kPrint, "1041\tx\t" + kPrint.text)).damagedLines,
              std::vector<size_t>{2});
}

// A record the log does not take in time is kept in the pending file, the
// server's own, before its waiter goes on; it outlasts a stop, and the
// next start writes it before any other record, with its own stamp.  Once
// nothing is owed the file is gone.  The event log tells each step.
TEST_F(ActivityLogTest, ARecordOwedOutlastsAStopAndLandsFirst) {
    log.answer(kFilesHeld, 0);
    std::string keptStamp;
    {
        ActivityLog first(pendingFile(), log.calls());
        const ActivityLog::Ticket t = first.owe(kPrint.verb, kPrint.user, kPrint.code.c_str(), kPrint.text);
        EXPECT_FALSE(first.taken(t, ActivityLog::Clock::now()));
        std::string kept;
        ASSERT_TRUE(cv::readFile(pendingFile(), &kept)) << "the late record is not on file";
        const DecodedPendingRecords d = decodePendingRecords(kept);
        ASSERT_EQ(d.records.size(), 1u);
        EXPECT_EQ(d.records[0].text, kPrint.text);
        keptStamp = d.records[0].stamp;
        struct stat st {};
        ASSERT_EQ(::stat(pendingFile().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_TRUE(told(events, "The activity log has not taken the record of PAB for ADMIN (42 Log index file "
                                 "locked): it is kept until the log takes it"));
        first.owe(kLogIn.verb, kLogIn.user, kLogIn.code.c_str(), kLogIn.text);
    }
    EXPECT_TRUE(told(events, "The activity log did not take 2 records before the server stopped: they are kept in " +
                                 pendingFile() + " and written at its next start"));
    ASSERT_TRUE(std::filesystem::exists(pendingFile()));
    EXPECT_TRUE(log.records().empty());

    log.answer(0, 0);
    ActivityLog second(pendingFile(), log.calls());
    const ActivityLog::Ticket now = second.owe("LGO", "ADMIN", "2", "ADMIN");
    ASSERT_TRUE(second.taken(now, ActivityLog::Clock::now() + cv::test::kGenerousWait));
    const std::vector<PendingRecord> written = log.records();
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0].text, kPrint.text) << "the record kept goes first";
    EXPECT_EQ(written[0].stamp, keptStamp) << "with the time it was owed";
    {
        std::lock_guard<std::mutex> lock(log.m);
        EXPECT_EQ(log.takenLate, (std::vector<bool>{true, true, false})) << "a record in time is stamped as written";
    }
    EXPECT_EQ(written[1].verb, "LGI");
    EXPECT_EQ(written[2].verb, "LGO");
    EXPECT_EQ(second.owed(), 0u);
    EXPECT_TRUE(waitUntil([&] { return !std::filesystem::exists(pendingFile()); })) << "nothing is owed";
    EXPECT_TRUE(toldStarting(events, "The activity log took 2 late records, the first of PAB for ADMIN of "));
}

// A damaged pending file is set aside and told, and each of its readable
// records is still written, in order.
TEST_F(ActivityLogTest, ADamagedPendingFileLosesNoReadableRecord) {
    std::string text = encodePendingRecords({kPrint, kLogIn});
    text.insert(text.find('\n') + 1, "damaged line\n");
    ASSERT_TRUE(cv::writeFileAtomic(pendingFile(), text, 0600));
    ActivityLog log2(pendingFile(), log.calls());
    ASSERT_TRUE(waitUntil([&] { return log.records().size() == 2; }));
    EXPECT_EQ(log.records(), (std::vector<PendingRecord>{kPrint, kLogIn}));
    EXPECT_TRUE(told(events, pendingFile() + " is damaged (line 2): its 2 readable records are written as before; "
                                             "the file is kept as " +
                                 pendingFile() + ".damaged"));
    std::string aside;
    ASSERT_TRUE(cv::readFile(pendingFile() + ".damaged", &aside));
    EXPECT_EQ(aside, text) << "the damaged file is kept as it was";
    EXPECT_TRUE(waitUntil([&] { return !std::filesystem::exists(pendingFile()); }));
}

// A check that found the log sound clears a refusal only when no refusal
// came while it ran: a refusal found after the check began stands until a
// later check or record finds the log sound.
TEST_F(ActivityLogTest, ACheckStartedBeforeARefusalNeverClearsIt) {
    const std::string repaired = "The activity log takes records again: prints go to their printers";
    const struct {
        const char *what;
        bool refusalWhileChecking;  // else before the check began
    } cases[] = {
        {"a refusal before the check began", false},
        {"a refusal while the check ran", true},
    };
    for (const auto &c : cases) {
        cv::test::EventCapture seen;
        std::mutex m;
        std::condition_variable cv;
        bool checking = false, letCheckEnd = false;
        std::atomic<uint16_t> writeAnswer{kCreateFailed};
        std::atomic<long> answeredHeld{0};
        ActivityLog::Calls calls{[&](int32_t) -> uint16_t {
                                     std::unique_lock<std::mutex> lock(m);
                                     checking = true;
                                     cv.notify_all();
                                     cv.wait(lock, [&] { return letCheckEnd; });
                                     return 0;
                                 },
                                 [&](const PendingRecord &, int32_t, bool, uint32_t *) {
                                     const uint16_t rc = writeAnswer.load();
                                     if (rc == kFilesHeld) ++answeredHeld;
                                     return rc;
                                 }};
        {
            std::lock_guard<std::mutex> lock(m);
            letCheckEnd = true;  // the check at the start
        }
        ActivityLog activity("", calls);
        {
            std::lock_guard<std::mutex> lock(m);
            letCheckEnd = false;
            checking = false;
        }
        const auto refuse = [&] {
            activity.owe("LGI", "ADMIN", "1", "ADMIN");
            ASSERT_TRUE(waitUntil([&] { return toldStarting(seen, "The activity log has not taken the record of LGI"); }))
                << c.what;
            // From here the log's files are only held: no more refusals.
            writeAnswer = kFilesHeld;
            ASSERT_TRUE(waitUntil([&] { return answeredHeld.load() > 0; })) << c.what;
        };
        if (!c.refusalWhileChecking) refuse();
        std::thread check([&] { EXPECT_EQ(activity.check(ActivityLog::Clock::time_point::max()), 0) << c.what; });
        {
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&] { return checking; });
        }
        if (c.refusalWhileChecking) refuse();
        {
            std::lock_guard<std::mutex> lock(m);
            letCheckEnd = true;
        }
        cv.notify_all();
        check.join();
        EXPECT_EQ(told(seen, repaired), !c.refusalWhileChecking) << c.what;
        // A check begun after the refusal clears it.
        if (c.refusalWhileChecking) {
            EXPECT_EQ(activity.check(ActivityLog::Clock::time_point::max()), 0) << c.what;
            EXPECT_TRUE(told(seen, repaired)) << c.what;
        }
        writeAnswer = 0;
        EXPECT_TRUE(waitUntil([&] { return activity.owed() == 0; })) << c.what;
    }
}

// A refused print is told by its cause: the first of each cause in a
// minute at once, so a busy log that then breaks is told broken at once,
// and the others of a cause as one count once the minute has ended.  A
// busy log is told as busy, a broken one as taking no records.
TEST_F(ActivityLogTest, AChangedCauseOfARefusedPrintIsToldAtOnce) {
    const std::string busy = "42 Log index file locked", broken = "45 Log index file create failed";
    // A log whose files another holds is told busy, not broken.
    auto state = [&](const std::string &cause) -> std::string {
        return cause == busy ? "The activity log is busy: " : "The activity log cannot take records: ";
    };
    auto refused = [&](const std::string &cause) {
        return state(cause) + "print PAB for ADMIN refused, nothing printed (" + cause + ")";
    };
    auto more = [&](const std::string &minute, const std::string &cause) {
        return state(cause) + "1 more print of PAB for ADMIN refused in the minute " + minute + " (the last: " +
               cause + ")";
    };
    const struct {
        const char *what;
        std::vector<uint16_t> causes;  // of the prints refused, in one minute
        std::vector<std::string> atOnce;
        std::vector<std::string> oneMore;  // the causes counted once more, told once the minute has ended
    } cases[] = {
        {"busy, then broken", {kFilesHeld, kCreateFailed}, {refused(busy), refused(broken)}, {}},
        {"broken, then busy", {kCreateFailed, kFilesHeld}, {refused(broken), refused(busy)}, {}},
        {"busy twice", {kFilesHeld, kFilesHeld}, {refused(busy)}, {busy}},
        {"busy, broken, busy", {kFilesHeld, kCreateFailed, kFilesHeld}, {refused(busy), refused(broken)}, {busy}},
    };
    for (const auto &c : cases) {
        cv::test::ClockHeld clock(10);
        char minute[6];
        std::snprintf(minute, sizeof minute, "%02d:%02d", clock.at.hour, clock.at.minute);
        ActivityLog activity(pendingFile(), log.calls());
        const size_t before = events.lines().size();
        auto toldSince = [&] {
            const std::vector<std::string> lines = events.lines();
            std::vector<std::string> out;
            for (size_t i = before; i < lines.size(); ++i)
                if (lines[i].find(" PAB for ADMIN refused") != std::string::npos) out.push_back(lines[i]);
            return out;
        };
        for (uint16_t rc : c.causes) activity.refusePrint("PAB", "ADMIN", rc);
        EXPECT_EQ(toldSince(), c.atOnce) << c.what;
        ++clock.at.minute;
        activity.flush();
        std::vector<std::string> all = c.atOnce;
        for (const std::string &cause : c.oneMore) all.push_back(more(minute, cause));
        EXPECT_EQ(toldSince(), all) << c.what;
    }
}

// The library's log as far as its counts go: each month's lines in
// order.  A write of a counted record looks for its line after the count,
// as CVLogWriteOnceWithin does, and tells the month's count back; the
// first write of each record finds whether its count was the month's then.
struct CountedLog {
    std::mutex m;
    std::map<std::string, std::vector<std::string>> months;  // by "YYYYMM"
    std::vector<std::string> counted;                         // the months counted, in order
    std::vector<std::string> wrongCounts;
    std::set<std::string> begun;  // the lines whose first write came
    int failures = 0;             // the next writes that fail
    uint16_t failure = 0;         // with this code
    bool failedWriteLands = false;

    ActivityLog::Calls calls() {
        return {[](int32_t) { return uint16_t{0}; },
                [this](const PendingRecord &r, int32_t, bool, uint32_t *monthCount) -> uint16_t {
                    std::lock_guard<std::mutex> lock(m);
                    std::vector<std::string> &lines = months[monthOfStamp(r.stamp)];
                    const std::string line = r.stamp + "|" + r.user + "|" + r.text;
                    if (!r.after) {
                        wrongCounts.push_back(r.text + " without a count");
                        return kCreateFailed;
                    }
                    if (begun.insert(line).second && *r.after != lines.size())
                        wrongCounts.push_back(r.text + " counted " + std::to_string(*r.after) + " of " +
                                              std::to_string(lines.size()));
                    const auto from = lines.begin() + std::min<std::ptrdiff_t>(*r.after, std::ssize(lines));
                    const bool there = std::find(from, lines.end(), line) != lines.end();
                    if (failures > 0) {
                        --failures;
                        if (failedWriteLands && !there) lines.push_back(line);
                        return failure;
                    }
                    if (!there) lines.push_back(line);
                    *monthCount = static_cast<uint32_t>(lines.size());
                    return 0;
                },
                [this](const std::string &month, int32_t, uint32_t *count) -> uint16_t {
                    std::lock_guard<std::mutex> lock(m);
                    counted.push_back(month);
                    *count = static_cast<uint32_t>(months[month].size());
                    return 0;
                }};
    }
};

// The writer counts a month once after a start and once when its records'
// month changes, and keeps the count its writes tell back: every record's
// count is still the month's before its first write (records that others
// wrote while the server was stopped included), and a write that failed
// after its line landed does not land it twice.
TEST_F(ActivityLogTest, TheWriterKeepsItsMonthsCount) {
    cv::LocalTime now{2026, 11, 30, 23, 59, 58, 0, 1};
    std::mutex clock;
    cv::setClockForTesting([&] {
        std::lock_guard<std::mutex> lock(clock);
        return now;
    });
    const struct {
        const char *what;
        int othersBetweenStarts;   // records others wrote while the server was stopped
        bool newMonthBeforeThird;  // the clock passes into December before the third record
        int failures;              // of the second record's write
        uint16_t failure;
        bool failedWriteLands;
        std::vector<std::string> counted;
    } cases[] = {
        {"a restart mid-month", 2, false, 0, 0, false, {"202611", "202611"}},
        {"a new month", 0, true, 0, 0, false, {"202611", "202612", "202612"}},
        {"the files held", 0, false, 2, kFilesHeld, false, {"202611", "202611"}},
        {"a write that failed after its line landed", 0, false, 1, 50, true, {"202611", "202611"}},
        {"a write that failed and landed nothing", 0, false, 1, 50, false, {"202611", "202611"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::lock_guard<std::mutex> lock(clock);
            now.month = 11, now.day = 30;
        }
        CountedLog log;
        const auto owe = [&](ActivityLog &activity, const std::string &text) {
            const ActivityLog::Ticket t = activity.owe("PAB", "ADMIN", "9", text);
            EXPECT_TRUE(activity.taken(t, ActivityLog::Clock::now() + cv::test::kGenerousWait)) << text;
        };
        {
            ActivityLog first("", log.calls());
            owe(first, "first");
            {
                std::lock_guard<std::mutex> lock(log.m);
                log.failures = c.failures;
                log.failure = c.failure;
                log.failedWriteLands = c.failedWriteLands;
            }
            owe(first, "second");
            if (c.newMonthBeforeThird) {
                std::lock_guard<std::mutex> lock(clock);
                now.month = 12, now.day = 1;
            }
            owe(first, "third");
        }
        {
            std::lock_guard<std::mutex> lock(log.m);
            for (int i = 0; i < c.othersBetweenStarts; ++i)
                log.months[c.newMonthBeforeThird ? "202612" : "202611"].push_back("another's " + std::to_string(i));
        }
        {
            ActivityLog second("", log.calls());
            owe(second, "fourth");
        }
        std::lock_guard<std::mutex> lock(log.m);
        EXPECT_EQ(log.counted, c.counted);
        EXPECT_EQ(log.wrongCounts, std::vector<std::string>{});
        std::vector<std::string> texts;
        for (const auto &[month, lines] : log.months)
            for (const std::string &line : lines) texts.push_back(line.substr(line.rfind('|') + 1));
        std::vector<std::string> expected = {"first", "second"};
        if (!c.newMonthBeforeThird) expected.push_back("third");
        for (int i = 0; i < c.othersBetweenStarts; ++i) expected.push_back("another's " + std::to_string(i));
        if (c.newMonthBeforeThird) expected.push_back("third");
        expected.push_back("fourth");
        EXPECT_EQ(texts, expected) << "each record once, in order";
    }
}

}  // namespace
