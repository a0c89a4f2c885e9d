#pragma once
// Monthly activity logs in the "Log" folder: for each month a data file of
// text lines and an index that gives each line's place.  Records count from
// 1 within the month and never change once written.
//
//   LogYYYY_MM.idx (little-endian)
//     0   4  DatByteFree   size of the data that the index covers: where the
//                          next line goes
//     4   4  IdxHeader     number of records
//     8 + 6*(n-1)          record n:
//         4  LogDatOffset  the line's first byte in the data file
//         2  LogDatLength  the line's length, CR LF included
//
//   LogYYYY_MM.dat: lines, one after another, in the order of writing
//     user (right-aligned, 10) "|" YYYY/MM/DD "|" hh:mm:ss "|"
//     code (right-aligned, 4) "|" text CR LF
//
// A write appends the data line at DatByteFree, then the index record, and
// last the header, which commits it: a writer that dies before the header is
// written leaves the month as it was, and the next write reuses the space.
// Writers hold the index with an exclusive flock, readers with a shared one;
// the data file is held the same way while the index is held.  A writer
// waits for the index (LogRetry) as long as its caller lets it: one with a
// deadline of its own gives up at it, having written nothing.  A hold lasts
// a line's write, well under a millisecond: a try that finds the index held
// waits a millisecond, then each wait a millisecond longer up to a few, so
// that a waiter takes the index soon after it is let go.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace cv {

// Result codes of the log files (texts in the library's message table).
enum LogResult : uint16_t {
    kLogIndexNotFound = 41,
    kLogIndexLocked = 42,
    kLogHeaderSeek = 43,
    kLogHeaderRead = 44,
    kLogIndexCreate = 45,
    kLogDataCreate = 46,
    kLogHeaderWrite = 47,
    kLogDataOpen = 48,
    kLogDataSeek = 49,
    kLogDataWrite = 50,
    kLogHeaderUpdateSeek = 51,
    kLogHeaderUpdateWrite = 52,
    kLogRecordSeek = 53,
    kLogRecordWrite = 54,
    kLogReadPastEnd = 55,
    kLogRecordRead = 58,
    kLogDataRead = 59,
    kLogMalformed = 62,
    kLogRecordBelowOne = 63,
};

constexpr size_t kLogMaxLine = 65535;
constexpr size_t kLogMaxReadText = 4096;

struct LogRetry {
    // A wait for the index gives up after this long, whatever its caller's
    // deadline: a reader or a writer that waits "as long as it takes".
    int boundMs = 25000;
    // A try that found the index held waits firstStepMs (less a random part
    // of up to half, so that waiters do not try in step), each next wait a
    // millisecond longer, up to stepCapMs.
    int firstStepMs = 1;
    int stepCapMs = 5;
};
void setLogRetryForTesting(LogRetry retry);

// Points inside a write where a test may stop the writer.
enum class LogWriteStage { kDataWritten, kRecordWritten };
void setLogWriteHookForTesting(void (*hook)(LogWriteStage));

// "LogYYYY_MM" for a month given as six digits "YYYYMM" (the current month
// for an empty text); empty when the month is not six digits.
std::string logFileStem(std::string_view month);
// "YYYY/MM/DD|hh:mm:ss" of the local clock.
std::string logTimestamp();
// Whether stamp is of that form: digits there, a month 01-12, a day 01-31,
// a time of day (a leap second is none).
bool isLogStamp(std::string_view stamp);
// The data line (CR LF included, at most kLogMaxLine bytes).
std::string logLine(std::string_view user, std::string_view code, std::string_view text, std::string_view stamp);

struct LogEntry {
    std::string user, date, time, code, text;
};
bool parseLogLine(std::string_view line, LogEntry *entry);

// The data folder of the open library, kept apart from the library's state
// for writers that do not hold the host's lock (CVLogWrite): set when the
// library opens, "" when it closes; either may be called from any thread.
void setLogHome(std::string home);
std::string logHome();

using LogClock = std::chrono::steady_clock;
// No deadline: a writer waits for the month's index up to LogRetry's bound.
inline constexpr LogClock::time_point kLogNoDeadline = LogClock::time_point::max();

// folder: the "Log" folder below the data folder.  A writer waits for the
// month's index no later than filesBy (one try when it has passed), and
// returns kLogIndexLocked, having written nothing, when it is held then.
int logWrite(const std::string &folder, std::string_view user, std::string_view code, std::string_view text,
             LogClock::time_point filesBy = kLogNoDeadline);
// The same with a stamp of logTimestamp's form, which also names the month
// (demo data writes a history this way); kLogMalformed for another form.
int logWriteStamped(const std::string &folder, std::string_view user, std::string_view code, std::string_view text,
                    std::string_view stamp, LogClock::time_point filesBy = kLogNoDeadline);

// "No count": a write of a record owed that was never counted.
inline constexpr uint32_t kLogNoMark = UINT32_MAX;
// logWriteStamped, unless the stamp's month holds this very line (logLine
// of the same four fields) among its records after number `after`: then
// 0, and nothing is written.  Looked for under the writer's own hold of the
// month's index, so that no write in between can make it twice.  A host
// that keeps records owed across a stop counts the month (logCount) before
// a record's first write and keeps that count beside it: however it
// stopped, the record is in the log once.  kLogNoMark: logWriteStamped.
// A count ahead of the month's records (its files replaced since it was
// taken) looks through the whole month.  On 0, *records (when given) is
// the month's number of records then, the record's own among them, read
// under the same hold: a host that is the month's only writer may take it
// as the next record's count without counting again.
int logWriteOnce(const std::string &folder, std::string_view user, std::string_view code, std::string_view text,
                 std::string_view stamp, uint32_t after, LogClock::time_point filesBy = kLogNoDeadline,
                 uint32_t *records = nullptr);
// The number of records of a month ("YYYYMM"; 0 when it has no files yet),
// waiting for its index as a reader no later than filesBy (one try when it
// has passed): kLogIndexLocked when it is held then.
int logCount(const std::string &folder, std::string_view month, uint32_t *count,
             LogClock::time_point filesBy = kLogNoDeadline);

// The room a check asks of the disk and of the month: a line longer than
// any request's record.
inline constexpr size_t kLogCheckedRoom = 8192;
// Whether this month's files take a record now: a write's own steps short
// of the record (the folder and both files made when missing, a new
// month's header written, both files held, waiting for the index as
// logWrite does), then room for a line of kLogCheckedRoom bytes and its
// index record, on the disk and in the month's 4 GiB.  0 when they do,
// else the code a write would most likely meet.  Writes no record.
int logCanWrite(const std::string &folder, LogClock::time_point filesBy = kLogNoDeadline);
int logCheck(const std::string &folder, std::string_view month, uint32_t *count);
int logRead(const std::string &folder, std::string_view month, uint32_t number, LogEntry *entry);

}  // namespace cv
