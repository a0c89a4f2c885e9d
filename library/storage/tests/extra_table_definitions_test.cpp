/*
 * Tests the extra tables and the statement tables built from them. Each definition from
 * extraTables is created in a temporary Data folder, given one row through its reader's columns
 * and read back. DS12TestText's key is shown to sort by number and to refuse duplicates. A fixture
 * then opens the library on statement tables filled from defaultStatementTables, changed or
 * broken, and checks which texts are loaded.
 */
#include "library/storage/extra_table_definitions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "library/storage/engine_table_access.h"
#include "library/storage/global_state.h"
#include "library/storage/library_open.h"
#include "common/rca_test_text.h"
#include "library/storage/table_rows.h"
#include "testsupport/test_dirs.h"

namespace cv {
namespace {

// The columns each reader asks for, in the order it reads them.
TEST(ExtraTables, DefinitionsGiveTheColumnsTheirReadersUse) {
    testing::TempDir dir;
    const std::string data = dir.sub("Data");
    const std::map<std::string, std::vector<std::string>> readers = {
        {"AnTable", {"AnCode", "AnText"}},
        {"NCodes", {"NCode", "NCode_Desc", "Retired_Date"}},
        {"DS12TestText", ds12ColumnNames()},
        {"QnTable", {"QnCode", "QnText"}},
        {"SnTable", {"SnCode", "SnText"}},
        {"SSTable", {"AnCode", "SnDefault", "SnOther", "QS1", "QS2"}},
    };
    // The sizes must match, so a table added to extraTables also needs its reader's columns here;
    // readers.at throws for a name it lacks.
    ASSERT_EQ(extraTables().size(), readers.size());
    for (const ExtraTable &t : extraTables()) {
        ASSERT_EQ(tableCreate(data, t.name, t.definition), 0) << t.name;
        const auto &columns = readers.at(t.name);
        ColumnValues row;
        for (const auto &c : columns) row.emplace_back(c, c == "DS12Order" ? "7" : "x");
        ASSERT_EQ(rowAdd(data, t.name, row), 0) << t.name;
        auto rows = readTableRows(data + t.name, columns);
        ASSERT_TRUE(rows) << t.name;
        ASSERT_EQ(rows->size(), 1u) << t.name;
        // One row holding one value per column asked shows that each reader column exists in the
        // definition.
        EXPECT_EQ((*rows)[0].size(), columns.size()) << t.name;
        // The table-name check of the create: each definition names its table.
        std::string text;
        EXPECT_EQ(tableDefinition(data, t.name, &text), 0);
        // rfind from position 0 is a starts-with test: the stored definition must begin with the
        // table name and a colon.
        EXPECT_EQ(text.rfind(std::string(t.name) + ":", 0), 0u);
    }
}

// Rows come back in numeric DS12Order (2 before 10), and the key is unique.
TEST(ExtraTables, DS12TestTextIsReadInNumericKeyOrder) {
    testing::TempDir dir;
    const std::string data = dir.sub("Data");
    TableContent c{"DS12TestText", ds12ColumnNames(), {}};
    // Rows go in out of order, each empty except for its order and name.
    for (int order : {10, 2, 1, 134}) {
        std::vector<std::string> row(kDS12ColumnCount);
        row[kDS12Order] = std::to_string(order);
        row[kDS12Name] = "N" + std::to_string(order);
        c.rows.push_back(row);
    }
    ASSERT_EQ(createFilledTable(data, kDS12TestTextDefinition, c), 0);
    auto rows = readTableRows(data + "DS12TestText", {"DS12Order", "Name"});
    ASSERT_TRUE(rows);
    std::vector<std::string> order;
    for (const auto &r : *rows) order.push_back(r[0]);
    // Text order would have given 1, 10, 134, 2.
    EXPECT_EQ(order, (std::vector<std::string>{"1", "2", "10", "134"}));
    EXPECT_NE(rowAdd(data, "DS12TestText", {{"DS12Order", "2"}, {"Name", "twice"}}), 0);
}

class StatementTablesOpen : public ::testing::Test {
protected:
    // The library is closed before and after each test, so statements loaded by one test do not
    // reach the next.
    void SetUp() override {
        closeLibrary();
        data_ = dir_.sub("Data");
        std::ofstream(data_ + "DnrTyp.txt", std::ios::binary) << "VOLUNTEER=V,0\r\n";
    }
    void TearDown() override { closeLibrary(); }
    const StatementTables *loaded() { return globals().gStatements.get(); }

    testing::TempDir dir_;
    std::string data_;
};

// Statement tables created with rows are what the library loads: a text
// changed in the table replaces the built-in one.
TEST_F(StatementTablesOpen, StatementsLoadFromTheCreatedTables) {
    StatementTables defaults = defaultStatementTables();
    // Rec[1] holds S1, as the statementText check below shows.
    defaults.statements.Rec[1].Text = "CAUTION: FOR MANUFACTURING USE ONLY (table)";
    for (const TableContent &c : statementTableContents(defaults)) {
        const ExtraTable *t = nullptr;
        for (const auto &e : extraTables())
            if (c.table == e.name) t = &e;
        ASSERT_TRUE(t && t->statements) << c.table;
        ASSERT_FALSE(c.rows.empty()) << "a statement table is never created empty";
        ASSERT_EQ(createFilledTable(data_, t->definition, c), 0) << c.table;
    }
    ASSERT_EQ(openLibrary(dir_.path(), 1, false), 0);
    ASSERT_NE(loaded(), nullptr);
    EXPECT_EQ(loaded()->questions.Count, 2);
    EXPECT_EQ(loaded()->statements.Count, 6);
    EXPECT_EQ(loaded()->rules.Count, 5);
    EXPECT_EQ(statementText(loaded(), "S1"), "CAUTION: FOR MANUFACTURING USE ONLY (table)");
    std::string def, other;
    // Answer A5 with question Q2 picks S5 as the default and S0 as the other; A6 without a
    // question picks S1, whose changed text shows the table was read.
    ASSERT_TRUE(chooseStatements(loaded(), "A5", "Q2", &def, &other));
    EXPECT_EQ(def,
              "CAUTION: FOR FURTHER MANUFACTURING USE AS A COMPONENT OF A MEDICAL DEVICE FOR WHICH THERE ARE NO "
              "ALTERNATIVE SOURCES");  // S5
    EXPECT_EQ(other,
              "Not for Use in Products Subject to License Under Section 351 of the Public Health Service Act");  // S0
    ASSERT_TRUE(chooseStatements(loaded(), "A6", "", &def, &other));
    EXPECT_EQ(def, "CAUTION: FOR MANUFACTURING USE ONLY (table)");
}

// A table whose rows cannot all be added is dropped again, and the library
// keeps its built-in statements instead of a table holding part of them.
TEST_F(StatementTablesOpen, ATableThatCannotBeFilledIsNotLeftBehind) {
    StatementTables twice = defaultStatementTables();
    // The repeated S1 makes the SnTable fill fail part way, after its first rows are in.
    twice.statements.Rec[2].Code = "S1";  // the unique key refuses the second "S1"
    twice.statements.Rec[1].Text = "first S1";
    TableContent sn = statementTableContents(twice)[1];
    ASSERT_EQ(sn.table, "SnTable");
    EXPECT_NE(createFilledTable(data_, kSnTableDefinition, sn), 0);
    std::string text;
    // Code 221 here stands for no SnTable: the failed fill left nothing behind.
    EXPECT_EQ(tableDefinition(data_, "SnTable", &text), 221) << "no table left";
    ASSERT_EQ(openLibrary(dir_.path(), 1, false), 0);
    // With no SnTable present, the built-in S1 text and six statements are loaded.
    EXPECT_EQ(statementText(loaded(), "S1"), "CAUTION: FOR MANUFACTURING USE ONLY");
    EXPECT_EQ(loaded()->statements.Count, 6);
}

}  // namespace
}  // namespace cv
