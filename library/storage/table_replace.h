#pragma once
// Replacing a table's content whole, so that nothing ever reads it half
// replaced: the new rows are written into the side table "_SyncCopy"
// first; then its files take the place of the table's own files in one
// step that a dying process (SIGKILL) or a stopped machine cannot leave
// half done.
//
// The step is recorded before its first rename in the intent file
// "_SyncCopy.rpl" beside the tables (written whole: a temporary file,
// synced, renamed, the folder synced):
//
//   line 1   "CVRPL1"
//   line 2   the table's name, as its files are spelt
//   line 3   the extensions of the side table's files, separated by
//            blanks, the data file last: ".def .i00 .i01 .chg .tbl"
//
// Then each side file is renamed over the table's file of the same
// extension (the data file, whose presence makes a table exist, last),
// the table's files the side table lacks (index files beyond its count, a
// journal) are removed, the table's stamp is written anew, the folder is
// synced and the intent file removed (and the folder synced again, so that
// no intent comes back to move a later side table).
//
// Whoever finds the intent file finishes the step: the library when it
// opens, and the next replacement before it begins.  A rename already made
// finds no side file and is passed over, so finishing twice does no harm.
// Before the intent file exists the table is the old one; from then on it
// is the new one.
//
// Within one process no reader meets the table half moved: the print
// server makes every library call under one lock, and the replacement
// closes the tables it moves.  A process that still holds the old table
// learns from its retired change marker that it must open it again.
#include <optional>
#include <string>
#include <vector>

namespace cv {

inline constexpr const char *kSideTable = "_SyncCopy";

// The intent file of the folder path (ending in "/").
std::string intentPath(const std::string &path);

// Moves the side table (its files named side in path, a folder ending in
// "/") over the table target as described above.  The side table's files
// are synced and its definition renamed to target first.  0, or an
// operating-system error number.
int replaceTableBySide(const std::string &path, const std::string &side, const std::string &target);

// Finishes a replacement whose intent file is in path; 0 when there was
// none or it is finished, else an operating-system error number.
int finishTableReplacement(const std::string &path);

// What a copy that died before its step was recorded leaves in path, and
// nothing else: the temporary file of a write cut short of a table's file
// ("<table>.def.new~", any table and any of its kinds of file) or of the
// intent file ("_SyncCopy.rpl.new~"), which a finished write never leaves;
// and, unless a replacement is recorded, the side table's files (a table's
// kinds of file and its stamp ".dte", named kSideTable in any letter case,
// as the library finds a table).  A file of a name alike but for another
// extension or its letter case ("notes.new~", "T.TBL.new~",
// "_SyncCopy.txt") is not the library's and stays.  Removes them and names
// each file removed in the result, sorted.  For a print server at its
// start, before any table is opened: no one else may be filling the side
// table then.
std::vector<std::string> removeUnfinishedCopy(const std::string &path);

// The table a replacement recorded in path (its intent file) is for:
// nullopt when none is recorded, "" when the record cannot be read.
std::optional<std::string> recordedReplacement(const std::string &path);

}  // namespace cv
