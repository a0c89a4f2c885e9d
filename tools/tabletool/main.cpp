// cv_tabletool: checks a table's files against the engine's invariants, or
// rebuilds its deleted-row chain and indexes from its rows.
//   cv_tabletool check|rebuild FOLDER TABLE
//   cv_tabletool --help | --version
// Exit status 0 when the table is sound (or was rebuilt), 1 when it is not
// (or the rebuild failed), 2 for a bad or unknown argument; nothing is
// touched then.
//
// A whole-table replacement recorded in FOLDER and left unfinished (its
// process killed; table_replace.h) is finished before anything is checked:
// part of the table's files may already be the new ones, and a rebuild of
// the rest would be joined to the new data file when the replacement is
// finished later.  One that cannot be finished is named, and nothing is
// checked or rebuilt (exit status 1).
//
// A rebuild, and the finishing of a replacement, change the folder: they
// hold the lock of every data folder FOLDER lies in (platform/
// data_folder_lock.h; the installation's data folder is known besides the
// way up from FOLDER) and are refused, with exit status 1 and nothing
// touched, while a print server holds one.  The lock is taken before the
// folder is looked at, so that a replacement a print server records
// meanwhile is never finished beside it.  A check alone changes nothing
// and runs beside a print server (it reads under each table's change lock,
// as the server's own readers do); it finishes a recorded replacement only
// when it holds the lock, and then lets go of it.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/storage/check.h"
#include "library/storage/engine_codes.h"
#include "library/storage/table.h"
#include "library/storage/table_replace.h"
#include "platform/data_folder_lock.h"
#include "platform/installation.h"
#include "platform/paths.h"

namespace {

constexpr const char *kUsage =
    "usage: cv_tabletool check|rebuild FOLDER TABLE\n"
    "       cv_tabletool --help | --version\n"
    "  check    report whether the table TABLE in FOLDER is sound\n"
    "  rebuild  relink its deleted rows and rebuild its indexes, then check it\n"
    "A table replacement left unfinished in FOLDER is finished first.\n"
    "Neither a rebuild nor the finishing of a replacement runs while a print\n"
    "server holds the data folder of FOLDER.\n"
    "Exit status: 0 sound, 1 damaged, rebuild failed, a replacement left\n"
    "unfinished that cannot be finished or a print server holding the folder,\n"
    "2 bad arguments.\n";

int badArguments(const std::string &why) {
    std::fprintf(stderr, "cv_tabletool: %s\n%s", why.c_str(), kUsage);
    return 2;
}

// Finishes a replacement recorded in folder; false (and the record named)
// when it cannot be finished.
bool finishRecordedReplacement(const std::string &folder) {
    const std::optional<std::string> recorded = cv::recordedReplacement(folder);
    if (!recorded) return true;
    const std::string what = recorded->empty() ? std::string("an unreadable table") : "table " + *recorded;
    const std::string record = cv::intentPath(folder);
    if (int e = cv::finishTableReplacement(folder)) {
        std::fprintf(stderr,
                     "cv_tabletool: the replacement of %s recorded in %s could not be finished: %s; nothing was "
                     "checked or rebuilt\n",
                     what.c_str(), record.c_str(), std::strerror(e));
        return false;
    }
    std::printf("finished the replacement of %s recorded in %s\n", what.c_str(), record.c_str());
    return true;
}

int checkAndReport(const std::string &folder, const std::string &table) {
    cv::CheckResult r = cv::checkTable(folder, table);
    std::printf("%d live rows, %d deleted rows\n%s", r.liveRows, r.deletedRows, r.text().c_str());
    return r.ok() ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::printf("cv_tabletool %s\n", CV_VERSION);
        return 0;
    }
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] == '-') return badArguments(std::string("unknown option ") + argv[i]);
    if (argc != 4) return badArguments("expected a command, a folder and a table");
    const std::string command = argv[1], table = argv[3];
    std::string folder = argv[2];
    if (command != "check" && command != "rebuild") return badArguments("unknown command " + command);
    if (folder.empty() || !cv::dirExists(folder)) return badArguments("no such folder: " + folder);
    if (folder.back() != '/') folder += '/';
    if (!cv::isPlainName(table)) return badArguments("no table " + table + " in " + folder);
    const bool rebuild = command == "rebuild";
    // A bad argument touches nothing, not even the lock file (the table may
    // yet come with a recorded replacement's finishing).
    const bool tableThere = cv::fileExists(cv::confinedPath(folder, table + ".tbl"));
    if (!tableThere && !cv::recordedReplacement(folder)) return badArguments("no table " + table + " in " + folder);
    std::vector<std::string> known;
    if (const auto installation = cv::readInstallation(); installation && installation->noDataPathBecause().empty())
        known.push_back(installation->dataPath());
    std::vector<cv::FolderLock> locks;  // a rebuild's: held until the program ends
    std::string heldBy;
    const bool locked = cv::lockDataFoldersOf(folder, "cv_tabletool", &locks, &heldBy, known);
    if (!locked && (rebuild || cv::recordedReplacement(folder))) {
        const std::string untouched = rebuild ? std::string("nothing was rebuilt")
                                              : "the table replacement recorded in " + cv::intentPath(folder) +
                                                    " is left to it; nothing was checked";
        std::fprintf(stderr, "cv_tabletool: %s; %s\n", heldBy.c_str(), untouched.c_str());
        return 1;
    }
    if (locked && !finishRecordedReplacement(folder)) return 1;
    if (!rebuild) locks.clear();
    if (!cv::fileExists(cv::confinedPath(folder, table + ".tbl")))
        return badArguments("no table " + table + " in " + folder);

    if (rebuild && cv::rebuildTable(folder, table) != cv::PL_NOERROR) {
        std::fprintf(stderr, "cv_tabletool: rebuild failed: %d\n", cv::PliSAM_GetLastError());
        return 1;
    }
    return checkAndReport(folder, table);
}
