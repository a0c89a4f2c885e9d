// Table and row exports, and the built-in tables that opening creates.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "library/interface/public/CorvantaLIB.h"
#include "testsupport/open_library_fixture.h"
#include "library/storage/builtin_tables.h"
#include "library/storage/check.h"
#include "library/storage/global_state.h"
#include "library/storage/table.h"

namespace {

namespace fs = std::filesystem;

// The library is closed first, so every table and row export below meets the closed state and
// answers 99, whatever table, columns or values it is given.
TEST(TableExports, GatedBeforeOpen) {
    ASSERT_EQ(CVClose(), 0);
    // The names and values buffers are writable because the find exports write the found row's
    // texts back into them.
    char names[4097] = "\"A\"", values[4097] = "\"x\"", buf[4097];
    int32_t count = 1;
    const char *n[] = {"A"}, *v[] = {"x"};
    EXPECT_EQ(CVTableCreate("T", "T:|A,C,1;|K: A;"), 99);
    EXPECT_EQ(CVTableDefinition("T", buf), 99);
    EXPECT_EQ(CVTableDrop("T"), 99);
    EXPECT_EQ(CVRowAdd("T", n, v, 1), 99);
    EXPECT_EQ(CVRowChange("T", n, v, 1), 99);
    EXPECT_EQ(CVRowDelete("T", n, v, 1), 99);
    EXPECT_EQ(CVRowFindEQ("T", names, values, &count), 99);
    EXPECT_EQ(CVRowFindGE("T", names, values, &count), 99);
    EXPECT_EQ(CVRowReadNext("T", names, values, &count), 99);
    // These two work at any time.
    EXPECT_STREQ(CVGetColumnValue("A", "\"A\"", "\"x\""), "x");
}

// Both exports work on quoted, comma-separated texts: a names text and a values text whose pairs
// line up by position.
TEST(RowTexts, ColumnValueAndNameValue) {
    const char *names = "\"ProdLife\",\"ProdLifeUnit\",\"MfrCaution\"";
    const char *values = "\"5\",\"D\",\"07\"";
    EXPECT_STREQ(CVGetColumnValue("MfrCaution", names, values), "07");
    EXPECT_STREQ(CVGetColumnValue("ProdLifeUnit", names, values), "D");
    EXPECT_STREQ(CVGetColumnValue("Nothing", names, values), "");
    // A values text without quotes yields an empty value even when the name matches.
    EXPECT_STREQ(CVGetColumnValue("A", "\"A\"", "x"), "");
    char name[33], value[64];
    // Positions count from 1, so position 2 gives the second pair; the comma inside the first
    // quoted value does not split it into two.
    EXPECT_EQ(CVGetColumnNameValue(2, "\"A\",\"B\"", "\"x, y\",\"z\"", name, value, 63), 1);
    EXPECT_STREQ(name, "B");
    EXPECT_STREQ(value, "z");
    // Spaces at the ends of a quoted value are dropped, while the inner comma and space stay.
    EXPECT_EQ(CVGetColumnNameValue(1, "\"A\",\"B\"", "\" x, y \",\"z\"", name, value, 63), 1);
    EXPECT_STREQ(value, "x, y");
    // Positions 3 and 0 lie outside the two pairs, answer 0, and fill nothing that is checked.
    EXPECT_EQ(CVGetColumnNameValue(3, "\"A\",\"B\"", "\"x\",\"z\"", name, value, 63), 0);
    EXPECT_EQ(CVGetColumnNameValue(0, "\"A\",\"B\"", "\"x\",\"z\"", name, value, 63), 0);
    EXPECT_EQ(CVGetColumnNameValue(1, "\"A\"", "\"x\"", name, value, 63), 0);  // names of 3 characters
}

// The fixture gives each test an opened library in dir_, whose tables live in its Data folder,
// reached with a trailing slash.
class Tables : public OpenLibraryTest {
protected:
    std::string data() { return (dir_ / "Data").string() + "/"; }
    uint16_t add(const char *table, std::vector<const char *> n, std::vector<const char *> v) {
        return CVRowAdd(table, n.data(), v.data(), static_cast<int32_t>(n.size()));
    }
    // The find exports overwrite names_ and values_ with the found row's full names and values
    // texts and set count_ to its column count, which the tests then read.
    uint16_t find(uint16_t (*fn)(const char *, char *, char *, int32_t *), const char *table, const std::string &n,
                  const std::string &v, int32_t count = 1) {
        std::strcpy(names_, n.c_str());
        std::strcpy(values_, v.c_str());
        count_ = count;
        return fn(table, names_, values_, &count_);
    }
    char names_[4097], values_[4097];
    int32_t count_ = 0;
};

TEST_F(Tables, BuiltInTablesExistAndAreSound) {
    // A built-in table with an empty folder lives directly in Data; every one must exist as a .tbl
    // file and pass the checker.
    for (auto &t : cv::builtInTables()) {
        std::string folder = data() + (t.folder.empty() ? "" : t.folder + "/");
        EXPECT_TRUE(fs::exists(folder + t.name + ".tbl")) << t.name;
        auto res = cv::checkTable(folder, t.name);
        EXPECT_TRUE(res.ok()) << t.name << res.text();
    }
    // The first two bytes of a .tbl file, low byte first, hold its row size; the current and Old
    // copies of the code tables are expected to differ.
    auto rowSize = [&](const std::string &p) {
        std::ifstream f(p, std::ios::binary);
        unsigned char b[4];
        f.read(reinterpret_cast<char *>(b), 4);
        return b[0] | b[1] << 8;
    };
    EXPECT_EQ(rowSize(data() + "AltPCode.tbl"), 1773);
    EXPECT_EQ(rowSize(data() + "Old/AltPCode.tbl"), 1672);
    EXPECT_EQ(rowSize(data() + "Old/PCode.tbl"), 1672);
    char buf[4097];
    ASSERT_EQ(CVTableDefinition("ProcMsg", buf), 0);
    EXPECT_STREQ(buf, "ProcMsg:|Item_No,C,2,|Processing_Message,C,40;|ProcKey: Item_No;");
    // The lookup ignores letter case, so "facility" finds the built-in table, whose index line
    // marks duplicates.
    ASSERT_EQ(CVTableDefinition("facility", buf), 0);  // any letter case
    EXPECT_NE(std::strstr(buf, "|FacilityNameIndex: [DUPS] PrimaryFacilityName;"), nullptr);
    EXPECT_EQ(CVTableDefinition("Missing", buf), 221);
    // An existing built-in table is left as it is.
    ASSERT_EQ(add("ProcMsg", {"Item_No", "Processing_Message"}, {"01", "Hello"}), 0);
    // Reopening runs the creation of the built-in tables again; finding the row afterwards shows
    // ProcMsg was kept rather than made empty.
    CVClose();
    ASSERT_EQ(CVOpen(dir_.c_str(), 0, 0), 0);
    EXPECT_EQ(find(CVRowFindEQ, "ProcMsg", "\"Item_No\"", "\"01\""), 0);
}

TEST_F(Tables, CreateDefinitionDrop) {
    EXPECT_EQ(CVTableCreate("ProcMsg", "ProcMsg:|A,C,1;|K: A;"), 220);
    // An empty definition answers 0 yet creates no table file; the real definition that follows
    // then succeeds.
    EXPECT_EQ(CVTableCreate("Fresh", ""), 0);
    EXPECT_FALSE(fs::exists(data() + "Fresh.tbl"));
    EXPECT_EQ(CVTableCreate("Fresh", "Fresh:|Code,C,4,|Val,I,0;|CodeIdx: Code;"), 0);
    EXPECT_TRUE(fs::exists(data() + "Fresh.tbl"));
    char buf[4097];
    ASSERT_EQ(CVTableDefinition("Fresh", buf), 0);
    EXPECT_STREQ(buf, "Fresh:|Code,C,4,|Val,I,0;|CodeIdx: Code;");
    // A lower-case type letter is refused with 164 and leaves no definition file behind.
    EXPECT_EQ(CVTableCreate("Bad", "Bad:|Code,c,4;|CodeIdx: Code;"), 164);
    EXPECT_FALSE(fs::exists(data() + "Bad.def"));
    // The definition must name the table being created: otherwise the
    // existence test would have checked another table.
    EXPECT_EQ(CVTableCreate("Other", "ProcMsg:|A,C,1;|K: A;"), 167);
    // Names from outside stay plain names in the data folder.
    for (const char *bad : {"../Fresh", "Old/PCode", "", "a\\b", ".."}) {
        // Each of these names would reach outside the data folder or is empty, and each export
        // refuses it with its own code: 167, 221, 222 and 171.
        EXPECT_EQ(CVTableCreate(bad, "X:|A,C,1;|K: A;"), 167) << bad;
        EXPECT_EQ(CVTableDefinition(bad, buf), 221) << bad;
        EXPECT_EQ(CVTableDrop(bad), 222) << bad;
        EXPECT_EQ(add(bad, {"A"}, {"x"}), 171) << bad;
    }
    ASSERT_EQ(add("Fresh", {"Code", "Val"}, {"a", "1"}), 0);
    // The .dte file appears once a row has been added, so the drop below must remove it too.
    EXPECT_TRUE(fs::exists(data() + "Fresh.dte"));
    EXPECT_EQ(CVTableDrop("Fresh"), 0);
    for (const char *ext : {".tbl", ".def", ".i00", ".dte", ".chg"}) EXPECT_FALSE(fs::exists(data() + "Fresh" + ext)) << ext;
    // Dropping a table that no longer exists still answers 0, unlike the bad names above, which
    // answer 222.
    EXPECT_EQ(CVTableDrop("Fresh"), 0);
}

TEST_F(Tables, RowsThroughTheExports) {
    ASSERT_EQ(add("ProcMsg", {"Item_No", "Processing_Message"}, {"01", "First"}), 0);
    ASSERT_EQ(add("ProcMsg", {"Item_No", "Processing_Message"}, {"03", "Third"}), 0);
    // 180 is a second row with an existing unique key, 172 a column the table lacks, and 171 a
    // table that does not exist.
    EXPECT_EQ(add("ProcMsg", {"Item_No", "Processing_Message"}, {"01", "Again"}), 180);
    EXPECT_EQ(add("ProcMsg", {"Nope"}, {"01"}), 172);
    EXPECT_EQ(add("Missing", {"Item_No"}, {"01"}), 171);

    ASSERT_EQ(find(CVRowFindEQ, "ProcMsg", "\"Item_No\"", "\"01\""), 0);
    EXPECT_STREQ(names_, "\"Item_No\",\"Processing_Message\"");
    EXPECT_STREQ(values_, "\"01\",\"First\"");
    // count_ went in as 1 and comes back as the row's column count, 2.
    EXPECT_EQ(count_, 2);
    EXPECT_EQ(find(CVRowFindEQ, "ProcMsg", "\"Item_No\"", "\"02\""), 211);
    ASSERT_EQ(find(CVRowFindGE, "ProcMsg", "\"Item_No\"", "\"02\""), 0);
    EXPECT_STREQ(values_, "\"03\",\"Third\"");
    EXPECT_EQ(find(CVRowFindGE, "ProcMsg", "\"Item_No\"", "\"04\""), 211);
    // Read-next takes the key of the row just returned and steps to the next key, "03"; from the
    // last key it answers 211.
    ASSERT_EQ(find(CVRowReadNext, "ProcMsg", "\"Item_No\"", "\"01\""), 0);
    EXPECT_STREQ(values_, "\"03\",\"Third\"");
    EXPECT_EQ(find(CVRowReadNext, "ProcMsg", "\"Item_No\"", "\"03\""), 211);

    // A change writes exactly the given columns.
    const char *cn[] = {"Item_No"}, *cv1[] = {"01"};
    // Processing_Message is not passed, so the change writes it empty.
    ASSERT_EQ(CVRowChange("ProcMsg", cn, cv1, 1), 0);
    ASSERT_EQ(find(CVRowFindEQ, "ProcMsg", "\"Item_No\"", "\"01\""), 0);
    EXPECT_STREQ(values_, "\"01\",\"\"");
    const char *missing[] = {"09"};
    EXPECT_EQ(CVRowChange("ProcMsg", cn, missing, 1), 211);
    EXPECT_EQ(CVRowDelete("ProcMsg", cn, cv1, 1), 0);
    EXPECT_EQ(CVRowDelete("ProcMsg", cn, cv1, 1), 211);
    // After the change and the deletes, the table must still pass the checker.
    auto res = cv::checkTable(data(), "ProcMsg");
    EXPECT_TRUE(res.ok()) << res.text();
}

TEST_F(Tables, ChangeWhoseAddFailsKeepsTheOldRow) {
    ASSERT_EQ(CVTableCreate("Two", "Two:|Id,C,3,|Alt,C,3,|Txt,C,5;|IdIdx: Id;|AltIdx: Alt;"), 0);
    ASSERT_EQ(add("Two", {"Id", "Alt", "Txt"}, {"1", "a", "one"}), 0);
    ASSERT_EQ(add("Two", {"Id", "Alt", "Txt"}, {"2", "b", "two"}), 0);
    // Row 1's second key would collide with row 2.
    const char *n[] = {"Id", "Alt", "Txt"}, *v[] = {"1", "b", "new"};
    // The change fails with 180 on the second index, and the row must still hold all its old
    // values, with the indexes left consistent.
    EXPECT_EQ(CVRowChange("Two", n, v, 3), 180);
    ASSERT_EQ(find(CVRowFindEQ, "Two", "\"Id\"", "\"1\""), 0);
    EXPECT_STREQ(values_, "\"1\",\"a\",\"one\"");
    auto res = cv::checkTable(data(), "Two");
    EXPECT_TRUE(res.ok()) << res.text();
}

TEST_F(Tables, FirstIndexWithDuplicatesActsOnlyOnMatchingKeys) {
    ASSERT_EQ(CVTableCreate("Dup", "Dup:|Grp,C,2,|Txt,C,5;|GrpIdx:[DUPS] Grp;"), 0);
    ASSERT_EQ(add("Dup", {"Grp", "Txt"}, {"b", "x"}), 0);
    const char *n[] = {"Grp", "Txt"}, *v[] = {"a", "y"};
    // No row has the key "a": the search stops on "b", which stays.
    EXPECT_EQ(CVRowChange("Dup", n, v, 2), 211);
    EXPECT_EQ(CVRowDelete("Dup", n, v, 1), 211);
    EXPECT_EQ(find(CVRowFindEQ, "Dup", "\"Grp\"", "\"a\""), 211);
    ASSERT_EQ(find(CVRowFindEQ, "Dup", "\"Grp\"", "\"b\""), 0);
    EXPECT_STREQ(values_, "\"b\",\"x\"");
    const char *vb[] = {"b", "z"};
    // With a key that matches, the change goes through and rewrites Txt.
    ASSERT_EQ(CVRowChange("Dup", n, vb, 2), 0);
    ASSERT_EQ(find(CVRowFindEQ, "Dup", "\"Grp\"", "\"b\""), 0);
    EXPECT_STREQ(values_, "\"b\",\"z\"");
}

}  // namespace

namespace {

TEST_F(Tables, FindsTakeOneLetterKeyNamesAndReadNextStepsPastTheFirstRowAtOrAbove) {
    ASSERT_EQ(CVTableCreate("Walk", "Walk:|A,C,2,|Txt,C,4;|AIdx: A;"), 0);
    // Four rows with keys 01, 03, 05 and 07 give each search a gap and a following row.
    for (const char *k : {"01", "03", "05", "07"}) ASSERT_EQ(add("Walk", {"A", "Txt"}, {k, "t"}), 0);
    // A key column whose name has one letter is found by every search,
    // although the export that splits row texts keeps its rule that a names
    // text of three characters holds no pair.
    const struct {
        uint16_t (*fn)(const char *, char *, char *, int32_t *);
        const char *key, *row;
    } finds[] = {{CVRowFindEQ, "03", "\"03\",\"t\""},
                 {CVRowFindGE, "02", "\"03\",\"t\""},
                 {CVRowReadNext, "03", "\"05\",\"t\""}};
    for (const auto &f : finds) {
        ASSERT_EQ(find(f.fn, "Walk", "\"A\"", std::string("\"") + f.key + "\""), 0) << f.key;
        EXPECT_STREQ(values_, f.row) << f.key;
    }
    // The one-letter names text "\"A\"" is three characters long, so splitting it yields no pair
    // and answers 0.
    EXPECT_EQ(CVGetColumnNameValue(1, "\"A\"", "\"01\"", names_, values_, 10), 0);
    // Read-next from a key just deleted: the row after the first row whose
    // key is at or above it.
    const char *n[] = {"A"}, *v[] = {"03"};
    ASSERT_EQ(CVRowDelete("Walk", n, v, 1), 0);
    // Once "03" is gone, the first row at or above "03" is "05", so read-next answers "07"; the
    // full two-column texts with an empty Txt and a count of 2 are accepted as the key.
    std::string keyNames = "\"A\",\"Txt\"", keyValues = "\"03\",\"\"";
    ASSERT_EQ(find(CVRowReadNext, "Walk", keyNames, keyValues, 2), 0);
    EXPECT_STREQ(values_, "\"07\",\"t\"");
}

}  // namespace
