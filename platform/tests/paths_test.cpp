#include "platform/paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/installation.h"
#include "platform/server_conf.h"

namespace cv {
namespace {

namespace fs = std::filesystem;

class Paths : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/cv_paths_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST(PathText, SlashesAndJoins) {
    EXPECT_EQ(toSlashes("C:\\D\\Data\\"), "C:/D/Data/");
    EXPECT_EQ(joinPath("/a", "b"), "/a/b");
    EXPECT_EQ(joinPath("/a/", "/b"), "/a/b");
    EXPECT_EQ(joinPath("", "b"), "b");
}

TEST(PathText, PlainNames) {
    for (const char *ok : {"AltPCode", "a.tbl", "..a", "a b", "\xe9t\xe9"}) EXPECT_TRUE(isPlainName(ok)) << ok;
    for (const std::string &bad : std::vector<std::string>{"", ".", "..", "a/b", "a\\b", "a\tb", std::string("a\0b", 3), "\x7f"})
        EXPECT_FALSE(isPlainName(bad)) << bad;
}

TEST_F(Paths, NamesResolveCaseInsensitively) {
    fs::create_directories(dir_ / "DATA" / "old");
    std::ofstream(dir_ / "DATA" / "old" / "PCode.TBL") << "x";
    std::string base = dir_.string();
    EXPECT_EQ(resolvePath(base, "Data\\Old\\pcode.tbl"), base + "/DATA/old/PCode.TBL");
    EXPECT_EQ(resolvePath(base, "Data/New/x.tbl"), base + "/DATA/New/x.tbl");  // canonical spelling when missing
    // Two case-insensitive matches and no exact one: the name as given.
    std::ofstream(dir_ / "ab") << "1";
    std::ofstream(dir_ / "AB") << "2";
    EXPECT_EQ(resolveName(base, "Ab"), "Ab");
    EXPECT_EQ(resolveName(base, "AB"), "AB");
}

TEST_F(Paths, Confinement) {
    fs::create_directories(dir_ / "Format");
    fs::create_directories(dir_ / "Other");
    std::string format = (dir_ / "Format").string();
    EXPECT_TRUE(isBelow(format, format + "/a.fmt"));
    EXPECT_TRUE(isBelow(format, format + "/new/a.fmt"));
    EXPECT_FALSE(isBelow(format, format));
    EXPECT_FALSE(isBelow(format, format + "/../Other/a"));
    EXPECT_FALSE(isBelow(format, format + "/x/../../Other"));
    EXPECT_FALSE(isBelow(format, format + "x/a"));  // a sibling with the same beginning
    EXPECT_FALSE(isBelow(format, "/etc/passwd"));
    fs::create_directory_symlink(dir_ / "Other", dir_ / "Format" / "link");
    EXPECT_FALSE(isBelow(format, format + "/link/a"));
    EXPECT_EQ(confinedPath(format, "a.fmt"), format + "/a.fmt");
    EXPECT_EQ(confinedPath(format, ".."), "");
    EXPECT_EQ(confinedPath(format, "../Other"), "");
    EXPECT_EQ(confinedPath(format, "link"), "");
}

TEST_F(Paths, FilesAndFolders) {
    std::string nested = (dir_ / "a" / "b" / "c").string();
    EXPECT_TRUE(makeDirs(nested));
    EXPECT_TRUE(dirExists(nested));
    EXPECT_FALSE(fileExists(nested));
    EXPECT_FALSE(makeDirs(""));
    std::string f = (dir_ / "f.txt").string();
    ASSERT_TRUE(writeFileAtomic(f, std::string("one\0two", 7)));
    std::string back;
    ASSERT_TRUE(readFile(f, &back));
    EXPECT_EQ(back, std::string("one\0two", 7));
    // A failed replacement leaves the old content.
    fs::create_directory(f + ".tmp~");
    EXPECT_FALSE(writeFileAtomic(f, "new"));
    ASSERT_TRUE(readFile(f, &back));
    EXPECT_EQ(back, std::string("one\0two", 7));
    EXPECT_FALSE(readFile((dir_ / "missing").string(), &back));
}

// A file for its owner alone is never readable by others: not when an
// older file was, nor when a temporary file left by a failed write was.
TEST_F(Paths, PrivateFilesStayPrivate) {
    const std::string f = (dir_ / "secret.conf").string();
    std::ofstream(f) << "old\n";
    fs::permissions(f, fs::perms(0644));
    std::ofstream(f + ".tmp~") << "left over\n";
    fs::permissions(f + ".tmp~", fs::perms(0666));
    ASSERT_TRUE(writeFileAtomic(f, "TemplatePassword=x\n", 0600));
    EXPECT_EQ(fs::status(f).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    std::string back;
    ASSERT_TRUE(readFile(f, &back));
    EXPECT_EQ(back, "TemplatePassword=x\n");
}

TEST_F(Paths, InstallationAndServerSettings) {
    auto values = parseNameValueLines("# comment\n; other\n DataPath = /srv/cv \r\nEmpty=\nNoEquals\n=x\nInstalling\n");
    EXPECT_EQ(values.at("DataPath"), "/srv/cv");
    EXPECT_EQ(values.at("Empty"), "");
    EXPECT_EQ(values.count("NoEquals"), 0u);
    EXPECT_EQ(values.size(), 2u);

    std::string file = (dir_ / "installation.ini").string();
    EXPECT_FALSE(readInstallation(file).has_value());
    std::ofstream(file) << "DataPath=/srv/cv\nInstalling=\n";
    auto inst = readInstallation(file);
    ASSERT_TRUE(inst.has_value());
    EXPECT_EQ(inst->dataPath(), "/srv/cv");
    EXPECT_TRUE(inst->has("Installing"));
    EXPECT_FALSE(inst->has("BuildNumber"));
    setenv("CORVANTA_INSTALLATION", file.c_str(), 1);
    EXPECT_EQ(installationFile(), file);
    unsetenv("CORVANTA_INSTALLATION");
    EXPECT_EQ(installationFile(), "/etc/corvanta/installation.ini");

    fs::create_directories(dir_ / "config");
    std::ofstream(dir_ / "config" / "CVPrintServer.conf") << "LPDPort=5515\nSessionTimeout=x\nBindSessionToPeer=No\n";
    ServerConf conf = ServerConf::load(dir_.string());
    EXPECT_EQ(conf.number("LPDPort", 515), 5515);
    EXPECT_EQ(conf.number("SessionTimeout", 60), 60);
    EXPECT_EQ(conf.number("Missing", 7), 7);
    EXPECT_FALSE(conf.flag("BindSessionToPeer", true));
    EXPECT_TRUE(conf.flag("Missing", true));
    EXPECT_EQ(ServerConf::load((dir_ / "none").string()).text("LPDPort", "d"), "d");
}

}  // namespace
}  // namespace cv
