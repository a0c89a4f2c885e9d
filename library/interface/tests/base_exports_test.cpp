/*
 * Tests the library's public C exports from outside. Before CVOpen, the gated exports answer 99
 * and leave their outputs alone, while error descriptions, DIN validation and CRC still work. The
 * OpenLibrary fixture builds a temporary data folder holding Data and Format and one donation-type
 * line. It clears the file-read map and mutex in the global state, opens the library and fixes the
 * clock, so stamps written through the exports have known digits. The tests cover cutting donation
 * types to their fields, reading and writing stamp files and keeping them inside the data folder,
 * the bounds of file-read pieces and stamps, and port failure codes.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "library/interface/public/CorvantaLIB.h"
#include "library/storage/global_state.h"
#include "platform/clock.h"
#include "platform/paths.h"

namespace {

namespace fs = std::filesystem;

TEST(BaseExports, GatedExportsRefuseBeforeOpen) {
    // Closing first puts the library in the unopened state whatever earlier tests left; CVClose
    // answers 0 even when nothing is open.
    ASSERT_EQ(CVClose(), 0);
    PortStruct p{};
    p.PortNmbr = 1;
    EXPECT_EQ(CVGetPort(&p), 99);
    EXPECT_EQ(CVSetPort(p), 99);
    int32_t h = 5;
    char stamp[20] = "unchanged";
    EXPECT_EQ(CVFRBegin("Format/a.fmt", &h, stamp, 19), 99);
    // A refused begin writes no handle, so h keeps its starting value.
    EXPECT_EQ(h, 5);
    char piece[8];
    EXPECT_EQ(CVFRData(1, piece, 7), 99);
    EXPECT_EQ(CVFRFinish(1), 99);
    static DonationUseTypeStruct types;
    EXPECT_EQ(CVGetDonationUseTypes(&types), 99);
    // The ungated ones work.
    EXPECT_STREQ(CVGetErrDesc(99), "CorvantaLIB not initialized");
    EXPECT_EQ(CVValidDINCode(""), 7);
    // 0xCBF43926 is the standard CRC-32 check value of "123456789".
    EXPECT_EQ(CVCRC32("123456789"), 0xCBF43926u);
}

TEST(BaseExports, StrPCopy) {
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    // A null source still terminates the destination, giving an empty string.
    StrPCopy(buf, nullptr, 5);
    EXPECT_EQ(buf[0], 0);
    std::memset(buf, 'x', sizeof buf);
    // A size of 0 writes nothing, not even the terminator.
    StrPCopy(buf, "ABCDE", 0);
    EXPECT_EQ(buf[0], 'x');
    StrPCopy(nullptr, "ABC", 3);  // nothing to write into
}

class OpenLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        CVClose();
        // mkdtemp replaces the XXXXXX in place, so each test gets a folder of its own.
        char tmpl[] = "/tmp/cv_exports_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::create_directories(dir_ / "Data");
        fs::create_directories(dir_ / "Format");
        // The description is 100 characters long and the two texts are over-long too, so
        // DonationTypesAreCutToTheirFields can show each one cut to its field: 80, 40 and 16
        // characters.
        std::ofstream(dir_ / "Data" / "DnrTyp.txt")
            << std::string(100, 'D') << "=V,2,ABO text that is longer than forty characters in all,PRODUCT-TEXT-LONGER\r\n";
        // Both are cleared before CVOpen, so none left by an earlier test is still there when the
        // library opens.
        cv::globals().gpMemMapFR.reset();
        cv::globals().ghMutexFR.reset();
        ASSERT_EQ(CVOpen(dir_.c_str(), 0, 0), 0);
        // The fixed time reads back through CVSetFileDTS as the stamp 20240203040506007: the
        // seventh field gives the three millisecond digits.
        cv::setClockForTesting([] { return cv::LocalTime{2024, 2, 3, 4, 5, 6, 7, 6}; });
    }
    void TearDown() override {
        cv::setClockForTesting(nullptr);
        CVClose();
        fs::remove_all(dir_);
    }
    fs::path dir_;
};

TEST_F(OpenLibrary, DonationTypesAreCutToTheirFields) {
    static DonationUseTypeStruct types;
    // Filling with 0x7f lets the test see which bytes the export left untouched.
    std::memset(&types, 0x7f, sizeof types);
    ASSERT_EQ(CVGetDonationUseTypes(&types), 0);
    ASSERT_EQ(types.Count, 1);
    EXPECT_EQ(std::string(types.DUTRec[0].Desc), std::string(80, 'D'));
    EXPECT_STREQ(types.DUTRec[0].ABOText, "ABO TEXT THAT IS LONGER THAN FORTY CHARA");  // read upper-cased
    EXPECT_STREQ(types.DUTRec[0].ProdBarText, "PRODUCT-TEXT-LON");
    EXPECT_STREQ(types.DUTRec[0].Code, "V");
    EXPECT_EQ(types.DUTRec[0].ABOOffset, 2);
    EXPECT_EQ(static_cast<unsigned char>(types.DUTRec[1].Desc[0]), 0x7f);  // entries beyond the count untouched
}

TEST_F(OpenLibrary, StampsThroughTheExports) {
    // The folder has a leading backslash here and a trailing one below, and both reach Data; the
    // stamp goes into a .dte file named after the table.
    ASSERT_EQ(CVSetFileLiteralDTS("\\Data", "AltPCode.tbl", "20231224235959123"), 0);
    EXPECT_TRUE(fs::exists(dir_ / "Data" / "AltPCode.dte"));
    char buf[18];
    ASSERT_EQ(CVGetFileDTS("Data\\", "AltPCode.tbl", buf), 0);
    EXPECT_STREQ(buf, "20231224235959123");
    // A file with no stamp answers 224 and still leaves the buffer empty.
    EXPECT_EQ(CVGetFileDTS("Data", "Never.tbl", buf), 224);
    EXPECT_STREQ(buf, "");

    std::string config = (dir_ / "Config").string();
    fs::create_directories(config);
    // The full-path form stamps with the fixed clock; the read below finds it with the name given
    // without its extension.
    ASSERT_EQ(CVSetFileDTS(config.c_str(), "paswrd.dat"), 0);
    ASSERT_EQ(CVGetFileDTS("Config", "paswrd", buf), 0);
    EXPECT_STREQ(buf, "20240203040506007");
    // The library's own stamps are written by full path; from outside only
    // the synchronisation's are read or set: none of the ports file, of a
    // name with no table behind it, nor any in another folder.
    ASSERT_EQ(CVSetFileDTS(config.c_str(), "Portcfg.bin"), 0);
    EXPECT_EQ(CVGetFileDTS("Config", "Portcfg", buf), 224);
    EXPECT_EQ(CVSetFileLiteralDTS("Config", "Portcfg", "20231224235959123"), 223);
    EXPECT_EQ(CVSetFileLiteralDTS("Data", "zz4", "20231224235959123"), 223);
    EXPECT_EQ(CVSetFileLiteralDTS("Log", "Log2026_12", "20231224235959123"), 223);
    EXPECT_FALSE(fs::exists(dir_ / "Data" / "zz4.dte"));
    EXPECT_FALSE(fs::exists(dir_ / "Log" / "Log2026_12.dte"));
}

TEST_F(OpenLibrary, StampsStayInsideTheDataFolder) {
    fs::path outside = dir_.parent_path() / (dir_.filename().string() + "_outside");
    fs::create_directories(outside);
    std::string rel = "../" + outside.filename().string();
    // Each name would leave the folder it is given or names nothing, so none may be stamped.
    const char *badNames[] = {"..", "../x.tbl", "a/b.tbl", "a\\b.tbl", ""};
    for (const char *n : badNames) EXPECT_EQ(CVSetFileLiteralDTS("Data", n, "20240101000000000"), 223) << n;
    EXPECT_EQ(CVSetFileLiteralDTS(rel.c_str(), "x.tbl", "20240101000000000"), 223);
    EXPECT_EQ(CVSetFileLiteralDTS("Data/../..", "x.tbl", "20240101000000000"), 223);
    char buf[18];
    EXPECT_EQ(CVGetFileDTS(rel.c_str(), "x.tbl", buf), 224);
    // A leading "/" makes no absolute path: the folder is still below the
    // data folder (and missing there).
    EXPECT_EQ(CVSetFileLiteralDTS("/tmp", "x.tbl", "20240101000000000"), 223);
    // The check fails only if a /tmp/x.dte was written in the last five seconds, so an older file
    // of that name does not break the test.
    EXPECT_FALSE(fs::exists("/tmp/x.dte") && fs::last_write_time("/tmp/x.dte") > fs::file_time_type::clock::now() - std::chrono::seconds(5));
    // The full-path form must name a folder below the data folder.
    EXPECT_EQ(CVSetFileDTS(outside.c_str(), "x.tbl"), 223);
    EXPECT_EQ(CVSetFileDTS((dir_ / "Data" / ".." / "..").c_str(), "x.tbl"), 223);
    EXPECT_TRUE(fs::is_empty(outside));
    fs::remove_all(outside);
}

TEST_F(OpenLibrary, FileReadPiecesAreTerminatedInsideTheBuffer) {
    // Each CRLF comes back from CVFRData as a single 0x03 byte.
    std::ofstream(dir_ / "Format" / "L.fmt") << "ABCDEFGHIJ\r\nK\r\n";
    int32_t h = -5;
    char stamp[15];
    ASSERT_EQ(CVFRBegin("L.fmt", &h, stamp, 14), 0);
    EXPECT_EQ(std::strlen(stamp), 14u);
    char piece[5];
    std::memset(piece, 'z', sizeof piece);
    ASSERT_EQ(CVFRData(h, piece, 4), 0);  // highest index 4: four characters and the zero
    EXPECT_STREQ(piece, "ABCD");
    std::string all = piece;
    int rc;
    // Pieces are read until a non-zero result; 155 marks the end of the file.
    while ((rc = CVFRData(h, piece, 4)) == 0) {
        ASSERT_LE(std::strlen(piece), 4u);
        all += piece;
    }
    EXPECT_EQ(rc, 155);
    EXPECT_EQ(all, "ABCDEFGHIJ\x03K\x03");
    // A path leading out of the Format folder is refused with 158.
    EXPECT_EQ(CVFRBegin("Data/DnrTyp.txt", &h, stamp, 14), 158);
}

// The stamp buffer's size is given as its highest index: the digits that fit
// and their terminator stay inside it, and the byte beyond is never written.
TEST_F(OpenLibrary, FileReadStampEndsInsideTheBuffer) {
    std::ofstream(dir_ / "Format" / "S.fmt") << "A\r\n";
    struct Case {
        int32_t high;
        size_t digits;
    } cases[] = {{14, 14}, {20, 14}, {8, 8}, {0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.high);
        char stamp[24];
        std::memset(stamp, 'z', sizeof stamp);
        int32_t h = 0;
        ASSERT_EQ(CVFRBegin("S.fmt", &h, stamp, c.high), 0);
        EXPECT_EQ(std::strlen(stamp), c.digits);
        EXPECT_EQ(stamp[c.high + 1], 'z');
        // Each begin is closed before the next case opens the file again.
        EXPECT_EQ(CVFRFinish(h), 0);
    }
}

TEST_F(OpenLibrary, PortFailureCodesFitTheResultWidth) {
    // A folder in the file's place makes writing the ports file fail.
    fs::create_directories(dir_ / "Config" / "Portcfg.bin");  // a folder where the file belongs
    PortStruct p{};
    p.PortNmbr = 1;
    std::strcpy(p.PortIntr, "COM1");
    uint16_t rc = CVSetPort(p);
    // The result is read as uint16_t; the failure code must be above 229, a code CVGetErrDesc has
    // no text for.
    EXPECT_GT(rc, 229);
    EXPECT_STREQ(CVGetErrDesc(rc), "Undefined error code");
}

}  // namespace
