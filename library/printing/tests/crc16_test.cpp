// CRC-16/XMODEM and the frames it protects.
#include "library/printing/crc16.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/printing/serial.h"

namespace cv {
namespace {

// Feeds a std::string's bytes to CRCCalc.
uint16_t crcOf(const std::string &s) { return CRCCalc(reinterpret_cast<const uint8_t *>(s.data()), s.size()); }

TEST(Crc16, KnownValues) {
    struct Case {
        std::string bytes;
        uint16_t crc;
    };
    // The fourth case is bytes 1 through ETX of the Zebra status request. Its value, E537, must
    // reappear as the two CRC bytes in the StatusRequest test.
    const std::vector<Case> cases = {
        {"", 0x0000},
        {"A", 0x58E5},
        {"123456789", 0x31C3},  // the published check value of CRC-16/XMODEM
        {std::string("000000I0\x02^XA~HS^XZ\x03", 19), 0xE537},
        {"0000", 0xDA8A},
        {"00E0", 0x2D26},
    };
    for (const auto &c : cases) EXPECT_EQ(crcOf(c.bytes), c.crc) << c.bytes;
}

// Bytes after the first ETX do not count, so "AB\x03CD" and "AB\x03" give the same CRC. Without an
// ETX every byte counts, so a changed last byte changes the CRC.
TEST(Crc16, StopsAfterTheFirstEtx) {
    EXPECT_EQ(crcOf(std::string("AB\x03" "CD", 5)), 0x7150);
    EXPECT_EQ(crcOf(std::string("AB\x03", 3)), 0x7150);
    EXPECT_NE(crcOf("ABCD"), crcOf("ABCE"));
}

TEST(ZebraFrames, StatusRequest) {
    // 23 bytes: SOH, the 19 bytes whose CRC is E537, then E5 37 high byte first, then EOT.
    std::string want("\x01" "000000I0\x02^XA~HS^XZ\x03\xE5\x37\x04", 23);
    EXPECT_EQ(zebraStatusRequest(), want);
}

TEST(ZebraFrames, DataFramesCarryTypeSequenceAndCrc) {
    struct Case {
        std::string chunk;
        bool first;
        int seq;
        std::string head;
    };
    // A first frame is typed "I" and later ones "P". The sequence digit is seq modulo 10, so 10
    // goes out as "0"; an empty chunk still gets a full frame.
    const std::vector<Case> cases = {
        {"^XA^XZ", true, 0, "\x01" "000000I0\x02"},
        {"^XA^XZ", false, 1, "\x01" "000000P1\x02"},
        {"", false, 9, "\x01" "000000P9\x02"},
        {"x", false, 10, "\x01" "000000P0\x02"},  // the digit wraps after 9
    };
    for (const auto &c : cases) {
        std::string f = zebraDataFrame(c.chunk, c.first, c.seq);
        // Head plus chunk plus four trailing bytes: ETX, crcH, crcL, EOT.
        ASSERT_EQ(f.size(), c.head.size() + c.chunk.size() + 4);
        EXPECT_EQ(f.substr(0, c.head.size()), c.head);
        EXPECT_EQ(f.substr(c.head.size(), c.chunk.size()), c.chunk);
        EXPECT_EQ(f[f.size() - 4], '\x03');
        EXPECT_EQ(f.back(), '\x04');
        // substr(1, size - 4) drops the SOH and the last three bytes, leaving byte 1 through the
        // ETX, the span the CRC covers.
        uint16_t crc = crcOf(f.substr(1, f.size() - 4));
        EXPECT_EQ(static_cast<uint8_t>(f[f.size() - 3]), crc >> 8);
        EXPECT_EQ(static_cast<uint8_t>(f[f.size() - 2]), crc & 0xFF);
    }
}

// A serial frame starts with STX. An LPD frame (serial false) has neither STX nor CRC, even with
// crc set. The acknowledged frame appends the CRC of the job without its STX, high byte first,
// then EOT.
TEST(SatoFrame, SerialPlainAcknowledgedAndLpd) {
    std::vector<std::string> lines = {"\x1b" "A", "\x1b" "Q1\x1bZ\x03"};
    std::string job = "\x1b" "A\x1bQ1\x1bZ\x03";
    std::string f;
    ASSERT_EQ(buildSatoFrame(lines, true, false, f), kPrtOk);
    EXPECT_EQ(f, "\x02" + job);
    ASSERT_EQ(buildSatoFrame(lines, false, true, f), kPrtOk);
    EXPECT_EQ(f, job) << "an LPD job has neither STX nor CRC";
    ASSERT_EQ(buildSatoFrame(lines, true, true, f), kPrtOk);
    uint16_t crc = crcOf(job);
    std::string want = "\x02" + job;
    want.push_back(static_cast<char>(crc >> 8));
    want.push_back(static_cast<char>(crc & 0xFF));
    want.push_back('\x04');
    EXPECT_EQ(f, want);
}

// The Windows-1252 degree sign 0xB0 becomes 0xF8, its byte in code page 850.
TEST(SatoFrame, DegreeSignBecomesPrinterDegreeSign) {
    std::vector<std::string> lines = {"4\xB0" "C"};
    std::string f;
    ASSERT_EQ(buildSatoFrame(lines, false, false, f), kPrtOk);
    EXPECT_EQ(f, "4\xF8" "C");
}

TEST(SatoFrame, BufferLimits) {
    struct Case {
        std::size_t jobBytes;
        bool serial, crc;
        int32_t result;
    };
    // The frame and the zero byte after it share 16,384 bytes; STX and the
    // three trailing bytes of the acknowledged protocol count.
    const std::vector<Case> cases = {
        {16383, false, false, kPrtOk},     {16384, false, false, kPrtExceedsBuffer},
        {16382, true, false, kPrtOk},      {16383, true, false, kPrtExceedsBuffer},
        {16379, true, true, kPrtOk},       {16380, true, true, kPrtExceedsBuffer},
        {20000, false, false, kPrtExceedsBuffer},
    };
    // Worked limits: plain, 16383 job bytes plus the zero byte fill 16384. Serial adds STX, so
    // 16382 is the most. Acknowledged adds STX and three trailing bytes: 1 + 16379 + 3 = 16383.
    for (const auto &c : cases) {
        // jobBytes - 1 filler bytes plus the ETX line make the job exactly jobBytes long.
        std::vector<std::string> lines = {std::string(c.jobBytes - 1, 'x'), "\x03"};
        std::string f;
        EXPECT_EQ(buildSatoFrame(lines, c.serial, c.crc, f), c.result) << c.jobBytes << " " << c.serial << c.crc;
    }
}

// Pairs of SATO status character and expected result: '0' is ready (0), and '9' (busy) and 'B'
// both give 17.
TEST(SatoStatus, Characters) {
    const std::vector<std::pair<char, int32_t>> cases = {
        {'0', 0}, {'1', 10}, {'@', 12}, {'A', 11}, {'E', 13}, {'G', 14}, {'B', 17}, {'9', 17}};
    for (auto [c, r] : cases) EXPECT_EQ(SATO_Status(static_cast<uint8_t>(c)), r) << c;
}

}  // namespace
}  // namespace cv
