#pragma once
// Questions, statements and the statement-selection rules that opening the
// library loads from the tables "QnTable", "SnTable" and "SSTable".
#include <string>

namespace cv {
struct StatementTables {};
// Loads the statement tables below the data folder into the library state.
void loadStatementTables(const std::string &dataPath);
}  // namespace cv
