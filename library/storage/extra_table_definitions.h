#pragma once
// Definitions of the reference tables below "Data/" that the system reads
// but that opening the library does not create: the caution-code answers
// "AnTable", the N-code list "NCodes", the red-cell-antigen test texts
// "DS12TestText" and the statement tables "QnTable", "SnTable", "SSTable".
// The demo data, the tools and the tests create them from these texts, so
// every folder holds the same layout.
//
// Each definition is chosen from how the rows are read: the columns in the
// order the readers index them, the first index on the column the readers
// start their walk from ("00", "0" or "" as first key), unique, so a walk
// never meets a code twice.  All columns are text (C) except DS12Order,
// whose integer index gives the numeric row order the test text relies on.
//
//   AnTable       AnCode C2 | AnText C255                   AnKey: AnCode
//                 caution code ("A2".."A9", the product's MfrCaution) and
//                 its intended-use statement (the database reports print
//                 column 1 for a product's column 7)
//   NCodes        NCode C5 | NCode_Desc C128 | Retired_Date C10
//                                                            NCodeKey: NCode
//                 general special-testing codes: code, description, date
//                 retired (empty while in use); the label texts live in
//                 "SpcTst"
//   QnTable       QnCode C2 | QnText C255                   QnKey: QnCode
//   SnTable       SnCode C2 | SnText C255                   SnKey: SnCode
//   SSTable       AnCode C2 | SnDefault C3 | SnOther C3 | QS1 C6 | QS2 C6
//                                                            SSKey: AnCode
//                 the widths are those the library cuts the values to
//   DS12TestText  kDS12TestTextDefinition of rca_test_text.h (18 columns,
//                 first index unique on DS12Order)
//
// Statement tables are never created empty: the library falls back to its
// built-in statements only when a table cannot be opened, and an empty one
// would silently drop every caution statement from the labels.  A folder
// either lacks them or holds them with rows (createFilledTable drops a table
// again when its rows cannot all be added).
#include <string>
#include <vector>

#include "library/storage/statements.h"

namespace cv {

extern const char *const kAnTableDefinition;
extern const char *const kNCodesDefinition;
extern const char *const kQnTableDefinition;
extern const char *const kSnTableDefinition;
extern const char *const kSSTableDefinition;

struct ExtraTable {
    const char *name;
    const char *definition;
    bool statements;  // never created without rows
};
// Every table above, DS12TestText included.
const std::vector<ExtraTable> &extraTables();

// A table's rows as texts of the named columns.
struct TableContent {
    std::string table;
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
};
// "QnTable", "SnTable" and "SSTable" holding the entries of t, in that
// order (from defaultStatementTables() for a new folder).
std::vector<TableContent> statementTableContents(const StatementTables &t);

// Creates content.table in dataDir (the folder of the tables, ending in
// "/") from definition and adds its rows.  0, or the library code of the
// step that failed; on a failure after the table was created it is dropped
// again, so the folder is left without the table rather than with part of
// its rows.  220 when the table exists (it is then left as it is).
int createFilledTable(const std::string &dataDir, const char *definition, const TableContent &content);

}  // namespace cv
