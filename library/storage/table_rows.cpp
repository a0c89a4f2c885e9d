#include "library/storage/table_rows.h"

namespace cv {
// Until the engine's row reader is wired in, no table opens and the callers
// take their built-in defaults.
std::optional<std::vector<std::vector<std::string>>> readTableRows(const std::string &,
                                                                    const std::vector<std::string> &) {
    return std::nullopt;
}
}  // namespace cv
