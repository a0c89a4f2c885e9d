/*
 * Checks the path and file helpers: path text, case-insensitive name lookup, confinement below a
 * folder, atomic replacement of files, and the installation and server settings readers. The
 * fixture gives each TEST_F a fresh temporary folder and removes it afterwards. Several cases
 * count the folder's entries to show that no temporary file outlives a write. The replacement test
 * changes owners and switches account, so it needs root and the accounts "nobody" and "nogroup".
 */
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "platform/installation.h"
#include "platform/server_conf.h"
#include "testsupport/accounts.h"
#include "testsupport/file_size_limit.h"

namespace cv {
namespace {

namespace fs = std::filesystem;

class Paths : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the trailing XXXXXX in place, so the template must be a writable array,
        // not a string literal.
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
    // An empty base adds no separator, so the name comes back as given.
    EXPECT_EQ(joinPath("", "b"), "b");
}

TEST(PathText, PlainNames) {
    for (const char *ok : {"AltPCode", "a.tbl", "..a", "a b", "\xe9t\xe9"}) EXPECT_TRUE(isPlainName(ok)) << ok;
    // The embedded NUL needs the length-taking constructor; a plain literal would end at "a".
    for (const std::string &bad : std::vector<std::string>{"", ".", "..", "a/b", "a\\b", "a\tb", std::string("a\0b", 3), "\x7f"})
        EXPECT_FALSE(isPlainName(bad)) << bad;
}

TEST_F(Paths, NamesResolveCaseInsensitively) {
    fs::create_directories(dir_ / "DATA" / "old");
    std::ofstream(dir_ / "DATA" / "old" / "PCode.TBL") << "x";
    std::string base = dir_.string();
    // Each component matches case-insensitively and comes back as spelled on disk.
    EXPECT_EQ(resolvePath(base, "Data\\Old\\pcode.tbl"), base + "/DATA/old/PCode.TBL");
    // "Data" resolves to "DATA"; "New" and "x.tbl" do not exist, so they keep the spelling given.
    EXPECT_EQ(resolvePath(base, "Data/New/x.tbl"), base + "/DATA/New/x.tbl");  // canonical spelling when missing
    // Two case-insensitive matches and no exact one: the name as given.
    std::ofstream(dir_ / "ab") << "1";
    std::ofstream(dir_ / "AB") << "2";
    // With both "ab" and "AB" present, an exact match wins, and a name matching only
    // case-insensitively stays as given rather than picking one.
    EXPECT_EQ(resolveName(base, "Ab"), "Ab");
    EXPECT_EQ(resolveName(base, "AB"), "AB");
}

TEST_F(Paths, Confinement) {
    fs::create_directories(dir_ / "Format");
    fs::create_directories(dir_ / "Other");
    std::string format = (dir_ / "Format").string();
    EXPECT_TRUE(isBelow(format, format + "/a.fmt"));
    EXPECT_TRUE(isBelow(format, format + "/new/a.fmt"));
    // Only a path strictly below counts, never the folder itself.
    EXPECT_FALSE(isBelow(format, format));
    EXPECT_FALSE(isBelow(format, format + "/../Other/a"));
    EXPECT_FALSE(isBelow(format, format + "/x/../../Other"));
    EXPECT_FALSE(isBelow(format, format + "x/a"));  // a sibling with the same beginning
    EXPECT_FALSE(isBelow(format, "/etc/passwd"));
    fs::create_directory_symlink(dir_ / "Other", dir_ / "Format" / "link");
    // The link lies inside Format but leads to Other, so a path through it is not below Format.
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
    // A failed replacement (the disk takes no more) leaves the old content
    // and no temporary file.
    {
        // Writes in this scope fail beyond 4 bytes, so the 14-byte replacement fails.
        test::FileSizeLimit full(4);
        std::string why;
        EXPECT_FALSE(writeFileAtomic(f, "new and longer", FileSharing{}, &why));
        EXPECT_EQ(why, "cannot be written: File too large");
    }
    ASSERT_TRUE(readFile(f, &back));
    EXPECT_EQ(back, std::string("one\0two", 7));
    // Exactly the nested folder and the file remain, so the failed write left no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);  // "a" and the file
    EXPECT_FALSE(readFile((dir_ / "missing").string(), &back));
}

// A file for its owner alone is never readable by others: not when an
// older file was, nor when a temporary file left by a failed write was.
TEST_F(Paths, PrivateFilesStayPrivate) {
    const std::string f = (dir_ / "secret.conf").string();
    std::ofstream(f) << "old\n";
    fs::permissions(f, fs::perms(0644));
    // A file left at the temporary name, readable by all, must not pass its mode on to the
    // replacement.
    std::ofstream(f + ".tmp~") << "left over\n";
    fs::permissions(f + ".tmp~", fs::perms(0666));
    ASSERT_TRUE(writeFileAtomic(f, "TemplatePassword=x\n", 0600));
    // The result is 0600 even though both the old file and the left-over file allowed others to
    // read.
    EXPECT_EQ(fs::status(f).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    std::string back;
    ASSERT_TRUE(readFile(f, &back));
    EXPECT_EQ(back, "TemplatePassword=x\n");
}

// Two writers at once each write a temporary file of their own: neither
// takes the other's, so each replacement lands whole.
TEST_F(Paths, EveryWriteHasATemporaryFileOfItsOwn) {
    const std::string f = (dir_ / "shared.txt").string();
    std::vector<std::thread> writers;
    std::vector<std::string> failures(2);
    for (int w = 0; w < 2; ++w)
        writers.emplace_back([&, w] {
            const std::string text(4096, static_cast<char>('a' + w));
            // Each writer makes up to 300 replacements of 4096 bytes of its own letter and stops
            // at its first failure.
            for (int i = 0; i < 300 && failures[w].empty(); ++i) {
                std::string why;
                if (!writeFileAtomic(f, text, FileSharing{}, &why)) failures[w] = why;
            }
        });
    for (auto &t : writers) t.join();
    EXPECT_EQ(failures, std::vector<std::string>(2));
    std::string back;
    ASSERT_TRUE(readFile(f, &back));
    // The file holds one writer's whole content, never a mix of the two, and the single entry left
    // shows that no temporary file remains.
    EXPECT_TRUE(back == std::string(4096, 'a') || back == std::string(4096, 'b'));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// A replacement keeps the file's group only where its mode grants that group
// something: a file for its owner alone, of a group its writer is not in,
// is rewritten by its owner (the workstations file of a server whose
// account is not in the folder's group); a file its group reads is not, or
// the accounts that share it would lose it.  A symbolic link or anything
// but a regular file in the file's place is refused, named, and left.
TEST_F(Paths, WhatAReplacementKeepsAndWhatItRefuses) {
    // The folder belongs to nobody, so nobody may make and rename files in it; changing its owner
    // needs root.
    ASSERT_EQ(chown(dir_.c_str(), test::userId("nobody"), 0), 0);
    const std::string f = (dir_ / "cvprintserver.workstations").string();
    const std::string other = (dir_ / "other").string();
    const gid_t root = 0, own = test::groupId("nogroup");
    enum Kind { kFile, kLink, kPipe, kFolder };
    const struct Case {
        const char *what;
        Kind kind;
        unsigned before;  // the file's mode, nobody:root
        unsigned mode;    // asked for
        const char *error;
        gid_t groupAfter;
        unsigned after;
    } cases[] = {
        {"0600 nobody:root, its owner's alone", kFile, 0600, 0600, "", own, 0600},
        {"0600 nobody:root, asked 0660", kFile, 0600, 0660, "", own, 0600},
        {"0640 nobody:root: its group reads it", kFile, 0640, 0640, "its group root cannot be kept: Operation not permitted",
         root, 0640},
        {"0660 nobody:root: its group writes it", kFile, 0660, 0660,
         "its group root cannot be kept: Operation not permitted", root, 0660},
        {"a symbolic link to another file", kLink, 0600, 0600,
         "is a symbolic link, which is never followed: only a regular file is read or written there", root, 0600},
        {"a named pipe", kPipe, 0600, 0600, "is not a regular file: only a regular file is read or written there",
         root, 0600},
        {"a folder", kFolder, 0700, 0600, "is not a regular file: only a regular file is read or written there", root,
         0700},
    };
    for (const Case &c : cases) {
        fs::remove_all(f);
        fs::remove(other);
        std::ofstream(other) << "the other file\n";
        switch (c.kind) {
        case kFile: std::ofstream(f) << "old\n"; break;
        case kLink: fs::create_symlink(other, f); break;
        case kPipe: ASSERT_EQ(mkfifo(f.c_str(), c.before), 0) << c.what; break;
        case kFolder: fs::create_directory(f); break;
        }
        // lchown changes the link itself, not the file it names.
        ASSERT_EQ(lchown(f.c_str(), test::userId("nobody"), root), 0) << c.what;
        // chmod would follow a link and change the other file, so it is skipped for the link.
        if (c.kind != kLink) {
            ASSERT_EQ(chmod(f.c_str(), c.before), 0) << c.what;
        }
        // The write runs as nobody with only nogroup, which cannot give a file the group root.
        const std::string out = test::asAccount(test::Account{"nobody", {"nogroup"}}, [&] {
            std::string why;
            return writeFileAtomic(f, "new\n", FileSharing{c.mode, {}}, &why) ? std::string() : why;
        });
        EXPECT_EQ(out, c.error) << c.what;
        struct stat st;
        ASSERT_EQ(lstat(f.c_str(), &st), 0) << c.what;
        if (c.kind == kLink) {
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.what;
        } else {
            EXPECT_EQ(st.st_gid, c.groupAfter) << c.what;
            EXPECT_EQ(st.st_mode & 0777, c.after) << c.what;
        }
        std::string back;
        // In every case the other file is untouched, so the link was never followed.
        ASSERT_TRUE(readFile(other, &back));
        EXPECT_EQ(back, "the other file\n") << c.what;
        if (c.kind == kFile) {
            ASSERT_TRUE(readFile(f, &back));
            // A refused write leaves the old content; an accepted one puts the new content in
            // place.
            EXPECT_EQ(back, *c.error ? "old\n" : "new\n") << c.what;
        }
    }
}

TEST_F(Paths, InstallationAndServerSettings) {
    // Lines starting with # or ; are skipped, spaces and the carriage return are trimmed, and
    // lines with no "=" or an empty name are dropped, which leaves two values.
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
    // The environment variable chooses the installation file; once it is unset, the fixed default
    // applies.
    setenv("CORVANTA_INSTALLATION", file.c_str(), 1);
    EXPECT_EQ(installationFile(), file);
    unsetenv("CORVANTA_INSTALLATION");
    EXPECT_EQ(installationFile(), "/etc/corvanta/installation.ini");

    fs::create_directories(dir_ / "config");
    std::ofstream(dir_ / "config" / "CVPrintServer.conf") << "LPDPort=5515\nSessionTimeout=x\nBindSessionToPeer=No\n";
    ServerConf conf = ServerConf::load(dir_.string());
    EXPECT_EQ(conf.number("LPDPort", 515), 5515);
    // A value that is not a number gives the default, as a missing name does.
    EXPECT_EQ(conf.number("SessionTimeout", 60), 60);
    EXPECT_EQ(conf.number("Missing", 7), 7);
    EXPECT_FALSE(conf.flag("BindSessionToPeer", true));
    EXPECT_TRUE(conf.flag("Missing", true));
    // Loading from a folder with no settings file gives only defaults.
    EXPECT_EQ(ServerConf::load((dir_ / "none").string()).text("LPDPort", "d"), "d");
}

}  // namespace
}  // namespace cv
