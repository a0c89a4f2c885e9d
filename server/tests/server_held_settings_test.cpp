// The print server's settings file held by another program (the group may
// lock it: `flock -x Config/CVPrintServer.ini sleep 1d`), at the server's
// start and at a log-in, with a real cvprintserver and a real holder.  The
// server never serves on built-in values: it goes on with the settings it
// last read whole (its own kept copy) and says so, or, with none, serves
// nothing until it reads the file.  A log-in's "PSS" never waits for the
// file, and answers the printing controls the library prints by.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <unistd.h>

#include "CorvantaLIB.h"
#include "common/prot_ini.h"
#include "platform/paths.h"
#include "protocol/verbs.h"
#include "protocol/wire.h"
#include "server/data_folder.h"
#include "server/rights.h"
#include "server/settings.h"
#include "testsupport/flock_holder.h"
#include "testsupport/loopback.h"
#include "testsupport/programs.h"
#include "testsupport/test_dirs.h"
#include "testsupport/wait.h"
#include "testsupport/wire_client.h"

namespace {

using cv::server::kIniSection;

constexpr const char *kTemplatePassword = "Tmpl4site7";

std::string slurp(const std::string &path) {
    std::string text;
    return cv::readFile(path, &text) ? text : std::string();
}

// The PSS reply's keys and values.
std::map<std::string, std::string> settingsOf(const std::string &reply) {
    std::map<std::string, std::string> out;
    size_t pos = 0;
    while (pos < reply.size()) {
        size_t end = reply.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = reply.size();
        const std::string line = reply.substr(pos, end - pos);
        if (const size_t eq = line.find('='); eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
        pos = end + 1;
    }
    return out;
}

class HeldSettings : public ::testing::Test {
protected:
    void SetUp() override {
        cv::server::DataFolderOptions options;
        options.port = reserved_.port();
        options.ini = {{"CheckExpDate", "True"}, {"NotRegNmbrPrint", "False"}, {"MaxIdle", "5"},
                       {"PasswordLease", "30"}};
        options.conf["TemplatePassword"] = kTemplatePassword;
        std::string error;
        ASSERT_TRUE(cv::server::writeDataFolder(dir_, options, &error)) << error;
    }

    // cvprintserver on the folder, on the port its settings name, its lock
    // wait for the settings file waitMs.
    cv::test::Program start(const std::string &errFile, int waitMs) {
        return cv::test::Program(cv::test::startProgram(
            {CV_PRINTSERVER, "--data", dir_, "--bind", "127.0.0.1"},
            {"CORVANTA_INSTALLATION=" + logs_.path() + "/no-installation.ini",
             "CORVANTA_SETTINGS_LOCK_WAIT_MS=" + std::to_string(waitMs)},
            logs_.path() + "/" + errFile));
    }
    bool listening() const { return cv::test::tcpListening(reserved_.port()); }
    std::string errors(const std::string &errFile) const { return slurp(logs_.path() + "/" + errFile); }

    // A real holder of the settings file's lock.
    cv::test::Program holdIni() {
        cv::test::Program holder = cv::test::holdFlock(ini_);
        EXPECT_GT(holder.pid(), 0) << "the holder never held " << ini_;
        return holder;
    }

    // Logs in as user (the template administrator unless named) and asks
    // each request: the replies ("(no log-in)" when the log-in was refused).
    std::vector<std::string> asUser(const std::vector<std::string> &requests,
                                    const std::string &user = cv::server::kTemplateAdmin,
                                    const std::string &password = kTemplatePassword) {
        cv::test::WireClient c;
        if (!c.connect(reserved_.port())) return {};
        if (c.request(user, cv::test::logInRequest(user, password)) != "ACK") return {"(no log-in)"};
        std::vector<std::string> replies;
        for (const std::string &request : requests) replies.push_back(c.request(user, request));
        return replies;
    }

    // Logs in and asks PSS: its settings, empty when no reply came within
    // the client's reply wait.
    std::map<std::string, std::string> logInSettings() {
        const std::vector<std::string> replies = asUser({"PSS"});
        return replies.size() == 1 ? settingsOf(replies[0]) : std::map<std::string, std::string>{};
    }

    void setIni(const std::map<std::string, std::string> &values) {
        cv::TProtIniFile ini(ini_);
        for (const auto &[k, v] : values) ini.WriteString(kIniSection, k, v);
        ASSERT_TRUE(ini.UpdateFile()) << ini.Error();
    }

    const cv::test::PortReservation reserved_;
    cv::testing::TempDir root_, logs_;
    const std::string dir_ = root_.path();
    const std::string ini_ = dir_ + "/Config/CVPrintServer.ini";
    const std::string kept_ = dir_ + "/Config/cvprintserver.lastsettings";
};

// A start while the file is held goes on with the settings the last start
// read whole: its port, and the library's printing controls (an expired
// label stays refused), told on its standard error and in the event log.
TEST_F(HeldSettings, AStartWhileTheFileIsHeldGoesOnWithTheLastSettingsReadWholeAndSaysSo) {
    {
        cv::test::Program first = start("first.err", 300);
        ASSERT_TRUE(cv::test::waitUntil([&] { return listening(); })) << errors("first.err");
        ASSERT_EQ(logInSettings()["CheckExpDate"], "True");
        kill(first.pid(), SIGTERM);
        ASSERT_EQ(cv::test::exitStatus(first.release()), 0);
    }
    struct stat st;
    ASSERT_EQ(stat(kept_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(slurp(kept_), slurp(ini_));

    cv::test::Program holder = holdIni();
    cv::test::Program second = start("second.err", 300);
    ASSERT_TRUE(cv::test::waitUntil([&] { return listening(); })) << errors("second.err");
    const std::string told = ini_ +
                             " is held by another program: its lock was not given up within 0.3 s; the print server "
                             "does not serve on built-in values: it goes on with the settings it last read whole "
                             "from it, kept in " +
                             kept_ + " (";
    EXPECT_NE(errors("second.err").find("cvprintserver: " + told), std::string::npos) << errors("second.err");
    std::map<std::string, std::string> settings = logInSettings();
    EXPECT_EQ(settings["CheckExpDate"], "True");
    EXPECT_EQ(settings["PasswordLease"], "30");
    EXPECT_EQ(settings["MaxIdle"], "5");
}

// Without a copy read whole before, a start while the file is held serves
// nothing (no port taken from built-in values) and says so; once the
// holder lets go, it reads the file and serves by it.
TEST_F(HeldSettings, AStartWithNoKeptCopyServesNothingUntilItReadsTheFile) {
    cv::test::Program holder = holdIni();
    cv::test::Program server = start("server.err", 300);
    const std::string waiting = "cvprintserver: " + ini_ +
                                " is held by another program: its lock was not given up within 0.3 s; the print "
                                "server does not serve on built-in values, and its copy of the settings it last read "
                                "whole, " +
                                kept_ + ", is not there yet: it serves nothing and tries again until it reads the file";
    ASSERT_TRUE(cv::test::waitUntil([&] { return errors("server.err").find(waiting) != std::string::npos; }))
        << errors("server.err");
    EXPECT_FALSE(listening());
    EXPECT_FALSE(cv::fileExists(kept_));
    cv::test::stopProgram(holder.release());
    ASSERT_TRUE(cv::test::waitUntil([&] { return listening(); })) << errors("server.err");
    EXPECT_NE(errors("server.err").find("cvprintserver: " + ini_ + " was read; the print server starts"),
              std::string::npos)
        << errors("server.err");
    // The waiting was told once, not at every try.
    const std::string err = errors("server.err");
    EXPECT_EQ(err.find(waiting), err.rfind(waiting)) << err;
    EXPECT_EQ(logInSettings()["CheckExpDate"], "True");
    EXPECT_EQ(slurp(kept_), slurp(ini_));
}

// A synchronisation turned on "do not print expired labels" while the
// server ran, and a log-in read the file: a restart while an operator
// holds the file's lock goes on with that text, not the one read at the
// last start.  PSS says so, and a date label that expired yesterday is
// refused (024) before anything goes to the printer.
TEST_F(HeldSettings, ARestartWhileTheFileIsHeldGoesOnWithWhatALogInReadSinceTheLastStart) {
    setIni({{"CheckExpDate", "False"}});
    const std::string admin = "ADMIN", password = "Adm1nPass";
    ASSERT_EQ(CVOpen(dir_.c_str(), 1, 0), 0);
    ASSERT_EQ(cv::server::addUser(admin, password, "3", std::string(cv::server::kRightsLength, '1')), 0);
    CVClose();
    // A port of 2-inch stock, the date label's.
    const std::string port = "SPT,\"1\",\"127.0.0.1\",\"LPD\",\"3\",\"9600\",\"0\",\"2\"";
    {
        cv::test::Program first = start("first.err", 300);
        ASSERT_TRUE(cv::test::waitUntil([&] { return listening(); })) << errors("first.err");
        ASSERT_EQ(asUser({port}, admin, password), std::vector<std::string>{"ACK"});
        setIni({{"CheckExpDate", "True"}});
        // The library prints by what it opened with until a restart.
        EXPECT_EQ(logInSettings()["CheckExpDate"], "False");
        EXPECT_EQ(slurp(kept_), slurp(ini_)) << "the copy is as new as the text the log-in read";
        kill(first.pid(), SIGTERM);
        ASSERT_EQ(cv::test::exitStatus(first.release()), 0);
    }
    cv::test::Program holder = holdIni();
    cv::test::Program second = start("second.err", 300);
    ASSERT_TRUE(cv::test::waitUntil([&] { return listening(); })) << errors("second.err");
    EXPECT_NE(errors("second.err").find("it goes on with the settings it last read whole from it, kept in " + kept_),
              std::string::npos)
        << errors("second.err");
    EXPECT_EQ(logInSettings()["CheckExpDate"], "True");
    const auto yesterday = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()) -
                           std::chrono::days{1};
    const std::chrono::year_month_day ymd{yesterday};
    const std::vector<std::string> replies =
        asUser({cv::test::requestOf("PDL", {{"PortNmbr", "1"},
                                 {"ExpMonth", std::to_string(static_cast<unsigned>(ymd.month()))},
                                 {"ExpDay", std::to_string(static_cast<unsigned>(ymd.day()))},
                                 {"ExpYear", std::to_string(static_cast<int>(ymd.year()))},
                                 {"NmbrOfLbls", "1"}})},
               admin, password);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].rfind("ERR,\"024\"", 0), 0u) << replies[0];
}

// Sets or clears the immutable flag of path (no rename may replace it, not
// even root's): a write of the file that fails as a full disk's would.
// "" when it was set or cleared, else why not.
std::string setImmutable(const std::string &path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "open: " + std::string(std::strerror(errno));
    int flags = 0;
    std::string why;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        why = "FS_IOC_GETFLAGS: " + std::string(std::strerror(errno));
    } else {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        if (ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) why = "FS_IOC_SETFLAGS: " + std::string(std::strerror(errno));
    }
    ::close(fd);
    return why;
}

// The copy of the settings file could not be written at the start (told
// on its standard error once it listens): the text the start read is not in the copy, so
// the next log-in that reads the same text whole writes it there, where a
// restart while the file is held would find it.
TEST_F(HeldSettings, ACopyTheStartCouldNotWriteIsWrittenAtTheNextWholeRead) {
    {
        // The earlier start, which made the site's users file.
        cv::test::Program first = start("first.err", 300);
        ASSERT_TRUE(cv::test::waitUntil([&] { return listening(); })) << errors("first.err");
        cv::test::stopProgram(first.release());
    }
    const std::string older = cv::TProtIniFile::Encipher({std::string("[") + kIniSection + "]MaxIdle=1"});
    ASSERT_TRUE(cv::writeFileAtomic(kept_, older, 0600));
    // The failed write is made with the immutable flag, which some file
    // systems lack and a container may withhold (no CAP_LINUX_IMMUTABLE).
    if (const std::string why = setImmutable(kept_, true); !why.empty())
        GTEST_SKIP() << "the file system or container refuses to make " << kept_
                     << " immutable, which this test needs to make the start's write of it fail (" << why << ")";
    const std::shared_ptr<void> release(nullptr, [this](void *) { setImmutable(kept_, false); });
    cv::test::Program server = start("server.err", 300);
    ASSERT_TRUE(cv::test::waitUntil([&] { return listening(); })) << errors("server.err");
    // Told once it listens: the copies are written only then.
    EXPECT_TRUE(cv::test::waitUntil([&] {
        return errors("server.err").find(kept_ + ", the print server's copy of the last settings it read whole from " +
                                         ini_) != std::string::npos;
    })) << errors("server.err");
    ASSERT_EQ(setImmutable(kept_, false), "");
    EXPECT_EQ(logInSettings()["MaxIdle"], "5");
    EXPECT_EQ(slurp(kept_), slurp(ini_)) << "the copy took the text a log-in read whole";
}

// A log-in's PSS answers the printing controls the library prints by (read
// at its open), not what the file says since, and the idle time and the
// password time limit as the file holds them at the log-in; while the file
// is held it answers at once, under the library lock, with the idle time
// and time limit last read whole, never after the file's lock wait (a
// minute here, past the client's reply wait).
TEST_F(HeldSettings, ALogInAnswersThePrintingControlsInEffectAndNeverWaitsForTheFile) {
    cv::test::Program server = start("server.err", 60000);
    ASSERT_TRUE(cv::test::waitUntil([&] { return listening(); })) << errors("server.err");
    const struct {
        const char *what;
        std::map<std::string, std::string> written;  // into the file before the log-in
        bool held;
        std::map<std::string, std::string> answered;
    } cases[] = {
        {"as started", {}, false,
         {{"CheckExpDate", "True"}, {"NotRegNmbrPrint", "False"}, {"MaxIdle", "5"}, {"PasswordLease", "30"}}},
        {"after a settings change",
         {{"CheckExpDate", "False"}, {"NotRegNmbrPrint", "True"}, {"MaxIdle", "15"}, {"PasswordLease", "60"}},
         false,
         {{"CheckExpDate", "True"}, {"NotRegNmbrPrint", "False"}, {"MaxIdle", "15"}, {"PasswordLease", "60"}}},
        {"held, after another change", {{"MaxIdle", "25"}}, true,
         {{"CheckExpDate", "True"}, {"NotRegNmbrPrint", "False"}, {"MaxIdle", "15"}, {"PasswordLease", "60"}}},
    };
    for (const auto &c : cases) {
        setIni(c.written);
        std::optional<cv::test::Program> holder;
        if (c.held) holder.emplace(holdIni());
        const std::map<std::string, std::string> settings = logInSettings();
        ASSERT_FALSE(settings.empty()) << c.what << ": no reply within the client's reply wait";
        for (const auto &[key, value] : c.answered) {
            const auto at = settings.find(key);
            EXPECT_EQ(at == settings.end() ? "<missing>" : at->second, value) << c.what << ": " << key;
        }
    }
}

}  // namespace
