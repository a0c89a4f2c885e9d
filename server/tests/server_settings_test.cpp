// The server's own settings as a site's "Config/cvprintserver.conf" has
// them, old names included.
#include <gtest/gtest.h>

#include <algorithm>

#include "server/data_folder.h"
#include "server/dispatcher.h"
#include "server/settings.h"
#include "testsupport/event_capture.h"
#include "testsupport/test_dirs.h"

namespace cv::server {
namespace {

// A site that set ConnectionIdleSeconds before it became RequestWaitSeconds
// keeps its value, and the event log says the name has changed.
TEST(ServerSettings, TheFormerNameOfRequestWaitSecondsIsReadInItsAbsence) {
    const std::string renamed =
        "Config/cvprintserver.conf: ConnectionIdleSeconds=25 is read as RequestWaitSeconds, its name now; rename it "
        "there";
    struct Case {
        const char *what;
        const char *requestWait, *connectionIdle;  // null: not in the file
        int seconds;
        bool warned;
    } cases[] = {
        {"neither", nullptr, nullptr, 10, false},
        {"the new name", "30", nullptr, 30, false},
        {"the former name alone", nullptr, "25", 25, true},
        {"both: the new name wins, the former is not read", "30", "25", 30, false},
    };
    for (const Case &c : cases) {
        const cv::testing::TempDir folder;
        ASSERT_FALSE(folder.path().empty());
        DataFolderOptions o;
        if (c.requestWait) o.conf["RequestWaitSeconds"] = c.requestWait;
        if (c.connectionIdle) o.conf["ConnectionIdleSeconds"] = c.connectionIdle;
        std::string error;
        ASSERT_TRUE(writeDataFolder(folder.path(), o, &error)) << error;
        test::EventCapture events;
        EXPECT_EQ(loadSettings(folder.path()).requestWaitSeconds, c.seconds) << c.what;
        EXPECT_EQ(events.lines(), c.warned ? std::vector<std::string>{renamed} : std::vector<std::string>{})
            << c.what;
    }
}

// A server whose sessions are not bound to their address says so in the
// event log at every start, naming the setting and what it allows; one
// whose sessions are bound says nothing of it.
TEST(ServerSettings, SessionsNotBoundToTheirAddressAreToldAtEveryStart) {
    struct Case {
        const char *value;  // null: not in the file
        bool warned;
    } cases[] = {
        {nullptr, false}, {"true", false}, {"Yes", false}, {"maybe", false},  // read as the default, bound
        {"false", true},  {"No", true},    {"0", true},
    };
    for (const Case &c : cases) {
        const std::string what = c.value ? std::string("BindSessionToPeer=") + c.value : "no BindSessionToPeer";
        const cv::testing::TempDir folder;
        DataFolderOptions o;
        if (c.value) o.conf["BindSessionToPeer"] = c.value;
        std::string error;
        ASSERT_TRUE(writeDataFolder(folder.path(), o, &error)) << error;
        const ServerSettings settings = loadSettings(folder.path());
        for (int start = 1; start <= 2; ++start) {
            test::EventCapture events;
            { Dispatcher server(settings); }
            const std::vector<std::string> lines = events.lines();
            const auto told = std::count(lines.begin(), lines.end(), std::string(kSessionsUnboundWarning));
            EXPECT_EQ(told, c.warned ? 1 : 0) << what << ", start " << start;
        }
    }
}

}  // namespace
}  // namespace cv::server
