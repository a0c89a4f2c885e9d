// A format file's read whose connection is lost between two blocks, or
// with a block's answer, through the real print server (cvprintserver on a
// demo folder) behind a proxy that cuts the connection where the test says:
// the read still gives the file's lines, and no block of one read is asked
// for twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/link/list_requests.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "testsupport/cutting_proxy.h"
#include "testsupport/demo_site.h"

namespace cv::client {
namespace {

// A file's lines as the read gives them: CR LF ends each.
TStringArray linesOfFile(const std::string &path) {
    std::string bytes;
    EXPECT_TRUE(readFile(path, &bytes)) << path;
    TStringArray lines;
    for (size_t at = 0; at < bytes.size();) {
        size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(fromWire(bytes.substr(at, end - at)));
        at = end + 2;
    }
    if (lines.size() < 2) lines.resize(2);
    return lines;
}

class CutConnections : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        site_ = std::make_unique<test::DemoSite>();
        if (!site_->start("cutread")) site_.reset();
    }
    static void TearDownTestSuite() { site_.reset(); }
    void SetUp() override {
        ASSERT_TRUE(site_);
        ASSERT_TRUE(site_->logIn(u"ADMIN"));
    }
    static std::unique_ptr<test::DemoSite> site_;
};

std::unique_ptr<test::DemoSite> CutConnections::site_;

// A format file read through a connection cut at its third block: between
// two blocks (the server took nothing after the second), or with the third
// block's answer lost (the server handed it out).  The read goes on, or
// the file is read once more by a read begun anew, and gives the file's
// lines; a block whose answer was lost is never asked for again of the
// same read.  A read of a given handle alone cannot begin anew and says so.
TEST_F(CutConnections, AFileReadGoesOnPastALostConnection) {
    using Cut = test::CuttingProxy::Cut;
    const TStringArray file = linesOfFile(site_->dir + "/Format/SET1.FMT");
    ASSERT_GT(file.size(), 4u);
    // Each line of the file is one block; the end is one more answer.
    const size_t blocks = file.size();
    struct Case {
        const char *what;
        Cut cut;
        bool whole;  // FileReadWhole, else FileReadBegin and FileReadData
        bool read;   // else "No FRD response from the print server."
        int begins;  // "FRB" requests
    } cases[] = {
        {"between two blocks, whole file", Cut::kAfterReply, true, true, 1},
        {"between two blocks, by handle", Cut::kAfterReply, false, true, 1},
        {"answer lost, whole file", Cut::kNoReply, true, true, 2},
        {"answer lost, by handle", Cut::kNoReply, false, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        test::CuttingProxy proxy(site_->serverPort, {.verb = "FRD", .nth = 3, .cut = c.cut});
        ASSERT_GT(proxy.port, 0);
        gRemotePort = fromWire(std::to_string(proxy.port));
        TStringArray got;
        if (c.whole) {
            got = FileReadWhole(u"format\\SET1.FMT");
        } else {
            TStringArray begin = FileReadBegin(u"format\\SET1.FMT");
            ASSERT_NE(begin[0], kError) << toWire(begin[1]);
            got = FileReadData(begin[0]);
            FileReadFinish(begin[0]);
        }
        site_->pointClient();
        EXPECT_TRUE(proxy.cutDone);
        if (c.read) {
            EXPECT_EQ(got, file);
        } else {
            ASSERT_EQ(got.size(), 2u);
            EXPECT_EQ(got[0], kError);
            EXPECT_EQ(toWire(got[1]), "No FRD response from the print server.");
        }
        std::vector<std::string> blocksAsked;
        int begins = 0;
        for (const std::string &r : proxy.requests()) {
            if (r.rfind("FRB,", 0) == 0) ++begins;
            if (r.rfind("FRD,", 0) == 0) blocksAsked.push_back(r);
        }
        EXPECT_EQ(begins, c.begins);
        ASSERT_FALSE(blocksAsked.empty());
        // The first read: up to the block whose answer was lost, else every
        // block and the end; a read begun anew: every block and the end.
        const auto firstRead = static_cast<size_t>(std::count(blocksAsked.begin(), blocksAsked.end(), blocksAsked[0]));
        EXPECT_EQ(firstRead, c.cut == Cut::kNoReply ? 3 : blocks + 1);
        EXPECT_EQ(blocksAsked.size() - firstRead, c.begins == 2 ? blocks + 1 : 0);
    }
}

}  // namespace
}  // namespace cv::client
