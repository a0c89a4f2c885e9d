// Index files byte for byte: entries, duplicate keys, splits, new roots,
// separator keys, freed blocks.
#include "library/storage/index_file.h"

#include <gtest/gtest.h>

#include "library/storage/check.h"
#include "library/storage/table.h"
#include "library/storage/tests/engine_test_util.h"

namespace cv {
namespace {

using test::fileBytes;
using test::le32;
using test::text;

// Block b starts 88 bytes into the file plus 8192 bytes for each earlier block, so block 1 is at
// 88 and block 3 at 88 + 2 × 8192 = 16472. Blocks are numbered from 1, and 0 in a header field
// means no block, as the emptied index and the root's parent show.
size_t blockAt(int b) { return 88 + 8192 * static_cast<size_t>(b - 1); }

// The five little-endian 32-bit fields at the start of each block; the block's entries begin right
// after them, at offset 20.
struct Blk {
    int32_t level, parent, prev, next, count;
};
// Reads the five header fields of block b from the bytes of a whole index file.
Blk blockHeader(const std::vector<uint8_t> &f, int b) {
    size_t o = blockAt(b);
    return {le32(f, o), le32(f, o + 4), le32(f, o + 8), le32(f, o + 12), le32(f, o + 16)};
}

// Row 1 holds AC, row 2 AB and row 3 B, so the unique index on K keeps all three in one level-0
// block that is also the root. The pointer stored with each key is that key's row number.
TEST(IndexFile, EntriesOfAUniqueAndADuplicatesIndex) {
    test::TempDir dir;
    ASSERT_EQ(PliSAM_TableCreate(dir.path, "D: K,C,5, V,B,0; KI: K; DI:[DUPS] V;"), PL_NOERROR);
    int h = PliSAM_TableOpen(dir.path, "D");
    ASSERT_EQ(test::addRow(h, {{"K", "AC"}, {"V", "xy"}}), PL_NOERROR);
    ASSERT_EQ(test::addRow(h, {{"K", "AB"}, {"V", "xy"}}), PL_NOERROR);
    ASSERT_EQ(test::addRow(h, {{"K", "B"}, {"V", "a"}}), PL_NOERROR);
    PliSAM_TableClose(h);

    auto i0 = fileBytes(dir.path + "D.i00");
    EXPECT_EQ(le32(i0, 4), 1);   // first level-0 block
    EXPECT_EQ(le32(i0, 8), 1);   // last
    EXPECT_EQ(le32(i0, 12), 1);  // root
    EXPECT_EQ(le32(i0, 16), 2);  // next free block
    Blk b = blockHeader(i0, 1);
    EXPECT_EQ(b.level, 0);
    EXPECT_EQ(b.count, 3);
    // Entries of 4 + 5 bytes: pointer, then the key; "AB" pads with blanks
    // and sorts before "AC".
    size_t e = blockAt(1) + 20;
    EXPECT_EQ(le32(i0, e), 2);
    EXPECT_EQ(text(i0, e + 4, 5), "AB   ");
    EXPECT_EQ(le32(i0, e + 9), 1);
    EXPECT_EQ(text(i0, e + 13, 5), "AC   ");
    EXPECT_EQ(le32(i0, e + 18), 3);
    EXPECT_EQ(text(i0, e + 22, 5), "B    ");

    // Duplicates: a B column of width 4 holding "xy" (then zero bytes) is
    // right-aligned in blanks; the row number follows, high byte first.
    auto i1 = fileBytes(dir.path + "D.i01");
    EXPECT_EQ(le32(i1, 0), 1);
    e = blockAt(1) + 20;
    // Each duplicates entry is a 4-byte pointer and an 8-byte key: the 4 bytes of V, then the row.
    // The two "xy" rows therefore stay apart and sort by row, and "   a" comes first because a
    // blank sorts below "x".
    EXPECT_EQ(le32(i1, e), 3);
    EXPECT_EQ(text(i1, e + 4, 8), std::string("   a\0\0\0\3", 8));
    EXPECT_EQ(le32(i1, e + 12), 1);
    EXPECT_EQ(text(i1, e + 16, 8), std::string("  xy\0\0\0\1", 8));
    EXPECT_EQ(le32(i1, e + 24), 2);
    EXPECT_EQ(text(i1, e + 28, 8), std::string("  xy\0\0\0\2", 8));
}

// walk lists the keys of the N index in index order, so this checks that a negative value sorts
// ahead of zero and of positive values.
TEST(IndexFile, IntegerKeysSortBySignCharacter) {
    test::TempDir dir;
    ASSERT_EQ(PliSAM_TableCreate(dir.path, "N: N,I,0; NI: N;"), PL_NOERROR);
    int h = PliSAM_TableOpen(dir.path, "N");
    for (const char *v : {"0", "-5", "7"}) ASSERT_EQ(test::addRow(h, {{"N", v}}), PL_NOERROR);
    EXPECT_EQ(test::walk(h, "N"), (std::vector<std::string>{"-5", "0", "7"}));
    PliSAM_TableClose(h);
}

// Keys of 2000 bytes: four entries fill a block.
class WideIndex : public ::testing::Test {
protected:
    // Each test gets a fresh table in its own TempDir; ASSERT_GT stops the test before use if the
    // handle is zero or less.
    void SetUp() override {
        ASSERT_EQ(PliSAM_TableCreate(dir.path, "W: K,C,2000; KI: K;"), PL_NOERROR);
        h = PliSAM_TableOpen(dir.path, "W");
        ASSERT_GT(h, 0);
    }
    // The table is closed before checkTable reads its files. checkTable then checks the whole tree
    // after every test, so a tree left unsound by any step fails even when the test's own checks
    // passed.
    void TearDown() override {
        PliSAM_TableClose(h);
        auto res = checkTable(dir.path, "W");
        EXPECT_TRUE(res.ok()) << res.text();
    }
    void add(const std::string &k) { ASSERT_EQ(test::addRow(h, {{"K", k}}), PL_NOERROR) << k; }
    // findRow returns 0 only on an exact hit. The row is then read with a lock before it is
    // deleted.
    void del(const std::string &k) {
        ASSERT_EQ(test::findRow(h, {{"K", k}}), 0) << k;
        ASSERT_EQ(PliSAM_RowReadWithLock(h), PL_NOERROR);
        ASSERT_EQ(PliSAM_RowDelete(h), PL_NOERROR);
    }
    // Returns a fresh copy of the index file's bytes; call it again after each change, because an
    // earlier copy does not follow the file.
    std::vector<uint8_t> index() { return fileBytes(dir.path + "W.i00"); }
    test::TempDir dir;
    int h = 0;
};

// An entry is 4 + 2000 = 2004 bytes. After the 20-byte header, four entries take 8036 of a block's
// 8192 bytes and a fifth would need 10040, so adding "g" splits block 1.
TEST_F(WideIndex, FullRootSplitsUnderANewRoot) {
    for (const char *k : {"b", "d", "f", "h"}) add(k);
    auto f = index();
    EXPECT_EQ(blockHeader(f, 1).count, 4);
    add("g");
    f = index();
    EXPECT_EQ(le32(f, 4), 1);   // first level-0 block unchanged
    EXPECT_EQ(le32(f, 8), 2);   // the new block is the last
    EXPECT_EQ(le32(f, 12), 3);  // new root
    // The split keeps b and d in block 1 and moves f, g and h to the new block 2. Both blocks are
    // linked side by side and hang under the new level-1 root, block 3.
    Blk a = blockHeader(f, 1), b = blockHeader(f, 2), r = blockHeader(f, 3);
    EXPECT_EQ(a.count, 2);
    EXPECT_EQ(b.count, 3);
    EXPECT_EQ(a.next, 2);
    EXPECT_EQ(b.prev, 1);
    EXPECT_EQ(a.parent, 3);
    EXPECT_EQ(b.parent, 3);
    EXPECT_EQ(r.level, 1);
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.parent, 0);
    // Each root entry pairs a child block with that child's lowest key: block 1 with "b" and block
    // 2 with "f", the second entry 2004 bytes after the first.
    size_t e = blockAt(3) + 20;
    EXPECT_EQ(le32(f, e), 1);
    EXPECT_EQ(f[e + 4], 'b');
    EXPECT_EQ(le32(f, e + 2004), 2);
    EXPECT_EQ(f[e + 2008], 'f');
    EXPECT_EQ(test::walk(h, "K"), (std::vector<std::string>{"b", "d", "f", "g", "h"}));
}

// Five keys force a split, so a root sits above level 0. "a" goes below the root's first key, and
// the root's first entry must then carry "a" rather than "b".
TEST_F(WideIndex, KeyBelowEveryKeyBecomesTheRootsFirstKey) {
    for (const char *k : {"b", "d", "f", "h", "j"}) add(k);
    add("a");
    auto f = index();
    int32_t root = le32(f, 12);
    EXPECT_EQ(f[blockAt(root) + 20 + 4], 'a');
}

// After the delete, the first-block and root fields return to 0 and the freed block 1 heads the
// free-block chain at offset 20. The next add takes block 1 back from that chain, and the
// next-free value stays 2.
TEST_F(WideIndex, DeletingTheOnlyEntryEmptiesTheIndexAndFreesTheBlock) {
    add("x");
    del("x");
    auto f = index();
    EXPECT_EQ(le32(f, 4), 0);
    EXPECT_EQ(le32(f, 12), 0);
    EXPECT_EQ(le32(f, 20), 1);  // free-block chain head
    EXPECT_EQ(PliSAM_FindFirst(h), PL_ERROR);
    add("y");
    f = index();
    EXPECT_EQ(le32(f, 12), 1);  // reused
    EXPECT_EQ(le32(f, 20), 0);
    EXPECT_EQ(le32(f, 16), 2);
}

TEST_F(WideIndex, DeepTreeGrowsAndShrinks) {
    // Enough keys for three levels; then all deleted in a scattered order.
    std::vector<std::string> keys;
    // 37 and 60 share no factor, so (i * 37) % 60 visits each of 0..59 once. That gives 60
    // distinct keys k1000..k1059 in the order k1000, k1037, k1014 and so on.
    for (int i = 0; i < 60; ++i) keys.push_back("k" + std::to_string(1000 + (i * 37) % 60));
    for (auto &k : keys) add(k);
    auto f = index();
    // Every block, root entries included, holds at most four entries. 60 keys need at least 15
    // level-0 blocks and so at least 4 level-1 blocks, which puts the root at level 2 or higher.
    EXPECT_GE(blockHeader(f, le32(f, 12)).level, 2);
    auto res = checkTable(dir.path, "W");
    ASSERT_TRUE(res.ok()) << res.text();
    // Deleting every other key first leaves half-empty blocks all over the tree for checkTable to
    // judge; the second pass must then empty the index down to a root of 0.
    for (size_t i = 0; i < keys.size(); i += 2) del(keys[i]);
    res = checkTable(dir.path, "W");
    ASSERT_TRUE(res.ok()) << res.text();
    for (size_t i = 1; i < keys.size(); i += 2) del(keys[i]);
    f = index();
    EXPECT_EQ(le32(f, 12), 0);
    EXPECT_EQ(PliSAM_FindFirst(h), PL_ERROR);
}

// Grp is b, a, b, c, b on rows 1 to 5. The duplicates index keeps the rows of one value in row
// order, so a search from "b" meets rows 1, 3 and 5, then row 4's "c".
TEST(IndexFile, DuplicatesAreFoundInRowOrder) {
    test::TempDir dir;
    ASSERT_EQ(PliSAM_TableCreate(dir.path, "P: Id,C,2, Grp,C,4; IdI: Id; GrpI:[DUPS] Grp;"), PL_NOERROR);
    int h = PliSAM_TableOpen(dir.path, "P");
    const char *rows[][2] = {{"1", "b"}, {"2", "a"}, {"3", "b"}, {"4", "c"}, {"5", "b"}};
    for (auto &r : rows) ASSERT_EQ(test::addRow(h, {{"Id", r[0]}, {"Grp", r[1]}}), PL_NOERROR);
    ASSERT_EQ(PliSAM_UseIndex(h, "GrpI"), PL_NOERROR);
    PliSAM_NewRow(h);
    PliSAM_SetColumn(h, "Grp", "b");
    // FindGtrEqu gives 0 on an exact match. FindNext gives 1 while it moves on to another entry,
    // and the loop also stops at the first row whose Grp differs.
    ASSERT_EQ(PliSAM_FindGtrEqu(h), 0);
    std::vector<std::string> ids;
    do {
        ASSERT_EQ(PliSAM_RowRead(h), PL_NOERROR);
        if (PliSAM_GetColumn(h, "Grp") != "b") break;
        ids.push_back(PliSAM_GetColumn(h, "Id"));
    } while (PliSAM_FindNext(h) == 1);
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "3", "5"}));
    // A value between keys: the search stops on the next greater key.
    PliSAM_NewRow(h);
    PliSAM_SetColumn(h, "Grp", "bb");
    // FindEqual gives 1, not 0, when it lands on a greater key. For "z" no key is greater, so the
    // search fails and EOF reports 1.
    EXPECT_EQ(PliSAM_FindEqual(h), 1);
    ASSERT_EQ(PliSAM_RowRead(h), PL_NOERROR);
    EXPECT_EQ(PliSAM_GetColumn(h, "Grp"), "c");
    PliSAM_NewRow(h);
    PliSAM_SetColumn(h, "Grp", "z");
    EXPECT_EQ(PliSAM_FindGtrEqu(h), PL_ERROR);
    EXPECT_EQ(PliSAM_EOF(h), 1);
    PliSAM_TableClose(h);
}

TEST(IndexFile, RebuildGivesTheSameOrderAndASoundTree) {
    test::TempDir dir;
    ASSERT_EQ(PliSAM_TableCreate(dir.path, "R: K,C,700, G,C,3; KI: K; GI:[DUPS] G;"), PL_NOERROR);
    int h = PliSAM_TableOpen(dir.path, "R");
    // 7919 % 1000 is 919, which shares no factor with 1000, so the 200 keys are distinct. Entries
    // of 704 bytes fit eleven to a block ((8192 − 20) / 704), so these rows need more than one
    // level.
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(test::addRow(h, {{"K", std::to_string((i * 7919) % 1000)}, {"G", std::to_string(i % 7)}}), PL_NOERROR);
    auto before = test::walk(h, "K");
    PliSAM_TableClose(h);
    // rebuildTable works on the closed table's files; the table is reopened afterwards so that
    // walk reads the rebuilt index.
    ASSERT_EQ(rebuildTable(dir.path, "R"), PL_NOERROR);
    auto res = checkTable(dir.path, "R");
    ASSERT_TRUE(res.ok()) << res.text();
    h = PliSAM_TableOpen(dir.path, "R");
    EXPECT_EQ(test::walk(h, "K"), before);
    // And it keeps working after the rebuild.
    ASSERT_EQ(test::addRow(h, {{"K", "zz"}, {"G", "1"}}), PL_NOERROR);
    PliSAM_TableClose(h);
    res = checkTable(dir.path, "R");
    EXPECT_TRUE(res.ok()) << res.text();
}

}  // namespace
}  // namespace cv
