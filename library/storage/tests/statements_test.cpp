/*
 * Tests how chooseStatements turns a caution code and an answers string into a default and an
 * other statement, whose texts come from statementText. The built-in tables answer codes A2 to A6;
 * lower codes return false and leave the caller's strings as they were. loadStatementTables reads
 * each table through the supplied reader, cutting long codes, texts and surplus rows. It falls
 * back to the defaults only for a table the reader reports as nullopt.
 */
#include "library/storage/statements.h"

#include <gtest/gtest.h>

namespace cv {
namespace {

// The want fields are statement codes; "" means the expected text is empty.
struct Case {
    const char *caution;
    const char *answers;
    const char *wantDefault;
    const char *wantOther;
};

TEST(Statements, DefaultsChooseByCautionCodeAndAnswers) {
    StatementTables t = defaultStatementTables();
    const std::string s0 = statementText(&t, "S0"), s1 = statementText(&t, "S1"), s2 = statementText(&t, "S2"),
                      s3 = statementText(&t, "S3"), s4 = statementText(&t, "S4"), s5 = statementText(&t, "S5");
    // Examples: A5 with Q2 gives S5 and S0, while an answer A5 does not know, such as Q9, gives
    // the same choice as no answer (S2). A7 is accepted but yields two empty texts.
    const Case cases[] = {
        {"A2", "", "S1", ""},   {"A3", "", "S2", ""},   {"A3", "Q1", "S3", ""}, {"A4", "", "S4", ""},
        {"A5", "", "S2", "S0"}, {"A5", "Q1", "S3", "S0"}, {"A5", "Q2", "S5", "S0"}, {"A6", "", "S1", "S0"},
        {"A7", "", "", ""},     {"A5", "Q9", "S2", "S0"},
    };
    for (const auto &c : cases) {
        std::string def = "old", other = "old";
        // Both strings start as "old", so a code that should clear them is checked too.
        ASSERT_TRUE(chooseStatements(&t, c.caution, c.answers, &def, &other)) << c.caution;
        EXPECT_EQ(def, statementText(&t, c.wantDefault)) << c.caution << "/" << c.answers;
        EXPECT_EQ(other, statementText(&t, c.wantOther)) << c.caution << "/" << c.answers;
    }
    EXPECT_EQ(s1, "CAUTION: FOR MANUFACTURING USE ONLY");
    EXPECT_FALSE(s5.empty());
}

TEST(Statements, CodesBelowA2LeaveTheTextsAlone) {
    StatementTables t = defaultStatementTables();
    // "A" and "9" sit below A2 as well as the empty code, and none of them touch the outputs.
    for (const char *code : {"", "A1", "9", "A"}) {
        std::string def = "keep", other = "keep";
        EXPECT_FALSE(chooseStatements(&t, code, "", &def, &other)) << code;
        EXPECT_EQ(def, "keep");
        EXPECT_EQ(other, "keep");
    }
}

TEST(Statements, UnknownCodeGivesEmptyTextAfterAKnownOne) {
    StatementTables t = defaultStatementTables();
    EXPECT_FALSE(statementText(&t, "S1").empty());
    EXPECT_EQ(statementText(&t, "S9"), "");
    EXPECT_EQ(statementText(&t, ""), "");
    // A null table pointer is accepted and gives an empty text rather than failing.
    EXPECT_EQ(statementText(nullptr, "S1"), "");
}

TEST(Statements, LoaderCutsTextsAndRowsAndFallsBackPerTable) {
    std::vector<std::vector<std::string>> many;
    // Thirty rows whose codes repeat S0X to S9X, each with a 300-character text, are more rows and
    // longer fields than the table keeps.
    for (int i = 0; i < 30; ++i) many.push_back({"S" + std::to_string(i % 10) + "X", std::string(300, 'x')});
    auto reader = [&](const std::string &path, const std::vector<std::string> &)
        -> std::optional<std::vector<std::vector<std::string>>> {
        if (path.find("SnTable") != std::string::npos) return many;
        return std::nullopt;  // questions and rules fall back to the defaults
    };
    StatementTables t = loadStatementTables("/nonexistent", reader);
    // Surplus rows are dropped, the code "S0X" is cut to "S0" and the text to 255 bytes.
    // statementText returns 254 of those bytes.
    EXPECT_EQ(t.statements.Count, kStatementRows);
    EXPECT_EQ(t.statements.Rec[0].Code, "S0");
    EXPECT_EQ(t.statements.Rec[0].Text.size(), 255u);
    EXPECT_EQ(statementText(&t, "S0").size(), 254u);
    // Two and five are the sizes of the built-in question and rule tables, used because the reader
    // returned nullopt for them.
    EXPECT_EQ(t.questions.Count, 2);
    EXPECT_EQ(t.rules.Count, 5);
}

TEST(Statements, AnEmptyTableGivesNoStatements) {
    // An empty table, unlike nullopt, is taken as read, so no defaults replace it.
    auto reader = [](const std::string &, const std::vector<std::string> &)
        -> std::optional<std::vector<std::vector<std::string>>> { return std::vector<std::vector<std::string>>{}; };
    StatementTables t = loadStatementTables("/nonexistent", reader);
    std::string def = "keep", other = "keep";
    // With no statements loaded, even A2 returns false and the outputs stay unchanged.
    EXPECT_FALSE(chooseStatements(&t, "A2", "", &def, &other));
    EXPECT_EQ(def, "keep");
}

}  // namespace
}  // namespace cv
