/*
 * Tests the table-definition parser: the word splitter, the name, type and integer validators, and
 * parseDefinition on the built-in Facility text, on each type's stored width, on refused
 * definitions and on its limits. A definition is a table name, a colon, an optional bracketed
 * flag, then name,type,width columns ending at a semicolon, then one or more indexes, each a name,
 * a colon, an optional [DUPS] and its columns.
 */
#include "library/storage/definition.h"

#include <gtest/gtest.h>

namespace cv {
namespace {

// Collects each word PL_GetToken gives, moving pos on; the first empty word ends the loop, so
// nothing after it is looked at.
std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    size_t pos = 0;
    for (std::string w = PL_GetToken(text, pos); !w.empty(); w = PL_GetToken(text, pos)) out.push_back(w);
    return out;
}

TEST(DefinitionWords, PunctuationSeparatorsAndBrackets) {
    // CR, LF and the end of the text give no words, while colon and comma come back as words of
    // their own.
    EXPECT_EQ(words("ProcMsg:\r\nItem_No,C,2,\r\n"),
              (std::vector<std::string>{"ProcMsg", ":", "Item_No", ",", "C", ",", "2", ","}));
    EXPECT_EQ(words("Idx:[DUPS]Name;"), (std::vector<std::string>{"Idx", ":", "[DUPS]", "Name", ";"}));
    // Hyphen, dot and tab only separate words, so a leading minus is dropped: the C,-5 column
    // below is read with width 5.
    EXPECT_EQ(words("a-5.b\tc"), (std::vector<std::string>{"a", "5", "b", "c"}));
    // The view holds seven bytes, but the NUL ends the words after B.
    EXPECT_EQ(words(std::string_view("A,B\0C,D", 7)), (std::vector<std::string>{"A", ",", "B"}));
}

TEST(DefinitionWords, Validators) {
    EXPECT_TRUE(PL_ValidName("_a1"));
    EXPECT_FALSE(PL_ValidName("1a"));
    EXPECT_TRUE(PL_ValidName(std::string(32, 'x')));
    EXPECT_FALSE(PL_ValidName(std::string(33, 'x')));
    EXPECT_TRUE(PL_ValidType("c"));
    EXPECT_FALSE(PL_ValidType("X"));
    // Both strings have ten characters: nine digits after a sign pass, ten digits fail.
    EXPECT_TRUE(PL_ValidInteger("-123456789"));
    EXPECT_FALSE(PL_ValidInteger("1234567890"));
}

const char *kFacility =
    "Facility:\r\nCollFacWrldCode,C,5,\r\nPrimaryFacilityName,C,100,\r\nPrimaryCityStateZip,C,36,\r\n"
    "LicHldrName,C,100,\r\nLicHldrCityStateZip,C,36,\r\nRegistrationNo,C,10,\r\nLicenseNo,C,8;\r\n"
    "WrldCodeIndex: CollFacWrldCode;\r\nFacilityNameIndex: [DUPS] PrimaryFacilityName;\r\n";

TEST(DefinitionParse, BuiltInFacility) {
    TableDef d;
    ASSERT_TRUE(parseDefinition(kFacility, &d));
    EXPECT_EQ(d.name, "Facility");
    EXPECT_FALSE(d.journal);
    ASSERT_EQ(d.columns.size(), 7u);
    // The seven widths add up to the row: 5+100+36+100+36+10+8 = 295.
    EXPECT_EQ(d.rowSize(), 295);
    ASSERT_EQ(d.indexes.size(), 2u);
    EXPECT_FALSE(d.indexes[0].dups);
    EXPECT_TRUE(d.indexes[1].dups);
    // PrimaryFacilityName is 100 wide, and the DUPS index adds 4 bytes, giving 104.
    EXPECT_EQ(d.keyLength(1), 104);
}

struct WidthCase {
    const char *column;
    char type;
    int width;
};

TEST(DefinitionParse, StoredWidths) {
    // I, L and R store 11, 1 and 24 whatever width is written, B stores the written width plus 4
    // (0 gives 4, 7 gives 11), and the type word Char is stored as C.
    const WidthCase cases[] = {
        {"Justify,I,0", 'I', 11}, {"F,L,99", 'L', 1}, {"F,R,5", 'R', 24}, {"F,B,0", 'B', 4},
        {"F,C,-5", 'C', 5},       {"F,B,7", 'B', 11}, {"F,Char,3", 'C', 3},
    };
    for (auto &c : cases) {
        TableDef d;
        // K is column 0, so the column under test is column 1; [journal] after the colon sets the
        // journal flag.
        std::string text = std::string("T:[journal] K,C,1,") + c.column + "; X: K;";
        ASSERT_TRUE(parseDefinition(text, &d)) << c.column;
        EXPECT_TRUE(d.journal);
        EXPECT_EQ(d.columns[1].type, c.type) << c.column;
        EXPECT_EQ(d.columns[1].width, c.width) << c.column;
    }
}

TEST(DefinitionParse, RefusedDefinitions) {
    const std::string n33(33, 'n');
    const char *bad[] = {
        "T: A,C,5;",                      // no index
        "T: A,C,5",                       // ends inside a column
        "T: A,C,5; I: A",                 // ends inside an index
        "T: A,C,5; I: A; J",              // trailing word starts an unfinished index
        "T: A,C; I: A;",                  // width missing
        "T: A,C,0; I: A;",                // C of width 0
        "T: A,c,5; I: A;",                // lower-case type letter
        "T: A,X,5; I: A;",                // unknown type
        "T A,C,5; I: A;",                 // no colon after the table name
        "T: A,C,5; I: ;",                 // index without columns
        "T: A,C,5; I: B;",                // index on a column that does not exist
        "T: A,C,5, A,C,3; I: A;",         // the same column twice
        "T: A,C,5; I: A; I: A;",          // the same index twice
        "T: A,C,70000; I: A;",            // row over 65535 bytes
        "T: A,C,2042; I: A;",             // key over 2041 bytes
        "T: A,C,2038; I:[DUPS] A;",       // with the row number too
    };
    for (const char *t : bad) {
        TableDef d;
        EXPECT_FALSE(parseDefinition(t, &d)) << t;
    }
    TableDef d;
    // A 33-character word is refused as a column name here and as an index name on the next line;
    // the line after refuses a trailing word of 300 characters.
    EXPECT_FALSE(parseDefinition("T: " + n33 + ",C,5; I: " + n33 + ";", &d));
    EXPECT_FALSE(parseDefinition("T: A,C,5; " + n33 + ": A;", &d));
    EXPECT_FALSE(parseDefinition("T: A,C,5; I: A; " + std::string(300, 'w'), &d));
}

TEST(DefinitionParse, Limits) {
    auto columns = [](int n) {
        std::string t = "T:";
        for (int i = 0; i < n; ++i) t += " C" + std::to_string(i) + ",C,1" + (i + 1 < n ? "," : ";");
        return t;
    };
    TableDef d;
    EXPECT_TRUE(parseDefinition(columns(256) + " I: C0;", &d));
    EXPECT_FALSE(parseDefinition(columns(257) + " I: C0;", &d));
    std::string idx;
    for (int i = 0; i < 9; ++i) idx += " I" + std::to_string(i) + ": C" + std::to_string(i) + ";";
    // Nine indexes are refused, and so is one index over nine columns; eight one-wide columns in a
    // unique index make an 8-byte key.
    EXPECT_FALSE(parseDefinition(columns(10) + idx, &d));
    EXPECT_FALSE(parseDefinition(columns(10) + " I: C0,C1,C2,C3,C4,C5,C6,C7,C8;", &d));
    EXPECT_TRUE(parseDefinition(columns(10) + " I: C0,C1,C2,C3,C4,C5,C6,C7;", &d));
    EXPECT_EQ(d.keyLength(0), 8);
}

}  // namespace
}  // namespace cv
