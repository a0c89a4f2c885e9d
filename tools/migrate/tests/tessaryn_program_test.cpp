// Tessaryn as the installer runs it: --batch, its output and exit codes.
#include <gtest/gtest.h>

#include "tools/migrate/migrator.h"
#include "tools/migrate/tests/migrate_fixture.h"

namespace cv::migrate {
namespace {

using testing::DemoFolder;
using testing::Files;
using testing::runCommand;
using testing::tableRows;

// Result of one run of the program: its exit status and everything it wrote to stdout and to
// stderr.
struct ProgramRun {
    int exitCode;
    std::string out, err;
};

// Runs the program through the shell with CORVANTA_INSTALLATION set to the demo folder's
// installation file. Both streams go to files under the folder's root, which are read back and
// then deleted, so a later run in the same folder starts with none left. installing picks which
// installation file the folder hands out.
ProgramRun tessaryn(const DemoFolder &d, const std::string &args, bool installing = true) {
    const std::string out = d.root() + "/out.txt", err = d.root() + "/err.txt";
    ProgramRun r;
    // CV_TESSARYN_PROGRAM is a string literal joined with the literal spaces around it; the exit
    // code is whatever runCommand reports for the whole command.
    r.exitCode = runCommand("CORVANTA_INSTALLATION=" + d.installationFile(installing) + " " CV_TESSARYN_PROGRAM " " +
                            args + " >" + out + " 2>" + err);
    readFile(out, &r.out);
    readFile(err, &r.err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return r;
}

TEST(TessarynBatch, MigratesAndReportsEachStep) {
    DemoFolder d;
    const auto oldRows = tableRows(d.data());
    // First run on an old table: exit 0, nothing on stderr and one stdout line per step.
    ProgramRun r = tessaryn(d, "--batch");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string root = d.root() + "/";
    std::string expected;
    // Each of the table's four files is copied from Data into Data/Old/Solvane in this order. Then
    // one conversion reads the saved copy of the .tbl and writes the new table back into Data.
    for (const char *name : {"AltPCode.def", "AltPCode.i00", "AltPCode.i01", "AltPCode.tbl"})
        expected += std::string("Copy of ") + root + "Data/" + name + " to " + root + "Data/Old/Solvane/" + name +
                    " completed\n";
    expected += "Conversion of " + root + "Data/Old/Solvane/AltPCode.tbl to " + root + "Data/AltPCode.tbl completed\n";
    EXPECT_EQ(r.out, expected);
    const auto rows = tableRows(d.data());
    ASSERT_EQ(rows.size(), 2u);
    for (size_t i = 0; i < rows.size(); ++i) {
        // Each row keeps the old values of copiedColumns, while these two columns come out as "F"
        // and empty text.
        for (const std::string &c : copiedColumns()) EXPECT_EQ(rows[i].at(c), oldRows[i].at(c)) << c;
        EXPECT_EQ(rows[i].at("PrintReverseTM"), "F");
        EXPECT_EQ(rows[i].at("TestMessage"), "");
    }
    // Run again: the table is current now.
    const Files after = d.table();
    // The second run finds the table current, so it prints nothing and leaves every file of the
    // table as it was.
    r = tessaryn(d, "--batch");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(d.table(), after);
}

TEST(TessarynBatch, MissingFilesGoToTheSummaryOnStderr) {
    DemoFolder d;
    // With one index file gone, the run exits 1 and prints a "file missing" step line on stdout.
    // The summary on stderr counts one failure and one missing file.
    std::filesystem::remove(d.data() + "/AltPCode.i01");
    ProgramRun r = tessaryn(d, "--batch");
    EXPECT_EQ(r.exitCode, 1);
    const std::string root = d.root() + "/";
    EXPECT_NE(r.out.find("Copy of " + root + "Data/AltPCode.i01 to " + root +
                         "Data/Old/Solvane/AltPCode.i01 file missing\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.err, "1 file copy or conversion has failed, 1 file was missing.\n");

    DemoFolder two;
    std::filesystem::remove(two.data() + "/AltPCode.i00");
    std::filesystem::remove(two.data() + "/AltPCode.i01");
    // Two missing files still give a failure count of one, while the missing count and its wording
    // switch to the plural.
    r = tessaryn(two, "--batch");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "1 file copy or conversion has failed, 2 files were missing.\n");
}

TEST(TessarynBatch, FailedCopyLeavesTheTableInUse) {
    DemoFolder d;
    const Files before = d.table();
    // The copy's temporary file cannot be made where a folder stands.
    ASSERT_TRUE(makeDirs(d.solvane() + "/AltPCode.tbl.tmp~"));
    ProgramRun r = tessaryn(d, "--batch");
    EXPECT_EQ(r.exitCode, 1);
    // The blocked copy is reported as failed on stdout. The summary counts two failures, and the
    // table in use is unchanged.
    EXPECT_NE(r.out.find("Data/Old/Solvane/AltPCode.tbl failed\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "2 file copies or conversions have failed.\n");
    EXPECT_EQ(d.table(), before);
}

TEST(TessarynBatch, RefusedWhileThePrintServerRuns) {
    DemoFolder d;
    const Files before = d.table();
    // The fake server holds the data root as a running one would. Its refusal text is taken before
    // the run, so stderr can be compared with it verbatim.
    testing::PrintServer server(d.root());
    ASSERT_TRUE(server.held());
    const std::string refusal = server.refusal(d.root());
    ProgramRun r = tessaryn(d, "--batch");
    server.stop();
    // A refused run exits 2, writes only the refusal, touches no file of the table and never
    // creates the Solvane folder.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, refusal + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(d.table(), before);
    EXPECT_FALSE(dirExists(d.solvane()));
}

TEST(TessarynProgram, HelpVersionAndBadArguments) {
    struct Case {
        const char *args;
        int exitCode;
        const char *text;  // in stdout or stderr
    } const cases[] = {
        {"--help", 0, "usage: Tessaryn"},
        {"--version", 0, "Tessaryn "},
        {"--bogus", 2, "usage: Tessaryn"},
        {"--batch extra", 2, "usage: Tessaryn"},
        {"-batch", 2, "usage: Tessaryn"},
    };
    // Each case gets a fresh demo folder, and its text may appear on either stream. No case may
    // change the table or create the Solvane folder; a single-dash "-batch" counts as a bad
    // argument.
    for (const Case &c : cases) {
        DemoFolder d;
        const Files before = d.table();
        ProgramRun r = tessaryn(d, c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args;
        EXPECT_NE((r.out + r.err).find(c.text), std::string::npos) << c.args << ": " << r.out << r.err;
        EXPECT_EQ(d.table(), before) << c.args;
        EXPECT_FALSE(dirExists(d.solvane())) << c.args;
    }
}

TEST(TessarynProgram, NotInstallingOrNoKey) {
    DemoFolder d;
    const Files before = d.table();
    // When the installation file does not say it is installing, the program exits 0 without
    // touching the table.
    ProgramRun r = tessaryn(d, "--batch", false);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(d.table(), before);
    // With an installation file that does not exist, the run exits 1, and stderr holds exactly
    // kRegistryMissing plus a newline; stdout is discarded.
    r.exitCode = runCommand("CORVANTA_INSTALLATION=" + d.root() + "/none.ini " CV_TESSARYN_PROGRAM
                            " --batch >/dev/null 2>" + d.root() + "/err.txt");
    std::string err;
    readFile(d.root() + "/err.txt", &err);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(err, std::string(kRegistryMissing) + "\n");
}

}  // namespace
}  // namespace cv::migrate
