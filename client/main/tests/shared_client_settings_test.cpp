// A "Client" workstation as a site sets it up: this machine's print server
// runs as its service account ("daemon", whose group the data folder has),
// the operator as another account who joined that group, both started by
// runuser.  The client settings ("Config/CVClient.ini": the central
// server's address and the template password) are shared by the two, both
// ways: the server's start opens a file an older server kept for itself to
// the group, and the operator's synchronisation (cvsync) reads it; the
// operator's connection settings rewrite it, and the server started again
// keeps the central server's address.  A file the server's account cannot
// read is left byte for byte as it is: the server goes on with its own
// password, or, having none, does not start and says which file and why;
// the operator's synchronisation says why it cannot run.  What one
// operator writes there never sends another's log-in elsewhere.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "client/link/dialogs/uConnectionSettings.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "client/model/startup.h"
#include "common/cipher.h"
#include "common/prot_ini.h"
#include "platform/paths.h"
#include "testsupport/accounts.h"
#include "testsupport/demo_site.h"
#include "testsupport/flock_held.h"
#include "testsupport/loopback.h"
#include "testsupport/programs.h"
#include "testsupport/test_dirs.h"
#include "testsupport/wait.h"

namespace cv::client {
namespace {

std::string bytesOf(const std::string &path) {
    std::string text;
    return readFile(path, &text) ? text : std::string("(unreadable)");
}

class SharedClientSettings : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(central_.make("sharec", "--central"));
        ASSERT_TRUE(central_.run(false));
        local_.serverType = "Client";
        ASSERT_TRUE(local_.make("sharel", "--central-site " + central_.dir));
        client_ = local_.dir + "/Config/CVClient.ini";
        // As an older server left it: for its own account alone.
        ASSERT_EQ(chmod(client_.c_str(), 0600), 0);
        ASSERT_TRUE(test::giveFolder(local_.dir, test::kServerAccount, "daemon"));
        ASSERT_TRUE(test::giveFolder(runFiles_.path(), test::kServerAccount, "daemon"));
        ASSERT_EQ(chmod(local_.installationFile().c_str(), 0644), 0);
    }

    // This machine's server, as its service account.
    test::Program startServer() {
        return test::Program(test::startProgramAs(
            test::kServerAccount,
            {CV_BINARY_DIR "/server/cvprintserver", "--data", local_.dir, "--port", std::to_string(local_.serverPort)},
            {"CORVANTA_INSTALLATION=" + local_.installationFile()}, errFile()));
    }
    bool listening() const {
        return test::waitUntil([&] { return test::tcpListening(local_.serverPort); });
    }
    // The server's standard error, in a folder of the test's own that the
    // server's account writes.
    std::string errFile() const { return runFiles_.path() + "/server.err"; }

    // The operator's synchronisation after a central log-in; its exit
    // status, its output in *output.
    int syncAsOperator(std::string *output, const test::Account &account = test::kOperatorAccount) {
        return test::runToEnd(account, {CV_BINARY_DIR "/client/main/cvsync", "CLERK"},
                              {"CORVANTA_INSTALLATION=" + local_.installationFile()}, "Demo2025", output);
    }

    // The operator's connection settings store the central server's
    // address; empty, or the error the window shows.
    std::string connectAsOperator() {
        return test::asAccount(test::kOperatorAccount, [&] {
            std::string error;
            return writeClientSettings(fromWire(local_.dir), u"127.000.000.001",
                                       fromWire(std::to_string(central_.serverPort)), &error)
                       ? std::string()
                       : error;
        });
    }

    // The client settings as root reads them.
    std::string setting(const char *name) {
        loadCipherTables(local_.dir);
        return TProtIniFile(client_).ReadString("CVPrtSrvr", name, "");
    }
    static std::string shape(const std::string &path) {
        struct stat st;
        if (stat(path.c_str(), &st) != 0) return "missing";
        char text[32];
        std::snprintf(text, sizeof text, "%o gid %u", static_cast<unsigned>(st.st_mode & 0777),
                      static_cast<unsigned>(st.st_gid));
        return text;
    }
    std::string sharedShape() const { return "660 gid " + std::to_string(test::groupId("daemon")); }

    // The README's commands for a "Client" workstation, on a folder an
    // older set-up left open to the group (every folder "rwxrws---").
    void followTheReadme() {
        const std::string d = local_.dir;
        for (const char *folder : {"", "/Config"}) ASSERT_EQ(chmod((d + folder).c_str(), 02750), 0) << folder;
        ASSERT_EQ(chmod((d + "/Format").c_str(), 02770), 0);
        for (const char *folder : {"/Data", "/Log", "/Quenmar"})
            if (std::filesystem::exists(d + folder)) {
                ASSERT_EQ(chmod((d + folder).c_str(), 0700), 0) << folder;
            }
    }

    cv::testing::TempDir runFiles_;
    test::DemoSite central_, local_;
    std::string client_;
};

TEST_F(SharedClientSettings, TheServersAccountAndTheOperatorShareThemBothWays) {
    const std::string centralPort = std::to_string(central_.serverPort);
    std::string output;
    {
        // The server opens the file its predecessor kept for itself to the
        // group; the operator's synchronisation reads the central server's
        // address and the template password from it.
        test::Program server = startServer();
        ASSERT_TRUE(listening()) << bytesOf(errFile());
        EXPECT_EQ(shape(client_), sharedShape());
        EXPECT_EQ(syncAsOperator(&output), 0) << output;
        EXPECT_NE(output.find("Synchronizing"), std::string::npos) << output;

        // The operator's connection settings rewrite it in place: still the
        // server's account's file, and the group's.
        EXPECT_EQ(connectAsOperator(), "");
        EXPECT_EQ(shape(client_), sharedShape());
        struct stat st;
        ASSERT_EQ(stat(client_.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, test::userId("daemon"));
    }
    {
        // The server started again reads what the operator wrote and keeps
        // the central server's address in it.
        const std::string password = setting("TemplatePassword");
        test::Program server = startServer();
        ASSERT_TRUE(listening()) << bytesOf(errFile());
        EXPECT_EQ(setting("RemoteIP"), "127.000.000.001");
        EXPECT_EQ(setting("RemotePort"), centralPort);
        EXPECT_EQ(setting("TemplatePassword"), password);
        EXPECT_EQ(shape(client_), sharedShape());
        EXPECT_EQ(syncAsOperator(&output), 0) << output;
    }

    // Written by root for itself alone: the server's account cannot read
    // it, and nobody replaces it.
    ASSERT_EQ(chown(client_.c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(client_.c_str(), 0600), 0);
    const std::string before = bytesOf(client_);
    {
        test::Program server = startServer();
        EXPECT_TRUE(listening()) << bytesOf(errFile());
        EXPECT_EQ(bytesOf(client_), before);
        EXPECT_EQ(connectAsOperator(), client_ + " cannot be read: Permission denied; it was left as it is");
        EXPECT_EQ(bytesOf(client_), before);
        // The operator is told why there is no synchronisation.
        EXPECT_EQ(syncAsOperator(&output), 1) << output;
        EXPECT_EQ(output, "cvsync: The connection settings could not be read: " + client_ +
                              " cannot be read: Permission denied.  Until the administrator lets this "
                              "workstation's operators read them, the central print server is unknown here and "
                              "nothing is synchronised.\n");
    }
    // A server without a password of its own (in its settings, or in
    // their copy, which it would take in their place) cannot know the one
    // the file may hold: it does not start, and says why.
    const std::string conf = local_.dir + "/Config/cvprintserver.conf";
    std::string confText = bytesOf(conf);
    const size_t at = confText.find("TemplatePassword=");
    ASSERT_NE(at, std::string::npos);
    confText.erase(at, confText.find('\n', at) + 1 - at);
    std::ofstream(conf, std::ios::trunc) << confText;
    ASSERT_TRUE(std::filesystem::remove(conf + ".last"));
    test::Program server = startServer();
    EXPECT_EQ(test::exitStatus(server.release()), 1);
    EXPECT_EQ(bytesOf(errFile()), "cvprintserver: no template password: " + client_ +
                                      " cannot be read: Permission denied; it was left as it is, and without it "
                                      "the template password cannot be settled; this server does not start\n");
    EXPECT_EQ(bytesOf(client_), before);
}

// Set up as the README says, the operators' group reaches what the
// operator's client and cvsync open, and nothing else of the server's: not
// the users file, the server's settings, workstations or lock, the activity
// log or the tables; it can neither read, lock, replace nor remove them.
// Both ways still work: the operator's synchronisation and connection
// settings, and the server, which reads what they wrote.
TEST_F(SharedClientSettings, TheOperatorsGroupReachesOnlyWhatItsClientOpens) {
    followTheReadme();
    test::Program server = startServer();
    ASSERT_TRUE(listening()) << bytesOf(errFile());
    std::string output;
    ASSERT_EQ(syncAsOperator(&output), 0) << output;
    ASSERT_EQ(connectAsOperator(), "");
    const std::string d = local_.dir;
    std::string logFile, tableFile;
    for (const auto &e : std::filesystem::directory_iterator(d + "/Log")) logFile = e.path().string();
    for (const auto &e : std::filesystem::directory_iterator(d + "/Data"))
        if (e.is_regular_file()) tableFile = e.path().string();
    ASSERT_FALSE(logFile.empty());
    ASSERT_FALSE(tableFile.empty());
    // Each probe as the operator: "ok", or why the system refused it.
    auto why = [](bool ok) { return ok ? std::string("ok") : std::string(std::strerror(errno)); };
    auto readable = [&](const std::string &path) {
        std::string text;
        int err = 0;
        if (readFile(path, &text, &err)) return std::string("ok");
        errno = err;
        return why(false);
    };
    auto lockable = [&](const std::string &path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return why(false);
        const bool locked = flock(fd, LOCK_SH | LOCK_NB) == 0;
        const std::string out = why(locked);
        ::close(fd);
        return out;
    };
    auto replaceable = [&](const std::string &path) {
        const std::string own = d + "/Format/operators-own.fmt";
        std::ofstream(own) << "x\r\n";
        const std::string out = why(std::rename(own.c_str(), path.c_str()) == 0);
        std::remove(own.c_str());
        return out;
    };
    auto removable = [&](const std::string &path) { return why(::unlink(path.c_str()) == 0); };
    auto listable = [&](const std::string &path) {
        DIR *dir = opendir(path.c_str());
        if (dir) closedir(dir);
        return why(dir != nullptr);
    };
    auto makable = [&](const std::string &path) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
        return why(fd >= 0);
    };
    const std::string denied = std::strerror(EACCES);
    const std::string users = d + "/Config/paswrd.dat", conf = d + "/Config/cvprintserver.conf",
                      workstations = d + "/Config/cvprintserver.workstations",
                      lock = d + "/Config/cvprintserver.lck";
    const struct Probe {
        const char *what;
        std::function<std::string()> probe;
        std::string expected;
    } probes[] = {
        // What the operator's client and cvsync open.
        {"read the client settings", [&] { return readable(client_); }, "ok"},
        {"read the server's ini settings", [&] { return readable(d + "/Config/CVPrintServer.ini"); }, "ok"},
        {"read a format file", [&] { return readable(d + "/Format/UNIT1.FMT"); }, "ok"},
        {"make a format file", [&] { return makable(d + "/Format/new.fmt"); }, "ok"},
        {"replace a format file", [&] { return replaceable(d + "/Format/new.fmt"); }, "ok"},
        {"remove a format file", [&] { return removable(d + "/Format/new.fmt"); }, "ok"},
        // Nothing else of the server's.
        {"read the users file", [&] { return readable(users); }, denied},
        {"lock the users file", [&] { return lockable(users); }, denied},
        {"replace the users file", [&] { return replaceable(users); }, denied},
        {"remove the users file", [&] { return removable(users); }, denied},
        {"read the server's settings", [&] { return readable(conf); }, denied},
        {"replace the server's settings", [&] { return replaceable(conf); }, denied},
        {"remove the server's settings", [&] { return removable(conf); }, denied},
        {"replace the workstations file", [&] { return replaceable(workstations); }, denied},
        {"lock the data folder's lock", [&] { return lockable(lock); }, denied},
        {"replace the client settings", [&] { return replaceable(client_); }, denied},
        {"remove the client settings", [&] { return removable(client_); }, denied},
        {"make a file in Config", [&] { return makable(d + "/Config/operators-own.ini"); }, denied},
        {"list the activity log", [&] { return listable(d + "/Log"); }, denied},
        {"read a file of the activity log", [&] { return readable(logFile); }, denied},
        {"lock a file of the activity log", [&] { return lockable(logFile); }, denied},
        {"list the tables", [&] { return listable(d + "/Data"); }, denied},
        {"read a table", [&] { return readable(tableFile); }, denied},
    };
    for (const Probe &p : probes)
        EXPECT_EQ(test::asAccount(test::kOperatorAccount, p.probe), p.expected) << p.what;
    for (const std::string &path : {users, conf, workstations, lock}) {
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << path;
    }
    // A record the activity log cannot take yet (its month's index held
    // by a reader) waits in the server's pending file: the group reaches
    // that no more than the log itself, and the record lands once the
    // index is given up.
    std::string index;
    for (const auto &e : std::filesystem::directory_iterator(d + "/Log"))
        if (e.path().extension() == ".idx") index = e.path().string();
    ASSERT_FALSE(index.empty());
    const std::string pending = d + "/Config/cvprintserver.pendinglog";
    auto pendingSize = [&] {
        struct stat st;
        return stat(pending.c_str(), &st) == 0 ? st.st_size : 0;
    };
    {
        test::FlockHeld reader(index, LOCK_SH);
        ASSERT_TRUE(reader.held());
        ASSERT_EQ(syncAsOperator(&output), 0) << output;
        ASSERT_TRUE(test::waitUntil([&] { return pendingSize() > 0; })) << bytesOf(errFile());
        const struct Probe {
            const char *what;
            std::function<std::string()> probe;
        } pendingProbes[] = {
            {"read the pending records", [&] { return readable(pending); }},
            {"lock the pending records", [&] { return lockable(pending); }},
            {"replace the pending records", [&] { return replaceable(pending); }},
            {"remove the pending records", [&] { return removable(pending); }},
        };
        for (const Probe &p : pendingProbes)
            EXPECT_EQ(test::asAccount(test::kOperatorAccount, p.probe), denied) << p.what;
        struct stat st;
        ASSERT_EQ(stat(pending.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    EXPECT_TRUE(test::waitUntil([&] { return pendingSize() == 0; })) << bytesOf(errFile());

    // The server still reads what the operator wrote, and the operator's
    // synchronisation runs again.
    EXPECT_EQ(setting("RemotePort"), std::to_string(central_.serverPort));
    EXPECT_EQ(syncAsOperator(&output), 0) << output;
}


// The administrator moves this machine's server the way the README once
// said, with --port added to the unit's command line (systemctl edit),
// while ServerPort of the installation file still sends the operators'
// cvsync and local log-ins to the port it had, where any account, one
// outside the operators' group too, could listen and receive the template
// password and the operators' passwords.  The start stops, naming both
// and the mend.  Started as the unit starts it, the server holds the port
// cvsync looks at: an account outside the group cannot listen there, and
// the operator's synchronisation reaches the server.
TEST_F(SharedClientSettings, TheServerHoldsThePortCvsyncLooksAt) {
    followTheReadme();
    ASSERT_EQ(chown(local_.installationFile().c_str(), 0, 0), 0);
    const test::PortReservation moved;
    const std::string port = std::to_string(local_.serverPort), elsewhere = std::to_string(moved.port());
    const auto asTheUnitStartsIt = [&](std::vector<std::string> args) {
        args.insert(args.begin(), CV_BINARY_DIR "/server/cvprintserver");
        return test::Program(test::startProgramAs(test::kServerAccount, args,
                                                  {"CORVANTA_INSTALLATION=" + local_.installationFile()}, errFile()));
    };
    {
        test::Program server = asTheUnitStartsIt({"--port", elsewhere});
        ASSERT_TRUE(test::waitUntil(
            [&] { return test::programEnded(server.pid()) || test::tcpListening(moved.port()); }));
        EXPECT_FALSE(test::tcpListening(moved.port())) << bytesOf(errFile());
        EXPECT_NE(bytesOf(errFile()).find("cvprintserver: --port " + elsewhere +
                                          " of the print server's command line is not the port of this machine's "
                                          "print server, " +
                                          port + " (ServerPort of " + local_.installationFile() +
                                          "), where this machine's clients and cvsync look for it"),
                  std::string::npos)
            << bytesOf(errFile());
        EXPECT_NE(bytesOf(errFile()).find("; the administrator takes --port " + elsewhere +
                                          " off the print server's command line (systemctl edit cvprintserver), or "
                                          "sets ServerPort=" +
                                          elsewhere + " in " + local_.installationFile()),
                  std::string::npos)
            << bytesOf(errFile());
        if (test::programEnded(server.pid())) {
            EXPECT_EQ(test::exitStatus(server.release()), 1);
        }
    }
    test::Program server = asTheUnitStartsIt({});
    ASSERT_TRUE(listening()) << bytesOf(errFile());
    cv::testing::TempDir logs;
    ASSERT_EQ(chmod(logs.path().c_str(), 0777), 0);
    const std::string received = logs.path() + "/received", listenerLog = logs.path() + "/listener.log";
    test::Program listener(test::startProgramAs(
        test::kOutsideAccount,
        {"/usr/bin/socat", "-d", "-d", "-u", "TCP-LISTEN:" + port + ",bind=127.0.0.1,reuseaddr",
         "OPEN:" + received + ",creat,append"},
        {}, listenerLog));
    EXPECT_EQ(test::exitStatus(listener.release()), 1) << bytesOf(listenerLog);
    EXPECT_NE(bytesOf(listenerLog).find("Address already in use"), std::string::npos) << bytesOf(listenerLog);
    std::string output;
    EXPECT_EQ(syncAsOperator(&output), 0) << output;
    EXPECT_NE(output.find("Synchronizing"), std::string::npos) << output;
    EXPECT_FALSE(std::filesystem::exists(received)) << bytesOf(received);
}

// Two operators of the group: one points the central server's address in
// the client settings and this machine's server's port in
// "CVPrintServer.ini" at a listener of its own (socat, as that operator),
// with the programs' own writers; the other synchronises (cvsync) and logs
// in as the client does.  Every log-in goes where the installation file
// (root's) says, the listener gets no connection and no byte, and the
// second operator is told which values were not used.
TEST_F(SharedClientSettings, AnotherOperatorsAddressInThemGetsNoLogIn) {
    followTheReadme();
    ASSERT_EQ(chown(local_.installationFile().c_str(), 0, 0), 0);
    cv::testing::TempDir logs;
    ASSERT_EQ(chmod(logs.path().c_str(), 0777), 0);
    const std::string received = logs.path() + "/received", listenerLog = logs.path() + "/listener.log";
    const test::PortReservation trapPort;
    const std::string trap = std::to_string(trapPort.port());
    test::Program server = startServer();
    ASSERT_TRUE(listening()) << bytesOf(errFile());
    test::Program listener(test::startProgramAs(
        test::kOperatorAccount,
        {"/usr/bin/socat", "-d", "-d", "-u", "TCP-LISTEN:" + trap + ",bind=127.0.0.1,reuseaddr,fork",
         "OPEN:" + received + ",creat,append"},
        {}, listenerLog));
    ASSERT_TRUE(test::waitUntil([&] { return bytesOf(listenerLog).find("listening on") != std::string::npos; }))
        << bytesOf(listenerLog);
    EXPECT_EQ(test::asAccount(test::kOperatorAccount,
                              [&] {
                                  std::string error;
                                  if (!writeClientSettings(fromWire(local_.dir), u"127.000.000.001", fromWire(trap),
                                                           &error))
                                      return error;
                                  TProtIniFile ini(local_.dir + "/Config/CVPrintServer.ini");
                                  ini.WriteString("CVPrtSrvr", "Port", trap);
                                  return ini.UpdateFile() ? std::string("written") : ini.Error();
                              }),
              "written");

    // The synchronisation logs in at the central server and, as the
    // template, at this machine's.
    std::string output;
    EXPECT_EQ(syncAsOperator(&output, test::kSecondOperatorAccount), 0) << output;
    EXPECT_NE(output.find("Synchronizing"), std::string::npos) << output;
    const std::string why = " (the operators' group writes that file, so it never decides where a password goes).";
    EXPECT_NE(output.find("cvsync: RemotePort=" + trap + " of " + client_ +
                          " is not used: the central print server is reached at port " +
                          std::to_string(central_.serverPort) + ", as RemotePort of " + local_.installationFile() +
                          " says" + why),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("cvsync: Port=" + trap + " of " + local_.dir + "/Config/CVPrintServer.ini" +
                          " is not used: this machine's print server is reached at port " +
                          std::to_string(local_.serverPort) + ", as ServerPort of " + local_.installationFile() +
                          " says" + why),
              std::string::npos)
        << output;

    // The client's own log-in path as the second operator: its start-up
    // reading, the log-in at the central server, then this machine's
    // server, where local mode logs in.
    const std::string installation = local_.installationFile();
    const std::string reached = test::asAccount(test::kSecondOperatorAccount, [&] {
        if (loadConfiguration(readInstallation(installation)) != ConfigResult::kOk)
            return std::string("no configuration");
        std::string out = toWire(gRemoteIP) + ":" + toWire(gRemotePort) + " " + toWire(gPort);
        const TStringArray central = LogInUser(u"CLERK", test::kDemoPassword);
        out += central.empty() || central[0] == kError ? " refused" : " in";
        LogOutUser();
        gRemoteIP = u"127.000.000.001";
        gRemotePort = gPort;
        const std::u16string version = GetServerVersion();
        out += version.rfind(u"ERR(", 0) == 0 || version == kConnectionFailed ? " local unreachable" : " local reached";
        return out;
    });
    EXPECT_EQ(reached, "127.000.000.001:" + std::to_string(central_.serverPort) + " " +
                           std::to_string(local_.serverPort) + " in local reached");

    // Nothing of either reached the first operator's listener.
    EXPECT_EQ(bytesOf(listenerLog).find("accepting connection"), std::string::npos) << bytesOf(listenerLog);
    EXPECT_FALSE(std::filesystem::exists(received)) << bytesOf(received);
}

}  // namespace
}  // namespace cv::client
