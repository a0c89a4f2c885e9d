// cv_tabletool check|rebuild FOLDER TABLE
// Checks a table's files against the engine's invariants, or rebuilds its
// deleted-row chain and indexes from its rows.  Exit status 0 when sound
// (or rebuilt), 1 otherwise.
#include <cstdio>
#include <string>

#include "library/storage/check.h"
#include "library/storage/engine_codes.h"
#include "library/storage/table.h"

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s check|rebuild FOLDER TABLE\n", argv[0]);
        return 2;
    }
    std::string cmd = argv[1], folder = argv[2], table = argv[3];
    if (folder.empty() || folder.back() != '/') folder += '/';
    if (cmd == "rebuild") {
        if (cv::rebuildTable(folder, table) != cv::PL_NOERROR) {
            std::fprintf(stderr, "rebuild failed: %d\n", cv::PliSAM_GetLastError());
            return 1;
        }
    } else if (cmd != "check") {
        std::fprintf(stderr, "unknown command %s\n", cmd.c_str());
        return 2;
    }
    cv::CheckResult r = cv::checkTable(folder, table);
    std::printf("%d live rows, %d deleted rows\n%s", r.liveRows, r.deletedRows, r.text().c_str());
    return r.ok() ? 0 : 1;
}
