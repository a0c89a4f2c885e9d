// The data, definition, journal and index header files byte for byte.
#include "library/storage/data_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "library/storage/check.h"
#include "library/storage/table.h"
#include "library/storage/tests/engine_test_util.h"

namespace cv {
namespace {

using test::fileBytes;
using test::le32;
using test::text;

// Seven columns whose widths sum to 5+100+36+100+36+10+8 = 295, the row size the header must hold;
// the second index allows duplicates.
const std::string kFacility =
    "Facility:\r\nCollFacWrldCode,C,5,\r\nPrimaryFacilityName,C,100,\r\nPrimaryCityStateZip,C,36,\r\n"
    "LicHldrName,C,100,\r\nLicHldrCityStateZip,C,36,\r\nRegistrationNo,C,10,\r\nLicenseNo,C,8;\r\n"
    "WrldCodeIndex: CollFacWrldCode;\r\nFacilityNameIndex: [DUPS] PrimaryFacilityName;\r\n";

// True for any path stat can reach, file or folder.
bool exists(const std::string &p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

TEST(TableFiles, CreateWritesDefinitionDataAndIndexHeaders) {
    test::TempDir dir;
    ASSERT_EQ(PliSAM_TableCreate(dir.path, kFacility), PL_NOERROR);
    // The definition is kept byte for byte, CR LF included; a table without [Journal] gets no
    // journal, and only two index files exist.
    auto def = fileBytes(dir.path + "Facility.def");
    EXPECT_EQ(std::string(def.begin(), def.end()), kFacility);
    EXPECT_FALSE(exists(dir.path + "Facility.jnl"));
    EXPECT_FALSE(exists(dir.path + "Facility.i02"));

    // A fresh data file is only its 10005-byte header: row size at 0, journal flag at 4 ('F' here,
    // 'T' for a journalled table), index count at 5, 32-byte index name fields from 9, column
    // count at 265 and 38-byte column entries from 269.
    auto tbl = fileBytes(dir.path + "Facility.tbl");
    ASSERT_EQ(tbl.size(), 10005u);
    EXPECT_EQ(le32(tbl, 0), 295);
    EXPECT_EQ(tbl[4], 'F');
    EXPECT_EQ(le32(tbl, 5), 2);
    EXPECT_EQ(text(tbl, 9, 13), "WrldCodeIndex");
    EXPECT_EQ(tbl[9 + 13], 0);
    EXPECT_EQ(text(tbl, 41, 17), "FacilityNameIndex");
    EXPECT_EQ(le32(tbl, 265), 7);
    // Column 1: name, key flag, type, width.
    EXPECT_EQ(text(tbl, 269, 15), "CollFacWrldCode");
    EXPECT_EQ(tbl[269 + 32], 'T');
    EXPECT_EQ(tbl[269 + 33], 'C');
    EXPECT_EQ(le32(tbl, 269 + 34), 5);
    // Column 3 is named by no index.
    EXPECT_EQ(text(tbl, 269 + 2 * 38, 19), "PrimaryCityStateZip");
    EXPECT_EQ(tbl[269 + 2 * 38 + 32], 'F');
    EXPECT_EQ(le32(tbl, 269 + 6 * 38 + 34), 8);
    // Unused column entries up to the counters are zero; at 9997 the next row number starts at 1,
    // and at 10001 the deleted chain head starts at 0.
    for (size_t i = 269 + 7 * 38; i < 9997; ++i) ASSERT_EQ(tbl[i], 0) << i;
    EXPECT_EQ(le32(tbl, 9997), 1);
    EXPECT_EQ(le32(tbl, 10001), 0);

    auto i0 = fileBytes(dir.path + "Facility.i00");
    auto i1 = fileBytes(dir.path + "Facility.i01");
    // Each index header is 22 little-endian 32-bit fields; the two differ in fields 0, 6 and 14,
    // and field 14 equals the key column's width (5 and 100).
    ASSERT_EQ(i0.size(), 88u);
    ASSERT_EQ(i1.size(), 88u);
    const int32_t want0[] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0};
    const int32_t want1[] = {1, 0, 0, 0, 1, 0, 5, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 22; ++i) {
        EXPECT_EQ(le32(i0, 4 * static_cast<size_t>(i)), want0[i]) << "i00 field " << i;
        EXPECT_EQ(le32(i1, 4 * static_cast<size_t>(i)), want1[i]) << "i01 field " << i;
    }
}

TEST(TableFiles, JournalledTableGetsAnEmptyJournal) {
    test::TempDir dir;
    ASSERT_EQ(PliSAM_TableCreate(dir.path, "J: [Journal] A,C,4; K: A;"), PL_NOERROR);
    auto j = fileBytes(dir.path + "J.jnl");
    EXPECT_TRUE(exists(dir.path + "J.jnl"));
    EXPECT_TRUE(j.empty());
    // 'T' at byte 4 marks the table journalled; the journal is still empty after a row is added
    // and the table closed.
    EXPECT_EQ(fileBytes(dir.path + "J.tbl")[4], 'T');
    int h = PliSAM_TableOpen(dir.path, "J");
    ASSERT_GT(h, 0);
    EXPECT_EQ(test::addRow(h, {{"A", "x"}}), PL_NOERROR);
    PliSAM_TableClose(h);
    EXPECT_TRUE(fileBytes(dir.path + "J.jnl").empty());
}

TEST(TableFiles, RowSlotsAndDeletedChain) {
    test::TempDir dir;
    ASSERT_EQ(PliSAM_TableCreate(dir.path, "T: K,C,3, N,I,0, F,L,1, R,R,1, B,B,2; Key: K;"), PL_NOERROR);
    int h = PliSAM_TableOpen(dir.path, "T");
    ASSERT_GT(h, 0);
    for (int i = 1; i <= 8; ++i)
        ASSERT_EQ(test::addRow(h, {{"K", "k" + std::to_string(i)}, {"N", std::to_string(-i)}, {"F", "yes"},
                                   {"R", " 3.14 "}, {"B", "ab"}}),
                  PL_NOERROR);
    // Row size 45 comes from the column widths (the integer takes 11 bytes, the real 24, the
    // width-2 binary 6), plus one status byte per slot: 46.
    const size_t rs = 3 + 11 + 1 + 24 + 6, slot = rs + 1;
    auto tbl = fileBytes(dir.path + "T.tbl");
    ASSERT_EQ(tbl.size(), 10005 + 8 * slot);
    EXPECT_EQ(le32(tbl, 0), static_cast<int32_t>(rs));
    // After rows 1 to 8 the next row number is 9.
    EXPECT_EQ(le32(tbl, 9997), 9);
    size_t r2 = 10005 + slot;
    // Row 2 begins at 10005 + 46: a blank status byte, "k2 ", -2 zero-padded to 11, 'T' for "yes",
    // the real right-aligned in 24, then "ab" and 4 zero bytes.
    EXPECT_EQ(text(tbl, r2, slot - 4), " k2 -0000000002T" + std::string(20, ' ') + "3.14ab");
    EXPECT_EQ(text(tbl, r2 + slot - 4, 4), std::string("\0\0\0\0", 4));

    // Delete rows 3 then 7: the chain is 7 -> 3 -> 0, newest first.
    for (int k : {3, 7}) {
        // findRow answers 0 when the row is found.
        ASSERT_EQ(test::findRow(h, {{"K", "k" + std::to_string(k)}}), 0);
        ASSERT_EQ(PliSAM_RowReadWithLock(h), PL_NOERROR);
        ASSERT_EQ(PliSAM_RowDelete(h), PL_NOERROR);
    }
    tbl = fileBytes(dir.path + "T.tbl");
    // The chain head names the row deleted last.
    EXPECT_EQ(le32(tbl, 10001), 7);
    // Row 7 is six slots in and carries 'D' with link 3, and row 3 carries 'D' with link 0; mark
    // and link fill the first 5 bytes of a slot, over the key and one byte of N.
    EXPECT_EQ(tbl[10005 + 6 * slot], 'D');
    EXPECT_EQ(le32(tbl, 10005 + 6 * slot + 1), 3);
    EXPECT_EQ(tbl[10005 + 2 * slot], 'D');
    EXPECT_EQ(le32(tbl, 10005 + 2 * slot + 1), 0);
    // The rest of a deleted row is left as it was.
    EXPECT_EQ(text(tbl, 10005 + 2 * slot + 5, 6), "000000");

    // Reuse: 7, then 3, then the next row number.
    for (int want : {7, 3, 9}) {
        // Reuse takes the chain head first, then its link, and only an empty chain gives the next
        // row number 9.
        ASSERT_EQ(test::addRow(h, {{"K", "n" + std::to_string(want)}}), PL_NOERROR);
        EXPECT_EQ(PliSAM_CurrentRow(h), want);
    }
    PliSAM_TableClose(h);
    auto res = checkTable(dir.path, "T");
    EXPECT_TRUE(res.ok()) << res.text();
}

TEST(TableFiles, RowsShorterThanTheLinkAreNeverChained) {
    test::TempDir dir;
    // Row size 2 gives a 3-byte slot, too short for a 4-byte link, so a deleted row is only
    // marked.
    ASSERT_EQ(PliSAM_TableCreate(dir.path, "S: K,C,2; Key: K;"), PL_NOERROR);
    int h = PliSAM_TableOpen(dir.path, "S");
    for (const char *k : {"a", "b", "c"}) ASSERT_EQ(test::addRow(h, {{"K", k}}), PL_NOERROR);
    ASSERT_EQ(test::findRow(h, {{"K", "b"}}), 0);
    ASSERT_EQ(PliSAM_RowReadWithLock(h), PL_NOERROR);
    ASSERT_EQ(PliSAM_RowDelete(h), PL_NOERROR);
    auto tbl = fileBytes(dir.path + "S.tbl");
    // Row 2 is marked; its neighbours are untouched; the chain stays empty.
    EXPECT_EQ(text(tbl, 10005, 9), " a Db  c ");
    EXPECT_EQ(le32(tbl, 10001), 0);
    // With nothing chained the new row takes number 4, and the walk skips the marked row.
    ASSERT_EQ(test::addRow(h, {{"K", "d"}}), PL_NOERROR);
    EXPECT_EQ(PliSAM_CurrentRow(h), 4);
    EXPECT_EQ(test::walk(h, "K"), (std::vector<std::string>{"a", "c", "d"}));
    PliSAM_TableClose(h);
    auto res = checkTable(dir.path, "S");
    EXPECT_TRUE(res.ok()) << res.text();
}

TEST(TableFiles, CreateReplacesAnExistingTable) {
    test::TempDir dir;
    ASSERT_EQ(PliSAM_TableCreate(dir.path, "T: A,C,4; K: A; L: A;"), PL_NOERROR);
    int h = PliSAM_TableOpen(dir.path, "T");
    ASSERT_EQ(test::addRow(h, {{"A", "x"}}), PL_NOERROR);
    PliSAM_TableClose(h);
    // Creating T again drops its second index file and its row: the new table is empty, so
    // FindFirst fails.
    ASSERT_EQ(PliSAM_TableCreate(dir.path, "T: A,C,4; K: A;"), PL_NOERROR);
    EXPECT_FALSE(exists(dir.path + "T.i01"));
    h = PliSAM_TableOpen(dir.path, "T");
    EXPECT_EQ(PliSAM_FindFirst(h), PL_ERROR);
    PliSAM_TableClose(h);
}

TEST(TableFiles, CreateFailuresAndWhatTheyLeave) {
    test::TempDir dir;
    // Cases: a name starting with a digit, no index, a lower-case type, a definition over the size
    // limit, a 250-character name, and an index on an unknown column.
    struct Case {
        std::string def;
        int code;
    } cases[] = {
        {"1T: A,C,4; K: A;", INVALID_TABLE_NAME},
        {"T: A,C,4;", TABLE_DEF_ERROR},
        {"T: A,c,4; K: A;", TABLE_DEF_ERROR},
        {"T: A,C,4; K: A;" + std::string(16400, ' '), TABLE_DEF_TOO_LARGE},
        {std::string(250, 'T') + ": A,C,4; K: A;", INVALID_TABLE_NAME},
        {"T: A,C,4; K: B;", TABLE_DEF_ERROR},
    };
    for (auto &c : cases) {
        EXPECT_EQ(PliSAM_TableCreate(dir.path, c.def), PL_ERROR) << c.def.substr(0, 40);
        EXPECT_EQ(PliSAM_GetLastError(), c.code) << c.def.substr(0, 40);
    }
    // A refused definition never replaces the definition of a table.
    EXPECT_FALSE(exists(dir.path + "T.def"));
    // A 230-character folder pushes the full path past the length limit; create and open both
    // report PATH_NAME_TOO_LONG.
    std::string longPath = dir.path + std::string(230, 'p') + "/";
    EXPECT_EQ(PliSAM_TableCreate(longPath, "Table_with_a_long_name_ab: A,C,4; K: A;"), PL_ERROR);
    EXPECT_EQ(PliSAM_GetLastError(), PATH_NAME_TOO_LONG);
    EXPECT_EQ(PliSAM_TableOpen(longPath, "Table_with_a_long_name_ab"), PL_ERROR);
    EXPECT_EQ(PliSAM_GetLastError(), PATH_NAME_TOO_LONG);
    // A missing definition file and an empty one get distinct codes.
    EXPECT_EQ(PliSAM_TableCreateFromFile(dir.path, "Missing"), PL_ERROR);
    EXPECT_EQ(PliSAM_GetLastError(), TABLE_DEF_OPEN_ERROR);
    { std::ofstream(dir.path + "Empty.def"); }
    EXPECT_EQ(PliSAM_TableCreateFromFile(dir.path, "Empty"), PL_ERROR);
    EXPECT_EQ(PliSAM_GetLastError(), TABLE_DEF_EMPTY);
}

TEST(TableFiles, OpenFailuresAndSlots) {
    test::TempDir dir;
    // A table with no files gives ENOENT, and a call on a handle that was never opened is refused.
    EXPECT_EQ(PliSAM_TableOpen(dir.path, "Nothing"), PL_ERROR);
    EXPECT_EQ(PliSAM_GetLastError(), ENOENT);
    EXPECT_EQ(PliSAM_FindFirst(1), PL_ERROR);
    EXPECT_EQ(PliSAM_GetLastError(), INVALID_TABLE_HANDLE);
    { std::ofstream(dir.path + "Short.tbl") << "abc"; }
    // A data file shorter than its header cannot be opened.
    EXPECT_EQ(PliSAM_TableOpen(dir.path, "Short"), PL_ERROR);

    ASSERT_EQ(PliSAM_TableCreate(dir.path, "T: A,C,4; K: A;"), PL_NOERROR);
    std::vector<int> handles;
    // Handles are given out 1 to 20 in order, even for one table opened twenty times; the 21st
    // open fails.
    for (int i = 0; i < 20; ++i) {
        int h = PliSAM_TableOpen(dir.path, "T");
        ASSERT_EQ(h, i + 1);
        handles.push_back(h);
    }
    EXPECT_EQ(PliSAM_TableOpen(dir.path, "T"), PL_ERROR);
    EXPECT_EQ(PliSAM_GetLastError(), TOO_MANY_TABLES_OPEN);
    EXPECT_EQ(PliSAM_TableClose(5), PL_NOERROR);
    // The freed slot 5 is handed out again.
    EXPECT_EQ(PliSAM_TableOpen(dir.path, "T"), 5);
    for (int h : handles) EXPECT_EQ(PliSAM_TableClose(h), PL_NOERROR);
    // Closing twice is refused: slot 3 was already closed in the loop above.
    EXPECT_EQ(PliSAM_TableClose(3), PL_ERROR);
    EXPECT_EQ(PliSAM_GetLastError(), INVALID_TABLE_HANDLE);
}

TEST(TableFiles, EngineTexts) {
    // Error texts and the version string are pinned exactly.
    EXPECT_STREQ(engineErrorText(TABLEHDR_WRITE_ERROR), "TABLE HDR WRITE ERROR");
    EXPECT_STREQ(engineErrorText(INVALID_CUR_ROW_NMBR), "INVALID CUR ROW NUMBER");
    EXPECT_STREQ(engineErrorText(INDEX_OPEN_FAILED), "INDEX OPEN FAILED");
    EXPECT_STREQ(PliSAM_GetVersion(), "13163.1122");
}

}  // namespace
}  // namespace cv
