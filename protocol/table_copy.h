#pragma once
// A table copied whole from one print server to another, as both ends see
// it: the new rows go into the side table first ("TCR", "RAD"), and "TRP"
// then puts the side table in the table's place in one step, so that the
// table is never left half filled.  A work table is never replaced whole.
#include <string_view>

#include "protocol/work_tables.h"

namespace cv::wire {

// The library's side table (CV_SIDE_TABLE of cv_tables.h).
inline constexpr std::string_view kSideTable = "_SyncCopy";

// Tables that hold a site's own work rather than reference data: the
// labels verified by scan.  Local mode saves them on this machine's print
// server, so a copy from the central server would lose them.
inline constexpr std::string_view kWorkTables[] = {kVerificationTable};

// Names of tables compare without regard to case (ASCII, as the engine
// resolves them).
inline bool sameTableName(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// False for a work table and for the side table itself.
inline bool mayReplaceWhole(std::string_view table) {
    if (sameTableName(table, kSideTable)) return false;
    for (std::string_view work : kWorkTables)
        if (sameTableName(table, work)) return false;
    return true;
}

}  // namespace cv::wire
