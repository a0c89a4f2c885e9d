/*
 * Holds the definition texts of the extra reference tables, lists them with a flag marking the
 * three statement tables, and turns in-memory statement tables into rows of column texts. A caller
 * builds contents with statementTableContents and passes each, with its definition text, to
 * createFilledTable. That function creates the table and adds its rows, dropping the table again
 * when a row fails.
 */
#include "library/storage/extra_table_definitions.h"

#include "library/storage/engine_table_access.h"
#include "common/rca_test_text.h"

namespace cv {

// Written as the built-in definitions are: name and ":" first, one column
// a line, one index a line, each line ended by CR LF.
const char *const kAnTableDefinition =
    "AnTable:\r\n"
    "AnCode,C,2,\r\n"
    "AnText,C,255;\r\n"
    "AnKey: AnCode;\r\n";

const char *const kNCodesDefinition =
    "NCodes:\r\n"
    "NCode,C,5,\r\n"
    "NCode_Desc,C,128,\r\n"
    "Retired_Date,C,10;\r\n"
    "NCodeKey: NCode;\r\n";

const char *const kQnTableDefinition =
    "QnTable:\r\n"
    "QnCode,C,2,\r\n"
    "QnText,C,255;\r\n"
    "QnKey: QnCode;\r\n";

const char *const kSnTableDefinition =
    "SnTable:\r\n"
    "SnCode,C,2,\r\n"
    "SnText,C,255;\r\n"
    "SnKey: SnCode;\r\n";

const char *const kSSTableDefinition =
    "SSTable:\r\n"
    "AnCode,C,2,\r\n"
    "SnDefault,C,3,\r\n"
    "SnOther,C,3,\r\n"
    "QS1,C,6,\r\n"
    "QS2,C,6;\r\n"
    "SSKey: AnCode;\r\n";

const std::vector<ExtraTable> &extraTables() {
    // Built once on the first call. DS12TestText takes its definition from rca_test_text.h.
    static const std::vector<ExtraTable> tables = {
        {"AnTable", kAnTableDefinition, false},      {"NCodes", kNCodesDefinition, false},
        {"DS12TestText", kDS12TestTextDefinition, false}, {"QnTable", kQnTableDefinition, true},
        {"SnTable", kSnTableDefinition, true},       {"SSTable", kSSTableDefinition, true},
    };
    return tables;
}

std::vector<TableContent> statementTableContents(const StatementTables &t) {
    // Gives a code-and-text table holding the first Count records of q; a Count of zero or less
    // gives no rows.
    auto qs = [](const char *table, const char *code, const char *text, const QSTable &q) {
        TableContent c{table, {code, text}, {}};
        for (int i = 0; i < q.Count; ++i) c.rows.push_back({q.Rec[i].Code, q.Rec[i].Text});
        return c;
    };
    TableContent rules{"SSTable", {"AnCode", "SnDefault", "SnOther", "QS1", "QS2"}, {}};
    for (int i = 0; i < t.rules.Count; ++i) {
        const StmtForm &r = t.rules.Rec[i];
        rules.rows.push_back({r.ACode, r.SDefault, r.SOther, r.QS1, r.QS2});
    }
    return {qs("QnTable", "QnCode", "QnText", t.questions), qs("SnTable", "SnCode", "SnText", t.statements), rules};
}

int createFilledTable(const std::string &dataDir, const char *definition, const TableContent &content) {
    // An existing table yields 220 here, before any row is added, so it is left untouched.
    int rc = tableCreate(dataDir, content.table, definition);
    if (rc != 0) return rc;
    for (const auto &row : content.rows) {
        ColumnValues cols;
        // A row shorter than the columns gets empty texts for the rest: with five columns and
        // three entries, the last two are "". Entries past the last column are ignored.
        for (size_t i = 0; i < content.columns.size(); ++i)
            cols.emplace_back(content.columns[i], i < row.size() ? row[i] : std::string());
        if ((rc = rowAdd(dataDir, content.table, cols)) != 0) {
            // The drop's own result is ignored; the code of the failed row is answered.
            tableDrop(dataDir, content.table);
            return rc;
        }
    }
    return 0;
}

}  // namespace cv
