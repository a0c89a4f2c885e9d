// The "Format" folder as the print server lists and serves it, with the
// operators' group allowed to write it (mode 2770, as a site sets it up).
//
// A listing of any size comes in pages of one reply each, every name once,
// in one order, however its names are spelt; a file that is there and is
// not served is named once in the event log, with why and what mends it.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "protocol/wire.h"
#include "testsupport/event_capture.h"
#include "testsupport/format_file_bytes.h"
#include "testsupport/print_server_fixture.h"
#include "testsupport/wait.h"

using namespace cv::server;
using namespace cv::server::testing;

namespace {

::testing::Environment *const kLibrary = ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

namespace fs = std::filesystem;

class FormatFolderTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        folder = LibraryEnvironment::dir + "/Format";
        ASSERT_EQ(chmod(folder.c_str(), 02770), 0);
        ASSERT_EQ(logIn(kAdmin, kAdminPassword), "ACK");
    }
    void TearDown() override {
        for (const std::string &name : made) fs::remove(folder + "/" + name);
        ServerTest::TearDown();
    }
    // A file of the folder, removed when the test ends.
    std::string put(const std::string &name, const std::string &text, int64_t sparse = 0) {
        made.push_back(name);
        EXPECT_TRUE(cv::test::putFormatFile(folder + "/" + name, text, sparse)) << name;
        return folder + "/" + name;
    }
    std::string folder;
    std::vector<std::string> made;
};

// Names with the list's reserved characters and in both letter cases, past
// what one reply holds: each page asked for after the last name of the one
// before gives every regular file of the folder once, and the last page
// says it is the last.  A link there is listed on no page, nor a name no
// request could name (a backslash in it).
TEST_F(FormatFolderTest, AListingOfAnySizeComesInPagesEveryNameOnce) {
    for (int i = 0; i < 700; ++i) put("page" + std::to_string(i) + ".fmt", "^XA\r\n^XZ\r\n");
    for (const std::string name : {"a|b.fmt", "q\"x.fmt", "back\\slash.fmt", "Zeta.fmt", "zeta.fmt", "ZETA.fmt"})
        put(name, "^XA\r\n^XZ\r\n");
    made.push_back("linked.fmt");
    ASSERT_EQ(symlink("page1.fmt", (folder + "/linked.fmt").c_str()), 0);
    std::multiset<std::string> expected;
    for (const auto &e : fs::directory_iterator(folder))
        if (fs::is_regular_file(fs::symlink_status(e.path())) && cv::isPlainName(e.path().filename().string()))
            expected.insert(e.path().filename().string());

    std::multiset<std::string> listed;
    std::string after;
    int pages = 0;
    for (bool more = true; more; ++pages) {
        ASSERT_LT(pages, 100);
        const std::string reply =
            ask(kAdmin, "DIR,\"Format\",\"" + cv::wire::escapeField(after) + "\"");
        ASSERT_EQ(reply.rfind("\"", 0), 0u) << reply.substr(0, 200);
        ASSERT_LE(reply.size(), cv::wire::kMaxReplyText);
        const cv::wire::NameList page = cv::wire::parseNameList(reply);
        ASSERT_FALSE(page.names.empty());
        for (const std::string &n : page.names) listed.insert(n);
        more = page.more;
        after = page.names.back();
    }
    EXPECT_GT(pages, 2);
    EXPECT_EQ(listed, expected);
}

// A file of the server's account that its group may not read (copied in
// under the unit's umask 077), a file of two names, a file larger than 4
// MiB and one holding a NUL: listings, reads and begins of them say no more
// than before (left out, 158, 230, 231), and the event log names each once,
// with why and the command that mends it, however often they are asked for.
// A stamp the server wrote for itself alone before its stamps were its
// group's (an older version's, 0600) is no format file: it is left out
// and never told, where every listing after an upgrade once told the
// administrator to let the group read it.
TEST_F(FormatFolderTest, AFileThatIsThereAndNotServedIsNamedOnceWithItsMend) {
    const std::string priv = put("Private.fmt", "^XA\r\n^XZ\r\n");
    ASSERT_EQ(chmod(priv.c_str(), 0600), 0);
    put("Older.fmt", "^XA\r\n^XZ\r\n");
    const std::string older = put("Older.dte", "20240101120000000\r\n");
    ASSERT_EQ(chmod(older.c_str(), 0600), 0);
    const std::string twice = put("Twice.fmt", "^XA\r\n^XZ\r\n");
    made.push_back("Twice.other");
    ASSERT_EQ(link(twice.c_str(), (folder + "/Twice.other").c_str()), 0);
    const std::string large = put("Large.fmt", "", 5 << 20);
    ASSERT_EQ(chmod(large.c_str(), 0640), 0);
    const std::string nul = put("Nul.fmt", std::string("^XA\r\n^FD\0^FS\r\n^XZ\r\n", 19));
    ASSERT_EQ(chmod(nul.c_str(), 0640), 0);
    const struct {
        const char *name, *reply;
        std::string path, words;  // words "": never told
    } cases[] = {
        {"Private.fmt", "ERR,\"158\"", priv, "chmod g+r '" + priv + "'"},
        {"Twice.fmt", "ERR,\"158\"", twice, "more than one name"},
        {"Large.fmt", "ERR,\"230\"", large, "keep it under 4 MiB"},
        {"Nul.fmt", "ERR,\"231\"", nul, "CR LF line ends"},
        {"Older.dte", "ERR,\"158\"", older, ""},
    };
    cv::test::EventCapture events;
    for (int round = 0; round < 3; ++round) {
        const std::string listing = ask(kAdmin, "DIR,\"Format\"");
        for (const auto &c : cases) {
            const std::string begun = ask(kAdmin, std::string("FRB,\"format\\") + c.name + "\"");
            EXPECT_EQ(begun.rfind(c.reply, 0), 0u) << c.name << ": " << begun;
        }
        EXPECT_EQ(listing.find("Private"), std::string::npos) << listing;
        EXPECT_EQ(listing.find("Twice"), std::string::npos) << listing;
        EXPECT_EQ(listing.find("Older.dte"), std::string::npos) << listing;
        EXPECT_EQ(ask(kAdmin, "GDT,\"Format\",\"Older\"").rfind("ERR,\"224\"", 0), 0u) << "an older stamp is none";
    }
    const std::vector<std::string> lines = events.lines();
    for (const auto &c : cases) {
        const auto naming = std::count_if(lines.begin(), lines.end(), [&](const std::string &l) {
            return l.find(c.path + " ") != std::string::npos || l.find(c.path + ":") != std::string::npos;
        });
        EXPECT_EQ(naming, c.words.empty() ? 0 : 1) << c.name << ": " << ::testing::PrintToString(lines);
        if (c.words.empty()) continue;
        const bool mended = std::any_of(lines.begin(), lines.end(), [&](const std::string &l) {
            return l.find(c.path) != std::string::npos && l.find(c.words) != std::string::npos;
        });
        EXPECT_TRUE(mended) << c.name << ": " << ::testing::PrintToString(lines);
    }
}

// The administrator lets the group read a private format file, as its
// notice says, and later a copy made under the umask 077 makes it private
// again: chmod alone, which changes the file's status and not its
// contents.  Each time it is private the event log tells it once, where the
// second time was once never told (the notices were keyed on the time of
// the last write).
TEST_F(FormatFolderTest, AFileMendedAndMadePrivateAgainIsToldAgain) {
    const std::string priv = put("Private.fmt", "^XA\r\n^XZ\r\n");
    cv::test::EventCapture events;
    const auto told = [&] {
        const std::vector<std::string> lines = events.lines();
        const std::string mend = "chmod g+r '" + priv + "'";
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string &l) { return l.find(mend) != std::string::npos; });
    };
    // A chmod whose status change time the file did not have before: on a
    // clock that moves in steps, one made within the step of the last is
    // made again until the step has passed.
    const auto changeMode = [&](mode_t mode) {
        struct stat before;
        if (stat(priv.c_str(), &before) != 0) return false;
        return cv::test::waitUntil([&] {
            struct stat after;
            return chmod(priv.c_str(), mode) == 0 && stat(priv.c_str(), &after) == 0 &&
                   (after.st_ctim.tv_sec != before.st_ctim.tv_sec || after.st_ctim.tv_nsec != before.st_ctim.tv_nsec);
        });
    };
    const struct {
        const char *what;
        mode_t mode;
        bool listed;
        long told;  // times told so far
    } steps[] = {
        {"made private", 0600, false, 1}, {"mended", 0640, true, 1},       {"private again", 0600, false, 2},
        {"mended again", 0640, true, 2},  {"private a third time", 0600, false, 3},
    };
    for (const auto &step : steps) {
        ASSERT_TRUE(changeMode(step.mode)) << step.what;
        for (int round = 0; round < 2; ++round) {
            const std::string listing = ask(kAdmin, "DIR,\"Format\"");
            EXPECT_EQ(listing.find("Private.fmt") != std::string::npos, step.listed) << step.what << ": " << listing;
        }
        EXPECT_EQ(told(), step.told) << step.what << ": " << ::testing::PrintToString(events.lines());
    }
}

}  // namespace
