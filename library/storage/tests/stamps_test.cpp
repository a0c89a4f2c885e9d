#include "library/storage/stamps.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "library/storage/result_codes.h"
#include "platform/clock.h"
#include "platform/paths.h"

namespace cv {
namespace {

namespace fs = std::filesystem;

class Stamps : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/cv_stamps_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::create_directories(dir_ / "Data");
        setClockForTesting([] { return LocalTime{2024, 3, 5, 7, 8, 9, 10, 2}; });
    }
    void TearDown() override {
        setClockForTesting(nullptr);
        fs::remove_all(dir_);
    }
    std::string read(const fs::path &p) const {
        std::string s;
        readFile(p.string(), &s);
        return s;
    }
    fs::path dir_;
};

TEST_F(Stamps, StampFileSitsBesideTheFileWithoutItsExtension) {
    std::string data = (dir_ / "Data").string();
    EXPECT_EQ(stampPath(data, "AltPCode.tbl"), data + "/AltPCode.dte");
    EXPECT_EQ(stampPath(data + "/", "AltPCode.tbl"), data + "/AltPCode.dte");
    EXPECT_EQ(stampPath(data, "Portcfg"), data + "/Portcfg.dte");
    EXPECT_EQ(stampPath(data, "a.b.c"), data + "/a.dte");
    std::string back = data;
    for (auto &c : back)
        if (c == '/') c = '\\';
    EXPECT_EQ(stampPath(back, "AltPCode.tbl"), data + "/AltPCode.dte");
    // An existing stamp in another letter case is the one used.
    std::ofstream(dir_ / "Data" / "FACILITY.DTE") << "x";
    EXPECT_EQ(stampPath(data, "Facility.tbl"), data + "/FACILITY.DTE");
}

TEST_F(Stamps, CurrentTimeIsWrittenAsSeventeenDigits) {
    ASSERT_EQ(setFileStamp((dir_ / "Data").string(), "AltPCode.tbl"), kOk);
    EXPECT_EQ(read(dir_ / "Data" / "AltPCode.dte"), "20240305070809010\r\n");
    std::string s;
    ASSERT_EQ(getFileStamp((dir_ / "Data").string(), "AltPCode", &s), kOk);
    EXPECT_EQ(s, "20240305070809010");
}

TEST_F(Stamps, LiteralStampRoundTrip) {
    std::string data = (dir_ / "Data").string();
    ASSERT_EQ(setFileLiteralStamp(data, "License.tbl", "20231224235959123"), kOk);
    std::string s;
    ASSERT_EQ(getFileStamp(data, "License.tbl", &s), kOk);
    EXPECT_EQ(s, "20231224235959123");
    // A longer stamp is cut to 19 bytes with CR LF; a shorter one leaves zeros.
    ASSERT_EQ(setFileLiteralStamp(data, "Long", "2023122423595912345"), kOk);
    EXPECT_EQ(read(dir_ / "Data" / "Long.dte"), "2023122423595912345");
    ASSERT_EQ(setFileLiteralStamp(data, "Short", "2023"), kOk);
    EXPECT_EQ(read(dir_ / "Data" / "Short.dte"), std::string("2023\r\n") + std::string(13, '\0'));
}

TEST_F(Stamps, StampIsWrittenOverTheStartAndNeverShortened) {
    std::ofstream(dir_ / "Data" / "X.dte") << std::string(30, 'z');
    ASSERT_EQ(setFileStamp((dir_ / "Data").string(), "X.tbl"), kOk);
    EXPECT_EQ(read(dir_ / "Data" / "X.dte"), "20240305070809010\r\n" + std::string(11, 'z'));
}

TEST_F(Stamps, ReadFailures) {
    std::string data = (dir_ / "Data").string(), s = "junk";
    EXPECT_EQ(getFileStamp(data, "Never.tbl", &s), kNoStamp);
    EXPECT_EQ(s, "");
    std::ofstream(dir_ / "Data" / "Short.dte") << "2024";
    s = "junk";
    EXPECT_EQ(getFileStamp(data, "Short.tbl", &s), kStampReadFailed);
    EXPECT_EQ(s, "");
    EXPECT_EQ(setFileStamp((dir_ / "Missing").string(), "A.tbl"), kStampSetFailed);
}

TEST_F(Stamps, WriterWaitsForAnotherWritersLock) {
    std::string path = (dir_ / "Data" / "L.dte").string();
    std::ofstream(path) << "old";
    int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_len = 2;
    ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &fl), 0);
    // The other writer holds its lock a while; this one may finish only after.
    std::atomic<bool> released{false};
    std::thread release([fd, &released] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        released = true;
        close(fd);
    });
    EXPECT_EQ(setFileStamp((dir_ / "Data").string(), "L.tbl"), kOk);
    EXPECT_TRUE(released) << "wrote while another writer held the lock";
    release.join();
    EXPECT_EQ(read(path), "20240305070809010\r\n");
}

// A stamp kept mapped reads as any other at once, follows every change,
// is made when missing, keeps what lies past its 19 bytes, and falls back
// to a plain write where it cannot be mapped.
TEST_F(Stamps, MappedStampIsSeenAtOnceByReaders) {
    const std::string data = (dir_ / "Data").string();
    int ms = 10;
    setClockForTesting([&ms] { return LocalTime{2024, 3, 5, 7, 8, 9, ms, 2}; });
    std::ofstream(dir_ / "Data" / "Kept.dte") << std::string(25, 'z');
    {
        MappedStamp kept(data, "Kept.tbl");
        MappedStamp fresh(data, "Fresh.tbl");
        for (int next : {11, 12, 999}) {
            ms = next;
            ASSERT_EQ(kept.set(), kOk);
            ASSERT_EQ(fresh.set(), kOk);
            char want[18];
            std::snprintf(want, sizeof want, "20240305070809%03d", next);
            for (const char *name : {"Kept", "Fresh"}) {
                std::string s;
                ASSERT_EQ(getFileStamp(data, name, &s), kOk) << name;
                EXPECT_EQ(s, want) << name;
            }
        }
        // A literal stamp set meanwhile (the synchronisation) is read until
        // the next change overwrites it.
        ASSERT_EQ(setFileLiteralStamp(data, "Kept.tbl", "20200101000000000"), kOk);
        std::string s;
        ASSERT_EQ(getFileStamp(data, "Kept", &s), kOk);
        EXPECT_EQ(s, "20200101000000000");
        ms = 13;
        ASSERT_EQ(kept.set(), kOk);
        kept.sync();
    }
    EXPECT_EQ(read(dir_ / "Data" / "Kept.dte"), "20240305070809013\r\n" + std::string(6, 'z'));
    EXPECT_EQ(read(dir_ / "Data" / "Fresh.dte"), "20240305070809999\r\n");
    MappedStamp nowhere((dir_ / "Missing").string(), "A.tbl");
    EXPECT_EQ(nowhere.set(), kStampSetFailed);
}

TEST_F(Stamps, RemovingAStamp) {
    std::string data = (dir_ / "Data").string();
    ASSERT_EQ(setFileStamp(data, "T.tbl"), kOk);
    removeFileStamp(data, "T.tbl");
    std::string s;
    EXPECT_EQ(getFileStamp(data, "T.tbl", &s), kNoStamp);
}

}  // namespace
}  // namespace cv
