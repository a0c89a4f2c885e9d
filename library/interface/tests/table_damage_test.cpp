// Damaged copies of a table, seen through the exports: damage is answered
// as damage (never as a row, nor as "no such row" while adds go on), the
// checker flags it, and a rebuild mends what can be mended.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "library/interface/public/CorvantaLIB.h"
#include "library/storage/check.h"
#include "library/storage/engine_io.h"
#include "library/storage/engine_table_access.h"
#include "library/storage/index_file.h"
#include "library/storage/tests/engine_test_util.h"
#include "testsupport/open_library_fixture.h"

namespace {

constexpr uint16_t kNoRow = 211;
constexpr uint16_t kIndexDamaged = 186;    // index block header read error
constexpr uint16_t kTruncatedRow = 193;    // truncated row read
constexpr uint16_t kKeyNotMatched = 198;

class Damage : public OpenLibraryTest {
protected:
    std::string data() { return (dir_ / "Data").string() + "/"; }
    std::string file(const char *ext) { return data() + "Dmg" + ext; }

    // A table of rows "0000".."nnnn" (code) with a text each.
    void make(int rows) {
        ASSERT_EQ(CVTableCreate("Dmg", "Dmg:|Code,C,6,|Txt,C,10;|CodeIdx: Code;"), 0);
        cv::engine_io::setDurable(false);
        for (int i = 0; i < rows; ++i) ASSERT_EQ(add(code(i), "t" + std::to_string(i)), 0);
        cv::engine_io::setDurable(true);
        // The damage is done to files that no open table holds.
        cv::closeKeptTables();
    }
    static std::string code(int i) {
        char b[8];
        std::snprintf(b, sizeof b, "%04d", i);
        return b;
    }
    uint16_t add(const std::string &c, const std::string &t) {
        const char *n[] = {"Code", "Txt"}, *v[] = {c.c_str(), t.c_str()};
        return CVRowAdd("Dmg", n, v, 2);
    }
    uint16_t find(uint16_t (*fn)(const char *, char *, char *, int32_t *), const std::string &c) {
        std::snprintf(names_, sizeof names_, "\"Code\"");
        std::snprintf(values_, sizeof values_, "\"%s\"", c.c_str());
        int32_t count = 1;
        return fn("Dmg", names_, values_, &count);
    }
    // Walks with read-next from the start; the code that ended the walk.
    uint16_t walk(int *rows) {
        *rows = 0;
        uint16_t r = find(CVRowFindGE, "");
        for (int guard = 0; r == 0 && guard < 100000; ++guard) {
            ++*rows;
            r = find(CVRowReadNext, CVGetColumnValue("Code", names_, values_));
        }
        return r;
    }
    void patch(const std::string &path, off_t off, const void *bytes, size_t n) {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(off);
        f.write(static_cast<const char *>(bytes), static_cast<std::streamsize>(n));
    }
    int32_t read32(const std::string &path, off_t off) { return cv::test::le32(cv::test::fileBytes(path), static_cast<size_t>(off)); }
    void expectCheckFlagsAndRebuildMends(bool rowsLost) {
        auto before = cv::checkTable(data(), "Dmg");
        EXPECT_FALSE(before.ok()) << "the checker passed the damage";
        ASSERT_EQ(cv::rebuildTable(data(), "Dmg"), 0);
        auto after = cv::checkTable(data(), "Dmg");
        EXPECT_TRUE(after.ok()) << after.text();
        int rows = 0;
        EXPECT_EQ(walk(&rows), kNoRow);
        if (!rowsLost) {
            EXPECT_EQ(rows, after.liveRows);
        }
    }
    char names_[4097], values_[4097];
};

// Level-0 entry i of block b of the code index: its row number's offset.
off_t entryRow(int32_t block, int i) { return cv::blockOffset(block) + cv::INDEX_BLK_HDR_SIZE + i * (6 + 4); }

TEST_F(Damage, FindWhoseEntryNamesARowWithAnotherKey) {
    make(5);
    // The entries of "0001" and "0002" swap their rows.
    std::string idx = file(".i00");
    int32_t a = read32(idx, entryRow(1, 1)), b = read32(idx, entryRow(1, 2));
    patch(idx, entryRow(1, 1), &b, 4);
    patch(idx, entryRow(1, 2), &a, 4);
    EXPECT_EQ(find(CVRowFindEQ, "0001"), kKeyNotMatched);
    EXPECT_EQ(find(CVRowFindGE, "0002"), kKeyNotMatched);
    ASSERT_EQ(find(CVRowFindEQ, "0003"), 0);
    EXPECT_STREQ(CVGetColumnValue("Txt", names_, values_), "t3");
    const char *n[] = {"Code"}, *v[] = {"0001"};
    EXPECT_EQ(CVRowDelete("Dmg", n, v, 1), kKeyNotMatched);
    cv::closeKeptTables();
    expectCheckFlagsAndRebuildMends(false);
    ASSERT_EQ(find(CVRowFindEQ, "0001"), 0);
    EXPECT_STREQ(CVGetColumnValue("Txt", names_, values_), "t1");
}

TEST_F(Damage, ReadNextWhoseNextBlockTurnsBack) {
    // Enough rows for several level-0 blocks (817 entries fill one).
    make(2000);
    std::string idx = file(".i00");
    int32_t first = read32(idx, 4), last = read32(idx, 8);
    ASSERT_NE(first, last);
    for (int32_t target : {last, first}) {
        // The last level-0 block names itself, then the first, as next.
        patch(idx, cv::blockOffset(last) + 12, &target, 4);
        int rows = 0;
        EXPECT_EQ(walk(&rows), kIndexDamaged) << "next " << target;
        EXPECT_LE(rows, 2000);
        cv::closeKeptTables();
    }
    expectCheckFlagsAndRebuildMends(false);
}

TEST_F(Damage, IndexNamingRowsPastTheEndOfATruncatedFile) {
    make(10);
    // The last three rows go, the one before them is cut in the middle.
    off_t rowSize = 6 + 10 + 1;
    std::filesystem::resize_file(file(".tbl"), static_cast<uintmax_t>(10005 + rowSize * 6 + rowSize / 2));
    EXPECT_EQ(find(CVRowFindEQ, "0008"), kTruncatedRow);
    EXPECT_EQ(find(CVRowFindEQ, "0006"), kTruncatedRow);
    ASSERT_EQ(find(CVRowFindEQ, "0005"), 0);
    int rows = 0;
    EXPECT_EQ(walk(&rows), kTruncatedRow);
    EXPECT_EQ(rows, 6);
    // Adds do not write past the damage.
    auto sizeBefore = std::filesystem::file_size(file(".tbl"));
    EXPECT_EQ(add("0100", "new"), kTruncatedRow);
    EXPECT_EQ(std::filesystem::file_size(file(".tbl")), sizeBefore);
    cv::closeKeptTables();
    auto res = cv::checkTable(data(), "Dmg");
    EXPECT_FALSE(res.ok());
    EXPECT_NE(res.text().find("beyond the end of the file"), std::string::npos) << res.text();
    expectCheckFlagsAndRebuildMends(true);
}

TEST_F(Damage, RebuildDropsARowCutShortByTruncation) {
    make(4);
    off_t rowSize = 6 + 10 + 1;
    // Row 4 keeps its status byte and code, but not its text.
    std::filesystem::resize_file(file(".tbl"), static_cast<uintmax_t>(10005 + rowSize * 3 + 8));
    ASSERT_EQ(cv::rebuildTable(data(), "Dmg"), 0);
    auto res = cv::checkTable(data(), "Dmg");
    EXPECT_TRUE(res.ok()) << res.text();
    EXPECT_EQ(res.liveRows, 3);
    EXPECT_EQ(find(CVRowFindEQ, "0003"), kNoRow);
    int rows = 0;
    EXPECT_EQ(walk(&rows), kNoRow);
    EXPECT_EQ(rows, 3);
    // The row's place is whole again for the next add.
    ASSERT_EQ(add("0003", "again"), 0);
    ASSERT_EQ(find(CVRowFindEQ, "0003"), 0);
    EXPECT_STREQ(CVGetColumnValue("Txt", names_, values_), "again");
    cv::closeKeptTables();
    EXPECT_TRUE(cv::checkTable(data(), "Dmg").ok());
}

}  // namespace
