#pragma once
// The migration of the product-code table "AltPCode" to its current layout,
// widget-free.
//
// A run, when an installation is under way and "Data/AltPCode.def" lacks
// the line "TestMessage,C,500,":
//   1. takes the data folder's lock (platform/data_folder_lock.h) for the
//      rest of the run, so that no print server starts on the folder
//      meanwhile; refuses while a print server holds it, naming the holder,
//      and when the definition lacks any of the 36 copied columns (nothing
//      touched);
//   2. copies the four table files to "Data/Old/Solvane/" (each into a
//      temporary name renamed on success) and stamps the copy;
//   3. only when all four copies of this run completed: builds the current
//      table aside in "Data/Old/Solvane/Converted/", copies every row of the
//      saved copy into it, checks that every row of the old table was read
//      and added, stamps it and swaps it in for the table in use.  The table
//      in use is moved aside ("Data/Old/Solvane/Replaced/") before the new
//      files take its place and moved back when any step fails, so it is
//      never lost.
// Every file operation goes through a FileLayer.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/installation.h"
#include "tools/migrate/file_layer.h"

namespace cv::migrate {

constexpr const char *kRegistryMissing = "Registry entry for Corvanta Server missing";
constexpr const char *kServerRunning = "The Corvanta Print Server is running; stop it before the migration.";
constexpr const char *kCurrentLayoutLine = "TestMessage,C,500,";

// The 36 columns copied from the old table, in layout order.
const std::vector<std::string> &copiedColumns();
// True when a definition text holds the current layout's marker line.
bool isCurrentLayout(std::string_view definitionText);
// What makes a definition text unfit for the migration: "" when it parses
// and holds every copied column.
std::string definitionProblem(std::string_view definitionText);
// The live rows of a data file's bytes; nullopt when it is no data file.
std::optional<int> liveRowCount(std::string_view tableBytes);
// The summary of a run with failures or missing files ("" when none).
std::string summaryText(int failed, int missing);
// True when a print server (any process with the library open) holds the
// data folder.
bool printServerHolds(const std::string &dataPath);

enum class Outcome {
    kNothingToDo,   // not installing, no table, or already current
    kCompleted,     // every step completed
    kFailed,        // a step failed or found its file missing
    kNotStarted,    // no installation key, a folder or check that stopped the run
    kRefused,       // a print server holds the data folder
};

struct RunResult {
    Outcome outcome = Outcome::kNothingToDo;
    // The summary (kFailed) or the error (kNotStarted, kRefused).
    std::string message;
};

// A progress line as it starts (done false) and as it ends (done true).
using Progress = std::function<void(const std::string &line, bool done)>;

RunResult runMigration(const std::optional<Installation> &installation, FileLayer &files,
                       const Progress &progress);
// The same on the installation file as every program reads it
// (readInstallation): one it refuses stops the run, its reason the error.
RunResult runMigration(FileLayer &files, const Progress &progress);

// The conversion step alone: from "Data/Old/Solvane/" into "Data/" below
// root (ending in "/").  False with *detail set on failure; the table in use
// is then as it was.
bool convertAltPCode(const std::string &root, FileLayer &files, std::string *detail);

// The exit code of a command-line run: 0 nothing to do or all completed,
// 1 a failure or missing file, 2 refused.
int exitCodeOf(Outcome outcome);

}  // namespace cv::migrate
