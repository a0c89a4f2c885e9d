// Monthly log files: the gate and the "Log" folder around the storage
// routines (library/storage/log_files.h).
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>

#include "library/interface/public/cv_log.h"
#include "library/interface/export_guard.h"
#include "library/storage/global_state.h"
#include "library/storage/log_files.h"
#include "library/storage/result_codes.h"
#include "platform/paths.h"

using namespace cv;

namespace {

std::string str(const char *p) { return p ? std::string(p) : std::string(); }

std::string logFolder() { return homePath("Log"); }

// At most max characters, always followed by a NUL (buffers hold max + 1).
void copyOut(char *dest, std::string_view text, size_t max) {
    if (!dest) return;
    size_t n = std::min(text.size(), max);
    std::memcpy(dest, text.data(), n);
    dest[n] = 0;
}

}  // namespace

// The writes and the check read nothing of the library's state but the data
// folder it was opened on (logHome), so that a host may call them without
// its lock (cv_log.h).
namespace {

// The "Log" folder of the open library; "" once it is closed.
std::string writersLogFolder() {
    const std::string home = logHome();
    return home.empty() ? home : resolvePath(home, "Log");
}

// The deadline of a wait of waitMs from now; none for a negative one.
LogClock::time_point filesBy(int32_t waitMs) {
    return waitMs < 0 ? kLogNoDeadline : LogClock::now() + std::chrono::milliseconds(waitMs);
}

// stamp: null for the time of the write.
uint16_t writeRecord(const char *exportName, const char *user, const char *code, const char *text,
                     const char *stamp, int32_t waitMs) {
    return guarded(exportName, kLogDataWrite, [&]() -> uint16_t {
        const std::string folder = writersLogFolder();
        if (folder.empty()) return kNotInitialized;
        return static_cast<uint16_t>(logWriteStamped(folder, str(user), str(code), str(text),
                                                     stamp ? std::string(stamp) : logTimestamp(), filesBy(waitMs)));
    });
}

}  // namespace

CV_API uint16_t CVLogWrite(const char *user, const char *code, const char *text) {
    return writeRecord(__func__, user, code, text, nullptr, -1);
}

CV_API uint16_t CVLogWriteWithin(const char *user, const char *code, const char *text, int32_t waitMs) {
    return writeRecord(__func__, user, code, text, nullptr, waitMs);
}

CV_API uint16_t CVLogWriteStampedWithin(const char *user, const char *code, const char *text, const char *stamp,
                                        int32_t waitMs) {
    return writeRecord(__func__, user, code, text, stamp ? stamp : "", waitMs);
}

CV_API uint16_t CVLogWriteOnceWithin(const char *user, const char *code, const char *text, const char *stamp,
                                     uint32_t after, int32_t waitMs, uint32_t *count) {
    return guarded(__func__, kLogDataWrite, [&]() -> uint16_t {
        const std::string folder = writersLogFolder();
        if (folder.empty()) return kNotInitialized;
        return static_cast<uint16_t>(
            logWriteOnce(folder, str(user), str(code), str(text), str(stamp), after, filesBy(waitMs), count));
    });
}

CV_API uint16_t CVLogCountWithin(const char *month, uint32_t *count, int32_t waitMs) {
    return guarded(__func__, kLogHeaderRead, [&]() -> uint16_t {
        uint32_t n = 0;
        const std::string folder = writersLogFolder();
        const uint16_t r =
            folder.empty() ? uint16_t{kNotInitialized} : static_cast<uint16_t>(logCount(folder, str(month), &n, filesBy(waitMs)));
        if (count) *count = n;
        return r;
    });
}

CV_API uint16_t CVLogCanWrite(int32_t waitMs) {
    return guarded(__func__, kLogDataWrite, [&]() -> uint16_t {
        const std::string folder = writersLogFolder();
        if (folder.empty()) return kNotInitialized;
        return static_cast<uint16_t>(logCanWrite(folder, filesBy(waitMs)));
    });
}

CV_API uint16_t CVLogCheck(const char *month, uint32_t *count) {
    return guarded(__func__, kLogHeaderRead, [&]() -> uint16_t {
        if (!libraryOpen()) return kNotInitialized;
        uint32_t n = 0;
        int r = logCheck(logFolder(), str(month), &n);
        if (count) *count = n;
        return static_cast<uint16_t>(r);
    });
}

CV_API uint16_t CVLogRead(const char *month, uint32_t number, char *user, char *date, char *time, char *code,
                          char *text) {
    return guarded(__func__, kLogDataRead, [&]() -> uint16_t {
        if (!libraryOpen()) return kNotInitialized;
        LogEntry e;
        int r = logRead(logFolder(), str(month), number, &e);
        if (r != 0) return static_cast<uint16_t>(r);
        copyOut(user, e.user, 11);
        copyOut(date, e.date, 11);
        copyOut(time, e.time, 9);
        copyOut(code, e.code, 5);
        copyOut(text, e.text, kLogMaxReadText);
        return 0;
    });
}
