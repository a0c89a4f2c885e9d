#pragma once
// Tables by name below the data folder, as the library's table and row
// exports see them.  Every function answers a library result code: 0, 211
// (no such row), 220 (table exists), 221 (definition missing), 222 (table
// name refused), an engine code minus 9841 (160-216), or an operating
// system error number.
//
// The side table of a replacement is filled without a sync per row, and
// its drop and create first finish a replacement under way.
//
// Row texts: names and values each as "quoted","entries" in the table's
// column order, without escaping.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cv {

// Tables are kept open between calls (at most a few, the least recently
// used closed first, and any when the engine runs out of slots); a table
// dropped, made anew or replaced since is opened again.  Closes every kept table
// (CVClose), syncing what they wrote.
void closeKeptTables();

// The library code of the engine's last error.
int libraryCodeOf(int engineError);

// dataDir: the folder holding the tables, ending in "/".
int tableCreate(const std::string &dataDir, const std::string &name, const std::string &definition);
int tableDefinition(const std::string &dataDir, const std::string &name, std::string *text);
int tableDrop(const std::string &dataDir, const std::string &name);
// Puts the side table (table_replace.h), which must hold exactly rows rows
// and pass the checker, in the place of the table name (made when it is
// missing), in one step that cannot be cut in half.  0; 222 when there is
// no side table; 217 when it holds another number of rows or is not
// sound (the table then stays as it was); 167 for the side table itself.
int tableReplace(const std::string &dataDir, const std::string &name, int32_t rows);

using ColumnValues = std::vector<std::pair<std::string, std::string>>;
// Each writes the table's stamp after a change.
int rowAdd(const std::string &dataDir, const std::string &name, const ColumnValues &cols);
int rowChange(const std::string &dataDir, const std::string &name, const ColumnValues &cols);
int rowDelete(const std::string &dataDir, const std::string &name, const ColumnValues &cols);

enum class RowSearch { Equal, GreaterOrEqual, Next };
// Searches the first index with the key in cols; the found row's texts.
int rowFind(const std::string &dataDir, const std::string &name, const ColumnValues &cols, RowSearch how,
            std::string *names, std::string *values, int *count);

// Every column of the current row of an open table, appended as row texts
// (values of at most 2048 characters).
void MoveTableInfo(std::string *names, std::string *values, int handle);
// Compares the first length characters; "?" in key matches any character.
int CompKey(const std::string &code, const std::string &key, int length);
// The value of a column from row texts (substring match on the name).
std::string getColumnValue(std::string_view column, std::string_view names, std::string_view values);
// The n-th (from 1) name and value of row texts, trimmed; false when absent.
// Any quoted name counts, one letter long too (a key column "k" is "\"k\"").
bool getColumnNameValue(int n, std::string_view names, std::string_view values, std::string *name, std::string *value);

}  // namespace cv
