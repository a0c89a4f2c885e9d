#include "library/storage/statements.h"

namespace cv {
void loadStatementTables(const std::string &) {}
}  // namespace cv
