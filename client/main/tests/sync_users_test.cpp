// The users of a "Client" installation against two real print servers on
// the demo data: the synchronisation copies each central user on its own
// and without its password, a workstation's server learns a password only
// from a central log-in made through it, and no template session reads a
// password verifier or history from any kind of server.  Hosts holding
// every file read of the central server keep no workstation from its
// format files, idle or busy.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>

#include "client/link/list_requests.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "client/main/sync.h"
#include "client/model/startup.h"
#include "common/cipher.h"
#include "library/storage/password.h"
#include "library/storage/user_file.h"
#include "protocol/wire.h"
#include "testsupport/demo_site.h"
#include "testsupport/read_holders.h"
#include "testsupport/template_admin.h"
#include "testsupport/wait.h"
#include "testsupport/wire_client.h"

namespace cv::client {
namespace {

constexpr size_t kColId = 1, kColPassword = 2, kColLevel = 7, kColMemo = 10, kColHistory = 12, kColRights = 13;

struct QuietUi : SyncUi {
    std::vector<std::u16string> boxes;
    void status(const std::u16string &) override {}
    void errorBox(const std::u16string &t) override { boxes.push_back(t); }
};

std::string narrow(const std::u16string &s) { return toWire(s); }

using test::templatePasswordOf;

// The users as a template session of site reads them, by ID.
std::map<std::u16string, TStringArray> usersOf(const test::DemoSite &site) {
    std::map<std::u16string, TStringArray> out;
    test::asTemplateAdmin(site, [&out] {
        for (const TStringArray &row : GetUserList())
            if (row.size() > kColRights) out[row[kColId]] = row;
    });
    return out;
}

// The text of a log-in's reply: "ACK" or the error text.  The tests' failed
// log-ins come from one address quicker than a person types: a log-in the
// slow-down answers unchecked is made again once its delay is over.
std::string logInAt(const test::DemoSite &site, const std::u16string &user, const std::u16string &password) {
    site.pointClient(user);
    gUserPassword = password;
    std::string reply;
    test::waitUntil([&] {
        const TStringArray r = LogInUser(user, password);
        reply = r[0] == kError ? narrow(r[1]) : narrow(r[0]);
        return reply.rfind("ERR(703) Too many failed log-ins just now", 0) != 0;
    });
    return reply;
}

// A custom user "_User" that an older system let through, put after SUPER
// into the central site's user file before its server starts: the users
// after it move one line down.
bool addOlderUserAfterSuper(const std::string &siteDir) {
    loadCipherTables(siteDir);
    const std::string config = resolvePath(siteDir, "Config");
    auto file = UserFile::open(config, UserFile::Access::kWrite);
    if (!file) return false;
    // The library's record, not the client's request record of that name.
    std::vector<::UserRecStruct> users;
    for (int i = 0; i < file->count(); ++i) {
        ::UserRecStruct u;
        if (!file->read(i, &u)) return false;
        users.push_back(u);
        if (CV_FIELD(u, UserID) != "SUPER") continue;
        ::UserRecStruct older{};
        CV_SET_FIELD(older, UserID, "_User");
        CV_SET_FIELD(older, Paswrd, makeVerifier("_User", "Demo2025"));
        CV_SET_FIELD(older, LastName, "Older");
        CV_SET_FIELD(older, FirstName, "Custom");
        CV_SET_FIELD(older, SecLevel, "0");
        CV_SET_FIELD(older, StartDate, "20190101");
        CV_SET_FIELD(older, ChangeDate, "20190101");
        CV_SET_FIELD(older, PassChgDate, "20190101");
        CV_SET_FIELD(older, Memo, "User added");
        CV_SET_FIELD(older, CustMenuSet, std::string(127, '1'));
        users.push_back(older);
    }
    for (size_t i = 0; i < users.size(); ++i)
        if (!file->write(static_cast<int>(i), users[i])) return false;
    return true;
}

class ClientSite : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(central_.make("usersc", "--central"));
        prepareCentral();
        ASSERT_TRUE(central_.run(false));
        local_.serverType = "Client";
        ASSERT_TRUE(local_.start("usersl", "--central-site " + central_.dir, false));
    }
    virtual void prepareCentral() {}

    // An operator logs in at the central server from this workstation, and
    // the client synchronises this workstation's server, as after every
    // remote log-in.
    std::vector<std::u16string> centralLogIn(const std::u16string &user, const std::u16string &password) {
        EXPECT_EQ(logInAt(central_, user, password), "ACK") << narrow(user);
        gDataPath = fromWire(local_.dir);
        gPort = fromWire(std::to_string(local_.serverPort));
        gServerType = u"Client";
        gTemplatePassword = templatePasswordOf(local_);
        QuietUi ui;
        runLocalSync(ui);
        LogOutUser();
        return ui.boxes;
    }

    test::DemoSite central_, local_;
};

class SyncUsers : public ClientSite {
protected:
    void prepareCentral() override { ASSERT_TRUE(addOlderUserAfterSuper(central_.dir)); }
};

// SUPER changed his password at this workstation in local mode, and the
// administrator disabled CLERK and changed users after him centrally: one
// run brings every change, keeps SUPER's password here (a copy carries
// none, so no password rule can refuse it) and names the one user this
// workstation's server refuses, an older "_User", without stopping there.
TEST_F(SyncUsers, EachUserIsCopiedOnItsOwnAndNoneCarriesAPassword) {
    const std::u16string refusedBox = userSyncFailedMessage(u"_User", u"ERR(702) User ID reserved for the template users");
    // SUPER worked here once with the central server up.
    EXPECT_EQ(centralLogIn(u"SUPER", test::kDemoPassword), std::vector<std::u16string>{refusedBox});
    ASSERT_EQ(logInAt(local_, u"SUPER", test::kDemoPassword), "ACK");
    // The central server is down: SUPER changes his password here.
    TStringArray super = GetUser(u"SUPER");
    ASSERT_NE(super[0], kError);
    UserRecStruct own{u"SUPER", u"Local2026", super[2], super[3], super[4], super[5], super[6], super[12]};
    ASSERT_EQ(ChangeUser(own), u"ACK");

    // Centrally, after SUPER in the user list: CLERK disabled, FULLFACE's
    // rights and EXPIRED's level changed.
    ASSERT_EQ(logInAt(central_, u"ADMIN", test::kDemoPassword), "ACK");
    auto centralUser = [&](const std::u16string &id) {
        for (const TStringArray &row : GetUserList())
            if (row.size() > kColRights && row[kColId] == id) return row;
        return TStringArray{};
    };
    auto record = [](const TStringArray &r) {
        return UserRecStruct{r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[kColRights]};
    };
    ASSERT_EQ(DisableUser(record(centralUser(u"CLERK"))), u"ACK");
    UserRecStruct fullFace = record(centralUser(u"FULLFACE"));
    fullFace.MenuSet[0] = u'0';
    ASSERT_EQ(ChangeUser(fullFace), u"ACK");
    UserRecStruct expired = record(centralUser(u"EXPIRED"));
    expired.SecurityLvl = u"2";
    ASSERT_EQ(ChangeUser(expired), u"ACK");
    const std::vector<std::u16string> order = [&] {
        std::vector<std::u16string> ids;
        for (const TStringArray &row : GetUserList()) ids.push_back(row[kColId]);
        return ids;
    }();
    ASSERT_EQ(order, (std::vector<std::u16string>{u"@Admin", u"@Super", u"@User", u"ADMIN", u"SUPER", u"_User",
                                                  u"CLERK", u"FULLFACE", u"CUSTOM1", u"EXPIRED"}));

    // The next central log-in at this workstation, the administrator's.
    EXPECT_EQ(centralLogIn(u"ADMIN", test::kDemoPassword), std::vector<std::u16string>{refusedBox});

    // Every user but the refused one is here as the central server holds
    // it, apart from the password and its history, which no template
    // session reads on either server.
    const auto central = usersOf(central_), local = usersOf(local_);
    int compared = 0, differing = 0, passwords = 0;
    for (const auto &[id, row] : central) {
        for (const auto *r : {&row, local.count(id) ? &local.at(id) : nullptr})
            if (r) passwords += !(*r)[kColPassword].empty() + !(*r)[kColHistory].empty();
        if (id == u"_User") {
            EXPECT_EQ(local.count(id), 0u);
            continue;
        }
        ASSERT_EQ(local.count(id), 1u) << narrow(id);
        ++compared;
        const TStringArray &here = local.at(id);
        for (size_t c = kColId; c <= kColRights; ++c) {
            if (c == kColPassword || c == kColHistory || here[c] == row[c]) continue;
            ++differing;
            ADD_FAILURE() << narrow(id) << " column " << c << ": here " << narrow(here[c]) << ", central "
                          << narrow(row[c]);
        }
    }
    std::printf("users compared: %d, fields differing: %d, passwords or histories read by a template session: %d\n",
                compared, differing, passwords);
    EXPECT_EQ(compared, 9);
    EXPECT_EQ(passwords, 0);
    EXPECT_EQ(narrow(local.at(u"CLERK")[kColMemo]), "Inactive deleted");
    EXPECT_EQ(local.at(u"FULLFACE")[kColRights][0], u'0');
    EXPECT_EQ(local.at(u"EXPIRED")[kColLevel], u"2");

    EXPECT_EQ(logInAt(local_, u"CLERK", test::kDemoPassword), "ERR(703) Log in failed");
    EXPECT_EQ(logInAt(local_, u"SUPER", u"Local2026"), "ACK") << "a copy carries no password";
    // SUPER's next central log-in here brings his central password back,
    // though this server's history holds it: it is no password change.
    EXPECT_EQ(centralLogIn(u"SUPER", test::kDemoPassword), std::vector<std::u16string>{refusedBox});
    EXPECT_EQ(logInAt(local_, u"SUPER", test::kDemoPassword), "ACK");
    EXPECT_EQ(logInAt(local_, u"SUPER", u"Local2026"), "ERR(703) Log in failed");
}

// Local mode serves who worked at this workstation: CLERK, after a log-in
// at the central server from here; SUPER, who never logged in here, is
// told to log in once while the central server is up.
TEST_F(ClientSite, LocalModeKnowsThePasswordsOfCentralLogInsMadeHere) {
    EXPECT_EQ(logInAt(local_, u"CLERK", test::kDemoPassword), "ERR(703) Log in failed") << "not even copied yet";
    EXPECT_TRUE(centralLogIn(u"CLERK", test::kDemoPassword).empty());
    EXPECT_EQ(logInAt(local_, u"CLERK", test::kDemoPassword), "ACK");
    EXPECT_EQ(logInAt(local_, u"CLERK", u"Wrong2025"), "ERR(703) Log in failed");
    EXPECT_EQ(logInAt(local_, u"SUPER", test::kDemoPassword),
              "ERR(708) No password here yet: log in once while the central server is up");
    // A password changed centrally replaces the one kept here at CLERK's
    // next central log-in through this workstation.
    ASSERT_EQ(logInAt(central_, u"CLERK", test::kDemoPassword), "ACK");
    TStringArray clerk = GetUser(u"CLERK");
    ASSERT_EQ(ChangeUser(UserRecStruct{u"CLERK", u"Central26", clerk[2], clerk[3], clerk[4], clerk[5], clerk[6],
                                       clerk[12]}),
              u"ACK");
    EXPECT_EQ(logInAt(local_, u"CLERK", test::kDemoPassword), "ACK") << "until the next central log-in here";
    EXPECT_TRUE(centralLogIn(u"CLERK", u"Central26").empty());
    EXPECT_EQ(logInAt(local_, u"CLERK", u"Central26"), "ACK");
    EXPECT_EQ(logInAt(local_, u"CLERK", test::kDemoPassword), "ERR(703) Log in failed");
}

// The disablings of the local server's activity log ("023"), this month's
// and the last: [user, user ID disabled].
std::vector<std::pair<std::u16string, std::u16string>> disablingsAt(const test::DemoSite &site) {
    EXPECT_EQ(logInAt(site, u"ADMIN", test::kDemoPassword), "ACK");
    TStringArray2D months;
    const std::time_t now = std::time(nullptr);
    for (const std::time_t t : {now - 31 * 24 * 3600, now}) {
        char month[8];
        std::strftime(month, sizeof month, "%Y%m", std::localtime(&t));
        months.push_back({fromWire(month)});
    }
    std::vector<std::pair<std::u16string, std::u16string>> out;
    for (const TStringArray &row : ReadServerLogs(months))
        if (row.size() > 4 && row[3] == u"023") out.emplace_back(row[0], row[4]);
    LogOutUser();
    return out;
}

// Users that only this workstation has: LOCAL1, added by the administrator
// in local mode; LOCAL2, added and disabled so; TMPL1, an administrator
// made with the template password (copied as the synchronisation copies,
// and handed a password).  With the same password SUPER was given the
// administrator's level and a password of the holder's choosing.  The next
// central log-in, anyone's, disables LOCAL1 and TMPL1, logs each once, and
// puts SUPER's level back; it leaves LOCAL2, the template users and every
// user the central site has as they were, and SUPER's password until
// SUPER's own central log-in through this workstation.
TEST_F(ClientSite, UsersOnlyAWorkstationHasAreDisabledAtTheNextCentralLogIn) {
    EXPECT_TRUE(centralLogIn(u"ADMIN", test::kDemoPassword).empty());
    // Local mode: the administrator adds two users, and disables one.
    ASSERT_EQ(logInAt(local_, u"ADMIN", test::kDemoPassword), "ACK");
    const std::u16string rights(127, u'0');
    ASSERT_EQ(AddUser(UserRecStruct{u"LOCAL1", u"Local2025", u"Own", u"Lea", u"", u"", u"1", rights}), u"ACK");
    ASSERT_EQ(AddUser(UserRecStruct{u"LOCAL2", u"Local2025", u"Own", u"Leo", u"", u"", u"1", rights}), u"ACK");
    TStringArray local2 = GetUser(u"LOCAL2");
    ASSERT_EQ(DisableUser(UserRecStruct{u"LOCAL2", local2[1], local2[2], local2[3], local2[4], local2[5], local2[6],
                                        local2[12]}),
              u"ACK");
    LogOutUser();
    // The template password, as whoever reads "CVClient.ini" may use it.
    const TStringArray super = usersOf(central_).at(u"SUPER");
    ASSERT_TRUE(test::asTemplateAdmin(local_, [&] {
        ASSERT_EQ(CopyUser(UserCopyStruct{u"TMPL1", u"Made", u"Tom", u"", u"", u"3", u"20260101", u"20260101",
                                          u"User added", u"20260101", rights}),
                  u"ACK");
        ASSERT_EQ(CachePassword(u"TMPL1", u"Tmpl2025x"), u"ACK");
        ASSERT_EQ(CopyUser(UserCopyStruct{u"SUPER", super[3], super[4], super[5], super[6], u"3", super[8], super[9],
                                          super[10], super[11], rights}),
                  u"ACK");
        ASSERT_EQ(CachePassword(u"SUPER", u"Super2026"), u"ACK");
    }));
    ASSERT_EQ(logInAt(local_, u"TMPL1", u"Tmpl2025x"), "ACK");
    ASSERT_EQ(logInAt(local_, u"SUPER", u"Super2026"), "ACK");
    const auto before = usersOf(local_);
    ASSERT_EQ(before.at(u"SUPER")[kColLevel], u"3");
    const size_t disabledBefore = disablingsAt(local_).size();

    // CLERK logs in at the central server from this workstation.
    EXPECT_TRUE(centralLogIn(u"CLERK", test::kDemoPassword).empty());

    const auto central = usersOf(central_), after = usersOf(local_);
    for (const char16_t *id : {u"LOCAL1", u"TMPL1"}) {
        ASSERT_EQ(after.count(id), 1u) << narrow(id) << ": disabled, not deleted";
        EXPECT_EQ(narrow(after.at(id)[kColMemo]), "Inactive deleted") << narrow(id);
    }
    EXPECT_EQ(logInAt(local_, u"LOCAL1", u"Local2025"), "ERR(703) Log in failed");
    EXPECT_EQ(logInAt(local_, u"TMPL1", u"Tmpl2025x"), "ERR(703) Log in failed");
    EXPECT_EQ(after.at(u"LOCAL2"), before.at(u"LOCAL2")) << "already disabled";
    for (const char16_t *id : {u"@Admin", u"@Super", u"@User"}) EXPECT_EQ(after.at(id), before.at(id)) << narrow(id);
    for (const auto &[id, row] : central) {
        if (id[0] == u'@') continue;
        ASSERT_EQ(after.count(id), 1u) << narrow(id);
        EXPECT_EQ(TStringArray(after.at(id).begin() + kColId, after.at(id).end()),
                  TStringArray(row.begin() + kColId, row.end()))
            << narrow(id) << ": as the central site has it";
    }
    EXPECT_EQ(after.at(u"SUPER")[kColLevel], central.at(u"SUPER")[kColLevel]);
    const auto disabled = disablingsAt(local_);
    ASSERT_GE(disabled.size(), disabledBefore);
    EXPECT_EQ(std::vector(disabled.begin() + static_cast<long>(disabledBefore), disabled.end()),
              (std::vector<std::pair<std::u16string, std::u16string>>{{u"@Admin", u"LOCAL1"}, {u"@Admin", u"TMPL1"}}));

    // No password travels with a copy: the one set with the template
    // password stays until SUPER logs in centrally through this workstation.
    EXPECT_EQ(logInAt(local_, u"SUPER", u"Super2026"), "ACK");
    EXPECT_TRUE(centralLogIn(u"SUPER", test::kDemoPassword).empty());
    EXPECT_EQ(logInAt(local_, u"SUPER", u"Super2026"), "ERR(703) Log in failed");
    EXPECT_EQ(logInAt(local_, u"SUPER", test::kDemoPassword), "ACK");
    // Nobody is disabled, or logged as disabled, twice.
    EXPECT_EQ(disablingsAt(local_).size(), disabledBefore + 2);
}

// Hosts that hold every file read of the central server (32 addresses, 8
// reads each, as "@User", whose password every workstation can read) keep
// no workstation from its format files: the synchronisation's read closes
// the read idle longest, whose owner is told so at its next piece.  Here a
// read idle any time may go (FileReadReclaimSeconds=0), so that the test
// needs no waiting; the idle time that makes a read closable is the
// library's test.
class BusyCentralReads : public ClientSite {
protected:
    void prepareCentral() override {
        std::ofstream(resolvePath(central_.dir, "Config") + "/cvprintserver.conf", std::ios::app)
            << "FileReadReclaimSeconds=0\n";
    }
};

TEST_F(BusyCentralReads, AWorkstationReadsItsFormatFilesWhileOthersHoldEveryRead) {
    const std::string tmpl = narrow(templatePasswordOf(central_));
    struct Held {
        std::string peer, handle;
    };
    std::vector<Held> held;
    // Every log-in (a password's check takes the machine's time) before the
    // first read, so the reads are all begun within their life (a read
    // untouched for a minute ends) however slow the machine.
    for (int host = 2; host < 34; ++host) {
        const std::string peer = "127.0.0." + std::to_string(host);
        test::WireClient w;
        w.sourceAddress = peer;
        ASSERT_TRUE(w.connect(central_.serverPort)) << peer;
        ASSERT_EQ(w.request("@User", "LGI,\"@User\",\"" + tmpl + "\""), "ACK") << peer;
    }
    for (int host = 2; host < 34; ++host) {
        const std::string peer = "127.0.0." + std::to_string(host);
        test::WireClient w;
        w.sourceAddress = peer;
        ASSERT_TRUE(w.connect(central_.serverPort)) << peer;
        for (int n = 0; n < 8; ++n) {
            const std::vector<std::string> r =
                wire::splitDataReply(w.request("@User", "FRB,\"format\\WB1.fmt\""), false);
            ASSERT_EQ(r.size(), 2u) << peer;
            held.push_back({peer, r[0]});
        }
    }
    auto piece = [&](const Held &h) {
        test::WireClient w;
        w.sourceAddress = h.peer;
        return w.connect(central_.serverPort) ? w.request("@User", "FRD,\"" + h.handle + "\"") : "<no connection>";
    };
    ASSERT_EQ(piece(held[1]).rfind("ERR", 0), std::string::npos) << "the reads are held";

    // This workstation's copy of the wristband template is gone.
    for (const char *file : {"WB1.fmt", "WB1.dte"}) std::filesystem::remove(resolvePath(local_.dir, "Format") + "/" + file);
    EXPECT_TRUE(centralLogIn(u"CLERK", test::kDemoPassword).empty());
    auto lines = [](const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        while (!out.empty() && (out.back().empty() || out.back() == "\r")) out.pop_back();
        return out;
    };
    const std::vector<std::string> copied = lines(resolvePath(local_.dir, "Format") + "/WB1.fmt");
    EXPECT_FALSE(copied.empty());
    EXPECT_EQ(copied, lines(resolvePath(central_.dir, "Format") + "/WB1.fmt"));
    // The read begun first, idle longest, went; its owner is told at its
    // next piece, and the others read on.
    EXPECT_EQ(piece(held[0]), "ERR,\"229\",\"FR read closed to make room for another\"");
    EXPECT_EQ(piece(held.back()).rfind("ERR", 0), std::string::npos);
}

// One user's sessions from 40 hosts (CLERK, 8 reads each, a block of every
// one a second: none is ever idle long enough for the library to close it)
// want more reads than the central server has, and hold all it has.  A
// workstation still reads its format files, the operator's own read and the
// synchronisation's: each takes the place of a read of a host above its
// share, whose owner is told so at its next block.
TEST_F(ClientSite, OneUsersBusyReadsFromManyHostsLeaveAWorkstationItsFormatFiles) {
    std::vector<std::string> hosts;
    for (int i = 1; i <= 40; ++i) hosts.push_back("127.0.5." + std::to_string(i));
    test::ReadHolders holders({.port = central_.serverPort,
                               .addresses = hosts,
                               .user = "CLERK",
                               .password = narrow(test::kDemoPassword),
                               .file = "format\\WB1.fmt",
                               .each = 8});
    // Forty log-ins as one user at once wait for each other's checks, and
    // many are told to come back (the log-in slow-down): on a busy machine
    // that takes minutes.
    ASSERT_TRUE(test::waitUntil([&] { return holders.loggedIn == 40 && holders.held == 256; },
                                3 * test::kGenerousWait))
        << holders.loggedIn << " hosts logged in, " << holders.held << " reads held, " << holders.failures
        << " failures\n" << holders.failed();

    // The operator's own read, from this workstation.
    {
        test::WireClient w;
        ASSERT_TRUE(w.connect(central_.serverPort));
        ASSERT_EQ(w.request("CLERK", test::logInRequest("CLERK", narrow(test::kDemoPassword))), "ACK");
        const std::string begun = w.request("CLERK", "FRB,\"format\\UNIT1.FMT\"");
        const std::vector<std::string> r = wire::splitDataReply(begun, false);
        ASSERT_EQ(r.size(), 2u) << begun;
        EXPECT_EQ(w.request("CLERK", "FRD,\"" + r[0] + "\"").rfind("ERR", 0), std::string::npos);
        EXPECT_EQ(w.request("CLERK", "FRF,\"" + r[0] + "\""), "ACK");
    }
    // The synchronisation's: this workstation's wristband template is gone.
    for (const char *file : {"WB1.fmt", "WB1.dte"}) std::filesystem::remove(resolvePath(local_.dir, "Format") + "/" + file);
    EXPECT_TRUE(centralLogIn(u"CLERK", test::kDemoPassword).empty());
    auto bytes = [](const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    };
    const std::string copied = bytes(resolvePath(local_.dir, "Format") + "/WB1.fmt");
    EXPECT_FALSE(copied.empty());
    EXPECT_EQ(copied, bytes(resolvePath(central_.dir, "Format") + "/WB1.fmt"));
    // The hosts were told of the reads that made room, and read on.
    EXPECT_TRUE(test::waitUntil([&] { return holders.closed > 0; }));
    const long blocks = holders.blocks;
    EXPECT_TRUE(test::waitUntil([&] { return holders.blocks > blocks + 40; }));
    EXPECT_EQ(holders.failures, 0) << holders.failed();
}

// Every request of a template session that answers with user records, on
// every kind of print server, raw: no password or history field carries a
// value, and no verifier stands anywhere in a reply.  An administrator who
// is a person reads them (the check below would see them).
TEST(TemplateSessions, NoUserReplyCarriesAVerifier) {
    const std::regex verifier("\\$[A-Za-z0-9_-]{9}");
    struct Case {
        const char *serverType;
        const char16_t *user;  // "@Admin": with the site's template password
        bool readsPasswords;
    } cases[] = {
        {"Client", u"@Admin", false},      {"Server", u"@Admin", false},  {"Standalone", u"@Admin", false},
        {"Nonproduction", u"@Admin", false}, {"Standalone", u"@Super", false}, {"Standalone", u"ADMIN", true},
    };
    int replies = 0, verifiers = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.serverType) + " as " + narrow(c.user));
        test::DemoSite site;
        site.serverType = c.serverType;
        ASSERT_TRUE(site.start("tmpl", "", false));
        site.pointClient(c.user);
        if (c.user[0] == u'@') gUserPassword = templatePasswordOf(site);
        ASSERT_NE(LogInUser(gUserID, gUserPassword)[0], kError);
        RequestChannel channel;
        ASSERT_TRUE(channel.open());
        auto ask = [&](const std::u16string &request) {
            RequestChannel::Result r = channel.exchange(request, messagesFor(request.substr(0, 3)), false);
            EXPECT_TRUE(r.ok) << narrow(request);
            ++replies;
            const std::string text = narrow(r.reply);
            if (std::regex_search(text, verifier)) ++verifiers;
            if (!c.readsPasswords) {
                EXPECT_FALSE(std::regex_search(text, verifier)) << narrow(request) << ": " << text;
            }
            return text;
        };
        std::vector<std::string> ids;
        for (int n = 1;; ++n) {
            const std::string reply = ask(u"UFR,\"" + fromWire(std::to_string(n)) + u"\"");
            if (reply.rfind("ERR", 0) == 0) {
                EXPECT_EQ(reply, "ERR,\"137\",\"User record read failed\"");
                break;
            }
            const std::vector<std::string> f = wire::splitDataReply(reply, true);
            ASSERT_EQ(f.size(), 14u) << reply;
            ids.push_back(f[kColId]);
            EXPECT_EQ(f[kColPassword].empty(), !c.readsPasswords) << f[kColId];
            if (!c.readsPasswords) {
                EXPECT_EQ(f[kColHistory], "") << f[kColId];
            }
        }
        EXPECT_GE(ids.size(), 9u);
        // A single user's record: a template session is not given it.
        for (const std::string &id : ids) {
            const std::string reply = ask(u"UGT,\"" + fromWire(id) + u"\"");
            if (c.readsPasswords) {
                EXPECT_EQ(wire::splitDataReply(reply, true)[kColPassword - 1].size(), 10u) << reply;
            } else {
                EXPECT_EQ(reply, "ERR,\"704\",\"Not allowed\"") << id;
            }
        }
        channel.close();
        site.stop();
    }
    std::printf("user-record replies: %d, of which carrying a verifier: %d (all to the administrator ADMIN)\n",
                replies, verifiers);
}

}  // namespace
}  // namespace cv::client
