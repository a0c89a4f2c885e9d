// The export file: its line, its name, where it may be written, and the
// warning when it cannot be.
#include "library/formatting/export_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/event_log.h"

namespace cv {
namespace {

namespace fs = std::filesystem;

// Each field is put in double quotes with any quote inside it doubled, so Lab "A" becomes "Lab
// ""A""". The CR LF inside the last field turns into two spaces, so the closing CR LF stays the
// only line break. Values starting with =, <, %, & or > are kept as given.
TEST(ExportLine, QuotedFieldsThatCannotBreakTheLine) {
    ExportFields f{"10.0.0.5", "Lab \"A\"", "=W12342412345600", "=<E0001V00", "=%5100", "&>0250052359",
                   "450 mL\r\nInjected"};
    EXPECT_EQ(exportLine(f), "\"10.0.0.5\",\"Lab \"\"A\"\"\",\"=W12342412345600\",\"=<E0001V00\",\"=%5100\","
                             "\"&>0250052359\",\"450 mL  Injected\"\r\n");
    // A default ExportFields still gives all seven fields, each an empty pair of quotes, and the
    // closing CR LF.
    EXPECT_EQ(exportLine(ExportFields{}), "\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
}

// exportFields takes the bar code and attribute values from GlobalStruct and the first two fields
// from the port; the two ports here differ only in their PortIntr and PortDescr text.
TEST(ExportLine, FieldsOfEachKind) {
    GlobalStruct g;
    g.gDINBC = "=W12342412345600";
    g.gABOBC = "=%5100";
    g.gProductBC = "=<E0001V00";
    g.gExpDateTimeBC = "=>025005";
    g.gQuenmarAddAttributes = "450 mL";
    PortStruct net{}, serial{};
    std::snprintf(net.PortIntr, sizeof net.PortIntr, "192.168.1.20");
    std::snprintf(net.PortDescr, sizeof net.PortDescr, "Blood bank");
    std::snprintf(serial.PortIntr, sizeof serial.PortIntr, "COM1");
    std::snprintf(serial.PortDescr, sizeof serial.PortDescr, "Desk");
    EXPECT_EQ(exportFields(ExportKind::kFullFace, &net, g),
              (ExportFields{"192.168.1.20", "Blood bank", "=W12342412345600", "=<E0001V00", "=%5100", "=>025005",
                            "450 mL"}));
    // With "COM1" as its interface the port adds nothing, so only the first two fields differ from
    // the network case.
    EXPECT_EQ(exportFields(ExportKind::kFullFace, &serial, g),
              (ExportFields{"", "", "=W12342412345600", "=<E0001V00", "=%5100", "=>025005", "450 mL"}));
    // The product-and-date kind with no port keeps only gProductBC, gExpDateTimeBC and the
    // attributes, and leaves the DIN and ABO fields empty.
    EXPECT_EQ(exportFields(ExportKind::kProductAndDate, nullptr, g),
              (ExportFields{"", "", "", "=<E0001V00", "", "=>025005", "450 mL"}));
}

// The name is the key's ASCII letters and digits, then "_", the date as YYYYMMDD, "_", the time as
// HHMMSS plus three millisecond digits, then ".txt". So "../../etc/x" keeps only "etcx", the byte
// 0xE9 is dropped, and an empty key makes the name start with "_".
TEST(ExportName, OnlyLettersAndDigitsOfTheKey) {
    const LocalTime t{2024, 3, 7, 9, 5, 2, 45, 4};
    const struct {
        const char *key, *name;
    } cases[] = {{"W12342412345600", "W12342412345600_20240307_090502045.txt"},
                 {"", "_20240307_090502045.txt"},
                 {"../../etc/x", "etcx_20240307_090502045.txt"},
                 {"E0001V00", "E0001V00_20240307_090502045.txt"},
                 {"a/b\\c\x01\xe9", "abc_20240307_090502045.txt"}};
    for (auto c : cases) EXPECT_EQ(exportFileName(c.key, t), c.name) << c.key;
}

// Each test gets a fresh home folder and a second folder beside it that lies outside home, so
// links leading out of home can be checked on throwaway files.
struct ExportDir : ::testing::Test {
    fs::path home, outside;
    std::vector<std::string> warnings;
    void SetUp() override {
        char a[] = "/tmp/cv_export_XXXXXX", b[] = "/tmp/cv_export_out_XXXXXX";
        ASSERT_NE(mkdtemp(a), nullptr);
        ASSERT_NE(mkdtemp(b), nullptr);
        home = a;
        outside = b;
        // Warnings are collected in order, so tests compare the exact list raised.
        setEventSinkForTesting([this](const std::string &w) { warnings.push_back(w); });
        // The fixed clock fixes the export name to W12342412345600_20240307_090502045.txt, which
        // the link test places in advance.
        setClockForTesting([] { return LocalTime{2024, 3, 7, 9, 5, 2, 45, 4}; });
    }
    // The hooks are reset before the folders are removed, so later tests see the default sink and
    // clock.
    void TearDown() override {
        setEventSinkForTesting({});
        setClockForTesting({});
        fs::remove_all(home);
        fs::remove_all(outside);
    }
    // Read in binary so the CR LF endings compare byte for byte.
    static std::string read(const fs::path &p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // gHomeDir ends in "/" like the paths the writes are given, gQuenmar turns the export on,
    // gDINBC supplies the name's key, and the attributes are set so their clearing can be seen.
    void fill(GlobalStruct &g) {
        g.gHomeDir = home.string() + "/";
        g.gQuenmar = true;
        g.gDINBC = "=W12342412345600";
        g.gQuenmarAddAttributes = "text";
    }
};

// writeExportFile creates the Quenmar folder under the home it is given and writes the file there.
TEST_F(ExportDir, WritesOneFileInTheCreatedFolder) {
    ASSERT_TRUE(writeExportFile(home.string() + "/", "A_1.txt", "\"x\"\r\n"));
    EXPECT_EQ(read(home / "Quenmar" / "A_1.txt"), "\"x\"\r\n");
    ASSERT_TRUE(writeExportFile(home.string() + "/", "A_1.txt", "\"y\"\r\n"));  // replaced
    EXPECT_EQ(read(home / "Quenmar" / "A_1.txt"), "\"y\"\r\n");
    size_t files = 0;
    for (auto &e : fs::directory_iterator(home / "Quenmar")) files += e.is_regular_file();
    EXPECT_EQ(files, 1u) << "no temporary file is left behind";
}

TEST_F(ExportDir, ALinkIsNeverFollowed) {
    // A link in the place of the file leads out of the folder: refused with
    // the warning, its target untouched.
    fs::create_directories(home / "Quenmar");
    std::ofstream(outside / "victim") << "keep";
    // The link has the exact name exportAfterPrint will use, so a write that followed it would
    // change the outside file's "keep".
    fs::create_symlink(outside / "victim", home / "Quenmar" / "W12342412345600_20240307_090502045.txt");
    GlobalStruct g;
    fill(g);
    exportAfterPrint(ExportKind::kFullFace, 1, g);
    EXPECT_EQ(read(outside / "victim"), "keep");
    EXPECT_EQ(warnings, (std::vector<std::string>{"Unable to write the Quenmar text file."}));
    EXPECT_EQ(g.gQuenmarAddAttributes, "") << "emptied once the line is made";
    warnings.clear();

    // A folder that leads out of the home folder is refused with the warning.
    fs::remove_all(home / "Quenmar");
    // This time the Quenmar folder itself is a link to the outside folder.
    fs::create_symlink(outside, home / "Quenmar");
    fill(g);
    exportAfterPrint(ExportKind::kFullFace, 1, g);
    EXPECT_EQ(warnings, (std::vector<std::string>{"Unable to write the Quenmar text file."}));
    size_t files = 0;
    // Any file in the outside folder other than the one made earlier would mean the export went
    // through the folder link.
    for (auto &e : fs::directory_iterator(outside)) files += e.path().filename() != "victim";
    EXPECT_EQ(files, 0u);
}

TEST_F(ExportDir, AFailedWriteIsLoggedNotReported) {
    // A regular file named Quenmar keeps the folder from being created, so the write fails.
    std::ofstream(home / "Quenmar") << "a file, not a folder";
    GlobalStruct g;
    fill(g);
    // exportAfterPrint hands back no result; the failure shows only as the warning.
    exportAfterPrint(ExportKind::kFullFace, 1, g);
    EXPECT_EQ(warnings, (std::vector<std::string>{"Unable to write the Quenmar text file."}));
    fill(g);
    // With gQuenmar off the call does nothing at all, not even clearing the attributes.
    g.gQuenmar = false;
    warnings.clear();
    exportAfterPrint(ExportKind::kFullFace, 1, g);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(g.gQuenmarAddAttributes, "text") << "without the flag nothing happens";
}

}  // namespace
}  // namespace cv
