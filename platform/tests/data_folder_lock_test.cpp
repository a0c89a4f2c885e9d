// The data folder's lock.  Two locks of one file in one process exclude
// each other as two processes do (flock belongs to the open file), which
// lets these tests play the print server and cv_tabletool at once.
#include "platform/data_folder_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "testsupport/test_dirs.h"

namespace cv {
namespace {

namespace fs = std::filesystem;

std::string heldBy(const std::string &folder, const std::string &holder) {
    return "the data folder " + folder + " is in use by " + holder + ", which holds " + folder +
           "/Config/cvprintserver.lck";
}

TEST(DataFolderLock, OneHolderAtATimeAndNoneOnceItHasGone) {
    testing::TempDir root;
    const std::string site = root.path();
    const std::string me = "cvprintserver (process " + std::to_string(getpid()) + ")";
    std::string error;
    {
        FolderLock first;
        ASSERT_TRUE(lockDataFolder(site, "cvprintserver", &first, &error)) << error;
        FolderLock second;
        EXPECT_FALSE(lockDataFolder(site, "cvprintserver", &second, &error));
        EXPECT_EQ(error, heldBy(site, me));
        // A lock file that names no holder the way holders write it.
        std::ofstream(dataFolderLockPath(site)) << "see the operator's notes\n";
        EXPECT_FALSE(lockDataFolder(site, "cvprintserver", &second, &error));
        EXPECT_EQ(error, heldBy(site, "another process"));
    }
    // The file stays behind its holder; the lock does not.
    ASSERT_TRUE(fileExists(dataFolderLockPath(site)));
    FolderLock again;
    EXPECT_TRUE(lockDataFolder(site, "cvprintserver", &again, &error)) << error;

    EXPECT_FALSE(lockDataFolder(site + "/missing", "cvprintserver", &again, &error));
    EXPECT_EQ(error, "there is no data folder " + site + "/missing");
    EXPECT_FALSE(fs::exists(site + "/missing"));
}

// A program that changes tables finds the data folder above them: the
// folder it was given, or one further up, as named and with links
// resolved, and its installation's data folder when the tables lie in its
// "Data".  Where no print server holds one, it takes the lock itself for
// its run (making the lock file where none is yet), so that no server
// starts on the folder meanwhile.
TEST(DataFolderLock, AToolTakesTheLockOfTheDataFolderItsTablesLieIn) {
    testing::TempDir root;
    const std::string base = fs::canonical(root.path()).string();
    const std::string served = base + "/served", idle = base + "/idle", plain = base + "/plain";
    // A site whose "Data" is a link to tables kept elsewhere.
    const std::string linked = base + "/linked", store = base + "/store/tables";
    for (const std::string &d : {served + "/Data/Old", idle + "/Data", plain + "/Data", linked + "/Config", store})
        fs::create_directories(d);
    fs::create_directory_symlink(store, linked + "/Data");
    std::string error;
    FolderLock server, linkedServer;
    ASSERT_TRUE(lockDataFolder(served, "cvprintserver", &server, &error)) << error;
    ASSERT_TRUE(lockDataFolder(linked, "cvprintserver", &linkedServer, &error)) << error;
    {
        FolderLock ended;
        ASSERT_TRUE(lockDataFolder(idle, "cvprintserver", &ended, &error)) << error;
    }
    fs::create_directory_symlink(served + "/Data", base + "/link");
    const std::string me = "cvprintserver (process " + std::to_string(getpid()) + ")";
    const std::string tool = "cv_tabletool (process " + std::to_string(getpid()) + ")";
    struct Case {
        const char *what;
        std::string folder;
        std::vector<std::string> known;  // the program's installation's data folder
        std::string error;               // empty: the tool may go on
        std::string holds;               // the data folder the tool then holds, if any
    } cases[] = {
        {"the tables of a served folder", served + "/Data", {}, heldBy(served, me), ""},
        {"the served folder itself", served, {}, heldBy(served, me), ""},
        {"a folder deeper down", served + "/Data/Old/", {}, heldBy(served, me), ""},
        {"a link to the tables", base + "/link", {}, heldBy(served, me), ""},
        {"a way round through the served folder", served + "/../idle/Data", {}, "", idle},
        {"a folder whose server has ended", idle + "/Data", {}, "", idle},
        {"tables behind a link named Data", linked + "/Data", {}, heldBy(linked, me), ""},
        {"a folder below them", linked + "/Data/", {}, heldBy(linked, me), ""},
        {"the tables the link names, their data folder the installation's", store, {linked}, heldBy(linked, me),
         ""},
        {"a folder no server has run on: its lock file is made", plain + "/Data", {}, "", plain},
    };
    for (const Case &c : cases) {
        std::vector<FolderLock> locks;
        error.clear();
        EXPECT_EQ(lockDataFoldersOf(c.folder, "cv_tabletool", &locks, &error, c.known), c.error.empty()) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(locks.size(), c.holds.empty() ? 0u : 1u) << c.what;
        if (c.holds.empty()) continue;
        // A print server starting while the tool holds the folder is refused.
        FolderLock starting;
        bool held = false;
        EXPECT_FALSE(lockDataFolder(c.holds, "cvprintserver", &starting, &error, &held)) << c.what;
        EXPECT_TRUE(held) << c.what;
        EXPECT_EQ(error, heldBy(c.holds, tool)) << c.what;
    }
}

}  // namespace
}  // namespace cv
