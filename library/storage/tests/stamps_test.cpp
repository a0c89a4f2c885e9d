#include "library/storage/stamps.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "library/storage/result_codes.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "testsupport/pipe_trap.h"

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
        // The tables' folder is the writing account's alone: stamps there
        // are written in place.
        fs::permissions(dir_ / "Data", fs::perms(0755));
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

// The stamps a request may read or set are the synchronisation's: a
// table's, a format file's and the users file's, each in its folder and
// with its file behind it; the server's own files, the logs and a name
// with nothing behind it have none.
TEST_F(Stamps, OnlyTheSynchronisationsStampsAreTakenFromOutside) {
    for (const char *folder : {"Format", "Config", "Log", "Quenmar"}) fs::create_directories(dir_ / folder);
    for (const char *file : {"Data/AltPCode.tbl", "Data/AltPCode.def", "Data/Defined.def", "Data/DnrTyp.txt",
                             "Format/WB1.fmt", "Format/Stray.dte", "Config/paswrd.dat", "Config/cvprintserver.conf",
                             "Config/Portcfg.bin", "Log/Log2026_12.dat", "Quenmar/zz3.txt"})
        std::ofstream(dir_ / file) << "x";
    fs::create_symlink(dir_ / "Format" / "WB1.fmt", dir_ / "Format" / "Linked.fmt");
    fs::create_directory(dir_ / "Format" / "Folder.fmt");
    const std::string home = dir_.string() + "/";
    const struct {
        const char *folder, *name, *stampFolder;  // "": refused
    } cases[] = {
        {"Data", "AltPCode", "Data"},
        {"\\data\\", "ALTPCODE.tbl", "Data"},
        {"/Data", "altpcode", "Data"},
        {"Data", "Defined", ""},       // a definition, no table file
        {"Data", "DnrTyp", ""},        // a file of the folder, no table
        {"Data", "zz4", ""},           // nothing behind the name
        {"Data", ".tbl", ""},          // no name before the extension
        {"Format", "WB1", "Format"},
        {"FORMAT", "wb1.fmt", "Format"},
        {"Format", "Stray", ""},       // a stamp with no format file
        {"Format", "Linked", ""},      // a link is no format file of the folder's
        {"Format", "Folder", ""},
        {"Config", "paswrd", "Config"},
        {"config\\", "PASWRD.dat", "Config"},
        {"Config", "cvprintserver", ""},
        {"Config", "Portcfg", ""},     // each machine keeps its own ports
        {"Config", "cvprintserver.workstations", ""},
        {"Log", "Log2026_12", ""},
        {"Log", "zz1", ""},
        {"Quenmar", "zz3", ""},
        {"", "paswrd", ""},
        {"Data/..", "AltPCode", ""},
        {"Data/../Data", "AltPCode", ""},
        {"Data", "../Data/AltPCode", ""},
        {"Format", "", ""},
    };
    for (const auto &c : cases) {
        const std::string want = *c.stampFolder ? resolvePath(home, c.stampFolder) : std::string();
        EXPECT_EQ(syncedStampFolder(home, c.folder, c.name), want) << c.folder << " " << c.name;
    }
    EXPECT_EQ(syncedStampFolder("", "Data", "AltPCode"), "") << "no data folder";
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

// In the format files' folder, which the operators' group writes, a stamp
// goes in as a file of its own renamed over the name: whatever is there is
// replaced (a link itself, a pipe, a socket), a folder alone refuses it;
// in the tables' folder, the server's alone, it is written in place and
// refused when no regular file is there.  In neither is anything written
// or read through a link, nor a pipe, socket or folder waited on.
TEST_F(Stamps, NothingIsReadOrWrittenThroughWhatIsInAStampsPlace) {
    fs::create_directories(dir_ / "Format");
    fs::permissions(dir_ / "Format", fs::perms(02770));
    fs::create_directories(dir_ / "Config");
    const std::string secretPath = (dir_ / "Config" / "cvprintserver.conf").string();
    const std::string secret = "TemplatePassword=Tmpl4site7\nLPDPort=515\n";
    const std::string stamp = "20231224235959123";
    const struct Case {
        const char *what;
        const char *folder;
        std::function<bool(const std::string &)> put;  // at the stamp's name; null: a pipe
        int set, get;                                  // the results of a write, then of a read
        bool replaced;                                 // the name holds the stamp, a file of its own
    } cases[] = {
        {"a link to the server's settings", "Format",
         [&](const std::string &p) { return symlink(secretPath.c_str(), p.c_str()) == 0; }, kOk, kOk, true},
        {"a link to the server's settings", "Data",
         [&](const std::string &p) { return symlink(secretPath.c_str(), p.c_str()) == 0; }, kStampSetFailed,
         kStampOpenFailed, false},
        {"a server-made stamp renamed away and hard-linked to the server's settings", "Format",
         [&](const std::string &p) { return link(secretPath.c_str(), p.c_str()) == 0; }, kOk, kOk, true},
        {"a named pipe", "Format", nullptr, kOk, kOk, true},
        {"a named pipe", "Data", nullptr, kStampSetFailed, kStampOpenFailed, false},
        {"a socket", "Format", test::makeSocket, kOk, kOk, true},
        {"a folder", "Format", [](const std::string &p) { return fs::create_directory(p); }, kStampSetFailed,
         kStampOpenFailed, false},
        {"a regular file", "Format", [](const std::string &p) { return bool(std::ofstream(p) << "x"); }, kOk, kOk,
         true},
        {"nothing", "Format", [](const std::string &) { return true; }, kOk, kOk, true},
    };
    for (const Case &c : cases) {
        const std::string what = std::string(c.what) + " in " + c.folder;
        const std::string folder = (dir_ / c.folder).string(), name = folder + "/Poke.dte";
        fs::remove_all(name);
        std::ofstream(secretPath, std::ios::trunc) << secret;
        std::optional<test::PipeTrap> trap;
        if (c.put) {
            ASSERT_TRUE(c.put(name)) << what;
        } else {
            trap.emplace(name);
            ASSERT_TRUE(trap->made()) << what;
        }
        int set = -1, get = -1;
        std::string got = "junk";
        auto setAndGet = [&] {
            set = setFileLiteralStamp(folder, "Poke.fmt", stamp);
            get = getFileStamp(folder, "Poke.fmt", &got);
        };
        if (trap) {
            EXPECT_TRUE(trap->returns(setAndGet)) << what << ": waited on the pipe";
        } else {
            setAndGet();
        }
        EXPECT_EQ(set, c.set) << what;
        EXPECT_EQ(get, c.get) << what;
        EXPECT_EQ(got, c.get == kOk ? stamp : "") << what;
        EXPECT_EQ(read(secretPath), secret) << what;
        struct stat st;
        ASSERT_EQ(lstat(name.c_str(), &st), 0) << what;
        if (c.replaced) {
            EXPECT_TRUE(S_ISREG(st.st_mode)) << what;
            EXPECT_EQ(st.st_nlink, 1u) << what;
            EXPECT_EQ(read(name), stamp + "\r\n") << what;
        }
        // The stamp's other users leave it alone as well.
        syncFileStamp(folder, "Poke.fmt");
        EXPECT_EQ(read(secretPath), secret) << what;
    }
}

// A table keeps its stamp mapped; a stamp set meanwhile in a folder another
// account may change replaces the file, and the next change maps the new
// one: the stamp every reader sees follows the table.  A link put in the
// stamp's place is neither mapped nor written through: the next change
// puts a stamp of its own in its place.
TEST_F(Stamps, AMappedStampFollowsItsFileAndNeverALink) {
    const std::string data = (dir_ / "Data").string();
    fs::permissions(dir_ / "Data", fs::perms(02770));
    int ms = 10;
    setClockForTesting([&ms] { return LocalTime{2024, 3, 5, 7, 8, 9, ms, 2}; });
    MappedStamp kept(data, "Kept.tbl");
    ASSERT_EQ(kept.set(), kOk);
    ASSERT_EQ(setFileLiteralStamp(data, "Kept.tbl", "20200101000000000"), kOk);
    ms = 11;
    ASSERT_EQ(kept.set(), kOk);
    std::string s;
    ASSERT_EQ(getFileStamp(data, "Kept", &s), kOk);
    EXPECT_EQ(s, "20240305070809011");

    const std::string secret = (dir_ / "secret").string(), name = (dir_ / "Data" / "Kept.dte").string();
    std::ofstream(secret) << "TemplatePassword=Tmpl4site7\n";
    fs::remove(name);
    fs::create_symlink(secret, name);
    ms = 12;
    EXPECT_EQ(kept.set(), kOk);
    kept.sync();
    EXPECT_EQ(read(secret), "TemplatePassword=Tmpl4site7\n");
    EXPECT_FALSE(fs::is_symlink(name));
    EXPECT_EQ(read(name), "20240305070809012\r\n");
    fs::remove(name);
    fs::create_symlink(secret, name);
    MappedStamp linked(data, "Kept.tbl");
    ms = 13;
    EXPECT_EQ(linked.set(), kOk);
    EXPECT_EQ(read(secret), "TemplatePassword=Tmpl4site7\n");
    EXPECT_FALSE(fs::is_symlink(name));
    EXPECT_EQ(read(name), "20240305070809013\r\n");
}

}  // namespace
}  // namespace cv
