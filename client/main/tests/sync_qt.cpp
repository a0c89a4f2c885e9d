// The synchronisation window against two real print servers on loopback,
// headless: a central one with newer data and this machine's own.
#include <QtTest/QtTest>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "client/link/dialogs/ui_services.h"
#include "client/link/layout/layout_check.h"
#include "client/link/list_requests.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "client/model/startup.h"
#include "client/main/sync.h"
#include "client/main/uSync.h"
#include "common/prot_ini.h"
#include "platform/paths.h"
#include "testsupport/demo_site.h"

using namespace cv::client;
using cv::TProtIniFile;

namespace {

std::string readText(const std::string &path) {
    std::string text;
    return cv::readFile(path, &text) ? text : std::string("(unreadable)");
}

std::string confValue(const std::string &dir, const std::string &key) {
    std::istringstream in(readText(dir + "/Config/cvprintserver.conf"));
    std::string line, value;
    while (std::getline(in, line))
        if (line.rfind(key + "=", 0) == 0) value = line.substr(key.size() + 1);
    return value;
}

std::u16string u16(const std::string &s) { return fromWire(s); }

const TStringArray *findUser(const TStringArray2D &users, std::u16string_view id) {
    for (const auto &row : users)
        if (row.size() > 13 && row[1] == id) return &row;
    return nullptr;
}

UserRecStruct recordOf(const TStringArray &row) {
    return UserRecStruct{row[1], row[2], row[3], row[4], row[5], row[6], row[7], row[13]};
}

const TStringArray kSyncTColumns{u"Code", u"Txt"};

TStringArray2D allRows(std::u16string_view table, const TStringArray &columns, int key) {
    return GetTableRows(table, {columns[static_cast<size_t>(key)]}, {u""}, {key});
}

TStringArray2D facilityRows() {
    auto layout = parseTableLayout(GetTableDefinition(u"Facility"));
    return layout ? allRows(u"Facility", layout->columns, layout->keyColumns[0]) : TStringArray2D{};
}

const TStringArray kVerificationColumns{u"Index", u"UnitNumber"};

// Saves verification rows [Index, unit number] on the server the session
// names, into the work table every print server makes at its start.
bool saveVerifications(const TStringArray2D &rows) {
    return AddTableRows(u"Verification", kVerificationColumns, rows)[0] != kError;
}

TStringArray2D verificationRows() {
    TStringArray2D out;
    for (const auto &row : allRows(u"Verification", kVerificationColumns, 0)) out.push_back({row[0], row[1]});
    return out;
}

// The local server's logged writes of this month and the last, by
// activity code: "015" UAD, "017" RAD, "023" UDE, "027" RDE, "032" UCH, the
// synchronisation's copies of users and the passwords it hands over, "038"
// TCR, "042" SPD: the text of
// each entry, oldest first.
std::map<std::u16string, TStringArray> loggedWrites() {
    TStringArray2D months;
    const QDate today = QDate::currentDate();
    for (const QDate &d : {today.addMonths(-1), today})
        months.push_back({d.toString(QStringLiteral("yyyyMM")).toStdU16String()});
    std::map<std::u16string, TStringArray> byCode;
    for (const auto &row : ReadServerLogs(months))
        if (row.size() > 4 && row[3] != u"001" && row[3] != u"003") byCode[row[3]].push_back(row[4]);
    return byCode;
}

}  // namespace

const TStringArray2D kLocalVerifications{{u"1", u"W1234LOCAL001"}, {u"2", u"W1234LOCAL002"}};

class SyncTest : public QObject {
    Q_OBJECT

private:
    cv::test::DemoSite central_, local_;
    QStringList boxes_;
    std::string localIni_;
    std::string reverseBefore_;

    void asAdmin(cv::test::DemoSite &site) { QVERIFY(site.logIn(u"ADMIN")); }

    // What the central site changed since this machine's copy was made.
    void changeCentral() {
        asAdmin(central_);
        TStringArray2D facility = facilityRows();
        QVERIFY(!facility.empty() && facility[0][0] != kError);
        auto layout = parseTableLayout(GetTableDefinition(u"Facility"));
        QVERIFY(layout.has_value());
        TStringArray added = facility[0];
        added[0] = u"W0099";
        added[1] = u"Central Blood Bank";
        QVERIFY(AddTableRow(u"Facility", layout->columns, added)[0] != kError);
        QCOMPARE(SetFileDateTime(u"Data", u"Facility", u"20250101120000000"), std::u16string(u"ACK"));
        // A product added centrally.
        TStringArray product(38);
        product[0] = u"E0999", product[1] = u"RBNMCPART5T9", product[2] = u"Central red cells";
        product[4] = u"RED BLOOD CELLS", product[35] = u"42", product[36] = u"D";
        QCOMPARE(SetProduct(product)[0], std::u16string(u"ACK"));
        // Scans verified at the central site, and a stamp that differs.
        QVERIFY(saveVerifications({{u"1", u"W0001CENTRAL1"}}));
        QCOMPARE(SetFileDateTime(u"Data", u"Verification", u"20250101120000000"), std::u16string(u"ACK"));
        for (std::u16string table : {u"SyncT", u"PCode"}) {
            const std::u16string created = CreateTable(table, u"\"" + table + u":|Code,C,8,|Txt,C,10;|CodeIdx: Code;\"");
            QVERIFY2(ReplyErrorText(created).empty(), qPrintable(QString::fromStdU16String(created)));
            QVERIFY(AddTableRows(table, kSyncTColumns, {{u"-1", u"minus"}, {u"5", u"five"}})[0] != kError);
        }
        TStringArray2D users = GetUserList();
        const TStringArray *clerk = findUser(users, u"CLERK");
        QVERIFY(clerk);
        UserRecStruct changed = recordOf(*clerk);
        changed.LastName = u"Renamed";
        QCOMPARE(ChangeUser(changed), std::u16string(u"ACK"));
        const TStringArray *custom = findUser(users, u"CUSTOM1");
        QVERIFY(custom);
        QCOMPARE(DisableUser(recordOf(*custom)), std::u16string(u"ACK"));
        TProtIniFile ini(central_.dir + "/Config/CVPrintServer.ini");
        ini.WriteString("CVPrtSrvr", "NotRxPrint", "True");
        ini.WriteString("CVPrtSrvr", "FDACompliance", "False");
        ini.WriteString("CVPrtSrvr", "Line3", "Call lab");
        ini.WriteString("CVPrtSrvr", "MaxIdle", "15");
        ini.WriteString("CVPrtSrvr", "ReversePrint", "True");
        QVERIFY(ini.UpdateFile());
        // The central server prints by the settings it read at its start, and
        // answers those: started again, it holds these.
        QVERIFY(central_.restartServer());
        std::filesystem::create_directories(central_.dir + "/Format");
        std::ofstream(central_.dir + "/Format/WB1.fmt", std::ios::binary) << "^XA\r\n^FDWB1^FS\r\n^XZ\r\n";
    }

    // This machine's server shares the site's template users; it has a
    // user of its own, which the central site lacks.
    void prepareLocal() {
        asAdmin(central_);
        TStringArray2D centralUsers = GetUserList();
        const TStringArray *admin = findUser(centralUsers, u"@Admin");
        QVERIFY(admin);
        asAdmin(local_);
        QCOMPARE(ChangeUser(recordOf(*admin)), std::u16string(u"ACK"));
        UserRecStruct own{u"LOCAL1", u"Local2025", u"Own", u"Local", u"", u"", u"1", std::u16string(127, u'0')};
        QCOMPARE(AddUser(own), std::u16string(u"ACK"));
        // Labels verified here in local mode while the central server was down.
        QVERIFY(saveVerifications(kLocalVerifications));
        localIni_ = local_.dir + "/Config/CVPrintServer.ini";
        reverseBefore_ = TProtIniFile(localIni_).ReadString("CVPrtSrvr", "ReversePrint", "-");
        LogOutUser();
    }

    // The operator CLERK logged in at the central server from a "Client"
    // installation whose own server is local_.
    void operatorSession() {
        QVERIFY(central_.logIn(u"CLERK"));
        gPort = u16(std::to_string(local_.serverPort));
        gDataPath = u16(local_.dir);
        gServerType = u"Client";
        gLocalMode = false;
        gSecurityLvl = u"1";
        gTemplatePassword = u16(confValue(central_.dir, "TemplatePassword"));
    }

private slots:
    void initTestCase() {
        QVERIFY(central_.start("synccentral"));
        // This machine's server takes the synchronisation's writes.
        local_.serverType = "Client";
        QVERIFY(local_.start("synclocal"));
        uiServices().box = [this](QWidget *, BoxKind, const QString &text, BoxButtons) {
            boxes_ << text;
            return BoxAnswer::kOk;
        };
        uiServices().closeSound = [] {};
        prepareLocal();
        changeCentral();
    }

    void cleanupTestCase() {
        central_.stop();
        local_.stop();
    }

    void synchronisesTheLocalServer() {
        asAdmin(local_);
        const auto writesBefore = loggedWrites();
        operatorSession();
        boxes_.clear();
        runStartUpSync(nullptr);
        QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join(QStringLiteral("\n"))));
        // The session is the operator's again, at the central server.
        QCOMPARE(gUserID, std::u16string(u"CLERK"));
        QCOMPARE(gUserPassword, std::u16string(u"Demo2025"));
        QCOMPARE(gRemotePort, u16(std::to_string(central_.serverPort)));

        asAdmin(central_);
        TStringArray2D centralFacility = facilityRows();
        asAdmin(local_);
        QCOMPARE(facilityRows(), centralFacility);
        QCOMPARE(GetFileDateTimes(u"Data", {{u"Facility"}})[0][1], std::u16string(u"20250101120000000"));
        // A table missing here is made, copied (rows keyed below "0" too)
        // and stamped; "PCode" is never copied.
        TStringArray2D syncT = allRows(u"SyncT", kSyncTColumns, 0);
        QCOMPARE(syncT.size(), size_t(2));
        QCOMPARE(syncT[0][0], std::u16string(u"-1"));
        QVERIFY(GetFileDateTimes(u"Data", {{u"SyncT"}})[0][1] != u"NA");
        TStringArray2D dir = GetDirectoryList(u"Data");
        for (const auto &name : dir[0]) QVERIFY(upperCase(name).rfind(u"PCODE", 0) != 0);
        // The products, read through the product requests, are the central ones.
        const TStringArray2D localProducts = GetProductInfoList(GetAltPCodeList());
        asAdmin(central_);
        const TStringArray2D centralProducts = GetProductInfoList(GetAltPCodeList());
        asAdmin(local_);
        QCOMPARE(localProducts, centralProducts);
        QVERIFY(std::any_of(localProducts.begin(), localProducts.end(),
                            [](const TStringArray &p) { return p[0] == u"E0999" && p[2] == u"Central red cells"; }));
        // The rows verified here stay, and keep their own stamp; no side
        // table of a copy is left behind.
        QCOMPARE(verificationRows(), kLocalVerifications);
        QVERIFY(GetFileDateTimes(u"Data", {{u"Verification"}})[0][1] != u"20250101120000000");
        for (const auto &name : dir[0]) QVERIFY2(upperCase(name).rfind(u"_SYNCCOPY", 0) != 0, qPrintable(QString::fromStdU16String(name)));

        TStringArray2D users = GetUserList();
        const TStringArray *clerk = findUser(users, u"CLERK");
        QVERIFY(clerk);
        QCOMPARE((*clerk)[3], std::u16string(u"Renamed"));
        const TStringArray *local1 = findUser(users, u"LOCAL1");
        QVERIFY(local1);
        // Of the operators only the two changed centrally were written, each
        // as one copy that carries its state too (each demo site makes
        // template users of its own, so those differ too).
        auto writes = loggedWrites();
        for (const auto &[code, before] : writesBefore)
            writes[code].erase(writes[code].begin(), writes[code].begin() + static_cast<long>(before.size()));
        QStringList changed;
        for (const auto &text : writes[u"032"]) {
            const QStringList fields = QString::fromStdU16String(text).split(QStringLiteral(", "));
            if (fields.size() > 3 && !fields[3].startsWith(u'@')) changed << fields[3];
        }
        QCOMPARE(changed, QStringList({QStringLiteral("CLERK"), QStringLiteral("CUSTOM1")}));
        // The user added here, whom the central site lacks, is disabled
        // (kept) and the disabling logged.
        QCOMPARE((*local1)[10], std::u16string(u"Inactive deleted"));
        QCOMPARE(writes[u"023"], TStringArray{u"LOCAL1"});
        QCOMPARE(writes[u"015"].size(), size_t(0));
        QCOMPARE(LogInUser(u"CUSTOM1", u"Demo2025")[0], std::u16string(kError));

        TProtIniFile ini(localIni_);
        QCOMPARE(ini.ReadString("CVPrtSrvr", "NotRxPrint", "-"), std::string("True"));
        QCOMPARE(ini.ReadString("CVPrtSrvr", "FDACompliance", "-"), std::string("False"));
        QCOMPARE(ini.ReadString("CVPrtSrvr", "Line3", "-"), std::string("Call lab"));
        QCOMPARE(ini.ReadString("CVPrtSrvr", "MaxIdle", "-"), std::string("15"));
        QCOMPARE(ini.ReadString("CVPrtSrvr", "ReversePrint", "-"), reverseBefore_);
        QCOMPARE(readText(local_.dir + "/Format/WB1.fmt"), std::string("^XA\r\n^FDWB1^FS\r\n^XZ\r\n"));
    }

    // A second run finds equal stamps and leaves the copies as they are: it
    // writes nothing but the operator's password handed over, which the
    // activity log names without the password.
    void aSecondRunKeepsTheCopies() {
        asAdmin(local_);
        const auto writesBefore = loggedWrites();
        const std::string before = readText(local_.dir + "/Format/WB1.fmt");
        operatorSession();
        boxes_.clear();
        runStartUpSync(nullptr);
        QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join(QStringLiteral("\n"))));
        QCOMPARE(gUserID, std::u16string(u"CLERK"));
        QCOMPARE(readText(local_.dir + "/Format/WB1.fmt"), before);
        asAdmin(local_);
        auto expected = writesBefore;
        expected[u"032"].push_back(u"Password of CLERK from 127.0.0.1");
        QCOMPARE(loggedWrites(), expected);
    }

    void theWindowShowsItsSteps() {
        Tsync window;
        QCOMPARE(window.windowTitle(), QStringLiteral("Database Synchronization"));
        QCOMPARE(window.Label1->text(), QStringLiteral("Checking:"));
        QVERIFY(window.Memo1->toPlainText().startsWith(QStringLiteral("Checking the main central server")));
    }

    // Each status line a run shows is read whole in the window, with the
    // names of ordinary files, tables and users in it: a file passed over
    // with why and what mends it, where the line once stood cut at both
    // ends on one line.
    void eachStatusLineIsReadWhole() {
        Tsync window;
        const std::u16string file = u"Wristband 2025.fmt", name = u"Wristband 2025";
        const std::u16string lines[] = {
            passedOverNamesMessage({u"a\",\"b.fmt"}, true, kNameNotCarried),
            passedOverNamesMessage({u"a\",\"b.fmt"}, false, kNameNotCarried),
            passedOverNamesMessage({file}, true, kNameNotListed),
            passedOverNamesMessage({file}, false, kNameNotListed),
            unnamedFilesMessage(12, false),
            strayStampMessage(u"Facility"),
            u"Synchronizing: Facility.tbl",
            usersNotReadMessage(u"central", u"ERR(218) User file could not be read"),
            disabledUserMessage(u"ABCDEFGHIJ"),
            u"Synchronizing the " + file + u" file.",
            formatStampNotSetMessage(name, u"ERR(223) File date and time set failed"),
            formatStampReplacedMessage(name),
            formatOlderStampReplacedMessage(name),
        };
        QStringList problems;
        for (const std::u16string &line : lines) {
            window.Label1->setText(QString::fromStdU16String(line));
            window.grab();  // laid out as drawn, not shown: showing it would start a run
            problems << layoutProblems(&window);
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(SyncTest)
#include "sync_qt.moc"
