// The session set-up against a scripted print server: the order of its
// requests and what it makes of the replies.
#include "client/model/session_setup.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "client/link/session.h"
#include "client/model/rights.h"
#include "client/model/startup.h"
#include "testsupport/scripted_server.h"

namespace cv::client {
namespace {

using namespace std::chrono;
using test::ScriptedServer;

// Every boolean is False, and PasswordLease is left open for each test to append its lease. pss_
// appends "0", and the lease tests append "90".
const std::string kSettings =
    "AutologousDonor=False\rNotRegNmbrPrint=False\rNotLicNmbrPrint=False\rNotRxOnlyPrint=False\r"
    "FDAComplianceAuthority=False\rUSDateTimeFormat=False\rCheckExpDate=False\rReversePrint=False\r"
    "CheckAimSpot=False\rAltRhEnabled=False\rAltPIIRSeeCircularEnabled=False\rPasswordLease=";
// A fixed today, passed in through SetupOptions::today, keeps the lease outcomes independent of
// the real clock.
const sys_days kToday{2026y / 12 / 13};

// Records what set-up would show rather than showing it: the text of each error box, how often
// rights were applied and how often the password dialog opened.
struct RecordingUi : SetupUi {
    std::vector<std::u16string> boxes;
    int rightsApplied = 0;
    int passwordChanges = 0;
    bool renews = false;  // the password change renews the password
    void errorBox(const std::u16string &text) override { boxes.push_back(text); }
    void applyRights(const SessionData &) override { ++rightsApplied; }
    // The dialog always reports that it opened. Only when renews is set does it clear
    // gPasswordExpired, so without it set-up still sees an expired password and ends with
    // kPasswordExpired.
    bool openChangePassword() override {
        ++passwordChanges;
        if (renews) gPasswordExpired = false;
        return true;
    }
};

// A print server with a user file, no printers and empty tables.
class SessionSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_.pieces = 1;
        server_.pauseMs = 0;
        server_.useFromClient(u"ADMIN", u"Demo2025");
        gSecurityLvl = u"3";
        // A rights string made only of '1' gives the logged-in user every menu right.
        gMenuSet = std::u16string(kRightsLength, u'1');
        gLocalMode = false;
        gPasswordExpired = false;
        // Points at the source tree's client folder so that the look-up lists load;
        // MissingLookUpListIsNamedAndStaysEmpty points it somewhere else.
        gClientDir = fromWire(CV_SOURCE_DIR "/client");
        // The administrator's password change date is shortly before kToday, so no lease used in
        // these tests has run out.
        users_ = {user("ADMIN", "3", "20261201", std::string(127, '1'))};
        server_.setHandler([this](const ScriptedServer::Request &q) { return answer(q); });
    }

    // Builds a user record: the id goes at position 0, the level at 6, the password change date at
    // 10 and the rights at 12. The other fields are fixed filler.
    static std::vector<std::string> user(const std::string &id, const std::string &level,
                                         const std::string &changed, const std::string &rights) {
        return {id, "", "Last", "First", "", "", level, "20260101", "20260101", "", changed, "", rights};
    }

    // A UFR request takes a 1-based record number. Past the last user it gets error 137, and
    // otherwise it gets the record with its number put in front. Both port queries are refused,
    // which is what leaves the server with no printers. Any other request gets a read-past-end
    // error, so every table comes back empty.
    ScriptedServer::Reply answer(const ScriptedServer::Request &q) {
        const std::string &t = q.text;
        if (t.rfind("UFR,", 0) == 0) {
            size_t n = std::stoul(t.substr(5));
            if (n > users_.size()) return {wire::errorReply(137, "User record read failed")};
            std::vector<std::string> f = users_[n - 1];
            f.insert(f.begin(), std::to_string(n));
            return {wire::dataReply(f, true)};
        }
        if (t.rfind("GPT,", 0) == 0 || t.rfind("GXY,", 0) == 0) return {wire::errorReply(71, "Port not defined")};
        if (t == "PSS") return {pss_};
        return {wire::errorReply(211, "ISAM - Read past end of file")};
    }

    // Each request from the from-th on as its verb (and table), runs of the
    // same one counted once.
    std::vector<std::string> steps(size_t from = 0) {
        std::vector<std::string> out;
        const std::vector<std::string> texts = server_.texts();
        for (size_t i = from; i < texts.size(); ++i) {
            const std::string &t = texts[i];
            std::string step = t.substr(0, 3);
            // For table reads, the table name runs from the sixth character up to the next double
            // quote. Repeated requests for the same step collapse, so a table read in several
            // requests still counts once.
            if (step == "RGE" || step == "RNX") step += " " + t.substr(5, t.find('"', 5) - 5);
            if (out.empty() || out.back() != step) out.push_back(step);
        }
        return out;
    }

    // first picks first activation; false stands for a log-in after a log-out.
    SetupOutcome run(bool first, RecordingUi &ui) {
        SetupOptions o;
        o.firstActivation = first;
        o.today = kToday;
        return setUpSession(session_, label_, o, ui);
    }

    ScriptedServer server_;
    std::vector<std::vector<std::string>> users_;
    // The tests that do not check the lease run with a lease of 0.
    std::string pss_ = kSettings + "0";
    // session_ and label_ live on across run() calls within one test, and
    // SettingsErrorAfterLogOutKeepsThePreviousSettings depends on that.
    SessionData session_;
    LabelState label_;
};

// The print server makes the template users and refuses them to anyone
// else: a session never sends one, and a level whose template is missing
// gets no rights, an administrator's included.
TEST_F(SessionSetupTest, TemplatesAreNeverCreatedAndAMissingOneGivesNoRights) {
    struct Case {
        const char *user, *level;
    } cases[] = {{"ADMIN", "3"}, {"CLERK", "1"}};
    for (const Case &c : cases) {
        users_ = {user(c.user, c.level, "20261201", std::string(127, '0'))};
        gSecurityLvl = fromWire(c.level);
        gMenuSet = std::u16string(127, u'0');
        // Only requests sent after this point are compared, so earlier loop rounds do not count.
        const size_t sent = server_.texts().size();
        RecordingUi ui;
        ASSERT_EQ(run(true, ui), SetupOutcome::kReady) << c.user;
        EXPECT_EQ(steps(sent), (std::vector<std::string>{"UFR", "GPT", "GXY", "PSS", "RGE AnTable", "RGE QnTable",
                                                     "RGE SnTable", "RGE SSTable", "RGE License",
                                                     "RGE DS12TestText"}))
            << c.user;
        EXPECT_TRUE(gMenuSet.empty()) << c.user;
        EXPECT_TRUE(offeredLabelTypes(session_.gLabelTypes).empty()) << c.user;
        // Rights are still applied once, even though they come out empty.
        EXPECT_EQ(ui.rightsApplied, 1) << c.user;
        EXPECT_TRUE(ui.boxes.empty()) << c.user;
    }
}

TEST_F(SessionSetupTest, SettingsErrorAtFirstActivationStopsBeforeTheTables) {
    pss_ = wire::errorReply("150", "x");
    RecordingUi ui;
    // Rights are applied from the user record before the settings are read, so the count is
    // already 1 when the PSS error stops set-up.
    EXPECT_EQ(run(true, ui), SetupOutcome::kStopped);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0],
              u"ERR(150) x\r\nAn error occured while reading Print Server Settings file.Please log out and log "
              u"back in. If the problem persists please contact a system administrator");
    EXPECT_EQ(steps().back(), "PSS");
    EXPECT_EQ(ui.rightsApplied, 1);
}

TEST_F(SessionSetupTest, SettingsErrorAfterLogOutKeepsThePreviousSettings) {
    RecordingUi ui;
    ASSERT_EQ(run(true, ui), SetupOutcome::kReady);
    pss_ = wire::errorReply("150", "x");
    // A later log-in keeps the earlier settings, shows one box and goes on to the tables. Its last
    // request is the License table, not the DS12TestText read seen at first activation.
    EXPECT_EQ(run(false, ui), SetupOutcome::kReady);
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(steps().back(), "RGE License");
}

TEST_F(SessionSetupTest, ARefusedSettingStopsAndAppliesNothing) {
    gCheckExpDate = true;
    pss_ = kSettings + "0";
    // 18 is the length of "CheckExpDate=False".
    pss_.replace(pss_.find("CheckExpDate=False"), 18, "CheckExpDate=yes");
    RecordingUi ui;
    EXPECT_EQ(run(true, ui), SetupOutcome::kStopped);
    // The true value set before the run survives, so a refused reply applies no setting at all.
    EXPECT_TRUE(gCheckExpDate);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].find(u"CheckExpDate holds \"yes\""), std::u16string::npos);
}

TEST_F(SessionSetupTest, PasswordLeaseOnEveryLogInOutsideLocalMode) {
    struct Case {
        const char *changed;
        bool local, renews, first;
        SetupOutcome outcome;
        int changes;
    } cases[] = {
        {"20260914", false, false, true, SetupOutcome::kPasswordExpired, 1},
        {"20260914", false, false, false, SetupOutcome::kPasswordExpired, 1},
        {"20260914", false, true, false, SetupOutcome::kReady, 1},
        {"20260915", false, false, true, SetupOutcome::kReady, 0},
        {"20260914", true, false, true, SetupOutcome::kReady, 0},
    };
    pss_ = kSettings + "90";
    for (const Case &c : cases) {
        users_ = {user("ADMIN", "3", c.changed, std::string(127, '1'))};
        gLocalMode = c.local;
        // Reset for each case, because set-up sets the flag and only a renewing dialog clears it.
        gPasswordExpired = false;
        RecordingUi ui;
        ui.renews = c.renews;
        EXPECT_EQ(run(c.first, ui), c.outcome) << c.changed;
        EXPECT_EQ(ui.passwordChanges, c.changes) << c.changed;
    }
}

TEST_F(SessionSetupTest, LeaseWithoutTheUserOrWithABadDateStopsWithABox) {
    pss_ = kSettings + "90";
    struct Case {
        std::vector<std::vector<std::string>> users;
        std::u16string box;
    } cases[] = {
        {{user("OTHER", "3", "20261201", "")},
         u"The user ADMIN is not in the user list; the password lease cannot be checked."},
        {{user("ADMIN", "3", "2026120", "")},
         u"The password change date \"2026120\" of the user ADMIN is not a valid date."},
    };
    for (const Case &c : cases) {
        users_ = c.users;
        RecordingUi ui;
        EXPECT_EQ(run(true, ui), SetupOutcome::kStopped);
        EXPECT_EQ(ui.boxes, std::vector<std::u16string>{c.box});
    }
}

TEST_F(SessionSetupTest, NobodyLoggedInClosesWithoutARequest) {
    // An empty security level means nobody is logged in, so set-up ends before it sends any
    // request.
    gSecurityLvl.clear();
    RecordingUi ui;
    EXPECT_EQ(run(true, ui), SetupOutcome::kNoUser);
    EXPECT_TRUE(server_.texts().empty());
}

TEST_F(SessionSetupTest, MissingLookUpListIsNamedAndStaysEmpty) {
    gClientDir = fromWire(CV_SOURCE_DIR "/no-such-folder");
    RecordingUi ui;
    SessionData session;
    // Each missing list file gets its own box naming the file, four in all, from DonationType.txt
    // first to AntiKCE.txt last, and its list stays empty.
    loadLookUpLists(session, ui);
    ASSERT_EQ(ui.boxes.size(), 4u);
    EXPECT_NE(ui.boxes[0].find(u"DonationType.txt"), std::u16string::npos);
    EXPECT_NE(ui.boxes[3].find(u"AntiKCE.txt"), std::u16string::npos);
    EXPECT_TRUE(session.gDonationTypes.empty());
}

TEST_F(SessionSetupTest, LogOutDropsTheSessionButKeepsTheLabel) {
    label_.gDIN = u"W000126123456";
    session_.gPortList = {{u"1", u"x"}};
    gLocalMode = true;
    dropSession(session_);
    EXPECT_TRUE(gSecurityLvl.empty());
    EXPECT_FALSE(gLocalMode);
    // Tables are reset to one row holding one empty cell, not to no rows.
    EXPECT_EQ(session_.gPortList, (TStringArray2D{{u""}}));
    EXPECT_EQ(session_.gLicenseRows, (TStringArray2D{{u""}}));
    // The label is not passed to dropSession, so its DIN is kept.
    EXPECT_EQ(label_.gDIN, u"W000126123456");
}

}  // namespace
}  // namespace cv::client
