/*
 * Keeps a monthly log as two files: ".dat" holds the lines back to back, and ".idx" holds an
 * 8-byte header (next free data offset, record count) followed by one 6-byte record per line (data
 * offset, 16-bit length). Writers take the index exclusively with bounded retries, then the data
 * file, and write the line, then its record, then the header last, so the header counts only
 * records whose data is already written. Readers take the index shared and parse lines back into
 * fields by fixed borders. logWriteOnce can skip a line already recorded after a mark, so a
 * repeated write adds no duplicate.
 */
#include "library/storage/log_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>

#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/file_io.h"

namespace cv {
namespace {

// Lock retry timings: give up after 25 s, first wait step 1 ms, step capped at 5 ms;
// setLogRetryForTesting replaces all three.
std::atomic<int> gBoundMs{25000}, gFirstStepMs{1}, gStepCapMs{5};
// Atomic so a test can set it while writers run; logWriteOnce calls it after the data write and
// after the record write.
std::atomic<void (*)(LogWriteStage)> gHook{nullptr};

// Guards gHome; setLogHome and logHome each touch gHome only while holding it.
std::mutex gHomeMutex;
std::string gHome;

// Header: 4-byte offset where the next line goes in the data file, then the 4-byte record count.
constexpr size_t kHeaderSize = 8;
// Record: 4-byte data offset and 2-byte line length, both little-endian.
constexpr size_t kRecordSize = 6;

// Closes on every return path.
struct Fd {
    // -1 means nothing to close.
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
};

// Little-endian: 0x01020304 is stored as 04 03 02 01.
void put32(unsigned char *p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
uint32_t get32(const unsigned char *p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Takes the flock, trying again in short steps (LogRetry); false once
// `until` or the bound has come (a wait is cut to it; the last try is at
// it).
bool lockWithRetries(int fd, int op, LogClock::time_point until = kLogNoDeadline) {
    // One generator per thread, so threads never share its state while drawing jitter.
    thread_local std::mt19937 gen{std::random_device{}()};
    const auto bound = LogClock::now() + std::chrono::milliseconds(gBoundMs.load());
    // The effective deadline is the earlier of the caller's and the bound.
    until = std::min(until, bound);
    const int cap = std::max(1, gStepCapMs.load());
    // With the defaults the steps run 1, 2, 3, 4, 5, 5 … ms, and each wait is drawn between half
    // the step and the whole step; step 3 waits 1500 to 3000 µs.
    for (int step = std::clamp(gFirstStepMs.load(), 1, cap);; step = std::min(step + 1, cap)) {
        if (flock(fd, op | LOCK_NB) == 0) return true;
        // Failures other than contention or an interrupted call end the wait at once.
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        const auto now = LogClock::now();
        if (now >= until) return false;
        const int stepUs = step * 1000;
        std::chrono::nanoseconds wait =
            std::chrono::microseconds(std::uniform_int_distribution<int>(stepUs / 2, stepUs)(gen));
        // A wait never runs past the deadline, so the last try falls at it.
        wait = std::min(wait, std::chrono::nanoseconds(until - now));
        std::this_thread::sleep_for(wait);
    }
}

// Field text for a line: no control byte, and no "|" where it would move
// the field borders.
std::string lineField(std::string_view s, bool allowBar) {
    std::string out(s);
    for (char &c : out) {
        unsigned char u = static_cast<unsigned char>(c);
        // Control bytes and DEL become blanks, so a field can never end the line early.
        if (u < 32 || u == 127) c = ' ';
        else if (c == '|' && !allowBar) c = '!';
    }
    return out;
}

// Longer text keeps its first width characters; shorter text is padded on the left: "ab" in 4
// gives "  ab".
std::string rightAligned(std::string_view s, size_t width) {
    std::string t(s.substr(0, width));
    return std::string(width - t.size(), ' ') + t;
}

bool isSixDigits(std::string_view m) {
    if (m.size() != 6) return false;
    for (char c : m)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

void setLogRetryForTesting(LogRetry retry) {
    gBoundMs = retry.boundMs;
    gFirstStepMs = retry.firstStepMs;
    gStepCapMs = retry.stepCapMs;
}

void setLogWriteHookForTesting(void (*hook)(LogWriteStage)) { gHook = hook; }

void setLogHome(std::string home) {
    std::lock_guard<std::mutex> lock(gHomeMutex);
    gHome = std::move(home);
}

std::string logHome() {
    std::lock_guard<std::mutex> lock(gHomeMutex);
    return gHome;
}

std::string logFileStem(std::string_view month) {
    char buf[32];
    if (month.empty()) {
        LocalTime t = localNow();
        // The modulo keeps each number within its printed width.
        std::snprintf(buf, sizeof buf, "Log%4.4d_%2.2d", t.year % 10000, t.month % 100);
        return buf;
    }
    if (!isSixDigits(month)) return std::string();
    // A month "YYYYMM" gives the stem "LogYYYY_MM".
    return "Log" + std::string(month.substr(0, 4)) + "_" + std::string(month.substr(4, 2));
}

std::string logTimestamp() {
    LocalTime t = localNow();
    char buf[48];
    std::snprintf(buf, sizeof buf, "%4.4d/%2.2d/%2.2d|%2.2d:%2.2d:%2.2d", t.year % 10000, t.month % 100, t.day % 100,
                  t.hour % 100, t.minute % 100, t.second % 100);
    return buf;
}

bool isLogStamp(std::string_view stamp) {
    // Each '9' marks a digit place; every other character must match exactly.
    static constexpr std::string_view kForm = "9999/99/99|99:99:99";
    if (stamp.size() != kForm.size()) return false;
    for (size_t i = 0; i < kForm.size(); ++i)
        if (kForm[i] == '9' ? stamp[i] < '0' || stamp[i] > '9' : stamp[i] != kForm[i]) return false;
    auto number = [&](size_t at) { return (stamp[at] - '0') * 10 + (stamp[at + 1] - '0'); };
    // Month must be 1–12, day 1–31, hour below 24, minute and second below 60.
    return number(5) >= 1 && number(5) <= 12 && number(8) >= 1 && number(8) <= 31 && number(11) < 24 &&
           number(14) < 60 && number(17) < 60;
}

// User and code have bars turned to '!' because a bar there would shift the borders parseLogLine
// relies on; the text may keep bars, since the parser takes everything after the fourth border.
std::string logLine(std::string_view user, std::string_view code, std::string_view text, std::string_view stamp) {
    std::string line = rightAligned(lineField(user, false), 10) + "|" + std::string(stamp) + "|" +
                       rightAligned(lineField(code, false), 4) + "|";
    std::string body = lineField(text, true);
    // Two bytes are kept for CR LF, so the whole line stays within kLogMaxLine.
    size_t room = kLogMaxLine - 2 - line.size();
    if (body.size() > room) body.resize(room);
    return line + body + "\r\n";
}

bool parseLogLine(std::string_view line, LogEntry *entry) {
    // Fields by their borders: user 10, date 10, time 8, code 4, then text.
    static constexpr size_t kWidths[] = {10, 10, 8, 4};
    std::string *fields[] = {&entry->user, &entry->date, &entry->time, &entry->code};
    std::string_view rest = line;
    for (size_t i = 0; i < 4; ++i) {
        // Each border must fall exactly at its width; the stamp's own '|' between date and time
        // serves as the date's border.
        if (rest.find('|') != kWidths[i]) return false;
        *fields[i] = std::string(rest.substr(0, kWidths[i]));
        rest.remove_prefix(kWidths[i] + 1);
    }
    while (!rest.empty() && static_cast<unsigned char>(rest.back()) <= 32) rest.remove_suffix(1);
    entry->text = std::string(rest);
    return true;
}

namespace {

// A month's two files held for writing, as every writer holds them: the
// index exclusively (writers in every process take turns on it), then the
// data file; the index's header read, or written for a new month.
struct MonthForWriting {
    Fd idx, dat;
    uint32_t datFree = 0;  // where the next line goes
    uint32_t records = 0;
};

// The index is locked first so that writers queue on it; once a writer holds it exclusively, no
// reader in this file holds the data file, since readers keep the index shared while they read
// data, so a non-blocking lock on the data file is enough.
int holdMonthForWriting(const std::string &folder, const std::string &stem, LogClock::time_point until,
                        MonthForWriting *m) {
    makeDirs(folder);
    std::string idxPath = resolvePath(folder, stem + ".idx");
    std::string datPath = resolvePath(folder, stem + ".dat");

    // Created readable and writable by the owner only.
    m->idx.fd = ::open(idxPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m->idx.fd < 0) return kLogIndexCreate;
    if (!lockWithRetries(m->idx.fd, LOCK_EX, until)) return kLogIndexLocked;

    struct stat st;
    bool datExisted = ::stat(datPath.c_str(), &st) == 0;
    // Read as well: a write once looks for its line among the records.
    m->dat.fd = ::open(datPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m->dat.fd < 0) return datExisted ? kLogDataOpen : kLogDataCreate;
    if (flock(m->dat.fd, LOCK_EX | LOCK_NB) != 0) return kLogDataOpen;

    unsigned char header[kHeaderSize] = {};
    if (fstat(m->idx.fd, &st) != 0) return kLogHeaderSeek;
    // For a new header, the next line goes after whatever the data file already holds, and the
    // count starts at 0.
    if (st.st_size < static_cast<off_t>(kHeaderSize)) {
        // A new month (or an index that lost its header): any data already
        // there is kept and the new lines follow it.
        struct stat ds;
        uint32_t datSize = fstat(m->dat.fd, &ds) == 0 ? static_cast<uint32_t>(ds.st_size) : 0;
        put32(header, datSize);
        put32(header + 4, 0);
        if (!writeAllAt(m->idx.fd, header, kHeaderSize, 0)) return kLogHeaderWrite;
    } else if (readUpToAt(m->idx.fd, header, kHeaderSize, 0) < kHeaderSize) {
        return kLogHeaderRead;
    }
    m->datFree = get32(header);
    m->records = get32(header + 4);
    return 0;
}

// Record n, counted from 0, sits at 8 + 6n: with 3 records the next goes at byte 26.
off_t recordOffset(uint32_t records) { return static_cast<off_t>(kHeaderSize + kRecordSize * uint64_t{records}); }

// Whether the disk gives a file `length` more bytes at `at` (the file's
// size unchanged); a file system that cannot say so is taken at its word.
bool roomAt(int fd, off_t at, off_t length) {
    // FALLOC_FL_KEEP_SIZE reserves the blocks without growing the file.
    if (fallocate(fd, FALLOC_FL_KEEP_SIZE, at, length) == 0) return true;
    return errno == EOPNOTSUPP || errno == ENOSYS;
}

}  // namespace

int logWrite(const std::string &folder, std::string_view user, std::string_view code, std::string_view text,
             LogClock::time_point filesBy) {
    return logWriteStamped(folder, user, code, text, logTimestamp(), filesBy);
}

int logWriteStamped(const std::string &folder, std::string_view user, std::string_view code, std::string_view text,
                    std::string_view stamp, LogClock::time_point filesBy) {
    return logWriteOnce(folder, user, code, text, stamp, kLogNoMark, filesBy);
}

namespace {

// Whether the month held for writing has `line` among its records after
// number `after`.  A record that cannot be read is none.
bool holdsAfter(const MonthForWriting &m, const std::string &line, uint32_t after) {
    std::string there;
    // Checks records after+1 through the count; n != 0 ends the loop should the count be
    // UINT32_MAX.
    for (uint32_t n = after + 1; n <= m.records && n != 0; ++n) {
        unsigned char record[kRecordSize];
        if (readUpToAt(m.idx.fd, record, kRecordSize, recordOffset(n - 1)) < kRecordSize) continue;
        const size_t length = static_cast<size_t>(record[4] | (record[5] << 8));
        // Lengths are compared first, so most records need no data read.
        if (length != line.size()) continue;
        there.assign(length, '\0');
        if (readUpToAt(m.dat.fd, there.data(), length, static_cast<off_t>(get32(record))) == length && there == line)
            return true;
    }
    return false;
}

}  // namespace

int logWriteOnce(const std::string &folder, std::string_view user, std::string_view code, std::string_view text,
                 std::string_view stamp, uint32_t after, LogClock::time_point filesBy, uint32_t *records) {
    // The month of the stamp names the file: "YYYY/MM/DD|hh:mm:ss", a date
    // and a time of day.
    if (!isLogStamp(stamp)) return kLogMalformed;
    // The stamp "YYYY/MM/DD|…" gives the month "YYYYMM" and so the stem "LogYYYY_MM".
    std::string stem = logFileStem(std::string(stamp.substr(0, 4)) + std::string(stamp.substr(5, 2)));
    if (stem.empty()) return kLogMalformed;
    MonthForWriting m;
    if (int r = holdMonthForWriting(folder, stem, filesBy, &m)) return r;

    std::string line = logLine(user, code, text, stamp);
    // A mark above the count is taken as 0, so the whole month is searched; kLogNoMark skips the
    // search.
    if (after != kLogNoMark && holdsAfter(m, line, after > m.records ? 0 : after)) {
        if (records) *records = m.records;
        return 0;
    }
    // Offsets are 32-bit, so a line that would end past UINT32_MAX is refused.
    if (uint64_t{m.datFree} + line.size() > UINT32_MAX) return kLogDataWrite;
    // If a step fails or the process stops before the header is written, the header still shows
    // the old offset and count, so the next write reuses the same data space and record slot.
    if (!writeAllAt(m.dat.fd, line.data(), line.size(), static_cast<off_t>(m.datFree))) return kLogDataWrite;
    if (auto hook = gHook.load()) hook(LogWriteStage::kDataWritten);

    unsigned char record[kRecordSize];
    put32(record, m.datFree);
    record[4] = static_cast<unsigned char>(line.size() & 0xFF);
    record[5] = static_cast<unsigned char>(line.size() >> 8);
    if (!writeAllAt(m.idx.fd, record, kRecordSize, recordOffset(m.records))) return kLogRecordWrite;
    if (auto hook = gHook.load()) hook(LogWriteStage::kRecordWritten);

    unsigned char header[kHeaderSize];
    put32(header, m.datFree + static_cast<uint32_t>(line.size()));
    put32(header + 4, m.records + 1);
    if (!writeAllAt(m.idx.fd, header, kHeaderSize, 0)) return kLogHeaderUpdateWrite;
    // The new count, which a caller can keep as the after mark for a repeated write.
    if (records) *records = m.records + 1;
    return 0;
}

// Takes the same locks as a write to the current month, checks that kLogCheckedRoom more bytes fit
// the 32-bit offsets, and reserves disk room for that much data and one record without growing
// either file.
int logCanWrite(const std::string &folder, LogClock::time_point filesBy) {
    MonthForWriting m;
    if (int r = holdMonthForWriting(folder, logFileStem(""), filesBy, &m)) return r;
    if (uint64_t{m.datFree} + kLogCheckedRoom > UINT32_MAX) return kLogDataWrite;
    if (!roomAt(m.dat.fd, static_cast<off_t>(m.datFree), static_cast<off_t>(kLogCheckedRoom))) return kLogDataWrite;
    if (!roomAt(m.idx.fd, recordOffset(m.records), kRecordSize)) return kLogRecordWrite;
    return 0;
}

namespace {

// Opens a month's index for reading and holds it; sets *result on failure.
int openIndexForReading(const std::string &idxPath, Fd *idx, uint32_t *datFree, uint32_t *records,
                        LogClock::time_point until = kLogNoDeadline) {
    // A failed open leaves errno set for logCount to tell a missing file from other failures.
    idx->fd = ::open(idxPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (idx->fd < 0) return kLogIndexNotFound;
    if (!lockWithRetries(idx->fd, LOCK_SH, until)) return kLogIndexLocked;
    unsigned char header[kHeaderSize];
    if (readUpToAt(idx->fd, header, kHeaderSize, 0) < kHeaderSize) return kLogHeaderRead;
    *datFree = get32(header);
    *records = get32(header + 4);
    return 0;
}

}  // namespace

int logCheck(const std::string &folder, std::string_view month, uint32_t *count) {
    *count = 0;
    std::string stem = logFileStem(month);
    if (stem.empty()) return kLogIndexNotFound;
    std::string idxPath = resolvePath(folder, stem + ".idx");
    if (!fileExists(idxPath)) return kLogIndexNotFound;
    Fd idx;
    uint32_t datFree = 0, records = 0;
    if (int r = openIndexForReading(idxPath, &idx, &datFree, &records)) return r;
    *count = records;
    return 0;
}

int logCount(const std::string &folder, std::string_view month, uint32_t *count, LogClock::time_point filesBy) {
    *count = 0;
    const std::string stem = logFileStem(month);
    if (stem.empty()) return kLogMalformed;
    Fd idx;
    uint32_t datFree = 0;
    const int r = openIndexForReading(resolvePath(folder, stem + ".idx"), &idx, &datFree, count, filesBy);
    // Only a missing index file reads as an empty month; other open failures are returned.
    if (r == kLogIndexNotFound && errno == ENOENT) return 0;
    // A new month's index before its first header holds no record yet.
    if (r == kLogHeaderRead) return 0;
    return r;
}

int logRead(const std::string &folder, std::string_view month, uint32_t number, LogEntry *entry) {
    *entry = LogEntry{};
    std::string stem = logFileStem(month);
    if (stem.empty()) return kLogIndexNotFound;
    std::string idxPath = resolvePath(folder, stem + ".idx");
    std::string datPath = resolvePath(folder, stem + ".dat");
    if (!fileExists(idxPath) || !fileExists(datPath)) return kLogIndexNotFound;
    // Record numbers start at 1.
    if (number == 0) return kLogRecordBelowOne;

    Fd idx;
    uint32_t datFree = 0, records = 0;
    if (int r = openIndexForReading(idxPath, &idx, &datFree, &records)) return r;
    if (records < number) return kLogReadPastEnd;
    unsigned char record[kRecordSize];
    // The same place recordOffset(number - 1) gives.
    off_t recordAt = static_cast<off_t>(kHeaderSize + kRecordSize * (static_cast<uint64_t>(number) - 1));
    if (readUpToAt(idx.fd, record, kRecordSize, recordAt) < kRecordSize) return kLogRecordRead;
    uint32_t offset = get32(record);
    size_t length = static_cast<size_t>(record[4] | (record[5] << 8));

    Fd dat(::open(datPath.c_str(), O_RDONLY | O_CLOEXEC));
    // The shared index lock is held throughout, so no writer can be changing the data file; a
    // non-blocking try is enough.
    if (dat.fd < 0 || flock(dat.fd, LOCK_SH | LOCK_NB) != 0) return kLogDataOpen;
    std::string line(length, '\0');
    if (readUpToAt(dat.fd, line.data(), length, static_cast<off_t>(offset)) < length) return kLogDataRead;
    if (!parseLogLine(line, entry)) return kLogMalformed;
    // The caller's text buffer holds 4,096 characters: longer texts are cut.
    if (entry->text.size() > kLogMaxReadText) entry->text.resize(kLogMaxReadText);
    return 0;
}

}  // namespace cv
