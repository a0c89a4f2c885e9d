/*
 * Builds the caution-statement tables: the built-in defaults, or rows that a TableRowReader gives
 * from the three tables below the data folder. Any table the reader answers with nullopt takes its
 * default instead. The one-argument loadStatementTables stores the result in the library state as
 * a shared pointer. statementText finds a statement code's text, and chooseStatements finds a
 * caution code's rule and turns its codes into texts, where a matching answer replaces the default
 * text.
 */
#include "library/storage/statements.h"

#include "library/storage/global_state.h"
#include "library/storage/table_rows.h"
#include "platform/paths.h"

namespace cv {
namespace {

void fillQS(QSTable *t, const std::vector<std::pair<const char *, const char *>> &rows) {
    // Count starts again at 0, so the table holds just the given rows, in their order.
    t->Count = 0;
    for (const auto &[code, text] : rows) t->Rec[t->Count++] = {code, text};
}

std::string cut(const std::string &s, size_t n) { return s.substr(0, n); }

// A row shorter than the columns asked for reads "" for the missing cells.
std::string cell(const std::vector<std::string> &row, size_t i) { return i < row.size() ? row[i] : std::string(); }

}  // namespace

StatementTables defaultStatementTables() {
    StatementTables t;
    fillQS(&t.questions,
           {{"Q1", "Were any required disease tests positive or was HBc not tested?"},
            {"Q2", "Is this product to be used as a component in a medical device?"}});
    fillQS(&t.statements,
           {{"S0", "Not for Use in Products Subject to License Under Section 351 of the Public Health "
                   "Service Act"},
            {"S1", "CAUTION: FOR MANUFACTURING USE ONLY"},
            {"S2", "CAUTION: FOR USE IN MANUFACTURING NONINJECTABLE PRODUCTS ONLY"},
            {"S3", "CAUTION: FOR FURTHER MANUFACTURING INTO IN VITRO DIAGNOSTIC REAGENTS FOR WHICH THERE "
                   "ARE NO ALTERNATIVE SOURCES"},
            {"S4", "CAUTION: FOR LABORATORY RESEARCH USE ONLY"},
            {"S5", "CAUTION: FOR FURTHER MANUFACTURING USE AS A COMPONENT OF A MEDICAL DEVICE FOR WHICH "
                   "THERE ARE NO ALTERNATIVE SOURCES"}});
    // Each rule gives a caution code, a default statement, an other statement and two "Qn/Sn"
    // pairs that tie a question to the statement it selects.
    const StmtForm rules[] = {{"A2", "S1", "", "", ""},
                              {"A3", "S2", "", "Q1/S3", ""},
                              {"A4", "S4", "", "", ""},
                              {"A5", "S2", "S0", "Q1/S3", "Q2/S5"},
                              {"A6", "S1", "S0", "", ""}};
    t.rules.Count = 0;
    for (const auto &r : rules) t.rules.Rec[t.rules.Count++] = r;
    return t;
}

StatementTables loadStatementTables(const std::string &dataPath, const TableRowReader &read) {
    StatementTables defaults = defaultStatementTables();
    StatementTables t;
    std::string data = resolvePath(dataPath, "Data");
    auto loadQS = [&](QSTable *out, const QSTable &def, const char *name, const char *codeCol,
                      const char *textCol) {
        auto rows = read(resolvePath(data, name), {codeCol, textCol});
        // Only this table falls back; the other two are read on their own.
        if (!rows) {
            *out = def;
            return;
        }
        out->Count = 0;
        for (const auto &row : *rows) {
            if (out->Count >= kStatementRows) break;  // entries hold 21 rows
            out->Rec[out->Count++] = {cut(cell(row, 0), 2), cut(cell(row, 1), 255)};
        }
    };
    loadQS(&t.questions, defaults.questions, "QnTable", "QnCode", "QnText");
    loadQS(&t.statements, defaults.statements, "SnTable", "SnCode", "SnText");
    auto rules = read(resolvePath(data, "SSTable"), {"AnCode", "SnDefault", "SnOther", "QS1", "QS2"});
    if (!rules) {
        t.rules = defaults.rules;
    } else {
        t.rules.Count = 0;
        for (const auto &row : *rules) {
            if (t.rules.Count >= kStatementRows) break;
            // Each cell is cut to its StmtForm width: 2, 3, 3, 6 and 6 characters.
            t.rules.Rec[t.rules.Count++] = {cut(cell(row, 0), 2), cut(cell(row, 1), 3), cut(cell(row, 2), 3),
                                            cut(cell(row, 3), 6), cut(cell(row, 4), 6)};
        }
    }
    return t;
}

void loadStatementTables(const std::string &dataPath) {
    globals().gStatements = std::make_shared<StatementTables>(loadStatementTables(dataPath, readTableRows));
}

std::string statementText(const StatementTables *t, const std::string &code) {
    if (!t || code.empty() || t->statements.Count == 0) return {};
    for (int i = 0; i < t->statements.Count; ++i)
        if (t->statements.Rec[i].Code == code) return t->statements.Rec[i].Text.substr(0, 254);
    return {};
}

bool chooseStatements(const StatementTables *t, const std::string &cautionCode, const std::string &answers,
                      std::string *defaultText, std::string *otherText) {
    // The comparison is by characters, so "", "A0" and "A1" are below "A2", and "B0" is not.
    if (!t || cautionCode < "A2" || t->statements.Count == 0) return false;
    const StmtForm *rule = nullptr;
    for (int i = 0; i < t->rules.Count && !rule; ++i)
        if (t->rules.Rec[i].ACode == cautionCode) rule = &t->rules.Rec[i];
    defaultText->clear();
    otherText->clear();
    // No rule for the code: both texts are left empty and the call still succeeds.
    if (!rule) return true;
    if (!rule->SDefault.empty()) *defaultText = statementText(t, rule->SDefault);
    if (!rule->SOther.empty()) *otherText = statementText(t, rule->SOther);
    if (!answers.empty()) {
        // QS1 is tried before QS2, and the first pair that contains the answers ends the loop,
        // even when it holds no 'S'. For example, with answers "Q1" and rule A5, "Q1/S3" matches,
        // so the default becomes S3's text and the other stays S0's.
        for (const std::string *qs : {&rule->QS1, &rule->QS2}) {
            if (qs->find(answers) == std::string::npos) continue;
            size_t s = qs->find('S');
            if (s != std::string::npos) *defaultText = statementText(t, qs->substr(s, 3));
            break;
        }
    }
    return true;
}

}  // namespace cv
