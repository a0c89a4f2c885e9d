/*
 * Exercises the port configuration store. setPort writes fixed 86-byte PortStruct records into
 * Config/Portcfg.bin, record n at slot n − 1, and rewrites Config/Portcfg.dte with the clock time.
 * getPort reads a record back by number. The fixture opens the library in a fresh temporary folder
 * and pins the clock through setClockForTesting so stamps are known in advance, undoing both in
 * TearDown. Other tests cover refused numbers and models, operating-system failures returned as
 * kOsErrorBase plus errno, and the text checks for COM port names and IPv4 addresses.
 */
#include "library/storage/ports.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "library/storage/global_state.h"
#include "library/storage/library_open.h"
#include "library/storage/result_codes.h"
#include "platform/clock.h"
#include "platform/paths.h"

namespace cv {
namespace {

namespace fs = std::filesystem;

class Ports : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/cv_ports_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::create_directories(dir_ / "Data");
        std::ofstream(dir_ / "Data" / "DnrTyp.txt") << "Volunteer=V,2\r\n";
        ASSERT_EQ(openLibrary(dir_.string(), 0, false), kOk);
        setClock(2024, 1, 2, 3, 4, 5, 6);
    }
    void TearDown() override {
        // Clears the clock hook before closing, so a stubbed time cannot reach a later test.
        setClockForTesting(nullptr);
        closeLibrary();
        fs::remove_all(dir_);
    }
    void setClock(int y, int mo, int d, int h, int mi, int s, int ms) {
        // The lambda captures the parts by value, so every stamp uses this one time until the hook
        // is replaced.
        setClockForTesting([=] { return LocalTime{y, mo, d, h, mi, s, ms, 2}; });
    }
    std::string file() const { return (dir_ / "Config" / "Portcfg.bin").string(); }
    std::string stamp() const {
        std::string s;
        readFile((dir_ / "Config" / "Portcfg.dte").string(), &s);
        return s;
    }
    std::string bytes() const {
        std::string s;
        readFile(file(), &s);
        return s;
    }
    // Zeroing first makes padding and unused text bytes compare equal under memcmp; strncpy with
    // size − 1 leaves the last PortIntr byte zero.
    static PortStruct port(uint16_t n, const char *intr, uint16_t model = 1) {
        PortStruct p;
        std::memset(&p, 0, sizeof p);
        p.PortNmbr = n;
        std::strncpy(p.PortIntr, intr, sizeof p.PortIntr - 1);
        std::snprintf(p.PortDescr, sizeof p.PortDescr, "Printer %u", n);
        p.BaudRate = 9600;
        p.Prtr = model;
        p.CRC = 1;
        p.XOffset = 1.25;
        p.YOffset = -2.5;
        p.FormCode = 3;
        return p;
    }
    fs::path dir_;
};

TEST_F(Ports, RecordsStandAtTheirPlaceByteForByte) {
    PortStruct p10 = port(10, "COM2");
    ASSERT_EQ(setPort(p10), kOk);
    std::string b = bytes();
    // Writing port 10 alone grows the file to ten records, 10 × 86 = 860 bytes, with the nine
    // earlier slots zero-filled.
    ASSERT_EQ(b.size(), 860u);
    // Record n starts at (n − 1) × 86, so port 10 starts at 9 × 86 = 774 and holds the struct's
    // bytes exactly.
    EXPECT_EQ(std::memcmp(b.data() + 9 * 86, &p10, 86), 0);
    EXPECT_EQ(b.substr(0, 9 * 86), std::string(9 * 86, '\0'));
    // The layout of the record on disk, field by field (little-endian).
    const char *r = b.data() + 9 * 86;
    EXPECT_EQ(r[0], 10);
    EXPECT_STREQ(r + 2, "COM2");
    EXPECT_STREQ(r + 21, "Printer 10");
    int32_t baud;
    std::memcpy(&baud, r + 62, 4);
    EXPECT_EQ(baud, 9600);
    // The bytes at 66 and 68 hold the model and the CRC value, both 1 in this record.
    EXPECT_EQ(r[66], 1);
    EXPECT_EQ(r[68], 1);
    double x, y;
    std::memcpy(&x, r + 69, 8);
    std::memcpy(&y, r + 77, 8);
    EXPECT_EQ(x, 1.25);
    EXPECT_EQ(y, -2.5);
    EXPECT_EQ(r[85], 3);

    for (uint16_t n = 1; n <= 9; ++n) {
        PortStruct q;
        // A zero-filled slot reads as kPortNotDefined and leaves PortNmbr as the caller gave it.
        std::memset(&q, 0x55, sizeof q);
        q.PortNmbr = n;
        EXPECT_EQ(getPort(&q), kPortNotDefined) << n;
        EXPECT_EQ(q.PortNmbr, n);
    }
    PortStruct back;
    // Pre-filling with 0x55 makes the memcmp below prove that every byte came from the file.
    std::memset(&back, 0x55, sizeof back);
    back.PortNmbr = 10;
    ASSERT_EQ(getPort(&back), kOk);
    EXPECT_EQ(std::memcmp(&back, &p10, sizeof back), 0);
    // Port 11 lies past the end of the 860-byte file and reads as not defined, not as out of
    // range.
    PortStruct beyond{};
    beyond.PortNmbr = 11;
    EXPECT_EQ(getPort(&beyond), kPortNotDefined);
    EXPECT_EQ(beyond.PortNmbr, 11);
}

TEST_F(Ports, RewriteReplacesTheRecord) {
    ASSERT_EQ(setPort(port(3, "COM1")), kOk);
    PortStruct second = port(3, "192.168.1.20", 4);
    ASSERT_EQ(setPort(second), kOk);
    // Rewriting slot 3 keeps three records; port 64, the highest accepted number, extends the file
    // to 64 records.
    EXPECT_EQ(bytes().size(), 3u * 86);
    PortStruct back{};
    back.PortNmbr = 3;
    ASSERT_EQ(getPort(&back), kOk);
    EXPECT_EQ(std::memcmp(&back, &second, sizeof back), 0);
    ASSERT_EQ(setPort(port(64, "COM32")), kOk);
    EXPECT_EQ(bytes().size(), 64u * 86);
}

TEST_F(Ports, RefusedNumbersAndModelsLeaveFileAndStampAlone) {
    PortStruct get65{};
    get65.PortNmbr = 65;
    EXPECT_EQ(getPort(&get65), kPortOutOfRange);
    PortStruct get0{};
    EXPECT_EQ(getPort(&get0), kPortOutOfRange);
    EXPECT_EQ(setPort(port(0, "COM1")), kPortNumberOutOfRange);
    EXPECT_EQ(setPort(port(65, "COM1")), kPortNumberOutOfRange);
    // Numbers outside 1 to 64 and model 5 are refused before either file is created.
    EXPECT_EQ(setPort(port(1, "COM1", 5)), kPortModelInvalid);
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_FALSE(fs::exists(dir_ / "Config" / "Portcfg.dte"));

    ASSERT_EQ(setPort(port(2, "COM1")), kOk);
    std::string before = bytes(), stampBefore = stamp();
    setClock(2025, 6, 7, 8, 9, 10, 11);
    // With port 2 stored and the clock moved, refusals still leave the data and its stamp byte for
    // byte as before.
    EXPECT_EQ(setPort(port(2, "COM9", 7)), kPortModelInvalid);
    EXPECT_EQ(setPort(port(0, "COM9")), kPortNumberOutOfRange);
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(stamp(), stampBefore);
}

TEST_F(Ports, EveryChangeRewritesTheStamp) {
    ASSERT_EQ(setPort(port(1, "COM1")), kOk);
    // The stamp is the pinned time as seventeen digits, milliseconds last in three digits (6 gives
    // 006), then CRLF.
    EXPECT_EQ(stamp(), "20240102030405006\r\n");
    setClock(2024, 12, 31, 23, 59, 59, 999);
    ASSERT_EQ(setPort(port(1, "COM2")), kOk);
    EXPECT_EQ(stamp(), "20241231235959999\r\n");
}

TEST_F(Ports, MissingFileIsCreatedEmptyByARead) {
    PortStruct p{};
    p.PortNmbr = 1;
    EXPECT_EQ(getPort(&p), kPortNotDefined);
    EXPECT_TRUE(fs::exists(file()));
    EXPECT_EQ(fs::file_size(file()), 0u);
}

TEST_F(Ports, OperatingSystemFailuresAreReportedAboveTheLibraryCodes) {
    ASSERT_EQ(setPort(port(1, "COM1")), kOk);
    std::string before = bytes(), stampBefore = stamp();
    setClock(2025, 1, 1, 0, 0, 0, 0);
    // Another writer holds the file.
    int fd = ::open(file().c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // Holding an exclusive flock makes setPort fail with EWOULDBLOCK instead of waiting for the
    // lock.
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    int rc = setPort(port(1, "COM5"));
    EXPECT_EQ(rc, kOsErrorBase + EWOULDBLOCK);
    // Operating-system errors are offset by kOsErrorBase, which puts them above 229.
    EXPECT_GT(rc, 229);
    PortStruct p{};
    p.PortNmbr = 1;
    // getPort meeting the held lock reports kPortNotDefined rather than an operating-system code.
    EXPECT_EQ(getPort(&p), kPortNotDefined);  // a reader meets the writer too
    close(fd);
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(stamp(), stampBefore);

    // The file cannot be opened at all.
    fs::remove(file());
    // A directory in the file's place makes the open fail with EISDIR, again leaving the stamp
    // unchanged.
    fs::create_directory(file());
    rc = setPort(port(1, "COM5"));
    EXPECT_EQ(rc, kOsErrorBase + EISDIR);
    EXPECT_EQ(stamp(), stampBefore);
}

TEST(PortChecks, ComPorts) {
    struct Case {
        const char *text;
        bool ok;
    } cases[] = {
        {"COM1", true},   {"COM32", true},  {"COM01", true},  {"COM9", true},  {"COM0", false},
        {"COM33", false}, {"com1", false},  {"Com1", false},  {"COM", false},  {"COM123", false},
        {"COM+", false},  {"COM.", false},  {"COM1.", false}, {"COM+1", false}, {"COM-1", false},
        {"COM 1", false}, {"", false},      {"LPT1", false},  {"COM00", false}, {"COM1x", false},
    };
    // Per the table, a name is upper-case COM with one or two digits making 1 to 32; COM01 passes,
    // COM00 does not.
    for (const auto &c : cases) EXPECT_EQ(validComPort(c.text), c.ok) << c.text;
    // comPortNumber reads through a leading zero and gives 0 for a name validComPort refuses.
    EXPECT_EQ(comPortNumber("COM07"), 7);
    EXPECT_EQ(comPortNumber("COM33"), 0);
}

TEST(PortChecks, IpAddresses) {
    struct Case {
        const char *text;
        bool ok;
    } cases[] = {
        {"127.0.0.1", true},        {"0.0.0.1", true},        {"10.0.0.255", true},      {"255.255.255.254", true},
        {"0.0.0.0", false},         {"255.255.255.255", false}, {"1.2.3", false},        {"1.2.3.4.5", false},
        {"256.1.1.1", false},       {"1.256.1.1", false},     {"1.1.1.256", false},      {"1..2.3", false},
        {"1.2.3.", false},          {"1.2..3", false},        {".1.2.3", false},         {"1.2.3.+", false},
        {"+.1.2.3", false},         {"1.2.3.-1", false},      {"1.2.3.4x", false},       {"a.b.c.d", false},
        {"1.2.3.1000", false},      {"001.002.003.004", true}, {"1.2.3.4 ", false},      {"", false},
        {"1.2.3.4444444", false},   {"1.2.3.999", false},
    };
    for (const auto &c : cases) EXPECT_EQ(validIpAddress(c.text), c.ok) << "'" << c.text << "'";
}

}  // namespace
}  // namespace cv
