#include "library/storage/table_rows.h"

#include "library/storage/table.h"

namespace cv {

std::optional<std::vector<std::vector<std::string>>> readTableRows(const std::string &tablePath,
                                                                    const std::vector<std::string> &columns) {
    auto slash = tablePath.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string() : tablePath.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? tablePath : tablePath.substr(slash + 1);
    int h = PliSAM_TableOpen(folder, name);
    if (h < 0) return std::nullopt;
    std::vector<std::vector<std::string>> rows;
    // First row in the order of the first index, then on until the end or a
    // row that cannot be read.
    for (int rc = PliSAM_FindFirst(h); rc >= 0 && !PliSAM_EOF(h); rc = PliSAM_FindNext(h)) {
        if (PliSAM_RowRead(h) < 0) break;
        std::vector<std::string> row;
        row.reserve(columns.size());
        for (const auto &c : columns) row.push_back(PliSAM_GetColumn(h, c));
        rows.push_back(std::move(row));
    }
    PliSAM_TableClose(h);
    return rows;
}

}  // namespace cv
