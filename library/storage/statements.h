#pragma once
// Caution statements of product labels: the questions, the statement texts
// and the rules that choose a statement from a product's caution code and
// the operator's answers.  Opening the library loads them from the tables
// "Data/QnTable", "Data/SnTable" and "Data/SSTable", or takes the built-in
// defaults for a table that cannot be opened.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cv {

constexpr int kStatementRows = 21;

struct QSForm {
    std::string Code;  // "Q1", "S3": at most 2 characters
    std::string Text;  // at most 255 characters
};
struct QSTable {
    int Count = 0;
    std::array<QSForm, kStatementRows> Rec;
};
struct StmtForm {
    std::string ACode;     // caution code "A2": at most 2
    std::string SDefault;  // at most 3
    std::string SOther;    // at most 3
    std::string QS1, QS2;  // "Q1/S3": at most 6
};
struct StmtTable {
    int Count = 0;
    std::array<StmtForm, kStatementRows> Rec;
};

struct StatementTables {
    QSTable questions;
    QSTable statements;
    StmtTable rules;
};

// Rows of a table as texts of the named columns, in the order of its first
// index; nullopt when the table cannot be opened.
using TableRowReader = std::function<std::optional<std::vector<std::vector<std::string>>>(
    const std::string &tablePath, const std::vector<std::string> &columns)>;

StatementTables defaultStatementTables();
StatementTables loadStatementTables(const std::string &dataPath, const TableRowReader &read);
// Loads the tables below the data folder into the library state.
void loadStatementTables(const std::string &dataPath);

// The statement text of a code (at most 254 characters); "" when unknown.
std::string statementText(const StatementTables *t, const std::string &code);
// Default and other statement of a caution code and answers.  False when
// the code is below "A2" or no statements are loaded: the caller's texts are
// then left as they are.
bool chooseStatements(const StatementTables *t, const std::string &cautionCode, const std::string &answers,
                      std::string *defaultText, std::string *otherText);

}  // namespace cv
