/*
 * Checks the monthly log store: each write appends one pipe-separated, CRLF-ended line to a
 * month's .dat file and commits it through the month's .idx file, whose header the tests read as
 * little-endian words. The fixture pins the clock to 31 March 2024 23:59:58 and shortens the lock
 * retry bound, so a test can change months by assigning now_ and meets a held lock quickly.
 * Several tests fork children to hold flocks, die mid-write, fill a small disk or write at the
 * same time. The parent then checks that committed records read back unchanged.
 */
#include "library/storage/log_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "testsupport/flock_held.h"
#include "testsupport/test_dirs.h"
#include "platform/clock.h"

namespace cv {
namespace {

// Reads a whole file as raw bytes; a missing file gives an empty string, which lets tests compare
// a data file before and after a call.
std::string readAll(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Replaces a file's contents, so tests can truncate, corrupt or restore the month files between
// calls.
void writeAll(const std::string &path, const std::string &bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
}

// Decodes the four bytes at at as a little-endian unsigned value; each byte goes through unsigned
// char first so a byte of 0x80 or more is not sign-extended into the higher bits.
uint32_t u32(const std::string &s, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(s[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}

class LogFiles : public ::testing::Test {
protected:
    // Every log call sees now_ through the clock hook, and a 25 ms retry bound keeps calls that
    // meet a held lock short.
    void SetUp() override {
        folder_ = dir_.path() + "/Log/";
        setClockForTesting([this] { return now_; });
        setLogRetryForTesting({.boundMs = 25});
    }
    // The clock, retry settings and write hook are process-wide, so they are put back here or one
    // test's settings would reach the next.
    void TearDown() override {
        setClockForTesting(nullptr);
        setLogRetryForTesting({});
        setLogWriteHookForTesting(nullptr);
    }
    uint32_t count(const char *month) {
        // Seeded with 99 so a call that leaves the count untouched cannot pass as a real count.
        uint32_t n = 99;
        EXPECT_EQ(logCheck(folder_, month, &n), 0) << month;
        return n;
    }
    LogEntry read(const char *month, uint32_t n) {
        LogEntry e;
        EXPECT_EQ(logRead(folder_, month, n, &e), 0) << month << " " << n;
        return e;
    }

    testing::TempDir dir_;
    std::string folder_;
    // Two seconds before April, so a test crosses the month boundary just by assigning a later
    // time.
    LocalTime now_{2024, 3, 31, 23, 59, 58, 0, 0};
};

TEST_F(LogFiles, FirstWriteCreatesTheMonthFiles) {
    ASSERT_EQ(logWrite(folder_, "ABCDEFGHIJKL", "7", "hello"), 0);
    // The user is cut to 10 characters (ABCDEFGHIJKL becomes ABCDEFGHIJ) and the code
    // right-aligned in 4; fields are joined by | and the line ends in CRLF, 43 bytes in all.
    const std::string line = "ABCDEFGHIJ|2024/03/31|23:59:58|   7|hello\r\n";
    EXPECT_EQ(readAll(folder_ + "Log2024_03.dat"), line);
    std::string idx = readAll(folder_ + "Log2024_03.idx");
    // One record gives 14 bytes: a 12-byte header holding the data length, the record count and a
    // zero word, then the record's length in 2 bytes.
    ASSERT_EQ(idx.size(), 14u);
    EXPECT_EQ(u32(idx, 0), line.size());
    EXPECT_EQ(u32(idx, 4), 1u);
    EXPECT_EQ(u32(idx, 8), 0u);
    EXPECT_EQ(static_cast<unsigned char>(idx[12]) | static_cast<unsigned char>(idx[13]) << 8,
              static_cast<int>(line.size()));

    EXPECT_EQ(count("202403"), 1u);
    LogEntry e = read("202403", 1);
    EXPECT_EQ(e.user, "ABCDEFGHIJ");
    EXPECT_EQ(e.date, "2024/03/31");
    EXPECT_EQ(e.time, "23:59:58");
    EXPECT_EQ(e.code, "   7");
    EXPECT_EQ(e.text, "hello");

    // A short user is right-aligned with spaces to 10, and a long code keeps only its first 4
    // characters.
    ASSERT_EQ(logWrite(folder_, "bob", "1234567", "second"), 0);
    e = read("202403", 2);
    EXPECT_EQ(e.user, "       bob");
    EXPECT_EQ(e.code, "1234");
    EXPECT_EQ(count(""), 2u) << "an empty month is the current one";
}

TEST_F(LogFiles, RecordsAcrossAMonthBoundary) {
    ASSERT_EQ(logWrite(folder_, "u1", "1", "last of March"), 0);
    // Past midnight the next write opens the April files and March keeps its single record.
    now_ = {2024, 4, 1, 0, 0, 1, 0, 1};
    ASSERT_EQ(logWrite(folder_, "u2", "2", "first of April"), 0);
    ASSERT_EQ(logWrite(folder_, "u3", "3", "second of April"), 0);
    EXPECT_EQ(count("202403"), 1u);
    EXPECT_EQ(count("202404"), 2u);
    EXPECT_EQ(read("202403", 1).text, "last of March");
    LogEntry e = read("202404", 1);
    EXPECT_EQ(e.text, "first of April");
    EXPECT_EQ(e.date, "2024/04/01");
    EXPECT_EQ(e.time, "00:00:01");
    EXPECT_EQ(read("202404", 2).text, "second of April");
    // A new year opens a new pair of files and leaves April's count as it was.
    now_ = {2025, 1, 1, 0, 0, 0, 0, 3};
    ASSERT_EQ(logWrite(folder_, "u4", "4", "new year"), 0);
    EXPECT_EQ(read("202501", 1).text, "new year");
    EXPECT_EQ(count("202404"), 2u);
}

TEST_F(LogFiles, AStampedEntryGoesToTheMonthOfItsStamp) {
    // The clock says March 2024; the stamps name other months.
    ASSERT_EQ(logWriteStamped(folder_, "u1", "19", "history", "2023/11/15|08:07:13"), 0);
    ASSERT_EQ(logWriteStamped(folder_, "u2", "1", "later", "2023/12/01|00:00:00"), 0);
    EXPECT_EQ(count("202311"), 1u);
    EXPECT_EQ(count("202312"), 1u);
    LogEntry e = read("202311", 1);
    EXPECT_EQ(e.date, "2023/11/15");
    EXPECT_EQ(e.time, "08:07:13");
    EXPECT_EQ(e.text, "history");
    // Each of these stamps differs from YYYY/MM/DD|HH:MM:SS in a separator, a digit count or a
    // non-digit; each is refused and nothing is written.
    for (const char *bad : {"", "2023-11-15|08:07:13", "2023/11/15 08:07:13", "2023/1/15|08:07:13", "20x3/11/15|08:07:13"})
        EXPECT_EQ(logWriteStamped(folder_, "u", "1", "t", bad), kLogMalformed) << bad;
    EXPECT_EQ(count("202311"), 1u);
    uint32_t n = 0;
    // Every write went to its stamp's month, so the clock's month never got an index.
    EXPECT_EQ(logCheck(folder_, "202403", &n), kLogIndexNotFound);
}

TEST_F(LogFiles, ShortTextsReadBackAsWritten) {
    // The empty text and texts of one and two characters probe the end of the last field; a | in
    // the text reads back as written because the text is the last field.
    for (const char *text : {"", "x", "xy", "a|b"}) ASSERT_EQ(logWrite(folder_, "u", "1", text), 0);
    EXPECT_EQ(read("202403", 1).text, "");
    EXPECT_EQ(read("202403", 2).text, "x");
    EXPECT_EQ(read("202403", 3).text, "xy");
    EXPECT_EQ(read("202403", 4).text, "a|b");
}

TEST_F(LogFiles, FieldsCannotForgeLinesOrMoveBorders) {
    // A | in user or code becomes !, and the CRLF in the text becomes two spaces, so the injected
    // second line stays inside this record's text.
    ASSERT_EQ(logWrite(folder_, "a|b", "1|2", "one\r\nFAKE|2024/01/01|00:00:00|   1|forged"), 0);
    std::string dat = readAll(folder_ + "Log2024_03.dat");
    EXPECT_EQ(dat.find('\n'), dat.size() - 1) << "one line only";
    LogEntry e = read("202403", 1);
    EXPECT_EQ(e.user, "       a!b");
    EXPECT_EQ(e.code, " 1!2");
    EXPECT_EQ(e.text, "one  FAKE|2024/01/01|00:00:00|   1|forged");
}

TEST_F(LogFiles, LongTexts) {
    // LogEntry text holds at most 4096 characters, so the 5003-character text reads back as its
    // first 4096 and END is lost.
    ASSERT_EQ(logWrite(folder_, "u", "1", std::string(5000, 'a') + "END"), 0);
    EXPECT_EQ(read("202403", 1).text, std::string(4096, 'a')) << "cut to the caller's buffer";
    // A 70000-character line does not fit in 16 bits; the length stored for it in the index must
    // read 65535, and the record still reads back cut to 4096.
    ASSERT_EQ(logWrite(folder_, "u", "1", std::string(70000, 'b')), 0);
    std::string idx = readAll(folder_ + "Log2024_03.idx");
    EXPECT_EQ(static_cast<unsigned char>(idx[18]) | static_cast<unsigned char>(idx[19]) << 8, 65535);
    EXPECT_EQ(read("202403", 2).text, std::string(4096, 'b'));
}

TEST_F(LogFiles, ReadAndCheckResults) {
    // n starts at 7 to show that a missing index sets the count to 0.
    uint32_t n = 7;
    LogEntry e;
    EXPECT_EQ(logCheck(folder_, "202403", &n), kLogIndexNotFound);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(logRead(folder_, "202403", 1, &e), kLogIndexNotFound);
    ASSERT_EQ(logWrite(folder_, "u", "1", "t"), 0);
    // Record numbers start at 1, and one past the count is past the end.
    EXPECT_EQ(logRead(folder_, "202403", 0, &e), kLogRecordBelowOne);
    EXPECT_EQ(logRead(folder_, "202403", 2, &e), kLogReadPastEnd);
    // A month must be exactly six digits; a short, long, separated, path-like or alphabetic month
    // finds no index for check and read alike.
    for (const char *month : {"2024-3", "20243", "2024031", "../../", "abcdef"}) {
        EXPECT_EQ(logCheck(folder_, month, &n), kLogIndexNotFound) << month;
        EXPECT_EQ(logRead(folder_, month, 1, &e), kLogIndexNotFound) << month;
    }

    const std::string idxPath = folder_ + "Log2024_03.idx", datPath = folder_ + "Log2024_03.dat";
    const std::string idx = readAll(idxPath), dat = readAll(datPath);
    // An empty data file fails at reading the line; a line without the log fields fails at parsing
    // it.
    writeAll(datPath, "");
    EXPECT_EQ(logRead(folder_, "202403", 1, &e), kLogDataRead);
    writeAll(datPath, "garbage that is not a log line at all, none\r\n");
    EXPECT_EQ(logRead(folder_, "202403", 1, &e), kLogMalformed);
    writeAll(datPath, dat);
    // Cut to 10 bytes the index fails at the record read; cut to 5 it fails at the header, for
    // check and read alike.
    writeAll(idxPath, idx.substr(0, 10));
    EXPECT_EQ(logRead(folder_, "202403", 1, &e), kLogRecordRead);
    writeAll(idxPath, idx.substr(0, 5));
    EXPECT_EQ(logCheck(folder_, "202403", &n), kLogHeaderRead);
    EXPECT_EQ(logRead(folder_, "202403", 1, &e), kLogHeaderRead);
    // With the index restored but the data file gone, the read reports the index as not found.
    std::remove(datPath.c_str());
    writeAll(idxPath, idx);
    EXPECT_EQ(logRead(folder_, "202403", 1, &e), kLogIndexNotFound) << "a missing data file";
}

TEST_F(LogFiles, FlockHeldByAnotherProcess) {
    ASSERT_EQ(logWrite(folder_, "u", "1", "before"), 0);
    const std::string dat = readAll(folder_ + "Log2024_03.dat");
    // The child writes one byte here once it holds the lock, so the parent's calls never run while
    // the lock is still free.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int fd = ::open((folder_ + "Log2024_03.idx").c_str(), O_RDWR);
        // An exclusive flock on the index; pause keeps it until the parent kills the child, and
        // the lock ends with the process.
        if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
        if (write(ready[1], "r", 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    uint32_t n;
    LogEntry e;
    // With the lock held longer than the 25 ms retry bound, write, check and read each give up
    // with kLogIndexLocked.
    EXPECT_EQ(logWrite(folder_, "u", "1", "blocked"), kLogIndexLocked);
    EXPECT_EQ(logCheck(folder_, "202403", &n), kLogIndexLocked);
    EXPECT_EQ(logRead(folder_, "202403", 1, &e), kLogIndexLocked);
    // Killing and reaping the child drops its lock before the month is counted again.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(readAll(folder_ + "Log2024_03.dat"), dat) << "nothing written";
    EXPECT_EQ(count("202403"), 1u);
}

using test::FlockHeld;

// A writer with a deadline waits for a held index only until then, never
// past it, and writes nothing; one whose deadline has passed tries once.
TEST_F(LogFiles, AWriterWaitsForTheIndexOnlyUntilItsDeadline) {
    using namespace std::chrono_literals;
    setLogRetryForTesting({.boundMs = 1000000});  // only the deadline ends a wait
    ASSERT_EQ(logWrite(folder_, "u", "1", "before"), 0);
    const std::string idxPath = folder_ + "Log2024_03.idx", datPath = folder_ + "Log2024_03.dat";
    const struct {
        const char *what;
        int holder;  // 0: nobody
        std::chrono::milliseconds wait;
        int result;
    } cases[] = {
        {"a reader holds the index", LOCK_SH, 300ms, kLogIndexLocked},
        {"a writer holds the index", LOCK_EX, 300ms, kLogIndexLocked},
        {"a reader holds it, the deadline has passed", LOCK_SH, -1ms, kLogIndexLocked},
        {"nobody holds it, the deadline has passed", 0, -1ms, 0},
    };
    // The records the month should hold: one from before the loop, plus one for each case that
    // succeeds.
    uint32_t records = 1;
    for (const auto &c : cases) {
        const std::string dat = readAll(datPath);
        {
            // The holder lives only in this block, so its lock is gone before count reads the
            // month.
            std::optional<FlockHeld> other;
            if (c.holder) other.emplace(idxPath, c.holder);
            ASSERT_TRUE(!other || other->held()) << c.what;
            // A wait of -1 ms puts the deadline in the past before the write starts, so the write
            // tries only once.
            const auto deadline = LogClock::now() + c.wait;
            EXPECT_EQ(logWrite(folder_, "u", "1", c.what, deadline), c.result) << c.what;
            if (c.result != 0) {
                EXPECT_GE(LogClock::now(), deadline) << c.what << ": gave up before its deadline";
                EXPECT_EQ(readAll(datPath), dat) << c.what << ": wrote its line all the same";
            }
        }
        if (c.result == 0) ++records;
        EXPECT_EQ(count("202403"), records) << c.what;
    }
    EXPECT_EQ(read("202403", 2).text, "nobody holds it, the deadline has passed");
}

// A check takes the month's files as a writer does and asks for a record's
// room, and writes no record: 0 where a write would go, else the code it
// would meet.  A new month's files are made, empty, as a first write makes
// them.
TEST_F(LogFiles, ACheckFindsWhetherTheMonthTakesARecordAndWritesNone) {
    using namespace std::chrono_literals;
    const std::string stem = "Log2024_03";
    // Declared outside the cases so a lock taken while a case is set up lasts through both the
    // check and the write; it is dropped at the end of each iteration.
    std::unique_ptr<FlockHeld> holder;
    const struct {
        const char *what;
        std::function<void(const std::string &folder)> make;  // the folder as the case finds it
        int result;
    } cases[] = {
        {"a new month", [](const std::string &) {}, 0},
        {"a month with records",
         [](const std::string &folder) { ASSERT_EQ(logWrite(folder, "u", "1", "kept"), 0); }, 0},
        {"a plain file where the folder was",
         [](const std::string &folder) {
             // Removes the folder and writes a file at its path without the trailing slash, so the
             // log folder cannot be made.
             std::filesystem::remove_all(folder);
             writeAll(folder.substr(0, folder.size() - 1), "not a folder");
         },
         kLogIndexCreate},
        {"a folder where the data file was",
         [&](const std::string &folder) {
             ASSERT_EQ(logWrite(folder, "u", "1", "kept"), 0);
             std::filesystem::remove(folder + stem + ".dat");
             std::filesystem::create_directory(folder + stem + ".dat");
         },
         kLogDataOpen},
        {"a reader holds the index past the check's wait",
         [&](const std::string &folder) {
             ASSERT_EQ(logWrite(folder, "u", "1", "kept"), 0);
             holder = std::make_unique<FlockHeld>(folder + stem + ".idx", LOCK_SH);
             ASSERT_TRUE(holder->held());
         },
         kLogIndexLocked},
        {"the month's data at its 4 GiB",
         [&](const std::string &folder) {
             ASSERT_EQ(logWrite(folder, "u", "1", "kept"), 0);
             std::string idx = readAll(folder + stem + ".idx");
             // Sets the index's data-length word to 0xFFFFFFF0, 16 bytes short of 2^32, so no
             // further line fits under a 32-bit length.
             idx.replace(0, 4, std::string("\xF0\xFF\xFF\xFF", 4));
             writeAll(folder + stem + ".idx", idx);
         },
         kLogDataWrite},
    };
    int n = 0;
    for (const auto &c : cases) {
        // Each case gets a folder of its own, so one case's files and locks cannot reach another.
        const std::string folder = dir_.sub("case" + std::to_string(++n)) + "Log/";
        std::filesystem::create_directories(folder);
        c.make(folder);
        uint32_t before = 0;
        // A new month has no index yet, so this check fails and the count after the check is
        // expected to be 0.
        const bool hadRecords = logCheck(folder, "202403", &before) == 0;
        const std::string dat = readAll(folder + stem + ".dat");
        EXPECT_EQ(logCanWrite(folder, LogClock::now() + 200ms), c.result) << c.what;
        EXPECT_EQ(readAll(folder + stem + ".dat"), dat) << c.what;
        // Where the folder cannot be made there is no month to count.
        if (c.result != kLogIndexCreate) {
            uint32_t after = 99;
            EXPECT_EQ(logCheck(folder, "202403", &after), 0) << c.what << ": the month reads as one";
            EXPECT_EQ(after, hadRecords ? before : 0u) << c.what;
        }
        // What the check found is what a write meets.
        EXPECT_EQ(logWrite(folder, "u", "1", "after the check", LogClock::now() + 200ms), c.result) << c.what;
        holder.reset();
    }
}

// A full disk: the check finds no room for a record, and finds it once
// room has been made; the room it found stays the next record's, however
// the disk fills meanwhile.  (A small file system of its own, mounted where
// only a child process sees it.)
TEST_F(LogFiles, ACheckFindsAFullDisk) {
    const std::string small = dir_.sub("small");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // In a mount namespace of its own, with propagation made private so the mount stays with
        // this process, a 64 KiB tmpfs covers the small folder; exit 77 means this could not be
        // set up.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
            _exit(77);
        const std::string folder = small + "Log/", filler = small + "filler";
        // Writes 4096-byte blocks until a write fails, which leaves the tmpfs full.
        auto fill = [&] {
            std::ofstream f(filler, std::ios::binary);
            const std::string block(4096, 'x');
            while (f.write(block.data(), block.size())) {
            }
        };
        if (logWrite(folder, "u", "1", "before the disk filled") != 0) _exit(1);
        fill();
        if (logCanWrite(folder) != kLogDataWrite) _exit(2);
        std::filesystem::remove(filler);
        if (logCanWrite(folder) != 0) _exit(3);
        fill();
        // The disk is full again, yet a 6000-byte record must go in after the successful check.
        if (logWrite(folder, "u", "1", std::string(6000, 'r')) != 0) _exit(4);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Without a mount namespace the child exits 77 and the test is skipped rather than failed.
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the first write, 2: the check on the full disk, 3: the check once room "
                                         "was made, 4: the record after it on a full disk again";
}

// The stage at which the forked writer kills itself; only the child sets it, just before
// installing the hook.
LogWriteStage gDieAt;
TEST_F(LogFiles, WriteFailures) {
    // The folder cannot be made (a file stands in its place).
    writeAll(dir_.path() + "/NotAFolder", "x");
    // A file stands where the folder would be made, so the write fails with kLogIndexCreate.
    EXPECT_EQ(logWrite(dir_.path() + "/NotAFolder/", "u", "1", "t"), kLogIndexCreate);
    // The data file cannot be opened.
    ASSERT_EQ(logWrite(folder_, "u", "1", "kept"), 0);
    std::string dat = folder_ + "Log2024_03.dat";
    std::rename(dat.c_str(), (dat + ".saved").c_str());
    // A directory at the data file's name makes its open fail; the saved file is put back
    // afterwards.
    ASSERT_EQ(mkdir(dat.c_str(), 0700), 0);
    EXPECT_EQ(logWrite(folder_, "u", "1", "t"), kLogDataOpen);
    rmdir(dat.c_str());
    std::rename((dat + ".saved").c_str(), dat.c_str());
    // The data line cannot be written whole: nothing is committed.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ignoring SIGXFSZ makes a write past the size limit fail with an error instead of killing
        // the child.
        signal(SIGXFSZ, SIG_IGN);
        // 60 bytes holds the 42-byte line for kept but not the 72-byte line for this text: 42 + 72
        // = 114 > 60, so the data write fails part-way.
        struct rlimit lim = {60, 60};
        setrlimit(RLIMIT_FSIZE, &lim);
        _exit(logWrite(folder_, "u", "1", "a text that crosses the size limit") == kLogDataWrite ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // In the parent the month still holds only kept, and the next write lands as record 2.
    EXPECT_EQ(count("202403"), 1u);
    EXPECT_EQ(read("202403", 1).text, "kept");
    ASSERT_EQ(logWrite(folder_, "u", "1", "next"), 0);
    EXPECT_EQ(read("202403", 2).text, "next");
}

// Write hook: raises SIGKILL when the write reaches the chosen stage, so the write stops there
// with no cleanup.
void dieAt(LogWriteStage s) {
    if (s == gDieAt) raise(SIGKILL);
}

// A writer killed part-way leaves the month as it was; the next write
// reuses the space and every committed record reads back.
TEST_F(LogFiles, WriterKilledBetweenDataAndIndex) {
    // Each stage uses a month of its own, March then April, so the first crash's files cannot
    // affect the second.
    for (LogWriteStage stage : {LogWriteStage::kDataWritten, LogWriteStage::kRecordWritten}) {
        std::string month = stage == LogWriteStage::kDataWritten ? "202403" : "202404";
        now_.month = stage == LogWriteStage::kDataWritten ? 3 : 4;
        ASSERT_EQ(logWrite(folder_, "u", "1", "committed"), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            gDieAt = stage;
            setLogWriteHookForTesting(dieAt);
            logWrite(folder_, "u", "1", "lost in the crash, with a long text");
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The child must die by the signal, not return from the write and reach _exit.
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(count(month.c_str()), 1u);
        EXPECT_EQ(read(month.c_str(), 1).text, "committed");
        ASSERT_EQ(logWrite(folder_, "u", "1", "after"), 0);
        EXPECT_EQ(count(month.c_str()), 2u);
        EXPECT_EQ(read(month.c_str(), 2).text, "after");
        // Builds Log2024_03 or Log2024_04 from the month's last digit.
        std::string stem = "Log2024_0" + month.substr(5);
        // The lost line's space was reused: the data ends with the new line.
        std::string dat = readAll(folder_ + stem + ".dat");
        // The index's first word is the committed data length; the 7 bytes just before it must be
        // the new line's text and CRLF.
        uint32_t used = u32(readAll(folder_ + stem + ".idx"), 0);
        EXPECT_EQ(dat.substr(used - 7, 7), "after\r\n");
    }
}

// A write once looks for its line after the count it was given, and tells
// the month's count under its hold, its own record among them; a count
// ahead of the month (its files replaced since it was taken) looks through
// the whole month, so a record that landed before is not written again.
TEST_F(LogFiles, AWriteOnceLooksAfterItsCountAndTellsTheMonthsCount) {
    const std::string stamp = "2024/03/15|10:00:00";
    ASSERT_EQ(logWriteStamped(folder_, "u", "1", "one", stamp), 0);
    ASSERT_EQ(logWriteStamped(folder_, "u", "1", "two", stamp), 0);
    // The cases run in order on one month, each seeing the records written by the ones before it.
    const struct {
        const char *what;
        const char *text;
        uint32_t after;
        bool written;
        uint32_t records;
    } cases[] = {
        {"a new record", "three", 2, true, 3},
        {"the same record again, after its count", "three", 2, false, 3},
        {"a record alike before the count", "one", 3, true, 4},
        {"a count ahead of the month", "two", 100, false, 4},
        {"a count ahead of a month without it", "five", 100, true, 5},
    };
    // Traced: three after 2 is written as record 3; three again after 2 finds record 3 and writes
    // nothing; one after 3 does not look at record 1, so it becomes record 4; two with 100 > 4
    // searches the whole month and finds record 2; five with 100 is nowhere and becomes record 5.
    for (const auto &c : cases) {
        uint32_t records = 0;
        // records receives the month's count as seen under the lock, whether or not this call
        // wrote.
        EXPECT_EQ(logWriteOnce(folder_, "u", "1", c.text, stamp, c.after, kLogNoDeadline, &records), 0) << c.what;
        EXPECT_EQ(records, c.records) << c.what;
        EXPECT_EQ(count("202403"), c.records) << c.what;
        if (c.written) {
            EXPECT_EQ(read("202403", c.records).text, c.text) << c.what;
        }
    }
}

TEST_F(LogFiles, ConcurrentWritersTakeTurns) {
    constexpr int kPerProcess = 40;
    pid_t kids[2];
    for (int k = 0; k < 2; ++k) {
        kids[k] = fork();
        ASSERT_GE(kids[k], 0);
        if (kids[k] == 0) {
            // A long retry bound lets each child wait out the other's writes instead of failing.
            setLogRetryForTesting({.boundMs = 4000});
            for (int i = 0; i < kPerProcess; ++i)
                if (logWrite(folder_, k == 0 ? "P" : "Q", "1", std::to_string(i)) != 0) _exit(3);
            _exit(0);
        }
    }
    for (pid_t kid : kids) {
        int status = 0;
        ASSERT_EQ(waitpid(kid, &status, 0), kid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ASSERT_EQ(count("202403"), 2u * kPerProcess);
    // next[k] is the number that process k's next record must carry, so each process's records
    // must appear in the order it wrote them.
    int next[2] = {0, 0};
    for (uint32_t n = 1; n <= 2 * kPerProcess; ++n) {
        LogEntry e = read("202403", n);
        // Users are right-aligned to 10 characters, so P reads back with nine leading spaces.
        int k = e.user == "         P" ? 0 : 1;
        EXPECT_EQ(e.text, std::to_string(next[k]++)) << n;
    }
}

}  // namespace
}  // namespace cv
