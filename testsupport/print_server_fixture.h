#pragma once
// A print server on a free loopback port over a fresh data folder, for the
// server's tests and the tests that drive the client against it.  The library is opened once per test program (it
// holds one state per process); each test gets its own dispatcher and
// listener, so sessions and workstations never leak from one test into the
// next.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "server/data_folder.h"
#include "server/dispatcher.h"
#include "CorvantaLIB.h"
#include "server/library_lock.h"
#include "server/listener.h"
#include "server/rights.h"
#include "server/settings.h"
#include "testsupport/lpd_queue.h"
#include "testsupport/wire_client.h"

namespace cv::server::testing {

using cv::test::logInRequest;
using cv::test::WireClient;

inline constexpr const char *kAdmin = "ADMIN";
inline constexpr const char *kAdminPassword = "Adm1nPass";
inline constexpr const char *kClerk = "CLERK";  // level 1: the rights of "@User"
inline constexpr const char *kClerkPassword = "Clerk123";
inline constexpr const char *kChanger = "CHANGER";  // level 1, changes its password
inline constexpr const char *kChangerPassword = "Chang3r1";
inline constexpr const char *kTemplatePassword = "Tmpl4site7";  // the site's, in cvprintserver.conf

// The verifiers of the users every server test starts with, worked out
// once here (ServerTest.TheFixtureUsersVerifiersAreThoseOfTheirPasswords
// checks them): the library stores a verifier it is given as it is, where
// a password costs a key derivation, a tenth of a second and several times
// that under the sanitizers, six times over in each test's process.
struct FixtureUser {
    const char *id, *password, *verifier;
};
inline constexpr FixtureUser kFixtureUsers[] = {
    {kTemplateAdmin, kTemplatePassword, "$I3Dlmb_r_"}, {kTemplateSuper, kTemplatePassword, "$dwFWaw2SO"},
    {kTemplateUser, kTemplatePassword, "$og0-kIlwN"},  {kAdmin, kAdminPassword, "$ieycbcxJ3"},
    {kClerk, kClerkPassword, "$pTnXVoyx-"},            {kChanger, kChangerPassword, "$6Y_uZyacU"},
};
// The verifier of a fixture user's password.
inline std::string fixtureVerifier(const std::string &id) {
    for (const FixtureUser &u : kFixtureUsers)
        if (id == u.id) return u.verifier;
    ADD_FAILURE() << id << " is no fixture user";
    return std::string();
}

// The library, open on one data folder for the whole program.
class LibraryEnvironment : public ::testing::Environment {
public:
    static inline std::string dir;
    // More cvprintserver.conf lines, set by an environment registered before
    // this one (the LPD port of an LPD peer).
    static inline std::map<std::string, std::string> extraConf;
    // False: the folder starts without template users (set before the
    // environment runs).
    static inline bool templates = true;
    static DataFolderOptions options() {
        DataFolderOptions o;
        o.conf["LogInFailDelayMs"] = "300";
        o.conf["TemplatePassword"] = kTemplatePassword;
        for (const auto &[k, v] : extraConf) o.conf[k] = v;
        return o;
    }
    void SetUp() override {
        char tmpl[] = "/tmp/cvserver_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        std::string error;
        ASSERT_TRUE(writeDataFolder(dir, options(), &error)) << error;
        ASSERT_EQ(CVOpen(dir.c_str(), 1, 0), 0);
        if (templates) {
            // The templates as the server makes them, but "@User" may print
            // ABO/Rh labels and read the activity log.
            std::string userRights(kRightsLength, '1');
            userRights[right::kAboRh - 1] = '0';
            userRights[right::kActivityLog - 1] = '0';
            addUser(kTemplateAdmin, fixtureVerifier(kTemplateAdmin), "0", defaultTemplateRights(kTemplateAdmin));
            addUser(kTemplateSuper, fixtureVerifier(kTemplateSuper), "0", defaultTemplateRights(kTemplateSuper));
            addUser(kTemplateUser, fixtureVerifier(kTemplateUser), "0", userRights);
        }
        addUser(kAdmin, fixtureVerifier(kAdmin), "3", std::string(kRightsLength, '1'));
        addUser(kClerk, fixtureVerifier(kClerk), "1", std::string(kRightsLength, '0'));
        addUser(kChanger, fixtureVerifier(kChanger), "1", std::string(kRightsLength, '1'));
    }
    void TearDown() override {
        {
            LibraryLock lock(libraryMutex());
            CVClose();
        }
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// A jammed printer for the whole program: it takes a job's connection and
// answers nothing until released.  Register it before the
// LibraryEnvironment, so that the data folder's LPD port is its own.
inline cv::test::LoopbackQueue *gJammedPrinter = nullptr;

class JammedPrinterEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        gJammedPrinter = new cv::test::LoopbackQueue({.held = true});
        LibraryEnvironment::extraConf["LPDPort"] = std::to_string(gJammedPrinter->port);
    }
    void TearDown() override {
        delete gJammedPrinter;
        gJammedPrinter = nullptr;
    }
};

class ServerTest : public ::testing::Test {
protected:
    virtual void adjust(ServerSettings &) {}
    // What is no setting: the listener's wait for a place.
    virtual void adjustListener(ListenerOptions &) {}
    void SetUp() override {
        ServerSettings s = loadSettings(LibraryEnvironment::dir);
        s.bindAddress = "127.0.0.1";
        s.port = 0;
        adjust(s);
        // Nor do the workstations of the tests before.
        std::filesystem::remove(Workstations::fileIn(LibraryEnvironment::dir));
        dispatcher = std::make_unique<Dispatcher>(s);
        ListenerOptions options = ListenerOptions::of(s);
        adjustListener(options);
        listener = std::make_unique<Listener>(*dispatcher, options);
        std::string error;
        ASSERT_TRUE(listener->start(&error)) << error;
        port = listener->port();
    }
    void TearDown() override { listener->stop(); }

    // One exchange on a connection of its own.
    std::string ask(const std::string &user, const std::string &request) {
        WireClient c;
        if (!c.connect(port)) return "<no connection>";
        return c.request(user, request);
    }
    std::string logIn(const std::string &user, const std::string &password) {
        return ask(user, logInRequest(user, password));
    }

    // This month's activity log records, read through "LFR" as user.
    // The records of this month by the server's clock, which stamps them
    // (a test may set it: platform/clock.h).
    std::vector<std::string> thisMonthsLog(const std::string &user) {
        char month[16];
        const cv::LocalTime now = cv::localNow();
        std::snprintf(month, sizeof month, "%04d%02d", now.year % 10000, now.month % 100);
        std::vector<std::string> records;
        for (int n = 1; n < 10000; ++n) {
            std::string r = ask(user, "LFR,\"" + std::string(month) + "\",\"" + std::to_string(n) + "\"");
            if (r.rfind("ERR", 0) == 0) break;
            records.push_back(r);
        }
        return records;
    }

    std::unique_ptr<Dispatcher> dispatcher;
    std::unique_ptr<Listener> listener;
    int port = 0;
};

inline std::u16string u16(const std::string &s) { return std::u16string(s.begin(), s.end()); }
inline std::string bytes(const std::u16string &s) {
    std::string out;
    for (char16_t c : s) out.push_back(static_cast<char>(c));
    return out;
}

}  // namespace cv::server::testing
