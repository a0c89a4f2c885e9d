/*
 * Asks the operator the special-statement questions tied to a product's caution code and stores
 * the chosen statement texts. askRounds finds each SS row whose AnCode equals the product's
 * caution. It sets the row's default statement and any other statement, then offers QS1 and,
 * unless that gets a Yes, QS2. askRule turns a "Qn/Sn" rule into a question from the Qn table and,
 * on a Yes, a statement from the Sn table. Outcome says which fields a round may write, so the
 * label and preview entry points share the same rounds.
 */
#include "client/model/special_statements.h"

#include <algorithm>

#include "client/model/product_record.h"

namespace cv::client {
namespace {

enum SSColumn { kSSAnCode = 0, kSSDefault = 1, kSSOther = 2, kSSQS1 = 3, kSSQS2 = 4 };

// Cells past the end of a row read as empty, so a short SS row simply lacks its optional columns.
std::u16string cellOf(const TStringArray &row, size_t i) { return i < row.size() ? row[i] : std::u16string(); }

// What one round of questions writes; unset members leave their global.
struct Outcome {
    std::u16string *stmtText;
    std::u16string *otherStmtText;  // null: the other statement is not wanted
    std::u16string *affQuestCode;   // null: the answered question is kept nowhere
};

// Asks "Qn/Sn" of the product; a Yes sets the statement and the question
// code.
bool askRule(std::u16string_view rule, const TStringArray &record, const StatementTables &t,
             StatementQuestions &questions, const Outcome &out) {
    const size_t slash = rule.find(u'/');
    const std::u16string question(rule.substr(0, slash));
    // Without a slash the whole rule is the question and the statement key is empty; "Q1/S2" asks
    // Q1 and on a Yes takes S2.
    const std::u16string statement(slash == std::u16string_view::npos ? std::u16string_view() : rule.substr(slash + 1));
    if (!questions.ask(statementQuestionText(record, lookUpValue(t.qn, question, 0, 1)))) return false;
    if (out.affQuestCode) *out.affQuestCode = question;
    *out.stmtText = lookUpValue(t.sn, statement, 0, 1);
    return true;
}

void askRounds(const TStringArray &record, bool clearQuestionPerRow, const StatementTables &t,
               StatementQuestions &questions, const Outcome &out) {
    const std::u16string caution = productField(record, kProdCaution);
    if (caution.empty()) return;
    // Each matching row runs in turn and overwrites stmtText, so the last matching row decides the
    // statement.
    for (const TStringArray &row : t.ss) {
        if (cellOf(row, kSSAnCode) != caution) continue;
        *out.stmtText = lookUpValue(t.sn, cellOf(row, kSSDefault), 0, 1);
        // In the kLookUp variant each row starts with no question code. Otherwise a code answered
        // Yes for an earlier row survives unless a later Yes replaces it.
        if (clearQuestionPerRow && out.affQuestCode) out.affQuestCode->clear();
        const std::u16string other = cellOf(row, kSSOther), qs1 = cellOf(row, kSSQS1), qs2 = cellOf(row, kSSQS2);
        if (out.otherStmtText && !other.empty()) *out.otherStmtText = lookUpValue(t.sn, other, 0, 1);
        if (!qs1.empty() && askRule(qs1, record, t, questions, out)) continue;
        if (!qs2.empty()) askRule(qs2, record, t, questions, out);
    }
}

}  // namespace

std::u16string statementQuestionText(const TStringArray &record, const std::u16string &question) {
    const std::u16string code = productField(record, kProdCode);
    if (code.empty()) return question;
    const std::u16string description = productField(record, kProdDescription);
    return u"For product " + code + (description.empty() ? u"" : u" (" + description + u")") + u":\n" + question;
}

void PromptSpecialStatements(StatementVariant variant, LabelState &label, const StatementTables &tables,
                             StatementQuestions &questions) {
    label.gStmtText.clear();
    label.gOtherStmtText.clear();
    label.gAffQuestCode.clear();
    const TStringArray none;
    const TStringArray &record = label.gProductRec.empty() ? none : label.gProductRec[0];
    askRounds(record, variant == StatementVariant::kLookUp, tables, questions,
              {&label.gStmtText, &label.gOtherStmtText, &label.gAffQuestCode});
}

std::u16string PromptPreviewStatements(const TStringArray &record, const StatementTables &tables,
                                       StatementQuestions &questions) {
    std::u16string stmt;
    askRounds(record, false, tables, questions, {&stmt, nullptr, nullptr});
    return stmt;
}

void takeLabelProduct(StatementVariant variant, LabelState &label, const TStringArray &record,
                      const StatementTables &tables, StatementQuestions &questions) {
    TStringArray row = record;
    // Pads a short record with empty cells to at least kProductFields before the field reads below
    // index into it.
    row.resize(std::max<size_t>(row.size(), kProductFields));
    label.gProductRec.assign(1, row);
    label.gProductCode = row[kProdCode];
    label.gProdTestMessage = row[kProdTestMessage];
    PromptSpecialStatements(variant, label, tables, questions);
}

}  // namespace cv::client
