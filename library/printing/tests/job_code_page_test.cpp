// Every byte of a label text reaches the printer as the byte of the same
// character in the printers' code page, 850, whichever road its job takes:
// a Zebra job, a SATO job to an LPD queue and one on a serial line (with the
// acknowledged protocol's CRC over the bytes sent).  The reference is
// glibc's iconv from Windows-1252 to code page 850, for every byte: one it
// refuses (a character code page 850 lacks, or a byte Windows-1252 leaves
// undefined) goes out as "?".
#include "library/printing/job.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <string>
#include <vector>

#include "library/printing/crc16.h"

namespace cv {
namespace {

struct Case {
    unsigned char typed;  // Windows-1252
    unsigned char sent;   // code page 850
};

// The bytes as iconv converts them, one at a time.
std::vector<Case> iconvCases() {
    std::vector<Case> cases;
    iconv_t cd = iconv_open("CP850", "CP1252");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "iconv converts no Windows-1252 to code page 850";
        return cases;
    }
    for (int b = 0; b < 256; ++b) {
        char in = static_cast<char>(b), out[8];
        char *from = &in, *to = out;
        size_t left = 1, room = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const bool converted = iconv(cd, &from, &left, &to, &room) != static_cast<size_t>(-1) && to - out == 1;
        cases.push_back({static_cast<unsigned char>(b), converted ? static_cast<unsigned char>(out[0])
                                                                  : static_cast<unsigned char>('?')});
    }
    iconv_close(cd);
    return cases;
}

TEST(JobCodePage, EveryByteAsIconvConvertsIt) {
    const std::vector<Case> cases = iconvCases();
    ASSERT_EQ(cases.size(), 256u);
    for (const Case &c : cases) {
        char name[32];
        std::snprintf(name, sizeof name, "byte %02X", c.typed);
        SCOPED_TRACE(name);
        const std::string typed(1, static_cast<char>(c.typed)), sent(1, static_cast<char>(c.sent));
        std::string job;
        ASSERT_EQ(joinZebraJob(std::vector<std::string>{"^XA^FO1,1^A0,20,20^FDa", typed + "z^FS^XZ"}, job), kPrtOk);
        EXPECT_EQ(job, "^XA^FO1,1^A0,20,20^FDa" + sent + "z^FS^XZ");

        const std::vector<std::string> lines = {"\x1b" "A\x1b" "H0100\x1bV0200\x1b$=a" + typed + "z",
                                                "\x1bQ1\x1bZ\x03"};
        const std::string satoSent = "\x1b" "A\x1b" "H0100\x1bV0200\x1b$=a" + sent + "z\x1bQ1\x1bZ\x03";
        ASSERT_EQ(buildSatoFrame(lines, false, false, job), kPrtOk);
        EXPECT_EQ(job, satoSent);
        ASSERT_EQ(buildSatoFrame(lines, true, true, job), kPrtOk);
        const uint16_t crc = CRCCalc(reinterpret_cast<const uint8_t *>(satoSent.data()), satoSent.size());
        EXPECT_EQ(job, "\x02" + satoSent + static_cast<char>(crc >> 8) + static_cast<char>(crc & 0xFF) + "\x04");
    }
}

}  // namespace
}  // namespace cv
