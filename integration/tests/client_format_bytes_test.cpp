// A format file read through the real print server (cvprintserver on a demo
// folder) by the client's reader, as the synchronisation copies it: every
// byte of the file comes back, its last line's end or its lack and empty
// lines at its end included, or the read is refused with the server's code
// and text saying why (a byte the blocks cannot carry, a file larger than
// 4 MiB), never a file cut short at a NUL and called whole.  A folder part
// in the name is refused whatever it names.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "client/link/list_requests.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "common/set_format.h"
#include "testsupport/demo_site.h"
#include "testsupport/format_file_bytes.h"

namespace cv::client {
namespace {

namespace fs = std::filesystem;

class FormatBytes : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        site_ = std::make_unique<test::DemoSite>();
        if (!site_->start("fmtbytes")) site_.reset();
    }
    static void TearDownTestSuite() { site_.reset(); }
    void SetUp() override {
        ASSERT_TRUE(site_);
        ASSERT_TRUE(site_->logIn(u"CLERK"));
    }
    static std::unique_ptr<test::DemoSite> site_;
};

std::unique_ptr<test::DemoSite> FormatBytes::site_;

TEST_F(FormatBytes, AFormatFileIsReadWholeOrRefusedSayingWhy) {
    const std::string wristband = [] {
        std::string t;
        EXPECT_TRUE(readFile(site_->dir + "/Format/WB1.fmt", &t));
        return t;
    }();
    ASSERT_GT(wristband.size(), 200u);
    std::string withNul = wristband;
    withNul[142] = '\0';
    std::string large;
    while (large.size() < kMaxFormatFileBytes) large += "~RX4~RY8~CH3~CW2{ID %1}\r\n";
    large.resize(kMaxFormatFileBytes + 1);
    const std::string notCarried = "ERR(231) FR file holds NUL, ETX or lone CR/LF";
    const struct Case {
        const char *what;
        std::string text;
        int64_t sparse;     // a sparse file of this size in place of text
        std::string error;  // "" when read whole
    } cases[] = {
        {"the demo's wristband template", wristband, 0, ""},
        {"a last line without its line end", "^XA\r\n^FDWB1^FS\r\n^XZ", 0, ""},
        {"empty lines at the end", "^XA\r\n^XZ\r\n\r\n\r\n", 0, ""},
        {"a line longer than a block", "^FD" + std::string(9000, 'x') + "^FS\r\n^XZ\r\n", 0, ""},
        {"Windows-1252 and control bytes", "^FDcaf\xe9 \x80\x81\t\x01^FS\r\n", 0, ""},
        {"an empty file", "", 0, ""},
        {"a NUL at byte 142", withNul, 0, notCarried},
        {"lines ended by LF alone", "^XA\n^XZ\n", 0, notCarried},
        {"a CR alone", "^XA\r^XZ\r\n", 0, notCarried},
        {"an ETX", "^XA\x03^XZ\r\n", 0, notCarried},
        {"4 MiB and a byte", large, 0, "ERR(230) FR file larger than 4 MiB"},
        {"a sparse file of 3 GB", "", 3LL << 30, "ERR(230) FR file larger than 4 MiB"},
    };
    const std::string path = site_->dir + "/Format/BYTES.fmt";
    for (const Case &c : cases) {
        ASSERT_TRUE(test::putFormatFile(path, c.text, c.sparse)) << c.what;
        const FileBytes got = FileReadBytes(u"format\\BYTES.fmt");
        EXPECT_EQ(toWire(got.error), c.error) << c.what;
        if (c.error.empty()) {
            EXPECT_TRUE(got.bytes == c.text) << c.what << ": " << got.bytes.size() << " bytes of " << c.text.size();
        } else {
            EXPECT_EQ(got.bytes, "") << c.what;
        }
    }
    fs::remove(path);
    // The server takes "format\" and one plain name; the library that one
    // name alone.
    for (const char16_t *name : {u"format\\..\\Data\\DnrTyp.txt", u"format\\Sub\\x.fmt", u"Data\\DnrTyp.txt"})
        EXPECT_EQ(toWire(FileReadBytes(name).error).rfind("ERR(158)", 0), 0u) << toWire(name);
}

}  // namespace
}  // namespace cv::client
