/*
 * Checks the CRC-32 routine against fixed values, and checks the ISO 7064 mod 37-2 check character
 * against a reference that computes it the long way. The reference skips any character outside its
 * 37-character alphabet, so the table can compare isoMod37_2 with it on texts that are cut short,
 * offset or mixed with other characters. validDinCode's cases are all built from one good code and
 * its reference check character, so a wrong check character is whichever of 'A' and 'B' differs
 * from it.
 */
#include "common/check_char.h"

#include <gtest/gtest.h>

#include "common/crc32.h"

namespace cv {
namespace {

TEST(Crc32, KnownValues) {
    EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(crc32(""), 0u);
    EXPECT_EQ(crc32("a"), 0xE8B7BE43u);
    EXPECT_EQ(crc32("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
    // Bytes 0 and 255 count like any other (values from zlib's crc32).
    EXPECT_EQ(crc32(std::string("\0\xff", 2)), 0x6CDBFD72u);
    EXPECT_EQ(crc32(std::string("\0", 1)), 0xD202EF8Du);
}

// Check character computed the long way, from the definition of the standard.
char reference(const std::string &s) {
    const std::string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ*";
    int p = 0;
    for (char c : s) {
        auto v = alphabet.find(c);
        if (v == std::string::npos) continue;
        // Each counted character adds its alphabet position and then doubles, modulo 37. For
        // example, "W0" gives p = (32 * 2) % 37 = 27 and then (27 + 0) * 2 % 37 = 17.
        p = ((p + static_cast<int>(v)) * 2) % 37;
    }
    // The result is an index into the same alphabet. p = 1 gives (38 - 1) % 37 = 0, which is '0'.
    // p = 0 gives 1, which is '1', and that is why empty or fully skipped text expects '1'.
    return alphabet[(38 - p) % 37];
}

TEST(IsoMod37_2, Cases) {
    struct Case {
        const char *text;
        int count, start;
        char want;
    } cases[] = {
        {"", 5, 1, '1'},
        {"abcdef", 6, 1, '1'},     // lower case is outside the alphabet
        {"A9999", 5, 9, '1'},      // start beyond the end
        {"W000012345678", 13, 1, reference("W000012345678")},
        {"xW000012345678", 13, 2, reference("W000012345678")},
        {"W000012345678", 13, 0, reference("W000012345678")},   // start below 1 counts as 1
        {"W000012345678", 99, 1, reference("W000012345678")},   // count cut at the end
        {"W000012345678", 4, 1, reference("W000")},
        {"W0-00a012345678", 15, 1, reference("W000012345678")}, // skipped characters
        {"*", 1, 1, reference("*")},
    };
    // Start counts from 1. An empty span, or one past the end, yields '1', the check character for
    // p = 0.
    for (const auto &c : cases) EXPECT_EQ(isoMod37_2(c.text, c.count, c.start), c.want) << c.text;
}

TEST(IsoMod37_2, ValueAndAlphabetPositions) {
    // isoValue takes a 1-based position and gives -1 for a character outside the alphabet or a
    // position outside the text. isoChkValue maps 1 to 37 onto the alphabet and gives '?' outside
    // that range.
    EXPECT_EQ(isoValue("0", 1), 0);
    EXPECT_EQ(isoValue("Z", 1), 35);
    EXPECT_EQ(isoValue("*", 1), 36);
    EXPECT_EQ(isoValue("a", 1), -1);
    EXPECT_EQ(isoValue("AB", 3), -1);
    EXPECT_EQ(isoValue("AB", 0), -1);
    EXPECT_EQ(isoChkValue(1), '0');
    EXPECT_EQ(isoChkValue(37), '*');
    EXPECT_EQ(isoChkValue(0), '?');
    EXPECT_EQ(isoChkValue(38), '?');
}

TEST(ValidDinCode, Cases) {
    const std::string good = "W000012345678";
    // One case lower-cases this check character. That changes nothing when the check is a digit,
    // so the expected result depends on whether it is a letter.
    const std::string check(1, reference(good));
    const char wrong = check[0] == 'A' ? 'B' : 'A';
    struct Case {
        std::string din;
        int want;
    } cases[] = {
        {"", kDinEmpty},
        {"=", kDinEmpty},
        {good, kDinValid},
        {"=" + good, kDinValid},
        {good + check, kDinValid},
        {"=" + good + check, kDinValid},
        {good + wrong, kDinCheck},
        {good + std::string(1, static_cast<char>(std::tolower(check[0]))), check[0] >= 'A' ? kDinCheck : kDinValid},
        {good + "00", kDinValid},
        {good + "12" + check, kDinValid},   // flags are not part of the check
        {good + "12" + wrong, kDinCheck},
        {good + "1X", kDinFlags},
        {good + "1X" + check, kDinFlags},
        {good + "00" + check + "Z", kDinLeftOver},
        {"O000012345678", kDinFacility},
        {"0000012345678", kDinFacility},
        {"a000012345678", kDinFacility},
        {"N000012345678", kDinValid},
        {"P000012345678", kDinValid},
        {"W00A012345678", kDinFacility},
        {"W0000A2345678", kDinYear},
        {"W00001234567X", kDinSequence},
        {"W", kDinFacility},
        {"W0000", kDinYear},
        {"W00001", kDinYear},
        {"W000012", kDinSequence},
        {"W00001212345", kDinSequence},
    };
    // The expected results name the first part that fails, read left to right. The parts are five
    // facility characters, two year digits, six sequence digits, then an optional two-digit flag
    // pair, an optional check character and nothing else. A text that stops early fails in the
    // part where it stops, and a leading "=" is skipped.
    for (const auto &c : cases) EXPECT_EQ(validDinCode(c.din), c.want) << "'" << c.din << "'";
}

}  // namespace
}  // namespace cv
