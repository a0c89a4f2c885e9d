// The synchronisation of this machine's print server: its text rules, and
// runs against scripted central and local servers (the exact requests).
#include "client/main/sync.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "client/link/requests.h"
#include "client/link/session.h"
#include "client/model/startup.h"
#include "common/prot_ini.h"
#include "protocol/wire.h"
#include "testsupport/scripted_server.h"
#include "testsupport/test_dirs.h"
#include "testsupport/wait.h"

namespace cv::client {
namespace {

using test::ScriptedServer;
using Reply = ScriptedServer::Reply;
namespace fs = std::filesystem;

std::string joined(const TStringArray &a) {
    std::string out;
    for (const auto &c : a) out += (out.empty() ? "" : ",") + toWire(c);
    return out;
}

TEST(SyncText, BaseNamesOfADirectoryListing) {
    struct Case {
        TStringArray files;
        std::string names;
    } cases[] = {
        {{u"Facility.DAT", u"Facility.IDX", u"Selvix.dat"}, "Facility,Selvix"},
        {{u"WB1.fmt", u"wb1.FMT", u"Wb1.bak"}, "WB1"},        // one name whatever the case
        {{u"A.dat", u"B.dat", u"a.idx"}, "A,B"},             // not only the neighbour: a set
        {{u"NODOT", u"x.tar.gz"}, "NODOT,x"},
        {{u".hidden"}, ""},                                   // an empty base name
        {{}, ""},
    };
    for (const auto &c : cases) EXPECT_EQ(joined(baseNames(c.files)), c.names) << joined(c.files);
}

TEST(SyncText, ColumnsAndFirstIndexKeysOfADefinition) {
    struct Case {
        std::u16string definition;
        std::string columns, keys;  // "-" when refused
    } cases[] = {
        {u"Facility:|Code,C,8,|Name,C,40;|CodeIdx: Code;|NameIdx:[DUPS] Name;", "Code,Name", "0"},
        {u"T:|A,C,2,|B,C,5,|C,C,1;|Two: B, A;", "A,B,C", "1,0"},
        {u"T:|A,C,2,|B,C,5;|Dup:[DUPS] B;|AIdx: A;", "A,B", "1"},  // only the first index counts
        {u"T:|A,C,5;", "-", "-"},                                  // no index
        {u"T:|A,C,2;|Idx: Z;", "-", "-"},                           // a key that is no column
        {u"T:|A,C,2,|B,C,3", "-", "-"},                             // no end of the columns
        {u"", "-", "-"},
    };
    for (const auto &c : cases) {
        auto layout = parseTableLayout(c.definition);
        std::string keys;
        if (layout)
            for (int k : layout->keyColumns) keys += (keys.empty() ? "" : ",") + std::to_string(k);
        EXPECT_EQ(layout ? joined(layout->columns) : "-", c.columns) << toWire(c.definition);
        EXPECT_EQ(layout ? keys : "-", c.keys) << toWire(c.definition);
    }
}

TEST(SyncText, OnlyReferenceTablesAreCopied) {
    struct Case {
        std::u16string table;
        bool copied;
    } cases[] = {
        {u"Facility", true},      {u"AltPCode", true},      {u"DS12TestText", true},
        {u"PCode", false},        {u"PCODE", false},         // the older product table
        {u"Verification", false}, {u"VERIFICATION", false},  // saved here in local mode
        {u"_SyncCopy", false},    {u"", false},              // a copy's side table; no name
    };
    for (const auto &c : cases) EXPECT_EQ(isCopiedTable(c.table), c.copied) << toWire(c.table);
}

TEST(SyncText, SettingsPresentInAReply) {
    const std::u16string reply = u"AutologousDonor=False\rMaxIdle=\rAltRhNeg=neg=x\rLine1x=7\rAltRhPos=a\r";
    struct Case {
        std::u16string key;
        std::optional<std::u16string> value;
    } cases[] = {
        {u"AutologousDonor", u"False"}, {u"MaxIdle", u""},   {u"AltRhNeg", u"neg=x"},
        {u"AltRhPos", u"a"},            {u"Line1", std::nullopt}, {u"PasswordLease", std::nullopt},
    };
    for (const auto &c : cases) EXPECT_EQ(presentSetting(reply, c.key), c.value) << toWire(c.key);
}

class SyncFiles : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_ / "Config");
        fs::create_directories(dir_ / "Format");
    }
    static std::string read(const fs::path &p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    const cv::testing::TempDir temp_;  // its own: made by mkdtemp
    const fs::path dir_ = temp_.path();
};

TEST_F(SyncFiles, FormatFilesStayBelowTheFormatFolder) {
    const std::string folder = (dir_ / "Format").string();
    for (std::u16string bad : {u"../Config/x", u"..", u"a/b", u"a\\b", u"", u"x\ty"})
        EXPECT_FALSE(writeFormatFile(folder, bad, "^XA\r\n")) << toWire(bad);
    EXPECT_FALSE(fs::exists(dir_ / "Config" / "x.fmt"));
    EXPECT_TRUE(writeFormatFile(folder, u"WB1", "^XA\r\ncaf\xe9\r\n^XZ"));
    EXPECT_EQ(read(dir_ / "Format" / "WB1.fmt"), "^XA\r\ncaf\xe9\r\n^XZ");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "Format"), fs::directory_iterator()), 1);
}

TEST_F(SyncFiles, SettingsAreWrittenUnderTheirLocalKeys) {
    const std::string ini = (dir_ / "Config" / "CVPrintServer.ini").string();
    {
        TProtIniFile f(ini);
        f.WriteString("CVPrtSrvr", "MaxIdle", "30");
        f.WriteString("CVPrtSrvr", "ReversePrint", "True");
        f.WriteString("CVPrtSrvr", "CheckAimSpot", "False");
        f.WriteString("CVPrtSrvr", "Port", "5500");
        ASSERT_TRUE(f.UpdateFile());
    }
    ASSERT_TRUE(writeSyncedSettings(ini, u"AutologousDonor=False\rNotRxOnlyPrint=True\rFDAComplianceAuthority=False\r"
                                         u"AltPIIRSeeCircularLine3=Call lab\rReversePrint=False\rCheckAimSpot=True\r"
                                         u"Port=9999\r"));
    TProtIniFile f(ini);
    struct Case {
        std::string key, value;
    } cases[] = {
        {"NotRxPrint", "True"}, {"FDACompliance", "False"}, {"Line3", "Call lab"}, {"AutologousDonor", "False"},
        {"MaxIdle", "30"},  // missing centrally: the local value stays
        {"ReversePrint", "True"}, {"CheckAimSpot", "False"}, {"Port", "5500"},  // never copied
        {"NotRxOnlyPrint", "-"}, {"AltPIIRSeeCircularLine3", "-"},             // reply names are not written
    };
    for (const auto &c : cases) EXPECT_EQ(f.ReadString("CVPrtSrvr", c.key, "-"), c.value) << c.key;
}

// ---- runs against two scripted servers ---------------------------------------

const std::string kPss =
    "AutologousDonor=False\rNotRegNmbrPrint=False\rNotLicNmbrPrint=False\rNotRxOnlyPrint=False\r"
    "FDAComplianceAuthority=False\rUSDateTimeFormat=False\rCheckExpDate=False\rReversePrint=False\r"
    "CheckAimSpot=False\rAltRhEnabled=False\rAltPIIRSeeCircularEnabled=False\rPasswordLease=\rMaxIdle=15";
const std::string kEnd = "ERR,\"211\",\"ISAM - Read past end of file\"";

struct RecordingUi : SyncUi {
    std::vector<std::u16string> steps, boxes;
    void status(const std::u16string &t) override { steps.push_back(t); }
    void errorBox(const std::u16string &t) override { boxes.push_back(t); }
};

// A print server by request: replies[text] or replies[verb] answers; a verb
// not named answers "ACK".
struct FakeServer {
    ScriptedServer server;
    std::map<std::string, std::string> replies;
    FakeServer() {
        server.pauseMs = 0;
        server.setHandler([this](const ScriptedServer::Request &q) {
            return Reply{answer(q.text)};
        });
    }
    // The reply for the whole request text, else for its verb, else "ACK".
    std::string answer(const std::string &text) {
        auto r = replies.find(text);
        if (r == replies.end()) r = replies.find(text.substr(0, 3));
        return r == replies.end() ? "ACK" : r->second;
    }
    std::vector<std::string> verbs() {
        std::vector<std::string> out;
        for (const auto &t : server.texts()) out.push_back(t.substr(0, 3));
        return out;
    }
    bool sent(const std::string &verb) {
        auto v = verbs();
        return std::find(v.begin(), v.end(), verb) != v.end();
    }
    // Requests of verb received from the from-th one.
    size_t count(const std::string &verb, size_t from) {
        const std::vector<std::string> texts = server.texts();
        return static_cast<size_t>(std::count_if(texts.begin() + static_cast<std::ptrdiff_t>(std::min(from, texts.size())),
                                                 texts.end(),
                                                 [&](const std::string &t) { return t.rfind(verb, 0) == 0; }));
    }
};

class SyncScripted : public SyncFiles {
protected:
    void SetUp() override {
        SyncFiles::SetUp();
        gReplyTimeoutMs = cv::test::kGenerousWaitMs;  // the servers here answer
        central_.server.useFromClient(u"CLERK", u"Demo2025");
        gPort = fromWire(std::to_string(local_.server.port()));
        gDataPath = fromWire(dir_.string());
        gTemplatePassword = u"Tmpl5678xy";
        for (FakeServer *s : {&central_, &local_}) {
            s->replies = {{"DIR", "\"Facility.DAT|Facility.IDX|PCode.DAT\""},
                          {"GDT", "20240101120000000"},
                          {"PSS", kPss},
                          // "@Admin" alone: every server keeps its template users.
                          {"UFR,\"1\"", wire::dataReply({"1", "@Admin", "", "Defaults", "Admin", "", "", "3",
                                                           "20240101", "20240101", "User added", "20240101", "",
                                                           std::string(127, '0')},
                                                          true)},
                          {"UFR", "ERR,\"137\",\"User record read failed\""},
                          // The user files alike (SyncScriptedUsers: not).
                          {"GDT,\"Config\",\"paswrd\"", "20240101120000000"},
                          {"TDF", "\"Facility:|Code,C,8,|Name,C,40;|CodeIdx: Code;\""},
                          {"RGE", kEnd},
                          {"DIR,\"format\",\"\"", "\"\""}};  // no format files
        }
        ini_ = (dir_ / "Config" / "CVPrintServer.ini").string();
        TProtIniFile f(ini_);
        f.WriteString("CVPrtSrvr", "MaxIdle", "30");
        ASSERT_TRUE(f.UpdateFile());
    }
    void TearDown() override {
        gReplyTimeoutMs = 20000;
        SyncFiles::TearDown();
    }
    void expectSessionRestored() {
        EXPECT_EQ(toWire(gUserID), "CLERK");
        EXPECT_EQ(toWire(gUserPassword), "Demo2025");
        EXPECT_EQ(gRemotePort, fromWire(std::to_string(central_.server.port())));
        auto reqs = central_.server.requests();
        ASSERT_FALSE(reqs.empty());
        EXPECT_EQ(reqs.back().text, "LGO,\"@Admin\"");
        EXPECT_EQ(reqs.back().user, "@Admin");
        EXPECT_FALSE(local_.sent("LGO"));
    }
    FakeServer central_, local_;
    std::string ini_;
};

TEST_F(SyncScripted, EqualStampsCopyNothing) {
    RecordingUi ui;
    runLocalSync(ui);
    EXPECT_TRUE(ui.boxes.empty());
    for (const char *verb : {"RGE", "RDE", "RAD", "SPD", "UCH", "UAD", "SDT", "TDF", "TCR"}) {
        EXPECT_FALSE(central_.sent(verb)) << verb;
        EXPECT_FALSE(local_.sent(verb)) << verb;
    }
    // Both log-ins act as the template administrator with the site's password.
    auto texts = local_.server.texts();
    EXPECT_EQ(texts.front(), "LGI,\"@Admin\",\"Tmpl5678xy\"");
    EXPECT_EQ(central_.server.texts().front(), "LGI,\"@Admin\",\"Tmpl5678xy\"");
    EXPECT_EQ(ui.steps.front(), u"Checking the Data directory for updates.");
    expectSessionRestored();
}

TEST_F(SyncScripted, ImplausibleCentralSettingsLeaveTheIniUntouched) {
    central_.replies["PSS"] = "AutologousDonor=Yes\rMaxIdle=99";
    const std::string before = read(ini_);
    RecordingUi ui;
    runLocalSync(ui);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0], kSettingsSyncFailed);
    EXPECT_EQ(toWire(ui.boxes[0]),
              "An error occured in the syncing process for the print server settings. Please rerun the client to "
              "complete the syncing process. If the problem persists please contact a network administrator.");
    EXPECT_EQ(read(ini_), before);
    expectSessionRestored();
}

TEST_F(SyncScripted, AFailedCentralReadLeavesTheLocalTableAndStamp) {
    central_.replies["GDT"] = "20250101120000000";
    central_.replies["RGE"] = "ERR,\"228\",\"File open failed\"";
    RecordingUi ui;
    runLocalSync(ui);
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_EQ(toWire(ui.boxes[0]),
              "An error occured in the syncing process for the Facility table. Please rerun the client to complete "
              "the syncing processes If the problem persists please contact a network administrator.");
    for (const char *verb : {"RGE", "RDE", "RAD", "SDT", "TCR"}) EXPECT_FALSE(local_.sent(verb)) << verb;
    // "PCode" is never read, only its stamp asked.
    for (const auto &t : central_.server.texts()) {
        if (t.rfind("GDT", 0) != 0) {
            EXPECT_EQ(t.find("PCode"), std::string::npos) << t;
        }
    }
    expectSessionRestored();
}

TEST_F(SyncScripted, AFailedLocalWriteSetsNoStampAndRestoresTheSession) {
    central_.replies["GDT"] = "20250101120000000";
    central_.replies["RGE"] = wire::recordReply("2", "names", {"W0001", "Demo"});
    central_.replies["RNX"] = kEnd;
    local_.replies["RAD"] = "ERR,\"702\",\"Bad field value\"";
    RecordingUi ui;
    runLocalSync(ui);
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_NE(ui.boxes[0].find(u"for the Facility table"), std::u16string::npos);
    EXPECT_TRUE(local_.sent("RAD"));
    EXPECT_FALSE(local_.sent("SDT"));
    // The whole table is read from "", so rows keyed below "0" come too.
    auto texts = central_.server.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "RGE,\"Facility\",\"Code\",\"\""), texts.end());
    expectSessionRestored();
}

// Every changed reference table is read whole, written into the local
// side table and put in place in one step; the work table is not touched.
TEST_F(SyncScripted, ChangedTablesReplaceTheLocalOnesWholeAndLeaveTheWorkTable) {
    central_.replies["DIR"] = "\"Facility.tbl|Verification.tbl|_SyncCopy.tbl\"";
    central_.replies["GDT"] = "20250101120000000";
    central_.replies["RGE"] = wire::recordReply("2", "names", {"W0001", "Demo"});
    central_.replies["RNX"] = kEnd;
    local_.replies["TDF"] = "\"Facility:|Code,C,8,|Name,C,40,|Extra,C,2;|CodeIdx: Code;\"";
    RecordingUi ui;
    runLocalSync(ui);
    EXPECT_TRUE(ui.boxes.empty());
    std::vector<std::string> writes;
    for (const auto &t : local_.server.texts())
        if (t.rfind("GDT", 0) != 0 && t.rfind("DIR", 0) != 0 && t.rfind("LGI", 0) != 0 && t.rfind("PSS", 0) != 0 &&
            t.rfind("UFR", 0) != 0)
            writes.push_back(t);
    // The local table keeps its own definition.
    EXPECT_EQ(writes, (std::vector<std::string>{
                          "TDF,\"Facility\"", "TRM,\"_SyncCopy\"",
                          "TCR,\"_SyncCopy\",\"_SyncCopy:|Code,C,8,|Name,C,40,|Extra,C,2;|CodeIdx: Code;\"",
                          "RAD,\"_SyncCopy\",\"Code|Name\",\"W0001|Demo\"", "TRP,\"Facility\",\"1\"",
                          "SDT,\"data\",\"Facility\",\"20250101120000000\"", "UPC,\"CLERK\",\"Demo2025\""}));
    for (const auto &t : central_.server.texts())
        if (t.rfind("GDT", 0) != 0) {
            EXPECT_EQ(t.find("Verification"), std::string::npos) << t;
            EXPECT_EQ(t.find("_SyncCopy"), std::string::npos) << t;
        }
    expectSessionRestored();
}

// A refused replacement leaves the stamp, so the next run copies again.
TEST_F(SyncScripted, ARefusedReplacementSetsNoStamp) {
    central_.replies["GDT"] = "20250101120000000";
    local_.replies["TRP"] = "ERR,\"217\",\"Table copy incomplete\"";
    RecordingUi ui;
    runLocalSync(ui);
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_NE(ui.boxes[0].find(u"for the Facility table"), std::u16string::npos);
    EXPECT_TRUE(local_.sent("TRP"));
    for (const auto &t : local_.server.texts()) EXPECT_NE(t.rfind("SDT,\"data\"", 0), 0u) << t;
    expectSessionRestored();
}

// A definition as long as the one the library cuts at (too long for one
// reply, too) is refused: a table missing here is not recreated from a
// truncated definition.
TEST_F(SyncScripted, ACutCentralDefinitionIsNeverRecreated) {
    std::string definition = "Facility:|Code,C,8,";
    while (definition.size() < kDefinitionLimit) definition += "|Col" + std::to_string(definition.size()) + ",C,8,";
    definition += "|Name,C,40;|CodeIdx: Code;";
    central_.replies["GDT"] = "20250101120000000";
    central_.replies["TDF"] = "\"" + definition + "\"";
    local_.replies["DIR"] = "\"\"";  // Facility is missing here
    RecordingUi ui;
    runLocalSync(ui);
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_NE(ui.boxes[0].find(u"for the Facility table"), std::u16string::npos);
    for (const char *verb : {"TCR", "RAD", "SDT"}) EXPECT_FALSE(local_.sent(verb)) << verb;
    expectSessionRestored();
}

TEST_F(SyncScripted, ADownLocalServerGivesOneBox) {
    {
        ScriptedServer gone;
        gPort = fromWire(std::to_string(gone.port()));
    }
    gConnectTimeoutMs = 2000;
    RecordingUi ui;
    runLocalSync(ui);
    gConnectTimeoutMs = 10000;
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0], kLocalServerDown);
    EXPECT_EQ(central_.verbs(), std::vector<std::string>{"LGO"});  // only the guard's
    expectSessionRestored();
}

// The user lists of both servers ("UFR" 1, 2, ...): each user a record of
// 13 fields after its number, "@Admin" first, as every server keeps its
// template users.
class SyncScriptedUsers : public SyncScripted {
protected:
    void SetUp() override {
        SyncScripted::SetUp();
        central_.replies["GDT"] = "20250101120000000";
        for (FakeServer *s : {&central_, &local_}) {
            s->replies["DIR"] = "\"\"";  // no tables
            s->replies.erase("GDT,\"Config\",\"paswrd\"");
        }
        serveUsers(central_, &centralUsers_);
        serveUsers(local_, &localUsers_);
    }
    using Record = std::vector<std::string>;
    static Record user(const std::string &id, const std::string &last, const std::string &memo = "",
                       const std::string &password = "", const std::string &history = "") {
        return {id, password, last, "Carl", "", "U-1", "1", "20240101", "20240202", memo, "20240101", history,
                std::string(127, '1')};
    }
    // Users by "UFR"; the stamps "SDT" sets are what "GDT" answers after, as
    // on a print server.  A reply set in breakAt answers that record number
    // in its place (a list that ends early).
    void serveUsers(FakeServer &s, std::vector<Record> *users) {
        s.server.setHandler([this, &s, users](const ScriptedServer::Request &q) {
            wire::RequestText t;
            if (wire::parseRequestText(q.text, &t) && (t.verb == "SDT" || t.verb == "GDT") && t.fields.size() >= 2) {
                const std::string key = toWire(upperCase(fromWire(t.fields[0] + "/" + t.fields[1])));
                auto &stamps = stamps_[&s];
                if (t.verb == "SDT" && t.fields.size() == 3) stamps[key] = t.fields[2];
                if (t.verb == "GDT" && stamps.count(key)) return Reply{stamps[key]};
            }
            if (q.text.rfind("UFR,\"", 0) != 0) return Reply{s.answer(q.text)};
            const size_t n = std::stoul(q.text.substr(5, q.text.size() - 6));
            if (auto b = breakAt_.find(&s); b != breakAt_.end() && b->second.first == n) return b->second.second;
            if (n < 1 || n > users->size() + 1) return Reply{"ERR,\"137\",\"User record read failed\""};
            Record r = n == 1 ? user("@Admin", "Defaults") : (*users)[n - 2];
            r.insert(r.begin(), std::to_string(n));
            return Reply{wire::dataReply(r, true)};
        });
    }
    // The local server's user writes and stamps, from its from-th request.
    std::vector<std::string> userWrites(size_t from = 0) {
        std::vector<std::string> out;
        const std::vector<std::string> texts = local_.server.texts();
        for (size_t i = from; i < texts.size(); ++i)
            for (const char *verb : {"USY", "UPC", "UAD", "UCH", "UDE", "URE", "SDT"})
                if (texts[i].rfind(verb, 0) == 0) out.push_back(texts[i]);
        return out;
    }
    static std::string copied(const std::string &id, const std::string &last, const std::string &memo = "") {
        return "USY,\"" + id + "\",\"" + last + "\",\"Carl\",\"\",\"U-1\",\"1\",\"20240101\",\"20240202\",\"" + memo +
               "\",\"20240101\",\"" + std::string(127, '1') + "\"";
    }
    std::vector<Record> centralUsers_, localUsers_;
    std::map<FakeServer *, std::map<std::string, std::string>> stamps_;
    std::map<FakeServer *, std::pair<size_t, Reply>> breakAt_;
};

// A changed user is copied with every field but the password; a disabled
// one carries its memo; the passwords and histories that an older central
// server might still send are neither compared nor copied.  A user only
// this machine has is disabled.  The operator's password goes to this
// machine's server alone, after the users.
TEST_F(SyncScriptedUsers, ChangedUsersAreCopiedWithoutPasswordsThenStamped) {
    centralUsers_ = {user("ANNA", "Same", "", "$centralpw", "$old1"), user("CLERK", "Newname", "DEACTIVATED"),
                     user("NEW1", "Added")};
    localUsers_ = {user("ANNA", "Same"), user("CLERK", "Oldname"), user("LOCAL1", "Own")};
    RecordingUi ui;
    runLocalSync(ui);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(userWrites(), (std::vector<std::string>{copied("CLERK", "Newname", "DEACTIVATED"),
                                                      copied("NEW1", "Added"), "UDE,\"LOCAL1\"",
                                                      "UPC,\"CLERK\",\"Demo2025\""}));
    for (const auto &t : central_.server.texts()) EXPECT_NE(t.rfind("UPC", 0), 0u) << t;
    expectSessionRestored();
}

// Each user is copied on its own: a refused one is named with the reason,
// the users after it are copied all the same, and the stamp stays, so the
// next run compares the users again.
TEST_F(SyncScriptedUsers, ARefusedUserIsNamedAndTheNextOneFollows) {
    centralUsers_ = {user("ANNA", "One"), user("_User", "Older"), user("CLERK", "Three", "Inactive deleted")};
    local_.replies[copied("_User", "Older")] = "ERR,\"702\",\"User ID reserved for the template users\"";
    RecordingUi ui;
    runLocalSync(ui);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(toWire(ui.boxes[0]),
              "An error occured in the syncing process for the user _User: ERR(702) User ID reserved for the template "
              "users. The other users were synchronized. Please rerun the client to complete the syncing process. If "
              "the problem persists please contact a network administrator.");
    EXPECT_EQ(userWrites(), (std::vector<std::string>{copied("ANNA", "One"), copied("_User", "Older"),
                                                      copied("CLERK", "Three", "Inactive deleted"),
                                                      "UPC,\"CLERK\",\"Demo2025\""}));
    expectSessionRestored();
}

// Users here as they are centrally, but for the passwords and histories
// that no template session reads and no copy carries, send nothing; the
// users' stamp is levelled all the same, so that the next run reads neither
// user list.  The operator's password is handed over on every run.
TEST_F(SyncScriptedUsers, UsersAlikeButForPasswordsLevelTheStamp) {
    struct Case {
        const char *what;
        std::vector<Record> central, local;
    } cases[] = {
        {"equal users", {user("ANNA", "One"), user("CLERK", "Two")}, {user("ANNA", "One"), user("CLERK", "Two")}},
        // An older central server still sends them.
        {"passwords changed centrally",
         {user("ANNA", "One", "", "$centralpw", "$old1xxxxx"), user("CLERK", "Two", "", "$clerk2pwd")},
         {user("ANNA", "One"), user("CLERK", "Two")}},
    };
    const std::string operatorPassword = "UPC,\"CLERK\",\"Demo2025\"";
    for (const Case &c : cases) {
        stamps_.clear();
        centralUsers_ = c.central;
        localUsers_ = c.local;
        RecordingUi ui;
        size_t local = local_.server.texts().size();
        runLocalSync(ui);
        EXPECT_TRUE(ui.boxes.empty()) << c.what;
        EXPECT_EQ(userWrites(local), (std::vector<std::string>{"SDT,\"config\",\"paswrd\",\"20250101120000000\"",
                                                               operatorPassword}))
            << c.what;
        local = local_.server.texts().size();
        const size_t central = central_.server.texts().size();
        runLocalSync(ui);
        EXPECT_TRUE(ui.boxes.empty()) << c.what;
        EXPECT_EQ(userWrites(local), std::vector<std::string>{operatorPassword}) << c.what;
        const size_t reads = local_.count("UFR", local) + central_.count("UFR", central);
        EXPECT_EQ(reads, 0u) << c.what;
        expectSessionRestored();
    }
}

// A user of this machine that the central list lacks is disabled, once:
// one already disabled (by either memo the library reads as inactive) is
// left alone, a template user is each server's own, and IDs are compared
// exactly ("anna" is not "ANNA").  Each disabling is named in a status
// line.  The next run reads both lists again, disables no one, and levels
// the stamps, so the run after it reads no list.
TEST_F(SyncScriptedUsers, LocalUsersTheCentralSiteLacksAreDisabledOnce) {
    centralUsers_ = {user("ANNA", "Same"), user("CLERK", "Two")};
    localUsers_ = {user("ANNA", "Same"),  user("LOCAL1", "Own"),  user("LOCAL2", "Gone", "Inactive deleted"),
                   user("@Super", "Defaults"), user("CLERK", "Two"), user("LOCAL3", "Gone", "DEACTIVATED"),
                   user("LOCAL4", "Gone", "DELETED by admin"), user("anna", "Other")};
    RecordingUi ui;
    runLocalSync(ui);
    EXPECT_TRUE(ui.boxes.empty());
    const std::string operatorPassword = "UPC,\"CLERK\",\"Demo2025\"";
    EXPECT_EQ(userWrites(), (std::vector<std::string>{"UDE,\"LOCAL1\"", "UDE,\"anna\"", operatorPassword}));
    auto named = [](const RecordingUi &run) {
        std::vector<std::u16string> out;
        for (const auto &step : run.steps)
            if (step.rfind(u"Disabled", 0) == 0) out.push_back(step);
        return out;
    };
    EXPECT_EQ(named(ui), (std::vector<std::u16string>{u"Disabled the user LOCAL1: not on the central server.",
                                                    u"Disabled the user anna: not on the central server."}));
    // This machine's server as it now is.
    for (auto &u : localUsers_)
        if (u[0] == "LOCAL1" || u[0] == "anna") u[9] = "Inactive deleted";
    size_t local = local_.server.texts().size();
    RecordingUi again;
    runLocalSync(again);
    EXPECT_TRUE(again.boxes.empty());
    EXPECT_GT(local_.count("UFR", local), 0u);
    EXPECT_EQ(userWrites(local), (std::vector<std::string>{"SDT,\"config\",\"paswrd\",\"20250101120000000\"",
                                                           operatorPassword}));
    local = local_.server.texts().size();
    runLocalSync(again);
    EXPECT_EQ(userWrites(local), std::vector<std::string>{operatorPassword});
    EXPECT_EQ(local_.count("UFR", local), 0u);
    EXPECT_TRUE(named(again).empty());
    expectSessionRestored();
}

// A user list not read whole changes no user here: neither the copy of a
// central user nor the disabling of one of this machine's, nor the stamp.
TEST_F(SyncScriptedUsers, AListNotReadWholeChangesNothing) {
    struct Case {
        const char *what;
        bool central;  // which server's list ends early
        size_t at;     // at this record number, replied to so
        Reply reply;
    } cases[] = {
        {"central: an error reply between two users", true, 3, Reply{"ERR,\"706\",\"Server busy\""}},
        {"central: the connection closed between two users", true, 3, Reply{.text = "", .close = true}},
        {"central: the list ended before its first user", true, 1, Reply{"ERR,\"137\",\"User record read failed\""}},
        {"local: the connection closed between two users", false, 2, Reply{.text = "", .close = true}},
    };
    for (const Case &c : cases) {
        stamps_.clear();
        centralUsers_ = {user("ANNA", "Same"), user("CLERK", "Two"), user("NEW1", "Added")};
        localUsers_ = {user("ANNA", "Same"), user("CLERK", "Two"), user("LOCAL1", "Own")};
        breakAt_.clear();
        breakAt_[c.central ? &central_ : &local_] = {c.at, c.reply};
        const size_t local = local_.server.texts().size();
        RecordingUi ui;
        runLocalSync(ui);
        EXPECT_EQ(ui.boxes, std::vector<std::u16string>{std::u16string(kUsersSyncFailed)}) << c.what;
        EXPECT_EQ(userWrites(local), std::vector<std::string>{"UPC,\"CLERK\",\"Demo2025\""}) << c.what;
        expectSessionRestored();
    }
}

// Only the end after the last central user lets the run disable the users
// of this machine that the central list lacks.  A record the central server
// could not read (218), at the first user, in the middle or at the last,
// stops the user step with a status line naming it, and no user changes
// here; so does a central list that ends (137) before the operator who has
// just logged in there, as a server answering 137 for a failed read ends it.
TEST_F(SyncScriptedUsers, OnlyAListEndedAfterItsLastUserDisablesAnyone) {
    const Reply unreadable{"ERR,\"218\",\"User file could not be read\""};
    const Reply ended{"ERR,\"137\",\"User record read failed\""};
    const std::string operatorPassword = "UPC,\"CLERK\",\"Demo2025\"";
    const std::u16string told = usersNotReadMessage(u"central", u"ERR(218) User file could not be read");
    struct Case {
        const char *what;
        size_t at;  // the central record number answered so (1 is "@Admin")
        Reply reply;
        std::vector<std::string> writes;
        std::u16string status;  // "": no such line
    } cases[] = {
        {"the end after the last user", 5, ended, {"UDE,\"LOCAL1\"", operatorPassword}, u""},
        {"a failed read at the first record", 1, unreadable, {operatorPassword}, told},
        {"a failed read in the middle", 3, unreadable, {operatorPassword}, told},
        {"a failed read at the last user", 4, unreadable, {operatorPassword}, told},
        {"137 before the operator", 3, ended, {operatorPassword},
         usersNotReadMessage(u"central", u"it ends before CLERK, who has just logged in")},
    };
    for (const Case &c : cases) {
        stamps_.clear();
        centralUsers_ = {user("ANNA", "Same"), user("CLERK", "Two"), user("NURSE", "Three")};
        localUsers_ = {user("ANNA", "Same"), user("CLERK", "Two"), user("NURSE", "Three"), user("LOCAL1", "Own")};
        breakAt_.clear();
        breakAt_[&central_] = {c.at, c.reply};
        const size_t local = local_.server.texts().size();
        RecordingUi ui;
        runLocalSync(ui);
        EXPECT_EQ(userWrites(local), c.writes) << c.what;
        std::vector<std::u16string> stops;
        for (const auto &step : ui.steps)
            if (step.rfind(u"Users not synchronized", 0) == 0) stops.push_back(step);
        EXPECT_EQ(stops, c.status.empty() ? std::vector<std::u16string>{} : std::vector<std::u16string>{c.status})
            << c.what;
        EXPECT_EQ(ui.boxes, c.status.empty() ? std::vector<std::u16string>{}
                                             : std::vector<std::u16string>{std::u16string(kUsersSyncFailed)})
            << c.what;
        expectSessionRestored();
    }
}

// A disabling the local server refuses is named, the others go on, and the
// stamp stays, so that the next run tries again.
TEST_F(SyncScriptedUsers, ARefusedDisablingIsNamedAndSetsNoStamp) {
    centralUsers_ = {user("CLERK", "Two")};
    localUsers_ = {user("LOCAL1", "Own"), user("CLERK", "Two"), user("LOCAL2", "Own")};
    local_.replies["UDE,\"LOCAL1\""] = "ERR,\"141\",\"User deactivate failed\"";
    RecordingUi ui;
    runLocalSync(ui);
    EXPECT_EQ(ui.boxes, std::vector<std::u16string>{userSyncFailedMessage(u"LOCAL1", u"ERR(141) User deactivate failed")});
    EXPECT_EQ(userWrites(), (std::vector<std::string>{"UDE,\"LOCAL1\"", "UDE,\"LOCAL2\"", "UPC,\"CLERK\",\"Demo2025\""}));
    expectSessionRestored();
}

}  // namespace
}  // namespace cv::client
