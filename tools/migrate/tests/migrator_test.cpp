// The migration over real files and over a file layer that fails one
// operation of a run.
#include "tools/migrate/migrator.h"

#include <gtest/gtest.h>
#include <regex>

#include "library/storage/builtin_tables.h"
#include "tools/migrate/tests/migrate_fixture.h"

namespace cv::migrate {
namespace {

using testing::DemoFolder;
using testing::Files;
using testing::filesIn;
using testing::Row;
using testing::tableRows;
namespace fs = std::filesystem;

// The four files of the table that each run copies and converts, in the order the progress lines
// follow: four copy lines, then one conversion line for the .tbl file, five finished lines in all
// when every step completes.
const char *const kFour[] = {"AltPCode.def", "AltPCode.i00", "AltPCode.i01", "AltPCode.tbl"};

// What a test sees of a run: its result and the finished progress lines only.
struct MigrationRun {
    RunResult result;
    std::vector<std::string> lines;  // the finished lines
};

// installing false gives an installation without the "Installing" key, which runMigration treats
// as nothing to do.
MigrationRun run(const DemoFolder &d, FileLayer &files, bool installing = true) {
    MigrationRun r;
    // The callback captures r by reference and is only used during this call, so the lines land in
    // the returned run.
    r.result = runMigration(d.installation(installing), files,
                            [&](const std::string &line, bool done) {
                                // Start lines (done false) are dropped, so lines.size() counts the
                                // steps that ended, whether completed, failed or missing.
                                if (done) r.lines.push_back(line);
                            });
    return r;
}

// The same run on the real file system, the layer every test uses unless it injects a fault.
MigrationRun run(const DemoFolder &d, bool installing = true) {
    PosixFileLayer files;
    return run(d, files, installing);
}

// The old rows as the migrated table must hold them.
std::vector<Row> migratedForm(std::vector<Row> rows) {
    // The current layout adds TestMessage and PrintReverseTM; a migrated old row holds them as ""
    // and "F", with every copied column unchanged.
    for (Row &r : rows) {
        r["TestMessage"] = "";
        r["PrintReverseTM"] = "F";
    }
    return rows;
}

// leftovers: a failed clean-up after the swap may leave the work folders.
void expectMigrated(const DemoFolder &d, const std::vector<Row> &oldRows, bool leftovers = false) {
    // tableRows compares every column of every row in first-index order, so a lost, extra or
    // reordered row fails here too.
    EXPECT_EQ(tableRows(d.data()), migratedForm(oldRows));
    std::string def;
    ASSERT_TRUE(readFile(d.data() + "/AltPCode.def", &def));
    EXPECT_EQ(def, currentProductDefinition());
    // With leftovers, a run that swapped the table but failed to clean up still counts as
    // migrated; the work folders are then not checked.
    if (leftovers) return;
    EXPECT_FALSE(dirExists(d.solvane() + "/Converted"));
    EXPECT_FALSE(dirExists(d.solvane() + "/Replaced"));
}

TEST(Migration, CopiesEveryRowWithItsValues) {
    DemoFolder d;
    const Files before = d.table();
    const std::vector<Row> oldRows = tableRows(d.data());
    ASSERT_EQ(oldRows.size(), 2u);
    EXPECT_EQ(oldRows[0].at("ICCBBAProdCode"), "E0001");
    EXPECT_EQ(oldRows[1].at("ICCBBAProdCode"), "E0002");
    EXPECT_EQ(oldRows[0].size(), 36u);

    // The demo table holds E0001 and E0002 with 36 columns each, the count of copiedColumns().
    MigrationRun r = run(d);
    EXPECT_EQ(r.result.outcome, Outcome::kCompleted) << r.result.message;
    // Five lines: four copies plus the conversion; index 0 is the .def copy and index 4 the .tbl
    // conversion.
    ASSERT_EQ(r.lines.size(), 5u);
    const std::string root = d.root() + "/";
    EXPECT_EQ(r.lines[0], "Copy of " + root + "Data/AltPCode.def to " + root + "Data/Old/Solvane/AltPCode.def completed");
    EXPECT_EQ(r.lines[4], "Conversion of " + root + "Data/Old/Solvane/AltPCode.tbl to " + root +
                              "Data/AltPCode.tbl completed");
    expectMigrated(d, oldRows);
    // The saved copies must equal the table as it was before the run, byte for byte.
    for (const char *name : kFour) {
        std::string saved;
        ASSERT_TRUE(readFile(d.solvane() + "/" + name, &saved)) << name;
        EXPECT_EQ(saved, before.at(name)) << name;
    }
    // The stamp is 17 digits followed by CRLF, 19 bytes, written both beside the new table and
    // beside the saved copy.
    const std::regex stamp("^[0-9]{17}\r\n$");
    for (const std::string &folder : {d.data(), d.solvane()}) {
        std::string s;
        ASSERT_TRUE(readFile(folder + "/AltPCode.dte", &s)) << folder;
        EXPECT_EQ(s.size(), 19u);
        EXPECT_TRUE(std::regex_match(s, stamp)) << s;
    }
}

TEST(Migration, CurrentLayoutOrNoInstallationTouchesNothing) {
    DemoFolder d;
    // Without "Installing" the run does nothing and does not even create the saved-copy folder.
    EXPECT_EQ(run(d, false).result.outcome, Outcome::kNothingToDo);
    EXPECT_FALSE(dirExists(d.solvane()));
    ASSERT_EQ(run(d).result.outcome, Outcome::kCompleted);
    const Files data = filesIn(d.data()), saved = filesIn(d.solvane());
    // The third run finds the marker line in the definition, reports no lines and leaves both
    // folders as the second run left them.
    MigrationRun again = run(d);
    EXPECT_EQ(again.result.outcome, Outcome::kNothingToDo);
    EXPECT_TRUE(again.lines.empty());
    EXPECT_EQ(filesIn(d.data()), data);
    EXPECT_EQ(filesIn(d.solvane()), saved);
}

TEST(Migration, NoInstallationKeyOrDataPath) {
    PosixFileLayer files;
    auto ignore = [](const std::string &, bool) {};
    // No installation at all and an empty DataPath both stop the run before any file is touched,
    // with the same message.
    EXPECT_EQ(runMigration(std::nullopt, files, ignore).message, kRegistryMissing);
    Installation empty;
    empty.values["Installing"] = "";
    empty.values["DataPath"] = "";
    RunResult r = runMigration(empty, files, ignore);
    EXPECT_EQ(r.outcome, Outcome::kNotStarted);
    EXPECT_EQ(r.message, kRegistryMissing);

    // A relative one would be the working folder's: nothing is started,
    // though the folder it names from there holds a table to migrate.
    DemoFolder d;
    // The relative DataPath is the demo folder's own name, and the working folder becomes its
    // parent, so the name does resolve to a table to migrate; the run must still refuse it.
    const fs::path folder = d.root(), before = fs::current_path();
    Installation relative;
    relative.values["Installing"] = "";
    relative.values["DataPath"] = folder.filename().string();
    const Files table = d.table(), saved = filesIn(d.solvane());
    fs::current_path(folder.parent_path());
    r = runMigration(relative, files, ignore);
    // The working folder is restored before any check, so the process-wide change does not outlast
    // this call.
    fs::current_path(before);
    EXPECT_EQ(r.outcome, Outcome::kNotStarted);
    EXPECT_EQ(r.message, "DataPath=" + folder.filename().string() + " of " + relative.file +
                             " is no absolute path: each program would take it from the folder it was started in, "
                             "and read the settings and serve the data of another folder; the administrator writes "
                             "the data folder's whole path, starting with /, as DataPath; nothing was changed.");
    EXPECT_EQ(d.table(), table);
    EXPECT_EQ(filesIn(d.solvane()), saved);
}

// The counts exceed the removed files by one: that extra one is a failure when .tbl is still there
// and a missing file when .tbl itself is gone.
TEST(Migration, MissingFilesAreCountedAndNothingIsConverted) {
    struct Case {
        std::vector<std::string> remove;
        const char *summary;
    } const cases[] = {
        {{"AltPCode.i01"}, "1 file copy or conversion has failed, 1 file was missing."},
        {{"AltPCode.i00", "AltPCode.i01"}, "1 file copy or conversion has failed, 2 files were missing."},
        {{"AltPCode.tbl"}, "2 files were missing."},
    };
    for (const Case &c : cases) {
        DemoFolder d;
        for (const auto &name : c.remove) std::filesystem::remove(d.data() + "/" + name);
        // A stale copy from an earlier run must not be converted.
        ASSERT_TRUE(makeDirs(d.solvane()));
        // A saved .i01 from an earlier run must not complete the set: conversion needs all four
        // copies of this run.
        ASSERT_TRUE(writeFileAtomic(d.solvane() + "/AltPCode.i01", "stale"));
        const Files before = d.table();
        MigrationRun r = run(d);
        EXPECT_EQ(r.result.outcome, Outcome::kFailed);
        EXPECT_EQ(r.result.message, c.summary);
        // Whatever is missing, the table in use keeps its bytes.
        EXPECT_EQ(d.table(), before);
        const std::string root = d.root() + "/";
        for (const auto &name : c.remove) {
            const std::string line = "Copy of " + root + "Data/" + name + " to " + root + "Data/Old/Solvane/" +
                                     name + " file missing";
            EXPECT_NE(std::find(r.lines.begin(), r.lines.end(), line), r.lines.end()) << line;
        }
    }
}

TEST(Migration, RefusesWhileAPrintServerHoldsTheDataFolder) {
    DemoFolder d;
    const Files before = d.table();
    testing::PrintServer server(d.root());
    ASSERT_TRUE(server.held());
    // refusal() reads the server's pid, which stop() resets to -1, so it is taken first.
    const std::string refusal = server.refusal(d.root());
    MigrationRun r = run(d);
    // The server is stopped before the checks, and the last one shows it no longer holds the
    // folder.
    server.stop();
    EXPECT_EQ(r.result.outcome, Outcome::kRefused);
    EXPECT_EQ(r.result.message, refusal);
    EXPECT_EQ(exitCodeOf(r.result.outcome), 2);
    EXPECT_TRUE(r.lines.empty());
    // A refused run stops before the first copy: no lines, no saved-copy folder.
    EXPECT_FALSE(dirExists(d.solvane()));
    EXPECT_EQ(d.table(), before);
    EXPECT_FALSE(printServerHolds(d.root()));
}

// The run holds the data folder's lock while it changes the table: a print
// server started on the folder meanwhile is refused, naming the migration,
// and starts once the run is over.
class ServerStartingMidRun : public PosixFileLayer {
public:
    // On the first copy, while the run holds the data folder's lock, this layer starts a server on
    // the folder and waits for its exit status and error output; the copy itself then proceeds as
    // usual.
    explicit ServerStartingMidRun(std::string root) : root_(std::move(root)) {}
    bool copyFile(const std::string &source, const std::string &target) override {
        // status stays -1 only until the first server has been tried, so later copies start no
        // other server.
        if (status < 0) {
            const std::string err = root_ + "/server.err";
            const pid_t pid = cv::test::startProgram({CV_SERVER_PROGRAM, "--data", root_, "--port",
                                                      std::to_string(port_.port()), "--bind", "127.0.0.1"},
                                                     {}, err);
            status = cv::test::exitStatus(pid);
            readFile(err, &said);
            std::filesystem::remove(err);
        }
        return PosixFileLayer::copyFile(source, target);
    }
    int status = -1;
    std::string said;

private:
    const cv::test::PortReservation port_;
    std::string root_;
};

TEST(Migration, APrintServerStartedDuringTheRunIsRefused) {
    DemoFolder d;
    ServerStartingMidRun files(d.root());
    MigrationRun r = run(d, files);
    EXPECT_EQ(r.result.outcome, Outcome::kCompleted) << r.result.message;
    // The server exits with 1 and names this test process as the holder, since the migration runs
    // in it.
    EXPECT_EQ(files.status, 1);
    EXPECT_EQ(files.said, "cvprintserver: the data folder " + d.root() + " is in use by Tessaryn (process " +
                              std::to_string(getpid()) + "), which holds " + d.root() +
                              "/Config/cvprintserver.lck; this server does not start\n");
    // Once the run is over the lock is free, and a new server holds the folder.
    testing::PrintServer after(d.root());
    EXPECT_TRUE(after.held());
}

// A fault walked through every operation of a run: each run either
// completes the migration or reports "failed" and leaves the table in use
// byte for byte, and the saved copies are never partial.
TEST(Migration, AFailureAnywhereLeavesTheTableInUse) {
    int faults = 0;
    for (int n = 1;; ++n) {
        DemoFolder d;
        const Files before = d.table();
        const std::vector<Row> oldRows = tableRows(d.data());
        // The layer fails its nth operation; fired() tells whether the run reached it.
        FaultyFileLayer files(n);
        MigrationRun r = run(d, files);
        // The first n past the run's last operation ends the walk.
        if (!files.fired()) break;
        ++faults;
        SCOPED_TRACE("operation " + std::to_string(n));
        if (r.result.outcome == Outcome::kCompleted) {
            // A fault after the swap can still end in kCompleted, with work folders left behind.
            expectMigrated(d, oldRows, true);
        } else {
            // A failed step is counted in the summary; a run that could not
            // start says why.
            if (r.result.outcome == Outcome::kFailed)
                EXPECT_NE(r.result.message.find("failed"), std::string::npos) << r.result.message;
            else
                EXPECT_EQ(r.result.outcome, Outcome::kNotStarted);
            EXPECT_FALSE(r.result.message.empty());
            EXPECT_EQ(d.table(), before);
            EXPECT_EQ(filesIn(d.data(), "AltPCode.").size(), before.size());
        }
        // Every saved copy except the stamp and .chg must equal the original bytes: a failed copy
        // leaves no partial file.
        for (const auto &[name, bytes] : filesIn(d.solvane(), "AltPCode.")) {
            if (name == "AltPCode.dte" || name == "AltPCode.chg") continue;
            EXPECT_EQ(bytes, before.at(name)) << name;
        }
    }
    // More than ten faulted operations show that the layer did reach the run's file steps.
    EXPECT_GT(faults, 10);
}

TEST(Migration, RowThatCannotBeAddedFailsWithoutSwapping) {
    DemoFolder d;
    const Files before = d.table();
    // Setting failInsertIndex to 0 targets the first row added to the converted table; the faults
    // are reset right after the run so later tests see a working engine.
    engineFaults().failInsertIndex = 0;
    MigrationRun r = run(d);
    engineFaults() = EngineFaults{};
    EXPECT_EQ(r.result.outcome, Outcome::kFailed);
    EXPECT_EQ(r.result.message, "1 file copy or conversion has failed.");
    EXPECT_EQ(d.table(), before);
    ASSERT_FALSE(r.lines.empty());
    // The last progress line names the row that could not be added.
    EXPECT_NE(r.lines.back().find("could not be added"), std::string::npos) << r.lines.back();
}

TEST(Migration, DefinitionWithoutACopiedColumnIsRefusedUntouched) {
    DemoFolder d;
    std::string def;
    ASSERT_TRUE(readFile(d.data() + "/AltPCode.def", &def));
    // erase(pos) cuts from RequiredDateCode to the end, so the index line is written back after
    // the renamed column.
    def.erase(def.find("RequiredDateCode,C,1;"));
    def += "RequiredDate,C,1;\r\nICCBBA_Code: ICCBBAProdCode;\r\n";
    ASSERT_TRUE(writeFileAtomic(d.data() + "/AltPCode.def", def));
    const Files before = d.table();
    MigrationRun r = run(d);
    // A definition without a copied column stops the run before the saved-copy folder is created.
    EXPECT_EQ(r.result.outcome, Outcome::kNotStarted);
    EXPECT_NE(r.result.message.find("lacks the column RequiredDateCode"), std::string::npos) << r.result.message;
    EXPECT_EQ(d.table(), before);
    EXPECT_FALSE(dirExists(d.solvane()));
}

TEST(Migration, EmptyTableAndMissingOldFolder) {
    DemoFolder d;
    std::filesystem::remove_all(d.data() + "/Old");
    // No table files, no "Old" folder, no .chg: the run must create its folders itself.
    for (const char *name : kFour) std::filesystem::remove(d.data() + "/" + name);
    std::filesystem::remove(d.data() + "/AltPCode.chg");
    std::string def = currentProductDefinition();
    // Removing the two lines the current layout adds gives an old-layout definition for an empty
    // table.
    for (const char *line : {"TestMessage,C,500,\r\n", "PrintReverseTM,C,1,\r\n"}) def.erase(def.find(line), strlen(line));
    ASSERT_EQ(PliSAM_TableCreate(d.data() + "/", def), PL_NOERROR);
    MigrationRun r = run(d);
    EXPECT_EQ(r.result.outcome, Outcome::kCompleted) << r.result.message;
    // Zero rows migrate to zero rows with the current definition.
    expectMigrated(d, {});
}

TEST(Migration, LeftoverOfAnInterruptedSwapStopsTheConversion) {
    DemoFolder d;
    // A file left in "Replaced" by an interrupted swap stops the conversion: the run fails and the
    // table in use stays as it was.
    ASSERT_TRUE(makeDirs(d.solvane() + "/Replaced"));
    ASSERT_TRUE(writeFileAtomic(d.solvane() + "/Replaced/AltPCode.tbl", "earlier"));
    const Files before = d.table();
    MigrationRun r = run(d);
    EXPECT_EQ(r.result.outcome, Outcome::kFailed);
    EXPECT_EQ(d.table(), before);
    EXPECT_NE(r.lines.back().find("An earlier migration"), std::string::npos);
}

// Singular and plural forms, the comma between the two parts, and "" when both counts are zero.
TEST(MigrationParts, SummaryTexts) {
    struct Case {
        int failed, missing;
        const char *text;
    } const cases[] = {
        {0, 0, ""},
        {1, 0, "1 file copy or conversion has failed."},
        {3, 0, "3 file copies or conversions have failed."},
        {0, 1, "1 file was missing."},
        {1, 2, "1 file copy or conversion has failed, 2 files were missing."},
        {2, 1, "2 file copies or conversions have failed, 1 file was missing."},
    };
    for (const Case &c : cases) EXPECT_EQ(summaryText(c.failed, c.missing), c.text);
}

// The marker must be a whole line: a leading space or text after the last comma rejects it, while
// LF line endings are accepted.
TEST(MigrationParts, CurrentLayoutMarkerIsAWholeLine) {
    EXPECT_TRUE(isCurrentLayout(currentProductDefinition()));
    EXPECT_TRUE(isCurrentLayout("AltPCode:\nTestMessage,C,500,\nX,C,1;"));
    EXPECT_FALSE(isCurrentLayout("AltPCode:\r\n TestMessage,C,500,\r\n"));
    EXPECT_FALSE(isCurrentLayout("AltPCode:\r\nTestMessage,C,500,0\r\n"));
    EXPECT_EQ(copiedColumns().size(), 36u);
    EXPECT_EQ(copiedColumns().front(), "ICCBBAProdCode");
    EXPECT_EQ(copiedColumns().back(), "RequiredDateCode");
}

TEST(MigrationParts, CopyInBlocksOfAnyLength) {
    cv::testing::TempDir dir;
    PosixFileLayer files;
    // Empty, one byte, and sizes at and just past multiples of 65536.
    for (size_t size : {size_t{0}, size_t{1}, size_t{65536}, size_t{65537}, size_t{131072}}) {
        std::string content(size, '\0');
        // i*7+size gives each size its own byte pattern, so a misplaced or repeated block shows
        // up.
        for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>(i * 7 + size);
        ASSERT_TRUE(writeFileAtomic(dir.path() + "/src", content));
        ASSERT_TRUE(files.copyFile(dir.path() + "/src", dir.path() + "/dst")) << size;
        std::string copied;
        ASSERT_TRUE(readFile(dir.path() + "/dst", &copied));
        EXPECT_EQ(copied, content) << size;
    }
    // A missing source fails before any target file is created.
    EXPECT_FALSE(files.copyFile(dir.path() + "/none", dir.path() + "/made"));
    EXPECT_FALSE(fileExists(dir.path() + "/made"));  // the source is opened first
}

TEST(MigrationParts, LiveRowCountSkipsDeletedRows) {
    DemoFolder d;
    int h = PliSAM_TableOpen(d.data() + "/", "AltPCode");
    ASSERT_GE(h, 0);
    ASSERT_EQ(PliSAM_FindFirst(h), PL_NOERROR);
    ASSERT_EQ(PliSAM_RowReadWithLock(h), PL_NOERROR);
    // Deleting a row leaves its bytes in the .tbl file, so of the two rows only one is live.
    ASSERT_EQ(PliSAM_RowDelete(h), PL_NOERROR);
    PliSAM_TableClose(h);
    std::string bytes;
    ASSERT_TRUE(readFile(d.data() + "/AltPCode.tbl", &bytes));
    EXPECT_EQ(liveRowCount(bytes), 1);
    // One byte short of the file, or a few bytes of text, is no data file: nullopt.
    EXPECT_EQ(liveRowCount(bytes.substr(0, bytes.size() - 1)), std::nullopt);
    EXPECT_EQ(liveRowCount("short"), std::nullopt);
}

}  // namespace
}  // namespace cv::migrate
