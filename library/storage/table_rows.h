#pragma once
// Reads whole small tables through the table engine, for the library's own
// reference data (statements, red-cell-antigen texts).
#include <optional>
#include <string>
#include <vector>

namespace cv {
// Rows of the table at tablePath (no extension) as texts of the named
// columns, in the order of its first index; nullopt when it cannot be
// opened.
std::optional<std::vector<std::vector<std::string>>> readTableRows(const std::string &tablePath,
                                                                    const std::vector<std::string> &columns);
}  // namespace cv
