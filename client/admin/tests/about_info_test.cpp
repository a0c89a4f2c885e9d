// The About window's lines from the version text, and its picture decoder.
#include "client/admin/core/about_info.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace cv::client;

namespace {
// Keeps only each code unit's low byte, which is enough for the ASCII texts compared here.
std::string narrow(std::u16string_view s) { return std::string(s.begin(), s.end()); }
}  // namespace

TEST(AboutLines, VersionLinesFromTheServersText) {
    // A full reply of four CR LF lines: the version sits in the first line, the table release in
    // the fourth.
    const std::u16string full =
        u"Corvanta Print Server: Version 22110.2335[Build 7]\r\nPrint Server Build: 7\r\n"
        u"Table Engine: 3.1\r\nProduct Code Table Release: 20240115103000123\r\n";
    // type is the installation kind; the cases show that Client and Server put "Print Server "
    // before the version and Standalone does not.
    struct Case {
        const char *name;
        std::u16string text, type;
        std::string version, release;
    };
    // The cases fix the rules: the version is the first line's number before "[", empty when there
    // is no "[" or when "[" comes first; the release is the fourth line's value, empty when there
    // is no fourth line or no value there.
    const Case cases[] = {
        {"client", full, u"Client", "Corvanta Version Number: Print Server v22110.2335 [Client]",
         "Product Code Table Release: 20240115103000123"},
        {"server", full, u"Server", "Corvanta Version Number: Print Server v22110.2335 [Server]",
         "Product Code Table Release: 20240115103000123"},
        {"standalone", full, u"Standalone", "Corvanta Version Number: v22110.2335 [Standalone]",
         "Product Code Table Release: 20240115103000123"},
        // The request layer trims the reply's last CR LF.
        {"trimmed", full.substr(0, full.size() - 2), u"Standalone", "Corvanta Version Number: v22110.2335 [Standalone]",
         "Product Code Table Release: 20240115103000123"},
        {"failure text", u"No response from the print server.", u"Client",
         "Corvanta Version Number: Print Server v [Client]", "Product Code Table Release: "},
        {"three lines", u"Corvanta Print Server: Version 1.2[3]\r\nA: b\r\nC: d", u"Standalone",
         "Corvanta Version Number: v1.2 [Standalone]", "Product Code Table Release: "},
        {"no bracket", u"Version 1.2\r\nA: b\r\nC: d\r\nRelease: 7", u"Standalone",
         "Corvanta Version Number: v [Standalone]", "Product Code Table Release: 7"},
        {"bracket first", u"[x] Version 1.2[3]\r\nA: b\r\nC: d\r\nRelease:", u"Standalone",
         "Corvanta Version Number: v [Standalone]", "Product Code Table Release: "},
        {"empty", u"", u"Standalone", "Corvanta Version Number: v [Standalone]", "Product Code Table Release: "},
    };
    for (const Case &c : cases) {
        AboutLines l = aboutLines(c.text, c.type);
        EXPECT_EQ(narrow(l.version), c.version) << c.name;
        // The client line is the same fixed build text whatever the reply or type.
        EXPECT_EQ(narrow(l.client), "Corvanta Client: Build 21193.1351") << c.name;
        EXPECT_EQ(narrow(l.release), c.release) << c.name;
    }
    // aboutText joins the three lines in order, each ending in CR LF.
    EXPECT_EQ(narrow(aboutText(aboutLines(full, u"Client"))),
              "Corvanta Version Number: Print Server v22110.2335 [Client]\r\nCorvanta Client: Build 21193.1351\r\n"
              "Product Code Table Release: 20240115103000123\r\n");
}

TEST(AboutPicture, TheShippedPictureDecodes) {
    // The embedded picture must decode to 600 by 166 pixels at three bytes per pixel.
    DecodedPicture p = decodeJpeg(aboutPictureJpeg());
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.width, 600);
    EXPECT_EQ(p.height, 166);
    // 600 × 166 × 3 gives 298,800 bytes.
    EXPECT_EQ(p.rgb.size(), 600u * 166u * 3u);
}

TEST(AboutPicture, DamagedPicturesAreErrorResults) {
    auto whole = aboutPictureJpeg();
    std::vector<uint8_t> flipped(whole.begin(), whole.end());
    // Scrambles the entropy-coded data after the headers.
    for (size_t i = flipped.size() / 2; i < flipped.size() / 2 + 64; ++i) flipped[i] = 0xFF;
    // The picture's first two bytes alone, so the decoder meets a start and nothing after it.
    std::vector<uint8_t> header(whole.begin(), whole.begin() + 2);
    std::vector<uint8_t> noise(500, 0x5A);
    struct Case {
        const char *name;
        // A span can view the vectors above and slices of the picture without copying them.
        std::span<const uint8_t> bytes;
    };
    const Case cases[] = {
        {"truncated to half", whole.first(whole.size() / 2)},
        {"without its end marker", whole.first(whole.size() - 2)},
        {"scrambled", flipped},
        {"start marker only", header},
        {"not a JPEG", noise},
        {"empty", {}},
    };
    for (const Case &c : cases) {
        DecodedPicture p = decodeJpeg(c.bytes);
        // Every damaged input must fail with a reason and no pixels, rather than yield a partial
        // image.
        EXPECT_FALSE(p.ok) << c.name;
        EXPECT_FALSE(p.error.empty()) << c.name;
        EXPECT_TRUE(p.rgb.empty()) << c.name;
    }
}
