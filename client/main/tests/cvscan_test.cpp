// cvscan as a program: each scan line against the lines it must print,
// with the shipped lookup lists and small product and N-code files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <memory>
#include <vector>

#include "testsupport/test_dirs.h"

namespace {

namespace fs = std::filesystem;

// What one cvscan run leaves behind: the exit code, and everything it wrote to standard output
// (standard error is discarded in run).
struct Output {
    // Stays -1 when the shell did not end by a normal exit, so such a run never passes as exit
    // code 0.
    int rc = -1;
    std::string out;
};

// One temporary folder serves the whole suite: SetUpTestSuite writes the lookup files once, and
// every run rewrites in.txt and out.txt in that same folder, so runs must follow one another,
// never overlap.
class CvScan : public ::testing::Test {
protected:
    // Static, so a single folder outlives each test and is removed only when TearDownTestSuite
    // resets it.
    static inline std::unique_ptr<cv::testing::TempDir> temp;  // its own: made by mkdtemp
    // A copy of the folder's path for run, files and the derived suite; it is valid only between
    // SetUpTestSuite and TearDownTestSuite.
    static inline fs::path dir;

    static void SetUpTestSuite() {
        temp = std::make_unique<cv::testing::TempDir>();
        dir = temp->path();
        // A folder with no lists in it, given as --data by MissingListsNamed so that the
        // special-testing lists cannot be opened.
        fs::create_directories(dir / "empty");
        // Two product rows of quoted fields: E0001's long row holds the values the E0001 cases
        // expect, such as the test message Irradiated, and E0002's short row carries the caution
        // code 03 in its eighth field, which sstable.txt keys.
        std::ofstream(dir / "products.txt")
            << "\"E0001\",\"RBCCPD100011\",\"RED BLOOD CELLS\",\"\",\"\",\"\",\"\",\"\",\"\",\"Irradiated\","
               "\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
               "\"\",\"\",\"\",\"\",\"\",\"42\",\"D\",\"C\"\n"
            << "\"E0002\",\"PLT\",\"PLATELETS\",\"\",\"\",\"\",\"\",\"03\"\n";
        // N0001 also has a row in spctst.txt, which gives its expected message CMV NEG; N0012 has
        // none, which is why its case expects the warning offering to add a message.
        std::ofstream(dir / "ncodes.txt") << "\"N0001\",\"CMV tested\",\"\"\n\"N0012\",\"Hemoglobin S\",\"\"\n";
        std::ofstream(dir / "spctst.txt") << "\"N0001\",\"CMV tested\",\"CMV NEG\",\"CMV negative\"\n";
        // Caution "03" (E0002): a default statement and one question.
        std::ofstream(dir / "qntable.txt") << "\"Q1\",\"Is the unit irradiated?\"\n";
        // S1 is the default statement that sstable.txt's row 03 names, and S3 the statement paired
        // with question Q1.
        std::ofstream(dir / "sntable.txt") << "\"S1\",\"Default stmt\"\n\"S3\",\"Stmt three\"\n";
        // Row 03 gives the default S1 and the pair Q1/S3; with the question answered No, the case
        // for E0002 expects gStmtText to stay Default stmt.
        std::ofstream(dir / "sstable.txt") << "\"03\",\"S1\",\"\",\"Q1/S3\",\"\"\n";
    }
    static void TearDownTestSuite() { temp.reset(); }

    // Writes the input to a file and runs cvscan through the shell, feeding that file in and
    // sending its output to another file, then reads that file back whatever the exit code.
    static Output run(const std::string &args, const std::string &input) {
        const fs::path in = dir / "in.txt", out = dir / "out.txt";
        // Binary mode keeps each byte as written, so a case's \r\n or tab reaches cvscan
        // unchanged.
        std::ofstream(in, std::ios::binary) << input;
        // The shell splits args on spaces, so each option and its value must be separated by a
        // space; files() begins with one for this reason.
        const std::string cmd = std::string(CV_BINARY_DIR) + "/client/main/cvscan " + args + " < " + in.string() +
                                " > " + out.string() + " 2>/dev/null";
        Output r;
        // std::system returns a wait status, not the exit code; WIFEXITED/WEXITSTATUS unpack it.
        int status = std::system(cmd.c_str());
        r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream f(out);
        std::stringstream ss;
        ss << f.rdbuf();
        r.out = ss.str();
        return r;
    }
    // Points cvscan at the product file and the five tables written in SetUpTestSuite, each given
    // as a --table Name=path option.
    static std::string files() {
        return " --products " + (dir / "products.txt").string() + " --table NCodes=" + (dir / "ncodes.txt").string() +
               " --table SpcTst=" + (dir / "spctst.txt").string() + " --table QnTable=" + (dir / "qntable.txt").string() +
               " --table SnTable=" + (dir / "sntable.txt").string() + " --table SSTable=" + (dir / "sstable.txt").string();
    }
};

// Matches whole lines only, so an expected "gExpDateText=" passes only where that field printed
// empty, and never passes on "gExpDateText=01 MAR 2026".
bool hasLine(const std::string &out, const std::string &line) {
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);)
        if (l == line) return true;
    return false;
}

// Each case is run with its input as standard input and checked only for the lines it lists; other
// lines and their order are not checked.
TEST_F(CvScan, ScansAndTheLinesTheyPrint) {
    struct Case {
        std::string args, input;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", "=W00002600000100&>0260601430\n",
         {"scan 1 structures=2", "gDIN=W000026000001F", "gFlagCharacters=00", "gExpDateText=01 MAR 2026 14:30",
          "gExpDate=2026-03-01", "gExpTime=14:30", "gExpTimeSet=T", "gExpDateOnly=F", "gScanStructCount=2"}},
        {"", "=>026366\n", {"message error sound 026366 is not a valid Date.", "gExpDateText="}},
        // An hour past 23 or a minute past 59 is no time; nothing is stored.
        {"", "=>0260602430\n", {"message error sound 0260602430 is not a valid Date.", "gExpDateCode="}},
        {"", "=>0260601260\n", {"message error sound 0260601260 is not a valid Date.", "gExpTimeSet=F"}},
        {"", "=*966060\n", {"gCollDate=1966-03-01", "gCollDateOnly=T"}},
        {"--today 2999-06-01", "=>000001\n", {"gExpDateText=01 JAN 3000"}},
        {"", "=W000026000001\n", {"gDIN=W000026000001F", "gFlagCharacters="}},
        {"", "=W0000260000010A\n",
         {"message error sound W0000260000010A is not a valid Donation Identification Number.", "gDIN="}},
        {"", "hello\n", {"scan 1 structures=0", "message error silent hello is not a valid Data Structure."}},
        {"", "\n", {"scan 1 structures=0", "gScanStructCount=0"}},
        {"", "=#1\t\n", {"message warning silent =#1 is an unknown data structure."}},
        {"", "=%5100\r\n",
         {"gABORhCode=51", "gABOOffset=0", "gDonationType=Volunteer Allogeneic Donation", "gDonorTypeText=VOLUNTEER DONOR"}},
        {"--prompt-intended-use", "=%5100\n", {"dialog intended-use-prompt"}},
        {"", "=<E0001VAb\n",
         {"gProductCode=E0001", "gProdTestMessage=Irradiated", "divided=T", "div1=A", "div2=b",
          "gProdDonationType=Volunteer Allogeneic Donation", "gDonTypeIntUseCode=V"}},
        // A caution code asks its questions of the product (answered No):
        // the default statement stays.
        {"", "=<E0002V00\n",
         {"message question silent For product E0002 (PLATELETS):\\nIs the unit irradiated?",
          "gStmtText=Default stmt", "gAffQuestCode="}},
        // A refused product code names the code and leaves no product.
        {"", "=<E0009V00\n",
         {"message error silent ERR(012) Can't find referenced product code\\nProduct code E0009V00 is not on file, "
          "so the label has no product now: scan the product again, or click the label's Product information to "
          "choose it from the list.",
          "gProductCode="}},
        {"", "=<E0001v00\n",
         {"message error silent =<E0001v00 is not a valid product code\\nThe label has no product now: scan the "
          "product again, or click the label's Product information to choose it from the list."}},
        {"--keep --resolve-on-product", "=<E0001A00\n=%5100\n",
         {"gDonationType=Autologous", "gProdDonationType=Autologous"}},
        {"--autologous-donor", "=<E0001A00\n", {"gDonorTypeText=AUTOLOGOUS DONOR"}},
        {"", "&(N0001junk\n", {"gTestCode=&(N0001", "gTestMessage=CMV NEG"}},
        {"", "&(N0012\n",
         {"message warning silent No message is associated with N0012. Would you like to open the NCode Edit "
          "screen and add a message?",
          "gTestCode=&(N0012", "gTestMessage="}},
        {"", "&(N0099\n", {"message error sound N0099 is not a valid NCode."}},
        {"", "&(1aaab\n", {"message error sound 1aaab is not a valid NCode."}},
        {"", "=\\999999999999999900\n", {"dialog test-message", "gTestCode==\\\\999999999999999900"}},
        {"", "=\\999999999999999907\n",
         {"message error silent The value of positions 17 and 18 in the special test code: 999999999999999907 is "
          "invalid. According to ICCBBA this code has been removed."}},
        {"", "=\\999999999999999950\n",
         {"message error silent The value of positions 17 and 18 in the special test code: 999999999999999950 is "
          "invalid. According to ICCBBA the value is reserved for future use."}},
        {"", "&{010207089999999999x\n",
         {"dialog test-message", "gTestCode=&{010207089999999999", "gDS14Parts=A1|A2|B7|B8"}},
        {"", "&{010207060000000000\n",
         {"message error silent Positions 7 and 8 (06) of the special test code is not valid."}},
    };
    for (const Case &c : cases) {
        // The fixed --today 2026-01-01 comes first, and the case's own options follow it before
        // the lookup files.
        Output r = run("--today 2026-01-01 " + c.args + files(), c.input);
        // The scan input is printed with any failure so the failing case can be told apart.
        EXPECT_EQ(r.rc, 0) << c.input;
        // Each wanted line is checked on its own, and a failure shows the line and the whole
        // output.
        for (const std::string &line : c.lines) EXPECT_TRUE(hasLine(r.out, line)) << c.input << "\nwants: " << line << "\n" << r.out;
    }
}

// The Rh message keeps its LF CR pairs (escaped) and its quoted passage.
TEST_F(CvScan, RhRuleMessageEscaped) {
    // Given no files(), so this run has no product file or tables passed to it.
    Output r = run("--today 2026-01-01", "=\\100000000000010000\n");
    // The doubled backslashes in the C++ literal mean the output must hold a backslash followed by
    // n or r, not real line breaks.
    EXPECT_NE(r.out.find("document:\\n\\r\\n\\r\"Common Rh antigens"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Red Blood Cell Antigens.\n"), std::string::npos) << r.out;
}

// Without the special-testing lists the box names the file and the next
// structure is still decoded.
TEST_F(CvScan, MissingListsNamed) {
    // Each input is a special-test structure followed by an expiration structure, so the run shows
    // whether decoding carries on past the list that failed to open.
    for (const char *scan : {"=\\999999999999999900&>026060\n", "&{010207089999999999&>026060\n"}) {
        // --data names the empty folder and no lookup files are passed.
        Output r = run("--today 2026-01-01 --data " + (dir / "empty").string(), scan);
        EXPECT_NE(r.out.find("message error silent Cannot open file"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("SpecialTestDS1"), std::string::npos) << r.out;
        // The trailing expiration structure must still be decoded to its full text.
        EXPECT_TRUE(hasLine(r.out, "gExpDateText=01 MAR 2026")) << r.out;
    }
}

// Only the options vary; the same valid scan is fed each time, so the exit code comes from parsing
// the options or opening the files.
TEST_F(CvScan, ExitCodes) {
    struct Case {
        std::string args;
        int rc;
    };
    const Case cases[] = {
        {"", 0},
        {"--bogus", 2},
        {"--today 2026-13-01", 2},
        {"--table Facility=x", 2},
        {"--products /nonexistent/products.txt", 1},
        {"--table NCodes=/nonexistent/ncodes.txt", 1},
    };
    // Expected codes: 0 for no options, 2 for an unknown option, a month of 13 or a table name not
    // accepted, and 1 for a product or table file that does not exist.
    for (const Case &c : cases) EXPECT_EQ(run(c.args, "=>026060\n").rc, c.rc) << c.args;
}


// --verification: the verification window's own decoding, with lists made
// for it (a group without base code taking offsets, one with a base code).
class CvScanVerification : public CvScan {
protected:
    // The static members are CvScan's, so calling the base first gives this suite a fresh folder
    // with the shared files, to which the verification data tree is added.
    static void SetUpTestSuite() {
        CvScan::SetUpTestSuite();
        fs::create_directories(dir / "vdata/Data/ABORh");
        // O Pos has no base code and A Pos has base code 62 in its last field; for example =%5300
        // lies 53 − 51 = 2 from O Pos, and the row with offset 2 below, Directed Donation, is the
        // intended use the case expects.
        std::ofstream(dir / "vdata/Data/ABORh/ABORhGroups.txt")
            << "\"O Pos\",\"51\",\"1\",\"T\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\n"
            << "\"A Pos\",\"62\",\"1\",\"T\",\"\",\"\",\"\",\"\",\"\",\"\",\"62\"\n"
            << "\"Pooled\",\"P1\",\"1\",\"F\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\n";
        // The third field is the offset from the group's code, which the group cases above match
        // against.
        std::ofstream(dir / "vdata/Data/ABORh/DonationType.txt")
            << "\"Volunteer Allogeneic Donation\",\"V\",\"0\"\n"
            << "\"Directed Donation\",\"D\",\"2\"\n"
            << "\"Autologous Donation\",\"A\",\"-1\"\n";
        // The only facility on file; the case with facility W9999 expects "The Facility does not
        // exist" and an empty DIN.
        std::ofstream(dir / "facilities.txt") << "\"W1234\",\"Corvanta Demo Blood Centre\"\n";
    }
    // Fixes today at 2026-03-01 for this suite and appends a case's extra options after the lookup
    // files.
    static std::string args(const std::string &more = "") {
        return "--verification --today 2026-03-01 --data " + (dir / "vdata").string() + " --facilities " +
               (dir / "facilities.txt").string() + files() + " " + more;
    }
};

// Same checking as the base suite: only the listed lines are required, each matched whole.
TEST_F(CvScanVerification, ScansAndTheFieldsTheyFill) {
    struct Case {
        std::string more, input;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", "=*999001\n", {"colDateCode=999001", "colDateText=01 JAN 1999"}},
        {"", "=*026365\n", {"colDateText=31 DEC 2026"}},
        {"--today 2950-06-01", "=*001001\n", {"colDateText=01 JAN 3001"}},
        {"", "&>0261252359\n", {"expDateCode=0261252359", "expDateText=05 MAY 2026 23:59"}},
        {"", "=*026000\n", {"message error sound 026000 is not a valid Date.", "colDateCode=", "colDateText="}},
        {"", "=*025366\n", {"message error sound 025366 is not a valid Date.", "colDateText="}},
        {"", "=*02A001\n", {"message error sound *02A001 is not a valid Collection Date."}},
        {"", "=>02600\n", {"message error sound >02600 is not a valid Expiration Date."}},
        {"", "=<E0001W00\n", {"message error silent =<E0001W00 is not a valid product code"}},
        {"", "abc\n", {"message error silent abc is not a valid Data Structure."}},
        {"", "x&y\n", {"message error silent x&&y is not a valid Data Structure."}},
        // 16 and 14 characters give the same number; an unknown facility
        // fills nothing.
        {"", "=W123426123456=%5100\n", {"DIN=W123426123456", "facilityName=Corvanta Demo Blood Centre"}},
        {"", "=W12342612345600\n", {"DIN=W123426123456"}},
        {"", "=W999926123456\n", {"message information silent The Facility does not exist", "DIN="}},
        {"", "=W12342612\n", {"message error sound W12342612 is not a valid Donation Identification Number."}},
        // Offsets by distance from a group without base code, by a base
        // code, and the offsets that need the operator.
        {"", "=%5300\n", {"ABORhCode=5300", "groupFactor=O Pos", "intendedUse1=Directed Donation"}},
        {"", "=%6400\n", {"groupFactor=A Pos", "intendedUse1=Directed Donation"}},
        {"", "=%5100\n", {"groupFactor=O Pos", "intendedUse1=Intended Use Not Specified"}},
        {"", "=%5000\n", {"groupFactor=O Pos", "intendedUse1=Intended Use Not Specified"}},
        {"--prompt-intended-use", "=%5000\n", {"dialog intended-use-prompt"}},
        // A code no row reads empties the group an earlier scan left.
        {"--keep", "=%5100\n=%X100\n",
         {"message error sound X100 is not a valid Blood Group.", "ABORhCode=", "groupFactor=", "intendedUse1="}},
        // A bad structure among good ones: the others are still decoded.
        {"", "=W123426123456=>02A001=<E0001V00\n",
         {"message error sound >02A001 is not a valid Expiration Date.", "DIN=W123426123456", "productCode=E0001",
          "productDesc=RED BLOOD CELLS", "intendedUse2=Volunteer Allogeneic Donation", "intendedUse1="}},
        {"--keep --resolve-on-product", "=%5100\n=<E0001D00\n",
         {"intendedUse1=Directed Donation", "intendedUse2=Directed Donation"}},
        // Without the option the product fills its own intended use only.
        {"--keep", "=%5100\n=<E0001D00\n",
         {"intendedUse1=Intended Use Not Specified", "intendedUse2=Directed Donation"}},
        {"", "=<E0099V00\n", {"message information silent ERR(012) Can't find referenced product code"}},
        {"", "&(N0012\n", {"testCode=N0012", "testDesc=Hemoglobin S"}},
        {"", "&(N0002\n", {"testCode=N0002", "testDesc=Not on file"}},
        {"", "&(N001\n", {"message error sound N001 is not a valid Data Structure.", "testCode="}},
        {"", "=\\123456789012345678\n", {"testCode=123456789012345678", "testDesc=Not on file"}},
        {"", "&{123456789012345678\n", {"testDesc=Not on file"}},
    };
    for (const Case &c : cases) {
        // Options differ per case only by the extra options appended by args().
        const Output r = run(args(c.more), c.input);
        EXPECT_EQ(r.rc, 0) << c.input;
        // A failure names the input and the missing line and shows the whole output.
        for (const std::string &line : c.lines) EXPECT_TRUE(hasLine(r.out, line)) << c.input << " lacks " << line << "\n" << r.out;
    }
}

// The whole output is compared exactly: the scan header, then the 14 fields in the record's order,
// then an empty line.
TEST_F(CvScanVerification, FieldsInTheRecordsOrder) {
    const Output r = run(args(), "=W123426123456\n");
    const std::string names[] = {"DIN",          "facilityName", "ABORhCode",   "groupFactor", "intendedUse1",
                                 "productCode",  "productDesc",  "intendedUse2", "expDateCode", "expDateText",
                                 "colDateCode",  "colDateText",  "testCode",    "testDesc"};
    std::string expected = "scan 1\n";
    // Only DIN and facilityName have values for this scan; every other field is printed as name=
    // with nothing after it.
    for (const std::string &n : names) expected += n + "=" + (n == "DIN" ? "W123426123456" : n == "facilityName" ? "Corvanta Demo Blood Centre" : "") + "\n";
    // The extra newline is the empty line expected after the record.
    EXPECT_EQ(r.out, expected + "\n");
}

}  // namespace
