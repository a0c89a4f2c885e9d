// A log history for the report windows: 80 entries over the previous and
// the current month, written through the library's log writer with stamps
// of those days, the last of them before the moment the folder is made.  Prints of several label kinds, log-ins and log-outs, one
// activity code the key does not know ("099"), one full face that may have
// printed (its printer never confirmed it; logged as the print server logs
// it) and one entry of the synchronisation's "@Admin", which the windows
// never show.  Written once: a folder whose history month already has a log
// keeps it.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "library/storage/log_files.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "protocol/wire.h"
#include "tools/demodata/demo_rows.h"

namespace cv::demo {

namespace {

struct DemoEntry {
    const char *user, *code, *text;
};

// One cycle of ten entries; the history repeats it eight times.
constexpr DemoEntry kCycle[10] = {
    {"CLERK", "001", "CLERK"},
    {"CLERK", "019",
     "=W0001 25 123456 00, Northfield Blood Centre, Northfield, NF 10001, 1234567, 1234, E0001, 00, 5100, 0"},
    {"CLERK", "009", "5100, 00, , , , , 1, 1"},
    {"CLERK", "003", "CLERK"},
    {"SUPER", "001", "SUPER"},
    {"SUPER", "012", "O Pos, 12, 31, 2026, 23, 59, Northfield Blood Centre, NF 10001, 1234, Irradiated, 2, 1"},
    {"SUPER", "013", "A Neg, 12, 31, 2026, 23, 59, Northfield Blood Centre, NF 10001, 1234, Washed, 1, 1"},
    {"SUPER", "037", "E0001, 00, 00, , , , , , , , , , , , , , 1, 1"},
    {"ADMIN", "020", "HANDLE WITH CARE, Keep at 2-6 C, , , , , , , , , , 1, 1"},
    {"ADMIN", "026", "Facility, CollFacWrldCode, W0002"},
};

std::string twoDigits(int v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", v % 100);
    return buf;
}

}  // namespace

void addDemoLogHistory(const std::string &dir) {
    // The library's own "Log" folder below the data folder.
    const std::string folder = resolvePath(dir, "Log");
    LocalTime now = localNow();
    int prevYear = now.month == 1 ? now.year - 1 : now.year;
    int prevMonth = now.month == 1 ? 12 : now.month - 1;
    const std::string prevStem = logFileStem(std::to_string(prevYear) + twoDigits(prevMonth));
    struct stat st;
    if (::stat((folder + "/" + prevStem + ".idx").c_str(), &st) == 0) return;
    for (int i = 0; i < 80; ++i) {
        DemoEntry e = kCycle[i % 10];
        if (i == 25) e = {"SUPER", "099", "A code this client has no name for"};
        if (i == 47) e = {"@Admin", "019", "Synchronisation print by the administrator template"};
        std::string text = e.text;
        if (i == 51) text.insert(0, wire::kMayHavePrintedLogMark);
        // Forty entries a month in the order of their moments, a quarter of
        // an hour apart in working hours: the previous month on days 1 to 28, the current one on its
        // days before today; on the first of a month, spread evenly from
        // midnight to now.  None is after the moment the folder is made.
        const bool previous = i < 40;
        const int n = i % 40;
        std::string stamp;
        if (previous || now.day > 1) {
            const int lastDay = previous ? 28 : now.day - 1;
            const int day = 1 + n * (lastDay - 1) / 39;
            stamp = std::to_string(previous ? prevYear : now.year) + "/" + twoDigits(previous ? prevMonth : now.month) +
                    "/" + twoDigits(day) + "|" + twoDigits(8 + n * 15 / 60) + ":" + twoDigits(n * 15 % 60) + ":" +
                    twoDigits(n * 13 % 60);
        } else {
            const long elapsed = now.hour * 3600L + now.minute * 60L + now.second;
            const long at = elapsed * n / 40;  // below elapsed for every n < 40
            stamp = std::to_string(now.year) + "/" + twoDigits(now.month) + "/01|" + twoDigits(int(at / 3600)) + ":" +
                    twoDigits(int(at / 60 % 60)) + ":" + twoDigits(int(at % 60));
        }
        if (int rc = logWriteStamped(folder, e.user, e.code, text, stamp); rc != 0) {
            std::fprintf(stderr, "cv_make_demo_data: log entry %d not written (%d)\n", i + 1, rc);
            return;
        }
    }
}

}  // namespace cv::demo
