#pragma once
// Checks and rebuilds of a table's files.
//
// checkTable verifies every invariant the engine keeps (data_file.h,
// index_file.h): the data header, the status bytes, the deleted-row chain,
// each index tree's structure, and that each index holds exactly one entry
// for every live row, with the row's key.  rebuildTable puts the chain and
// the indexes back from the rows.  Both take the table's change lock, so
// they never see a change half made.
#include <string>
#include <vector>

#include "library/storage/data_file.h"

namespace cv {

class ChangeMarker;

struct CheckResult {
    std::vector<std::string> problems;
    int liveRows = 0;
    int deletedRows = 0;
    bool ok() const { return problems.empty(); }
    std::string text() const;
};

CheckResult checkTable(const std::string &path, const std::string &name);
// PL_NOERROR, or PL_ERROR with the reason in the last error.
int rebuildTable(const std::string &path, const std::string &name);

// The rebuild itself, for an open table whose change lock the caller
// holds: puts back a saved row image when a change was cut short, relinks
// the deleted rows, rebuilds every index, syncs, and leaves the marker
// clean with an even generation.  False with errno on failure; the
// generation then stays odd, so that the next locker rebuilds again.
bool rebuildLocked(int dataFd, const TableHeader &h, const std::vector<int> &indexFds,
                   ChangeMarker &marker);

}  // namespace cv
