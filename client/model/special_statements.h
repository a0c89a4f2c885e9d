#pragma once
// The special-statement questions of a product's caution code and the
// statement texts they select for the label.  Qt-free: the windows answer
// the questions through a confirmation box, tests and command-line tools
// through their own StatementQuestions.
//
// Call it on every change of the label's product (pick list, product
// finder, product scan, expiration and product dialog): it first empties
// gStmtText, gOtherStmtText and gAffQuestCode, so that no caution text of
// the previous product survives on the new one, then asks the questions of
// field 8 (MfrCaution) of label.gProductRec.
#include <string>
#include <string_view>

#include "client/link/containers.h"
#include "client/model/label_state.h"

namespace cv::client {

// Answers a statement question (statementQuestionText's): true for Yes.
class StatementQuestions {
public:
    virtual ~StatementQuestions() = default;
    virtual bool ask(const std::u16string &question) = 0;
};

// The paragraph a statement question ends with while the operator scans:
// no key a scanner sends answers a question, Enter included, so the box
// says which keys do.
inline constexpr std::u16string_view kAnswerWhileScanning =
    u"Enter does not answer this question while you scan: press Alt+Y for Yes or Alt+N for No, or click a button.";

// One set of statement tables as read with GetTableRows: QnTable rows
// (QnCode, QnText), SnTable rows (SnCode, SnText), SSTable rows (AnCode,
// SnDefault, SnOther, QS1, QS2).
struct StatementTables {
    TStringArray2D qn, sn, ss;
};

enum class StatementVariant {
    kPickList,  // the pick list's "Select": session tables; a row's "No" keeps an earlier row's question code
    kLookUp,    // the product finder's "OK": its own tables; each matching row empties the question code first
};

// A question as the operator is asked it: the product it is asked for
// named first, since a scan or a list may have changed the product out of
// sight ("For product E0001 (RED BLOOD CELLS for further manufacturing):"
// and the question on a line of its own); a record without a product code
// asks the question alone.
std::u16string statementQuestionText(const TStringArray &record, const std::u16string &question);

// For each SSTable row whose AnCode equals the caution code (exactly), in
// table order: gStmtText := the default statement, gOtherStmtText := the
// other statement when the row names one, then QS1 and, after a No (or
// when QS1 is empty), QS2 are asked ("question code/statement code",
// each as statementQuestionText words it); a Yes
// sets gAffQuestCode and gStmtText.  A later row overwrites an earlier one.
void PromptSpecialStatements(StatementVariant variant, LabelState &label, const StatementTables &tables,
                             StatementQuestions &questions);

// The product editor's preview: the default statement of record's caution
// code and the answered questions' statements, without the other
// statement; the label is untouched and the answered question kept nowhere.
std::u16string PromptPreviewStatements(const TStringArray &record, const StatementTables &tables,
                                       StatementQuestions &questions);

// Makes record the label's product: gProductRec, gProductCode (field 1),
// gProdTestMessage (field 10, on every change), then the statements as
// above.
void takeLabelProduct(StatementVariant variant, LabelState &label, const TStringArray &record,
                      const StatementTables &tables, StatementQuestions &questions);

}  // namespace cv::client
