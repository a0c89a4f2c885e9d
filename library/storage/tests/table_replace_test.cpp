// A table replaced whole by the side table: the refusals that leave it as
// it was, the files it ends with, and a process killed at every write of
// the replacement (and again at every write of its finishing): the table
// is always the old one or the new one, whole.
#include "library/storage/table_replace.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "library/storage/check.h"
#include "library/storage/engine_io.h"
#include "library/storage/engine_table_access.h"
#include "library/storage/library_open.h"
#include "library/storage/stamps.h"
#include "library/storage/table.h"
#include "library/storage/tests/engine_test_util.h"
#include "platform/event_log.h"
#include "platform/paths.h"
#include "testsupport/event_capture.h"

namespace cv {
namespace {

using Rows = std::map<std::string, std::string>;

// The table's old layout has a second index, which the new one lacks.
const std::string kOldDefinition = "T:|K,C,8,|V,C,40;|KIdx: K;|VIdx:[DUPS] V;";
const std::string kSideDefinition = std::string(kSideTable) + ":|K,C,8,|V,C,40,|W,C,4;|KIdx: K;";

Rows numbered(const std::string &value, int n) {
    Rows r;
    for (int i = 1; i <= n; ++i) r["k" + std::to_string(i)] = value + std::to_string(i);
    return r;
}
const Rows kOld = numbered("old", 5), kNew = numbered("new", 7);

void fill(const std::string &dir, const std::string &table, const Rows &rows) {
    for (const auto &[k, v] : rows) ASSERT_EQ(rowAdd(dir, table, {{"K", k}, {"V", v}}), 0) << table << " " << k;
}

// The rows of a table read with the engine directly; "missing" when it
// cannot be opened.
Rows readRows(const std::string &dir, const std::string &table) {
    int h = PliSAM_TableOpen(dir, table);
    if (h <= 0) return {{"missing", ""}};
    Rows r;
    for (int f = PliSAM_FindFirst(h); f >= 0; f = PliSAM_FindNext(h))
        if (PliSAM_RowRead(h) == PL_NOERROR) r[PliSAM_GetColumn(h, "K")] = PliSAM_GetColumn(h, "V");
    PliSAM_TableClose(h);
    return r;
}

class TableReplace : public ::testing::Test {
protected:
    // The table T with the old rows and a side table with the new ones,
    // made without syncs (a killed process loses nothing the page cache
    // holds); the replacement itself runs durable.
    void SetUp() override { prepare(); }
    void prepare() {
        closeKeptTables();
        engine_io::setDurable(false);
        ASSERT_EQ(tableDrop(dir_.path, "T"), 0);
        ASSERT_EQ(tableCreate(dir_.path, "T", kOldDefinition), 0);
        fill(dir_.path, "T", kOld);
        ASSERT_EQ(tableDrop(dir_.path, kSideTable), 0);
        ASSERT_EQ(tableCreate(dir_.path, kSideTable, kSideDefinition), 0);
        fill(dir_.path, kSideTable, kNew);
        closeKeptTables();
        engine_io::setDurable(true);
    }
    void TearDown() override {
        closeKeptTables();
        engine_io::setDurable(true);
    }
    bool has(const std::string &file) const { return fileExists(dir_.path + file); }
    test::TempDir dir_;
};

TEST_F(TableReplace, TheSideTableTakesThePlaceOfTheTable) {
    ASSERT_TRUE(has("T.i01"));
    ASSERT_EQ(setFileLiteralStamp(dir_.path, "T", "20200101000000000"), 0);
    // A reader that keeps T open sees the old rows first.
    std::string names, values;
    int count = 0;
    ASSERT_EQ(rowFind(dir_.path, "T", {{"K", "k1"}}, RowSearch::Equal, &names, &values, &count), 0);
    EXPECT_EQ(getColumnValue("V", names, values), "old1");

    ASSERT_EQ(tableReplace(dir_.path, "t", 7), 0);  // the table's own spelling is kept
    EXPECT_EQ(readRows(dir_.path, "T"), kNew);
    EXPECT_TRUE(checkTable(dir_.path, "T").ok()) << checkTable(dir_.path, "T").text();
    ASSERT_EQ(rowFind(dir_.path, "T", {{"K", "k1"}}, RowSearch::Equal, &names, &values, &count), 0);
    EXPECT_EQ(getColumnValue("V", names, values), "new1");
    std::string definition;
    ASSERT_EQ(tableDefinition(dir_.path, "T", &definition), 0);
    EXPECT_EQ(definition, "T:|K,C,8,|V,C,40,|W,C,4;|KIdx: K;");
    // The old second index and every side file are gone; the stamp is new.
    for (std::string gone : {"T.i01", "_SyncCopy.tbl", "_SyncCopy.def", "_SyncCopy.i00", "_SyncCopy.chg",
                             "_SyncCopy.dte", "_SyncCopy.rpl"})
        EXPECT_FALSE(has(gone)) << gone;
    std::string stamp;
    ASSERT_EQ(getFileStamp(dir_.path, "T", &stamp), 0);
    EXPECT_NE(stamp, "20200101000000000");
    // Changes go on in the new table.
    EXPECT_EQ(rowAdd(dir_.path, "T", {{"K", "k9"}, {"V", "after"}, {"W", "w"}}), 0);
    EXPECT_EQ(readRows(dir_.path, "T").size(), 8u);
}

TEST_F(TableReplace, AMissingTableIsMade) {
    ASSERT_EQ(tableDrop(dir_.path, "T"), 0);
    ASSERT_EQ(tableReplace(dir_.path, "T", 7), 0);
    EXPECT_EQ(readRows(dir_.path, "T"), kNew);
    EXPECT_TRUE(checkTable(dir_.path, "T").ok());
}

TEST_F(TableReplace, RefusalsLeaveTheTableAsItWas) {
    struct Case {
        const char *what;
        std::string table;
        int rows;
        bool dropSide;
        int result;
    } cases[] = {
        {"a row missing from the side table", "T", 8, false, 217},
        {"a row more in the side table", "T", 6, false, 217},
        {"no side table", "T", 7, true, 222},
        {"the side table itself", "_syncCOPY", 7, false, 167},
        {"a name that leaves the folder", "../T", 7, false, 167},
    };
    for (const Case &c : cases) {
        prepare();
        if (c.dropSide) {
            ASSERT_EQ(tableDrop(dir_.path, kSideTable), 0);
        }
        EXPECT_EQ(tableReplace(dir_.path, c.table, c.rows), c.result) << c.what;
        EXPECT_EQ(readRows(dir_.path, "T"), kOld) << c.what;
        EXPECT_TRUE(has("T.i01")) << c.what;
        EXPECT_FALSE(has("_SyncCopy.rpl")) << c.what;
    }
}

// ---- a process killed at every write --------------------------------------

uint64_t gKillAt = 0;
void killAtWrite(uint64_t n) {
    if (n == gKillAt) raise(SIGKILL);
}

// Runs step in a child process that is killed at its killAt-th write;
// true when it was killed (false: it ended before that write).
template <class Step>
bool killedAt(uint64_t killAt, Step step) {
    pid_t pid = fork();
    if (pid == 0) {
        gKillAt = killAt;
        engine_io::setWriteHook(killAtWrite);
        _exit(step() == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return true;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the step failed without being killed";
    return false;
}

TEST_F(TableReplace, AKillAtAnyWriteLeavesTheOldTableOrTheNewOne) {
    int oldSeen = 0, newSeen = 0;
    for (uint64_t k = 1;; ++k) {
        prepare();
        const bool killed = killedAt(k, [&] { return tableReplace(dir_.path, "T", 7); });
        const bool intent = has("_SyncCopy.rpl");
        // Before the intent the table is the old one; once it is written, the
        // finishing (here killed in its turn at every write) makes it the new one.
        for (uint64_t j = 1; intent && killedAt(j, [&] { return finishTableReplacement(dir_.path); }); ++j) {
        }
        ASSERT_EQ(finishTableReplacement(dir_.path), 0) << "kill at " << k;
        const Rows got = readRows(dir_.path, "T");
        EXPECT_TRUE(got == (intent || !killed ? kNew : kOld)) << "kill at write " << k << ": " << got.size() << " rows";
        EXPECT_TRUE(checkTable(dir_.path, "T").ok()) << "kill at write " << k << ": " << checkTable(dir_.path, "T").text();
        EXPECT_FALSE(has("_SyncCopy.rpl"));
        (got == kNew ? newSeen : oldSeen)++;
        if (!killed) break;
    }
    // Kills fell on both sides of the intent.
    EXPECT_GT(oldSeen, 1);
    EXPECT_GT(newSeen, 3);
}

// A replacement record that cannot be read (a damaged disk) cannot be
// finished: the library opens, names the record in the event log and
// leaves it where it is, so that nothing of it is lost.
TEST(TableReplaceAtOpen, ARecordThatCannotBeFinishedIsNamedInTheEventLog) {
    test::TempDir home;
    const std::string record = home.path + "Data/" + kSideTable + ".rpl";
    std::filesystem::create_directories(home.path + "Data");
    std::ofstream(record) << "CVRPL1\n../outside\n.tbl\n";
    std::vector<std::string> events;
    setEventSinkForTesting([&events](const std::string &e) { events.push_back(e); });
    openLibrary(home.path, 1, false);
    closeLibrary();
    setEventSinkForTesting({});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].find(record + " could not be finished"), std::string::npos) << events[0];
    EXPECT_TRUE(fileExists(record));
}

// A copy killed while it filled the side table, before its step was
// recorded, leaves the side table and the temporary files of the writes it
// was making: a print server's start removes those, naming each file in the
// event log, and nothing else; a file that only looks like one of them is
// someone else's.  A side table that a recorded step still needs stays, and
// only a print server clears anything.
TEST(TableReplaceAtOpen, APrintServersStartRemovesOnlyWhatAnUnfinishedCopyLeft) {
    enum Kind { kKept, kTemporary, kSide };
    struct File {
        const char *name;
        Kind kind;
        const char *what;
    };
    const std::vector<File> files = {
        {"T.def.new~", kTemporary, "a table's definition being written"},
        {"T.i00.new~", kTemporary, "a table's index being made"},
        {"T.chg.new~", kTemporary, "a table's change marker being made"},
        {"T.jnl.new~", kTemporary, "a table's journal being made"},
        {"Made.tbl.new~", kTemporary, "the data file of a table being made"},
        {"_SyncCopy.def.new~", kTemporary, "the side table's definition being renamed"},
        {"_SyncCopy.rpl.new~", kTemporary, "the replacement record being written"},
        {"_SyncCopy.tbl", kSide, "the side table's data file"},
        {"_SyncCopy.def", kSide, "the side table's definition"},
        {"_SyncCopy.i00", kSide, "the side table's index"},
        {"_SyncCopy.chg", kSide, "the side table's change marker"},
        {"_SyncCopy.dte", kSide, "the side table's stamp"},
        {"_synccopy.i01", kSide, "a file of the side table as a client spelt its name"},
        {"operator-notes.new~", kKept, "an operator's file"},
        {"Products.dat.new~", kKept, "no kind of a table's file"},
        {"T.TBL.new~", kKept, "a table's kind of file in capitals, which the engine never writes"},
        {"T.def.NEW~", kKept, "a temporary file's mark in capitals"},
        {"T.dte.new~", kKept, "a stamp, which is written in place"},
        {".tbl.new~", kKept, "no table's name"},
        {"_synccopy.rpl.new~", kKept, "another spelling than the replacement record's"},
        {"_SyncCopy.txt", kKept, "the side table's name with no kind of a table's file"},
        {"_SyncCopy.tbl.bak", kKept, "a copy of the side table's data file"},
        {"_SyncCopy.TBL", kKept, "a table's kind of file in capitals"},
        {"_SyncCopy.backup.tbl", kKept, "the data file of another table"},
        {"_SyncCopyOld.tbl", kKept, "the data file of another table"},
        {"T.new~old", kKept, "no temporary file's mark at the end"},
        {"T.tbl", kKept, "the table itself"},
        {"T.i01", kKept, "the table itself"},
    };
    struct Case {
        const char *what;
        unsigned printServer;
        bool recorded;  // a step is recorded (one that cannot be finished)
    } cases[] = {
        {"a print server", 1, false},
        {"another program", 0, false},
        {"a print server with a recorded step", 1, true},
    };
    for (const Case &c : cases) {
        test::TempDir home;
        const std::string data = home.path + "Data/";
        std::filesystem::create_directories(data);
        engine_io::setDurable(false);
        ASSERT_EQ(tableCreate(data, "T", kOldDefinition), 0);
        ASSERT_EQ(tableCreate(data, kSideTable, kSideDefinition), 0);
        fill(data, kSideTable, kNew);
        ASSERT_EQ(setFileStamp(data, kSideTable), 0);
        closeKeptTables();
        engine_io::setDurable(true);
        for (const File &f : files)
            if (!fileExists(data + f.name)) std::ofstream(data + f.name) << "x";
        if (c.recorded) std::ofstream(data + kSideTable + ".rpl") << "CVRPL1\n../outside\n.tbl\n";
        std::vector<std::string> events;
        {
            test::EventCapture capture;
            openLibrary(home.path, c.printServer, false);
            closeLibrary();
            for (const std::string &e : capture.lines())
                if (e.find("could not be finished") == std::string::npos) events.push_back(e);
        }
        std::vector<std::string> expected;
        for (const File &f : files) {
            const bool removed = c.printServer && (f.kind == kTemporary || (f.kind == kSide && !c.recorded));
            EXPECT_EQ(fileExists(data + f.name), !removed) << c.what << ": " << f.name << ", " << f.what;
            if (removed)
                expected.push_back("Removed " + data + f.name +
                                   (f.kind == kTemporary ? ", the temporary file of a write that did not finish"
                                                         : ", a file of the side table of a table copy that did "
                                                           "not finish"));
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(events, expected) << c.what;
    }
}

}  // namespace
}  // namespace cv
