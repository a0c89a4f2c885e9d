// cv_make_demo_data: creates a data folder for trying the system out.
//
//   cv_make_demo_data [--port N] [--lpd-port N] [--templates no] [--old-altpcode]
//                     [--central | --central-site CENTRALDIR] [--mark-demo] DIR
//   cv_make_demo_data --ports-only [--port N] [--lpd-port N] [--central-site CENTRALDIR] DIR
//
// What it holds: the settings files (server on port N, default 5500, bound
// to loopback), the donation types the client offers ("Data/DnrTyp.txt",
// with the ABO numbers and texts of the client's "ABORh/DonationType.txt"),
// the built-in tables (CVOpen creates
// them), the tables the client reads that the library does not create
// ("AnTable", "NCodes" empty, "DS12TestText" with 134 synthetic rows; the statement tables
// "QnTable", "SnTable", "SSTable" holding the built-in statements), the
// template users with a password made for this folder (TemplatePassword of
// "cvprintserver.conf", and with --central-site of the client's
// "CVClient.ini" too; "--templates no" leaves out both, which the print
// server then makes at its first start),
// the administrator "ADMIN" and the users of the other levels (demoUsers
// below), all with the password "Demo2025", two facilities and three processing messages, and printer
// port 1: a Zebra printer reached through the LPD queue "CVPRINTER" on
// 127.0.0.1 at the LPD port (default 5515), where a loopback LPD server
// keeps every job in a file; ports 2 to 5 reach the same printer loaded
// with the other label stocks of the main window's label types, ports 6 to
// 9 with the Codabar stocks (forms 8 to 11), and "Format/SET1.FMT" is a
// Codabar donation ID set; ports 10 to 13 take the additional labels' stocks
// (forms 4, 7, 12, 13), "Format/UNIT1.FMT" is a unit ID set and
// "Format/WB1.fmt" a wristband template; a log history of 80 entries over the previous
// and the current month for the report windows (log_rows.cpp).
// It holds the folder's lock (platform/data_folder_lock.h) while it works,
// and changes nothing of a folder a print server holds.
// --old-altpcode leaves "Data/AltPCode" in its
// layout before TestMessage and PrintReverseTM, with the rows E0001 and
// E0002, for trying out the migration program.
// --central makes DIR the central site of a "Client" installation: a
// facility more, CLERK renamed and CUSTOM1 disabled (client_site_rows.cpp).
// --central-site makes DIR that installation's own folder: the template
// password of CENTRALDIR (both servers share the template users), the client
// settings naming the central server's port on loopback, no wristband
// template (the synchronisation copies the central one) and no operators:
// the synchronisation copies them without their passwords, and an
// operator's password reaches this folder's server only with that
// operator's log-in at the central server from this machine.
// --mark-demo marks the folder made as a demo's ("Config/demo.mark", once
// it is made whole): scripts/run and scripts/make-demo-data pass it, the
// installation's own command does not, so a site's data folder never
// carries the mark.  --ports-only sets the ports of a folder so marked to
// N (the server's Port, in the server's settings and in "CVPrintServer.ini",
// which the settings program shows), the LPD port and, with
// --central-site, the central server's port in the client settings, and
// changes nothing else; a folder without the mark it refuses, naming it,
// before it changes or locks anything there.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CorvantaLIB.h"
#include "cv_tables.h"
#include "common/cipher.h"
#include "common/command_line.h"
#include "common/prot_ini.h"
#include "library/storage/builtin_tables.h"
#include "library/storage/extra_table_definitions.h"
#include "library/storage/stamps.h"
#include "library/storage/table.h"
#include "platform/data_folder_lock.h"
#include "platform/paths.h"
#include "platform/server_conf.h"
#include "server/data_folder.h"
#include "server/rights.h"
#include "server/settings.h"
#include "tools/demodata/demo_rows.h"

using namespace cv::server;
using cv::demo::addFacility;
using cv::demo::addRow;

namespace {

// Creates each extra table that is missing.  A statement table is filled
// with the built-in statements or, when that fails, dropped again: the
// library then keeps its built-in statements, where an empty table would
// leave the labels without any.
void createExtraTables() {
    const auto contents = cv::statementTableContents(cv::defaultStatementTables());
    for (const cv::ExtraTable &t : cv::extraTables()) {
        int rc = CVTableCreate(t.name, t.definition);
        if (rc == 220) continue;  // present: kept as it is
        if (rc != 0) {
            std::fprintf(stderr, "cv_make_demo_data: table %s not created (%d)\n", t.name, rc);
            continue;
        }
        if (!t.statements) continue;
        for (const cv::TableContent &c : contents) {
            if (c.table != t.name) continue;
            std::vector<const char *> names;
            for (const auto &n : c.columns) names.push_back(n.c_str());
            for (const auto &row : c.rows) {
                std::vector<const char *> values;
                for (const auto &v : row) values.push_back(v.c_str());
                rc = CVRowAdd(t.name, names.data(), values.data(), static_cast<int32_t>(names.size()));
                if (rc != 0) break;
            }
        }
        if (rc != 0) {
            CVTableDrop(t.name);
            std::fprintf(stderr, "cv_make_demo_data: table %s not filled (%d); left out\n", t.name, rc);
        }
    }
}

// Replaces the product table by one in the layout before the columns
// TestMessage and PrintReverseTM, built by the table engine, with two rows.
bool makeOldAltPCode(const std::string &dir) {
    const std::string data = cv::resolvePath(dir, "Data") + "/";
    for (const char *ext : {".def", ".tbl", ".i00", ".i01", ".chg", ".jnl", ".dte"})
        unlink(cv::joinPath(data, cv::resolveName(data, std::string("AltPCode") + ext)).c_str());
    std::string def = cv::currentProductDefinition();
    for (const char *line : {"TestMessage,C,500,\r\n", "PrintReverseTM,C,1,\r\n"})
        def.erase(def.find(line), std::strlen(line));
    if (cv::PliSAM_TableCreate(data, def) != cv::PL_NOERROR) return false;
    int h = cv::PliSAM_TableOpen(data, "AltPCode");
    if (h < 0) return false;
    const std::vector<std::vector<std::pair<const char *, const char *>>> rows = {
        {{"ICCBBAProdCode", "E0001"}, {"CorvProdCode", "RBCCPD100011"}, {"ProdDescription", "RED BLOOD CELLS"},
         {"Modifier", "Leukocytes Reduced"}, {"ComponentClass", "RED BLOOD CELLS"}, {"AdditiveSolution", "AS-1"},
         {"Attributes", "Open"}, {"MfrCaution", "A3"}, {"AddAttributes", "Irradiated"}, {"VolCode1", "A"},
         {"VolPrompt1", "Volume"}, {"VolRngLow1", "100"}, {"VolRngHigh1", "400"}, {"ProdLife", "42"},
         {"ProdLifeUnit", "D"}, {"RequiredDateCode", "C"}},
        {{"ICCBBAProdCode", "E0002"}, {"CorvProdCode", "PLTCPD200020"}, {"ProdDescription", "APHERESIS PLATELETS"},
         {"ComponentClass", "PLATELETS"}, {"VolCode6", "F"}, {"VolRngHigh6", "99999999"}, {"ProdLife", "5"},
         {"ProdLifeUnit", "D"}},
    };
    bool ok = true;
    for (const auto &row : rows) {
        ok = ok && cv::PliSAM_NewRow(h) == cv::PL_NOERROR;
        for (const auto &[column, value] : row) ok = ok && cv::PliSAM_SetColumn(h, column, value) == cv::PL_NOERROR;
        ok = ok && cv::PliSAM_RowAdd(h) == cv::PL_NOERROR;
    }
    ok = cv::PliSAM_TableClose(h) == cv::PL_NOERROR && ok;
    return ok && cv::setFileStamp(data, "AltPCode.def") == 0;
}

// The mark of a folder made for a demo, below the data folder.
constexpr const char *kDemoMark = "Config/demo.mark";

bool isMarkedDemo(const std::string &dir) { return cv::fileExists(cv::resolvePath(dir, kDemoMark)); }

bool markDemo(const std::string &dir) {
    return cv::writeFileAtomic(cv::resolvePath(dir, kDemoMark),
                               "This data folder was made for a demo (cv_make_demo_data --mark-demo): scripts/run "
                               "sets its ports at each run and changes nothing else in it.\n",
                               0644);
}

// The ports of a folder made for a demo before, set to this run's; every
// other setting, row and user is kept.
bool setDemoPorts(const std::string &dir, int port, int lpdPort, const std::optional<cv::demo::CentralSite> &central,
                  std::string *error) {
    if (std::string why = setConfLines(dir, {{"Port", std::to_string(port)}, {"LPDPort", std::to_string(lpdPort)}});
        !why.empty()) {
        *error = why;
        return false;
    }
    cv::TProtIniFile ini(iniFilePath(dir));
    ini.WriteInteger(kIniSection, "Port", port);
    if (!ini.UpdateFile()) {
        *error = ini.Error();
        return false;
    }
    return !central || cv::demo::pointAtCentralSite(dir, *central, error);
}

// The rights of the demo's levels: "@User" prints every ISBT 128 label type,
// the Codabar labels, instructions and unit ID sets; "@Super" also keeps the
// reference data and reads the reports.
std::string demoRights(std::initializer_list<std::pair<int, int>> allowed) {
    std::string r(kRightsLength, '1');
    for (auto [from, to] : allowed)
        for (int p = from; p <= to; ++p) r[p - 1] = '0';
    return r;
}
const std::string kUserRights = demoRights({{1, 8}, {14, 19}, {21, 21}, {33, 34}});
const std::string kSuperRights = demoRights({{1, 19}, {21, 21}, {25, 30}, {32, 34}});

void addDemoUsers(bool templates, const std::string &templatePassword, bool operators) {
    if (templates) {
        addUser(kTemplateAdmin, templatePassword, "0", defaultTemplateRights(kTemplateAdmin), "Defaults", "Admin");
        addUser(kTemplateSuper, templatePassword, "0", kSuperRights, "Defaults", "Supervisor");
        addUser(kTemplateUser, templatePassword, "0", kUserRights, "Defaults", "User");
    }
    struct DemoUser {
        const char *id, *level, *first;
        std::string rights;
    };
    // Levels 1 to 3 use their template's rights; the custom user's own
    // rights offer the two full faces and nothing of the menu.
    const DemoUser users[] = {
        {"ADMIN", "3", "Administrator", std::string(kRightsLength, '1')},
        {"SUPER", "2", "Supervisor", std::string(kRightsLength, '1')},
        {"CLERK", "1", "Clerk", std::string(kRightsLength, '1')},
        {"FULLFACE", "0", "Custom", demoRights({{6, 6}, {33, 33}})},
    };
    for (const DemoUser &u : users) {
        if (!operators) break;
        int rc = addUser(u.id, "Demo2025", u.level, u.rights, u.first, "Demo");
        if (rc != 0 && rc != 151)  // 151: already there
            std::fprintf(stderr, "cv_make_demo_data: %s not added (%d, kept as it was)\n", u.id, rc);
    }
}

// Printer port 1 (a Zebra reached through the demo printer's LPD queue), three
// facilities and three processing messages.
void addDemoPortAndRows() {
    cv::demo::setDemoPort(1, 2, "Demo Zebra, ABO/Rh, date, product stock");

    addFacility({"W0001", "Northfield Blood Centre", "Northfield, NF 10001", "Northfield Blood Centre",
                  "Northfield, NF 10001", "1000123401", "1234"});
    // W0000: the facility of the donation numbers in the examples and the
    // demo scan.
    addFacility({"W0000", "Community Blood Center", "Springfield, IL 62701", "Community Blood Center",
                  "Springfield, IL 62701", "1000123400", "0000"});
    addFacility({"W0002", "Southbank Transfusion Service", "Southbank, SB 20002", "Southbank Health",
                  "Southbank, SB 20002", "1000765402", "4321"});
    addRow("ProcMsg", {"Item_No", "Processing_Message"}, {"01", "Irradiated"});
    addRow("ProcMsg", {"Item_No", "Processing_Message"}, {"02", "Leukocytes reduced"});
    addRow("ProcMsg", {"Item_No", "Processing_Message"}, {"03", "Washed"});
}

}  // namespace

int main(int argc, char **argv) {
    std::string dir;
    int port = 5500, lpdPort = 5515;
    std::string templatesWanted = "yes";
    bool oldAltPCode = false, central = false, markDemoFolder = false, portsOnly = false;
    std::string centralDir;
    cv::CommandLine cl("cv_make_demo_data",
                       "Creates (or completes) a demo data folder DIR for the print server; log in as ADMIN\n"
                       "with the password Demo2025.  What DIR already holds is kept.");
    cl.number("--port", "N", &port, 1, 65535, "the print server's port, default 5500");
    cl.number("--lpd-port", "N", &lpdPort, 1, 65535, "the demo printer's LPD port, default 5515");
    cl.text("--templates", "no", &templatesWanted, "yes (default) or no: \"no\" leaves the template users out");
    cl.flag("--old-altpcode", &oldAltPCode, "the product table in its layout before the test message");
    cl.flag("--central", &central, "the central site of a client installation");
    cl.text("--central-site", "CENTRALDIR", &centralDir,
            "a client installation's own folder, of the central site in CENTRALDIR");
    cl.flag("--mark-demo", &markDemoFolder, "marks the folder made as a demo's, whose ports --ports-only sets");
    cl.flag("--ports-only", &portsOnly,
            "sets the ports of a folder marked as a demo's and changes nothing else; refuses any other folder");
    cl.positional("DIR", &dir);
    if (int rc = cl.parse(argc, argv); rc >= 0) return rc;
    if (templatesWanted != "yes" && templatesWanted != "no") {
        std::fprintf(stderr, "cv_make_demo_data: --templates takes \"yes\" or \"no\", not \"%s\"\n%s",
                     templatesWanted.c_str(), cl.usage().c_str());
        return 2;
    }
    const bool templates = templatesWanted == "yes";
    if (central && !centralDir.empty()) {
        std::fprintf(stderr, "cv_make_demo_data: --central and --central-site exclude each other\n%s",
                     cl.usage().c_str());
        return 2;
    }
    if (portsOnly && (markDemoFolder || oldAltPCode || !templates)) {
        std::fprintf(stderr,
                     "cv_make_demo_data: --ports-only sets the ports alone: it takes no --mark-demo, "
                     "--old-altpcode or --templates\n%s",
                     cl.usage().c_str());
        return 2;
    }
    // Looked at before anything is locked or made there: a site's data
    // folder stays as it is, byte for byte.
    if (portsOnly && !isMarkedDemo(dir)) {
        std::fprintf(stderr,
                     "cv_make_demo_data: %s is no demo folder: it lacks %s, which only a folder made for a demo "
                     "carries (cv_make_demo_data --mark-demo); nothing in it was changed\n",
                     dir.c_str(), kDemoMark);
        return 1;
    }
    std::optional<cv::demo::CentralSite> centralSite;
    if (!centralDir.empty()) {
        std::string error;
        cv::loadCipherTables(centralDir);
        centralSite = cv::demo::readCentralSite(centralDir, &error);
        if (!centralSite) {
            std::fprintf(stderr, "cv_make_demo_data: %s\n", error.c_str());
            return 1;
        }
    }

    if (portsOnly) {
        cv::FolderLock folderLock;
        std::string error;
        if (!cv::lockDataFolder(dir, "cv_make_demo_data", &folderLock, &error)) {
            std::fprintf(stderr, "cv_make_demo_data: %s; nothing was changed\n", error.c_str());
            return 1;
        }
        cv::loadCipherTables(dir);
        if (!setDemoPorts(dir, port, lpdPort, centralSite, &error)) {
            std::fprintf(stderr, "cv_make_demo_data: %s\n", error.c_str());
            return 1;
        }
        std::printf("Demo data folder %s: server port %d, LPD port %d (all else kept)\n", dir.c_str(), port, lpdPort);
        return 0;
    }

    DataFolderOptions o;
    o.port = port;
    o.ini["MaxIdle"] = "30";  // minutes before the client logs out an idle operator
    o.ini["PasswordLease"] = "365";  // days; the demo user EXPIRED is past it
    o.conf["BindAddress"] = "127.0.0.1";
    o.conf["LPDPort"] = std::to_string(lpdPort);
    // Held until the program ends: a folder made again has its tables
    // changed, which no print server may be serving meanwhile.
    cv::FolderLock folderLock;
    {
        std::string error;
        if (!cv::makeDirs(dir) || !cv::lockDataFolder(dir, "cv_make_demo_data", &folderLock, &error)) {
            std::fprintf(stderr, "cv_make_demo_data: %s; nothing was changed\n",
                         error.empty() ? ("the folder " + dir + " cannot be made").c_str() : error.c_str());
            return 1;
        }
    }
    // A folder made again keeps its template password.  Without template
    // users a new folder has none yet: the server makes both at its first
    // start.
    cv::loadCipherTables(dir);
    std::string templatePassword = cv::ServerConf::load(dir).text("TemplatePassword");
    if (templatePassword.empty()) {
        cv::TProtIniFile client(dir + "/Config/CVClient.ini");
        templatePassword = client.ReadString(kIniSection, "TemplatePassword", "");
    }
    if (centralSite) {
        if (!templatePassword.empty() && templatePassword != centralSite->templatePassword) {
            std::fprintf(stderr,
                         "cv_make_demo_data: %s has a template password of its own; a client installation's "
                         "folder shares its central site's (give a new folder)\n",
                         dir.c_str());
            return 1;
        }
        templatePassword = centralSite->templatePassword;
    }
    if (templatePassword.empty() && templates) templatePassword = makeTemplatePassword();
    if (!templatePassword.empty()) o.conf["TemplatePassword"] = templatePassword;
    std::string error;
    if (!writeDataFolder(dir, o, &error)) {
        std::fprintf(stderr, "cv_make_demo_data: %s\n", error.c_str());
        return 1;
    }
    cv::loadCipherTables(dir);
    // A client installation's own folder also keeps the password in its
    // client settings, for the synchronisation; no other folder does.
    if (!templatePassword.empty() && settleTemplatePassword(dir, centralSite.has_value(), &error).empty()) {
        std::fprintf(stderr, "cv_make_demo_data: %s\n", error.c_str());
        return 1;
    }
    if (centralSite && !cv::demo::pointAtCentralSite(dir, *centralSite, &error)) {
        std::fprintf(stderr, "cv_make_demo_data: %s\n", error.c_str());
        return 1;
    }
    int rc = CVOpen(dir.c_str(), 1, 0);
    if (rc != 0) {
        std::fprintf(stderr, "cv_make_demo_data: the library did not open %s: %d\n", dir.c_str(), rc);
        return 1;
    }
    // Existing users are kept (the add then fails with "already exists").
    // A client installation's own server gets its operators from the
    // synchronisation, and each one's password only from that operator's
    // log-in at the central server on this machine: it starts with the
    // template users alone.
    addDemoUsers(templates, templatePassword, !centralSite);
    if (!centralSite) cv::demo::addUserRows();

    addDemoPortAndRows();
    cv::demo::addPrintingRows();
    cv::demo::addCodabarPorts(dir);
    cv::demo::addAdditionalLabelPorts(dir, !centralSite);
    createExtraTables();
    cv::demo::addProductRows();
    cv::demo::addFacilityRows();
    cv::demo::addScanRows();
    cv::demo::addRcaRows();
    cv::demo::addManualEntryRows();
    cv::demo::addDemoLogHistory(dir);
    if (central) cv::demo::addCentralSiteChanges();
    CVClose();
    if (oldAltPCode && !makeOldAltPCode(dir)) {
        std::fprintf(stderr, "cv_make_demo_data: the old-layout product table was not made\n");
        return 1;
    }
    if (markDemoFolder && !markDemo(dir)) {
        std::fprintf(stderr, "cv_make_demo_data: %s could not be written\n", cv::resolvePath(dir, kDemoMark).c_str());
        return 1;
    }
    if (centralSite)
        std::printf("Demo data folder: %s (server port %d, LPD port %d; its operators come from the central site)\n",
                    dir.c_str(), port, lpdPort);
    else
        std::printf("Demo data folder: %s (server port %d, LPD port %d; ADMIN, SUPER, CLERK, FULLFACE / Demo2025)\n",
                    dir.c_str(), port, lpdPort);
    return 0;
}
