// The client's folders depend one way: the request layer at the bottom, the
// model above it, the label and administration windows above the model and
// beside each other, the main window and its programs at the top.  A file
// may include its own folder and any folder below it, never one above or
// beside it, so that a reader can tell which way data flows.  No program
// of the client includes the test support.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Folder {
    const char *name;
    int level;
};
// Folders of one level know nothing of each other.
constexpr Folder kFolders[] = {
    {"link", 0}, {"model", 1}, {"labels", 2}, {"admin", 2}, {"main", 3},
};

std::optional<int> levelOf(const std::string &folder) {
    for (const Folder &f : kFolders)
        if (folder == f.name) return f.level;
    return std::nullopt;
}

bool mayInclude(const std::string &from, const std::string &to) {
    if (from == to) return true;
    const auto a = levelOf(from), b = levelOf(to);
    return a && b && *b < *a;
}

TEST(ClientIncludeDirection, TheRuleAllowsOnlyTheOwnFolderAndFoldersBelow) {
    const struct {
        const char *from, *to;
        bool allowed;
    } cases[] = {
        {"model", "link", true},    {"model", "model", true},   {"labels", "model", true},
        {"admin", "model", true},   {"admin", "link", true},    {"main", "labels", true},
        {"main", "admin", true},    {"main", "model", true},    {"link", "model", false},
        {"model", "main", false},   {"model", "labels", false}, {"model", "admin", false},
        {"labels", "main", false},  {"admin", "main", false},   {"labels", "admin", false},
        {"admin", "labels", false}, {"main", "unknown", false}, {"unknown", "link", false},
    };
    for (const auto &c : cases) EXPECT_EQ(mayInclude(c.from, c.to), c.allowed) << c.from << " -> " << c.to;
}

TEST(ClientIncludeDirection, NoFileOfTheClientIncludesAFolderAboveOrBesideItsOwn) {
    const fs::path client = fs::path(CV_SOURCE_DIR) / "client";
    const std::regex include(R"(^\s*#\s*include\s*["<]client/([^/">]+)/)");
    std::vector<std::string> wrong;
    size_t files = 0;
    for (const auto &entry : fs::recursive_directory_iterator(client)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        ++files;
        const fs::path relative = fs::relative(entry.path(), client);
        const std::string from = relative.begin()->string();
        if (!levelOf(from)) {
            wrong.push_back(relative.string() + ": its folder has no place in the order");
            continue;
        }
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch m;
            if (std::regex_search(line, m, include) && !mayInclude(from, m[1].str()))
                wrong.push_back(relative.string() + ":" + std::to_string(number) + ": " + line);
        }
    }
    EXPECT_GT(files, 0u) << client;
    std::string list;
    for (const std::string &w : wrong) list += "\n  " + w;
    EXPECT_TRUE(wrong.empty()) << "includes against the direction:" << list;
}

// Test support is for tests: no program of the client (the screenshot
// program included) includes it; what a program shares with the tests
// lives in the client's folders (the layout check in client/link/layout).
TEST(ClientIncludeDirection, NoProgramIncludesTestSupport) {
    const fs::path client = fs::path(CV_SOURCE_DIR) / "client";
    const std::regex include(R"(^\s*#\s*include\s*["<]testsupport/)");
    std::vector<std::string> wrong;
    for (const auto &entry : fs::recursive_directory_iterator(client)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        const fs::path relative = fs::relative(entry.path(), client);
        bool test = false;
        for (const auto &part : relative) test = test || part == "tests";
        if (test) continue;
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number)
            if (std::regex_search(line, include)) wrong.push_back(relative.string() + ":" + std::to_string(number));
    }
    std::string list;
    for (const std::string &w : wrong) list += "\n  " + w;
    EXPECT_TRUE(wrong.empty()) << "test support included by a program:" << list;
}

}  // namespace
