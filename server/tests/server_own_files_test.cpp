// The print server's own files are trusted only when they are its own.  An
// older set-up let the operators' group replace any file of "Config": the
// server runs as its service account ("daemon"), the operator as another
// account ("nobody") of the data folder's group.  Whatever the operator put
// in the place of the users file, the server's settings, the data folder's
// lock, the workstations or the records owed (a link to a file of the
// server's alone, a named pipe, a file of the operator's own) is set aside
// at the start and told in words that are true, never followed, never
// opened so that the start blocks, and never read: no record the operator
// wrote lands in the activity log.  The records owed themselves are written
// once however the server stopped, and one the log refuses for good is
// kept aside while the records behind it land.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "CorvantaLIB.h"
#include "common/prot_ini.h"
#include "common/crc32.h"
#include "library/storage/user_file.h"
#include "platform/data_folder_lock.h"
#include "platform/event_log.h"
#include "platform/paths.h"
#include "platform/server_conf.h"
#include "server/activity_log.h"
#include "server/data_folder.h"
#include "server/pending_records.h"
#include "server/rights.h"
#include "server/settings.h"
#include "server/workstations.h"
#include "testsupport/accounts.h"
#include "testsupport/event_capture.h"
#include "testsupport/loopback.h"
#include "testsupport/programs.h"
#include "testsupport/test_dirs.h"
#include "testsupport/wait.h"
#include "testsupport/wire_client.h"

namespace cv::server {
namespace {

using namespace std::chrono_literals;

constexpr const char *kTemplatePassword = "Tmpl4site7";
constexpr const char *kSecret = "a file of the server's account alone\n";
// What an operator would have the server log as its own.
const PendingRecord kForged{"2026/01/02|03:04:05", "PAB", "ADMIN", "9", "a label never printed"};

std::string bytesOf(const std::string &path) {
    std::string text;
    return readFile(path, &text) ? text : std::string("(unreadable)");
}

// A data folder of the server's account, with "Config/secret.dat", a file
// for that account alone that a link may lead to.
void makeSite(const std::string &dir) {
    DataFolderOptions options;
    options.conf["TemplatePassword"] = kTemplatePassword;
    std::string error;
    ASSERT_TRUE(writeDataFolder(dir, options, &error)) << error;
    std::ofstream(dir + "/Config/secret.dat") << kSecret;
    ASSERT_TRUE(test::giveFolder(dir, test::kServerAccount, "daemon"));
    for (const char *own : {"/Config/secret.dat", "/Config/cvprintserver.conf"}) {
        ASSERT_EQ(chmod((dir + own).c_str(), 0600), 0);
    }
}

enum class Kind { kLink, kPipe, kOperatorsFile, kOpenToTheGroup };

// What an operator puts at path (a file holds `text`).
void plant(const std::string &path, Kind kind, const std::string &secret, const std::string &text) {
    std::filesystem::remove(path);
    const uid_t op = test::userId("nobody"), server = test::userId("daemon");
    const gid_t group = test::groupId("daemon");
    switch (kind) {
    case Kind::kLink:
        std::filesystem::create_symlink(secret, path);
        ASSERT_EQ(lchown(path.c_str(), op, group), 0);
        return;
    case Kind::kPipe:
        ASSERT_EQ(mkfifo(path.c_str(), 0660), 0);
        ASSERT_EQ(chown(path.c_str(), op, group), 0);
        return;
    case Kind::kOperatorsFile:
    case Kind::kOpenToTheGroup:
        std::ofstream(path) << text;
        ASSERT_EQ(chown(path.c_str(), kind == Kind::kOperatorsFile ? op : server, group), 0);
        ASSERT_EQ(chmod(path.c_str(), 0660), 0);
        return;
    }
}

std::string whyOf(Kind kind) {
    switch (kind) {
    case Kind::kLink: return "is a symbolic link, which is never followed";
    case Kind::kPipe: return "is a named pipe, which is never opened";
    case Kind::kOperatorsFile:
        return "belongs to another account (user " + std::to_string(test::userId("nobody")) +
               ") than this server's (user " + std::to_string(test::userId("daemon")) + ")";
    case Kind::kOpenToTheGroup: return "can be read or written by other accounts than its owner (mode 0660)";
    }
    return {};
}

// Whether what was set aside at path is what was planted.
bool setAsideAs(const std::string &path, Kind kind) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return false;
    switch (kind) {
    case Kind::kLink: return S_ISLNK(st.st_mode);
    case Kind::kPipe: return S_ISFIFO(st.st_mode);
    case Kind::kOperatorsFile: return S_ISREG(st.st_mode) && st.st_uid == test::userId("nobody");
    case Kind::kOpenToTheGroup: return S_ISREG(st.st_mode) && (st.st_mode & 0777) == 0660;
    }
    return false;
}

// The server's start, as its account, up to what it reads of these files
// (the data folder's lock, settleOwnFiles, its settings, the workstations
// and the records owed, written to a stand-in log): the event log's lines,
// then "written N", the records the log was given.  A start that blocks is
// ended after a minute, and the test fails.
std::string startAsTheServer(const std::string &dir) {
    return test::asAccount(test::kServerAccount, [&] {
        alarm(60);
        std::string out;
        setEventSinkForTesting([&](const std::string &line) { out += line + "\n"; });
        FolderLock lock;
        std::string error;
        std::vector<std::string> setAside;
        const bool locked = lockDataFolder(dir, "cvprintserver", &lock, &error, nullptr, &setAside);
        for (const std::string &line : setAside) out += line + "\n";
        if (!locked) return out + "not locked: " + error + "\n";
        std::vector<std::string> stops;
        for (const std::string &line : settleOwnFiles(dir, &stops)) out += line + "\n";
        for (const std::string &stop : stops) out += "stop: " + stop + "\n";
        const ServerConf conf = ServerConf::load(dir);
        Workstations workstations(Workstations::fileIn(dir), Workstations::kDefaultLapse);
        std::atomic<int> written{0};
        {
            ActivityLog log(pendingRecordsFileIn(dir),
                            ActivityLog::Calls{[](int32_t) { return uint16_t{0}; },
                                               [&](const PendingRecord &, int32_t, bool, uint32_t *) {
                                                   ++written;
                                                   return uint16_t{0};
                                               }});
            log.finish();
        }
        setEventSinkForTesting(nullptr);
        return out + "written " + std::to_string(written.load()) + "\n";
    });
}

size_t linesWith(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The reply to request as user from the address from, on a connection of
// its own.
std::string askFrom(int port, const std::string &from, const std::string &user, const std::string &request) {
    test::WireClient client;
    client.sourceAddress = from;
    if (!client.connect(port)) return "<no connection: " + client.refusal + ">";
    return client.request(user, request);
}

void startAndStopOnce(const std::string &dir);

const struct Place {
    const char *name;
    bool records;   // the records owed
    bool siteFile;  // the site's users or settings: another account's file there stops the start
    bool copy;      // a copy the server keeps for itself, its owner's alone
    bool users;     // the users file: anything but its own regular file there stops the start
} kPlaces[] = {
    {"Config/paswrd.dat", false, true, false, true},
    {"Config/cvprintserver.conf", false, true, false, false},
    {"Config/cvprintserver.lck", false, false, false, false},
    {"Config/cvprintserver.workstations", false, true, false, false},
    {"Config/cvprintserver.pendinglog", true, false, false, false},
    {"Config/cvprintserver.lastsettings", false, false, true, false},
    {"Config/cvprintserver.conf.last", false, false, true, false},
    {"Config/cvprintserver.users", false, false, true, false},
    {"Config/cvprintserver.firststart", false, false, true, false},
};

// Each of the server's files but the users file, each thing an operator
// may have put in its place but a regular file of the site's: set aside
// and told once, in words that are true; the link's target left as it
// was; no forged record written.
TEST(ServerOwnFiles, AnythingNotItsOwnInTheirPlaceIsSetAsideAndTold) {
    struct Case {
        const Place &place;
        Kind kind;
    };
    std::vector<Case> cases;
    for (const Place &place : kPlaces) {
        if (!place.users)
            for (Kind kind : {Kind::kLink, Kind::kPipe}) cases.push_back({place, kind});
        if (!place.siteFile) cases.push_back({place, Kind::kOperatorsFile});
        if (place.records || place.copy) cases.push_back({place, Kind::kOpenToTheGroup});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.place.name) + " " + whyOf(c.kind));
        cv::testing::TempDir root;
        const std::string dir = root.path(), path = dir + "/" + c.place.name, secret = dir + "/Config/secret.dat";
        makeSite(dir);
        // Its copies are a site's that has run: its users file there (an
        // own file in a copy's place shows the server ran, whatever its mode).
        if (c.place.copy) {
            ASSERT_NO_FATAL_FAILURE(startAndStopOnce(dir));
        }
        plant(path, c.kind, secret,
              c.place.records ? encodePendingRecords({kForged}) : std::string("TemplatePassword=chosen\n"));
        const std::string out = startAsTheServer(dir);

        const std::string told = path + " " + whyOf(c.kind) + ": it is not trusted, and was set aside as " + path +
                                 ".untrusted" + (c.place.records ? "; the records it holds are not written" : "");
        EXPECT_EQ(linesWith(out, told + "\n"), 1u) << out;
        EXPECT_EQ(linesWith(out, "not trusted"), 1u) << out;
        EXPECT_EQ(linesWith(out, "stop: "), 0u) << out;
        EXPECT_EQ(linesWith(out, "not locked: "), 0u) << out;
        EXPECT_EQ(linesWith(out, "written 0\n"), 1u) << "a record of the operator's was written\n" << out;
        EXPECT_TRUE(setAsideAs(path + ".untrusted", c.kind));
        EXPECT_EQ(bytesOf(secret), kSecret);
        struct stat st;
        ASSERT_EQ(stat(secret.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(st.st_uid, test::userId("daemon"));
        // What stands there now is the server's own, or nothing.
        if (lstat(path.c_str(), &st) == 0) {
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_uid, test::userId("daemon"));
        }
        // A second start finds nothing more to set aside.
        EXPECT_EQ(linesWith(startAsTheServer(dir), "not trusted"), 0u);
    }
}

// The lock of a server of another account that runs on the folder is not
// taken from it: the start is refused, and its file left where it is.
TEST(ServerOwnFiles, TheLockOfAnotherAccountsRunningServerStays) {
    cv::testing::TempDir root;
    const std::string dir = root.path(), path = dir + "/Config/cvprintserver.lck";
    makeSite(dir);
    plant(path, Kind::kOperatorsFile, "", "");
    test::AccountRun holder(test::kOperatorAccount, [&] {
        FolderLock lock;
        std::string error;
        if (!lockDataFolder(dir, "cvprintserver", &lock, &error)) return "not locked: " + error;
        // Held until the server's start has been refused.
        test::waitUntil([&] { return access((dir + "/refused").c_str(), F_OK) == 0; });
        return std::string("held");
    });
    EXPECT_TRUE(test::waitUntil([&] { return bytesOf(path).find(" cvprintserver\n") != std::string::npos; }));
    const std::string out = startAsTheServer(dir);
    std::ofstream(dir + "/refused") << "";
    EXPECT_EQ(holder.wait(), "held");
    EXPECT_EQ(linesWith(out, "not locked: the data folder " + dir + " is in use by cvprintserver (process "), 1u)
        << out;
    EXPECT_EQ(linesWith(out, "not trusted"), 0u) << out;
    EXPECT_FALSE(std::filesystem::exists(path + ".untrusted"));
}

// The real server as its account on dir, its standard error into err
// (logs, a folder it may write), on the port reserved; --bind only when
// bindAddress is given; a "Client" installation's when clientInstallation
// (its clients' port the one reserved, which the site's settings may name).
test::Program startServer(const std::string &dir, const cv::testing::TempDir &logs, const std::string &err,
                          const test::PortReservation &reserved, const char *bindAddress = "127.0.0.1",
                          bool clientInstallation = false) {
    EXPECT_EQ(chmod(logs.path().c_str(), 0777), 0);
    std::vector<std::string> argv{CV_PRINTSERVER, "--data", dir, "--port", std::to_string(reserved.port())};
    if (bindAddress) {
        argv.push_back("--bind");
        argv.push_back(bindAddress);
    }
    std::string installation = logs.path() + "/no-installation.ini";
    if (clientInstallation) {
        // A workstation's own server, on the folder given; the file root's,
        // in a folder only root writes, as the administrator keeps it.
        const std::string etc = logs.path() + "/etc";
        std::filesystem::create_directories(etc);
        EXPECT_EQ(chmod(etc.c_str(), 0755), 0);
        installation = etc + "/client-installation.ini";
        std::ofstream(installation) << "DataPath=" << dir << "\nServerType=Client\nServerPort=" << reserved.port()
                                    << "\n";
        EXPECT_EQ(chmod(installation.c_str(), 0644), 0);
    }
    return test::Program(
        test::startProgramAs(test::kServerAccount, argv, {"CORVANTA_INSTALLATION=" + installation}, err));
}

// The real server started once on the site and stopped: it keeps its
// copies of the settings it read.
void startAndStopOnce(const std::string &dir) {
    cv::testing::TempDir logs;
    const std::string err = logs.path() + "/first.err";
    const test::PortReservation reserved;
    test::Program server = startServer(dir, logs, err, reserved);
    ASSERT_TRUE(test::waitUntil([&] { return test::tcpListening(reserved.port()); })) << bytesOf(err);
    test::stopProgram(server.release());
}

// The real server, started as its account on a folder where an operator
// put the same thing in the place of each of its files but the users file:
// it listens within the usual bound (no pipe holds its start), has set
// each aside, followed no link (its lock would have written into the
// target), and wrote none of the records the operator's file named.  It
// had started once before: it goes on with the copy of its settings.
TEST(ServerOwnFiles, TheServerStartsPastThemAndFollowsNone) {
    for (Kind kind : {Kind::kLink, Kind::kPipe}) {
        SCOPED_TRACE(whyOf(kind));
        cv::testing::TempDir root, logs;
        const std::string dir = root.path(), secret = dir + "/Config/secret.dat", err = logs.path() + "/server.err";
        makeSite(dir);
        startAndStopOnce(dir);
        for (const Place &place : kPlaces)
            if (!place.copy && !place.users)
                plant(dir + "/" + place.name, kind, secret,
                      place.records ? encodePendingRecords({kForged}) : std::string("TemplatePassword=chosen\n"));
        {
            const test::PortReservation reserved;
            test::Program server = startServer(dir, logs, err, reserved);
            EXPECT_TRUE(test::waitUntil([&] { return test::tcpListening(reserved.port()); })) << bytesOf(err);
        }
        for (const Place &place : kPlaces) {
            if (!place.copy && !place.users) {
                EXPECT_TRUE(setAsideAs(dir + "/" + place.name + ".untrusted", kind)) << place.name;
            }
        }
        EXPECT_EQ(bytesOf(secret), kSecret);
        // The forged record's month was never written.
        EXPECT_FALSE(std::filesystem::exists(dir + "/Log/Log2026_01.dat"));
        EXPECT_FALSE(std::filesystem::exists(dir + "/Log/Log2026_01.idx"));
    }
}

// A folder or a file of the site's of another account (a data folder
// copied in as root, a backup put back as root, an operator's folder):
// the server does not start, nothing is set aside or changed, and its
// standard error names the place, its owner and mode, and the command that
// mends it.  Once mended as told, it starts.
TEST(ServerOwnFiles, AFolderOrFileOfTheSitesOfAnotherAccountStopsTheStart) {
    const uid_t root = 0, op = test::userId("nobody");
    const std::string server = "(daemon, user " + std::to_string(test::userId("daemon")) + ")";
    const struct Case {
        const char *name;  // "" the data folder
        uid_t owner;
        const char *told;    // after the path
        const char *mended;  // the command, its path left out
    } cases[] = {
        {"", op, " is the print server's data folder and belongs to another account (nobody, user ",
         "chown daemon: PATH && chmod 2750 PATH"},
        {"Config", root, " holds the server's own files and belongs to another account (root, user ",
         "chown daemon: PATH && chmod 2750 PATH"},
        {"Config/paswrd.dat", root, " holds the users' password verifiers and belongs to another account (root, user ",
         "chown daemon: PATH"},
        {"Config/cvprintserver.conf", root, " holds the server's settings and belongs to another account (root, user ",
         "chown daemon: PATH"},
        {"Config/cvprintserver.workstations", op,
         " holds the users' workstations and belongs to another account (nobody, user ", "chown daemon: PATH"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(*c.name ? c.name : "the data folder");
        cv::testing::TempDir root, logs;
        const std::string dir = root.path(), path = *c.name ? dir + "/" + c.name : dir,
                          err = logs.path() + "/server.err";
        makeSite(dir);
        startAndStopOnce(dir);
        if (!std::filesystem::exists(path)) std::ofstream(path) << "";
        ASSERT_EQ(chown(path.c_str(), c.owner, test::groupId("daemon")), 0);
        const bool folder = std::filesystem::is_directory(path);
        if (folder) {
            ASSERT_EQ(chmod(path.c_str(), 02770), 0);
        }
        struct stat before;
        ASSERT_EQ(stat(path.c_str(), &before), 0);
        {
            const test::PortReservation reserved;
            test::Program started = startServer(dir, logs, err, reserved);
            EXPECT_EQ(test::exitStatus(started.release()), 1) << bytesOf(err);
            EXPECT_FALSE(test::tcpListening(reserved.port()));
        }
        std::string mended = c.mended;
        for (size_t at; (at = mended.find("PATH")) != std::string::npos;) mended.replace(at, 4, path);
        const std::string told = "cvprintserver: " + path + c.told + std::to_string(c.owner) + ") than this server's " +
                                 server + (folder ? ", with mode 2770" : "") + ": the print server does not start ";
        const std::string out = bytesOf(err);
        EXPECT_EQ(linesWith(out, told), 1u) << out;
        EXPECT_EQ(linesWith(out, "; mend it as root: " + mended + "; this server does not start\n"), 1u) << out;
        // Nothing was set aside or narrowed.
        EXPECT_EQ(linesWith(out, "not trusted"), 0u) << out;
        struct stat after;
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, c.owner);
        for (const Place &place : kPlaces) EXPECT_FALSE(std::filesystem::exists(dir + "/" + place.name + ".untrusted"));

        ASSERT_EQ(std::system(mended.c_str()), 0) << mended;
        const test::PortReservation reserved;
        test::Program server = startServer(dir, logs, err, reserved);
        EXPECT_TRUE(test::waitUntil([&] { return test::tcpListening(reserved.port()); })) << bytesOf(err);
    }
}

// Anything but a regular users file in its place at the start (a link to
// a file of the server's, a named pipe, a folder): set aside, the library
// would make a users file of template users alone, every user of the site
// refused and whoever holds the template password the server's
// administrator.  The start stops instead, naming it and the mend, and
// sets nothing aside; mended as told, it starts on the site's users.
TEST(ServerOwnFiles, AnythingButItsOwnRegularUsersFileStopsTheStart) {
    const struct Case {
        const char *what;
        std::optional<Kind> kind;  // none: a folder
        const char *why;
    } cases[] = {
        {"a link", Kind::kLink, "is a symbolic link, which is never followed"},
        {"a pipe", Kind::kPipe, "is a named pipe, which is never opened"},
        {"a folder", std::nullopt, "is not a regular file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        cv::testing::TempDir root, logs;
        const std::string dir = root.path(), users = dir + "/Config/paswrd.dat", site = users + ".site",
                          err = logs.path() + "/server.err";
        makeSite(dir);
        startAndStopOnce(dir);
        ASSERT_EQ(rename(users.c_str(), site.c_str()), 0);
        if (c.kind) {
            plant(users, *c.kind, dir + "/Config/secret.dat", "");
        } else {
            ASSERT_TRUE(std::filesystem::create_directory(users));
            ASSERT_EQ(chown(users.c_str(), test::userId("nobody"), test::groupId("daemon")), 0);
        }
        struct stat before;
        ASSERT_EQ(lstat(users.c_str(), &before), 0);
        {
            const test::PortReservation reserved;
            test::Program started = startServer(dir, logs, err, reserved);
            EXPECT_EQ(test::exitStatus(started.release()), 1) << bytesOf(err);
            EXPECT_FALSE(test::tcpListening(reserved.port()));
        }
        const std::string out = bytesOf(err);
        EXPECT_EQ(linesWith(out, "cvprintserver: " + users + " holds the users' password verifiers and " + c.why +
                                     ": the print server does not start on template users in place of the site's; " +
                                     "mend it as root: mv " + users + " " + users + ".untrusted, and put the site's " +
                                     "users file back in its place as a regular file of this server's account " +
                                     "(chown daemon: " + users + "); this server does not start\n"),
                  1u)
            << out;
        struct stat after;
        ASSERT_EQ(lstat(users.c_str(), &after), 0) << "set aside";
        EXPECT_EQ(after.st_ino, before.st_ino);
        for (const Place &place : kPlaces) EXPECT_FALSE(std::filesystem::exists(dir + "/" + place.name + ".untrusted"));

        ASSERT_EQ(rename(users.c_str(), (users + ".untrusted").c_str()), 0);
        ASSERT_EQ(rename(site.c_str(), users.c_str()), 0);
        const test::PortReservation reserved;
        test::Program server = startServer(dir, logs, err, reserved);
        ASSERT_TRUE(test::waitUntil([&] { return test::tcpListening(reserved.port()); })) << bytesOf(err);
        EXPECT_EQ(askFrom(reserved.port(), "127.0.0.1", "@Admin", test::logInRequest("@Admin", kTemplatePassword)),
                  "ACK");
    }
}

// A users file lost on a site where the server has run (its copies of
// the settings or its record of the users, its workstations there) is no
// first start: made anew, it would hold the template users alone.  The start stops, naming what shows
// the site and how to mend it, and makes no users file; only where none of
// them is there does the server make its template users.
TEST(ServerOwnFiles, AUsersFileLostOnAnExistingSiteStopsTheStart) {
    const std::vector<const char *> cases = {"Config/cvprintserver.workstations", "Config/cvprintserver.lastsettings",
                                             "Config/cvprintserver.conf.last", "Config/cvprintserver.users", nullptr};
    for (const char *there : cases) {
        SCOPED_TRACE(there ? there : "none of them: a first start");
        cv::testing::TempDir root, logs;
        const std::string dir = root.path(), users = dir + "/Config/paswrd.dat", err = logs.path() + "/server.err";
        makeSite(dir);
        startAndStopOnce(dir);
        const std::string workstations = Workstations::fileIn(dir);
        ASSERT_TRUE(writeFileAtomic(workstations, "Corvanta workstations 1\n", 0600));
        ASSERT_EQ(chown(workstations.c_str(), test::userId("daemon"), test::groupId("daemon")), 0);
        for (const char *name : {"Config/cvprintserver.workstations", "Config/cvprintserver.lastsettings",
                                 "Config/cvprintserver.conf.last", "Config/cvprintserver.users"}) {
            ASSERT_TRUE(std::filesystem::exists(dir + "/" + name)) << name;
            if (!there || std::string(name) != there) {
                ASSERT_TRUE(std::filesystem::remove(dir + "/" + name));
            }
        }
        ASSERT_TRUE(std::filesystem::remove(users));
        const test::PortReservation reserved;
        test::Program server = startServer(dir, logs, err, reserved);
        if (there) {
            EXPECT_EQ(test::exitStatus(server.release()), 1) << bytesOf(err);
            EXPECT_FALSE(test::tcpListening(reserved.port()));
            const std::string site = dir + "/" + there, out = bytesOf(err);
            EXPECT_EQ(linesWith(out, "cvprintserver: " + users + " holds the users' password verifiers and is not " +
                                         "there, though " + site + " is: this is no first start, and the print " +
                                         "server does not start on template users in place of the site's; put the " +
                                         "site's users file back from a backup as a regular file of this server's " +
                                         "account (chown daemon: " + users + "; chmod 0600 " + users + "), or, to " +
                                         "make the site's users anew from the template users, remove " + site +
                                         " first; this server does not start\n"),
                      1u)
                << out;
            EXPECT_FALSE(std::filesystem::exists(users));
        } else {
            ASSERT_TRUE(test::waitUntil([&] { return test::tcpListening(reserved.port()); })) << bytesOf(err);
            EXPECT_EQ(askFrom(reserved.port(), "127.0.0.1", "@Admin",
                              test::logInRequest("@Admin", kTemplatePassword)),
                      "ACK");
        }
    }
}

// Neither the server's settings nor their copy (both lost, or the first
// start after an upgrade from a version that kept no copy) on a folder
// that holds the site's users, its workstations or the copy of its
// settings file: no first start.  Made from built-in values, the settings
// would have the server listen on 0.0.0.0 where the site said 127.0.0.2,
// under a new template password; it stops instead, naming the file there
// and how to put the settings back, and makes none.  Only a folder with
// none of them starts, and makes the file.
TEST(ServerOwnFiles, AnExistingSiteWithoutItsSettingsOrTheirCopyDoesNotStart) {
    const std::vector<const char *> kSite = {"Config/paswrd.dat", "Config/cvprintserver.workstations",
                                             "Config/cvprintserver.lastsettings", "Config/cvprintserver.users"};
    std::vector<const char *> cases = kSite;
    cases.push_back(nullptr);  // a first start
    for (const char *there : cases) {
        SCOPED_TRACE(there ? there : "none of them");
        cv::testing::TempDir root, logs;
        const std::string dir = root.path(), conf = dir + "/Config/cvprintserver.conf",
                          err = logs.path() + "/server.err";
        makeSite(dir);
        ASSERT_TRUE(writeFileAtomic(conf, "TemplatePassword=" + std::string(kTemplatePassword) +
                                              "\nBindAddress=127.0.0.2\n", 0600));
        ASSERT_EQ(chown(conf.c_str(), test::userId("daemon"), test::groupId("daemon")), 0);
        startAndStopOnce(dir);
        const std::string workstations = Workstations::fileIn(dir);
        ASSERT_TRUE(writeFileAtomic(workstations, "Corvanta workstations 1\n", 0600));
        ASSERT_EQ(chown(workstations.c_str(), test::userId("daemon"), test::groupId("daemon")), 0);
        for (const char *name : kSite)
            if (!there || std::string(name) != there) {
                ASSERT_TRUE(std::filesystem::remove(dir + "/" + name)) << name;
            }
        ASSERT_TRUE(std::filesystem::remove(conf));
        ASSERT_TRUE(std::filesystem::remove(conf + ".last"));
        const test::PortReservation reserved;
        test::Program server = startServer(dir, logs, err, reserved, nullptr);
        if (!there) {
            EXPECT_TRUE(test::waitUntil([&] { return test::tcpListening(reserved.port()); })) << bytesOf(err);
            EXPECT_NE(bytesOf(conf).find("TemplatePassword="), std::string::npos);
            continue;
        }
        EXPECT_EQ(test::exitStatus(server.release()), 1) << bytesOf(err);
        EXPECT_FALSE(test::tcpListening(reserved.port()));
        const std::string out = bytesOf(err), site = dir + "/" + there;
        // Without its users file too, the site stops on that first.
        const std::string stop =
            std::string(there) == "Config/paswrd.dat"
                ? conf + " is not there, and the print server's copy of the settings it last read whole from it, " +
                      conf + ".last, is not there yet: it does not serve on built-in values in place of the " +
                      "site's, and does not start (" + site + " is there: this is no first start); put the site's " +
                      "settings in " + conf
                : dir + "/Config/paswrd.dat holds the users' password verifiers and is not there, though " + site +
                      " is: this is no first start";
        EXPECT_EQ(linesWith(out, "cvprintserver: " + stop), 1u) << out;
        EXPECT_FALSE(std::filesystem::exists(conf)) << "made from built-in values";
    }
}

// A second server started on a folder a server runs on changes nothing
// there before it finds the folder taken: the data folder and "Config" an
// administrator opened to the group again stay as they are.
TEST(ServerOwnFiles, ASecondServerChangesNothingOnAFolderInUse) {
    cv::testing::TempDir root, logs;
    const std::string dir = root.path(), config = dir + "/Config";
    makeSite(dir);
    const test::PortReservation first, second;
    test::Program running = startServer(dir, logs, logs.path() + "/first.err", first);
    ASSERT_TRUE(test::waitUntil([&] { return test::tcpListening(first.port()); })) << bytesOf(logs.path() + "/first.err");
    for (const std::string &folder : {dir, config}) ASSERT_EQ(chmod(folder.c_str(), 02770), 0);
    const std::string err = logs.path() + "/second.err";
    test::Program again = startServer(dir, logs, err, second);
    EXPECT_EQ(test::exitStatus(again.release()), 1) << bytesOf(err);
    EXPECT_NE(bytesOf(err).find(" is in use by cvprintserver (process "), std::string::npos) << bytesOf(err);
    for (const std::string &folder : {dir, config}) {
        struct stat st;
        ASSERT_EQ(stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 02770u) << folder;
    }
}

// What the start takes from the group and from other accounts, and what
// it tells: only access taken is told "taken from them", and a folder's
// setgid bit is no access; a data folder or "Config" an older set-up left
// readable by everyone is narrowed; the ports file gives other accounts
// nothing.  A second start finds nothing to take.
TEST(ServerOwnFiles, TheStartTakesAccessOnlyAndTellsOnlyThat) {
    const struct Case {
        const char *name;  // "" the data folder
        mode_t was, is;
        bool told;
    } cases[] = {
        {"", 0755, 0750, true},
        {"Config", 0755, 0750, true},
        {"Data", 02700, 02700, false},
        {"Log", 02700, 02700, false},
        {"Config/Portcfg.bin", 0644, 0640, true},
    };
    cv::testing::TempDir root;
    const std::string dir = root.path();
    makeSite(dir);
    const std::string ports = dir + "/Config/Portcfg.bin";
    std::ofstream(ports) << std::string(86, '\0');
    ASSERT_EQ(chown(ports.c_str(), test::userId("daemon"), test::groupId("daemon")), 0);
    for (const Case &c : cases) ASSERT_EQ(chmod((*c.name ? dir + "/" + c.name : dir).c_str(), c.was), 0) << c.name;
    const std::string out = startAsTheServer(dir);
    for (const Case &c : cases) {
        const std::string path = *c.name ? dir + "/" + c.name : dir;
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.is) << path;
        size_t told = 0;
        for (size_t at = 0; (at = out.find(path + " ", at)) != std::string::npos; ++at) {
            const size_t end = out.find('\n', at);
            if ((at == 0 || out[at - 1] == '\n') && out.substr(at, end - at).ends_with("which was taken from them"))
                ++told;
        }
        EXPECT_EQ(told, c.told ? 1u : 0u) << path << "\n" << out;
    }
    EXPECT_EQ(linesWith(startAsTheServer(dir), "taken from them"), 0u);
}

// The server's settings set aside at its start (a link or a pipe an older
// set-up let be put there), or its own and unreadable: it starts on the
// copy of the settings it last read whole, written back in their place,
// told with the copy's time; it listens where the site's BindAddress says
// (127.0.0.2), not on the built-in 0.0.0.0, and the site's LPD port is in
// the settings the library reads.  Without a copy (never started before)
// it serves nothing, says what to do, and goes on refusing at the starts
// after, until the settings are put back.
TEST(ServerOwnFiles, SettingsSetAsideAtTheStartAreTakenFromTheCopyOrNothingIsServed) {
    const std::string site = "TemplatePassword=" + std::string(kTemplatePassword) + "\nBindAddress=127.0.0.2\nLPDPort=5151\n";
    enum class Settings { kLink, kPipe, kUnreadable };
    for (bool startedBefore : {true, false}) {
        for (Settings what : {Settings::kLink, Settings::kPipe, Settings::kUnreadable}) {
            SCOPED_TRACE(std::string(startedBefore ? "started before, " : "never started, ") +
                         (what == Settings::kLink ? "a link" : what == Settings::kPipe ? "a pipe" : "unreadable"));
            cv::testing::TempDir root, logs;
            const std::string dir = root.path(), secret = dir + "/Config/secret.dat",
                              conf = dir + "/Config/cvprintserver.conf", kept = conf + ".last",
                              err = logs.path() + "/server.err";
            makeSite(dir);
            ASSERT_TRUE(writeFileAtomic(conf, site, 0600));
            ASSERT_EQ(chown(conf.c_str(), test::userId("daemon"), test::groupId("daemon")), 0);
            if (startedBefore) {
                startAndStopOnce(dir);
                ASSERT_EQ(bytesOf(kept), site);
            }
            if (what == Settings::kUnreadable)
                ASSERT_EQ(chmod(conf.c_str(), 0200), 0);
            else
                plant(conf, what == Settings::kLink ? Kind::kLink : Kind::kPipe, secret, "");
            const test::PortReservation reserved;
            const std::string tail =
                "the print server does not serve on built-in values in place of the site's";
            if (startedBefore) {
                test::Program server = startServer(dir, logs, err, reserved, nullptr);
                EXPECT_TRUE(test::waitUntil([&] { return test::tcpListening(reserved.port(), "127.0.0.2"); }))
                    << bytesOf(err);
                EXPECT_FALSE(test::tcpListening(reserved.port(), "127.0.0.1"));
                const std::string out = bytesOf(err);
                EXPECT_EQ(linesWith(out, tail + ": it starts on the settings it last read whole from it, kept in " +
                                             kept + " ("),
                          1u)
                    << out;
                EXPECT_EQ(linesWith(out, "), written back in its place\n"), 1u) << out;
                EXPECT_EQ(bytesOf(conf), site);
                EXPECT_EQ(bytesOf(secret), kSecret);
                continue;
            }
            for (int start = 1; start <= 2; ++start) {
                test::Program server = startServer(dir, logs, err, reserved, nullptr);
                EXPECT_EQ(test::exitStatus(server.release()), 1) << bytesOf(err);
                EXPECT_FALSE(test::tcpListening(reserved.port(), "127.0.0.2"));
                EXPECT_FALSE(test::tcpListening(reserved.port(), "127.0.0.1"));
                const std::string out = bytesOf(err);
                EXPECT_EQ(linesWith(out, ", is not there yet: it does not serve on built-in values in place of the "
                                         "site's, and does not start; put the site's settings in " + conf),
                          1u)
                    << "start " << start << "\n" << out;
                // Never made anew from built-in values.
                struct stat st;
                if (lstat(conf.c_str(), &st) == 0) {
                    EXPECT_FALSE(S_ISREG(st.st_mode) && (st.st_mode & 0400) != 0) << start;
                }
            }
        }
    }
}

// A private file of the server's that an operator linked into "Format"
// (root stands in for a host that lets anyone link any file,
// fs.protected_hardlinks=0) is never served, while both names stand nor
// once the server has given up its own name: the workstations file,
// rewritten by rename at a log-in from an address new to its user, and the
// records owed, which the log takes at the start and whose file the server
// then removes (label texts, patient names).  The link is then the old
// text's only name, a file of the server's of one link: FRB refuses it
// (158) and DIR does not list it, while a file of the server's its group
// may read (as its stamps are) is served.
TEST(ServerOwnFiles, APrivateFileOutlivedUnderALinkInFormatIsNeverServed) {
    cv::testing::TempDir root, logs;
    const std::string dir = root.path(), err = logs.path() + "/server.err";
    makeSite(dir);
    const std::string owed = pendingRecordsFileIn(dir), workstations = Workstations::fileIn(dir);
    const std::string records = dir + "/Format/PND.fmt", hosts = dir + "/Format/HLW.fmt";
    const PendingRecord label{"2026/11/20|10:00:00", "PAB", "ADMIN", "9", "patient SMITH, JOHN"};
    ASSERT_TRUE(writeFileAtomic(owed, encodePendingRecords({label}), 0600));
    ASSERT_EQ(chown(owed.c_str(), test::userId("daemon"), test::groupId("daemon")), 0);
    ASSERT_EQ(link(owed.c_str(), records.c_str()), 0);
    const std::string shared = dir + "/Format/OK.fmt";
    std::ofstream(shared) << "^XA^FDshared^FS^XZ\r\n";
    ASSERT_EQ(chown(shared.c_str(), test::userId("daemon"), test::groupId("daemon")), 0);
    ASSERT_EQ(chmod(shared.c_str(), 0640), 0);

    const test::PortReservation reserved;
    test::Program server = startServer(dir, logs, err, reserved);
    ASSERT_TRUE(test::waitUntil([&] { return test::tcpListening(reserved.port()); })) << bytesOf(err);
    const int port = reserved.port();
    ASSERT_TRUE(test::waitUntil([&] { return !std::filesystem::exists(owed); })) << "the records owed landed";
    const std::string user = "@Admin";
    ASSERT_EQ(askFrom(port, "127.0.0.1", user, test::logInRequest(user, kTemplatePassword)), "ACK");
    ASSERT_TRUE(std::filesystem::exists(workstations));
    ASSERT_EQ(link(workstations.c_str(), hosts.c_str()), 0);
    auto begin = [&](const char *name) {
        return askFrom(port, "127.0.0.1", user, test::requestOf("FRB", {{"FileName", std::string("format\\") + name}}));
    };
    const std::string refused = "ERR,\"158\"";
    EXPECT_EQ(begin("HLW.fmt").rfind(refused, 0), 0u) << "both names stand";
    // A log-in from an address new to the user: the file is written anew
    // and renamed over its own name before the reply.
    ASSERT_EQ(askFrom(port, "127.0.0.2", user, test::logInRequest(user, kTemplatePassword)), "ACK");
    struct stat st;
    ASSERT_EQ(stat(hosts.c_str(), &st), 0);
    ASSERT_EQ(st.st_nlink, 1u) << "the server's own name was replaced";
    ASSERT_EQ(stat(records.c_str(), &st), 0);
    ASSERT_EQ(st.st_nlink, 1u) << "the server's own name was removed";
    for (const char *name : {"HLW.fmt", "PND.fmt"}) {
        const std::string reply = begin(name);
        EXPECT_EQ(reply.rfind(refused, 0), 0u) << name << ": " << reply;
    }
    EXPECT_EQ(begin("OK.fmt").rfind("ERR", 0), std::string::npos) << "a file of the server's its group may read";
    // The same text under a format file's stamp's name alone, which GDT
    // reads.
    std::ofstream(dir + "/Format/HLX.fmt") << "^XA^XZ\r\n";
    const std::string stamp = dir + "/Format/HLX.dte";
    ASSERT_EQ(link(hosts.c_str(), stamp.c_str()), 0);
    ASSERT_EQ(unlink(hosts.c_str()), 0);
    const std::string stampRead =
        askFrom(port, "127.0.0.1", user, test::requestOf("GDT", {{"Folder", "Format"}, {"FileName", "HLX.fmt"}}));
    EXPECT_EQ(stampRead.rfind("ERR", 0), 0u) << stampRead;
    EXPECT_EQ(stampRead.find("Corvanta"), std::string::npos) << stampRead;
    const std::string listed = askFrom(port, "127.0.0.1", user, test::requestOf("DIR", {{"Folder", "Format"}}));
    EXPECT_NE(listed.find("OK.fmt"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("HLW"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("PND"), std::string::npos) << listed;
}

// The records of the log's month that are `record`, as the log holds it.
int timesInTheLog(const PendingRecord &record) {
    const std::string month = monthOfStamp(record.stamp);
    uint32_t count = 0;
    if (CVLogCheck(month.c_str(), &count) != 0) return 0;
    int times = 0;
    for (uint32_t n = 1; n <= count; ++n) {
        char user[12], date[12], time[10], code[6], text[4097];
        if (CVLogRead(month.c_str(), n, user, date, time, code, text) != 0) continue;
        const std::string u(user), at = std::string(date) + "|" + time;
        if (u.substr(u.find_first_not_of(' ')) == record.user && at == record.stamp && text == record.text) ++times;
    }
    return times;
}

// A data folder of this process's own account, as the log tests need it.
void makeLogSite(const std::string &dir) {
    DataFolderOptions options;
    options.conf["TemplatePassword"] = kTemplatePassword;
    std::string error;
    ASSERT_TRUE(writeDataFolder(dir, options, &error)) << error;
}

// The activity log started on the folder's records owed in a process of
// its own, killed (SIGKILL) right after its first record taken or set
// aside (at), before the pending file is brought up to date.  The event
// log's lines of that process are added to eventsFile (when given).
void killedAtFirst(const std::string &dir, ActivityLog::Landing at, const std::string &eventsFile = "") {
    const pid_t child = fork();
    if (child == 0) {
        alarm(60);
        if (!eventsFile.empty())
            setEventSinkForTesting([eventsFile](const std::string &line) {
                std::ofstream(eventsFile, std::ios::app) << line << "\n";
            });
        if (CVOpen(dir.c_str(), 1, 0) != 0) _exit(3);
        ActivityLog::setLandedHookForTesting([at](ActivityLog::Landing landing) {
            if (landing == at) raise(SIGKILL);
        });
        ActivityLog log(pendingRecordsFileIn(dir));
        for (;;) pause();
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
}

// The file as a server of the version before counts kept it.
std::string versionOneFile(const PendingRecord &r) {
    const std::string rest = r.stamp + "\t" + r.verb + "\t" + r.user + "\t" + r.code + "\t" + r.text;
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(crc32(rest)));
    return "Corvanta pending records 1\n" + std::string(digits) + "\t" + rest + "\n";
}

// A record kept in the pending file lands in the log, and the server is
// killed right then, before it takes the record from the file: the next
// start finds it in the log and writes it no more.  A record alike written
// earlier (the same user, second, code and text) does not count as it.
TEST(ServerOwnFiles, ARecordThatLandedJustBeforeAKillIsWrittenOnce) {
    const PendingRecord label{"2026/11/20|10:00:00", "PAB", "ADMIN", "9", "2, V, 0, 0, 0, 0, 1, 1"};
    const struct {
        const char *what;
        std::string file;
        bool alikeEarlier;
    } cases[] = {
        {"kept by this version", encodePendingRecords({label}), false},
        {"kept by the version before", versionOneFile(label), false},
        {"a record alike in the log before", encodePendingRecords({label}), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        cv::testing::TempDir root;
        const std::string dir = root.path(), pending = pendingRecordsFileIn(dir);
        makeLogSite(dir);
        if (c.alikeEarlier) {
            ASSERT_EQ(CVOpen(dir.c_str(), 1, 0), 0);
            EXPECT_EQ(CVLogWriteStampedWithin(label.user.c_str(), label.code.c_str(), label.text.c_str(),
                                              label.stamp.c_str(), -1),
                      0);
            CVClose();
        }
        ASSERT_TRUE(writeFileAtomic(pending, c.file, 0600));
        ASSERT_NO_FATAL_FAILURE(killedAtFirst(dir, ActivityLog::Landing::kTaken));
        const DecodedPendingRecords kept = decodePendingRecords(bytesOf(pending));
        ASSERT_EQ(kept.records.size(), 1u) << "the record is still on file";
        EXPECT_TRUE(kept.records[0].after.has_value()) << "with its count";

        ASSERT_EQ(CVOpen(dir.c_str(), 1, 0), 0);
        const int before = c.alikeEarlier ? 1 : 0;
        EXPECT_EQ(timesInTheLog(label), before + 1) << "landed before the kill";
        {
            test::EventCapture events;
            ActivityLog log(pending);
            EXPECT_TRUE(test::waitUntil([&] { return !std::filesystem::exists(pending); }));
        }
        EXPECT_EQ(timesInTheLog(label), before + 1) << "written again";
        CVClose();
    }
}

// Records kept on file whose stamps the log refuses for good are set aside
// and told once each, two alike both; the records behind them and those
// owed after land, in order.
TEST(ServerOwnFiles, ARecordTheLogRefusesForGoodIsSetAsideAndTheOthersLand) {
    const PendingRecord noDate{"ABCD/EF/GH|ij:kl:mn", "PAB", "ADMIN", "9", "first refused"};
    const PendingRecord noMonth{"2026/13/45|25:61:61", "PAB", "CLERK", "9", "second refused"};
    // A month the log counts, empty, but no time: two alike.
    const PendingRecord noTime{"2026/12/20|25:00:00", "PAB", "CLERK", "9", "refused twice"};
    const PendingRecord kept{"2026/11/20|10:00:00", "PAB", "ADMIN", "9", "kept across a stop"};
    cv::testing::TempDir root;
    const std::string dir = root.path(), pending = pendingRecordsFileIn(dir);
    makeLogSite(dir);
    ASSERT_TRUE(writeFileAtomic(pending, encodePendingRecords({noDate, kept, noMonth, noTime, noTime}), 0600));
    ASSERT_EQ(CVOpen(dir.c_str(), 1, 0), 0);
    test::EventCapture events;
    std::vector<PendingRecord> printed;
    {
        ActivityLog log(pending);
        for (int i = 1; i <= 3; ++i) {
            const std::string text = "label " + std::to_string(i);
            const ActivityLog::Ticket ticket = log.owe("PAB", "ADMIN", "9", text);
            EXPECT_TRUE(log.taken(ticket, ActivityLog::Clock::now() + test::kGenerousWait)) << text;
            printed.push_back(PendingRecord{"", "PAB", "ADMIN", "9", text});
        }
        EXPECT_TRUE(test::waitUntil([&] { return !std::filesystem::exists(pending); }));
    }
    EXPECT_EQ(timesInTheLog(kept), 1);
    uint32_t count = 0;
    ASSERT_EQ(CVLogCheck("", &count), 0);
    for (const PendingRecord &p : printed) {
        int found = 0;
        for (uint32_t n = 1; n <= count; ++n) {
            char user[12], date[12], time[10], code[6], text[4097];
            if (CVLogRead("", n, user, date, time, code, text) == 0 && p.text == text) ++found;
        }
        EXPECT_EQ(found, 1) << p.text;
    }
    CVClose();
    EXPECT_EQ(decodePendingRecords(bytesOf(pending + ".refused")).records,
              (std::vector<PendingRecord>{noDate, noMonth, noTime, noTime}));
    const struct {
        PendingRecord record;
        int times;
    } toldOf[] = {{noDate, 1}, {noMonth, 1}, {noTime, 2}};
    for (const auto &[r, times] : toldOf) {
        const std::string start = "The activity log refuses the record of PAB for " + r.user + " of " + r.stamp +
                                  " for good (62 ";
        const std::string end = "): it is kept in " + pending + ".refused and not tried again";
        int told = 0;
        for (const std::string &line : events.lines())
            if (line.starts_with(start) && line.ends_with(end)) ++told;
        EXPECT_EQ(told, times) << r.stamp;
    }
    // Only the record taken is told as taken.
    std::vector<std::string> taken;
    for (const std::string &line : events.lines())
        if (line.starts_with("The activity log took ")) taken.push_back(line);
    EXPECT_EQ(taken, std::vector<std::string>{"The activity log took the late record of PAB for ADMIN of " + kept.stamp});
}

// A record the log refuses for good, set aside and told just before a kill
// (the pending file still holding it, with the refused file's count): the
// next start finds it kept, owes it no more and says where it is, and
// neither keeps nor tells it again; the record behind it lands once.  Two
// records alike are two records: each is kept once.  The refused file's
// count is its own also where the log counts the record's month (a stamp
// of a month but of no time), whether that month holds records or not.
TEST(ServerOwnFiles, ARecordSetAsideJustBeforeAKillIsKeptAndToldOnce) {
    const PendingRecord kept{"2026/11/20|10:00:00", "PAB", "ADMIN", "9", "kept across a stop"};
    const struct {
        const char *what;
        std::string stamp;
        int monthsRecords;  // records of the stamp's month in the log before
    } stamps[] = {
        {"a stamp of no date", "ABCD/EF/GH|ij:kl:mn", 0},
        {"a month but no time, the month empty", "2026/12/20|25:00:00", 0},
        {"a month but no time, the month holding records", "2026/11/20|25:00:00", 3},
    };
    for (const auto &stamp : stamps) {
        for (const size_t alike : {size_t{1}, size_t{2}}) {
            SCOPED_TRACE(std::string(stamp.what) + ", " + std::to_string(alike) + " alike");
            const PendingRecord refused{stamp.stamp, "PAB", "ADMIN", "9", "refused"};
            cv::testing::TempDir root, logs;
            const std::string dir = root.path(), pending = pendingRecordsFileIn(dir), events = logs.path() + "/events";
            makeLogSite(dir);
            if (stamp.monthsRecords > 0) {
                ASSERT_EQ(CVOpen(dir.c_str(), 1, 0), 0);
                for (int i = 1; i <= stamp.monthsRecords; ++i)
                    EXPECT_EQ(CVLogWriteStampedWithin("CLERK", "9", ("earlier " + std::to_string(i)).c_str(),
                                                      (stamp.stamp.substr(0, 11) + "08:00:00").c_str(), -1),
                              0);
                CVClose();
            }
            std::vector<PendingRecord> owed(alike, refused);
            owed.push_back(kept);
            ASSERT_TRUE(writeFileAtomic(pending, encodePendingRecords(owed), 0600));
            ASSERT_NO_FATAL_FAILURE(killedAtFirst(dir, ActivityLog::Landing::kSetAside, events));
            EXPECT_EQ(decodePendingRecords(bytesOf(pending + ".refused")).records, std::vector<PendingRecord>{refused});
            const DecodedPendingRecords left = decodePendingRecords(bytesOf(pending));
            ASSERT_EQ(left.records.size(), owed.size()) << "the pending file still holds it";
            EXPECT_TRUE(left.records[0].refusedAfter.has_value()) << "with the refused file's count";

            std::string told = bytesOf(events), toldAtRestart;
            ASSERT_EQ(CVOpen(dir.c_str(), 1, 0), 0);
            {
                test::EventCapture restart;
                {
                    ActivityLog log(pending);
                    EXPECT_TRUE(test::waitUntil([&] { return !std::filesystem::exists(pending); }));
                }
                for (const std::string &line : restart.lines()) toldAtRestart += line + "\n";
            }
            told += toldAtRestart;
            EXPECT_EQ(timesInTheLog(kept), 1);
            CVClose();
            EXPECT_EQ(decodePendingRecords(bytesOf(pending + ".refused")).records,
                      std::vector<PendingRecord>(alike, refused));
            EXPECT_EQ(linesWith(told, "The activity log refuses the record of PAB for ADMIN of " + refused.stamp +
                                          " for good (62 "),
                      alike)
                << told;
            // The start says where the record set aside before the kill went,
            // and owes only the others.
            EXPECT_EQ(linesWith(toldAtRestart, "The activity log refuses the record of PAB for ADMIN of " +
                                                   refused.stamp + " for good: it was kept in " + pending +
                                                   ".refused before the server stopped, and is not tried again\n"),
                      1u)
                << toldAtRestart;
            const std::string stillOwed = alike == 1 ? "1 record" : "2 records";
            EXPECT_EQ(linesWith(toldAtRestart, "The activity log owes " + stillOwed + " kept in " + pending), 1u)
                << toldAtRestart;
        }
    }
}


// The start's one rule for the site's files (server/settings.h SiteFiles),
// row by row: a site that has run (the real server started on it once,
// "@Admin" logged in, its copies and workstations kept) has one of the
// files its start reads in one of the shapes it may take, and is started
// again as the server's account.  Its settings say BindAddress=127.0.0.1
// and CheckExpDate=True: a start on built-in values would listen on
// 0.0.0.0 (so on 127.0.0.2 too) and serve CheckExpDate=False, one on a new
// template password would write it into the settings.  Each row either
// starts on what the site kept (its copy, told on standard error, the copy
// left as it was after a log-in) or stops, naming the file and the mend,
// with nothing of the site's changed.
enum class SiteFile { kUsers, kConf, kIni, kWorkstations };
// kLacksARecord: the users file one whole record short (a copy cut at a
// record's end, as "truncate -s" to a multiple of 414 leaves it).
enum class Shape { kMissing, kEmpty, kCutShort, kLacksAKey, kLacksARecord, kUnreadable, kALink };
enum class Then { kStops, kTakesTheCopy, kStarts };
// What else befell the site before the start.
enum class Also {
    kNothing,
    // As an older set-up left it: its workstations file the server's own
    // but open to the group (0660), and both copies of its settings gone.
    kAnOlderSetUp,
    // An operator of the group wrote a TemplatePassword of its own choosing
    // into "CVClient.ini" (one an older set-up left open to the group).
    kAnOperatorsTemplatePassword,
    // The synchronisation copied a user new to the site ("USY"), once the
    // start had listened.
    kTheSynchronisationAddedAUser,
};
struct SiteRow {
    const char *name;
    SiteFile file;
    Shape shape;
    bool withoutCopy;  // the copy of the file's settings removed too
    Then then;
    const char *told;  // a line of standard error, after the file's path and a blank
    bool client = false;  // a "Client" installation's own server, which shares its ini with the group
    Also also = Also::kNothing;
};
std::ostream &operator<<(std::ostream &out, const SiteRow &row) { return out << row.name; }

const SiteRow kSiteRows[] = {
    {"UsersMissing", SiteFile::kUsers, Shape::kMissing, false, Then::kStops, "holds the users' password verifiers and is not there, though "},
    {"UsersEmpty", SiteFile::kUsers, Shape::kEmpty, false, Then::kStops, "holds the users' password verifiers and is empty, though "},
    {"UsersWithAPartialRecord", SiteFile::kUsers, Shape::kCutShort, false, Then::kStops, "holds the users' password verifiers and is cut short: its "},
    {"UsersUnreadable", SiteFile::kUsers, Shape::kUnreadable, false, Then::kStops, "holds the users' password verifiers and cannot be read"},
    {"UsersALink", SiteFile::kUsers, Shape::kALink, false, Then::kStops, "holds the users' password verifiers and is a symbolic link"},
    // Its record of the users it read names the one cut off.
    {"UsersARecordShort", SiteFile::kUsers, Shape::kLacksARecord, false, Then::kStops, "holds the users' password verifiers and 2 whole records, though the print server last read 3 there ("},
    {"UsersARecordShortOfTheUserTheSynchronisationAdded", SiteFile::kUsers, Shape::kLacksARecord, false, Then::kStops, "holds the users' password verifiers and 3 whole records, though the print server last read 4 there (", true, Also::kTheSynchronisationAddedAUser},
    // Its workstations file shows it ran here, whatever its group may do.
    {"UsersMissingOnAnOlderSetUp", SiteFile::kUsers, Shape::kMissing, false, Then::kStops, "holds the users' password verifiers and is not there, though ", false, Also::kAnOlderSetUp},
    {"ConfMissing", SiteFile::kConf, Shape::kMissing, false, Then::kTakesTheCopy, "is not there; the print server does not serve on built-in values"},
    {"ConfEmpty", SiteFile::kConf, Shape::kEmpty, false, Then::kTakesTheCopy, "holds no settings, though the print server's copy of it does (the text it held is kept as "},
    {"ConfCutShort", SiteFile::kConf, Shape::kCutShort, false, Then::kTakesTheCopy, "is cut short: "},
    {"ConfWithoutItsTemplatePassword", SiteFile::kConf, Shape::kLacksAKey, false, Then::kTakesTheCopy, "is cut short: it lacks TemplatePassword, which the print server's copy of it holds"},
    {"ConfUnreadable", SiteFile::kConf, Shape::kUnreadable, false, Then::kTakesTheCopy, "cannot be read"},
    {"ConfALink", SiteFile::kConf, Shape::kALink, false, Then::kTakesTheCopy, "is not there (what stood in its place was set aside as "},
    {"ConfEmptyWithoutACopy", SiteFile::kConf, Shape::kEmpty, true, Then::kStops, "is empty, and the print server's copy of the settings it last read whole from it, "},
    {"ConfWithoutItsTemplatePasswordNorACopy", SiteFile::kConf, Shape::kLacksAKey, true, Then::kStops, "holds no TemplatePassword, and this is no first start"},
    // Never one an operator chose: only a "Client" installation keeps the
    // site's there.
    {"ConfWithoutItsTemplatePasswordNorACopyButAnOperators", SiteFile::kConf, Shape::kLacksAKey, true, Then::kStops, "holds no TemplatePassword, and this is no first start", false, Also::kAnOperatorsTemplatePassword},
    {"ConfWithoutItsTemplatePasswordNorACopyOnAClientInstallation", SiteFile::kConf, Shape::kLacksAKey, true, Then::kStarts, "held no TemplatePassword: the site's template password is taken from TemplatePassword of ", true},
    {"IniMissing", SiteFile::kIni, Shape::kMissing, false, Then::kTakesTheCopy, "is not there; the print server does not serve on built-in values"},
    {"IniEmpty", SiteFile::kIni, Shape::kEmpty, false, Then::kTakesTheCopy, "holds no settings, though the print server's copy of it does"},
    {"IniCutShort", SiteFile::kIni, Shape::kCutShort, false, Then::kTakesTheCopy, "is cut short: "},
    {"IniWithoutCheckExpDate", SiteFile::kIni, Shape::kLacksAKey, false, Then::kTakesTheCopy, "is cut short: it lacks [CVPrtSrvr]CheckExpDate, which the print server's copy of it holds"},
    {"IniUnreadable", SiteFile::kIni, Shape::kUnreadable, false, Then::kTakesTheCopy, "cannot be read"},
    {"IniALink", SiteFile::kIni, Shape::kALink, false, Then::kTakesTheCopy, "is a symbolic link"},
    // The start makes the shared file anew, empty: no text of the site's.
    {"IniMissingOnAClientInstallation", SiteFile::kIni, Shape::kMissing, false, Then::kTakesTheCopy, "holds no settings, though the print server's copy of it does", true},
    {"IniMissingWithoutACopy", SiteFile::kIni, Shape::kMissing, true, Then::kStops, "is not there, and the print server's copy of the settings it last read whole from it, "},
    {"WorkstationsMissing", SiteFile::kWorkstations, Shape::kMissing, false, Then::kStarts, nullptr},
    {"WorkstationsEmpty", SiteFile::kWorkstations, Shape::kEmpty, false, Then::kStarts, nullptr},
    {"WorkstationsCutShort", SiteFile::kWorkstations, Shape::kCutShort, false, Then::kStarts, nullptr},
    {"WorkstationsUnreadable", SiteFile::kWorkstations, Shape::kUnreadable, false, Then::kStarts, nullptr},
    {"WorkstationsALink", SiteFile::kWorkstations, Shape::kALink, false, Then::kStarts, nullptr},
};

class SiteFilesAtStart : public ::testing::TestWithParam<SiteRow> {
protected:
    // The site, started once: its users (the template users), its
    // workstation (127.0.0.1 of "@Admin") and both copies kept.
    void SetUp() override {
        DataFolderOptions options;
        options.port = reserved_.port();
        options.ini = {{"CheckExpDate", "True"}, {"MaxIdle", "5"}};
        options.conf = {{"TemplatePassword", kTemplatePassword}, {"BindAddress", "127.0.0.1"}, {"LPDPort", "5151"}};
        std::string error;
        ASSERT_TRUE(writeDataFolder(dir_, options, &error)) << error;
        std::ofstream(dir_ + "/Config/secret.dat") << kSecret;
        ASSERT_TRUE(test::giveFolder(dir_, test::kServerAccount, "daemon"));
        ASSERT_EQ(chmod(conf_.c_str(), 0600), 0);
        test::Program server = start("first.err");
        ASSERT_TRUE(test::waitUntil([&] { return test::tcpListening(reserved_.port()); }))
            << bytesOf(err("first.err"));
        ASSERT_EQ(askFrom(reserved_.port(), "127.0.0.1", "@Admin", test::logInRequest("@Admin", kTemplatePassword)),
                  "ACK");
        if (GetParam().also == Also::kTheSynchronisationAddedAUser) {
            ASSERT_EQ(askFrom(reserved_.port(), "127.0.0.1", "@Admin",
                              test::requestOf("USY", {{"UserID", "CARL"},
                                                      {"LastName", "Copied"},
                                                      {"SecurityLvl", "1"},
                                                      {"Memo", "User added"},
                                                      {"MenuSet", std::string(kRightsLength, '1')}})),
                      "ACK");
        }
        ASSERT_TRUE(test::waitUntil([&] {
            return std::filesystem::exists(conf_ + ".last") && std::filesystem::exists(keptIni_) &&
                   std::filesystem::exists(workstations_);
        }));
        test::stopProgram(server.release());
    }

    // On the site's port, which its settings name.
    test::Program start(const char *errName) {
        return startServer(dir_, logs_, err(errName), reserved_, nullptr, GetParam().client);
    }
    std::string err(const char *name) const { return logs_.path() + "/" + name; }
    std::string pathOf(SiteFile file) const {
        switch (file) {
        case SiteFile::kUsers: return users_;
        case SiteFile::kConf: return conf_;
        case SiteFile::kIni: return ini_;
        case SiteFile::kWorkstations: return workstations_;
        }
        return {};
    }

    // Gives path the row's shape, as a disk-full write, a cut copy, a
    // restore gone wrong or an operator would.
    void shape(const SiteRow &row) {
        const std::string path = pathOf(row.file);
        const auto size = std::filesystem::file_size(path);
        switch (row.shape) {
        case Shape::kMissing: ASSERT_TRUE(std::filesystem::remove(path)); break;
        case Shape::kEmpty: ASSERT_EQ(truncate(path.c_str(), 0), 0); break;
        case Shape::kCutShort:
            // Inside the last record, or inside the last line's value
            // (the template password's, in the settings).
            ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(size - (row.file == SiteFile::kUsers ? 100 : 5))), 0);
            break;
        case Shape::kLacksAKey:
            if (row.file == SiteFile::kConf) {
                std::istringstream text(bytesOf(path));
                std::string kept;
                for (std::string line; std::getline(text, line);)
                    if (!line.starts_with("TemplatePassword=")) kept += line + "\n";
                std::ofstream(path, std::ios::trunc) << kept;
            } else {
                TProtIniFile ini(path);
                ini.DeleteKey(kIniSection, "CheckExpDate");
                ASSERT_TRUE(ini.UpdateFile()) << ini.Error();
            }
            break;
        case Shape::kLacksARecord:
            ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(size - kUserLineSize)), 0);
            break;
        case Shape::kUnreadable: ASSERT_EQ(chmod(path.c_str(), 0200), 0); break;
        case Shape::kALink: plant(path, Kind::kLink, dir_ + "/Config/secret.dat", ""); break;
        }
        if (row.withoutCopy) {
            ASSERT_TRUE(std::filesystem::remove(row.file == SiteFile::kIni ? keptIni_ : conf_ + ".last"));
        }
        switch (row.also) {
        case Also::kAnOlderSetUp:
            ASSERT_EQ(chmod(workstations_.c_str(), 0660), 0);
            ASSERT_TRUE(std::filesystem::remove(keptIni_));
            ASSERT_TRUE(std::filesystem::remove(conf_ + ".last"));
            break;
        case Also::kAnOperatorsTemplatePassword: {
            const std::string clientIni = dir_ + "/Config/CVClient.ini";
            TProtIniFile client(clientIni);
            client.WriteString(kIniSection, "TemplatePassword", "Oper8chose");
            ASSERT_TRUE(client.UpdateFile()) << client.Error();
            ASSERT_EQ(chown(clientIni.c_str(), test::userId("daemon"), test::groupId("daemon")), 0);
            ASSERT_EQ(chmod(clientIni.c_str(), 0660), 0);
            break;
        }
        case Also::kNothing:
        case Also::kTheSynchronisationAddedAUser: break;
        }
    }

    const test::PortReservation reserved_;
    cv::testing::TempDir root_, logs_;
    const std::string dir_ = root_.path(), users_ = dir_ + "/Config/paswrd.dat",
                      conf_ = dir_ + "/Config/cvprintserver.conf", ini_ = dir_ + "/Config/CVPrintServer.ini",
                      keptIni_ = dir_ + "/Config/cvprintserver.lastsettings",
                      workstations_ = dir_ + "/Config/cvprintserver.workstations";
};

TEST_P(SiteFilesAtStart, AUsedSiteStartsOnlyOnWhatItKept) {
    const SiteRow &row = GetParam();
    const std::string path = pathOf(row.file);
    const std::string confBefore = bytesOf(conf_), keptConf = bytesOf(conf_ + ".last"),
                      keptIni = bytesOf(keptIni_);
    ASSERT_EQ(confBefore, keptConf);
    ASSERT_NE(confBefore.find("BindAddress=127.0.0.1\n"), std::string::npos);
    shape(row);
    const std::string usersBefore = bytesOf(users_), confShaped = bytesOf(conf_),
                      keptConfShaped = bytesOf(conf_ + ".last"), keptIniShaped = bytesOf(keptIni_);
    const auto workstationsMode = std::filesystem::status(workstations_).permissions();
    test::Program server = start("again.err");
    // A line of standard error naming the file with the row's words after
    // it; a stop's ends in "this server does not start".
    const auto told = [&](const std::string &out, bool stops) {
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with("cvprintserver: ") && line.find(path + " " + row.told) != std::string::npos &&
                line.ends_with("; this server does not start") == stops)
                return true;
        return false;
    };
    if (row.then == Then::kStops) {
        EXPECT_EQ(test::exitStatus(server.release()), 1) << bytesOf(err("again.err"));
        EXPECT_FALSE(test::tcpListening(reserved_.port()));
        EXPECT_FALSE(test::tcpListening(reserved_.port(), "127.0.0.2"));
        const std::string out = bytesOf(err("again.err"));
        EXPECT_TRUE(told(out, true)) << out;
        // Nothing of the site's made anew, nothing changed.
        EXPECT_EQ(bytesOf(users_), usersBefore);
        EXPECT_EQ(bytesOf(conf_), confShaped);
        EXPECT_EQ(bytesOf(conf_ + ".last"), keptConfShaped);
        EXPECT_EQ(bytesOf(keptIni_), keptIniShaped);
        if (std::filesystem::exists(workstations_)) {
            EXPECT_EQ(std::filesystem::status(workstations_).permissions(), workstationsMode);
        }
        return;
    }
    ASSERT_TRUE(test::waitUntil([&] { return test::tcpListening(reserved_.port()); })) << bytesOf(err("again.err"));
    // Where the site said, under its template password, with its label
    // settings.
    EXPECT_FALSE(test::tcpListening(reserved_.port(), "127.0.0.2")) << "listening on 0.0.0.0";
    test::WireClient client;
    ASSERT_TRUE(client.connect(reserved_.port()));
    ASSERT_EQ(client.request("@Admin", test::logInRequest("@Admin", kTemplatePassword)), "ACK");
    EXPECT_NE(client.request("@Admin", "PSS").find("CheckExpDate=True"), std::string::npos);
    client.close();
    const std::string out = bytesOf(err("again.err"));
    if (row.told) {
        EXPECT_TRUE(told(out, false)) << out;
    }
    // The copies hold what they held: the site's settings.
    EXPECT_EQ(bytesOf(conf_ + ".last"), keptConf);
    EXPECT_EQ(bytesOf(keptIni_), keptIni);
    if (row.file == SiteFile::kConf) {
        EXPECT_EQ(bytesOf(conf_), keptConf) << "written back";
    } else {
        EXPECT_EQ(bytesOf(conf_), confBefore);
    }
    if (row.file == SiteFile::kConf && !row.withoutCopy &&
        (row.shape == Shape::kEmpty || row.shape == Shape::kCutShort || row.shape == Shape::kLacksAKey)) {
        EXPECT_EQ(bytesOf(conf_ + ".short"), confShaped) << "the text it held is kept";
    }
    test::stopProgram(server.release());
}

INSTANTIATE_TEST_SUITE_P(EachFileAndShape, SiteFilesAtStart, ::testing::ValuesIn(kSiteRows),
                         [](const ::testing::TestParamInfo<SiteRow> &info) { return std::string(info.param.name); });

// A very first start that fails, wherever it fails, leaves the folder new:
// the next start, once the cause is mended, is the site's first, on the
// template password the failed one made (and wrote into its settings), not
// one refused for a users file (the template users it made) or a shared
// settings file (the empty one a "Client" installation's start makes) that
// no start succeeded on.  The folder is a newcomer's: no users, no
// "CVPrintServer.ini", no template password yet; its standard error is
// the event log's.
TEST(ServerOwnFiles, AFirstStartThatFailsLeavesTheFolderNew) {
    enum class Fails { kTheLibraryDoesNotOpen, kThePortIsTaken };
    const struct {
        const char *what;
        Fails fails;
        bool client;
        const char *told;  // standard error of the failed start
    } cases[] = {
        {"the library does not open (its donation types missing)", Fails::kTheLibraryDoesNotOpen, false,
         "the library did not open"},
        {"the library does not open, on a \"Client\" installation", Fails::kTheLibraryDoesNotOpen, true,
         "the library did not open"},
        {"its port taken at the first boot", Fails::kThePortIsTaken, false, "bind: Address already in use"},
        {"its port taken at the first boot, on a \"Client\" installation", Fails::kThePortIsTaken, true,
         "bind: Address already in use"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        cv::testing::TempDir root, logs;
        const std::string dir = root.path(), dnr = dir + "/Data/DnrTyp.txt", conf = dir + "/Config/cvprintserver.conf";
        const test::PortReservation reserved;
        DataFolderOptions options;
        options.port = reserved.port();
        std::string error;
        ASSERT_TRUE(writeDataFolder(dir, options, &error)) << error;
        ASSERT_TRUE(std::filesystem::remove(dir + "/Config/CVPrintServer.ini"));
        ASSERT_TRUE(test::giveFolder(dir, test::kServerAccount, "daemon"));
        ASSERT_EQ(chmod(conf.c_str(), 0600), 0);
        std::string password;
        {
            int port = reserved.port(), taken = -1;
            if (c.fails == Fails::kThePortIsTaken) {
                taken = test::listenOn("127.0.0.1", 1, port);
                ASSERT_GE(taken, 0);
            } else {
                ASSERT_TRUE(std::filesystem::remove(dnr));
            }
            const std::string err = logs.path() + "/failed.err";
            test::Program server = startServer(dir, logs, err, reserved, "127.0.0.1", c.client);
            EXPECT_EQ(test::exitStatus(server.release()), 1) << bytesOf(err);
            if (taken >= 0) close(taken);
            EXPECT_NE(bytesOf(err).find(c.told), std::string::npos) << bytesOf(err);
            password = ServerConf::ofText(bytesOf(conf)).text("TemplatePassword");
        }
        for (const char *name : {"Config/cvprintserver.conf.last", "Config/cvprintserver.lastsettings",
                                 "Config/cvprintserver.workstations", "Config/cvprintserver.users"})
            EXPECT_FALSE(std::filesystem::exists(dir + "/" + name)) << name;
        if (c.fails == Fails::kTheLibraryDoesNotOpen) {
            ASSERT_TRUE(writeFileAtomic(dnr, kDonationTypes, 0600));
            ASSERT_EQ(chown(dnr.c_str(), test::userId("daemon"), test::groupId("daemon")), 0);
        } else {
            EXPECT_EQ(std::filesystem::file_size(dir + "/Config/paswrd.dat"), 3 * kUserLineSize)
                << "the template users made before it listened";
        }
        const std::string err = logs.path() + "/again.err";
        test::Program server = startServer(dir, logs, err, reserved, "127.0.0.1", c.client);
        ASSERT_TRUE(test::waitUntil([&] { return test::tcpListening(reserved.port()); })) << bytesOf(err);
        const std::string now = ServerConf::ofText(bytesOf(conf)).text("TemplatePassword");
        EXPECT_EQ(now.size(), 10u);
        EXPECT_EQ(now, password) << "the template password the failed start made";
        EXPECT_EQ(askFrom(reserved.port(), "127.0.0.1", "@Admin", test::logInRequest("@Admin", now)), "ACK");
        if (c.client) {
            EXPECT_EQ(TProtIniFile(dir + "/Config/CVClient.ini").ReadString(kIniSection, "TemplatePassword", ""), now);
        }
        test::stopProgram(server.release());
        // A used site now: no first start is under way any more.
        for (const char *name : {"Config/cvprintserver.conf.last", "Config/cvprintserver.lastsettings",
                                 "Config/cvprintserver.users"})
            EXPECT_TRUE(std::filesystem::exists(dir + "/" + name)) << name;
        EXPECT_FALSE(std::filesystem::exists(dir + "/Config/cvprintserver.firststart"));
    }
}

// The demo site's users file, its 9 records and one an administrator added
// through the server, cut at a record's end or inside one (a copy cut
// short, a restore from an older backup): the start stops, naming the file,
// the users lost and the mends, until the backup is put back (every user
// logs in again) or the administrator takes the file as it is by removing
// the server's record of it (told; the site goes on with the users left,
// the next start too).
TEST(ServerOwnFiles, AUsersFileShortOfRecordsIsNeverTakenUnseen) {
#ifndef CV_MAKES_DEMO_DATA
    GTEST_SKIP() << "left to the build that makes the demo data maker";
#endif
    cv::testing::TempDir root, logs;
    const std::string dir = root.path(), users = dir + "/Config/paswrd.dat",
                      kept = dir + "/Config/cvprintserver.users";
    ASSERT_EQ(std::system((std::string(CV_BINARY_DIR) + "/tools/demodata/cv_make_demo_data " + dir + " > /dev/null")
                              .c_str()),
              0);
    ASSERT_TRUE(test::giveFolder(dir, test::kServerAccount, "daemon"));
    ASSERT_EQ(std::filesystem::file_size(users), 9 * kUserLineSize);
    const test::PortReservation reserved;
    int starts = 0;
    auto start = [&](std::string *err) {
        *err = logs.path() + "/start" + std::to_string(++starts) + ".err";
        return startServer(dir, logs, *err, reserved);
    };
    auto logIn = [&](const std::string &user) {
        return askFrom(reserved.port(), "127.0.0.1", user, test::logInRequest(user, "Demo2025"));
    };
    std::string err;
    {
        test::Program server = start(&err);
        ASSERT_TRUE(test::waitUntil([&] { return test::tcpListening(reserved.port()); })) << bytesOf(err);
        ASSERT_EQ(logIn("ADMIN"), "ACK");
        ASSERT_EQ(askFrom(reserved.port(), "127.0.0.1", "ADMIN",
                          test::requestOf("UAD", {{"UserID", "NEWCLERK"},
                                                  {"UserPassword", "Demo2025"},
                                                  {"LastName", "Demo"},
                                                  {"FirstName", "Clerk"},
                                                  {"SecurityLvl", "1"},
                                                  {"MenuSet", std::string(kRightsLength, '1')}})),
                  "ACK");
        test::stopProgram(server.release());
    }
    const std::string whole = bytesOf(users);
    ASSERT_EQ(whole.size(), 10 * kUserLineSize);
    const struct {
        const char *what;
        size_t size;
        std::string told;
    } cuts[] = {
        {"cut at the fourth record's end", 4 * kUserLineSize,
         "holds the users' password verifiers and 4 whole records, though the print server last read 10 there (" +
             kept + "): the records of SUPER, CLERK, FULLFACE, CUSTOM1, EXPIRED and NEWCLERK are gone"},
        {"the user added through the server cut off", 9 * kUserLineSize,
         "holds the users' password verifiers and 9 whole records, though the print server last read 10 there (" +
             kept + "): the record of NEWCLERK is gone"},
        {"cut inside the user added", 9 * kUserLineSize + 100,
         "holds the users' password verifiers and is cut short: its " + std::to_string(9 * kUserLineSize + 100) +
             " bytes are no whole number of its 414-byte records (a write cut off, or a copy cut short), and its 9 "
             "whole records, though the print server last read 10 there (" + kept + "): the record of NEWCLERK is "
             "gone"},
    };
    for (const auto &cut : cuts) {
        SCOPED_TRACE(cut.what);
        ASSERT_TRUE(writeFileAtomic(users, whole.substr(0, cut.size), 0600));
        ASSERT_EQ(chown(users.c_str(), test::userId("daemon"), test::groupId("daemon")), 0);
        const std::string keptBefore = bytesOf(kept);
        test::Program server = start(&err);
        EXPECT_EQ(test::exitStatus(server.release()), 1) << bytesOf(err);
        EXPECT_NE(bytesOf(err).find(users + " " + cut.told), std::string::npos) << bytesOf(err);
        const std::string mend = "put the site's users file back from a backup that holds ";
        EXPECT_NE(bytesOf(err).find(mend), std::string::npos);
        const std::string takeItAsItIs = "or, to go on with the " + std::to_string(cut.size / kUserLineSize) +
                                         " users it holds: " +
                                         (cut.size % kUserLineSize != 0 ? "truncate -s " +
                                                                              std::to_string(cut.size / kUserLineSize *
                                                                                             kUserLineSize) +
                                                                              " " + users + " && "
                                                                        : std::string()) +
                                         "rm " + kept + "; this server does not start";
        EXPECT_NE(bytesOf(err).find(takeItAsItIs), std::string::npos) << bytesOf(err);
        EXPECT_EQ(bytesOf(users), whole.substr(0, cut.size)) << "left as it was";
        EXPECT_EQ(bytesOf(kept), keptBefore);
    }
    // The backup put back: every user is there again.
    ASSERT_TRUE(writeFileAtomic(users, whole, 0600));
    ASSERT_EQ(chown(users.c_str(), test::userId("daemon"), test::groupId("daemon")), 0);
    {
        test::Program server = start(&err);
        ASSERT_TRUE(test::waitUntil([&] { return test::tcpListening(reserved.port()); })) << bytesOf(err);
        for (const char *user : {"SUPER", "CLERK", "NEWCLERK"}) EXPECT_EQ(logIn(user), "ACK") << user;
        test::stopProgram(server.release());
    }
    // The file taken as it is, four users left, as the stop said.
    ASSERT_EQ(truncate(users.c_str(), static_cast<off_t>(4 * kUserLineSize)), 0);
    ASSERT_TRUE(std::filesystem::remove(kept));
    for (int again = 0; again < 2; ++again) {
        test::Program server = start(&err);
        ASSERT_TRUE(test::waitUntil([&] { return test::tcpListening(reserved.port()); })) << bytesOf(err);
        EXPECT_EQ(logIn("ADMIN"), "ACK");
        EXPECT_NE(logIn("SUPER"), "ACK");
        test::stopProgram(server.release());
        // Once, by the start that took it.
        EXPECT_EQ(linesWith(bytesOf(err), users + " is taken as it is: "), again == 0 ? 1u : 0u) << bytesOf(err);
    }
}

}  // namespace
}  // namespace cv::server
