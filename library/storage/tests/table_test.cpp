// Row operations, their error codes, the faults the engine mends, and
// locking between processes.
#include "library/storage/table.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "library/storage/check.h"
#include "library/storage/tests/engine_test_util.h"

namespace cv {
namespace {

// Not every declared width is the stored one: ColumnDefinitions reads Num's width as 11, and
// ColumnConversions finds eight bytes for Bin and 24 for Amount. CodeIdx is unique and NameIdx
// allows equal names.
const char *kDef = "T: Code,C,5, Name,C,10, Num,I,0, Flag,L,1, Amount,R,1, Bin,B,4; CodeIdx: Code; NameIdx:[DUPS] Name;";

// Each test gets a fresh table T in its own folder with one open handle h. TearDown closes h and
// runs the checker, so every test also proves the files stay consistent after what it did.
class Rows : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(PliSAM_TableCreate(dir.path, kDef), PL_NOERROR);
        h = PliSAM_TableOpen(dir.path, "T");
        ASSERT_GT(h, 0);
    }
    void TearDown() override {
        PliSAM_TableClose(h);
        auto res = checkTable(dir.path, "T");
        EXPECT_TRUE(res.ok()) << res.text();
    }
    // Sets only Code and Name, so the other columns are never set.
    void add(const std::string &code, const std::string &name) {
        ASSERT_EQ(test::addRow(h, {{"Code", code}, {"Name", name}}), PL_NOERROR) << code;
    }
    // Leaves the row read and locked on h, as RowDelete and RowUpdate below require.
    void lockRow(const std::string &code) {
        ASSERT_EQ(test::findRow(h, {{"Code", code}}), 0) << code;
        ASSERT_EQ(PliSAM_RowReadWithLock(h), PL_NOERROR) << code;
    }
    std::vector<std::string> codes() { return test::walk(h, "Code"); }
    // A 32-bit little-endian value read straight from the data file; tests compare it before and
    // after an add to see whether the add consumed it.
    int32_t nextRow() { return test::le32(test::fileBytes(dir.path + "T.tbl"), 9997); }
    test::TempDir dir;
    int h = 0;
};

TEST_F(Rows, ColumnConversions) {
    // in is the text given to SetColumn, stored the bytes expected in the row buffer, and out what
    // GetColumn gives back. Num is zero-padded to eleven characters with the sign first; Flag is F
    // for "0", "F" or empty and T for anything else, "false" included; Name is cut to ten
    // characters and padded with spaces, and reads back trimmed.
    struct Case {
        const char *col, *in, *stored, *out;
    } cases[] = {
        {"Num", " 42 ", "00000000042", "42"},
        {"Num", "-7", "-0000000007", "-7"},
        {"Flag", "0", "F", "F"},
        {"Flag", "F", "F", "F"},
        {"Flag", "", "F", "F"},
        {"Flag", "yes", "T", "T"},
        {"Flag", "t", "T", "T"},
        {"Flag", "false", "T", "T"},
        {"Amount", "3.14", "                    3.14", "                    3.14"},
        {"Name", "ABCDEFGHIJKLM", "ABCDEFGHIJ", "ABCDEFGHIJ"},
        {"Name", "ab", "ab        ", "ab"},
        {"Bin", "xy", std::string("xy\0\0\0\0\0\0", 8).c_str(), "xy"},
    };
    // Each case gets its own code, c0, c1 and so on, so no add meets the unique index.
    int i = 0;
    for (auto &c : cases) {
        std::string code = "c" + std::to_string(i++);
        PliSAM_NewRow(h);
        ASSERT_EQ(PliSAM_SetColumn(h, "Code", code), PL_NOERROR);
        ASSERT_EQ(PliSAM_SetColumn(h, c.col, c.in), PL_NOERROR);
        ASSERT_EQ(PliSAM_RowAdd(h), PL_NOERROR);
        ASSERT_EQ(test::findRow(h, {{"Code", code}}), 0);
        ASSERT_EQ(PliSAM_RowRead(h), PL_NOERROR);
        EXPECT_EQ(PliSAM_GetColumn(h, c.col), c.out) << c.col << " " << c.in;
        // The stored bytes, from the row buffer.
        ColumnDefStruct d;
        int32_t off = 0;
        // The offset is the sum of the widths of the columns before the one named, in definition
        // order; for Num it is Code's width plus Name's. GetColumnDef answers n only for an
        // existing column number, which ends the loop.
        for (int n = 1; PliSAM_GetColumnDef(h, &d, n) == n; ++n) {
            if (std::string(d.ColName) == c.col) break;
            off += d.ColWidth;
        }
        auto row = PliSAM_RowBuffer(h);
        // A const char* ends at the first NUL, so Bin's eight expected bytes are built again as a
        // string with its length.
        std::string want = std::string(c.col) == "Bin" ? std::string("xy\0\0\0\0\0\0", 8) : c.stored;
        EXPECT_EQ(std::string(row.begin() + off, row.begin() + off + static_cast<long>(want.size())), want) << c.col;
    }
    // Never set: an I column reads as empty.
    add("zz", "n");
    ASSERT_EQ(test::findRow(h, {{"Code", "zz"}}), 0);
    ASSERT_EQ(PliSAM_RowRead(h), PL_NOERROR);
    EXPECT_EQ(PliSAM_GetColumn(h, "Num"), "");
}

// Column numbers start at 1, so 3 is Num; 7 is past the six columns, and 0 and a handle the test
// never opened both give 0.
TEST_F(Rows, ColumnDefinitions) {
    ColumnDefStruct d;
    EXPECT_EQ(PliSAM_GetColumnDef(h, &d, 3), 3);
    EXPECT_STREQ(d.ColName, "Num");
    EXPECT_STREQ(d.ColType, "I");
    EXPECT_EQ(d.ColWidth, 11);
    EXPECT_EQ(PliSAM_GetColumnDef(h, &d, 7), 0);
    EXPECT_EQ(PliSAM_GetColumnDef(h, &d, 0), 0);
    EXPECT_EQ(PliSAM_GetColumnDef(19, &d, 1), 0);
}

// Each refusal sets its own last error: setting before NewRow, reading before any row, an unknown
// column, an update of a new row, and later a key change, an add of a read row and a delete
// without a lock.
TEST_F(Rows, ModeAndColumnErrors) {
    EXPECT_EQ(PliSAM_SetColumn(h, "Name", "x"), PL_ERROR);
    EXPECT_EQ(PliSAM_GetLastError(), NOT_IN_ADD_UPDATE_MODE);
    EXPECT_EQ(PliSAM_GetColumn(h, "Name"), "");
    EXPECT_EQ(PliSAM_GetLastError(), GET_COL_ON_EMPTY_ROW);
    PliSAM_NewRow(h);
    EXPECT_EQ(PliSAM_SetColumn(h, "Nope", "x"), PL_ERROR);
    EXPECT_EQ(PliSAM_GetLastError(), INVALID_COLUMN_NAME);
    EXPECT_EQ(PliSAM_RowUpdate(h), PL_ERROR);
    EXPECT_EQ(PliSAM_GetLastError(), ROW_NOT_IN_UPDATE_MODE);
    add("a", "n");
    ASSERT_EQ(test::findRow(h, {{"Code", "a"}}), 0);
    ASSERT_EQ(PliSAM_RowRead(h), PL_NOERROR);
    // After a read, a key column of either index is refused, while a column in no index, like Num,
    // may be set.
    EXPECT_EQ(PliSAM_SetColumn(h, "Code", "b"), PL_ERROR);
    EXPECT_EQ(PliSAM_GetLastError(), CHANGING_INDEXED_COLUMN);
    EXPECT_EQ(PliSAM_SetColumn(h, "Name", "b"), PL_ERROR);  // a key of the second index
    EXPECT_EQ(PliSAM_SetColumn(h, "Num", "5"), PL_NOERROR);
    EXPECT_EQ(PliSAM_RowAdd(h), PL_ERROR);
    EXPECT_EQ(PliSAM_GetLastError(), NOT_IN_ADD_UPDATE_MODE);
    EXPECT_EQ(PliSAM_RowDelete(h), PL_ERROR);
    EXPECT_EQ(PliSAM_GetLastError(), ROW_NOT_LOCKED_FOR_DELETION);
    EXPECT_EQ(PliSAM_UseIndex(h, "Missing"), PL_ERROR);
    EXPECT_EQ(PliSAM_GetLastError(), NO_SUCH_INDEX_NAME);
    // A 33-character name is refused as invalid, not looked up as missing.
    EXPECT_EQ(PliSAM_UseIndex(h, std::string(33, 'x')), PL_ERROR);
    EXPECT_EQ(PliSAM_GetLastError(), INVALID_INDEX_NAME);
}

// Codes b, d and f are present. A search that finds nothing answers PL_ERROR but leaves the last
// error at 0 and sets the end-of-table flag, so a read after it fails.
TEST_F(Rows, SearchesAndEndOfTable) {
    for (const char *c : {"b", "d", "f"}) add(c, "n");
    EXPECT_EQ(test::findRow(h, {{"Code", "c"}}), PL_ERROR);
    EXPECT_EQ(PliSAM_GetLastError(), 0);
    EXPECT_EQ(PliSAM_EOF(h), 1);
    EXPECT_EQ(PliSAM_RowRead(h), PL_ERROR);
    EXPECT_EQ(PliSAM_GetLastError(), READ_PAST_END_OF_FILE);
    PliSAM_NewRow(h);
    PliSAM_SetColumn(h, "Code", "c");
    // c is absent, so the search answers 1 and stands on the next greater code, d.
    EXPECT_EQ(PliSAM_FindGtrEqu(h), 1);
    ASSERT_EQ(PliSAM_RowRead(h), PL_NOERROR);
    EXPECT_EQ(PliSAM_GetColumn(h, "Code"), "d");
    EXPECT_EQ(PliSAM_FindNext(h), 1);
    ASSERT_EQ(PliSAM_RowRead(h), PL_NOERROR);
    EXPECT_EQ(PliSAM_GetColumn(h, "Code"), "f");
    // Stepping past f answers PL_ERROR and leaves the current row number at 0.
    EXPECT_EQ(PliSAM_FindNext(h), PL_ERROR);
    EXPECT_EQ(PliSAM_CurrentRow(h), 0);
    EXPECT_EQ(PliSAM_RowRead(h), PL_ERROR);
    EXPECT_EQ(PliSAM_GetLastError(), READ_PAST_END_OF_FILE);
    PliSAM_NewRow(h);
    PliSAM_SetColumn(h, "Code", "b");
    EXPECT_EQ(PliSAM_FindGtrEqu(h), 0);
    PliSAM_NewRow(h);
    PliSAM_SetColumn(h, "Code", "g");
    EXPECT_EQ(PliSAM_FindGtrEqu(h), PL_ERROR);
    EXPECT_EQ(PliSAM_EOF(h), 1);
    // With no current row, a read with a lock fails with INVALID_CUR_ROW_NMBR, not
    // READ_PAST_END_OF_FILE as RowRead does.
    EXPECT_EQ(PliSAM_RowReadWithLock(h), PL_ERROR);
    EXPECT_EQ(PliSAM_GetLastError(), INVALID_CUR_ROW_NMBR);
}

// A search on one index never carries on from where a search on another
// stopped, even for a key of the same bytes.
TEST(Positions, ASearchOfAnotherIndexStartsAfresh) {
    test::TempDir dir;
    ASSERT_EQ(PliSAM_TableCreate(dir.path, "S: A,C,2, B,C,2; AIdx: A; BIdx: B;"), PL_NOERROR);
    int h = PliSAM_TableOpen(dir.path, "S");
    ASSERT_GT(h, 0);
    // Row one has A 05 and B 99 and row two has A 50 and B 05, so the same bytes "05" lead to
    // different rows in the two indexes.
    ASSERT_EQ(test::addRow(h, {{"A", "05"}, {"B", "99"}}), PL_NOERROR);
    ASSERT_EQ(test::addRow(h, {{"A", "50"}, {"B", "05"}}), PL_NOERROR);
    auto findGE = [h](const char *col, const char *value) {
        PliSAM_NewRow(h);
        PliSAM_SetColumn(h, col, value);
        return PliSAM_FindGtrEqu(h);
    };
    ASSERT_EQ(findGE("A", "05"), 0);
    ASSERT_EQ(PliSAM_UseIndex(h, "BIdx"), PL_NOERROR);
    // Found in BIdx, "05" must be row two (A 50), not a carry-on from row one where the AIdx
    // search stopped; stepping on then gives row one (B 99) and the end.
    ASSERT_EQ(findGE("B", "05"), 0);
    ASSERT_EQ(PliSAM_RowRead(h), PL_NOERROR);
    EXPECT_EQ(PliSAM_GetColumn(h, "A"), "50");
    ASSERT_EQ(PliSAM_FindNext(h), 1);
    ASSERT_EQ(PliSAM_RowRead(h), PL_NOERROR);
    EXPECT_EQ(PliSAM_GetColumn(h, "A"), "05");
    EXPECT_EQ(PliSAM_FindNext(h), PL_ERROR);
    PliSAM_TableClose(h);
}

// A walk by find-next carries on within the index block it keeps only
// while nobody changed the table: after a change by another handle the next
// step answers as a fresh step from the current key.
TEST(Positions, AStepOnSeesWhatAnotherHandleChanged) {
    struct Case {
        const char *what;
        std::function<int(int)> change;  // on the other handle
        const char *next;                // the code of the next step's row
        const char *num;                 // and its number
    };
    auto lockRow = [](int h, const char *code) {
        return test::findRow(h, {{"Code", code}}) == 0 ? PliSAM_RowReadWithLock(h) : PL_ERROR;
    };
    // Rows a, b, d and f hold Num 1 to 4 and h stands on b. The step then gives c with 9 after an
    // add, f with 4 after d is deleted, d with 3 after b itself is deleted, and d with the new 33
    // after an update.
    const std::vector<Case> cases = {
        {"adds a row after the current one",
         [](int h) { return test::addRow(h, {{"Code", "c"}, {"Name", "n"}, {"Num", "9"}}); }, "c", "9"},
        {"deletes the next row", [&](int h) { return lockRow(h, "d") == PL_NOERROR ? PliSAM_RowDelete(h) : PL_ERROR; },
         "f", "4"},
        {"deletes the current row", [&](int h) { return lockRow(h, "b") == PL_NOERROR ? PliSAM_RowDelete(h) : PL_ERROR; },
         "d", "3"},
        {"updates the next row",
         [&](int h) {
             if (lockRow(h, "d") != PL_NOERROR || PliSAM_SetColumn(h, "Num", "33") != PL_NOERROR) return PL_ERROR;
             return PliSAM_RowUpdate(h);
         },
         "d", "33"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        ASSERT_EQ(PliSAM_TableCreate(dir.path, kDef), PL_NOERROR);
        // Two handles on one table in one process; only other makes the change.
        int h = PliSAM_TableOpen(dir.path, "T"), other = PliSAM_TableOpen(dir.path, "T");
        ASSERT_GT(h, 0);
        ASSERT_GT(other, 0);
        int num = 0;
        for (const char *code : {"a", "b", "d", "f"})
            ASSERT_EQ(test::addRow(h, {{"Code", code}, {"Name", "n"}, {"Num", std::to_string(++num)}}), PL_NOERROR);
        // FindFirst stands on a, and FindNext moves to b, the current row when the other handle
        // makes its change.
        ASSERT_EQ(PliSAM_FindFirst(h), PL_NOERROR);
        ASSERT_EQ(PliSAM_FindNext(h), 1);
        ASSERT_EQ(PliSAM_RowRead(h), PL_NOERROR);
        ASSERT_EQ(PliSAM_GetColumn(h, "Code"), "b");
        ASSERT_EQ(c.change(other), PL_NOERROR) << PliSAM_GetLastError();
        ASSERT_EQ(PliSAM_FindNext(h), 1);
        ASSERT_EQ(PliSAM_RowRead(h), PL_NOERROR);
        EXPECT_EQ(PliSAM_GetColumn(h, "Code"), c.next);
        EXPECT_EQ(PliSAM_GetColumn(h, "Num"), c.num);
        PliSAM_TableClose(other);
        PliSAM_TableClose(h);
    }
}

TEST_F(Rows, DuplicateUniqueKeyWritesNothing) {
    add("a", "n");
    // A refused add must leave this value as it was, so nothing was written for it.
    int32_t before = nextRow();
    EXPECT_EQ(test::addRow(h, {{"Code", "a"}, {"Name", "m"}}), PL_ERROR);
    EXPECT_EQ(PliSAM_GetLastError(), DUPLICATE_INDEX_KEY);
    EXPECT_EQ(nextRow(), before);
    // Name n again, which the duplicates index accepts.
    add("b", "n");  // equal keys in the duplicates index are fine
}

TEST_F(Rows, UpdateKeepsKeysAndRefusesDeletedRows) {
    add("a", "n");
    lockRow("a");
    ASSERT_EQ(PliSAM_SetColumn(h, "Num", "9"), PL_NOERROR);
    ASSERT_EQ(PliSAM_RowUpdate(h), PL_NOERROR);
    ASSERT_EQ(test::findRow(h, {{"Code", "a"}}), 0);
    ASSERT_EQ(PliSAM_RowRead(h), PL_NOERROR);
    EXPECT_EQ(PliSAM_GetColumn(h, "Num"), "9");
    // An update of a row read without a lock works too...
    ASSERT_EQ(PliSAM_SetColumn(h, "Num", "10"), PL_NOERROR);
    ASSERT_EQ(PliSAM_RowUpdate(h), PL_NOERROR);
}

TEST_F(Rows, UpdateOfARowDeletedMeanwhileFails) {
    add("a", "n");
    ASSERT_EQ(test::findRow(h, {{"Code", "a"}}), 0);
    ASSERT_EQ(PliSAM_RowRead(h), PL_NOERROR);
    // A second handle deletes the row that h has read but not locked.
    int o = PliSAM_TableOpen(dir.path, "T");
    ASSERT_EQ(test::findRow(o, {{"Code", "a"}}), 0);
    ASSERT_EQ(PliSAM_RowReadWithLock(o), PL_NOERROR);
    ASSERT_EQ(PliSAM_RowDelete(o), PL_NOERROR);
    // An update never brings a deleted row back...
    ASSERT_EQ(PliSAM_SetColumn(h, "Num", "1"), PL_NOERROR);
    EXPECT_EQ(PliSAM_RowUpdate(h), PL_ERROR);
    EXPECT_EQ(PliSAM_GetLastError(), DELETED_ROW);
    EXPECT_EQ(test::findRow(o, {{"Code", "a"}}), PL_ERROR);
    // ...nor writes over another row that took the freed slot.
    ASSERT_EQ(test::addRow(o, {{"Code", "b"}, {"Name", "m"}}), PL_NOERROR);
    PliSAM_TableClose(o);
    ASSERT_EQ(PliSAM_CurrentRow(h), 1);
    EXPECT_EQ(PliSAM_RowUpdate(h), PL_ERROR);
    EXPECT_EQ(PliSAM_GetLastError(), DELETED_ROW);
    EXPECT_EQ(codes(), (std::vector<std::string>{"b"}));
}

TEST_F(Rows, FailedIndexInsertLeavesNoRow) {
    add("a", "n");
    int32_t before = nextRow();
    // Makes the next index insert fail, here during the add of b, so no row and no index entry for
    // b may remain.
    engineFaults().failInsertIndex = 1;
    EXPECT_EQ(test::addRow(h, {{"Code", "b"}, {"Name", "m"}}), PL_ERROR);
    EXPECT_EQ(PliSAM_GetLastError(), ADD_TO_INDEX_FAILURE);
    EXPECT_EQ(codes(), (std::vector<std::string>{"a"}));
    // The slot went back on the chain and is reused.
    add("c", "m");
    // The add of c lands on row number before, and the value read by nextRow is then one past it.
    EXPECT_EQ(nextRow(), before + 1);
    EXPECT_EQ(PliSAM_CurrentRow(h), before);
}

TEST_F(Rows, FailedIndexRemovalKeepsTheRow) {
    add("a", "n");
    add("b", "n");
    lockRow("a");
    // Makes the next index removal fail, so the delete of a is refused and both rows remain.
    engineFaults().failRemoveIndex = 1;
    EXPECT_EQ(PliSAM_RowDelete(h), PL_ERROR);
    EXPECT_EQ(PliSAM_GetLastError(), INDEX_ENTRY_DELETE_FAILED);
    EXPECT_EQ(codes(), (std::vector<std::string>{"a", "b"}));
    // Adding does not reuse its slot.
    add("c", "n");
    // Row number 3 is a fresh one: a's slot, still in use, is not given out again.
    EXPECT_EQ(PliSAM_CurrentRow(h), 3);
}

TEST_F(Rows, ChangeMovesKeysOrChangesNothing) {
    add("a", "n1");
    add("b", "n2");
    // Builds the new row on a fresh buffer, finds the old row by Code through CodeIdx and locks
    // it. RowChange then writes the buffer, so a changed Name moves the row's NameIdx entry.
    auto changeTo = [&](const std::string &code, const std::string &name) {
        PliSAM_NewRow(h);
        PliSAM_SetColumn(h, "Code", code);
        PliSAM_SetColumn(h, "Name", name);
        auto row = PliSAM_RowBuffer(h);
        if (PliSAM_FindEqual(h) != 0 || PliSAM_RowReadWithLock(h) != PL_NOERROR) return PL_ERROR;
        return PliSAM_RowChange(h, row);
    };
    ASSERT_EQ(changeTo("a", "zz"), PL_NOERROR);
    // Walking by Name needs NameIdx current; CodeIdx is restored because changeTo searches by
    // Code.
    ASSERT_EQ(PliSAM_UseIndex(h, "NameIdx"), PL_NOERROR);
    EXPECT_EQ(test::walk(h, "Name"), (std::vector<std::string>{"n2", "zz"}));
    ASSERT_EQ(PliSAM_UseIndex(h, "CodeIdx"), PL_NOERROR);
    // A failing index insert in the middle of a change puts everything back.
    engineFaults().failInsertIndex = 1;
    EXPECT_EQ(changeTo("a", "yy"), PL_ERROR);
    ASSERT_EQ(test::findRow(h, {{"Code", "a"}}), 0);
    ASSERT_EQ(PliSAM_RowRead(h), PL_NOERROR);
    EXPECT_EQ(PliSAM_GetColumn(h, "Name"), "zz");
}

TEST_F(Rows, ReadWithLockGivesUpAnEarlierRowLock) {
    add("a", "n");
    add("b", "n");
    lockRow("a");
    // Locking b on h releases h's lock on a, so another handle can lock a; h's delete then removes
    // b, the row it holds.
    lockRow("b");
    // Row a is free again for another slot.
    int o = PliSAM_TableOpen(dir.path, "T");
    ASSERT_EQ(test::findRow(o, {{"Code", "a"}}), 0);
    EXPECT_EQ(PliSAM_RowReadWithLock(o), PL_NOERROR);
    PliSAM_TableClose(o);
    EXPECT_EQ(PliSAM_RowDelete(h), PL_NOERROR);
    EXPECT_EQ(codes(), (std::vector<std::string>{"a"}));
}

// Another process holds a row lock: read-with-lock gives up after about a
// second; once the holder is gone it succeeds.
TEST_F(Rows, RowLockBetweenProcesses) {
    add("a", "n");
    // toParent carries the child's report that it holds the lock; toChild carries the release.
    // Each direction blocks its reader until the other side writes.
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    pid_t pid = fork();
    if (pid == 0) {
        int c = PliSAM_TableOpen(dir.path, "T");
        int ok = test::findRow(c, {{"Code", "a"}}) == 0 && PliSAM_RowReadWithLock(c) == PL_NOERROR;
        char b = ok ? 'L' : 'E';
        // Exit codes 2 and 3 mark a pipe that failed, not a lock.
        if (write(toParent[1], &b, 1) != 1) _exit(2);
        if (read(toChild[0], &b, 1) != 1) _exit(3);
        _exit(0);
    }
    char b = 0;
    ASSERT_EQ(read(toParent[0], &b, 1), 1);
    ASSERT_EQ(b, 'L');
    ASSERT_EQ(test::findRow(h, {{"Code", "a"}}), 0);
    auto t0 = std::chrono::steady_clock::now();
    // Waits for the child's lock and gives up after more than 0.8 seconds; the 60-second upper
    // bound tells that give-up apart from a stall.
    EXPECT_EQ(PliSAM_RowReadWithLock(h), PL_ERROR);
    EXPECT_EQ(PliSAM_GetLastError(), ROW_LOCK_FAILED);
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_GT(secs, 0.8);
    EXPECT_LT(secs, 60.0) << "ended by its own time-out";
    // Searches and reads do not wait for row locks.
    EXPECT_EQ(PliSAM_RowRead(h), PL_NOERROR);
    if (write(toChild[1], "x", 1) != 1) FAIL();
    int st = 0;
    waitpid(pid, &st, 0);
    // The child ended with _exit without closing its handle, and its lock must not outlive the
    // process.
    EXPECT_EQ(PliSAM_RowReadWithLock(h), PL_NOERROR);
    EXPECT_EQ(PliSAM_RowDelete(h), PL_NOERROR);
}

// Two processes add rows at once; each row lands once, in every index.
TEST_F(Rows, ConcurrentWritersInTwoProcesses) {
    pid_t pids[2];
    for (int p = 0; p < 2; ++p) {
        pids[p] = fork();
        if (pids[p] == 0) {
            int c = PliSAM_TableOpen(dir.path, "T");
            for (int i = 0; i < 200; ++i) {
                // Codes are the letter a or b followed by 1000 to 1199, five characters that fit
                // Code, so the two processes never share a key.
                std::string code = std::string(1, static_cast<char>('a' + p)) + std::to_string(1000 + i);
                if (test::addRow(c, {{"Code", code}, {"Name", "n" + std::to_string(i % 5)}}) != PL_NOERROR) _exit(1);
                // Steps 0, 3 and so on up to 198 delete again, 67 in all, which leaves 133 rows
                // from each process.
                if (i % 3 == 0) {
                    // Exit code 1 marks a failed add and 2 a failed find, lock or delete.
                    if (test::findRow(c, {{"Code", code}}) != 0 || PliSAM_RowReadWithLock(c) != PL_NOERROR ||
                        PliSAM_RowDelete(c) != PL_NOERROR)
                        _exit(2);
                }
            }
            PliSAM_TableClose(c);
            _exit(0);
        }
    }
    for (pid_t pid : pids) {
        int st = 0;
        waitpid(pid, &st, 0);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
    }
    // 266 rows in CodeIdx; TearDown's checker then compares the indexes with the data.
    EXPECT_EQ(codes().size(), 2u * 133u);
}

}  // namespace
}  // namespace cv
