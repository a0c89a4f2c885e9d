/*
 * Exercises TProtIniFile and the update path beneath it. Values written through one object read
 * back through a fresh one. Each stored line is a two-character key followed by the line
 * enciphered with that key, and files are rewritten sorted, with section headers and CR LF ends,
 * through a journal. Other tests cover plain files, file modes and groups shared with the data
 * folder, two accounts writing while a third process reads, interrupted rewrites, files that are
 * not regular or are too large, and a lock held past the wait.
 */
#include "common/prot_ini.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <functional>
#include <algorithm>

#include "common/cipher.h"
#include "platform/paths.h"
#include "common/settings_file.h"
#include "common/crc32.h"
#include "testsupport/accounts.h"
#include "testsupport/file_size_limit.h"
#include "testsupport/flock_held.h"

namespace cv {
namespace {

namespace fs = std::filesystem;

// The settings files' lock wait, shortened while it lives: a test of a file
// held past the wait waits it out, whatever its length.  Set while no other
// thread of the test runs.
class ShortLockWait {
public:
    // The third argument 1 overwrites any value already set. The held-file test expects these 1500
    // ms to be reported as "1.5 s".
    ShortLockWait() { setenv("CORVANTA_SETTINGS_LOCK_WAIT_MS", "1500", 1); }
    ~ShortLockWait() { unsetenv("CORVANTA_SETTINGS_LOCK_WAIT_MS"); }
    ShortLockWait(const ShortLockWait &) = delete;
    ShortLockWait &operator=(const ShortLockWait &) = delete;
};

class ProtIni : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so tmpl then names the folder it created.
        char tmpl[] = "/tmp/cv_protini_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        file_ = (dir_ / "CVPrintServer.ini").string();
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string fileText() const {
        std::string t;
        readFile(file_, &t);
        return t;
    }
    // Any trailing text without CR LF fails the test, so every stored line, the last one included,
    // must end with CR LF.
    std::vector<std::string> fileLines() const {
        std::vector<std::string> lines;
        std::string t = fileText();
        size_t pos = 0;
        while (pos < t.size()) {
            size_t e = t.find("\r\n", pos);
            EXPECT_NE(e, std::string::npos) << "line without CR LF";
            if (e == std::string::npos) break;
            lines.push_back(t.substr(pos, e - pos));
            pos = e + 2;
        }
        return lines;
    }
    // Binary mode keeps the given CR LF exactly. The text goes in plain, not enciphered.
    void writePlain(const std::string &text) { std::ofstream(file_, std::ios::binary) << text; }

    fs::path dir_;
    std::string file_;
};

TEST_F(ProtIni, WrittenValuesReadBackAfterReopening) {
    {
        // No UpdateFile call is made, so leaving this scope is what stores the writes.
        TProtIniFile ini(file_);
        ini.WriteBool("CVPrtSrvr", "AutologousDonor", true);
        ini.WriteBool("CVPrtSrvr", "FDACompliance", false);
        ini.WriteInteger("CVPrtSrvr", "PasswordLease", 30);
        ini.WriteString("CVPrtSrvr", "Line1", "Keep at 1-6 C, \"dry\" ~ [x] = y");
        ini.WriteString("Other", "Line1", "other section");
        ini.WriteString("CVPrtSrvr", "Empty", "");
    }
    TProtIniFile ini(file_);
    EXPECT_TRUE(ini.ReadBool("CVPrtSrvr", "AutologousDonor", false));
    EXPECT_FALSE(ini.ReadBool("CVPrtSrvr", "FDACompliance", true));
    EXPECT_EQ(ini.ReadInteger("CVPrtSrvr", "PasswordLease", 0), 30);
    EXPECT_EQ(ini.ReadString("CVPrtSrvr", "Line1", ""), "Keep at 1-6 C, \"dry\" ~ [x] = y");
    EXPECT_EQ(ini.ReadString("Other", "Line1", ""), "other section");
    // An empty value reads as the default, just like a missing key.
    EXPECT_EQ(ini.ReadString("CVPrtSrvr", "Empty", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadString("CVPrtSrvr", "Missing", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadString("Nowhere", "Line1", "dflt"), "dflt");
}

TEST_F(ProtIni, FileIsEncipheredLineByLineSortedWithHeaders) {
    {
        TProtIniFile ini(file_);
        ini.WriteString("B", "zeta", "1");
        ini.WriteString("A", "Beta", "2");
        ini.WriteString("A", "alpha", "3");
    }
    auto lines = fileLines();
    ASSERT_EQ(lines.size(), 5u);
    std::vector<std::string> plain;
    for (const auto &l : lines) {
        ASSERT_GT(l.size(), 3u);
        // The first two characters of each line are its key, and the rest deciphers to the plain
        // line.
        plain.push_back(decrypt(l.substr(0, 2), l.substr(2)));
        EXPECT_NE(l.substr(2), plain.back().substr(0, 0) + plain.back()) << "line stored in clear";
    }
    // Sections sort by name, and keys within a section sort ignoring letter case. "alpha" comes
    // before "Beta" even though 'B' is below 'a' in ASCII.
    EXPECT_EQ(plain, (std::vector<std::string>{"[A]", "alpha=3", "Beta=2", "[B]", "zeta=1"}));
}

TEST_F(ProtIni, NoWrittenLineEverStartsWithBracket) {
    // Keys are random; many files give many chances for a "[" key.
    for (int round = 0; round < 40; ++round) {
        {
            TProtIniFile ini(file_);
            // Seven sections share thirty keys, so K3 lands in S3, the pair read back below.
            for (int i = 0; i < 30; ++i) ini.WriteString("S" + std::to_string(i % 7), "K" + std::to_string(i), "v");
        }
        // The first character of every raw line is its key's first character.
        for (const auto &l : fileLines()) ASSERT_NE(l[0], '[') << "round " << round;
        // And the file still reads as enciphered.
        TProtIniFile back(file_);
        ASSERT_EQ(back.ReadString("S3", "K3", ""), "v");
    }
}

TEST_F(ProtIni, PlainFileIsReadThenStoredEnciphered) {
    // The text has upper-case TRUE and a blank line between keys. The single write below makes the
    // whole file be stored enciphered when the object goes.
    writePlain("[CVPrtSrvr]\r\nAutologousDonor=TRUE\r\n\r\nPasswordLease=45\r\n[Other]\r\nX=1\r\n");
    {
        TProtIniFile ini(file_);
        EXPECT_TRUE(ini.ReadBool("CVPrtSrvr", "AutologousDonor", false));
        EXPECT_EQ(ini.ReadInteger("CVPrtSrvr", "PasswordLease", 0), 45);
        EXPECT_EQ(ini.ReadString("Other", "X", ""), "1");
        EXPECT_EQ(ini.Entries().size(), 3u) << "an empty line became an entry";
        ini.WriteString("CVPrtSrvr", "NotRxPrint", "True");
    }
    // After the rewrite, no key name appears in clear anywhere in the bytes.
    EXPECT_EQ(fileText().find("AutologousDonor"), std::string::npos);
    TProtIniFile ini(file_);
    EXPECT_TRUE(ini.ReadBool("CVPrtSrvr", "AutologousDonor", false));
    EXPECT_TRUE(ini.ReadBool("CVPrtSrvr", "NotRxPrint", false));
    EXPECT_EQ(ini.ReadInteger("CVPrtSrvr", "PasswordLease", 0), 45);
    EXPECT_EQ(ini.ReadString("Other", "X", ""), "1");
}

TEST_F(ProtIni, ReadOnlyUseNeverWrites) {
    writePlain("[CVPrtSrvr]\r\nA=1\r\n");
    { TProtIniFile ini(file_); EXPECT_EQ(ini.ReadString("CVPrtSrvr", "A", ""), "1"); }
    // Reading alone leaves even a plain file byte for byte as it was, not stored enciphered.
    EXPECT_EQ(fileText(), "[CVPrtSrvr]\r\nA=1\r\n");
}

TEST_F(ProtIni, MissingFileReadsAsDefaults) {
    TProtIniFile ini((dir_ / "none.ini").string());
    EXPECT_TRUE(ini.Entries().empty());
    EXPECT_TRUE(ini.ReadBool("CVPrtSrvr", "FDACompliance", true));
    EXPECT_EQ(ini.ReadInteger("CVPrtSrvr", "X", 7), 7);
}

TEST_F(ProtIni, BooleanValues) {
    struct Case {
        const char *value;
        bool def;
        bool want;
    } cases[] = {
        {"TRUE", false, true}, {"true", false, true}, {"tRuE", false, true}, {"True", false, true},
        {"1", true, false},    {"yes", true, false},  {"FALSE", true, false}, {"TRUE ", true, false},
        {"", true, true},      {"", false, false},
    };
    // Each case becomes a key K0, K1 and so on. Only "true" in any letter case reads as true. An
    // empty value gives the default, and anything else reads as false, even "1", "yes" or "TRUE ".
    std::string text = "[CVPrtSrvr]\r\n";
    for (size_t i = 0; i < std::size(cases); ++i) text += "K" + std::to_string(i) + "=" + cases[i].value + "\r\n";
    writePlain(text);
    TProtIniFile ini(file_);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ini.ReadBool("CVPrtSrvr", "K" + std::to_string(i), cases[i].def), cases[i].want)
            << "value '" << cases[i].value << "'";
}

TEST_F(ProtIni, IntegerValues) {
    // Only an optional sign followed by digits that fit in an int is taken. A trailing letter, an
    // empty value, a leading blank or 99999999999, which is too large for a 32-bit int, gives the
    // default.
    writePlain("[S]\r\nA=30\r\nB=-4\r\nC=+5\r\nD=12x\r\nE=\r\nF= 3\r\nG=99999999999\r\n");
    TProtIniFile ini(file_);
    EXPECT_EQ(ini.ReadInteger("S", "A", 1), 30);
    EXPECT_EQ(ini.ReadInteger("S", "B", 1), -4);
    EXPECT_EQ(ini.ReadInteger("S", "C", 1), 5);
    EXPECT_EQ(ini.ReadInteger("S", "D", 1), 1);
    EXPECT_EQ(ini.ReadInteger("S", "E", 1), 1);
    EXPECT_EQ(ini.ReadInteger("S", "F", 1), 1);
    EXPECT_EQ(ini.ReadInteger("S", "G", 1), 1);
}

TEST_F(ProtIni, KeysMatchCaseSensitivelyAndByWholeName) {
    // Names match exactly. "Port" matches neither "RemotePort" nor "PortX", "PrtSrvr" does not
    // match "[CVPrtSrvr]", and no name matches in another letter case.
    writePlain("[CVPrtSrvr]\r\nRemotePort=9100\r\nMaxIdle=5\r\nPortX=1\r\n[CVPrtSrvrExtra]\r\nPort=77\r\n");
    TProtIniFile ini(file_);
    EXPECT_EQ(ini.ReadString("CVPrtSrvr", "Port", "none"), "none");
    EXPECT_EQ(ini.ReadString("PrtSrvr", "Port", "none"), "none");
    EXPECT_EQ(ini.ReadString("CVPrtSrvr", "maxidle", "none"), "none");
    EXPECT_EQ(ini.ReadString("cvprtsrvr", "MaxIdle", "none"), "none");
    EXPECT_EQ(ini.ReadString("CVPrtSrvr", "MaxIdle", "none"), "5");
    EXPECT_EQ(ini.ReadString("CVPrtSrvrExtra", "Port", "none"), "77");
}

TEST_F(ProtIni, RewritingAKeyReplacesItAndMovesItLast) {
    TProtIniFile ini(file_);
    ini.WriteString("S", "RemotePort", "1");
    ini.WriteString("S", "Port", "2");
    ini.WriteString("S", "Other", "3");
    ini.WriteString("S", "Port", "4");
    // Entries are "[section]key=value" strings in file order. Rewriting a key removes its entry
    // and appends the new one, and Changed then reports true.
    EXPECT_EQ(ini.Entries(), (std::vector<std::string>{"[S]RemotePort=1", "[S]Other=3", "[S]Port=4"}));
    EXPECT_TRUE(ini.Changed());
}

// A deleted key leaves the file, also when it was the file's last one.
TEST_F(ProtIni, DeletedKeysAreWrittenOut) {
    struct Case {
        const char *what;
        std::vector<std::string> keys;  // written before, "Secret" deleted
        std::vector<std::string> left;
    } cases[] = {
        {"among others", {"RemoteIP", "Secret", "RemotePort"}, {"[S]RemoteIP=v", "[S]RemotePort=v"}},
        {"the last key", {"Secret"}, {}},
        {"not there", {"RemoteIP"}, {"[S]RemoteIP=v"}},
    };
    for (const Case &c : cases) {
        // Each case starts with no file, writes its keys and closes, then deletes Secret through a
        // fresh object.
        fs::remove(file_);
        {
            TProtIniFile ini(file_);
            for (const std::string &k : c.keys) ini.WriteString("S", k, "v");
        }
        TProtIniFile ini(file_);
        ini.DeleteKey("S", "Secret");
        ASSERT_TRUE(ini.UpdateFile()) << c.what;
        EXPECT_EQ(TProtIniFile(file_).Entries(), c.left) << c.what;
        // Deleting the last key stores a file with no entries and no NUL bytes.
        EXPECT_EQ(fileText().find('\0'), std::string::npos) << c.what;
    }
}

TEST_F(ProtIni, ValuesBeforeAnySectionKeepTheirPlace) {
    std::string k1 = "ab", k2 = "cd", k3 = "ef";
    // Each line has its own key. The first line holds a key=value before any header, which reads
    // under the section "".
    writePlain(k1 + encrypt(k1, "Loose=1") + "\r\n" + k2 + encrypt(k2, "[S]") + "\r\n" + k3 +
               encrypt(k3, "A=2") + "\r\n");
    {
        TProtIniFile ini(file_);
        EXPECT_EQ(ini.ReadString("", "Loose", ""), "1");
        EXPECT_EQ(ini.ReadString("S", "A", ""), "2");
        ini.WriteString("S", "B", "3");
    }
    auto lines = fileLines();
    // Four lines: the loose entry stays first, ahead of [S] and its two keys.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(decrypt(lines[0].substr(0, 2), lines[0].substr(2)), "Loose=1");
    TProtIniFile ini(file_);
    EXPECT_EQ(ini.ReadString("", "Loose", ""), "1");
    EXPECT_EQ(ini.ReadString("S", "B", ""), "3");
}

TEST_F(ProtIni, ShortLinesUseThePreviousKey) {
    // A line of 1 to 3 characters carries no key of its own.
    std::string k = "Zq";
    // The second line is only the enciphered "A=1" with no key of its own. Being three characters
    // long, it is deciphered with "Zq", the key of the line before it.
    writePlain(k + encrypt(k, "[S]") + "\r\n" + encrypt(k, "A=1") + "\r\n");
    TProtIniFile ini(file_);
    EXPECT_EQ(ini.ReadString("S", "A", ""), "1");
}

TEST_F(ProtIni, EmptyListWritesNothing) {
    writePlain("[S]\r\n");
    {
        TProtIniFile ini(file_);
        EXPECT_TRUE(ini.Entries().empty());
        // A header with no keys loads as no entries. UpdateFile then reports success and leaves
        // the plain bytes as they were.
        EXPECT_TRUE(ini.UpdateFile());
    }
    EXPECT_EQ(fileText(), "[S]\r\n");
}

TEST_F(ProtIni, FailedWriteLeavesTheOldFileWhole) {
    {
        TProtIniFile ini(file_);
        ini.WriteString("S", "A", "old");
    }
    std::string before = fileText();
    // The disk takes no more: the journal cannot take the new text.
    {
        // The cap is the old file's byte count. The new value makes the enciphered text longer, so
        // storing it fails with "File too large".
        test::FileSizeLimit full(static_cast<rlim_t>(before.size()));
        TProtIniFile ini(file_);
        ini.WriteString("S", "A", "a new value longer than the old one");
        EXPECT_FALSE(ini.UpdateFile());
        // The error names the file, the system's reason, and that the file was left unchanged.
        EXPECT_EQ(ini.Error(), file_ + " cannot be written: File too large; it was left as it is");
    }
    EXPECT_EQ(fileText(), before);
    TProtIniFile ini(file_);
    EXPECT_EQ(ini.ReadString("S", "A", ""), "old");
}

TEST_F(ProtIni, LineBreaksInAValueCannotForgeEntries) {
    {
        TProtIniFile ini(file_);
        // The value carries CR LF and a forged header line.
        ini.WriteString("CVPrtSrvr", "Line1", "first\r\n[CVPrtSrvr]\r\nAutologousDonor=True");
        ini.WriteString("CVPrtSrvr", "Line2", "second");
    }
    TProtIniFile ini(file_);
    EXPECT_FALSE(ini.ReadBool("CVPrtSrvr", "AutologousDonor", false));
    EXPECT_EQ(ini.ReadString("CVPrtSrvr", "Line2", ""), "second");
    EXPECT_EQ(ini.Entries().size(), 2u);
    // Each CR and each LF comes back as a blank, so the value stays a single entry and
    // AutologousDonor never appears as a key.
    EXPECT_EQ(ini.ReadString("CVPrtSrvr", "Line1", ""), "first  [CVPrtSrvr]  AutologousDonor=True");
}

// "CVClient.ini" holds the template password on a "Client" installation
// and is shared through the data folder's group: a new file is readable and
// writable by that group alone, whatever the umask; one already there keeps
// its owner, group and mode, never wider than that.
TEST_F(ProtIni, TheSharedClientSettingsKeepWhoMayReadThem) {
    const gid_t folderGroup = test::groupId("daemon");
    const uid_t otherOwner = test::userId("daemon");
    // uid -1 leaves the folder's owner as it is, and only its group changes.
    ASSERT_EQ(chown(dir_.c_str(), static_cast<uid_t>(-1), folderGroup), 0);
    const struct {
        const char *what;
        int before;             // the mode of the file already there; -1: none
        bool othersFile;        // already there, another account's and group's
        unsigned after;
        uid_t owner;            // -1: this process's
        gid_t group;
    } cases[] = {
        {"a new file: the data folder's group", -1, false, 0660, static_cast<uid_t>(-1), folderGroup},
        {"one readable by all: not by all any more", 0664, false, 0660, static_cast<uid_t>(-1), 0},
        {"one of its owner's alone stays so", 0600, false, 0600, static_cast<uid_t>(-1), 0},
        {"one the group only reads stays so", 0640, false, 0640, static_cast<uid_t>(-1), 0},
        {"another account's keeps its owner and group", 0660, true, 0660, otherOwner, folderGroup},
    };
    // umask 027 alone would give a new file 0640. The expected 0660 shows that group write is
    // granted despite it.
    const mode_t umaskBefore = umask(027);
    for (const auto &c : cases) {
        fs::remove(file_);
        if (c.before >= 0) {
            writePlain("[CVPrtSrvr]\r\nRemoteIP=010.000.000.001\r\n");
            fs::permissions(file_, fs::perms(c.before));
            if (c.othersFile) {
                ASSERT_EQ(chown(file_.c_str(), otherOwner, folderGroup), 0);
            }
        }
        {
            TProtIniFile ini(file_, sharedWithDataFolder(dir_.string()));
            ini.WriteString("CVPrtSrvr", "TemplatePassword", "Tmpl4site7");
        }
        struct stat st;
        ASSERT_EQ(stat(file_.c_str(), &st), 0) << c.what;
        // Only the bits for others are removed: 0664 becomes 0660, while 0600 and 0640 stay. An
        // existing file keeps its owner and group (group 0 in these cases).
        EXPECT_EQ(st.st_mode & 0777, c.after) << c.what;
        EXPECT_EQ(st.st_uid, c.owner == static_cast<uid_t>(-1) ? getuid() : c.owner) << c.what;
        EXPECT_EQ(st.st_gid, c.group) << c.what;
        EXPECT_EQ(TProtIniFile(file_).ReadString("CVPrtSrvr", "TemplatePassword", ""), "Tmpl4site7") << c.what;
    }
    // The umask is put back so later tests start from the one they had.
    umask(umaskBefore);
}

// The print server's account and an operator, two accounts sharing the
// data folder's group, write and read the client settings in turn, both
// ways; a file neither can read is left byte for byte as it is, and the
// writer says which file and why.
TEST_F(ProtIni, TwoAccountsShareTheClientSettingsThroughTheGroup) {
    ASSERT_TRUE(test::giveFolder(dir_.string(), test::kServerAccount, "daemon"));
    const std::string client = (dir_ / "CVClient.ini").string(), data = dir_.string();
    // Writes name=value as the account; what it then reads back, or the
    // writer's error.
    auto write = [&](const test::Account &who, const std::string &name, const std::string &value) {
        return test::asAccount(who, [&] {
            TProtIniFile ini(client, sharedWithDataFolder(data));
            ini.WriteString("CVPrtSrvr", name, value);
            return ini.UpdateFile() ? std::string("written") : ini.Error();
        });
    };
    auto read = [&](const test::Account &who, const std::string &name) {
        return test::asAccount(who, [&] {
            TProtIniFile ini(client);
            // A read that fails to load returns the load error in place of a value, so a refused
            // read shows up in the comparison.
            return ini.LoadError().empty() ? ini.ReadString("CVPrtSrvr", name, "") : ini.LoadError();
        });
    };
    const test::Account &server = test::kServerAccount, &op = test::kOperatorAccount;
    // The server's start writes the password, the operator's connection
    // settings the central server's address, the server's next start a new
    // password: each keeps what the other wrote.
    EXPECT_EQ(write(server, "TemplatePassword", "Tmpl4site7"), "written");
    EXPECT_EQ(read(op, "TemplatePassword"), "Tmpl4site7");
    EXPECT_EQ(write(op, "RemoteIP", "010.000.000.001"), "written");
    EXPECT_EQ(write(op, "RemotePort", "6001"), "written");
    EXPECT_EQ(read(server, "RemoteIP"), "010.000.000.001");
    EXPECT_EQ(write(server, "TemplatePassword", "Next5pass"), "written");
    EXPECT_EQ(read(op, "RemotePort"), "6001");
    EXPECT_EQ(read(op, "TemplatePassword"), "Next5pass");
    struct stat st;
    ASSERT_EQ(stat(client.c_str(), &st), 0);
    // After writes from both accounts, the file is still group read-write and in daemon's group.
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    EXPECT_EQ(st.st_gid, test::groupId("daemon"));

    // The operator wrote it first: the server reads and keeps it.
    fs::remove(client);
    // With no file, the operator's write creates it, and it gets the same mode and group as one
    // the server made.
    EXPECT_EQ(write(op, "RemoteIP", "010.000.000.002"), "written");
    ASSERT_EQ(stat(client.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    EXPECT_EQ(st.st_gid, test::groupId("daemon"));
    EXPECT_EQ(write(server, "TemplatePassword", "Tmpl4site7"), "written");
    EXPECT_EQ(read(server, "RemoteIP"), "010.000.000.002");
    EXPECT_EQ(read(op, "RemoteIP"), "010.000.000.002");

    // Another account's file for itself alone: neither may replace it.
    {
        TProtIniFile own(client);
        own.WriteString("CVPrtSrvr", "RemotePort", "6002");
    }
    // Root's owner and group with mode 0600 put the file out of both accounts' reach.
    ASSERT_EQ(chown(client.c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(client.c_str(), 0600), 0);
    auto bytes = [&] {
        std::string text;
        return readFile(client, &text) ? text : std::string("(unreadable)");
    };
    const std::string before = bytes();
    for (const test::Account *who : {&server, &op}) {
        EXPECT_EQ(write(*who, "TemplatePassword", "Other6pass"),
                  client + " cannot be read: Permission denied; it was left as it is")
            << who->user;
        EXPECT_EQ(bytes(), before) << who->user;
    }
    // The owner's value is still there after both refused writes.
    EXPECT_EQ(TProtIniFile(client).ReadString("CVPrtSrvr", "RemotePort", ""), "6002");
}

// A rewrite cut short by a crash, at each of its steps: readers and the
// next writer see either the old text whole or the new one whole, never a
// torn or empty file.
TEST_F(ProtIni, ARewriteCutShortLeavesTheOldTextOrTheNewWhole) {
    // Encipher gives the stored bytes for a list of entries. The two texts differ only in A's
    // value.
    const std::string oldText = TProtIniFile::Encipher({"[S]A=old", "[S]Keep=1"});
    const std::string newText = TProtIniFile::Encipher({"[S]A=new", "[S]Keep=1"});
    // The journal is "CVJ1", then the text's length and its CRC-32, each as four bytes with the
    // low byte first, then the text: 12 header bytes in all. A length of 300 is stored as 0x2C
    // 0x01 0x00 0x00.
    auto journal = [](const std::string &text) {
        std::string bytes = "CVJ1";
        for (uint32_t v : {static_cast<uint32_t>(text.size()), crc32(text)})
            for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return bytes + text;
    };
    const std::string whole = journal(newText);
    std::string badCrc = whole;
    // Flipping the lowest bit of the last text byte keeps the length but breaks the check.
    badCrc.back() ^= 1;
    const struct Case {
        const char *what;
        std::string file, journal;
        const char *valueRead;
    } cases[] = {
        {"no journal yet", oldText, "", "old"},
        {"cut while the journal was written: half of it", oldText, whole.substr(0, whole.size() / 2), "old"},
        {"cut while the journal was written: its header only", oldText, whole.substr(0, 12), "old"},
        {"a journal whose text does not match its check", oldText, badCrc, "old"},
        {"cut while the file was overwritten: torn", newText.substr(0, 9) + oldText.substr(9), whole, "new"},
        {"cut while the file was overwritten: emptied", "", whole, "new"},
        {"cut before the journal was emptied", newText, whole, "new"},
    };
    // Only a whole journal whose check matches is used, and then the new text is read whatever the
    // file holds. In every other case the file is read as it stands.
    for (const Case &c : cases) {
        std::ofstream(file_, std::ios::binary | std::ios::trunc) << c.file;
        std::ofstream(journalPath(file_), std::ios::binary | std::ios::trunc) << c.journal;
        EXPECT_EQ(TProtIniFile(file_).ReadString("S", "A", "(none)"), c.valueRead) << c.what;
        EXPECT_EQ(TProtIniFile(file_).ReadString("S", "Keep", "(none)"), "1") << c.what;
        {
            TProtIniFile ini(file_);
            ini.WriteString("S", "B", "added");
            // A write after each interrupted state must succeed and keep A as it was read.
            EXPECT_TRUE(ini.UpdateFile()) << c.what;
        }
        TProtIniFile after(file_);
        EXPECT_EQ(after.ReadString("S", "A", "(none)"), c.valueRead) << c.what;
        EXPECT_EQ(after.ReadString("S", "B", "(none)"), "added") << c.what;
        // After a finished write the journal file stays, but it is emptied.
        EXPECT_EQ(fs::file_size(journalPath(file_)), 0u) << c.what;
    }
}

// A settings file is only ever a regular file: a symbolic link (to a file
// only another account may read), a pipe or a folder in its place is
// neither read nor written, and the reader and the writer name it.
TEST_F(ProtIni, OnlyARegularFileIsReadOrWritten) {
    // A file the link can point at. Its text must be neither read through the settings path nor
    // changed.
    const std::string secret = (dir_ / "paswrd.dat").string();
    const std::string link = "is a symbolic link, which is never followed: only a regular file is read or written there";
    const std::string notRegular = "is not a regular file: only a regular file is read or written there";
    const struct {
        const char *what;
        std::function<void()> make;
        std::string why;
    } cases[] = {
        {"a link to a file", [&] { fs::create_symlink(secret, file_); }, link},
        {"a link to nothing", [&] { fs::create_symlink(dir_ / "none", file_); }, link},
        {"a named pipe", [&] { ASSERT_EQ(mkfifo(file_.c_str(), 0660), 0); }, notRegular},
        {"a folder", [&] { fs::create_directory(file_); }, notRegular},
    };
    for (const auto &c : cases) {
        fs::remove_all(file_);
        fs::remove(secret);
        std::ofstream(secret) << "[CVPrtSrvr]\r\nTemplatePassword=Secret9\r\n";
        c.make();
        TProtIniFile ini(file_, sharedWithDataFolder(dir_.string()));
        // The load error is the path, a blank and then the reason.
        EXPECT_EQ(ini.LoadError(), file_ + " " + c.why) << c.what;
        EXPECT_EQ(ini.ReadString("CVPrtSrvr", "TemplatePassword", ""), "") << c.what;
        ini.WriteString("CVPrtSrvr", "RemoteIP", "010.000.000.001");
        EXPECT_FALSE(ini.UpdateFile()) << c.what;
        EXPECT_EQ(ini.Error(), file_ + " " + c.why + "; it was left as it is") << c.what;
        std::string why;
        // Called directly with a change that would store "x", updateSettingsFile refuses the same
        // paths and returns only the reason, without the path.
        EXPECT_FALSE(updateSettingsFile(
            file_, {}, [](const std::string &, bool) { return std::optional<std::string>("x"); }, &why))
            << c.what;
        EXPECT_EQ(why, c.why) << c.what;
        std::string text;
        ASSERT_TRUE(readFile(secret, &text));
        EXPECT_EQ(text, "[CVPrtSrvr]\r\nTemplatePassword=Secret9\r\n") << c.what;
        // No journal is made beside a refused path.
        EXPECT_FALSE(fs::exists(journalPath(file_))) << c.what;
    }
}

// A member of the group can make the shared file or its journal a sparse
// file of gigabytes: it is refused before a byte of it is read, named, by
// the reader and the writer, and left as it is.
TEST_F(ProtIni, AFileOrJournalLargerThanTheBoundIsRefusedUnread) {
    const long long huge = 20LL << 30;  // 20 GiB, sparse
    // The refusal gives the size in bytes and the bound of 1048576 bytes.
    const std::string refused = "is " + std::to_string(huge) +
                                " bytes long, more than any settings file (1048576 bytes at most): it is refused unread";
    const struct {
        const char *what;
        bool journal;  // the journal is the large one
        long long size;
        std::string why;  // "" when read
    } cases[] = {
        {"the file, sparse", false, huge, refused},
        {"the journal, sparse", true, huge, "has a journal " + journalPath(file_) + " that " + refused},
        {"the file, at the bound", false, kMaxSettingsFileBytes, ""},
        {"the file, a byte past the bound", false, kMaxSettingsFileBytes + 1,
         "is 1048577 bytes long, more than any settings file (1048576 bytes at most): it is refused unread"},
    };
    for (const auto &c : cases) {
        fs::remove(file_);
        fs::remove(journalPath(file_));
        writePlain("[S]\r\nA=1\r\n");
        // The target is the file or its journal, depending on the case. Opening it for append
        // creates it without truncating the text just written.
        const std::string target = c.journal ? journalPath(file_) : file_;
        { std::ofstream(target, std::ios::app); }
        fs::resize_file(target, static_cast<uintmax_t>(c.size));
        TProtIniFile ini(file_);
        EXPECT_EQ(ini.LoadError(), c.why.empty() ? "" : file_ + " " + c.why) << c.what;
        // At or below the bound nothing is refused, and there is nothing more to check.
        if (c.why.empty()) continue;
        ini.WriteString("S", "B", "2");
        EXPECT_FALSE(ini.UpdateFile()) << c.what;
        std::string why;
        EXPECT_FALSE(updateSettingsFile(
            file_, {}, [](const std::string &, bool) { return std::optional<std::string>("x"); }, &why))
            << c.what;
        EXPECT_EQ(why, c.why) << c.what;
        // The oversized file keeps its size, so neither the reader nor the writer touched it.
        EXPECT_EQ(static_cast<long long>(fs::file_size(target)), c.size) << c.what;
    }
}

// A settings file another program holds past the wait (a reader that
// hangs, a writer stopped in a debugger): the reader or writer held up is
// told so and changes nothing; once it is given up, the same write lands.
TEST_F(ProtIni, AFileHeldPastTheWaitIsToldAndLeftAsItIs) {
    const ShortLockWait shortWait;
    // The settings code now reads the shortened wait from the environment.
    ASSERT_EQ(settingsLockWaitMs(), 1500);
    const std::string held = file_ + " is held by another program: its lock was not given up within 1.5 s";
    const struct {
        const char *what;
        int how;
        std::string readError;  // "" when it is read
    } cases[] = {
        {"held by a writer", LOCK_EX, held},
        {"held by a reader", LOCK_SH, ""},
    };
    for (const auto &c : cases) {
        {
            TProtIniFile ini(file_);
            ini.WriteString("S", "A", "before");
        }
        const std::string before = fileText();
        TProtIniFile writer(file_);
        writer.WriteString("S", "B", c.what);
        std::string readError, readValue, writeError;
        bool written = true;
        {
            test::FlockHeld hold(file_, c.how);
            ASSERT_TRUE(hold.held()) << c.what;
            // The reader waits on its own thread while the writer waits on this one, so both meet
            // the lock in the same span.
            std::thread reader([&] {
                TProtIniFile ini(file_);
                readError = ini.LoadError();
                readValue = ini.ReadString("S", "A", "(none)");
            });
            written = writer.UpdateFile();
            writeError = writer.Error();
            reader.join();
        }
        // A shared hold blocks only writers, so the reader gets its value. An exclusive hold
        // refuses the reader too. The writer fails in both cases.
        EXPECT_EQ(readError, c.readError) << c.what;
        EXPECT_EQ(readValue, c.readError.empty() ? "before" : "(none)") << c.what;
        EXPECT_FALSE(written) << c.what;
        EXPECT_EQ(writeError, held + "; it was left as it is") << c.what;
        EXPECT_EQ(fileText(), before) << c.what;
        // Once the hold is given up, calling UpdateFile again on the same object stores B.
        EXPECT_TRUE(writer.UpdateFile()) << c.what << ": " << writer.Error();
        EXPECT_EQ(TProtIniFile(file_).ReadString("S", "B", "(none)"), c.what);
    }
}

// The print server's account and an operator rewrite one shared settings
// file, each its own key, hundreds of times at once, while a third process
// reads it throughout: no reader sees it torn, empty or without a key
// another wrote, no writer's key is lost, and every writer that says it
// wrote finds its value there.
TEST_F(ProtIni, TwoAccountsRewritingOneFileWhileAThirdReadsLoseNothing) {
    ASSERT_TRUE(test::giveFolder(dir_.string(), test::kServerAccount, "daemon"));
    const std::string client = (dir_ / "CVClient.ini").string(), data = dir_.string();
    const std::string done = (dir_ / "done").string();
    {
        TProtIniFile ini(client, sharedWithDataFolder(data));
        // RemoteIP is written once here and never again, so every later read must still find it.
        ini.WriteString("CVPrtSrvr", "RemoteIP", "010.000.000.001");
    }
    ASSERT_TRUE(test::giveFolder(dir_.string(), test::kServerAccount, "daemon"));
    constexpr int kRewrites = 300;
    auto writer = [&](const std::string &key) {
        // key is captured by value because the returned function outlives the call that made it.
        return [&, key]() -> std::string {
            for (int i = 1; i <= kRewrites; ++i) {
                TProtIniFile ini(client, sharedWithDataFolder(data));
                if (!ini.LoadError().empty()) return ini.LoadError();
                ini.WriteString("CVPrtSrvr", key, std::to_string(i));
                if (!ini.UpdateFile()) return ini.Error();
                // Each write is read back at once through a fresh object.
                TProtIniFile seen(client);
                if (seen.ReadString("CVPrtSrvr", key, "") != std::to_string(i))
                    return key + " " + std::to_string(i) + " said written, found " +
                           seen.ReadString("CVPrtSrvr", key, "(none)");
            }
            return "done";
        };
    };
    auto reader = [&]() -> std::string {
        // The last value seen for each writer's key. Values only rise, so a lower one means a read
        // saw an older file after a newer one.
        int last[2] = {0, 0};
        // Until both writers are done; bounded however slow they are.
        for (int reads = 0; reads < 10000000 && !fs::exists(done); ++reads) {
            TProtIniFile ini(client);
            if (!ini.LoadError().empty()) return ini.LoadError();
            if (ini.ReadString("CVPrtSrvr", "RemoteIP", "") != "010.000.000.001")
                return "read without RemoteIP after " + std::to_string(reads) + " reads: " +
                       std::to_string(ini.Entries().size()) + " entries";
            const char *keys[2] = {"Server", "Operator"};
            for (int k = 0; k < 2; ++k) {
                const int v = ini.ReadInteger("CVPrtSrvr", keys[k], 0);
                if (v < last[k]) return std::string(keys[k]) + " went back from " + std::to_string(last[k]);
                last[k] = v;
            }
        }
        return std::string("read");
    };
    test::AccountRun readerRun(test::kOperatorAccount, reader);
    test::AccountRun serverRun(test::kServerAccount, writer("Server"));
    test::AccountRun operatorRun(test::kOperatorAccount, writer("Operator"));
    const std::string serverOut = serverRun.wait(), operatorOut = operatorRun.wait();
    // The done file tells the reader to stop, and it is made only after both writers have
    // finished.
    std::ofstream(done) << "";
    const std::string readerOut = readerRun.wait();
    EXPECT_EQ(serverOut, "done");
    EXPECT_EQ(operatorOut, "done");
    EXPECT_EQ(readerOut, "read");
    TProtIniFile ini(client);
    EXPECT_EQ(ini.ReadString("CVPrtSrvr", "Server", ""), std::to_string(kRewrites));
    EXPECT_EQ(ini.ReadString("CVPrtSrvr", "Operator", ""), std::to_string(kRewrites));
    EXPECT_EQ(ini.ReadString("CVPrtSrvr", "RemoteIP", ""), "010.000.000.001");
    // No temporary file of any writer is left behind.
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // Only the settings file, its journal and the done marker remain.
    EXPECT_EQ(names, (std::vector<std::string>{"CVClient.ini", "CVClient.ini.journal", "done"}));
}

}  // namespace
}  // namespace cv
