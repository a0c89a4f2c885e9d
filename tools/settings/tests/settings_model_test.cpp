// The settings file model: defaults, the checks of "Save", what is written
// and how the save keeps the old file readable.
#include "tools/settings/settings_model.h"

#include "common/settings_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <map>

#include "common/prot_ini.h"
#include "testsupport/accounts.h"
#include "tools/settings/tests/settings_fixture.h"

namespace cv::settings {
namespace {

using testing::fileText;
using testing::SettingsFolder;

std::map<std::string, std::string> entriesOf(const PrintServerSettings &s) {
    std::map<std::string, std::string> m;
    for (auto &[k, v] : settingsEntries(s)) m[k] = v;
    return m;
}

// The values the file holds, read back through the enciphered-ini reader.
std::string stored(const std::string &ini, const std::string &key) {
    TProtIniFile f(ini);
    return f.ReadString(kSection, key, "<missing>");
}

struct CheckCase {
    std::string idle, lease;
    const char *message;  // nullptr: passes
};

TEST(SettingsChecks, FirstFailingFieldInOrder) {
    const CheckCase cases[] = {
        {"0", "0", nullptr},
        {"60", "365", nullptr},
        {"05", "0", nullptr},
        {"+7", "+007", nullptr},
        {"61", "0", "The idle time must be in the range 0 to 60"},
        {"-1", "0", "The idle time must be in the range 0 to 60"},
        {"99999999999", "0", "The idle time must be in the range 0 to 60"},
        {"-2147483649", "0", "The idle time must be in the range 0 to 60"},
        {"", "0", "Idle time must be an integer"},
        {"-", "0", "Idle time must be an integer"},
        {"3 0", "0", "Idle time must be an integer"},
        {"+-3", "0", "Idle time must be an integer"},
        {"0", "366", "The password lease time must be in the range 0 to 365"},
        {"0", "x", "Password lease time must be an integer"},
        // The idle time is reported before the password lease.
        {"61", "x", "The idle time must be in the range 0 to 60"},
    };
    for (const CheckCase &c : cases) {
        PrintServerSettings s;
        s.maxIdle = c.idle;
        s.passwordLease = c.lease;
        auto failure = checkSettings(s);
        SCOPED_TRACE(c.idle + "/" + c.lease);
        if (!c.message) {
            EXPECT_FALSE(failure.has_value());
        } else {
            ASSERT_TRUE(failure.has_value());
            EXPECT_EQ(failure->message, c.message);
        }
    }
}

TEST(SettingsChecks, FocusGoesToTheFailingField) {
    PrintServerSettings s;
    s.maxIdle = "61";
    EXPECT_EQ(checkSettings(s)->field, Field::kMaxIdle);
    s.maxIdle = "0";
    s.passwordLease = "-";
    EXPECT_EQ(checkSettings(s)->field, Field::kPasswordLease);
}

TEST(SettingsEntries, WrittenInTableOrderWithEveryKey) {
    std::vector<std::string> keys;
    for (auto &[k, v] : settingsEntries(PrintServerSettings())) keys.push_back(k);
    const std::vector<std::string> expected = {
        "AutologousDonor", "FDACompliance", "NotRegNmbrPrint", "NotLicNmbrPrint", "NotRxPrint",
        "USDateTimeFormat", "CheckExpDate", "ReversePrint", "CheckAimSpot", "AltRhEnabled", "AltRhNeg",
        "AltRhPos", "AltPIIRSeeCircularEnabled", "Line1", "Line2", "Line3", "Line4", "Line5", "Line6",
        "MaxIdle", "PasswordLease"};
    EXPECT_EQ(keys, expected);
}

TEST(SettingsEntries, TimesAsTyped) {
    PrintServerSettings s;
    s.maxIdle = "05";
    s.passwordLease = "+007";
    auto e = entriesOf(s);
    EXPECT_EQ(e.count("Port"), 0u);
    EXPECT_EQ(e["MaxIdle"], "05");
    EXPECT_EQ(e["PasswordLease"], "+007");
    EXPECT_EQ(e["FDACompliance"], "True");
    EXPECT_EQ(e["AutologousDonor"], "False");
}

TEST(SettingsEntries, SixMemoLinesWhateverTheMemoHolds) {
    PrintServerSettings eight;
    eight.memo = {"one", "two", "three", "four", "five", "six", "seven", "eight"};
    auto e = entriesOf(eight);
    EXPECT_EQ(e["Line1"], "one");
    EXPECT_EQ(e["Line6"], "six");
    EXPECT_EQ(e.count("Line7"), 0u);

    PrintServerSettings two;
    two.memo = {"one", "two"};
    e = entriesOf(two);
    EXPECT_EQ(e["Line2"], "two");
    for (const char *k : {"Line3", "Line4", "Line5", "Line6"}) EXPECT_EQ(e[k], "") << k;
}

TEST(SettingsFile, MissingFileGivesEveryDefault) {
    SettingsFolder f;
    PrintServerSettings s = readSettings(f.ini());
    EXPECT_EQ(s.maxIdle, "0");
    EXPECT_EQ(s.passwordLease, "0");
    for (int i = 0; i < kBoolKeys; ++i) EXPECT_EQ(s.flags[i], boolKeys()[i].def) << boolKeys()[i].name;
    EXPECT_EQ(s.memo, std::vector<std::string>(kMemoLines));
    EXPECT_EQ(fileText(f.ini()), "<missing>");  // reading creates nothing
}

// A settings file the program's account cannot read (the print server's,
// for its account alone) is never saved over: it is told on reading, and a
// save is refused with the file's name and the old file left as it was.
TEST(SettingsFile, AFileThatCannotBeReadIsNeverSavedOver) {
    SettingsFolder f;
    {
        TProtIniFile old(f.ini());
        old.WriteString(kSection, "Port", "6001");
    }
    ASSERT_EQ(chmod(f.data().c_str(), 0755), 0);
    ASSERT_EQ(chmod(f.ini().c_str(), 0600), 0);
    const std::string before = fileText(f.ini());
    const std::string out = test::asAccount(test::kOperatorAccount, [&] {
        std::string readError, saveError;
        PrintServerSettings s = readSettings(f.ini(), &readError);
        const bool saved = saveSettings(f.config(), s, s, atomicWriter(), &saveError);
        return readError + "|" + s.maxIdle + "|" + (saved ? "saved" : saveError);
    });
    EXPECT_EQ(out, "The settings file " + f.ini() +
                       " cannot be read: Permission denied; it was left as it is and cannot be saved here.|0|"
                       "The settings file " + f.ini() + " cannot be read: Permission denied; the settings were not "
                       "saved.");
    EXPECT_EQ(fileText(f.ini()), before);
}

TEST(SettingsFile, ReadsWhatItWroteAndKeepsKeysItDoesNotShow) {
    SettingsFolder f;
    {
        TProtIniFile old(f.ini());
        old.WriteString(kSection, "Port", "6001");
        old.WriteString(kSection, "CheckAimSpot", "tRuE");
        old.WriteString(kSection, "Line2", "second");
        old.WriteString(kSection, "Obsolete", "x");
    }
    const PrintServerSettings shown = readSettings(f.ini());
    EXPECT_TRUE(shown.flags[8]);  // CheckAimSpot
    EXPECT_EQ(shown.memo[1], "second");
    PrintServerSettings s = shown;
    s.memo[1] = "changed";
    std::string error;
    ASSERT_TRUE(saveSettings(f.config(), shown, s, atomicWriter(), &error)) << error;
    EXPECT_EQ(stored(f.ini(), "Obsolete"), "x");
    EXPECT_EQ(stored(f.bak(), "Obsolete"), "x");
    EXPECT_EQ(stored(f.ini(), "Port"), "6001");  // no setting of the window: left as the file holds it
    EXPECT_EQ(stored(f.ini(), "CheckAimSpot"), "tRuE");  // not changed here: left as the file holds it
    EXPECT_EQ(stored(f.ini(), "Line2"), "changed");
    EXPECT_EQ(stored(f.ini(), "MaxIdle"), "0");  // missing in the file: written as shown
}

// Between the window's reading and its Save another program (the
// synchronisation, another settings window) changes the file: Save makes
// only the administrator's changes on what the file holds then.
TEST(SettingsSave, AKeyChangedMeanwhileByAnotherWriterStays) {
    const struct {
        const char *what;
        const char *key;        // the other writer's key
        const char *theirs;     // its value there
        bool adminChangesIt;    // the administrator changed the same key in the window
        const char *expected;   // what the file holds after Save
    } cases[] = {
        {"a control the window shows, not changed here", "NotRegNmbrPrint", "True", false, "True"},
        {"a key the window does not show", "Obsolete", "kept", false, "kept"},
        {"the Rh text, not changed here", "AltRhNeg", "Rh NEG", false, "Rh NEG"},
        {"the same key changed here too: the administrator's Save wins", "MaxIdle", "15", true, "30"},
    };
    for (const auto &c : cases) {
        SettingsFolder f;
        {
            TProtIniFile old(f.ini());
            old.WriteString(kSection, "Port", "6001");
            old.WriteString(kSection, "MaxIdle", "5");
        }
        const PrintServerSettings shown = readSettings(f.ini());
        PrintServerSettings s = shown;
        s.passwordLease = "90";
        if (c.adminChangesIt) s.maxIdle = "30";
        {
            TProtIniFile other(f.ini());
            other.WriteString(kSection, c.key, c.theirs);
        }
        std::string error;
        ASSERT_TRUE(saveSettings(f.config(), shown, s, atomicWriter(), &error)) << c.what << ": " << error;
        EXPECT_EQ(stored(f.ini(), c.key), c.expected) << c.what;
        EXPECT_EQ(stored(f.ini(), "PasswordLease"), "90") << c.what;
        EXPECT_EQ(stored(f.ini(), "Port"), "6001") << c.what;
    }
}

TEST(SettingsSave, BackupKeepsTheFileBeforeTheFirstSave) {
    SettingsFolder f;
    std::string error;
    PrintServerSettings shown, s;
    ASSERT_TRUE(saveSettings(f.config(), shown, s, atomicWriter(), &error));
    EXPECT_EQ(fileText(f.bak()), "<missing>");  // nothing to back up yet
    EXPECT_EQ(stored(f.ini(), "FDACompliance"), "True");  // a missing file gets every key as shown
    const std::string first = fileText(f.ini());
    s.maxIdle = "10";
    ASSERT_TRUE(saveSettings(f.config(), shown, s, atomicWriter(), &error));
    EXPECT_EQ(fileText(f.bak()), first);
    shown = s;
    s.maxIdle = "20";
    ASSERT_TRUE(saveSettings(f.config(), shown, s, atomicWriter(), &error));
    EXPECT_EQ(fileText(f.bak()), first);
    EXPECT_EQ(stored(f.ini(), "MaxIdle"), "20");
    // A file without Port gets none: no program takes a port from it.
    EXPECT_EQ(stored(f.ini(), "Port"), "<missing>");
}

// Which write fails: the backup's or the settings file's.
class SettingsSaveFailure : public ::testing::TestWithParam<std::string> {};

TEST_P(SettingsSaveFailure, OldFileStaysAndTheFailureIsReported) {
    SettingsFolder f;
    std::string error;
    const PrintServerSettings shown;
    PrintServerSettings s;
    ASSERT_TRUE(saveSettings(f.config(), shown, s, atomicWriter(), &error));
    const std::string before = fileText(f.ini());
    const std::string failing = GetParam() == "backup" ? f.bak() : f.ini();
    FileWriter writer = [&](const std::string &path, const SettingsChange &change, std::string *why) {
        if (path == failing) {
            *why = "cannot be written: refused by the test";
            return false;
        }
        return atomicWriter()(path, change, why);
    };
    s.maxIdle = "45";
    EXPECT_FALSE(saveSettings(f.config(), shown, s, writer, &error));
    EXPECT_NE(error.find(failing), std::string::npos) << error;
    EXPECT_EQ(fileText(f.ini()), before);
    EXPECT_EQ(stored(f.ini(), "MaxIdle"), "0");
}
INSTANTIATE_TEST_SUITE_P(Writes, SettingsSaveFailure, ::testing::Values("backup", "settings"));

TEST(SettingsSave, RealWriteFailureLeavesTheOldFileReadable) {
    SettingsFolder f;
    std::string error;
    const PrintServerSettings shown;
    PrintServerSettings s;
    ASSERT_TRUE(saveSettings(f.config(), shown, s, atomicWriter(), &error));
    ASSERT_TRUE(saveSettings(f.config(), shown, s, atomicWriter(), &error));  // the backup exists now
    const std::string before = fileText(f.ini());
    // A folder where the journal goes: the write fails even for root.
    std::filesystem::remove(journalPath(f.ini()));
    ASSERT_TRUE(makeDirs(journalPath(f.ini())));
    s.maxIdle = "45";
    EXPECT_FALSE(saveSettings(f.config(), shown, s, atomicWriter(), &error));
    EXPECT_EQ(fileText(f.ini()), before);
    EXPECT_EQ(readSettings(f.ini()).maxIdle, "0");
}

// Where the print server listens, as the window shows it: the port by the
// server's own rule, ServerPort of the installation file (else 5500), where
// this machine's clients look for it, and where it comes from, or why the
// server does not start on it (a Port naming another, or no port); never
// Port of "CVPrintServer.ini", which no program takes it from.
TEST(ListeningPort, ThePortTheServerTakesAndWhereItComesFrom) {
    const std::string changed =
        ".\nIt is changed in INSTALLATION (ServerPort),\nwhere this machine's clients look for it; Port of CONF\nand "
        "--port on the print server's command line may name no other port; not in this window.\nA change holds from "
        "the service's next start.";
    struct Case {
        const char *what;
        const char *installationLines;  // after DataPath
        const char *confLines;          // nullptr: no "Config/cvprintserver.conf"
        const char *iniPort;            // Port of "CVPrintServer.ini" ("": none)
        std::string port;
        std::string from;  // CONF and INSTALLATION stand for the files' paths; a refusal's in one line
    } cases[] = {
        {"Port of the server's settings, the installation file naming none", "", "Port=5601\nSessionTimeout=30\n",
         "6001", "",
         "The print server does not start on it: Port=5601 of CONF is not the port of this machine's print server, "
         "5500 (the default: INSTALLATION names no ServerPort), where this machine's clients and cvsync look for it: "
         "a server listening elsewhere would leave 5500 to any local account, to receive their log-ins; the "
         "administrator sets Port=5500 in CONF, or sets ServerPort=5601 in INSTALLATION (this machine's clients and "
         "cvsync then connect there)."},
        {"Port of the server's settings, the same as ServerPort", "ServerPort=5601\n", "Port=5601\n", "6001", "5601",
         "From ServerPort of INSTALLATION" + changed},
        {"ServerPort of the installation file", "ServerPort=5602\n", nullptr, "6001", "5602",
         "From ServerPort of INSTALLATION" + changed},
        {"ServerPort, the server's settings naming no port", "ServerPort=5603\n", "SessionTimeout=30\n", "", "5603",
         "From ServerPort of INSTALLATION" + changed},
        {"neither", "", nullptr, "6001", "5500", "The default port: ServerPort of INSTALLATION names none" + changed},
        {"no port number in the server's settings", "", "Port=55O1\n", "", "",
         "The print server does not start on it: Port=55O1 of CONF is no port number (1 to 65535)."},
        {"no port number in the installation file", "ServerPort=0\n", nullptr, "", "",
         "The print server does not start on it: ServerPort=0 of INSTALLATION is no port number (1 to 65535)."},
    };
    for (const Case &c : cases) {
        SettingsFolder f(c.installationLines);
        const std::string conf = f.config() + "/cvprintserver.conf";
        if (c.confLines) {
            ASSERT_TRUE(writeFileAtomic(conf, c.confLines)) << c.what;
        }
        if (*c.iniPort) TProtIniFile(f.ini()).WriteString(kSection, "Port", c.iniPort);
        const ListeningPort shown = listeningPort(f.data(), *readInstallation(f.installation()), f.installation());
        std::string from = c.from;
        for (auto [name, path] : {std::pair<std::string, std::string>{"CONF", conf}, {"INSTALLATION", f.installation()}})
            for (size_t at; (at = from.find(name)) != std::string::npos;) from.replace(at, name.size(), path);
        EXPECT_EQ(shown.port, c.port) << c.what;
        // A refusal is shown in lines of the window's width, wherever the
        // files' paths make it break.
        std::string shownFrom = shown.from;
        if (c.port.empty()) std::replace(shownFrom.begin(), shownFrom.end(), '\n', ' ');
        EXPECT_EQ(shownFrom, from) << c.what;
    }
}

// The server's own settings are its account's alone: where they cannot be
// read, the window says that the port cannot be told, and why.
TEST(ListeningPort, SettingsThatCannotBeReadLeaveThePortUntold) {
    SettingsFolder f("ServerPort=5602\n");
    const std::string conf = f.config() + "/cvprintserver.conf";
    ASSERT_TRUE(writeFileAtomic(conf, "Port=5601\n"));
    ASSERT_EQ(chmod(f.data().c_str(), 0755), 0);
    ASSERT_EQ(chmod(f.config().c_str(), 0755), 0);
    ASSERT_EQ(chmod(conf.c_str(), 0600), 0);
    const std::string out = test::asAccount(test::kOperatorAccount, [&] {
        const ListeningPort shown = listeningPort(f.data(), *readInstallation(f.installation()), f.installation());
        return shown.port + "|" + shown.from;
    });
    EXPECT_EQ(out, "|Where the print server listens cannot be told here: its own settings\n" + conf +
                       " cannot be read: Permission denied\n(its account and root read them).");
}

}  // namespace
}  // namespace cv::settings
