// The synchronisation's copy of the central format files when a
// connection is lost in the middle of a file's read: two real print
// servers on demo folders (the central one, and this workstation's own),
// the central one behind a proxy that cuts the connection at the third
// block asked for, between two blocks or with that block's answer lost.
// Every central format file still arrives whole, with no error box.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "client/link/requests.h"
#include "client/link/session.h"
#include "client/main/sync.h"
#include "client/model/startup.h"
#include "common/prot_ini.h"
#include "platform/paths.h"
#include "testsupport/cutting_proxy.h"
#include "testsupport/demo_site.h"

namespace cv::client {
namespace {

struct QuietUi : SyncUi {
    std::vector<std::u16string> boxes;
    void status(const std::u16string &) override {}
    void errorBox(const std::u16string &t) override { boxes.push_back(t); }
};

// A site's format files by their upper-cased names.
std::map<std::string, std::string> formatFiles(const std::string &siteDir) {
    std::map<std::string, std::string> out;
    for (const auto &e : std::filesystem::directory_iterator(resolvePath(siteDir, "Format"))) {
        std::string bytes;
        EXPECT_TRUE(readFile(e.path().string(), &bytes));
        out[toWire(upperCase(fromWire(e.path().filename().string())))] = bytes;
    }
    return out;
}

TEST(SyncCutRead, TheFormatFilesArriveWholeThroughALostConnection) {
    using Cut = test::CuttingProxy::Cut;
    test::DemoSite central;
    ASSERT_TRUE(central.start("cutc", "--central", false));
    const std::map<std::string, std::string> centralFormats = formatFiles(central.dir);
    ASSERT_FALSE(centralFormats.empty());
    const struct {
        const char *what;
        Cut cut;
    } cases[] = {
        {"between two blocks", Cut::kAfterReply},
        {"a block's answer lost", Cut::kNoReply},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        test::DemoSite local;
        local.serverType = "Client";
        ASSERT_TRUE(local.start("cutl", "--central-site " + central.dir, false));
        test::CuttingProxy proxy(central.serverPort, {.verb = "FRD", .nth = 3, .cut = c.cut});
        ASSERT_GT(proxy.port, 0);
        // The operator's central log-in, through the proxy, as the log-in
        // window makes it before the synchronisation.
        central.pointClient(u"ADMIN");
        gRemotePort = fromWire(std::to_string(proxy.port));
        ASSERT_EQ(LogInUser(gUserID, gUserPassword)[0], u"ACK");
        gDataPath = fromWire(local.dir);
        gPort = fromWire(std::to_string(local.serverPort));
        gServerType = u"Client";
        gTemplatePassword =
            fromWire(TProtIniFile(local.dir + "/Config/CVClient.ini").ReadString("CVPrtSrvr", "TemplatePassword", ""));
        QuietUi ui;
        runLocalSync(ui);
        LogOutUser();
        EXPECT_TRUE(proxy.cutDone);
        EXPECT_TRUE(ui.boxes.empty()) << toWire(ui.boxes.front());
        const std::map<std::string, std::string> localFormats = formatFiles(local.dir);
        for (const auto &[name, bytes] : centralFormats) {
            ASSERT_TRUE(localFormats.count(name)) << name;
            EXPECT_EQ(localFormats.at(name), bytes) << name;
        }
    }
}

}  // namespace
}  // namespace cv::client
